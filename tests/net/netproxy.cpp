/*
 * Two threads carry the traffic, one per direction, each reading its own socket and sending out of
 * the other. One random roll under the shared lock settles each datagram's fate, so the generator,
 * the held datagrams and the client's address are touched by one thread at a time. The client's
 * address is learned from its latest datagram, and until one has come the server's datagrams are
 * discarded uncounted.
 */
#include "tests/net/netproxy.h"

namespace {

constexpr uint32_t kLoopback = 0x7F000001;

ws::SOCKET Proxy_Open(uint16_t port) {
    ws::SOCKET s = ws::socket(ws::WS_AF_INET, ws::WS_SOCK_DGRAM, 0);
    ws::SOCKADDR_IN at;
    at.sin_port = ws::htons(port);
    return ws::bind(s, &at, sizeof(at)) == 0 ? s : ws::INVALID_SOCKET;
}

void Proxy_SendTo(ws::SOCKET s, const std::vector<uint8_t>& d, uint32_t ip, uint16_t port) {
    ws::SOCKADDR_IN to;
    to.sin_addr = ws::htonl(ip);
    to.sin_port = ws::htons(port);
    ws::sendto(s, d.data(), int(d.size()), 0, &to, sizeof(to));
}

void Proxy_Pass(Proxy& p, ws::SOCKET out, std::vector<uint8_t>& held, const std::vector<uint8_t>& d,
                uint32_t ip, uint16_t port) {
    // The roll, 0 to 99, falls into adjoining bands: with shares of 10 each, 0 to 9 drops, 10 to
    // 19 holds, 20 to 29 sends twice.
    const int roll = int(p.random() % 100);
    if (roll < p.shares.drop) {
        p.dropped++;
        return;
    }
    // Each direction holds one datagram at most; while it is kept, a roll in this band goes on to
    // the sending below.
    if (roll < p.shares.drop + p.shares.hold && held.empty()) {
        held = d;
        p.reordered++;
        return;
    }
    Proxy_SendTo(out, d, ip, port);
    if (roll < p.shares.drop + p.shares.hold + p.shares.dup) {
        Proxy_SendTo(out, d, ip, port);
        p.duplicated++;
    }
    p.passed++;
    // Sent after the current datagram, the held one arrives one place late. Without a successor it
    // stays held.
    if (!held.empty()) {
        Proxy_SendTo(out, held, ip, port);
        held.clear();
    }
}

void Proxy_Run(Proxy& p, bool fromClient) {
    std::vector<uint8_t> buf(2048);
    ws::SOCKET in = fromClient ? p.front : p.back;
    while (p.running) {
        ws::SOCKADDR_IN from;
        int len = sizeof(from);
        const int r = ws::recvfrom(in, buf.data(), int(buf.size()), 0, &from, &len);
        if (r <= 0) {
            continue;
        }
        std::vector<uint8_t> d(buf.begin(), buf.begin() + r);
        // Taken only after the blocking receive, so a silent direction cannot stall the other.
        std::lock_guard g(p.lock);
        if (fromClient) {
            p.clientIp = ws::ntohl(from.sin_addr);
            p.clientPort = ws::ntohs(from.sin_port);
            Proxy_Pass(p, p.back, p.heldToServer, d, kLoopback, p.serverPort);
        } else if (p.clientPort != 0) {
            Proxy_Pass(p, p.front, p.heldToClient, d, p.clientIp, p.clientPort);
        }
    }
}

} // namespace

Proxy::Proxy(uint16_t frontPort, uint16_t server, ProxyShares s, uint32_t seed)
    : serverPort(server), shares(s), random(seed) {
    ws::WSADATA data;
    ws::WSAStartup(0x0101, &data);
    front = Proxy_Open(frontPort);
    back = Proxy_Open(0);
    a = std::thread([this] { Proxy_Run(*this, true); });
    b = std::thread([this] { Proxy_Run(*this, false); });
}

Proxy::~Proxy() {
    running = false;
    ws::shutdown(front, ws::SD_BOTH);
    ws::shutdown(back, ws::SD_BOTH);
    a.join();
    b.join();
    ws::closesocket(front);
    ws::closesocket(back);
    ws::WSACleanup();
}
