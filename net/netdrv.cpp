// Driver table and client registry: block pools, client attachment, the frame checksum.
#include "net/net.h"
#include "net/netcom.h"

#include "common/text.h"
#include "common/untraced.h"
#include "platform/winsock/winsock.h"

namespace {

// Holds the transport drivers in slots, one per driver bit, and moves blocks between their pools
// and the client records. NetDrv_InitAll ends the active drivers, clears the slots, gives each the
// bit this array has at its place, and runs the driver set's init routines. When clients come and
// go, NetDrvNewClient and NetDrvDelClient change a driver's wanted block counts, and the two check
// functions bring the held counts towards them through the driver's ops. The lookup of a sender by
// finger and address and the frame checksum stand beside this.
constexpr std::array<uint8_t, kNetDrivers> kDriverBits = {NetDrv_COM1, NetDrv_COM2, NetDrv_COM3,
                                                          NetDrv_COM4, NetDrv_IPX,  NetDrv_UDP};

int SlotOfBit(int bit) {
    for (int i = 0; i < kNetDrivers; i++) {
        if (kDriverBits[size_t(i)] == bit) {
            return i;
        }
    }
    return -1;
}

void FreeList(NetDriver* d, NetBlock* list, int withdraw, int* count) {
    while (list) {
        // Read before DelBlock, since the block belongs to the driver again afterwards. The
        // counter is added to, not set, so one counter can run over several lists.
        NetBlock* next = list->next;
        if (withdraw && (list->drvState & NBS_Held)) {
            d->ops.PutGClear(d, list);
        }
        d->ops.DelBlock(d, list);
        ++*count;
        list = next;
    }
}

} // namespace

NetDriver* NetDrv_ByBit(int bit) {
    int i = SlotOfBit(bit);
    return i < 0 ? nullptr : &NC().drivers[size_t(i)];
}

void NetDrv_Register(const NetDriver& proto, bool canSearch) {
    NetDriver* d = NetDrv_ByBit(proto.bit);
    if (!d) {
        return;
    }
    *d = proto;
    NC().existDrivers |= proto.bit;
    if (canSearch) {
        NC().searchDrivers |= proto.bit;
    }
}

// A driver that is not present still gets its slot filled, but neither its exist bit nor its
// search bit is set.
void NetDrv_Install(const NetDriver& proto, bool present) {
    if (present) {
        NetDrv_Register(proto, true);
    } else if (NetDriver* d = NetDrv_ByBit(proto.bit)) {
        *d = proto;
    }
}

namespace {

int g_winsock = -1; // -1 not tried yet, else whether it started

void DefaultPorts(NetInit& init) {
    static constexpr uint16_t kPort[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
    static constexpr uint16_t kIrq[4] = {4, 3, 4, 3};
    for (size_t i = 0; i < init.com.size(); i++) {
        NetComPort& p = init.com[i];
        p = NetComPort{};
        p.portAddress = kPort[i];
        p.irq = kIrq[i];
        StrCopyN(p.initString.data(), "ATZ", p.initString.size());
        StrCopyN(p.hangupString.data(), "ATH0", p.hangupString.size());
    }
}

} // namespace

// Version 0x0101 asks for Winsock 1.1. The outcome is remembered, so a failed start is not tried
// again until NetDrv_EndWinsock sets the state back to -1.
int NetDrv_BeginWinsock() {
    if (g_winsock < 0) {
        ws::WSADATA data;
        g_winsock = ws::WSAStartup(0x0101, &data) == 0 ? 1 : 0;
    }
    return g_winsock;
}

int NetDrv_ExistWinsock() {
    return g_winsock == 1 ? 1 : 0;
}

void NetDrv_EndWinsock() {
    if (g_winsock == 1) {
        ws::WSACleanup();
    }
    g_winsock = -1;
}

// The serial ports are always there (they are tried when a session begins); IPX and UDP are
// available when their sockets can be made.
void NetDrv_InitAll() {
    NetContext& n = NC();
    const NetDriverSet* set = n.driverSet ? n.driverSet : NetDrv_ProgramDrivers();
    for (int i = 0; i < kNetDrivers; i++) {
        // End must run before the slot is cleared, because clearing wipes the pointer to it.
        if (n.drivers[size_t(i)].life.End && (n.activeDrivers & kDriverBits[size_t(i)])) {
            n.drivers[size_t(i)].life.End(&n.drivers[size_t(i)]);
        }
        n.drivers[size_t(i)] = NetDriver{};
        n.drivers[size_t(i)].bit = kDriverBits[size_t(i)];
    }
    n.existDrivers = 0;
    n.searchDrivers = 0;
    DefaultPorts(n.init);
    if (!set) {
        return; // a program that brings its drivers has not set them
    }
    set->InitCom();
    // Winsock is started before the IPX and UDP routines run, since they need it to make their
    // sockets.
    if (set->winsock) {
        NetDrv_BeginWinsock();
    }
    set->InitIpx();
    set->InitUdp();
}

void Net_SetDriverSet(const NetDriverSet* set) {
    NC().driverSet = set;
}

// Gives 255 for a control block, a client's slot on a server, 0 for the server on a connected
// client, and -1 for an unknown sender. Finger, address and, on a server, the driver must all
// match.
int NetDrv_ClientOf(NetDriver* d, uint32_t finger, const NetAddress& from) {
    NetContext& n = NC();
    if (finger == n.baseFinger) {
        return 255;
    }
    if (NetRole_Serves(n.role)) {
        for (int i = NetRole_FirstRemote(n.role); i < n.maxClients; i++) {
            const NetClient& c = n.clients[size_t(i)];
            if (c.state != NetClient_Free && c.driver == d && c.finger == finger &&
                d->ops.EQAddress(&c.address, &from)) {
                return i;
            }
        }
        return -1;
    }
    const NetClient& own = n.clients[0];
    if (n.role == NetRole_Client && own.finger == finger && d->ops.EQAddress(&own.address, &from)) {
        return 0;
    }
    return -1;
}

// All or nothing: if one block cannot be had, those already made are deleted and null is returned.
// A count of 0 gives null as well, which is why NewGBPut handles 0 before calling.
NetBlock* NetDrvNewBQueue(NetDriver* d, int count) {
    NetBlock* chain = nullptr;
    for (int i = 0; i < count; i++) {
        NetBlock* b = d->ops.NewBlock(d);
        if (!b) {
            while (chain) {
                NetBlock* next = chain->next;
                d->ops.DelBlock(d, chain);
                chain = next;
            }
            return nullptr;
        }
        b->next = chain;
        chain = b;
    }
    return chain;
}

int NetDrvDelBQueue(NetDriver* d, NetBlock* chain, int withdraw) {
    int count = 0;
    FreeList(d, chain, withdraw, &count);
    return count;
}

int NewGBPut(NetDriver* d, int client, int count) {
    NetClient& c = NC().clients[size_t(client)];
    c.gFirst = c.gFill = c.gLast = nullptr;
    c.gSeq = 0xFFFF;
    NetQueue_ClearStatBlock(&c.gStat);
    NetQueue_ClearStatGBlockOut(&c.gOut);
    if (count == 0) {
        return 1;
    }
    NetBlock* chain = NetDrvNewBQueue(d, count);
    if (!chain) {
        return 0;
    }
    c.gFirst = c.gFill = chain;
    for (NetBlock* b = chain; b; b = b->next) {
        b->kind = NBK_Guaranteed;
        b->client = uint8_t(client);
        b->length = 0;
        b->driver = d;
        c.gLast = b;
    }
    return 1;
}

// In grLast and rNewest 0xFFFF means that nothing has arrived yet, and ConnectPutBlock relies on
// it. The lists are only forgotten here, so their blocks must be freed beforehand.
static void ResetReceive(NetClient& c) {
    c.grList = nullptr;
    c.grLast = 0xFFFF;
    c.grNewStream = c.grAckDue = 0;
    c.grLastNak = NetNow();
    NetQueue_ClearStatBlock(&c.grStat);
    NetQueue_ClearStatBlockIn(&c.grIn);
    c.rList = nullptr;
    c.rNewest = 0xFFFF;
    c.rWindow = 0xFFFFFFFF;
    c.rMarked = false;
    NetQueue_ClearStatBlock(&c.rStat);
    NetQueue_ClearStatBlockIn(&c.rIn);
    c.seq = 0xFFFF;
}

int NetDrvNewClient(NetDriver* d, int client, int sendBlocks, int recvBlocks) {
    NetClient& c = NC().clients[size_t(client)];
    ResetReceive(c);
    // With a gWindow of 4 the client gets a chain of 8 blocks, and the driver's receive pool is to
    // grow by recvBlocks + 8. On failure the driver's counts have not been touched yet.
    if (!NewGBPut(d, client, 2 * d->gWindow)) {
        return 0;
    }
    c.driver = d;
    d->sendWanted = uint16_t(d->sendWanted + sendBlocks);
    d->recvWanted = uint16_t(d->recvWanted + recvBlocks + 2 * d->gWindow);
    NetDrvCheckPutQueue(d);
    NetDrvCheckGetQueue(d);
    return 1;
}

void NetDrvDelClient(NetDriver* d, int client, int sendBlocks, int recvBlocks) {
    NetClient& c = NC().clients[size_t(client)];
    NetDrvDelBQueue(d, c.gFirst, 1);
    c.gFirst = c.gFill = c.gLast = nullptr;
    int freed = 0;
    FreeList(d, c.grList, 0, &freed);
    FreeList(d, c.rList, 0, &freed);
    // Blocks waiting in the receive lists are counted in recvHeld, so the freed ones come off: 12
    // held and 3 freed leave 9. The guaranteed chain was never counted there, and its number is
    // dropped. The subtraction stops at 0 because the field is unsigned.
    d->recvHeld = uint16_t(d->recvHeld > freed ? d->recvHeld - freed : 0);
    ResetReceive(c);
    NetQueue_ClearStatBlock(&c.gStat);
    NetQueue_ClearStatGBlockOut(&c.gOut);
    const int recv = recvBlocks + 2 * d->gWindow;
    d->sendWanted = uint16_t(d->sendWanted > sendBlocks ? d->sendWanted - sendBlocks : 0);
    d->recvWanted = uint16_t(d->recvWanted > recv ? d->recvWanted - recv : 0);
    NetDrvCheckPutQueue(d);
}

void NetDrvCheckPutQueue(NetDriver* d) {
    while (d->sendHeld < d->sendWanted) {
        NetBlock* b = d->ops.NewBlock(d);
        // Running out of blocks is not an error here: the pool stays short and the next call tries
        // again.
        if (!b) {
            return;
        }
        b->kind = 0;
        b->length = 0;
        d->sendHeld++;
        d->ops.Put(d, b);
    }
    while (d->sendHeld > d->sendWanted) {
        NetBlock** link = &d->sendList;
        // Blocks in a ring or still queued are in use and are passed over. If only such blocks
        // remain, sendHeld stays above sendWanted until a later call.
        while (*link && (NetBlockInRing(*link) || ((*link)->drvState & NBS_Queued))) {
            link = &(*link)->drvNext;
        }
        if (!*link) {
            return;
        }
        NetBlock* b = *link;
        *link = b->drvNext;
        d->ops.DelBlock(d, b);
        d->sendHeld--;
    }
}

// This only lets the pool grow; NetDrvDelClient lowers recvHeld itself.
void NetDrvCheckGetQueue(NetDriver* d) {
    while (d->recvHeld < d->recvWanted) {
        NetBlock* b = d->ops.NewBlock(d);
        if (!b) {
            return;
        }
        b->kind = 0;
        b->length = 0;
        d->recvHeld++;
        d->ops.ToGet(d, b);
    }
}

// The n-th driver in use: every transport step asks for each driver several times, and the answer
// follows only the set of drivers a session began with: untraced by the fuzz searches.
KUV_UNTRACED NetDriver* NextDrv(int n) {
    NetContext& c = NC();
    static_assert(std::tuple_size_v<decltype(c.drivers)> == kNetDrivers);
    for (int i = 0; i < kNetDrivers; i++) {
        if (c.activeDrivers & kDriverBits.data()[i]) {
            // n counts down over the active slots. With COM2 and UDP active, 0 gives COM2, 1 gives
            // UDP and 2 gives null, which ends the callers' loops.
            if (n == 0) {
                return c.drivers.data() + i;
            }
            n--;
        }
    }
    return nullptr;
}

int Net_ExistProtocols() {
    return NC().existDrivers;
}
NetInit* Net_GetInit() {
    return &NC().init;
}

namespace {
// The table for the bit-reflected CRC-16 with polynomial 0xA001; entry 1 comes out as 0xC0C1.
constexpr std::array<uint16_t, 256> MakeCrcTable() {
    std::array<uint16_t, 256> t{};
    for (int i = 0; i < 256; i++) {
        uint16_t c = uint16_t(i);
        for (int k = 0; k < 8; k++) {
            c = (c & 1) ? uint16_t((c >> 1) ^ 0xA001) : uint16_t(c >> 1);
        }
        t[size_t(i)] = c;
    }
    return t;
}
constexpr std::array<uint16_t, 256> kCrc = MakeCrcTable();
} // namespace

// Starts from 0, so an empty buffer gives 0 and the single byte 1 gives 0xC0C1.
uint16_t NetCRC_Buf(const uint8_t* data, int length) {
    uint16_t crc = 0;
    for (int i = 0; i < length; i++) {
        crc = uint16_t((crc >> 8) ^ kCrc[(crc ^ data[i]) & 0xFF]);
    }
    return crc;
}

// Also reports the stuffed size, in which each 0x70 takes two bytes: five bytes with two 0x70
// among them give 5 + 2 + 2 = 9. The checksum itself runs over the unstuffed bytes.
uint16_t NetCRC_BufSize(const uint8_t* data, int length, int* size) {
    int stuffed = 0;
    for (int i = 0; i < length; i++) {
        stuffed += data[i] == 0x70 ? 1 : 0;
    }
    *size = length + stuffed + 2;
    return NetCRC_Buf(data, length);
}
