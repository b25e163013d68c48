// The DOS builds' network transport: their driver set, real-mode memory, and the block lists that
// the IPX and UDP drivers share.
#include "dos/netdos.h"

#include "dos/lowmem.h"
#include "platform/vdos/dpmi.h"
#include "platform/vdos/memory.h"
#include "platform/vdos/vdos.h"

#include <new>

namespace {

// Connects the DOS drivers to the network layer and gives the IPX and UDP drivers their common
// block handling. A block pairs a host record with an area of conventional memory, and the boot
// count stored at creation decides later whether that area can still be freed. Received blocks
// pass through admission, which either assigns a client or refuses them.
constexpr NetDriverSet kDosDrivers = {
    .InitCom = NetComDos_Init,
    .InitIpx = NetIPXDos_Init,
    .InitUdp = NetUDPDos_Init,
    .winsock = false,
};

} // namespace

const NetDriverSet* NetDos_Drivers() {
    return &kDosDrivers;
}

void NetDos_UseDrivers() {
    Net_SetDriverSet(&kDosDrivers);
}

uint32_t NetDos_RealAlloc(uint32_t size, uint16_t* selector) {
    return Dos_AllocLowMem(size, selector);
}

void NetDos_RealFree(uint16_t selector, uint32_t bootCount) {
    // A selector has meaning only on the boot that allocated it, so a stale one must not reach the
    // current machine.
    if (vdos::Running() && bootCount == vdos::BootCount()) {
        vdos::FreeDosMemory(selector);
    }
}

NetDosBlock* NetDos_NewBlock(NetDriver* d, uint32_t size) {
    uint16_t selector = 0;
    const uint32_t low = NetDos_RealAlloc(size, &selector);
    if (low == 0) {
        return nullptr;
    }
    NetDosBlock* b = new (std::nothrow) NetDosBlock();
    if (!b) {
        // No record exists yet to hold the boot count, so the current one is passed.
        NetDos_RealFree(selector, vdos::BootCount());
        return nullptr;
    }
    vdos::MemFill(low, 0, size);
    b->driver = d;
    b->low = low;
    b->selector = selector;
    b->boot = vdos::BootCount();
    return b;
}

void NetDos_DelBlock(NetDosBlock* b) {
    // Must precede the delete, since selector and boot are read from the record.
    NetDos_RealFree(b->selector, b->boot);
    delete b;
}

int NetDos_NewClient(NetDriver* d, int client) {
    return NetDrvNewClient(d, client, 1, 3);
}

void NetDos_DelClient(NetDriver* d, int client) {
    NetDrvDelClient(d, client, 1, 3);
}

void NetDos_Refuse(NetBlock* b) {
    b->client = 255;
    b->kind = 0;
    b->length = 0;
    b->sequence = 0;
    b->time = 0;
}

bool NetDos_Admit(NetDriver* d, NetBlock* b, uint32_t finger, uint8_t kind) {
    // The caller must have set the sender in b->from already; on success it still has to fill in
    // length, sequence, time and payload.
    const int client = NetDrv_ClientOf(d, finger, b->from);
    if (client < 0) {
        NetDos_Refuse(b);
        return false;
    }
    b->client = uint8_t(client);
    b->kind = kind;
    return true;
}
