// The machine's network services. IPX: each open IPX socket is a UDP socket; a datagram is the
// 30-byte IPX header and the data as one UDP datagram; a node is the IPv4 address and UDP port
// of the peer; a socket with a fixed number listens on the tunnel port, a dynamic one on a port
// of the system's choosing (number 4000h + the port's low 14 bits); a broadcast goes to the
// tunnel port at the broadcast address. The Windows builds' IPX sockets speak the same, so the
// two meet. UDP: one non-blocking socket that the program hands lists of packet areas in
// conventional memory. Received datagrams are taken at the poll points.
#include "platform/vdos/network.h"

#include "platform/vdos/dpmi.h"
#include "platform/vdos/memory.h"
#include "platform/vdos/vdosint.h"
#include "platform/winsock/winsock.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <optional>
#include <span>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace vdos {
namespace {

// The event control block: offsets of the published layout.
enum : uint32_t {
    ECB_IN_USE = 8,
    ECB_COMPLETION = 9,
    ECB_SOCKET = 10,
    ECB_IMMEDIATE = 28,
    ECB_FRAGMENT_COUNT = 34,
    ECB_FRAGMENTS = 36, // six bytes each: a far pointer and a size
};
// The IPX header: offsets (every field most significant byte first).
enum : uint32_t {
    IPXH_CHECKSUM = 0,
    IPXH_LENGTH = 2,
    IPXH_DEST_SOCKET = 16,
    IPXH_SOURCE_NET = 18,
    IPXH_SOURCE_NODE = 22,
    IPXH_SOURCE_SOCKET = 28,
};
// In-use and completion codes.
constexpr uint8_t kListening = 0xFE;
constexpr uint8_t kDone = 0x00;
constexpr uint8_t kCancelled = 0xFC;
constexpr uint8_t kOverflow = 0xFD;
constexpr uint8_t kFailed = 0xFF;
// Results of open socket in AL.
constexpr uint8_t kOpenOk = 0x00, kAlreadyOpen = 0xFF, kTableFull = 0xFE;
constexpr uint8_t kCannotCancel = 0xF9;
constexpr size_t kMaxSockets = 150;
constexpr uint16_t kDynamicSocketBase = 0x4000;
constexpr uint32_t kLoopback = 0x7F000001;
// Datagrams taken from one socket at one poll point: a flood cannot hold the program there.
constexpr int kReceiveBurst = 64;
constexpr int kMaxFragments = 8;
constexpr size_t kHubQueueMax = 4096;
// The UDP service.
constexpr uint16_t kUdpOpen = 1, kUdpSend = 2, kUdpPost = 3, kUdpLookUp = 4, kUdpClose = 5;
constexpr uint32_t kListMax = 255;
constexpr uint32_t kBufferSize = 1024;
constexpr uint32_t kLookUpText = 4;

struct IpxSocket {
    uint16_t number = 0; // host order
    int fd = -1;
    uint16_t udpPort = 0;
    std::deque<uint32_t> listening; // ECBs, oldest first
};

struct Network {
    NetworkConfig config;
    std::vector<IpxSocket> sockets;
    uint16_t hubNextSocket = 0;
    // the UDP service
    bool udpOpen = false;
    int udpFd = -1;
    uint32_t udpHighestTicket = 0;
    uint32_t udpEntry = 0;
    IntService previous2F = nullptr;
    // the hub
    std::deque<test::HubDatagram> hubIn;
    std::vector<test::HubDatagram> hubOut;
    int hubFailSends = 0;
};
Network g;

uint16_t Swap16(uint16_t v) {
    return uint16_t((v >> 8) | (v << 8));
}

uint16_t ReadBE16(uint32_t linear) {
    return Swap16(MemRead16(linear));
}

// A far pointer kept in memory (offset in the low word, segment in the high word) as a linear
// address.
uint32_t FarLinear(uint32_t far) {
    return (far >> 16) * 16 + (far & 0xFFFF);
}

void CloseFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// A non-blocking UDP socket bound to the port (0: the system's choice) that may broadcast; -1 on
// failure. The port bound goes to *bound.
int OpenUdp(uint16_t port, uint16_t* bound) {
    const int fd = ::socket(PF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        return -1;
    }
    const int yes = 1;
    sockaddr_in a{};
    a.sin_family = PF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t len = sizeof(a);
    if (::fcntl(fd, F_SETFL, O_NONBLOCK) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &yes, sizeof(yes)) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return -1;
    }
    *bound = ntohs(a.sin_port);
    return fd;
}

bool SendUdp(int fd, const uint8_t* data, size_t size, uint32_t ip, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = PF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(ip);
    return ::sendto(fd, data, size, 0, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == ssize_t(size);
}

// The next datagram waiting on a socket: its size (-1 none), sender in ip/port.
ssize_t ReceiveUdp(int fd, uint8_t* buffer, size_t size, uint32_t* ip, uint16_t* port) {
    sockaddr_in a{};
    socklen_t len = sizeof(a);
    const ssize_t r = ::recvfrom(fd, buffer, size, 0, reinterpret_cast<sockaddr*>(&a), &len);
    if (r < 0) {
        return -1;
    }
    *ip = ntohl(a.sin_addr.s_addr);
    *port = ntohs(a.sin_port);
    return r;
}

// Sends through the hub (when it is in use): true when it was sent.
bool HubSend(bool ipx, const uint8_t* data, size_t size, uint32_t ip, uint16_t port) {
    if (g.hubFailSends > 0) {
        g.hubFailSends--;
        return false;
    }
    if (g.hubOut.size() < kHubQueueMax) {
        g.hubOut.push_back(test::HubDatagram{
            .ipx = ipx, .ip = ip, .port = port, .bytes = std::vector<uint8_t>(data, data + size)});
    }
    return true;
}

// ---- IPX ----

IpxSocket* FindSocket(uint16_t number) {
    for (IpxSocket& s : g.sockets) {
        if (s.number == number) {
            return &s;
        }
    }
    return nullptr;
}

void OwnNode(const IpxSocket& s, uint8_t* node) {
    const uint16_t port = g.config.hub ? test::HUB_OWN_PORT : s.udpPort;
    const uint8_t bytes[6] = {0x7F, 0, 0, 1, uint8_t(port >> 8), uint8_t(port)};
    std::memcpy(node, bytes, 6);
}

void Complete(uint32_t ecb, uint8_t code) {
    MemWrite8(ecb + ECB_COMPLETION, code);
    MemWrite8(ecb + ECB_IN_USE, 0);
}

// The fragments of an ECB: linear address and size of each, at most kMaxFragments of them (every
// send and every delivery reads them: they stay on the stack).
struct FragmentList {
    struct Fragment {
        uint32_t at = 0;
        uint32_t length = 0;
    };
    std::array<Fragment, kMaxFragments> fragments{};
    uint32_t count = 0;
    std::span<const Fragment> All() const { return std::span<const Fragment>(fragments.data(), count); }
};
// False for a bad count.
bool Fragments(uint32_t ecb, FragmentList* out) {
    const uint16_t count = MemRead16(ecb + ECB_FRAGMENT_COUNT);
    if (count == 0 || count > kMaxFragments) {
        return false;
    }
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t at = ecb + ECB_FRAGMENTS + i * 6;
        out->fragments[i] = {.at = FarLinear(MemRead32(at)), .length = MemRead16(at + 4)};
    }
    out->count = count;
    return true;
}

void IpxOpen(Regs& r) {
    const uint16_t wanted = Swap16(Lo16(r.edx));
    if (wanted != 0 && FindSocket(wanted)) {
        SetLo8(r.eax, kAlreadyOpen);
        return;
    }
    if (g.sockets.size() >= kMaxSockets) {
        SetLo8(r.eax, kTableFull);
        return;
    }
    int fd = -1;
    uint16_t udpPort = 0, number = 0;
    if (g.config.hub) {
        number = wanted != 0 ? wanted : uint16_t(kDynamicSocketBase | (g.hubNextSocket++ & 0x3FFF));
    } else {
        fd = OpenUdp(wanted != 0 ? ws::IpxTunnelPort() : 0, &udpPort);
        if (fd < 0) {
            SetLo8(r.eax, kTableFull); // the tunnel port is someone else's
            return;
        }
        number = wanted != 0 ? wanted : uint16_t(kDynamicSocketBase | (udpPort & 0x3FFF));
    }
    // Made in place: a socket's queue is not moved from a temporary.
    IpxSocket& s = g.sockets.emplace_back();
    s.number = number;
    s.fd = fd;
    s.udpPort = udpPort;
    SetLo8(r.eax, kOpenOk);
    SetLo16(r.edx, Swap16(g.sockets.back().number));
}

void IpxClose(Regs& r) {
    const uint16_t number = Swap16(Lo16(r.edx));
    auto it = std::find_if(g.sockets.begin(), g.sockets.end(),
                           [&](const IpxSocket& s) { return s.number == number; });
    if (it == g.sockets.end()) {
        return;
    }
    for (uint32_t ecb : it->listening) {
        Complete(ecb, kCancelled);
    }
    CloseFd(it->fd);
    g.sockets.erase(it);
}

void IpxSend(uint32_t ecb) {
    const IpxSocket* s = FindSocket(ReadBE16(ecb + ECB_SOCKET));
    FragmentList fragments;
    if (!s || !Fragments(ecb, &fragments)) {
        Complete(ecb, kFailed);
        return;
    }
    std::array<uint8_t, IPX_MAX_PACKET> packet{};
    uint32_t size = 0;
    for (const auto& [at, length] : fragments.All()) {
        if (size + length > IPX_MAX_PACKET || !MemRead(at, packet.data() + size, length)) {
            Complete(ecb, kFailed);
            return;
        }
        size += length;
    }
    if (size < IPX_HEADER) {
        Complete(ecb, kFailed);
        return;
    }
    // what the IPX driver fills in: checksum none, the length, the source
    packet[IPXH_CHECKSUM] = packet[IPXH_CHECKSUM + 1] = 0xFF;
    packet[IPXH_LENGTH] = uint8_t(size >> 8);
    packet[IPXH_LENGTH + 1] = uint8_t(size);
    for (int i = 0; i < 4; i++) {
        packet[IPXH_SOURCE_NET + i] = uint8_t(g.config.ipxNetwork >> (24 - 8 * i));
    }
    OwnNode(*s, packet.data() + IPXH_SOURCE_NODE);
    packet[IPXH_SOURCE_SOCKET] = uint8_t(s->number >> 8);
    packet[IPXH_SOURCE_SOCKET + 1] = uint8_t(s->number);
    uint8_t immediate[6];
    MemRead(ecb + ECB_IMMEDIATE, immediate, 6);
    static constexpr uint8_t kAll[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    bool sent = false;
    if (std::memcmp(immediate, kAll, 6) == 0) {
        if (g.config.hub) {
            sent = HubSend(true, packet.data(), size, 0xFFFFFFFFu, ws::IpxTunnelPort());
        } else {
            sent = SendUdp(s->fd, packet.data(), size, ws::BroadcastAddress(), ws::IpxTunnelPort());
            for (uint16_t peer : g.config.ipxPeers) {
                sent = SendUdp(s->fd, packet.data(), size, kLoopback, peer) || sent;
            }
        }
    } else {
        const uint32_t ip = uint32_t(immediate[0]) << 24 | uint32_t(immediate[1]) << 16 |
                            uint32_t(immediate[2]) << 8 | immediate[3];
        const uint16_t port = uint16_t(immediate[4] << 8 | immediate[5]);
        sent = g.config.hub ? HubSend(true, packet.data(), size, ip, port)
                            : SendUdp(s->fd, packet.data(), size, ip, port);
    }
    Complete(ecb, sent ? kDone : kFailed);
}

void IpxListen(Regs& r, uint32_t ecb) {
    IpxSocket* s = FindSocket(ReadBE16(ecb + ECB_SOCKET));
    if (!s) {
        Complete(ecb, kFailed);
        SetLo8(r.eax, kFailed);
        return;
    }
    if (std::find(s->listening.begin(), s->listening.end(), ecb) == s->listening.end()) {
        s->listening.push_back(ecb);
    }
    MemWrite8(ecb + ECB_IN_USE, kListening);
    SetLo8(r.eax, 0);
}

void IpxCancel(Regs& r, uint32_t ecb) {
    for (IpxSocket& s : g.sockets) {
        auto it = std::find(s.listening.begin(), s.listening.end(), ecb);
        if (it != s.listening.end()) {
            s.listening.erase(it);
            Complete(ecb, kCancelled);
            SetLo8(r.eax, 0);
            return;
        }
    }
    SetLo8(r.eax, kCannotCancel);
}

// A datagram from the tunnel: a whole IPX datagram for one of the open sockets goes into the
// first listening ECB of that socket, whose immediate address and the header's source node
// become the sender's node (the node the peer is reached at).
void DeliverIpx(IpxSocket* only, const uint8_t* data, size_t size, uint32_t ip, uint16_t port) {
    if (size < IPX_HEADER || size > IPX_MAX_PACKET ||
        (size_t(data[IPXH_LENGTH]) << 8 | data[IPXH_LENGTH + 1]) != size) {
        return;
    }
    const uint16_t dest = uint16_t(data[IPXH_DEST_SOCKET] << 8 | data[IPXH_DEST_SOCKET + 1]);
    IpxSocket* s = only ? (only->number == dest ? only : nullptr) : FindSocket(dest);
    if (!s || s->listening.empty()) {
        return; // nobody listens: lost, as on a real network
    }
    const uint32_t ecb = s->listening.front();
    s->listening.pop_front();
    std::array<uint8_t, IPX_MAX_PACKET> packet{};
    std::memcpy(packet.data(), data, size);
    const uint8_t node[6] = {uint8_t(ip >> 24), uint8_t(ip >> 16),  uint8_t(ip >> 8),
                             uint8_t(ip),       uint8_t(port >> 8), uint8_t(port)};
    std::memcpy(packet.data() + IPXH_SOURCE_NODE, node, 6);
    MemWrite(ecb + ECB_IMMEDIATE, node, 6);
    FragmentList fragments;
    if (!Fragments(ecb, &fragments)) {
        Complete(ecb, kFailed);
        return;
    }
    uint32_t done = 0;
    for (const auto& [at, length] : fragments.All()) {
        const uint32_t n = std::min<uint32_t>(length, uint32_t(size) - done);
        if (n > 0 && !MemWrite(at, packet.data() + done, n)) {
            Complete(ecb, kFailed);
            return;
        }
        done += n;
    }
    Complete(ecb, done < size ? kOverflow : kDone);
}

void Int7A(Regs& r) {
    const uint32_t ecb = RegsLinear(r, r.es, r.esi);
    switch (Lo16(r.ebx)) {
    case 0:
        IpxOpen(r);
        break;
    case 1:
        IpxClose(r);
        break;
    case 3:
        IpxSend(ecb);
        break;
    case 4:
        IpxListen(r, ecb);
        break;
    case 6:
        IpxCancel(r, ecb);
        break;
    default:
        NoteUnsupported("IPX function", Lo16(r.ebx));
        SetCarry(r, true);
        break;
    }
}

// ---- the UDP service ----

// A datagram for the service: its size (-1 none) in buffer, with the sender.
ssize_t NextUdp(uint8_t* buffer, size_t size, uint32_t* ip, uint16_t* port) {
    if (g.config.hub) {
        for (auto it = g.hubIn.begin(); it != g.hubIn.end(); ++it) {
            if (!it->ipx) {
                const size_t n = std::min(size, it->bytes.size());
                if (n > 0) {
                    std::memcpy(buffer, it->bytes.data(), n);
                }
                *ip = it->ip;
                *port = it->port;
                g.hubIn.erase(it);
                return ssize_t(n);
            }
        }
        return -1;
    }
    return g.udpFd < 0 ? -1 : ReceiveUdp(g.udpFd, buffer, size, ip, port);
}

// The packet areas of a list in the exchange buffer, in order. Taken whole before any area is
// touched (a program may place its list where an area's datagram then lands), and kept on the
// stack: the game hands over a list at every transport step.
struct AreaList {
    std::array<uint32_t, kListMax> areas;
    uint32_t count = 0;
    explicit AreaList(uint32_t buffer) {
        for (; count < kListMax; count++) {
            const uint32_t far = MemRead32(buffer + count * 4);
            if (far == 0) {
                break;
            }
            areas[count] = FarLinear(far);
        }
    }
    std::span<const uint32_t> All() const { return std::span<const uint32_t>(areas.data(), count); }
};

void UdpSendList(uint32_t buffer) {
    const AreaList list(buffer);
    for (uint32_t area : list.All()) {
        const uint32_t length = MemRead32(area);
        const uint32_t ticket = MemRead32(area + 4);
        if (ticket == 0) {
            continue;
        }
        std::array<uint8_t, UDPSVC_MAX_DATAGRAM> datagram{};
        const uint32_t n = length - UDPSVC_DATAGRAM_AT;
        // a send that cannot be made counts as made, as a failing sendto does
        if (length > UDPSVC_DATAGRAM_AT && n <= UDPSVC_MAX_DATAGRAM &&
            MemRead(area + UDPSVC_DATAGRAM_AT, datagram.data(), n)) {
            const uint32_t ip = MemRead32(area + 8);
            const uint16_t port = MemRead16(area + 12);
            if (g.config.hub) {
                HubSend(false, datagram.data(), n, ip, port);
            } else if (g.udpFd >= 0) {
                SendUdp(g.udpFd, datagram.data(), n, ip, port);
            }
        }
        MemWrite32(area + 4, 0);
        g.udpHighestTicket = std::max(g.udpHighestTicket, ticket);
    }
}

// The game posts its list at every transport step and most steps bring no datagram: the list is
// read whole when the first datagram that fits is in hand (still before any area is touched). An
// empty list takes nothing.
void UdpPostList(uint32_t buffer) {
    if (MemRead32(buffer) == 0) {
        return;
    }
    std::optional<AreaList> list;
    size_t next = 0;
    for (int tries = 0; (!list || next < list->count) && tries < kReceiveBurst; tries++) {
        std::array<uint8_t, UDPSVC_MAX_DATAGRAM + 1> datagram;
        uint32_t ip = 0;
        uint16_t port = 0;
        const ssize_t n = NextUdp(datagram.data(), datagram.size(), &ip, &port);
        if (n < 0) {
            break;
        }
        if (n == 0 || n > ssize_t(UDPSVC_MAX_DATAGRAM)) {
            continue; // too long for a packet area: dropped
        }
        if (!list) {
            list.emplace(buffer);
        }
        const uint32_t area = list->All()[next++];
        MemWrite32(area + 8, ip);
        MemWrite16(area + 12, port);
        MemWrite(area + UDPSVC_DATAGRAM_AT, datagram.data(), uint32_t(n));
        MemWrite32(area, UDPSVC_DATAGRAM_AT + uint32_t(n));
    }
}

// The host text at offset 4 (NUL-ended inside the buffer): its address in host order, or 1.
void UdpLookUp(Regs& r, uint32_t buffer) {
    std::array<char, kBufferSize - kLookUpText + 1> text{};
    MemRead(buffer + kLookUpText, text.data(), kBufferSize - kLookUpText);
    uint32_t address = 1;
    in_addr a{};
    if (::inet_pton(PF_INET, text.data(), &a) == 1) {
        address = ntohl(a.s_addr);
    } else if (text[0] != 0) {
        addrinfo hints{};
        hints.ai_family = PF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* list = nullptr;
        if (::getaddrinfo(text.data(), nullptr, &hints, &list) == 0 && list) {
            address = ntohl(reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr.s_addr);
            ::freeaddrinfo(list);
        }
    }
    MemWrite32(buffer, address);
    SetLo16(r.eax, address == 1 ? 1 : 0);
}

void UdpClose() {
    CloseFd(g.udpFd);
    g.udpOpen = false;
}

void UdpService(Regs& r) {
    const uint16_t function = Lo16(r.eax);
    const uint32_t buffer = uint32_t(Lo16(r.ebx)) * 16 + Lo16(r.ecx);
    switch (function) {
    case kUdpOpen: {
        UdpClose();
        uint16_t bound = 0;
        if (!g.config.hub) {
            g.udpFd = OpenUdp(Lo16(r.ebx), &bound);
        }
        g.udpOpen = g.config.hub || g.udpFd >= 0;
        g.udpHighestTicket = 0;
        SetLo16(r.eax, g.udpOpen ? 0 : 1);
        return;
    }
    case kUdpClose:
        UdpClose();
        SetLo16(r.eax, 0);
        return;
    default:
        break;
    }
    if (!g.udpOpen || (function != kUdpSend && function != kUdpPost && function != kUdpLookUp) ||
        !LowPtr(buffer, kBufferSize)) {
        SetLo16(r.eax, 1);
        return;
    }
    if (function == kUdpLookUp) {
        UdpLookUp(r, buffer);
        return;
    }
    if (function == kUdpSend) {
        UdpSendList(buffer);
    } else {
        UdpPostList(buffer);
    }
    MemWrite32(buffer, g.udpHighestTicket);
    SetLo16(r.eax, 0);
}

// ---- the multiplex interrupt ----

void Int2F(Regs& r) {
    if (Lo16(r.eax) == 0x7A00 && g.config.ipx) {
        SetLo8(r.eax, 0xFF);
        return;
    }
    if (Lo16(r.eax) == 0x1684 && Lo16(r.ebx) == UDPSVC_DEVICE) {
        const uint32_t entry = g.config.udp ? g.udpEntry : 0;
        r.es = uint16_t(entry >> 16);
        SetLo16(r.edi, uint16_t(entry));
        return;
    }
    if (g.previous2F) {
        g.previous2F(r);
    }
}

void Poll() {
    if (g.config.hub) {
        // IPX datagrams for the sockets; UDP ones wait for the service's next list
        for (auto it = g.hubIn.begin(); it != g.hubIn.end();) {
            if (it->ipx) {
                test::HubDatagram d = std::move(*it);
                it = g.hubIn.erase(it);
                DeliverIpx(nullptr, d.bytes.data(), d.bytes.size(), d.ip, d.port);
            } else {
                ++it;
            }
        }
        return;
    }
    std::array<uint8_t, IPX_MAX_PACKET + 1> buffer{};
    for (size_t i = 0; i < g.sockets.size(); i++) {
        for (int n = 0; n < kReceiveBurst; n++) {
            uint32_t ip = 0;
            uint16_t port = 0;
            const ssize_t r = ReceiveUdp(g.sockets[i].fd, buffer.data(), buffer.size(), &ip, &port);
            if (r < 0) {
                break;
            }
            DeliverIpx(&g.sockets[i], buffer.data(), size_t(r), ip, port);
        }
    }
}

// A waiting machine sleeps on the IPX sockets: a datagram ends the sleep. The UDP service's socket
// is read only when the program hands it a list, and the hub's datagrams come from the test
// itself, taken at the next poll point.
void Watch(PollWait* wait) {
    for (const IpxSocket& s : g.sockets) {
        if (s.fd >= 0) {
            wait->fds.push_back(s.fd);
        }
    }
}

const Poller kPoller = {.Poll = Poll, .Watch = Watch};

// The state a boot starts from, copied into place: the hub's queues keep their memory from boot
// to boot.
const Network& FreshNetwork() {
    static const Network fresh;
    return fresh;
}

} // namespace

void NetworkReset(const NetworkConfig& config) {
    NetworkShutdown();
    g = FreshNetwork();
    g.config = config;
    g.previous2F = SetIntService(0x2F, Int2F);
    if (config.ipx) {
        SetIntService(0x7A, Int7A);
    }
    if (config.udp) {
        g.udpEntry = AddFarEntry(UdpService);
    }
    if (config.ipx || config.udp) {
        AddPoller(&kPoller);
    }
}

void NetworkShutdown() {
    for (IpxSocket& s : g.sockets) {
        CloseFd(s.fd);
    }
    g.sockets.clear();
    UdpClose();
}

namespace test {

std::vector<HubDatagram> HubTake() {
    std::vector<HubDatagram> out;
    out.swap(g.hubOut);
    return out;
}

void HubDeliver(const HubDatagram& datagram) {
    if (g.hubIn.size() < kHubQueueMax) {
        g.hubIn.push_back(datagram);
    }
}
void HubDeliver(HubDatagram&& datagram) {
    if (g.hubIn.size() < kHubQueueMax) {
        g.hubIn.push_back(std::move(datagram));
    }
}

void HubFailSends(int count) {
    g.hubFailSends = std::max(count, 0);
}

} // namespace test
} // namespace vdos
