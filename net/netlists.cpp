// The block-list routines the transport's drivers share.
#include "net/netlists.h"

#include "common/bytes.h"
#include "common/untraced.h"
#include "net/netint.h"

// The list walks run over every block a driver holds at every transport step: their branches
// follow where a block stands in a list, and what a block holds is tested by the drivers' own
// callbacks (traced). Untraced by the fuzz searches.
KUV_UNTRACED bool NetList_Listed(const NetBlock* list, const NetBlock* b) {
    for (; list; list = list->drvNext) {
        if (list == b) {
            return true;
        }
    }
    return false;
}

// Walks the links rather than the blocks, so the head is unhooked the same way as a block further
// in. A block that is not listed leaves the list as it was.
KUV_UNTRACED void NetList_Unlink(NetBlock** list, NetBlock* b) {
    for (NetBlock** link = list; *link; link = &(*link)->drvNext) {
        if (*link == b) {
            *link = b->drvNext;
            b->drvNext = nullptr;
            return;
        }
    }
}

KUV_UNTRACED void NetList_Append(NetBlock** list, NetBlock* b) {
    // Appending a listed block again would cut off the blocks behind it or, for the last one, link
    // it to itself, and the list walks would not end.
    if (NetList_Listed(*list, b)) {
        return;
    }
    while (*list) {
        list = &(*list)->drvNext;
    }
    b->drvNext = nullptr;
    *list = b;
}

KUV_UNTRACED void NetList_Push(NetBlock** list, NetBlock* b) {
    // Relinking a listed block to the head would close the list into a ring.
    if (NetList_Listed(*list, b)) {
        return;
    }
    b->drvNext = *list;
    *list = b;
}

void NetList_FreeList(NetDriver* d, NetBlock** list, bool clearMarks) {
    // The head is unlinked before DelBlock gets it, so the list stays whole through every
    // deletion.
    while (NetBlock* b = *list) {
        *list = b->drvNext;
        b->drvNext = nullptr;
        if (clearMarks) {
            // A block in the ring outlives the list, so marks left on it would still call it held
            // or queued.
            b->drvState = uint8_t(b->drvState & ~(NBS_Held | NBS_Queued));
        }
        if (!NetBlockInRing(b)) {
            d->ops.DelBlock(d, b);
        }
    }
}

KUV_UNTRACED NetBlock* NetList_TakeSent(NetDriver* d, bool (*sent)(const NetBlock* b), uint8_t cleared) {
    NetDrvCheckPutQueue(d);
    for (NetBlock* b = d->sendList; b; b = b->drvNext) {
        if (sent(b) && !NetBlockInRing(b)) {
            // Unlinking clears drvNext, by which the loop steps, so the walk has to end with this
            // block.
            NetList_Unlink(&d->sendList, b);
            b->drvState = uint8_t(b->drvState & ~cleared);
            return b;
        }
    }
    return nullptr;
}

KUV_UNTRACED bool NetList_NotQueued(const NetBlock* b) {
    return !(b->drvState & NBS_Queued);
}

void NetList_WantBlocks(NetDriver* d) {
    // Added to the counts, not set: from the zeros NetList_FreeLists leaves, this gives 2 and 4.
    d->sendWanted = uint16_t(d->sendWanted + 2);
    d->recvWanted = uint16_t(d->recvWanted + 4);
    NetDrvCheckPutQueue(d);
    NetDrvCheckGetQueue(d);
}

void NetList_FreeLists(NetDriver* d, bool clearMarks) {
    NetList_FreeList(d, &d->sendList, clearMarks);
    NetList_FreeList(d, &d->recvList, clearMarks);
    d->sendWanted = d->sendHeld = d->recvWanted = d->recvHeld = 0;
}

int NetList_Begin(NetDriver* d, int command) {
    NetListSession* s = NetList_Session(d);
    const bool server = command == NetCmd_ServerOnly || command == NetCmd_Server;
    // Every command but the two server ones, a search included, opens the client port. A refused
    // open returns without NetList_End.
    if (!s->steps->open(d, NC().init.*(server ? s->steps->serverPort : s->steps->clientPort))) {
        return 0;
    }
    // Set one full interval back so that the first search step is already due: at time 1000 with
    // an interval of 100 the stamp is 900.
    s->lastSearch = NetDiff(NetNow(), d->searchInterval);
    NetList_WantBlocks(d);
    // The port is open by now, so a failure has to go through NetList_End, which closes it and
    // frees whatever blocks were made.
    if (!d->sendList || !d->recvList || !s->steps->findServer(d, command)) {
        NetList_End(d);
        return 0;
    }
    return 1;
}

int NetList_End(NetDriver* d) {
    // Counts as ended, so that EndDrivers takes the driver out of the active set.
    if (!(NC().existDrivers & d->bit)) {
        return 1;
    }
    NetListSession* s = NetList_Session(d);
    s->steps->close(d);
    NetList_FreeLists(d, true);
    s->known = false;
    return 1;
}

void NetList_Search(NetDriver* d) {
    NetListSession* s = NetList_Session(d);
    NetList_SearchStep(d, &s->lastSearch, s->steps->broadcast);
}

int NetList_Ready(NetDriver* d, NetAddress* server) {
    const NetListSession* s = NetList_Session(d);
    if (!s->known) {
        return -1;
    }
    *server = s->server;
    return 1;
}

void NetList_Destination(const NetBlock* b, const NetAddress& server, uint32_t* finger, NetAddress* to) {
    const NetContext& n = NC();
    if (NetRole_Serves(n.role)) {
        const NetClient& c = n.clients[b->client];
        *finger = c.finger;
        *to = c.address;
        return;
    }
    // Outside the serving roles client 0 is this machine's own slot. Its address is used in the
    // client role alone; while connecting, blocks go to `server`.
    const NetClient& own = n.clients[0];
    *finger = own.finger;
    *to = n.role == NetRole_Client ? own.address : server;
}

KUV_UNTRACED NetBlock* NetList_TakeReceived(NetDriver* d, bool (*filled)(const NetBlock* b)) {
    NetDrvCheckGetQueue(d);
    for (NetBlock* b = d->recvList; b; b = b->drvNext) {
        if (filled(b)) {
            NetList_Unlink(&d->recvList, b);
            b->next = nullptr;
            b->driver = d;
            b->drvState = 0;
            return b;
        }
    }
    return nullptr;
}

NetBlock* NetList_Receive(NetDriver* d, bool (*filled)(const NetBlock* b),
                          void (*decode)(NetDriver* d, NetBlock* b)) {
    NetBlock* b = NetList_TakeReceived(d, filled);
    if (b) {
        // The block is returned whatever decode makes of it, so the caller has to look at the
        // block itself for a refusal.
        decode(d, b);
    }
    return b;
}

bool NetList_Requeue(NetDriver* d, NetBlock* b) {
    // With 4 wanted and 5 held, this block is deleted and 4 stay; the next one is kept. After
    // false the caller must not touch the block.
    if (d->recvHeld > d->recvWanted) {
        d->recvHeld--;
        d->ops.DelBlock(d, b);
        return false;
    }
    b->length = 0;
    b->kind = 0;
    b->next = nullptr;
    b->driver = d;
    b->drvState = NBS_Held;
    return true;
}

void NetList_GetAddress(NetDriver*, const NetBlock* b, NetAddress* a) {
    *a = b->from;
}

void NetList_SearchStep(NetDriver* d, int32_t* lastSearch, void (*broadcast)(NetDriver* d, NetAddress* to)) {
    if (NetSince(*lastSearch) < d->searchInterval) {
        return;
    }
    NetBlock* b = d->ops.GetPuted(d);
    // Without a free block the stamp stays as it was, so the search is tried again at the next
    // step instead of an interval later.
    if (!b) {
        return;
    }
    *lastSearch = NetNow();
    b->client = 255;
    b->kind = 1;
    b->length = 4;
    PutU32(b->data.data(), uint32_t(NetNow()));
    NetAddress to;
    broadcast(d, &to);
    d->ops.PutTo(d, b, &to);
    NC().blockOut.bytes += 4;
    NC().blockOut.count++;
}
