// The DOS builds' network transport: the drivers they bring (the serial ports on the UARTs, the
// DOS IPX driver, the host's UDP service), the real-mode memory those drivers use, and what the
// two datagram drivers share.
#pragma once
#include "net/net.h"
#include "net/netlists.h"

#include <cstdint>

// The DOS builds' drivers, for Net_SetDriverSet; NetDos_UseDrivers sets them on the current
// context (Net_Begin then sets them up: serial, IPX, UDP, without WinSock).
const NetDriverSet* NetDos_Drivers();
void NetDos_UseDrivers();

// The drivers' set-up routines.
void NetComDos_Init(); // netcomdos.cpp
void NetIPXDos_Init(); // netipxdos.cpp
void NetUDPDos_Init(); // netudpdos.cpp

// Real-mode memory: ceil(size / 16) paragraphs of conventional memory. The linear address
// (segment x 16) or 0 on failure; the block's selector goes to *selector.
uint32_t NetDos_RealAlloc(uint32_t size, uint16_t* selector);
// Gives such a block back; a block of an earlier machine (before a Boot) is left alone.
void NetDos_RealFree(uint16_t selector, uint32_t bootCount);

// A block of the datagram drivers: the host record and its area of conventional memory, in which
// the driver record's part is not used (the wire fields keep their offsets from the area's start).
struct NetDosBlock : NetBlock {
    uint32_t low = 0; // linear address of the area
    uint16_t selector = 0;
    uint32_t boot = 0; // the machine it was made on
};
// Makes a block with an area of `size` bytes, cleared; null when there is no memory.
NetDosBlock* NetDos_NewBlock(NetDriver* d, uint32_t size);
void NetDos_DelBlock(NetDosBlock* b);

// Whether a block is on one of the drivers' lists (net/netlists.h has the list routines).
inline bool NetDos_Listed(const NetBlock* list, const NetBlock* b) {
    return NetList_Listed(list, b);
}
// A session of the datagram drivers takes one send and three receive blocks for each client.
int NetDos_NewClient(NetDriver* d, int client);
void NetDos_DelClient(NetDriver* d, int client);
// A received block that goes nowhere: client 255, kind 0, no payload (the control layer gives it
// back).
void NetDos_Refuse(NetBlock* b);
// A decoded block's client, by the finger it came under and its sender, and its kind; false with
// the block refused when they belong to no client.
bool NetDos_Admit(NetDriver* d, NetBlock* b, uint32_t finger, uint8_t kind);
