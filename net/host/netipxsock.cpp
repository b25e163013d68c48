// The Windows builds' IPX driver: blocks as IPX datagrams over a WinSock IPX socket (carried by
// the socket layer's tunnel) and its address texts.
#include "net/host/netsock.h"

#include "common/bytes.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Adapts the shared datagram driver to IPX by supplying the address conversions, header calls and
// size limits it needs. A NetAddress holds the family in bytes 0 and 1, the network in 2 to 5, the
// node in 6 to 11 and the socket number in 12 and 13, high byte first. NetIPX_Init builds the
// driver record and installs it; NetIPX_Begin later opens the socket and settles the server's
// address.
constexpr int kIpxHeader = kNetIpxHeader;
constexpr uint16_t kIpxFamily = 6;

void IpxWriteHeader(uint8_t* dg, const NetBlock* b, uint32_t finger) {
    NetIPX_WriteHeader(dg, b->kind, finger, b->sequence, b->time);
}

int IpxToSock(const NetAddress& a, uint8_t* out) {
    ws::SOCKADDR_IPX x;
    std::memcpy(x.sa_netnum, a.b.data() + 2, 4);
    std::memcpy(x.sa_nodenum, a.b.data() + 6, 6);
    // Bytes 0x12 and 0x34 form 0x1234, which htons then puts in network order.
    x.sa_socket = ws::htons(uint16_t(a.b[12] << 8 | a.b[13]));
    std::memcpy(out, &x, sizeof(x));
    return int(sizeof(x));
}

void IpxFromSock(const uint8_t* sockAddr, NetAddress* a) {
    ws::SOCKADDR_IPX x;
    std::memcpy(&x, sockAddr, sizeof(x));
    *a = NetAddress{};
    // The address was zeroed first because IpxEQAddress compares all 16 bytes, including the two
    // at the end that IPX does not fill.
    PutU16(a->b.data(), kIpxFamily);
    std::memcpy(a->b.data() + 2, x.sa_netnum, 4);
    std::memcpy(a->b.data() + 6, x.sa_nodenum, 6);
    const uint16_t socket = ws::ntohs(x.sa_socket);
    a->b[12] = uint8_t(socket >> 8);
    a->b[13] = uint8_t(socket);
}

void IpxBind(uint8_t* out, uint16_t port, int* length) {
    ws::SOCKADDR_IPX x;
    x.sa_socket = ws::htons(port);
    std::memcpy(out, &x, sizeof(x));
    *length = int(sizeof(x));
}

int IpxEQAddress(const NetAddress* a, const NetAddress* b) {
    return std::memcmp(a->b.data(), b->b.data(), 16) == 0 ? 1 : 0;
}

void IpxBroadcast(uint16_t socket, NetAddress* a) {
    *a = NetAddress{};
    PutU16(a->b.data(), kIpxFamily);
    // A node of all ones reaches every station; the network stays zero, meaning the local one.
    std::memset(a->b.data() + 6, 0xFF, 6);
    a->b[12] = uint8_t(socket >> 8);
    a->b[13] = uint8_t(socket);
}

// The minimum of header plus one makes Decode refuse a datagram without payload.
constexpr SockKind kIpx = {
    .family = ws::WS_AF_IPX,
    .header = kIpxHeader,
    .minDatagram = kIpxHeader + 1,
    .maxDatagram = 512,
    .shortForm = false,
    .signalOnPut = true,
    .WriteHeader = IpxWriteHeader,
    .ReadHeader = NetIPX_ReadHeader,
    .ToSock = IpxToSock,
    .FromSock = IpxFromSock,
    .Bind = IpxBind,
    .EQAddress = IpxEQAddress,
    .Broadcast = IpxBroadcast,
};

// The leading character 16 marks the text as an IPX address, and FromStr rejects text without it.
// The result takes 27 characters and a terminator; the caller must provide 64 bytes.
void IpxToStrAddress(const NetAddress* a, char* text) {
    const uint8_t* p = a->b.data();
    std::snprintf(text, 64, "%c%02x%02x%02x%02x:%02x%02x%02x%02x%02x%02x#%02x%02x", 16, p[2], p[3], p[4],
                  p[5], p[6], p[7], p[8], p[9], p[10], p[11], p[12], p[13]);
}

int FromStr(NetAddress* a, const char* text) {
    if (!text || uint8_t(text[0]) != 16) {
        return 0;
    }
    return IpxAdrFromString(text + 1, NC().init.ipxServerSocket, a);
}

int NetIPX_Begin(NetDriver* d, int command) {
    SockState* s = Sock(d);
    const NetInit& init = NC().init;
    const bool server = command == NetCmd_ServerOnly || command == NetCmd_Server;
    // Set for clients too, since their search broadcasts go to the server's socket.
    s->serverPort = init.ipxServerSocket;
    if (!NetSock_Open(d, server ? init.ipxServerSocket : init.ipxClientSocket)) {
        return 0;
    }
    // Starts one interval in the past, so the first search is due at once.
    s->lastSearch = NetDiff(NetNow(), d->searchInterval);
    if (command == NetCmd_Client) {
        if (init.addressGiven) {
            s->server = init.serverAddress;
        } else {
            const auto& t = init.ipxServerText;
            // The length is bounded by the array, which may be filled without a terminator.
            const std::string text(t.data(), strnlen(t.data(), t.size()));
            if (!IpxAdrFromString(text.c_str(), init.ipxServerSocket, &s->server)) {
                NetSock_End(d);
                return 0;
            }
        }
    }
    // IPX needs no name lookup, so the address counts as known immediately and NetSock_Ready
    // succeeds from here on.
    s->addrState = SockAddr_Begun | SockAddr_Known;
    return 1;
}

void NetIPX_ExecEnd(NetDriver* d) {
    if (Sock(d)->addrState & SockAddr_Known) {
        NetSock_Signal(d);
    }
}

} // namespace

void NetIPX_Init() {
    NetDriver d; // the record's timings but the resends'
    d.bit = NetDrv_IPX;
    d.resend = 4;
    d.nakInterval = 6;
    NetSock_Init(&d, &kIpx);
    // NetSock_Init replaces the whole operation table, so the text conversions must be set after
    // it.
    d.ops.ToStrAddress = IpxToStrAddress;
    d.ops.FromStrAddress = FromStr;
    d.life = NetDriverLife{.Begin = NetIPX_Begin,
                           .End = NetSock_End,
                           .ExecBegin = nullptr,
                           .ExecEnd = NetIPX_ExecEnd,
                           .SearchStep = NetSock_SearchStep,
                           .Ready = NetSock_Ready};
    // The socket probe runs only if WinSock exists.
    NetDrv_Install(d, NetDrv_ExistWinsock() && NetSock_Present(ws::WS_AF_IPX));
}
