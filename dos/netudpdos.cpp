// The DOS builds' UDP driver: blocks are packet areas in conventional memory that the host's UDP
// service (the D8CDh entry point) sends and fills; once a transport step the free receive blocks
// are handed to it, and once the blocks waiting to be sent. No threads.
#include "dos/netudpdos.h"

#include "common/bytes.h"
#include "common/untraced.h"
#include "dos/netdos.h"
#include "platform/vdos/dpmi.h"
#include "platform/vdos/memory.h"
#include "platform/vdos/vdos.h"
#include "platform/winsock/winsock.h"

#include <cstring>

namespace {

constexpr uint8_t kShortKind = 32;
constexpr uint32_t kMinLength = NETUDP_PAYLOAD + 1;              // 26: one payload byte
constexpr uint32_t kMaxLength = NETUDP_PAYLOAD + kNetMaxPayload; // 525
constexpr uint32_t kShortGrowth = NETUDP_PAYLOAD - NETUDP_SHORT_PAYLOAD;
constexpr uint32_t kLookUpText = 4;
constexpr size_t kHostMax = 256;
constexpr uint16_t kDevice = 0xD8CD;

struct UdpState : NetListSession {
    uint32_t entry = 0;  // the service's real-mode entry (segment in the high word)
    uint32_t buffer = 0; // the exchange buffer (linear)
    uint16_t bufferSelector = 0;
    uint32_t bufferBoot = 0;
    bool open = false;
    uint32_t nextTicket = 1;
    bool begun = false; // a session begun: the exchanges wait for the server's address (known)
    ~UdpState() {
        if (buffer != 0) {
            NetDos_RealFree(bufferSelector, bufferBoot);
        }
    }
};

KUV_UNTRACED UdpState* State(NetDriver* d) {
    return static_cast<UdpState*>(NetList_Session(d));
}

// The packet area's fields, read for every block at every transport step: plain accessors,
// untraced by the fuzz searches (their callers' tests are traced).
KUV_UNTRACED uint32_t Area(const NetBlock* b) {
    return static_cast<const NetDosBlock*>(b)->low + NETUDP_AREA;
}

// The area as a real-mode far pointer (segment in the high word).
KUV_UNTRACED uint32_t AreaFar(const NetBlock* b) {
    const uint32_t low = static_cast<const NetDosBlock*>(b)->low;
    return (low >> 4) << 16 | NETUDP_AREA;
}

KUV_UNTRACED uint32_t Length(const NetBlock* b) {
    return vdos::MemRead32(Area(b) + NETUDP_LENGTH);
}

KUV_UNTRACED uint32_t Ticket(const NetBlock* b) {
    return vdos::MemRead32(Area(b) + NETUDP_TICKET);
}

// A far call of the service: AX the function, BX:CX the exchange buffer. AX as it returns.
uint16_t Call(const UdpState* s, uint16_t function, uint16_t bx, uint16_t cx) {
    vdos::RealModeRegs r{};
    r.eax = function;
    r.ebx = bx;
    r.ecx = cx;
    r.cs = uint16_t(s->entry >> 16);
    r.ip = uint16_t(s->entry);
    if (vdos::CallRealProc(r) != vdos::DPMI_OK) {
        return 0xFFFF;
    }
    return uint16_t(r.eax);
}

uint16_t CallBuffer(const UdpState* s, uint16_t function) {
    return Call(s, function, uint16_t(s->buffer >> 4), uint16_t(s->buffer & 0xF));
}

uint32_t FindEntry() {
    vdos::RealModeRegs r{};
    r.eax = 0x1684;
    r.ebx = kDevice;
    vdos::SimulateRealInt(0x2F, r);
    return uint32_t(r.es) << 16 | (r.edi & 0xFFFF);
}

// The service numbers the sends of a port afresh from 1.
bool Open(NetDriver* d, uint16_t port) {
    UdpState* s = State(d);
    s->open = Call(s, NETUDP_OPEN, port, 0) == 0;
    s->nextTicket = 1;
    return s->open;
}

void Close(UdpState* s) {
    if (s->open) {
        Call(s, NETUDP_CLOSE, 0, 0);
    }
    s->open = false;
}

// Fills a block's packet area and gives it the next ticket.
void Fill(NetDriver* d, NetBlock* b, uint32_t finger, const NetAddress& to) {
    UdpState* s = State(d);
    const uint32_t area = Area(b);
    const uint32_t payload = std::min<uint32_t>(b->length, kNetMaxPayload);
    uint32_t length = 0;
    if (b->kind == kShortKind) {
        vdos::MemWrite8(area + NETUDP_DATAGRAM, kShortKind);
        vdos::MemWrite(area + NETUDP_SHORT_PAYLOAD, b->data.data(), payload);
        length = NETUDP_SHORT_PAYLOAD + payload;
    } else {
        uint8_t header[kNetUdpHeader];
        NetUDP_WriteHeader(header, b->kind, finger, b->sequence, b->time);
        vdos::MemWrite(area + NETUDP_DATAGRAM, header, kNetUdpHeader);
        vdos::MemWrite(area + NETUDP_PAYLOAD, b->data.data(), payload);
        length = NETUDP_PAYLOAD + payload;
    }
    vdos::MemWrite(area + NETUDP_IP, to.b.data(), 6); // address and port in host order
    vdos::MemWrite32(area + NETUDP_LENGTH, length);
    vdos::MemWrite32(area + NETUDP_TICKET, s->nextTicket++);
    if (s->nextTicket == 0) {
        s->nextTicket = 1;
    }
    b->drvState |= NBS_Held | NBS_Queued;
    NetList_Append(&d->sendList, b);
}

// An empty block waits at the head of the send list without a ticket.
void Park(NetDriver* d, NetBlock* b) {
    vdos::MemWrite32(Area(b) + NETUDP_LENGTH, 0);
    vdos::MemWrite32(Area(b) + NETUDP_TICKET, 0);
    b->drvState = uint8_t((b->drvState | NBS_Held) & ~NBS_Queued);
    NetList_Push(&d->sendList, b);
}

void UdpPut(NetDriver* d, NetBlock* b) {
    b->driver = d;
    if (b->length == 0) {
        Park(d, b);
        return;
    }
    uint32_t finger = 0;
    NetAddress to;
    NetList_Destination(b, State(d)->server, &finger, &to);
    Fill(d, b, finger, to);
}

int UdpPutTo(NetDriver* d, NetBlock* b, const NetAddress* to) {
    b->driver = d;
    b->sequence = 0;
    b->time = 0;
    if (b->length == 0) {
        Park(d, b);
        return 1;
    }
    Fill(d, b, NC().baseFinger, *to);
    return 1;
}

void UdpPutGClear(NetDriver* d, NetBlock* b) {
    NetList_Unlink(&d->sendList, b);
    vdos::MemWrite32(Area(b) + NETUDP_LENGTH, 0);
    vdos::MemWrite32(Area(b) + NETUDP_TICKET, 0);
    b->drvState = uint8_t(b->drvState & ~(NBS_Held | NBS_Queued));
}

int UdpGetGPuted(NetDriver* d, NetBlock* b) {
    if (Ticket(b) != 0) {
        return 0;
    }
    NetList_Unlink(&d->sendList, b);
    b->drvState = uint8_t(b->drvState & ~(NBS_Held | NBS_Queued));
    return 1;
}

bool Sent(const NetBlock* b) {
    return !(b->kind & NBK_LongStart) && Ticket(b) == 0;
}

NetBlock* UdpGetPuted(NetDriver* d) {
    return NetList_TakeSent(d, Sent, NBS_Held | NBS_Queued);
}

void Decode(NetDriver* d, NetBlock* b) {
    const uint32_t area = Area(b);
    uint32_t length = Length(b);
    uint8_t raw[6];
    vdos::MemRead(area + NETUDP_IP, raw, 6);
    b->from = NetUDP_Address(GetU32(raw), GetU16(raw + 4));
    vdos::MemWrite32(area + NETUDP_LENGTH, 0);
    bool shortForm = false;
    if (length >= NETUDP_SHORT_PAYLOAD && vdos::MemRead8(area + NETUDP_DATAGRAM) == kShortKind) {
        length += kShortGrowth;
        if (length < kMinLength || length > kMaxLength) {
            NetDos_Refuse(b); // given back, its payload untouched
            return;
        }
        shortForm = true;
    }
    if (length < kMinLength || length > kMaxLength) {
        NetDos_Refuse(b);
        return;
    }
    const uint32_t payload = length - NETUDP_PAYLOAD;
    if (shortForm) {
        b->client = 255;
        b->kind = kShortKind;
        b->sequence = 0;
        b->time = 0;
        b->length = uint16_t(payload);
        vdos::MemRead(area + NETUDP_SHORT_PAYLOAD, b->data.data(), payload);
        return;
    }
    uint8_t header[kNetUdpHeader];
    vdos::MemRead(area + NETUDP_DATAGRAM, header, kNetUdpHeader);
    uint8_t kind = 0;
    uint32_t finger = 0;
    NetUDP_ReadHeader(header, &kind, &finger, &b->sequence, &b->time);
    if (!NetDos_Admit(d, b, finger, kind)) {
        return;
    }
    b->length = uint16_t(payload);
    vdos::MemRead(area + NETUDP_PAYLOAD, b->data.data(), payload);
}

KUV_UNTRACED bool Received(const NetBlock* b) {
    return Length(b) != 0;
}

NetBlock* UdpGet(NetDriver* d) {
    return NetList_Receive(d, Received, Decode);
}

void UdpToGet(NetDriver* d, NetBlock* b) {
    if (!NetList_Requeue(d, b)) {
        return;
    }
    vdos::MemWrite32(Area(b) + NETUDP_LENGTH, 0);
    NetList_Append(&d->recvList, b);
}

int UdpEQAddress(const NetAddress* a, const NetAddress* b) {
    return std::memcmp(a->b.data(), b->b.data(), 6) == 0 ? 1 : 0;
}

NetBlock* UdpNewBlock(NetDriver* d) {
    return NetDos_NewBlock(d, NETUDP_BLOCK_SIZE);
}

void UdpDelBlock(NetDriver*, NetBlock* b) {
    NetDos_DelBlock(static_cast<NetDosBlock*>(b));
}

// Every send block whose ticket the service reports completed is sent. This and the two
// exchanges below walk every block at every transport step, their branches following what the
// service has done with the areas (not what a datagram holds): untraced by the fuzz searches.
KUV_UNTRACED void MarkCompleted(NetDriver* d) {
    const uint32_t completed = vdos::MemRead32(State(d)->buffer);
    for (NetBlock* b = d->sendList; b; b = b->drvNext) {
        const uint32_t ticket = Ticket(b);
        if (ticket != 0 && ticket <= completed) {
            vdos::MemWrite32(Area(b) + NETUDP_TICKET, 0);
        }
        if (Ticket(b) == 0) {
            b->drvState = uint8_t(b->drvState & ~NBS_Queued);
        }
    }
}

// The list of packet areas in the exchange buffer, null-ended, written as the blocks are picked:
// each transport step makes two exchanges, and a list kept on the side would be one more copy.
struct AreaListWriter {
    uint32_t at = 0;
    uint32_t count = 0;
    KUV_UNTRACED bool Full() const { return count >= NETUDP_LIST_MAX; }
    KUV_UNTRACED void Add(const NetBlock* b) {
        vdos::MemWrite32(at, AreaFar(b));
        at += 4;
        count++;
    }
    KUV_UNTRACED void End() const { vdos::MemWrite32(at, 0); }
};

void DoFind(NetDriver* d) {
    UdpState* s = State(d);
    const auto& host = NC().init.udpServerHost;
    char text[kHostMax + 1] = {};
    std::memcpy(text, host.data(), strnlen(host.data(), std::min(host.size(), kHostMax)));
    vdos::MemWrite(s->buffer + kLookUpText, text, uint32_t(std::strlen(text) + 1));
    if (CallBuffer(s, NETUDP_LOOK_UP) != 0) {
        return;
    }
    const uint32_t address = vdos::MemRead32(s->buffer);
    if (address != 1) {
        s->server = NetUDP_Address(address, NC().init.udpServerPort);
        s->known = true;
    }
}

// Both exchanges wait for the server's address first.
bool AddressKnown(NetDriver* d) {
    UdpState* s = State(d);
    if (!s->begun) {
        return false;
    }
    if (!s->known) {
        DoFind(d);
    }
    return s->known;
}

// The receive exchange: the free blocks behind the last filled one are posted.
KUV_UNTRACED void NetUDPDos_ExecBegin(NetDriver* d) {
    if (!AddressKnown(d)) {
        return;
    }
    NetBlock* first = d->recvList;
    for (NetBlock* b = d->recvList; b; b = b->drvNext) {
        if (Length(b) != 0) {
            first = b->drvNext;
        }
    }
    AreaListWriter list{.at = State(d)->buffer};
    for (NetBlock* b = first; b && !list.Full(); b = b->drvNext) {
        list.Add(b);
    }
    list.End();
    CallBuffer(State(d), NETUDP_POST);
    MarkCompleted(d);
}

// The send exchange: every block that waits with a length and a ticket.
KUV_UNTRACED void NetUDPDos_ExecEnd(NetDriver* d) {
    if (!AddressKnown(d)) {
        return;
    }
    AreaListWriter list{.at = State(d)->buffer};
    for (NetBlock* b = d->sendList; b && !list.Full(); b = b->drvNext) {
        if (Length(b) != 0 && Ticket(b) != 0) {
            list.Add(b);
        }
    }
    list.End();
    CallBuffer(State(d), NETUDP_SEND);
    MarkCompleted(d);
}

// A client takes the server's address as given or starts looking its host up (the exchanges wait
// for the answer); a server needs none.
bool UdpFindServer(NetDriver* d, int command) {
    UdpState* s = State(d);
    const NetInit& init = NC().init;
    s->begun = true;
    s->known = command != NetCmd_Client || init.addressGiven;
    if (command == NetCmd_Client && init.addressGiven) {
        s->server = init.serverAddress;
    }
    if (!s->known) {
        DoFind(d);
    }
    return true;
}

void UdpClose(NetDriver* d) {
    State(d)->begun = false;
    Close(State(d));
}

void Broadcast(NetDriver*, NetAddress* to) {
    *to = NetUDP_Address(ws::BroadcastAddress(), NC().init.udpServerPort);
}

constexpr NetListSteps kUdpSteps = {.serverPort = &NetInit::udpServerPort,
                                    .clientPort = &NetInit::udpClientPort,
                                    .open = Open,
                                    .findServer = UdpFindServer,
                                    .close = UdpClose,
                                    .broadcast = Broadcast};

constexpr NetDriverOps kUdpOps = {
    .PutTo = UdpPutTo,
    .Put = UdpPut,
    .PutGClear = UdpPutGClear,
    .GetGPuted = UdpGetGPuted,
    .GetPuted = UdpGetPuted,
    .Get = UdpGet,
    .GetAddress = NetList_GetAddress,
    .ToGet = UdpToGet,
    .EQAddress = UdpEQAddress,
    .NewClient = NetDos_NewClient,
    .DelClient = NetDos_DelClient,
    .NewBlock = UdpNewBlock,
    .DelBlock = UdpDelBlock,
    .ToStrAddress = NetUDP_ToStrAddress,
    .FromStrAddress = NetUDP_FromStrAddress,
};

} // namespace

void NetUDPDos_Init() {
    NetDriver d; // the record's timings
    d.bit = NetDrv_UDP;
    d.ops = kUdpOps;
    UdpState* s = NetList_NewSession<UdpState>(&d, &kUdpSteps, NetUDPDos_ExecBegin, NetUDPDos_ExecEnd);
    bool present = false;
    if (vdos::Running()) {
        s->entry = FindEntry();
        if (s->entry != 0 && Open(&d, NC().init.udpClientPort)) {
            s->buffer = NetDos_RealAlloc(NETUDP_EXCHANGE_SIZE, &s->bufferSelector);
            s->bufferBoot = vdos::BootCount();
            present = s->buffer != 0;
            Close(s);
        }
    }
    NetDrv_Install(d, present);
}
