// The WinSock stand-in over BSD sockets. An IPX socket is a UDP socket: each IPX datagram
// (its 30-byte header and data) is one UDP datagram. The node number is the peer's IPv4
// address and UDP port; a socket bound to a fixed IPX socket number listens on the tunnel
// port, one bound to socket 0 on a port of the system's choosing; the broadcast node goes to
// the broadcast address at the tunnel port. The DOS builds' IPX service speaks the same.
#include "platform/winsock/winsock.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ws {

namespace {

// Calls on an open socket copy its entry from one shared table, then split: the IPX path builds
// and checks the 30-byte header itself, while the internet path converts addresses and passes the
// call to the system. A successful WSAStartup must come before socket, which enters the new
// descriptor in the table; closesocket removes it. An IPX socket gets its number at bind, and
// RecvIpx matches incoming datagrams against that number. Failing socket calls store a code for
// the calling thread and return SOCKET_ERROR.
constexpr int kIpxHeader = 30;
// With the header this makes 576 bytes at most; SendIpx refuses more and RecvIpx drops more.
constexpr int kIpxMaxData = 546;
constexpr uint16_t kDynamicSocketBase = 0x4000;

// ipxSocket stays 0 until BindIpx sets it, and always for an internet socket.
struct SockInfo {
    bool ipx = false;
    uint16_t ipxSocket = 0; // host order
};

// Guards g_sockets and g_started. It is not held across a system socket call, so a receiver
// blocked in recvfrom does not keep another thread from calling shutdown.
std::mutex g_lock;
std::map<int, SockInfo> g_sockets;
int g_started = 0;
// One value per thread, so a blocked receiver's error does not overwrite a sender's. Success does
// not clear it.
thread_local int g_lastError = 0;

// The returned -1 also equals INVALID_SOCKET, so socket can return it as well.
int Fail(int error) {
    g_lastError = error;
    return SOCKET_ERROR;
}

// Gives a copy, so the caller works without the lock; a bind made later does not show in a copy
// already taken.
bool Info(SOCKET s, SockInfo* out) {
    std::lock_guard guard(g_lock);
    auto it = g_sockets.find(s);
    if (it == g_sockets.end()) {
        return false;
    }
    *out = it->second;
    return true;
}

// Takes both values in host order; callers holding network-order fields convert them first.
sockaddr_in Inet(uint32_t hostAddress, uint16_t hostPort) {
    sockaddr_in a{};
    a.sin_family = PF_INET;
    a.sin_port = ::htons(hostPort);
    a.sin_addr.s_addr = ::htonl(hostAddress);
    return a;
}

// The whole text must be a number from 1 to 65535: "80x", "0" and "70000" all give the fallback.
uint16_t EnvPort(const char* name, uint16_t fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) {
        return fallback;
    }
    char* end = nullptr;
    const long p = std::strtol(v, &end, 10);
    return (*end == 0 && p > 0 && p < 65536) ? uint16_t(p) : fallback;
}

int BindIpx(SOCKET s, const SOCKADDR_IPX& want) {
    const uint16_t number = ::ntohs(want.sa_socket);
    sockaddr_in a = Inet(WS_INADDR_ANY, number != 0 ? IpxTunnelPort() : 0);
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        return Fail(errno);
    }
    uint16_t chosen = number;
    if (chosen == 0) {
        socklen_t len = sizeof(a);
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        // Keeps the low 14 bits of the system's port and sets 0x4000, so the number lies in 0x4000
        // to 0x7FFF. Port 50000 (0xC350) gives 0x4350.
        chosen = uint16_t(kDynamicSocketBase | (::ntohs(a.sin_port) & 0x3FFF));
    }
    std::lock_guard guard(g_lock);
    g_sockets[s].ipxSocket = chosen;
    return 0;
}

int SendIpx(SOCKET s, const SockInfo& info, const uint8_t* data, int length, const SOCKADDR_IPX& to) {
    if (length < 0 || length > kIpxMaxData) {
        return Fail(EMSGSIZE);
    }
    // Zeroed because the source network and node are not filled in; a receiver takes the node from
    // the UDP sender instead.
    uint8_t dg[kIpxHeader + kIpxMaxData] = {};
    dg[0] = dg[1] = 0xFF; // no checksum
    // The length counts the header and is stored high byte first: 546 data bytes give 576, stored
    // as 0x02 0x40.
    const uint16_t total = uint16_t(kIpxHeader + length);
    dg[2] = uint8_t(total >> 8);
    dg[3] = uint8_t(total);
    dg[5] = 4; // packet exchange
    std::memcpy(dg + 6, to.sa_netnum, 4);
    std::memcpy(dg + 10, to.sa_nodenum, 6);
    // The destination number is already in network order and is copied as it is; the socket's own
    // number is in host order and is split by hand below.
    std::memcpy(dg + 16, &to.sa_socket, 2);
    dg[28] = uint8_t(info.ipxSocket >> 8);
    dg[29] = uint8_t(info.ipxSocket);
    std::memcpy(dg + kIpxHeader, data, size_t(length));
    static const uint8_t kAll[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    sockaddr_in a{};
    if (std::memcmp(to.sa_nodenum, kAll, 6) == 0) {
        a = Inet(BroadcastAddress(), IpxTunnelPort());
    } else {
        // The first four node bytes are the IPv4 address, the last two the port: 0x53 0x34 means
        // port 21300. RecvIpx builds nodes the same way, so a received sender address can be used
        // directly for a reply.
        const uint32_t ip = uint32_t(to.sa_nodenum[0]) << 24 | uint32_t(to.sa_nodenum[1]) << 16 |
                            uint32_t(to.sa_nodenum[2]) << 8 | to.sa_nodenum[3];
        a = Inet(ip, uint16_t(to.sa_nodenum[4] << 8 | to.sa_nodenum[5]));
    }
    const ssize_t r = ::sendto(s, dg, size_t(total), 0, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    // The caller gets the data length without the header, as if no tunnel were there.
    return r < 0 ? Fail(errno) : length;
}

int RecvIpx(SOCKET s, const SockInfo& info, uint8_t* data, int length, SOCKADDR_IPX* from) {
    while (true) {
        // The spare byte exposes oversized datagrams: one of 600 bytes reads as 577 and fails the
        // size check, where an exact buffer would cut it to a plausible 576.
        uint8_t dg[kIpxHeader + kIpxMaxData + 1];
        sockaddr_in a{};
        socklen_t alen = sizeof(a);
        const ssize_t r = ::recvfrom(s, dg, sizeof(dg), 0, reinterpret_cast<sockaddr*>(&a), &alen);
        // A receiver woken by shutdown comes through here with 0, which ends the loop without a
        // sender.
        if (r <= 0) {
            return r == 0 ? 0 : Fail(errno);
        }
        const int total = int(dg[2]) << 8 | dg[3];
        const uint16_t dest = uint16_t(dg[16] << 8 | dg[17]);
        // a datagram that is not a whole IPX datagram for this socket is none of ours
        if (r < kIpxHeader || r > kIpxHeader + kIpxMaxData || total != int(r) || dest != info.ipxSocket) {
            continue;
        }
        const int n = int(r) - kIpxHeader;
        // A datagram too big for the caller's buffer is dropped whole, not cut, and the wait goes
        // on.
        if (n > length) {
            continue;
        }
        std::memcpy(data, dg + kIpxHeader, size_t(n));
        if (from) {
            *from = SOCKADDR_IPX{};
            // Network and socket numbers come from the sender's header, but the node comes from
            // the UDP source address, because SendIpx leaves the header's node zero.
            std::memcpy(from->sa_netnum, dg + 18, 4);
            const uint32_t ip = ::ntohl(a.sin_addr.s_addr);
            const uint16_t port = ::ntohs(a.sin_port);
            const uint8_t node[6] = {uint8_t(ip >> 24), uint8_t(ip >> 16),  uint8_t(ip >> 8),
                                     uint8_t(ip),       uint8_t(port >> 8), uint8_t(port)};
            std::memcpy(from->sa_nodenum, node, 6);
            std::memcpy(&from->sa_socket, dg + 28, 2);
        }
        return n;
    }
}

} // namespace

// The low byte is the major version, so 0x0101 passes and 0x0100 does not. The error is returned
// directly and is not stored for WSAGetLastError.
int WSAStartup(uint16_t version, WSADATA* data) {
    if ((version & 0xFF) < 1) {
        return 10092; // version not supported
    }
    std::lock_guard guard(g_lock);
    g_started++;
    if (data) {
        data->wVersion = 0x0101;
        data->wHighVersion = 0x0101;
    }
    return 0;
}

// Only lowers the count of startups; open sockets stay in the table and keep working until
// closesocket.
int WSACleanup() {
    std::lock_guard guard(g_lock);
    if (g_started == 0) {
        return Fail(10093); // not started
    }
    g_started--;
    return 0;
}

int WSAGetLastError() {
    return g_lastError;
}

SOCKET socket(int family, int type, int protocol) {
    {
        // The inner block frees the lock before the system call; the mutex is not re-entrant and
        // is taken again below.
        std::lock_guard guard(g_lock);
        if (g_started == 0) {
            return Fail(10093);
        }
    }
    if (type != WS_SOCK_DGRAM || (family != WS_AF_INET && family != WS_AF_IPX)) {
        return Fail(EAFNOSUPPORT);
    }
    (void)protocol;
    // Both families become an IPv4 UDP socket; only the table entry tells them apart.
    const int s = ::socket(PF_INET, SOCK_DGRAM, 0);
    if (s < 0) {
        return Fail(errno);
    }
    std::lock_guard guard(g_lock);
    g_sockets[s] = SockInfo{family == WS_AF_IPX, 0};
    return s;
}

int bind(SOCKET s, const void* address, int length) {
    SockInfo info;
    if (!Info(s, &info) || !address) {
        return Fail(EBADF);
    }
    if (info.ipx) {
        if (length < int(sizeof(SOCKADDR_IPX))) {
            return Fail(EINVAL);
        }
        SOCKADDR_IPX a;
        // Copied out rather than cast, since the caller's bytes need not be aligned for the
        // structure.
        std::memcpy(&a, address, sizeof(a));
        return BindIpx(s, a);
    }
    if (length < int(sizeof(SOCKADDR_IN))) {
        return Fail(EINVAL);
    }
    SOCKADDR_IN in;
    std::memcpy(&in, address, sizeof(in));
    sockaddr_in a = Inet(::ntohl(in.sin_addr), ::ntohs(in.sin_port));
    return ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 ? 0 : Fail(errno);
}

int sendto(SOCKET s, const void* data, int length, int, const void* to, int toLength) {
    SockInfo info;
    if (!Info(s, &info) || !to || length < 0) {
        return Fail(EBADF);
    }
    if (info.ipx) {
        if (toLength < int(sizeof(SOCKADDR_IPX))) {
            return Fail(EINVAL);
        }
        SOCKADDR_IPX a;
        std::memcpy(&a, to, sizeof(a));
        return SendIpx(s, info, static_cast<const uint8_t*>(data), length, a);
    }
    if (toLength < int(sizeof(SOCKADDR_IN))) {
        return Fail(EINVAL);
    }
    SOCKADDR_IN in;
    std::memcpy(&in, to, sizeof(in));
    sockaddr_in a = Inet(::ntohl(in.sin_addr), ::ntohs(in.sin_port));
    const ssize_t r = ::sendto(s, data, size_t(length), 0, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    return r < 0 ? Fail(errno) : int(r);
}

int recvfrom(SOCKET s, void* data, int length, int, void* from, int* fromLength) {
    SockInfo info;
    if (!Info(s, &info) || !data || length < 0) {
        return Fail(EBADF);
    }
    if (info.ipx) {
        SOCKADDR_IPX a;
        const int r = RecvIpx(s, info, static_cast<uint8_t*>(data), length, &a);
        // On an error or after shutdown there is no sender, so the caller's address and length
        // stay untouched.
        if (r > 0 && from && fromLength && *fromLength >= int(sizeof(a))) {
            std::memcpy(from, &a, sizeof(a));
            *fromLength = int(sizeof(a));
        }
        return r;
    }
    sockaddr_in a{};
    socklen_t alen = sizeof(a);
    const ssize_t r = ::recvfrom(s, data, size_t(length), 0, reinterpret_cast<sockaddr*>(&a), &alen);
    if (r < 0) {
        return Fail(errno);
    }
    // With too small an address buffer the data is still delivered, only without its sender.
    if (from && fromLength && *fromLength >= int(sizeof(SOCKADDR_IN))) {
        SOCKADDR_IN in;
        in.sin_port = a.sin_port;
        in.sin_addr = a.sin_addr.s_addr;
        std::memcpy(from, &in, sizeof(in));
        *fromLength = int(sizeof(in));
    }
    return int(r);
}

int setsockopt(SOCKET s, int level, int name, const void* value, int length) {
    SockInfo info;
    if (!Info(s, &info) || level != WS_SOL_SOCKET || !value || length < 4) {
        return Fail(EINVAL);
    }
    int v = 0;
    // The option is read as a 4-byte integer, which is why shorter values are refused above.
    std::memcpy(&v, value, 4);
    if (name == WS_SO_BROADCAST) {
        return ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &v, sizeof(v)) == 0 ? 0 : Fail(errno);
    }
    if (name == WS_SO_SNDBUF) {
        return 0; // a send buffer of 0 means "send from my buffer": the system keeps its own
    }
    return Fail(ENOPROTOOPT);
}

int ioctlsocket(SOCKET s, long command, uint32_t* argument) {
    SockInfo info;
    if (!Info(s, &info) || command != WS_FIONBIO || !argument) {
        return Fail(EINVAL);
    }
    if (*argument != 0) {
        return Fail(EINVAL); // the drivers use blocking sockets only
    }
    return 0;
}

// The table entry and descriptor remain, so closesocket is still needed afterwards.
int shutdown(SOCKET s, int) {
    SockInfo info;
    if (!Info(s, &info)) {
        return Fail(EBADF);
    }
    // on a datagram socket this reports "not connected" but still wakes a blocked receiver
    ::shutdown(s, SHUT_RDWR);
    return 0;
}

int closesocket(SOCKET s) {
    {
        std::lock_guard guard(g_lock);
        // The entry goes before the descriptor is closed: once closed, the system may give the
        // same number to another thread's new socket, and a late erase would remove that one's
        // entry. A second close fails here with EBADF.
        if (g_sockets.erase(s) == 0) {
            return Fail(EBADF);
        }
    }
    return ::close(s) == 0 ? 0 : Fail(errno);
}

// The parentheses around the name keep a system macro of the same name from expanding here.
uint16_t(htons)(uint16_t v) {
    return ::htons(v);
}
uint16_t(ntohs)(uint16_t v) {
    return ::ntohs(v);
}
uint32_t(htonl)(uint32_t v) {
    return ::htonl(v);
}
uint32_t(ntohl)(uint32_t v) {
    return ::ntohl(v);
}

uint32_t inet_addr(const char* text) {
    in_addr a{};
    if (!text || ::inet_pton(PF_INET, text, &a) != 1) {
        return WS_INADDR_NONE;
    }
    return a.s_addr;
}

uint32_t LookupHost(const char* name) {
    addrinfo hints{};
    // Asking for IPv4 only is what makes the cast to sockaddr_in below valid.
    hints.ai_family = PF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    if (!name || ::getaddrinfo(name, nullptr, &hints, &list) != 0 || !list) {
        return 0;
    }
    const uint32_t a = reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(list);
    return a;
}

uint32_t BroadcastAddress() {
    const char* v = std::getenv("KUV_NET_BROADCAST");
    if (v && *v) {
        in_addr a{};
        if (::inet_pton(PF_INET, v, &a) == 1) {
            // Turned to host order because Inet expects that; text that does not parse falls
            // through to the default.
            return ::ntohl(a.s_addr);
        }
    }
    return 0xFFFFFFFFu;
}

// Read from the environment at each call. Peers must agree on this port, since broadcasts go to it
// and fixed-number sockets listen on it.
uint16_t IpxTunnelPort() {
    return EnvPort("KUV_IPX_TUNNEL_PORT", 21300);
}

} // namespace ws
