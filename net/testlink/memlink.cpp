// The in-memory datagram link (a driver of the transport) and the in-memory serial line.
#include "net/testlink/memlink.h"

#include "net/net.h"
#include "net/netlists.h"

#include "common/bytes.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace {

// Simulates a datagram network and a serial line in memory, with loss, copies, delay and noise
// drawn from seeded generators. MemLink_Install gives an address its Endpoint and registers a
// driver whose user field points at it. A put block is turned into bytes at once, and Transmit
// files them in the receivers' inboxes under their due tick; MemGet takes them out when the shared
// counter has reached it. The link owns the endpoints, so it must outlive the use of its drivers.
// The generator can't leave 0, hence the 1 put in place of a zero seed.
uint32_t NextRandom(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

struct Datagram {
    uint16_t from = 0;
    std::vector<uint8_t> bytes;
    bool control = false; // sent outside the session (the stand-in of a base-finger datagram)
};

struct Endpoint {
    MemLink* link = nullptr;
    uint16_t address = 0;
    uint16_t server = 0;
    std::multimap<std::pair<uint32_t, uint64_t>, Datagram> inbox; // by (due tick, arrival order)
};

} // namespace

struct MemLink {
    MemLinkParams params;
    std::atomic<uint32_t>* ticks = nullptr;
    uint32_t random = 1;
    uint64_t order = 0;
    MemLinkStats stats;
    std::map<uint16_t, std::unique_ptr<Endpoint>> endpoints;
    MemLinkTap tap = nullptr;
    void* tapUser = nullptr;
};

namespace {

// Without a counter time stands at 0, and a datagram with any delay never comes due.
uint32_t LinkNow(const MemLink* l) {
    return l->ticks ? l->ticks->load() : 0;
}

void Deliver(MemLink* l, Endpoint* to, uint16_t from, const std::vector<uint8_t>& bytes, uint32_t delay,
             bool control = false) {
    // The running order makes each key unique and keeps datagrams of the same due tick in the
    // order they were sent. At tick 100 a delay of 5 files under 105.
    to->inbox.emplace(std::make_pair(LinkNow(l) + delay, l->order++), Datagram{from, bytes, control});
}

uint32_t RandomDelay(MemLink* l) {
    const int span = l->params.maxDelay - l->params.minDelay;
    // Both ends are included: 2 to 5 gives a span of 3 and a remainder of 0 to 3. With a span of 0
    // or less the minimum is used and no random number is drawn.
    return uint32_t(l->params.minDelay + (span > 0 ? int(NextRandom(l->random) % uint32_t(span + 1)) : 0));
}

void Transmit(MemLink* l, uint16_t from, uint16_t to, const std::vector<uint8_t>& bytes, bool control) {
    if (l->tap && !l->tap(l->tapUser, from, to, bytes.data(), bytes.size())) {
        return;
    }
    for (auto& [address, ep] : l->endpoints) {
        // The address 0xFFFF reaches every endpoint but the sender's; loss, copy and delay are
        // decided for each receiver apart.
        if (address == from || (to != 0xFFFF && address != to)) {
            continue;
        }
        l->stats.sent++;
        if (int(NextRandom(l->random) % 100) < l->params.lossPct) {
            l->stats.lost++;
            continue;
        }
        Deliver(l, ep.get(), from, bytes, RandomDelay(l), control);
        if (int(NextRandom(l->random) % 100) < l->params.dupPct) {
            l->stats.duplicated++;
            // The copy draws its own delay, so it can come before the first one.
            Deliver(l, ep.get(), from, bytes, RandomDelay(l), control);
        }
    }
}

Endpoint* Ep(NetDriver* d) {
    return static_cast<Endpoint*>(d->user);
}
uint16_t AddrOf(const NetAddress& a) {
    return GetU16(a.b.data());
}

void SendBlock(NetDriver* d, NetBlock* b, uint16_t to, bool control = false) {
    // The bytes are copied, so the block may be changed or reused as soon as this returns.
    std::vector<uint8_t> bytes(size_t(kMemLinkHeader + b->length));
    bytes[0] = b->kind;
    PutU16(&bytes[1], b->sequence);
    PutI32(&bytes[3], b->time);
    std::memcpy(bytes.data() + kMemLinkHeader, b->data.data(), b->length);
    Transmit(Ep(d)->link, Ep(d)->address, to, bytes, control);
}

// A server sends to the client's stored address; a client uses the address in init if one is
// given, or else the server named in MemLink_Install.
uint16_t Destination(NetDriver* d, const NetBlock* b) {
    NetContext& n = NC();
    if (NetRole_Serves(n.role)) {
        return AddrOf(n.clients[b->client].address);
    }
    return n.init.addressGiven ? AddrOf(n.init.serverAddress) : Ep(d)->server;
}

void Hold(NetDriver* d, NetBlock* b, bool atHead) {
    b->driver = d;
    b->drvState = uint8_t((b->drvState | NBS_Held) & ~NBS_Queued);
    // A block put again while still listed keeps its place; linking it twice would make the list a
    // loop.
    if (NetList_Listed(d->sendList, b)) {
        return;
    }
    if (atHead) {
        b->drvNext = d->sendList;
        d->sendList = b;
        return;
    }
    NetBlock** link = &d->sendList;
    while (*link) {
        link = &(*link)->drvNext;
    }
    b->drvNext = nullptr;
    *link = b;
}

void MemPut(NetDriver* d, NetBlock* b) {
    if (b->length > 0) {
        SendBlock(d, b, Destination(d, b)); // sent at once: never left queued
    }
    Hold(d, b, b->length == 0);
}

int MemPutTo(NetDriver* d, NetBlock* b, const NetAddress* to) {
    // Marked as control, so the receiver reports client 255 even when it knows the sender.
    SendBlock(d, b, AddrOf(*to), true);
    Hold(d, b, false);
    return 1;
}

void MemPutGClear(NetDriver* d, NetBlock* b) {
    NetList_Unlink(&d->sendList, b);
    b->drvState = uint8_t(b->drvState & ~(NBS_Held | NBS_Queued));
}

int MemGetGPuted(NetDriver* d, NetBlock* b) {
    // MemPut sends at once and Hold clears NBS_Queued, so a block put through this driver can be
    // taken back straight away.
    if (b->drvState & NBS_Queued) {
        return 0;
    }
    MemPutGClear(d, b);
    return 1;
}

NetBlock* MemGetPuted(NetDriver* d) {
    return NetList_TakeSent(d, NetList_NotQueued, NBS_Held);
}

int ClientOf(NetDriver* d, uint16_t from) {
    NetContext& n = NC();
    if (NetRole_Serves(n.role)) {
        for (int i = NetRole_FirstRemote(n.role); i < n.maxClients; i++) {
            const NetClient& c = n.clients[size_t(i)];
            if (c.state != NetClient_Free && c.driver == d && AddrOf(c.address) == from) {
                return i;
            }
        }
        return 255;
    }
    const uint16_t server = n.init.addressGiven ? AddrOf(n.init.serverAddress) : Ep(d)->server;
    return from == server ? 0 : 255;
}

NetBlock* MemGet(NetDriver* d) {
    NetDrvCheckGetQueue(d);
    Endpoint* ep = Ep(d);
    // The first key is the earliest due, so one look at it tells whether anything can be read.
    // Without a free block the datagram stays in the inbox.
    if (!d->recvList || ep->inbox.empty() || ep->inbox.begin()->first.first > LinkNow(ep->link)) {
        return nullptr;
    }
    auto it = ep->inbox.begin();
    Datagram dg = std::move(it->second);
    ep->inbox.erase(it);
    ep->link->stats.delivered++;
    NetBlock* b = d->recvList;
    d->recvList = b->drvNext;
    b->drvNext = nullptr;
    b->next = nullptr;
    b->driver = d;
    b->drvState = 0;
    PutU16(b->from.b.data(), dg.from);
    const size_t size = dg.bytes.size();
    // A datagram of a wrong size still uses up its block, which comes back empty with client 255
    // and the sender's address filled in. Sizes from 7 up to 7 + kNetMaxPayload pass.
    if (size < size_t(kMemLinkHeader) || size > size_t(kMemLinkHeader + kNetMaxPayload)) {
        b->client = 255;
        b->kind = 0;
        b->length = 0;
        return b;
    }
    b->client = dg.control ? 255 : uint8_t(ClientOf(d, dg.from));
    b->kind = dg.bytes[0];
    b->sequence = GetU16(&dg.bytes[1]);
    b->time = GetI32(&dg.bytes[3]);
    b->length = uint16_t(size - kMemLinkHeader);
    std::memcpy(b->data.data(), dg.bytes.data() + kMemLinkHeader, b->length);
    return b;
}

void MemGetAddress(NetDriver*, const NetBlock* b, NetAddress* a) {
    *a = b->from;
}

void MemToGet(NetDriver* d, NetBlock* b) {
    // Here the pool shrinks: while more blocks are held than wanted, a returned one is deleted
    // instead of reused.
    if (d->recvHeld > d->recvWanted) {
        d->recvHeld--;
        d->ops.DelBlock(d, b);
        return;
    }
    b->length = 0;
    b->kind = 0;
    b->next = nullptr;
    b->driver = d;
    b->drvNext = d->recvList;
    d->recvList = b;
}

int MemEQAddress(const NetAddress* a, const NetAddress* b) {
    return AddrOf(*a) == AddrOf(*b);
}
int MemNewClient(NetDriver* d, int client) {
    return NetDrvNewClient(d, client, 1, 3);
}
void MemDelClient(NetDriver* d, int client) {
    NetDrvDelClient(d, client, 1, 3);
}

NetBlock* MemNewBlock(NetDriver* d) {
    NetBlock* b = new NetBlock();
    b->driver = d;
    return b;
}
void MemDelBlock(NetDriver*, NetBlock* b) {
    delete b;
}

void MemToStrAddress(const NetAddress* a, char* text) {
    std::snprintf(text, 64, "%cMEM:%u", char(NetDrv_UDP), unsigned(AddrOf(*a)));
}

int MemFromStrAddress(NetAddress* a, const char* text) {
    unsigned v = 0;
    // The first character is skipped unread, since MemToStrAddress puts the driver's sign there.
    // Values above 65535 are refused, as the address has two bytes.
    if (!text || text[0] == 0 || std::sscanf(text + 1, "MEM:%u", &v) != 1 || v > 0xFFFF) {
        return 0;
    }
    *a = NetAddress{};
    PutU16(a->b.data(), uint16_t(v));
    return 1;
}

int MemBegin(NetDriver* d, int) {
    d->sendWanted = uint16_t(d->sendWanted + 2);
    d->recvWanted = uint16_t(d->recvWanted + 4);
    NetDrvCheckPutQueue(d);
    NetDrvCheckGetQueue(d);
    return d->sendList && d->recvList ? 1 : 0;
}

int MemEnd(NetDriver* d) {
    for (NetBlock* lists : {d->sendList, d->recvList}) {
        while (lists) {
            NetBlock* next = lists->drvNext;
            // Ring blocks are not deleted along with the driver's lists; next is read before the
            // delete, while the block still exists.
            if (!NetBlockInRing(lists)) {
                delete lists;
            }
            lists = next;
        }
    }
    d->sendList = d->recvList = nullptr;
    d->sendWanted = d->sendHeld = d->recvWanted = d->recvHeld = 0;
    return 1;
}

void MemSearchStep(NetDriver*) {}

int MemReady(NetDriver* d, NetAddress* server) {
    *server = NC().init.addressGiven ? NC().init.serverAddress : MemLink_Address(Ep(d)->server);
    return 1;
}

} // namespace

MemLink* MemLink_New(const MemLinkParams& params, std::atomic<uint32_t>* ticks) {
    MemLink* l = new MemLink();
    l->params = params;
    l->ticks = ticks;
    l->random = params.seed ? params.seed : 1;
    return l;
}

void MemLink_Delete(MemLink* link) {
    delete link;
}

void MemLink_SetTap(MemLink* link, MemLinkTap tap, void* user) {
    link->tap = tap;
    link->tapUser = user;
}
const MemLinkStats& MemLink_Stats(const MemLink* link) {
    return link->stats;
}

NetAddress MemLink_Address(uint16_t address) {
    NetAddress a;
    PutU16(a.b.data(), address);
    return a;
}

void MemLink_Install(MemLink* link, uint8_t bit, uint16_t address, uint16_t server, const NetDriver* tune) {
    auto& ep = link->endpoints[address];
    // An earlier endpoint of this address goes away with its inbox, so the driver that pointed at
    // it must no longer be in use.
    ep = std::make_unique<Endpoint>();
    ep->link = link;
    ep->address = address;
    ep->server = server;
    NetDriver d = tune ? *tune : NetDriver{};
    d.bit = bit;
    // Lists and counts copied from tune would make two drivers share the same blocks, so they
    // start empty; MemBegin raises the wanted counts and has the lists filled.
    d.sendWanted = d.sendHeld = d.recvWanted = d.recvHeld = 0;
    d.sendList = d.recvList = nullptr;
    d.ops = NetDriverOps{
        .PutTo = MemPutTo,
        .Put = MemPut,
        .PutGClear = MemPutGClear,
        .GetGPuted = MemGetGPuted,
        .GetPuted = MemGetPuted,
        .Get = MemGet,
        .GetAddress = MemGetAddress,
        .ToGet = MemToGet,
        .EQAddress = MemEQAddress,
        .NewClient = MemNewClient,
        .DelClient = MemDelClient,
        .NewBlock = MemNewBlock,
        .DelBlock = MemDelBlock,
        .ToStrAddress = MemToStrAddress,
        .FromStrAddress = MemFromStrAddress,
    };
    d.life = NetDriverLife{.Begin = MemBegin,
                           .End = MemEnd,
                           .ExecBegin = nullptr,
                           .ExecEnd = nullptr,
                           .SearchStep = MemSearchStep,
                           .Ready = MemReady};
    d.user = ep.get();
    NetDrv_Register(d, true);
}

void MemLink_Inject(MemLink* link, uint16_t from, uint16_t to, const uint8_t* data, size_t size) {
    auto it = link->endpoints.find(to);
    if (it == link->endpoints.end()) {
        return;
    }
    // Goes past the tap, the loss and the sent count, but still counts as delivered when read.
    Deliver(link, it->second.get(), from, std::vector<uint8_t>(data, data + size), 0);
}

// ---- the serial line ----

struct MemLine {
    size_t capacity = 0;
    uint32_t random = 1;
    int noise = 0;
    std::array<std::deque<uint8_t>, 2> toSide; // bytes waiting to be read by side 0 / 1
};

MemLine* MemLine_New(size_t capacity, uint32_t seed, int noisePerMille) {
    MemLine* l = new MemLine();
    l->capacity = capacity;
    l->random = seed ? seed : 1;
    l->noise = noisePerMille;
    return l;
}

void MemLine_Delete(MemLine* line) {
    delete line;
}

size_t MemLine_Write(MemLine* line, int side, const uint8_t* data, size_t size) {
    // Side 0 writes into queue 1 and the other side into queue 0; MemLine_Read picks the reader's
    // own number, which joins the two.
    auto& q = line->toSide[size_t(side ? 0 : 1)];
    size_t n = 0;
    // Stops at a full queue: with room for 3 of 5 bytes it returns 3, and the caller must offer
    // the other 2 again.
    for (; n < size && q.size() < line->capacity; n++) {
        uint8_t byte = data[n];
        // One bit of eight is flipped per hit; a noise of 5 hits when the remainder is 0 to 4,
        // five bytes in 1000 on average.
        if (line->noise > 0 && int(NextRandom(line->random) % 1000) < line->noise) {
            byte = uint8_t(byte ^ (1u << (NextRandom(line->random) % 8)));
        }
        q.push_back(byte);
    }
    return n;
}

size_t MemLine_Read(MemLine* line, int side, uint8_t* out, size_t max) {
    auto& q = line->toSide[size_t(side ? 1 : 0)];
    size_t n = 0;
    for (; n < max && !q.empty(); n++) {
        out[n] = q.front();
        q.pop_front();
    }
    return n;
}

size_t MemLine_Pending(const MemLine* line, int side) {
    return line->toSide[size_t(side ? 1 : 0)].size();
}
