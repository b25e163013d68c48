// The DOS builds' IPX driver: each block carries its own event control block and IPX header in
// conventional memory, sends are started at once through the DOS IPX driver, receives are posted
// as listening ECBs, and completion is read from the ECBs' in-use flags. No threads.
#include "dos/netipxdos.h"

#include "common/bytes.h"
#include "common/untraced.h"
#include "dos/netdos.h"
#include "platform/vdos/dpmi.h"
#include "platform/vdos/memory.h"
#include "platform/vdos/vdos.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kHeader = kNetIpxHeader; // the datagram header of both builds
constexpr uint32_t kListenSize = NETIPX_IPX_HEADER + kHeader + kNetMaxPayload; // 542
constexpr uint8_t kPacketExchange = 4;
constexpr uint8_t kFailedSend = 0xFF;
constexpr int kBrokenAfter = 2; // failed sends in a row that are still borne
constexpr size_t kAddressText = 79;

// Address bytes: immediate address, network, node, socket.
enum : size_t { A_IMMEDIATE = 0, A_NETWORK = 6, A_NODE = 10, A_SOCKET = 16 };

struct IpxState : NetListSession {
    uint16_t socket = 0; // host order
    bool open = false;
    int failed = 0;
};

KUV_UNTRACED IpxState* State(NetDriver* d) {
    return static_cast<IpxState*>(NetList_Session(d));
}

// The block's control block and header, and whether the service still holds it: asked for every
// block at every transport step, untraced by the fuzz searches (their callers' tests are traced).
KUV_UNTRACED NetDosBlock* DB(NetBlock* b) {
    return static_cast<NetDosBlock*>(b);
}

KUV_UNTRACED uint32_t Ecb(const NetBlock* b) {
    return static_cast<const NetDosBlock*>(b)->low + NETIPX_ECB;
}

KUV_UNTRACED uint32_t Header(const NetBlock* b) {
    return static_cast<const NetDosBlock*>(b)->low + NETIPX_HEADER;
}

// INT 7Ah through the real-mode interrupt service, ES:SI at the block's ECB when one is given.
vdos::RealModeRegs IpxCall(uint16_t function, uint16_t dx, const NetBlock* b = nullptr) {
    vdos::RealModeRegs r{};
    r.ebx = function;
    r.edx = dx;
    if (b) {
        r.es = uint16_t(DB(const_cast<NetBlock*>(b))->low >> 4);
        r.esi = NETIPX_ECB;
    }
    vdos::SimulateRealInt(0x7A, r);
    return r;
}

uint16_t BigEndian(uint16_t v) {
    return uint16_t((v >> 8) | (v << 8));
}

bool Present() {
    vdos::RealModeRegs r{};
    r.eax = 0x7A00;
    vdos::SimulateRealInt(0x2F, r);
    return (r.eax & 0xFF) == 0xFF;
}

// Opens a socket (0: dynamic); true when the driver took it or had it open already. The count of
// failed sends starts afresh.
bool OpenSocket(NetDriver* d, uint16_t socket) {
    const vdos::RealModeRegs r = IpxCall(0, BigEndian(socket));
    const uint8_t al = uint8_t(r.eax & 0xFF);
    if (al != 0 && al != 0xFF) {
        return false;
    }
    IpxState* s = State(d);
    s->socket = BigEndian(uint16_t(r.edx));
    s->open = true;
    s->failed = 0;
    return true;
}

void CloseSocket(IpxState* s) {
    if (s->open) {
        IpxCall(1, BigEndian(s->socket));
    }
    s->open = false;
}

KUV_UNTRACED bool InUse(const NetBlock* b) {
    return vdos::MemRead8(Ecb(b) + NETIPX_ECB_IN_USE) != 0;
}

// Counts a finished send: a failed one adds to the run, a good one ends it. A run longer than
// kBrokenAfter breaks the link.
void CountSend(NetDriver* d, const NetBlock* b) {
    IpxState* s = State(d);
    if (vdos::MemRead8(Ecb(b) + NETIPX_ECB_COMPLETION) == kFailedSend) {
        if (++s->failed > kBrokenAfter) {
            s->failed = 0;
            NetLow_HardError(d);
        }
    } else {
        s->failed = 0;
    }
}

// Fills the ECB and headers of a block with a payload and sends it.
void Send(NetDriver* d, NetBlock* b, uint32_t finger, const NetAddress& to) {
    const uint32_t ecb = Ecb(b), header = Header(b);
    const int payload = std::min<int>(b->length, kNetMaxPayload);
    b->drvState |= NBS_Queued | NBS_Held;
    uint8_t dg[kHeader];
    NetIPX_WriteHeader(dg, b->kind, finger, b->sequence, b->time);
    dg[5] = uint8_t(b->drvState & 0x0F);
    vdos::MemWrite(header + NETIPX_IPX_HEADER, dg, kHeader);
    vdos::MemWrite(header + NETIPX_IPX_HEADER + kHeader, b->data.data(), uint32_t(payload));
    vdos::MemWrite16(ecb + NETIPX_ECB_FRAGMENT_SIZE, uint16_t(NETIPX_IPX_HEADER + kHeader + payload));
    vdos::MemWrite(ecb + NETIPX_ECB_IMMEDIATE, to.b.data() + A_IMMEDIATE, 6);
    vdos::MemWrite(header + 6, to.b.data() + A_NETWORK, 12); // network, node, socket
    vdos::MemWrite8(header + 5, kPacketExchange);
    vdos::MemWrite8(ecb + NETIPX_ECB_IN_USE, 0);
    IpxCall(3, 0, b);
    (void)d;
}

void IpxPut(NetDriver* d, NetBlock* b) {
    b->driver = d;
    if (b->length == 0) {
        b->drvState = uint8_t((b->drvState | NBS_Held) & ~NBS_Queued);
        NetList_Push(&d->sendList, b);
        return;
    }
    uint32_t finger = 0;
    NetAddress to;
    NetList_Destination(b, State(d)->server, &finger, &to);
    Send(d, b, finger, to);
    if (NetBlockInRing(b)) {
        NetList_Unlink(&d->sendList, b); // it leaves through GetGPuted, never GetPuted
        return;
    }
    NetList_Push(&d->sendList, b);
}

int IpxPutTo(NetDriver* d, NetBlock* b, const NetAddress* to) {
    b->driver = d;
    b->sequence = 0;
    b->time = 0;
    if (b->length > 0) {
        Send(d, b, NC().baseFinger, *to);
    } else {
        b->drvState = uint8_t((b->drvState | NBS_Held) & ~NBS_Queued);
    }
    NetList_Push(&d->sendList, b);
    return 1;
}

void IpxPutGClear(NetDriver* d, NetBlock* b) {
    for (int i = 0; i < 4 && InUse(b); i++) {
        IpxCall(6, 0, b);
    }
    NetList_Unlink(&d->sendList, b);
    b->drvState = uint8_t(b->drvState & ~(NBS_Held | NBS_Queued));
}

int IpxGetGPuted(NetDriver* d, NetBlock* b) {
    if (InUse(b)) {
        return 0;
    }
    if (b->drvState & NBS_Queued) {
        CountSend(d, b);
    }
    b->drvState = uint8_t(b->drvState & ~(NBS_Held | NBS_Queued));
    NetList_Unlink(&d->sendList, b);
    return 1;
}

NetBlock* IpxGetPuted(NetDriver* d) {
    for (NetBlock* b = d->sendList; b; b = b->drvNext) {
        if ((b->drvState & NBS_Queued) && !InUse(b)) {
            CountSend(d, b);
            b->drvState = uint8_t(b->drvState & ~NBS_Queued);
        }
    }
    return NetList_TakeSent(d, NetList_NotQueued, NBS_Held);
}

void ReadAddress(const NetBlock* b, NetAddress* a) {
    *a = NetAddress{};
    vdos::MemRead(Ecb(b) + NETIPX_ECB_IMMEDIATE, a->b.data() + A_IMMEDIATE, 6);
    vdos::MemRead(Header(b) + 18, a->b.data() + A_NETWORK, 12); // source network, node, socket
}

void Decode(NetDriver* d, NetBlock* b) {
    ReadAddress(b, &b->from);
    const uint32_t header = Header(b);
    const uint16_t length = uint16_t(vdos::MemRead8(header + 2) << 8 | vdos::MemRead8(header + 3));
    if (vdos::MemRead8(Ecb(b) + NETIPX_ECB_COMPLETION) != 0 || length <= NETIPX_IPX_HEADER + kHeader ||
        length > kListenSize) {
        NetDos_Refuse(b);
        return;
    }
    uint8_t dg[kHeader];
    vdos::MemRead(header + NETIPX_IPX_HEADER, dg, kHeader);
    uint8_t kind = 0;
    uint32_t finger = 0;
    uint16_t sequence = 0;
    int32_t time = 0;
    NetIPX_ReadHeader(dg, &kind, &finger, &sequence, &time);
    if (!NetDos_Admit(d, b, finger, kind)) {
        return;
    }
    b->sequence = sequence;
    b->time = time;
    b->length = uint16_t(length - NETIPX_IPX_HEADER - kHeader);
    vdos::MemRead(header + NETIPX_IPX_HEADER + kHeader, b->data.data(), b->length);
}

bool Received(const NetBlock* b) {
    return !InUse(b);
}

NetBlock* IpxGet(NetDriver* d) {
    return NetList_Receive(d, Received, Decode);
}

void IpxToGet(NetDriver* d, NetBlock* b) {
    if (!NetList_Requeue(d, b)) {
        return;
    }
    const uint32_t ecb = Ecb(b);
    vdos::MemWrite8(ecb + NETIPX_ECB_IN_USE, 0);
    vdos::MemWrite8(ecb + NETIPX_ECB_COMPLETION, 0);
    vdos::MemWrite16(ecb + NETIPX_ECB_FRAGMENT_SIZE, uint16_t(kListenSize));
    NetList_Push(&d->recvList, b);
    IpxCall(4, 0, b);
}

int IpxEQAddress(const NetAddress* a, const NetAddress* b) {
    return std::memcmp(a->b.data(), b->b.data(), 18) == 0 ? 1 : 0;
}

NetBlock* IpxNewBlock(NetDriver* d) {
    NetDosBlock* b = NetDos_NewBlock(d, NETIPX_BLOCK_SIZE);
    if (!b) {
        return nullptr;
    }
    const uint32_t ecb = b->low + NETIPX_ECB;
    const uint16_t socket = State(d)->socket;
    vdos::MemWrite8(ecb + NETIPX_ECB_SOCKET, uint8_t(socket >> 8));
    vdos::MemWrite8(ecb + NETIPX_ECB_SOCKET + 1, uint8_t(socket));
    vdos::MemWrite16(ecb + NETIPX_ECB_FRAGMENT_COUNT, 1);
    const uint32_t header = b->low + NETIPX_HEADER;
    vdos::MemWrite32(ecb + NETIPX_ECB_FRAGMENT, (header >> 4) << 16 | (header & 0xF));
    vdos::MemWrite8(header + 5, kPacketExchange);
    return b;
}

void IpxDelBlock(NetDriver*, NetBlock* b) {
    // a listening ECB must not outlive its memory
    for (int i = 0; i < 4 && InUse(b); i++) {
        IpxCall(6, 0, b);
    }
    NetDos_DelBlock(DB(b));
}

void IpxToStrAddress(const NetAddress* a, char* text) {
    const uint8_t* p = a->b.data();
    std::snprintf(text, 64, "%c%02x%02x%02x%02x:%02x%02x%02x%02x%02x%02x#%02x%02x", 16, p[6], p[7], p[8],
                  p[9], p[10], p[11], p[12], p[13], p[14], p[15], p[16], p[17]);
}

// The text form of both builds; the node is also the immediate address.
int FromText(const char* text, NetAddress* a) {
    NetAddress w;
    if (!IpxAdrFromString(text, NC().init.ipxServerSocket, &w)) {
        return 0;
    }
    *a = NetAddress{};
    std::memcpy(a->b.data() + A_IMMEDIATE, w.b.data() + 6, 6);
    std::memcpy(a->b.data() + A_NETWORK, w.b.data() + 2, 4);
    std::memcpy(a->b.data() + A_NODE, w.b.data() + 6, 6);
    std::memcpy(a->b.data() + A_SOCKET, w.b.data() + 12, 2);
    return 1;
}

int IpxFromStrAddress(NetAddress* a, const char* text) {
    if (!text || uint8_t(text[0]) != 16) {
        return 0;
    }
    return FromText(text + 1, a);
}

// A client takes the server's address as given or from its text.
bool IpxFindServer(NetDriver* d, int command) {
    IpxState* s = State(d);
    const NetInit& init = NC().init;
    if (command == NetCmd_Client) {
        if (init.addressGiven) {
            s->server = init.serverAddress;
        } else {
            const auto& t = init.ipxServerText;
            const std::string text(t.data(), strnlen(t.data(), std::min(t.size(), kAddressText)));
            if (!FromText(text.c_str(), &s->server)) {
                return false;
            }
        }
    }
    s->known = true;
    return true;
}

void IpxClose(NetDriver* d) {
    CloseSocket(State(d)); // ends every event still pending on it
    State(d)->failed = 0;
}

// Every node of the own network, at the server socket.
void Broadcast(NetDriver*, NetAddress* to) {
    std::memset(to->b.data() + A_IMMEDIATE, 0xFF, 6);
    std::memset(to->b.data() + A_NODE, 0xFF, 6);
    to->b[A_SOCKET] = uint8_t(NC().init.ipxServerSocket >> 8);
    to->b[A_SOCKET + 1] = uint8_t(NC().init.ipxServerSocket);
}

constexpr NetListSteps kIpxSteps = {.serverPort = &NetInit::ipxServerSocket,
                                    .clientPort = &NetInit::ipxClientSocket,
                                    .open = OpenSocket,
                                    .findServer = IpxFindServer,
                                    .close = IpxClose,
                                    .broadcast = Broadcast};

constexpr NetDriverOps kIpxOps = {
    .PutTo = IpxPutTo,
    .Put = IpxPut,
    .PutGClear = IpxPutGClear,
    .GetGPuted = IpxGetGPuted,
    .GetPuted = IpxGetPuted,
    .Get = IpxGet,
    .GetAddress = NetList_GetAddress,
    .ToGet = IpxToGet,
    .EQAddress = IpxEQAddress,
    .NewClient = NetDos_NewClient,
    .DelClient = NetDos_DelClient,
    .NewBlock = IpxNewBlock,
    .DelBlock = IpxDelBlock,
    .ToStrAddress = IpxToStrAddress,
    .FromStrAddress = IpxFromStrAddress,
};

} // namespace

void NetIPXDos_Init() {
    NetDriver d; // the record's timings but the resends'
    d.bit = NetDrv_IPX;
    d.resend = 4;
    d.nakInterval = 6;
    d.ops = kIpxOps;
    IpxState* s = NetList_NewSession<IpxState>(&d, &kIpxSteps, nullptr, nullptr);
    const bool present = vdos::Running() && Present() && OpenSocket(&d, NC().init.ipxClientSocket);
    if (present) {
        CloseSocket(s);
    }
    NetDrv_Install(d, present);
}
