// Shared fixtures of the serial tests: a null-modem relay between two ptys, a clock that follows
// the tick counter, and a server and a client context on two COM ports.
#pragma once
#include "net/net.h"
#include "tests/net/nullmodem.h"

#include <atomic>
#include <string>
#include <vector>

// While it lives, the program's clock reads the tick counter: 27.5 ms a tick (36.4 ticks a
// second, the game's rate), so the modems' seconds and the driver's ticks agree.
struct TickClock {
    explicit TickClock(std::atomic<uint32_t>* ticks);
    ~TickClock();
    TickClock(const TickClock&) = delete;
    TickClock& operator=(const TickClock&) = delete;
};
constexpr uint32_t TicksToMs(uint32_t ticks) {
    return ticks * 55 / 2;
}

// A server context and a client context, each on its own COM port, on one tick counter.
struct SerWorld {
    std::atomic<uint32_t> ticks{1000};
    NetContext* server = nullptr;
    NetContext* client = nullptr;
    int serverPort = 1, clientPort = 2; // COM numbers

    SerWorld() = default;
    ~SerWorld();
    SerWorld(const SerWorld&) = delete;
    SerWorld& operator=(const SerWorld&) = delete;

    // Begins a context on COMn wired to `device` with the given port flags; command 2, 3 or 4.
    // Returns 1 when the command was taken.
    int Start(NetContext** ctx, int port, const char* device, uint8_t flags, int command,
              const char* phone = "");
    int StartServer(const char* device, uint8_t flags = 0x2F, int command = NetCmd_ServerOnly) {
        return Start(&server, serverPort, device, flags, command);
    }
    int StartClient(const char* device, uint8_t flags = 0x2F, const char* phone = "") {
        return Start(&client, clientPort, device, flags, NetCmd_Client, phone);
    }
    // One tick: the server's step, then the client's.
    void Step(int n = 1);
    // Steps until the client is in play (role 3 and the server's slot past connecting).
    bool Connect(int maxTicks);
    NetDriver* Port(NetContext* ctx, int port);
    void Use(NetContext* ctx) { Net_SetContext(ctx); }
};

// Status texts (type 242) and link errors (244) taken from a context's in-queue.
struct SerEvents {
    std::vector<std::string> texts;
    int linkErrors = 0, left = 0, joined = 0;
};
// Drains the current context's in-queue (server queue in roles 4 and 5, else client queue).
void SerDrain(SerEvents* events);

// Guaranteed messages both ways between the server and its client.
std::vector<uint8_t> SerMessage(uint32_t n, uint32_t longest);
struct SerTraffic {
    uint32_t count = 100;  // messages each way
    uint32_t perStep = 50; // put at most so many a step
    uint32_t inFlight = 0; // and at most so many unconfirmed (0: no limit)
    uint32_t longest = 120;
    int maxSteps = 5000;
    // > 0: the exchange may take so many seconds of real time, however many steps, instead:
    // for a line that a thread of its own carries, which a loaded machine may keep waiting
    int seconds = 0;
    void (*pause)() = nullptr; // after each step
};
// Both ways at once until every message has come, in order and intact; false (with a test
// failure) when the steps or the seconds run out.
bool SerExchange(SerWorld& w, const SerTraffic& t);
