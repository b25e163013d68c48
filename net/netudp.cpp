// The UDP driver: blocks as UDP datagrams, its address texts and the server's host look-up.
#include "net/netsock.h"

#include "common/bytes.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kUdpHeader = kNetUdpHeader;

void UdpWriteHeader(uint8_t* dg, const NetBlock* b, uint32_t finger) {
    NetUDP_WriteHeader(dg, b->kind, finger, b->sequence, b->time);
}

int UdpToSock(const NetAddress& a, uint8_t* out) {
    ws::SOCKADDR_IN in;
    in.sin_addr = ws::htonl(GetU32(a.b.data()));
    in.sin_port = ws::htons(GetU16(a.b.data() + 4));
    std::memcpy(out, &in, sizeof(in));
    return int(sizeof(in));
}

void UdpFromSock(const uint8_t* sockAddr, NetAddress* a) {
    ws::SOCKADDR_IN in;
    std::memcpy(&in, sockAddr, sizeof(in));
    *a = NetAddress{};
    PutU32(a->b.data(), ws::ntohl(in.sin_addr));
    PutU16(a->b.data() + 4, ws::ntohs(in.sin_port));
}

void UdpBind(uint8_t* out, uint16_t port, int* length) {
    ws::SOCKADDR_IN in;
    in.sin_addr = ws::htonl(ws::WS_INADDR_ANY);
    in.sin_port = ws::htons(port);
    std::memcpy(out, &in, sizeof(in));
    *length = int(sizeof(in));
}

int UdpEQAddress(const NetAddress* a, const NetAddress* b) {
    return std::memcmp(a->b.data(), b->b.data(), 6) == 0 ? 1 : 0;
}

void UdpBroadcast(uint16_t port, NetAddress* a) {
    *a = NetUDP_Address(ws::BroadcastAddress(), port);
}

constexpr SockKind kUdp = {
    .family = ws::WS_AF_INET,
    .header = kUdpHeader,
    .minDatagram = kUdpHeader + 1,
    .maxDatagram = 511,
    .shortForm = true,
    .signalOnPut = false,
    .WriteHeader = UdpWriteHeader,
    .ReadHeader = NetUDP_ReadHeader,
    .ToSock = UdpToSock,
    .FromSock = UdpFromSock,
    .Bind = UdpBind,
    .EQAddress = UdpEQAddress,
    .Broadcast = UdpBroadcast,
};

// Reads a decimal number of at most `max`; false when there are no digits or it is too big.
bool Decimal(const char*& p, uint32_t max, uint32_t* out) {
    uint32_t v = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + uint32_t(*p - '0');
        if (v > max) {
            return false;
        }
        p++;
        digits++;
    }
    *out = v;
    return digits > 0;
}

} // namespace

NetAddress NetUDP_Address(uint32_t ip, uint16_t port) {
    NetAddress a;
    PutU32(a.b.data(), ip);
    PutU16(a.b.data() + 4, port);
    return a;
}

void NetUDP_WriteHeader(uint8_t* dg, uint8_t kind, uint32_t finger, uint16_t seq, int32_t time) {
    dg[0] = kind;
    PutU32(dg + 1, finger);
    PutU16(dg + 5, seq);
    PutI32(dg + 7, time);
}

void NetUDP_ReadHeader(const uint8_t* dg, uint8_t* kind, uint32_t* finger, uint16_t* seq, int32_t* time) {
    *kind = dg[0];
    *finger = GetU32(dg + 1);
    *seq = GetU16(dg + 5);
    *time = GetI32(dg + 7);
}

void NetUDP_ToStrAddress(const NetAddress* a, char* text) {
    const uint32_t ip = GetU32(a->b.data());
    std::snprintf(text, 64, " %u.%u.%u.%u:%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF,
                  unsigned(GetU16(a->b.data() + 4)));
}

// " a.b.c.d" or " a.b.c.d:port": dotted address, the server port when none is given.
int NetUDP_FromStrAddress(NetAddress* a, const char* text) {
    if (!text || text[0] != ' ') {
        return 0;
    }
    const char* p = text + 1;
    uint32_t ip = 0;
    for (int i = 0; i < 4; i++) {
        uint32_t part = 0;
        if (!Decimal(p, 255, &part)) {
            return 0;
        }
        ip = ip << 8 | part;
        if (i < 3 && *p++ != '.') {
            return 0;
        }
    }
    uint32_t port = NC().init.udpServerPort;
    if (*p == ':') {
        p++;
        if (!Decimal(p, 65535, &port)) {
            return 0;
        }
    }
    if (*p != 0) {
        return 0;
    }
    *a = NetUDP_Address(ip, uint16_t(port));
    return 1;
}

namespace {

// The look-up runs on its own thread; a result is taken only while its text is still current.
void FindFunc(std::shared_ptr<SockLookup> look, uint64_t generation, std::string text) {
    uint32_t address = ws::inet_addr(text.c_str());
    if (address == ws::WS_INADDR_NONE) {
        address = ws::LookupHost(text.c_str());
    }
    const uint32_t host = ws::ntohl(address);
    std::lock_guard guard(look->lock);
    look->running = false;
    if (look->generation == generation) {
        look->result = address == 0 ? 1 : host;
    }
}

uint32_t LowFind(SockState* s, const char* text) {
    SockLookup& look = *s->lookup;
    std::lock_guard guard(look.lock);
    if (look.text != text) {
        look.generation++;
        look.text = text;
        look.result = 0;
    }
    if (look.result != 0) {
        return look.result;
    }
    if (!look.running) {
        look.running = true;
        std::thread(FindFunc, s->lookup, look.generation, look.text).detach();
    }
    return look.result;
}

void DoFind(NetDriver* d) {
    SockState* s = Sock(d);
    const auto& host = NC().init.udpServerHost;
    const std::string text(host.data(), strnlen(host.data(), host.size()));
    const uint32_t r = LowFind(s, text.c_str());
    if (r > 1) {
        s->server = NetUDP_Address(r, s->serverPort);
        s->addrState |= SockAddr_Known;
    }
}

int NetUDP_Begin(NetDriver* d, int command) {
    SockState* s = Sock(d);
    const NetInit& init = NC().init;
    const bool server = command == NetCmd_ServerOnly || command == NetCmd_Server;
    s->serverPort = init.udpServerPort;
    if (!NetSock_Open(d, server ? init.udpServerPort : init.udpClientPort)) {
        return 0;
    }
    s->lastSearch = NetDiff(NetNow(), d->searchInterval);
    if (command == NetCmd_Client && init.addressGiven) {
        s->server = init.serverAddress;
        s->addrState = SockAddr_Begun | SockAddr_Known;
    } else if (command == NetCmd_Client) {
        s->addrState = SockAddr_Begun;
        DoFind(d);
    } else {
        s->addrState = SockAddr_Begun | SockAddr_Known;
    }
    return 1;
}

void NetUDP_ExecBegin(NetDriver* d) {
    SockState* s = Sock(d);
    if ((s->addrState & SockAddr_Begun) && !(s->addrState & SockAddr_Known)) {
        DoFind(d);
    }
}

void NetUDP_ExecEnd(NetDriver* d) {
    SockState* s = Sock(d);
    if (!(s->addrState & SockAddr_Begun)) {
        return;
    }
    if (s->addrState & SockAddr_Known) {
        NetSock_Signal(d);
    } else {
        DoFind(d);
    }
}

} // namespace

void NetUDP_Init() {
    NetDriver d;
    d.bit = NetDrv_UDP;
    d.transit = 2;
    d.resend = 12;
    d.nakInterval = 16;
    d.timeout = 1091;
    d.searchInterval = 18;
    d.gWindow = 4;
    d.lateWindow = 0;
    NetSock_Init(&d, &kUdp);
    d.ops.ToStrAddress = NetUDP_ToStrAddress;
    d.ops.FromStrAddress = NetUDP_FromStrAddress;
    d.life = NetDriverLife{.Begin = NetUDP_Begin,
                           .End = NetSock_End,
                           .ExecBegin = NetUDP_ExecBegin,
                           .ExecEnd = NetUDP_ExecEnd,
                           .SearchStep = NetSock_SearchStep,
                           .Ready = NetSock_Ready};
    if (NetDrv_ExistWinsock() && NetSock_Present(ws::WS_AF_INET)) {
        NetDrv_Register(d, true);
    } else if (NetDriver* slot = NetDrv_ByBit(NetDrv_UDP)) {
        *slot = d; // the record is filled although the driver is not available
    }
}
