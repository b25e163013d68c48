// Shared fixtures of the transport tests: message types, a tick counter, a link and contexts.
#pragma once
#include "net/net.h"
#include "net/testlink/memlink.h"

#include <atomic>
#include <memory>
#include <vector>

// Game types used by the tests (both directions unless noted).
enum : uint8_t {
    T_Fixed8 = 1,      // ordinary, 8 bytes, priority 3
    T_GVar = 2,        // guaranteed, two-byte length
    T_Relay = 3,       // ordinary relay, short length
    T_GFixed = 4,      // guaranteed, 500 bytes
    T_OwnTime = 5,     // ordinary, own time, short length
    T_Joining = 6,     // to joining clients only
    T_Players = 7,     // to players only
    T_NotLocal = 8,    // not to the local client
    T_Latest = 9,      // latest only, priority 1
    T_Front = 10,      // queue front, fixed 2
    T_Var0 = 11,       // ordinary, two-byte length, priority 0
    T_Stale = 12,      // accept stale, fixed 1
    T_Prio = 13,       // ordinary, fixed 4, priority from the body's first byte is not possible: priority 5
    T_GNoConfirm = 14, // guaranteed, no confirmation, fixed 2
    T_GRelayBad = 15,  // (only used by table-check tests)
};

void TestTypes(NetTypeMsg* a, NetTypeMsg* b);

// One tick counter for every context and the link.
struct NetWorld {
    std::atomic<uint32_t> ticks{1000};
    MemLink* link = nullptr;
    NetContext* server = nullptr;
    std::vector<NetContext*> clients;
    std::vector<int> slots; // the server's slot of each client

    explicit NetWorld(const MemLinkParams& params = {});
    ~NetWorld();
    NetWorld(const NetWorld&) = delete;
    NetWorld& operator=(const NetWorld&) = delete;

    // Starts the server (command 3 or 4) on endpoint 1.
    void StartServer(int command, int maxClients = 16, const NetDriver* tune = nullptr);
    // Starts a client on endpoint 100 + n and has the server accept it; returns its index.
    int AddClient(const NetDriver* tune = nullptr);
    // One tick: every context runs its transport step.
    void Step(int ticks = 1);
    void Use(NetContext* ctx) { Net_SetContext(ctx); }
};

// Waits until every other thread of the program is asleep (a driver's sender with nothing queued,
// its receiver with nothing to read, a relay with nothing to pass): what one tick sent has then
// arrived where it was going, however long the machine kept those threads waiting. Tests that
// step real sockets call it between ticks, so that ticks never run ahead of the datagrams.
// Gives up after a few seconds, for a thread that never sleeps.
void SettleThreads();
