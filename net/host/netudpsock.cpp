// The Windows builds' UDP driver: blocks as UDP datagrams over a WinSock socket and the server's
// host look-up.
#include "net/host/netsock.h"

#include "common/bytes.h"

#include <cstring>
#include <string>
#include <thread>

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

// Compares the four address bytes and the two port bytes, so two peers on one host with different
// ports count as different.
int UdpEQAddress(const NetAddress* a, const NetAddress* b) {
    return std::memcmp(a->b.data(), b->b.data(), 6) == 0 ? 1 : 0;
}

void UdpBroadcast(uint16_t port, NetAddress* a) {
    *a = NetUDP_Address(ws::BroadcastAddress(), port);
}

// As signalOnPut is false, queued blocks do not wake the sender one by one; NetUDP_ExecEnd does it
// once per step. The smallest datagram comes to 12 bytes, the 11 of the header and one of payload.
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

// The look-up runs on its own thread; a result is taken only while its text is still current.
void FindFunc(std::shared_ptr<SockLookup> look, uint64_t generation, std::string text) {
    // Dotted text is converted directly; the slow host look-up runs only when that fails. Both
    // give network order, hence the swap below.
    uint32_t address = ws::inet_addr(text.c_str());
    if (address == ws::WS_INADDR_NONE) {
        address = ws::LookupHost(text.c_str());
    }
    const uint32_t host = ws::ntohl(address);
    // Taken only after the slow look-up, so that LowFind never waits on it for the lock.
    std::lock_guard guard(look->lock);
    look->running = false;
    if (look->generation == generation) {
        look->result = address == 0 ? 1 : host;
    }
}

// Never blocks: it returns 0 while a look-up is pending, and callers ask again at a later step. A
// changed text raises the generation, which makes FindFunc drop the old text's result; the new
// text gets its thread once the old one has cleared running. A failure (1) is kept until the text
// changes.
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
        // The thread gets its own shared_ptr, so the look-up outlives the SockState if the driver
        // goes first; nothing joins it.
        std::thread(FindFunc, s->lookup, look.generation, look.text).detach();
    }
    return look.result;
}

void DoFind(NetDriver* d) {
    SockState* s = Sock(d);
    const auto& host = NC().init.udpServerHost;
    // The length is bounded by the array because the configured name may fill it without a
    // terminator.
    const std::string text(host.data(), strnlen(host.data(), host.size()));
    const uint32_t r = LowFind(s, text.c_str());
    // Both 0 (pending) and 1 (failed) leave the address unknown, so the step routines keep asking.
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
        // The remaining commands have no server to look up, so the address counts as known and
        // DoFind is not run for them.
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
    // Without a known server the step ends by polling the look-up instead of waking the sender.
    if (s->addrState & SockAddr_Known) {
        NetSock_Signal(d);
    } else {
        DoFind(d);
    }
}

} // namespace

void NetUDP_Init() {
    NetDriver d; // the record's timings
    d.bit = NetDrv_UDP;
    NetSock_Init(&d, &kUdp);
    // NetSock_Init fills the record's operations, so UDP's own text conversions are set after it.
    d.ops.ToStrAddress = NetUDP_ToStrAddress;
    d.ops.FromStrAddress = NetUDP_FromStrAddress;
    d.life = NetDriverLife{.Begin = NetUDP_Begin,
                           .End = NetSock_End,
                           .ExecBegin = NetUDP_ExecBegin,
                           .ExecEnd = NetUDP_ExecEnd,
                           .SearchStep = NetSock_SearchStep,
                           .Ready = NetSock_Ready};
    // The probe makes a real socket, so it runs only once WinSock is known to exist.
    NetDrv_Install(d, NetDrv_ExistWinsock() && NetSock_Present(ws::WS_AF_INET));
}
