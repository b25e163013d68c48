// Fixtures of the tests that run the real datagram drivers on the loopback network: peers with
// their own tick counters, free ports, and a raw socket standing for an outside peer.
#pragma once
#include "net/net.h"
#include "tests/net/nettest.h"

#include "platform/winsock/winsock.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// Ports of one test: a random base so that tests run side by side do not meet.
uint16_t TestPortBase();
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

// Every peer steps one tick, then the sockets get a moment.
void StepAll(std::initializer_list<Peer*> peers, int steps = 1);
// Real time between two steps (microseconds). Ticks run far faster than the game's 27.5 ms
// here, so a test that measures time in ticks across real sockets slows them down: on a loaded
// machine a loopback datagram can otherwise take several "ticks".
extern int StepSleepMicroseconds;
// Steps until pred() holds (at most `limit` steps); true when it did.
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
