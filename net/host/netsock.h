// What the UDP and IPX drivers share: blocks with a datagram area, the sender and receiver
// threads over a WinSock datagram socket, the lists under the driver's own lock.
#pragma once
#include "net/net.h"

#include "platform/winsock/winsock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

constexpr int kSockMaxDatagram = 512;

// The variation between the two drivers.
struct SockKind {
    int family; // ws::WS_AF_INET or ws::WS_AF_IPX
    int header; // datagram header bytes in front of the payload
    int minDatagram, maxDatagram;
    bool shortForm;   // kind 32 travels as that byte and the payload (UDP)
    bool signalOnPut; // wake the sender at every Put (IPX), else at the end of the step
    // Writes the header of a block for the given finger.
    void (*WriteHeader)(uint8_t* dg, const NetBlock* b, uint32_t finger);
    // Reads kind, finger, sequence and time.
    void (*ReadHeader)(const uint8_t* dg, uint8_t* kind, uint32_t* finger, uint16_t* seq, int32_t* time);
    // NetAddress <-> socket address.
    int (*ToSock)(const NetAddress& a, uint8_t* sockAddr); // returns its length
    void (*FromSock)(const uint8_t* sockAddr, NetAddress* a);
    void (*Bind)(uint8_t* sockAddr, uint16_t port, int* length);
    int (*EQAddress)(const NetAddress* a, const NetAddress* b);
    // The broadcast address of a search at the server port or socket.
    void (*Broadcast)(uint16_t serverPort, NetAddress* a);
};

// A block and its datagram area.
struct SockBlock : NetBlock {
    int32_t dgLength = 0; // 0: nothing to send / nothing received
    NetAddress peer;
    std::array<uint8_t, kSockMaxDatagram + 1> dg{};
};

// A host-name look-up shared with the thread doing it.
struct SockLookup {
    std::mutex lock;
    std::string text;
    uint64_t generation = 0;
    uint32_t result = 0; // 0 none yet, 1 failed, else the IPv4 address (host order)
    bool running = false;
};

struct SockState {
    const SockKind* kind = nullptr;
    std::recursive_mutex lock;
    std::mutex eventLock;
    std::condition_variable event;
    bool signalled = false;
    std::atomic<bool> running{false};
    ws::SOCKET socket = ws::INVALID_SOCKET;
    std::thread sender, receiver;
    uint8_t addrState = 0; // bit 0 begun, bit 1 the server's address known
    NetAddress server;
    uint16_t serverPort = 0;
    int32_t lastSearch = 0;
    std::shared_ptr<SockLookup> lookup = std::make_shared<SockLookup>();
    ~SockState();
};

enum : uint8_t {
    SockAddr_Begun = 1,
    SockAddr_Known = 2,
};

SockState* Sock(NetDriver* d);
// Fills the record's operations and parameters and creates its state.
void NetSock_Init(NetDriver* d, const SockKind* kind);
// Opens the socket at a port, fills the pools and starts the threads. 1 on success.
int NetSock_Open(NetDriver* d, uint16_t port);
// Stops the threads, closes the socket and frees both lists. Always 1.
int NetSock_End(NetDriver* d);
void NetSock_Signal(NetDriver* d);
void NetSock_SearchStep(NetDriver* d);
int NetSock_Ready(NetDriver* d, NetAddress* server);
// The probe at start-up: a socket of the family can be made and bound to port 0.
bool NetSock_Present(int family);
// Stores a datagram as the receiver thread would have (tests and fuzzing). 1 when a free
// receive block took it.
int NetSock_Inject(NetDriver* d, const uint8_t* data, int length, const NetAddress& from);
