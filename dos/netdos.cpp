// The DOS builds' network transport: their driver set, real-mode memory, and the block lists that
// the IPX and UDP drivers share.
#include "dos/netdos.h"

#include "dos/lowmem.h"
#include "platform/vdos/dpmi.h"
#include "platform/vdos/memory.h"
#include "platform/vdos/vdos.h"

#include <new>

namespace {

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
    NetDos_RealFree(b->selector, b->boot);
    delete b;
}

bool NetDos_Listed(const NetBlock* list, const NetBlock* b) {
    for (; list; list = list->drvNext) {
        if (list == b) {
            return true;
        }
    }
    return false;
}

void NetDos_Unlink(NetBlock** list, NetBlock* b) {
    for (NetBlock** link = list; *link; link = &(*link)->drvNext) {
        if (*link == b) {
            *link = b->drvNext;
            b->drvNext = nullptr;
            return;
        }
    }
}

void NetDos_Append(NetBlock** list, NetBlock* b) {
    if (NetDos_Listed(*list, b)) {
        return;
    }
    while (*list) {
        list = &(*list)->drvNext;
    }
    b->drvNext = nullptr;
    *list = b;
}

void NetDos_Push(NetBlock** list, NetBlock* b) {
    if (NetDos_Listed(*list, b)) {
        return;
    }
    b->drvNext = *list;
    *list = b;
}

void NetDos_FreeList(NetDriver* d, NetBlock** list) {
    while (NetBlock* b = *list) {
        *list = b->drvNext;
        b->drvNext = nullptr;
        b->drvState = uint8_t(b->drvState & ~(NBS_Held | NBS_Queued));
        if (!NetBlockInRing(b)) {
            d->ops.DelBlock(d, b);
        }
    }
}

void NetDos_Refuse(NetBlock* b) {
    b->client = 255;
    b->kind = 0;
    b->length = 0;
    b->sequence = 0;
    b->time = 0;
}
