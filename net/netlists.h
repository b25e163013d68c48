// What the transport's drivers (the serial driver, the Windows builds' socket core, the DOS builds'
// IPX and UDP drivers) do alike over their block lists: the lists linked through drvNext, taking a
// filled receive block, giving a block back to receive, and for the datagram drivers the search
// broadcast, the queues' and the session's start and end and where a session block goes. Each
// driver keeps its own idea of "filled", its own memory and its own socket or port.
#pragma once
#include "net/net.h"

#include <memory>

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

// The session of a datagram driver that the routines below run for it: what the driver does its own
// way is in its table of steps, and its state holds a NetListSession as its base, at which the
// driver record's `user` points.
struct NetListSteps {
    // The socket or port a server opens, and a client.
    uint16_t NetInit::*serverPort;
    uint16_t NetInit::*clientPort;
    // Opens it and sets the driver's counters afresh; false when it is refused.
    bool (*open)(NetDriver* d, uint16_t port);
    // Once the queues stand: what the role needs of the server (a client's address, given, read
    // from its text or looked up); false fails the start.
    bool (*findServer)(NetDriver* d, int command);
    // Closes the socket or port, ending whatever is still pending on it.
    void (*close)(NetDriver* d);
    // The address a search goes to.
    void (*broadcast)(NetDriver* d, NetAddress* to);
};
struct NetListSession {
    const NetListSteps* steps = nullptr;
    NetAddress server;      // a client's server
    bool known = false;     // set up, and a client's server address known
    int32_t lastSearch = 0; // the search stamp
};
inline NetListSession* NetList_Session(NetDriver* d) {
    return static_cast<NetListSession*>(d->user);
}

// The start for a session command: 1 when the driver is open with its queues and knows what it
// needs of the server, else 0 with everything undone. A search goes out at once.
int NetList_Begin(NetDriver* d, int command);
// The end (nothing to do for a driver the machine does not have): closed first, so that no
// pending event outlives its block, then the lists freed and the server forgotten. Always 1.
int NetList_End(NetDriver* d);
// A search step at the driver's broadcast address (NetList_SearchStep).
void NetList_Search(NetDriver* d);
// 1 with the server's address once it is known, else -1 (a look-up still running).
int NetList_Ready(NetDriver* d, NetAddress* server);
// Makes a driver's state (a NetListSession's kin) and hangs it on the driver's record with its
// steps; its life is the routines above and its own transport-step hooks (null: none).
template <class State>
State* NetList_NewSession(NetDriver* d, const NetListSteps* steps, void (*execBegin)(NetDriver* d),
                          void (*execEnd)(NetDriver* d)) {
    auto state = std::make_shared<State>();
    state->steps = steps;
    d->user = static_cast<NetListSession*>(state.get());
    d->owner = state;
    d->life = {.Begin = NetList_Begin,
               .End = NetList_End,
               .ExecBegin = execBegin,
               .ExecEnd = execEnd,
               .SearchStep = NetList_Search,
               .Ready = NetList_Ready};
    return state.get();
}

// Where a session block goes: in the serving roles to its client, else to the server (its
// connected address, else `server`), with the finger it is sent under.
void NetList_Destination(const NetBlock* b, const NetAddress& server, uint32_t* finger, NetAddress* to);

// The first block of the send list that `sent` calls finished, taken off the list for reuse with
// the marks in `cleared` taken off it; null when none. A guaranteed block (in the resend ring)
// never leaves here, only through GetGPuted or PutGClear: handing it out would overwrite a block
// that may still have to be sent again. The put queue is checked first.
NetBlock* NetList_TakeSent(NetDriver* d, bool (*sent)(const NetBlock* b), uint8_t cleared);
// `sent` for drivers whose sending is over when the driver's queued mark is off.
bool NetList_NotQueued(const NetBlock* b);

// The first receive block that `filled` accepts, taken off the list and made the driver's,
// ready to decode; null when none. The receive queue is topped up first.
NetBlock* NetList_TakeReceived(NetDriver* d, bool (*filled)(const NetBlock* b));
// The next received block: taken as above and decoded (which may refuse it); null when none.
NetBlock* NetList_Receive(NetDriver* d, bool (*filled)(const NetBlock* b),
                          void (*decode)(NetDriver* d, NetBlock* b));
// A block given back to receive: deleted when the driver holds more than it wants (false), else
// emptied and marked held (true); the caller clears its own area and lists it.
bool NetList_Requeue(NetDriver* d, NetBlock* b);
void NetList_GetAddress(NetDriver* d, const NetBlock* b, NetAddress* a);

// Once a search interval: a search datagram (client 255, kind 1, the time) to the broadcast
// address that `broadcast` gives, from a free send block; lastSearch is the driver's stamp.
void NetList_SearchStep(NetDriver* d, int32_t* lastSearch, void (*broadcast)(NetDriver* d, NetAddress* to));
