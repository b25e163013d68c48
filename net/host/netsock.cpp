// The datagram driver core of UDP and IPX: the fifteen operations over a block list guarded by
// the driver's lock, and the sender and receiver threads that move datagrams to the socket.
#include "net/host/netsock.h"

#include "common/bytes.h"
#include "net/netlists.h"

#include <cstring>

namespace {

// Carries network blocks over a datagram socket with one sender and one receiver thread. The main
// side queues blocks on the send list and takes arrivals from the receive list, while the threads
// copy datagrams between those lists and the socket. A block's dgLength is the handshake: nonzero
// means a datagram waiting to be sent or decoded, zero means sent or free. Both lists and this
// field are guarded by the state's lock, and the sender's wake-up flag by eventLock. NetSock_Open
// starts the threads and NetSock_End joins them before freeing the lists.
SockBlock* SB(NetBlock* b) {
    return static_cast<SockBlock*>(b);
}

// Sent once the sender has cleared the datagram's length.
bool Sent(const NetBlock* b) {
    return static_cast<const SockBlock*>(b)->dgLength == 0;
}

// The sender marks a block sent by clearing its datagram length; the queued mark follows here.
void SyncSent(NetDriver* d) {
    // The caller must hold the driver's lock, as the sender changes dgLength under it.
    for (NetBlock* b = d->sendList; b; b = b->drvNext) {
        if (SB(b)->dgLength == 0) {
            b->drvState = uint8_t(b->drvState & ~NBS_Queued);
        }
    }
}

// Builds the complete datagram in the block, so the sender needs nothing but the bytes and the
// peer. An empty block is listed with dgLength 0 and therefore counts as sent at once. In the
// short form the kind byte replaces the header: a payload of 100 bytes makes a datagram of 101.
void Queue(NetDriver* d, NetBlock* b, uint32_t finger, const NetAddress& to) {
    SockState* s = Sock(d);
    SockBlock* sb = SB(b);
    b->driver = d;
    std::lock_guard guard(s->lock);
    if (b->length == 0) {
        b->drvState = uint8_t((b->drvState | NBS_Held) & ~NBS_Queued);
        sb->dgLength = 0;
        NetList_Push(&d->sendList, b);
        return;
    }
    // Caps the copy at the payload limit; a longer block is cut.
    const int payload = std::min<int>(b->length, kNetMaxPayload);
    if (s->kind->shortForm && b->kind == 32) {
        sb->dg[0] = 32;
        std::memcpy(sb->dg.data() + 1, b->data.data(), size_t(payload));
        sb->dgLength = 1 + payload;
    } else {
        s->kind->WriteHeader(sb->dg.data(), b, finger);
        std::memcpy(sb->dg.data() + s->kind->header, b->data.data(), size_t(payload));
        sb->dgLength = s->kind->header + payload;
    }
    sb->peer = to;
    b->drvState |= NBS_Held | NBS_Queued;
    NetList_Append(&d->sendList, b);
}

// When serving, the block's client number picks the finger and address, so it must be a valid
// slot. Otherwise slot 0 supplies the finger, and the address comes from the driver's server until
// the role is NetRole_Client. Empty blocks do not wake the sender.
void SockPut(NetDriver* d, NetBlock* b) {
    NetContext& n = NC();
    SockState* s = Sock(d);
    if (NetRole_Serves(n.role)) {
        const NetClient& c = n.clients[b->client];
        Queue(d, b, c.finger, c.address);
        if (s->kind->signalOnPut && b->length > 0) {
            NetSock_Signal(d);
        }
        return;
    }
    const NetClient& own = n.clients[0];
    Queue(d, b, own.finger, n.role == NetRole_Client ? own.address : s->server);
    if (s->kind->signalOnPut && b->length > 0) {
        NetSock_Signal(d);
    }
}

// Addresses a peer without using a client slot, hence the base finger and zero sequence and time.
int SockPutTo(NetDriver* d, NetBlock* b, const NetAddress* to) {
    b->sequence = 0;
    b->time = 0;
    Queue(d, b, NC().baseFinger, *to);
    NetSock_Signal(d);
    return 1;
}

// Withdraws a block whether or not it went out. Taking the lock keeps the sender from copying it
// halfway through the unlinking.
void SockPutGClear(NetDriver* d, NetBlock* b) {
    std::lock_guard guard(Sock(d)->lock);
    NetList_Unlink(&d->sendList, b);
    SB(b)->dgLength = 0;
    b->drvState = uint8_t(b->drvState & ~(NBS_Held | NBS_Queued));
}

// Returns 0 and leaves the block listed while its datagram still waits for the sender.
int SockGetGPuted(NetDriver* d, NetBlock* b) {
    std::lock_guard guard(Sock(d)->lock);
    if (SB(b)->dgLength != 0) {
        return 0;
    }
    NetList_Unlink(&d->sendList, b);
    b->drvState = uint8_t(b->drvState & ~(NBS_Held | NBS_Queued));
    return 1;
}

NetBlock* SockGetPuted(NetDriver* d) {
    std::lock_guard guard(Sock(d)->lock);
    SyncSent(d);
    return NetList_TakeSent(d, Sent, NBS_Held | NBS_Queued);
}

// A refused block still goes back to the caller of SockGet, marked by client 255 and length 0, so
// that it can be requeued.
void Refused(NetBlock* b) {
    b->client = 255;
    b->kind = 0;
    b->length = 0;
    b->sequence = 0;
    b->time = 0;
}

void Decode(NetDriver* d, SockBlock* sb) {
    SockState* s = Sock(d);
    const SockKind* k = s->kind;
    const int len = sb->dgLength;
    // Cleared before any check, so a refused block is as free for reuse as an accepted one.
    sb->dgLength = 0;
    sb->from = sb->peer;
    if (k->shortForm && len >= 1 && sb->dg[0] == 32) {
        // the short form: its payload must fit the block like any other
        if (len - 1 < 1 || len - 1 > kNetMaxPayload) {
            Refused(sb);
            return;
        }
        sb->client = 255;
        sb->kind = 32;
        sb->sequence = 0;
        sb->time = 0;
        sb->length = uint16_t(len - 1);
        std::memcpy(sb->data.data(), sb->dg.data() + 1, size_t(len - 1));
        return;
    }
    // The last test bounds the copy below: what remains after the header must fit the block's
    // data.
    if (len < k->minDatagram || len > k->maxDatagram || len - k->header > kNetMaxPayload) {
        Refused(sb);
        return;
    }
    uint8_t kind = 0;
    uint32_t finger = 0;
    k->ReadHeader(sb->dg.data(), &kind, &finger, &sb->sequence, &sb->time);
    // A finger and address that match no client give a negative number, and the datagram is
    // refused.
    const int client = NetDrv_ClientOf(d, finger, sb->peer);
    if (client < 0) {
        Refused(sb);
        return;
    }
    sb->client = uint8_t(client);
    sb->kind = kind;
    sb->length = uint16_t(len - k->header);
    std::memcpy(sb->data.data(), sb->dg.data() + k->header, sb->length);
}

bool Received(const NetBlock* b) {
    return static_cast<const SockBlock*>(b)->dgLength != 0;
}

NetBlock* SockGet(NetDriver* d) {
    std::lock_guard guard(Sock(d)->lock);
    NetBlock* b = NetList_TakeReceived(d, Received);
    if (b) {
        Decode(d, SB(b));
    }
    return b;
}

// Clearing dgLength makes the block a free slot for the receiver again.
void SockToGet(NetDriver* d, NetBlock* b) {
    std::lock_guard guard(Sock(d)->lock);
    if (!NetList_Requeue(d, b)) {
        return;
    }
    SB(b)->dgLength = 0;
    NetList_Append(&d->recvList, b);
}

int SockNewClient(NetDriver* d, int client) {
    std::lock_guard guard(Sock(d)->lock);
    // The queued marks are brought up to date first, because the list code works on drvState and
    // the sender changes only dgLength.
    SyncSent(d);
    return NetDrvNewClient(d, client, 1, 3);
}

void SockDelClient(NetDriver* d, int client) {
    std::lock_guard guard(Sock(d)->lock);
    SyncSent(d);
    NetDrvDelClient(d, client, 1, 3);
}

NetBlock* SockNewBlock(NetDriver* d) {
    SockBlock* b = new SockBlock();
    b->driver = d;
    return b;
}

// The block must come from SockNewBlock, since it is deleted as a SockBlock.
void SockDelBlock(NetDriver*, NetBlock* b) {
    delete SB(b);
}

// One wake-up drains the whole send list, so several signals may merge into one. Each pass
// searches from the list's start again, because the main side may change the list while the lock
// is free.
void SendFunc(NetDriver* d, SockState* s) {
    std::array<uint8_t, kSockMaxDatagram + 1> dg{};
    std::array<uint8_t, 16> to{};
    while (s->running.load()) {
        {
            std::unique_lock wait(s->eventLock);
            s->event.wait(wait, [&] { return s->signalled || !s->running.load(); });
            s->signalled = false;
        }
        while (s->running.load()) {
            int length = 0, toLength = 0;
            {
                std::lock_guard guard(s->lock);
                for (NetBlock* b = d->sendList; b; b = b->drvNext) {
                    SockBlock* sb = SB(b);
                    if (sb->dgLength > 0) {
                        length = sb->dgLength;
                        std::memcpy(dg.data(), sb->dg.data(), size_t(length));
                        toLength = s->kind->ToSock(sb->peer, to.data());
                        // The datagram is already copied out, so the block may be reused while
                        // sendto runs without the lock.
                        sb->dgLength = 0;
                        break;
                    }
                }
            }
            if (length == 0) {
                break;
            }
            // a failing send is not retried: the block counts as sent
            ws::sendto(s->socket, dg.data(), length, 0, to.data(), toLength);
        }
    }
}

// Waits in recvfrom without the lock, then copies into the first free block. If no block is free,
// the datagram is dropped.
void RecvFunc(NetDriver* d, SockState* s) {
    std::array<uint8_t, kSockMaxDatagram + 1> dg{};
    std::array<uint8_t, 16> from{};
    while (s->running.load()) {
        // Reset on every pass because recvfrom overwrites it with the sender's address length.
        int fromLength = int(from.size());
        const int r = ws::recvfrom(s->socket, dg.data(), int(dg.size()), 0, from.data(), &fromLength);
        if (r <= 0) {
            continue;
        }
        std::lock_guard guard(s->lock);
        for (NetBlock* b = d->recvList; b; b = b->drvNext) {
            SockBlock* sb = SB(b);
            if (sb->dgLength == 0) {
                std::memcpy(sb->dg.data(), dg.data(), size_t(r));
                sb->dgLength = r;
                s->kind->FromSock(from.data(), &sb->peer);
                break;
            }
        }
    }
}

// Must be called without the driver's lock, which both threads may need before they can finish.
// The socket is shut down before the joins, as the receiver may be waiting on it, and closed after
// them, so neither thread uses a closed handle. A second call returns at once.
void StopThreads(SockState* s) {
    if (!s->running.exchange(false) && s->socket == ws::INVALID_SOCKET) {
        return;
    }
    if (s->socket != ws::INVALID_SOCKET) {
        ws::shutdown(s->socket, ws::SD_BOTH);
    }
    {
        std::lock_guard wake(s->eventLock);
        // Set under eventLock so that the sender cannot miss it between testing its condition and
        // going to sleep.
        s->signalled = true;
    }
    s->event.notify_all();
    if (s->sender.joinable()) {
        s->sender.join();
    }
    if (s->receiver.joinable()) {
        s->receiver.join();
    }
    if (s->socket != ws::INVALID_SOCKET) {
        ws::closesocket(s->socket);
        s->socket = ws::INVALID_SOCKET;
    }
}

} // namespace

SockState::~SockState() {
    StopThreads(this);
}

SockState* Sock(NetDriver* d) {
    return static_cast<SockState*>(d->user);
}

void NetSock_Init(NetDriver* d, const SockKind* kind) {
    auto state = std::make_shared<SockState>();
    state->kind = kind;
    // The owner keeps the state alive; user is the plain pointer that Sock reads.
    d->owner = state;
    d->user = state.get();
    d->ops = NetDriverOps{
        .PutTo = SockPutTo,
        .Put = SockPut,
        .PutGClear = SockPutGClear,
        .GetGPuted = SockGetGPuted,
        .GetPuted = SockGetPuted,
        .Get = SockGet,
        .GetAddress = NetList_GetAddress,
        .ToGet = SockToGet,
        .EQAddress = kind->EQAddress,
        .NewClient = SockNewClient,
        .DelClient = SockDelClient,
        .NewBlock = SockNewBlock,
        .DelBlock = SockDelBlock,
        .ToStrAddress = nullptr,
        .FromStrAddress = nullptr,
    };
}

// Any earlier session is stopped first. The threads keep the pointer d, so the driver record must
// stay in place until NetSock_End.
int NetSock_Open(NetDriver* d, uint16_t port) {
    SockState* s = Sock(d);
    StopThreads(s);
    s->socket = ws::socket(s->kind->family, ws::WS_SOCK_DGRAM, 0);
    if (s->socket == ws::INVALID_SOCKET) {
        return 0;
    }
    uint8_t address[16] = {};
    int length = 0;
    s->kind->Bind(address, port, &length);
    const int yes = 1, none = 0;
    // Zero selects blocking mode, which lets the receiver sleep in recvfrom instead of spinning.
    uint32_t blocking = 0;
    if (ws::bind(s->socket, address, length) != 0 ||
        ws::ioctlsocket(s->socket, ws::WS_FIONBIO, &blocking) != 0 ||
        ws::setsockopt(s->socket, ws::WS_SOL_SOCKET, ws::WS_SO_BROADCAST, &yes, 4) != 0) {
        ws::closesocket(s->socket);
        s->socket = ws::INVALID_SOCKET;
        return 0;
    }
    ws::setsockopt(s->socket, ws::WS_SOL_SOCKET, ws::WS_SO_SNDBUF, &none, 4);
    // Must precede the thread starts, since both loops exit as soon as they see it false.
    s->running = true;
    {
        std::lock_guard guard(s->lock);
        NetList_WantBlocks(d);
    }
    s->signalled = false;
    s->sender = std::thread(SendFunc, d, s);
    s->receiver = std::thread(RecvFunc, d, s);
    // Without blocks in both lists the driver could not work, so the open is undone.
    if (!d->sendList || !d->recvList) {
        NetSock_End(d);
        return 0;
    }
    return 1;
}

int NetSock_End(NetDriver* d) {
    SockState* s = Sock(d);
    if (!s) {
        return 1;
    }
    // Joined first, because the threads walk the lists that are freed below.
    StopThreads(s);
    {
        std::lock_guard look(s->lookup->lock);
        s->lookup->generation++;
        s->lookup->text.clear();
        s->lookup->result = 0;
    }
    std::lock_guard guard(s->lock);
    NetList_FreeLists(d, false); // the ring's blocks keep their marks for the ring's own end
    // Makes NetSock_Ready report -1 until the next start settles an address.
    s->addrState = 0;
    return 1;
}

void NetSock_Signal(NetDriver* d) {
    SockState* s = Sock(d);
    {
        std::lock_guard wake(s->eventLock);
        s->signalled = true;
    }
    s->event.notify_one();
}

namespace {

void Broadcast(NetDriver* d, NetAddress* to) {
    const SockState* s = Sock(d);
    s->kind->Broadcast(s->serverPort, to);
}

} // namespace

void NetSock_SearchStep(NetDriver* d) {
    NetList_SearchStep(d, &Sock(d)->lastSearch, Broadcast);
}

// Returns -1 while the server's address is not known, and leaves the output untouched then.
int NetSock_Ready(NetDriver* d, NetAddress* server) {
    SockState* s = Sock(d);
    if (!(s->addrState & SockAddr_Known)) {
        return -1;
    }
    *server = s->server;
    return 1;
}

// Tests a protocol by really binding a socket, as creating one alone does not show that an address
// can be had. Port zero lets the system choose a free one.
bool NetSock_Present(int family) {
    const ws::SOCKET s = ws::socket(family, ws::WS_SOCK_DGRAM, 0);
    if (s == ws::INVALID_SOCKET) {
        return false;
    }
    uint8_t address[16] = {};
    int length = family == ws::WS_AF_IPX ? int(sizeof(ws::SOCKADDR_IPX)) : int(sizeof(ws::SOCKADDR_IN));
    // Fills the low byte of the little-endian 16-bit family field; the high byte stays zero.
    address[0] = uint8_t(family);
    const bool ok = ws::bind(s, address, length) == 0;
    ws::closesocket(s);
    return ok;
}

// Hands in a datagram as if the receiver had read it, using the same first-free-block rule.
// Returns 0 for a length out of range or when no block is free.
int NetSock_Inject(NetDriver* d, const uint8_t* data, int length, const NetAddress& from) {
    SockState* s = Sock(d);
    if (length <= 0 || length > kSockMaxDatagram + 1) {
        return 0;
    }
    std::lock_guard guard(s->lock);
    for (NetBlock* b = d->recvList; b; b = b->drvNext) {
        SockBlock* sb = SB(b);
        if (sb->dgLength == 0) {
            std::memcpy(sb->dg.data(), data, size_t(length));
            sb->dgLength = length;
            sb->peer = from;
            return 1;
        }
    }
    return 0;
}
