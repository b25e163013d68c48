// Fixtures of the tests that run the real datagram drivers on the loopback network: peers with
// their own tick counters, steps that let the datagrams arrive, and a raw socket standing for an
// outside peer.
#pragma once
#include "net/net.h"
#include "tests/net/nettest.h"
#include "tests/net/portblock.h"

#include "platform/winsock/winsock.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// The loopback broadcast address for searches (set once per program).
void UseLoopbackBroadcast();

struct Peer {
    std::atomic<uint32_t> ticks{0};
    NetContext* ctx = nullptr;
    explicit Peer(uint32_t start, uint16_t version = 100, int maxClients = 16);
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    void Use() { Net_SetContext(ctx); }
    NetInit& Init() { return ctx->init; }
};

// Every peer steps one tick, then what they sent arrives (SettleThreads) before the next tick:
// ticks run far faster than the game's 27.5 ms here, and on a loaded machine the drivers' threads
// can wait longer for a processor than many of them, so that resends and time-outs would fire
// at datagrams still on their way.
void StepAll(std::initializer_list<Peer*> peers, int steps = 1);
// Steps until pred() holds (at most `limit` steps, that is ticks); true when it did.
template <typename Pred> bool StepUntil(std::initializer_list<Peer*> peers, int limit, Pred pred) {
    for (int i = 0; i < limit; i++) {
        if (pred()) {
            return true;
        }
        StepAll(peers);
    }
    return pred();
}

struct RawMsg {
    int client = 0, type = 0;
    std::vector<uint8_t> body;
};
std::vector<RawMsg> DrainC(); // NetC_Get until empty (current context)
std::vector<RawMsg> DrainS(); // NetS_Get until empty

// A datagram socket outside the transport, collecting what arrives.
struct RawSock {
    struct Got {
        std::vector<uint8_t> bytes;
        uint32_t ip = 0;
        uint16_t port = 0;
    };
    ws::SOCKET s = ws::INVALID_SOCKET;
    bool bound = false; // the port was free
    std::thread reader;
    std::atomic<bool> running{true};
    std::mutex lock;
    std::vector<Got> got;
    explicit RawSock(uint16_t port = 0);
    ~RawSock();
    void Send(const std::vector<uint8_t>& bytes, uint16_t port, uint32_t ip = 0x7F000001);
    std::vector<Got> Take();
};

// An 11-byte UDP datagram header and payload.
std::vector<uint8_t> UdpDatagram(uint8_t kind, uint32_t finger, uint16_t seq, int32_t time,
                                 const std::vector<uint8_t>& payload);
