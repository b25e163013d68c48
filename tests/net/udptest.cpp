// Fixtures of the loopback tests of the datagram drivers.
#include "tests/net/udptest.h"

#include "common/bytes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The last argument makes setenv replace a value already in the environment.
void UseLoopbackBroadcast() {
    setenv("KUV_NET_BROADCAST", "127.255.255.255", 1);
}

// Use() has to come before Net_Begin, which sets up whichever context is current. The new peer
// stays current afterwards, and Net_Begin is given the address of its own tick counter.
Peer::Peer(uint32_t start, uint16_t version, int maxClients) : ticks(start) {
    ctx = Net_NewContext();
    Use();
    Net_Begin(maxClients, &ticks, version, "K.U.V.", TestTypes);
}

// No context is current afterwards, even if another peer was, so call Use() on a remaining peer
// before the next Net call.
Peer::~Peer() {
    Net_DeleteContext(ctx);
    Net_SetContext(nullptr);
}

// The last peer in the list stays current, so select the wanted one with Use() before draining.
void StepAll(std::initializer_list<Peer*> peers, int steps) {
    for (int i = 0; i < steps; i++) {
        for (Peer* p : peers) {
            p->ticks++;
            p->Use();
            Net_Exec();
        }
        SettleThreads();
    }
}

namespace {
std::vector<RawMsg> DrainRaw(bool server) {
    std::vector<RawMsg> out;
    NetMsgHeader h;
    std::vector<uint8_t> buf(600);
    while (server ? NetS_Get(&h, buf.data(), 600) : NetC_Get(&h, buf.data(), 600)) {
        // Only h.length bytes are copied, because buf is reused and may still hold the tail of a
        // longer message.
        out.push_back({h.client, h.type, std::vector<uint8_t>(buf.begin(), buf.begin() + h.length)});
    }
    return out;
}
} // namespace

std::vector<RawMsg> DrainC() {
    return DrainRaw(false);
}
std::vector<RawMsg> DrainS() {
    return DrainRaw(true);
}

RawSock::RawSock(uint16_t port) {
    ws::WSADATA data;
    ws::WSAStartup(0x0101, &data);
    s = ws::socket(ws::WS_AF_INET, ws::WS_SOCK_DGRAM, 0);
    ws::SOCKADDR_IN a;
    a.sin_port = ws::htons(port);
    bound = ws::bind(s, &a, sizeof(a)) == 0;
    // Started last, when the socket is bound and every member it touches has been initialised.
    reader = std::thread([this] {
        std::vector<uint8_t> buf(2048);
        while (running) {
            ws::SOCKADDR_IN from;
            int len = sizeof(from);
            // The lock is not held during this wait, so Take() never blocks on a quiet socket.
            const int r = ws::recvfrom(s, buf.data(), int(buf.size()), 0, &from, &len);
            if (r > 0) {
                std::lock_guard g(lock);
                got.push_back({std::vector<uint8_t>(buf.begin(), buf.begin() + r), ws::ntohl(from.sin_addr),
                               ws::ntohs(from.sin_port)});
            }
        }
    });
}

RawSock::~RawSock() {
    running = false;
    // Wakes a reader waiting in recvfrom. As running is already false, its loop then ends and join
    // can return; the socket is closed only after that.
    ws::shutdown(s, ws::SD_BOTH);
    reader.join();
    ws::closesocket(s);
    ws::WSACleanup();
}

// Port and ip are in host order, as Got stores them, so a reply can use a received pair unchanged.
void RawSock::Send(const std::vector<uint8_t>& bytes, uint16_t port, uint32_t ip) {
    ws::SOCKADDR_IN to;
    to.sin_addr = ws::htonl(ip);
    to.sin_port = ws::htons(port);
    ws::sendto(s, bytes.data(), int(bytes.size()), 0, &to, sizeof(to));
}

std::vector<RawSock::Got> RawSock::Take() {
    std::lock_guard g(lock);
    std::vector<Got> out;
    out.swap(got);
    return out;
}

// The fields take 1 + 4 + 2 + 4 bytes at offsets 0, 1, 5 and 7, so a 3-byte payload starts at 11
// and gives 14 bytes.
std::vector<uint8_t> UdpDatagram(uint8_t kind, uint32_t finger, uint16_t seq, int32_t time,
                                 const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> d(11 + payload.size());
    d[0] = kind;
    PutU32(&d[1], finger);
    PutU16(&d[5], seq);
    PutI32(&d[7], time);
    std::copy(payload.begin(), payload.end(), d.begin() + 11);
    return d;
}
