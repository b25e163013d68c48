// What the transport's drivers (the serial driver, the Windows builds' socket core, the DOS builds'
// IPX and UDP drivers) do alike over their block lists: the lists linked through drvNext, taking a
// filled receive block, giving a block back to receive, and for the datagram drivers the search
// broadcast and the queues' start and end. Each driver keeps its own idea of "filled" and its own
// memory.
#pragma once
#include "net/net.h"

bool NetList_Listed(const NetBlock* list, const NetBlock* b);
void NetList_Unlink(NetBlock** list, NetBlock* b);
void NetList_Append(NetBlock** list, NetBlock* b); // at the tail, when not listed yet
void NetList_Push(NetBlock** list, NetBlock* b);   // at the head, when not listed yet
// Frees every block of a list but those of a client's guaranteed ring (the ring frees them);
// clearMarks also takes the held and queued marks off every block as it leaves the list.
void NetList_FreeList(NetDriver* d, NetBlock** list, bool clearMarks);

// The start of a driver's queues: two send and four receive blocks more wanted, both topped up.
// The driver has failed to start when either list is still empty.
void NetList_WantBlocks(NetDriver* d);
// The end: both lists freed and nothing wanted or held.
void NetList_FreeLists(NetDriver* d, bool clearMarks);

// The first receive block that `filled` accepts, taken off the list and made the driver's,
// ready to decode; null when none. The receive queue is topped up first.
NetBlock* NetList_TakeReceived(NetDriver* d, bool (*filled)(const NetBlock* b));
// A block given back to receive: deleted when the driver holds more than it wants (false), else
// emptied and marked held (true); the caller clears its own area and lists it.
bool NetList_Requeue(NetDriver* d, NetBlock* b);
void NetList_GetAddress(NetDriver* d, const NetBlock* b, NetAddress* a);

// Once a search interval: a search datagram (client 255, kind 1, the time) to the broadcast
// address that `broadcast` gives, from a free send block; lastSearch is the driver's stamp.
void NetList_SearchStep(NetDriver* d, int32_t* lastSearch, void (*broadcast)(NetDriver* d, NetAddress* to));
