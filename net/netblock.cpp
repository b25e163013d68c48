// Block layer: messages packed into ordinary and guaranteed blocks, sent, received and delivered.
#include "net/net.h"

#include "common/bytes.h"

#include <cstring>

namespace {

// The two tables are direction bound: a server writes with tableB and a client with tableA, while
// NetLow_InTypes picks the opposite one. Each end therefore reads with the table the other end
// wrote with, and changing the choice here without changing it there would make headers
// unreadable.
const NetTypeTable& OutTypes() {
    return NetServing() ? NC().tableB : NC().tableA;
}

NetQ& InQueue() {
    return NetServing() ? NC().serverQ : NC().clientQ;
}

void CountBlock(NetStat& s, const NetBlock* b) {
    s.bytes += b->length;
    s.count++;
}

// Size of the length field that follows the type byte. It is 0 for types whose length comes from
// the table. PutBlockSent, NetQueue_PutGB and both readers depend on it, so it defines the layout
// on the wire.
int LengthBytes(int32_t flags) {
    if (!(flags & NTF_VarLength)) {
        return 0;
    }
    return (flags & NTF_ShortLength) ? 1 : 2;
}

// Result of reading one message header in a block.
constexpr int kReadBad = -1;   // unknown type or a length above the type's limit
constexpr int kReadShort = -2; // the header or body runs past the payload

// The block must already be unlinked from its list, and b->driver must be set; GetBlocks fills
// that in before any path can reach this.
void GiveBack(NetBlock* b) {
    b->driver->ops.ToGet(b->driver, b);
}

// The filter of broadcasts by a client's state (joining clients have bit 7 set).
void Confirm(int client, uint8_t type) {
    // The body is one byte, the type of the message that arrived. The result of the put is not
    // looked at, because GetBlockAsk checks for room before it calls this.
    if (NetServing()) {
        NetQueue_Put(&NC().serverQ, client, NetMsg_Delivered, NetNow(), &type, 1);
    } else {
        NetQueue_Put(&NC().clientQ, 0, NetMsg_Delivered, NetNow(), &type, 1);
    }
}

void DispatchBroadcast(int from, const NetMsgHeader& h, const uint8_t* body) {
    NetContext& n = NC();
    const int32_t f = n.tableA[h.type].flags;
    int first = 0;
    // With a playing server, slot 0 is the local player: it gets the message straight into
    // clientQ, so the loop over the send queues starts at 1.
    if (n.role == NetRole_ServerPlaying) {
        first = 1;
        if (!(f & NTF_NotLocal) && from != 0 && NetClient_StatePasses(n.clients[0].state, f)) {
            NetQueue_Put(&n.clientQ, 0, h.type, h.time, body, h.length);
        }
    }
    for (int r = first; r < n.maxClients; r++) {
        NetClient& c = n.clients[size_t(r)];
        // The sender does not get its own message back, and a slot without queue storage is passed
        // over.
        if (r == from || c.state == NetClient_Free || !c.putQ.data || !NetClient_StatePasses(c.state, f)) {
            continue;
        }
        NetQueue_Put(&c.putQ, r, h.type, h.time, body, h.length);
    }
}

void DispatchInternal(int client, const NetBlock* b, const NetMsgHeader& h, const uint8_t* body) {
    switch (h.type) {
    case NetMsg_ServerInfo:
        if (NetServing()) {
            GetServerInfo(client, body, h.length);
        }
        break;
    case NetMsg_Ping:
    case NetMsg_SyncTimer:
        NetTime_Msg(client, b, body, &h);
        break;
    case NetMsg_BlockNak:
        GetBlockNak(client, GetU16(body));
        break;
    case NetMsg_BlockAsk:
        GetBlockAsk(client, GetU16(body));
        break;
    default:
        break;
    }
}

// One received message to the application (or to the transport itself). 0 when the
// in-queue had no room for it.
int DispatchMessage(int client, const NetBlock* b, const NetMsgHeader& h, const uint8_t* body) {
    const NetTypeTable& types = NetLow_InTypes();
    const int32_t f = types[h.type].flags;
    if (NetDef_LocalOnly(h.type)) {
        return 1; // made only by the receiving transport itself: a peer may not send them
    }
    if (f & NTF_Internal) {
        DispatchInternal(client, b, h, body);
        return 1;
    }
    std::array<uint8_t, kNetMaxPayload> checked;
    if (NetServing() && (f & NTF_Relay) && NC().relayGuard) {
        // the server's game vouches for what it relays: it sees (and may mend) the body first
        std::memcpy(checked.data(), body, h.length);
        // A refused message counts as consumed. Returning 0 would make the guaranteed stream offer
        // the same message again on every step.
        if (!NC().relayGuard(client, h.type, checked.data(), h.length)) {
            return 1;
        }
        body = checked.data();
    }
    // The local queue comes before the broadcast. If it is full, nothing has been relayed yet, so
    // a later retry does not send the message to the other clients twice.
    if (!NetQueue_Put(&InQueue(), client, h.type, h.time, body, h.length)) {
        return 0;
    }
    if (NetServing() && (f & NTF_Relay)) {
        DispatchBroadcast(client, h, body);
    }
    return 1;
}

// Blocks from gFirst up to, but not including, gFill are sealed and await acknowledgement. Those
// from gFill on are being filled or free, and have no valid sequence to match.
NetBlock* FindInFlight(NetClient& c, uint16_t sequence) {
    for (NetBlock* x = c.gFirst; x && x != c.gFill; x = x->next) {
        if (x->sequence == sequence) {
            return x;
        }
    }
    return nullptr;
}

// Seals the fill block: it gets its sequence and is due for sending.
void NetQueue_NextGBlock(int client) {
    NetContext& n = NC();
    NetClient& c = n.clients[size_t(client)];
    NetBlock* b = c.gFill;
    if (!b) {
        return;
    }
    // The counter moves first: with gSeq at 4 the sealed block becomes 5. gFill then steps on, and
    // is null once every block of the ring is in flight.
    c.gSeq++;
    b->sequence = c.gSeq;
    b->drvState |= NBS_MustSend;
    CountBlock(c.gStat, b);
    c.gFill = b->next;
    // An empty block gets its epoch and time at the moment it becomes the fill block. This assigns
    // kind outright, so NetQueue_PutGB may add its long-message flags only after all bytes are
    // written.
    if (c.gFill && c.gFill->length == 0) {
        c.gFill->kind = uint8_t(NBK_Guaranteed | (n.epoch & NBK_Epoch));
        c.gFill->time = NetNow();
    }
}

// Writes bytes into the guaranteed ring, sealing blocks as they fill. Returns the block
// that took the last byte.
NetBlock* PutGBlockBytes(int client, const uint8_t* p, int count) {
    NetClient& c = NC().clients[size_t(client)];
    NetBlock* last = c.gFill;
    while (count > 0 && c.gFill) {
        NetBlock* b = c.gFill;
        int run = std::min(count, NC().maxPayload - b->length);
        std::memcpy(b->data.data() + b->length, p, size_t(run));
        b->length = uint16_t(b->length + run);
        p += run;
        count -= run;
        last = b;
        // A block is sealed as soon as it is full, so gFill may already be past the block that
        // took the last byte. That is why `last` is tracked separately.
        if (b->length >= NC().maxPayload) {
            NetQueue_NextGBlock(client);
        }
    }
    return last;
}

void ReleaseBlock(NetClient& c, NetBlock* b) {
    CountBlock(c.grStat, b);
    b->longDone = 0;
    b->readPos = 0;
    GiveBack(b);
}

// Takes the first received guaranteed block out: the stream moves on by one.
void PopFirstG(NetClient& c) {
    NetBlock* b = c.grList;
    c.grList = b->next;
    b->next = nullptr;
    c.grLast = b->sequence;
    c.grAckDue = 1;
    ReleaseBlock(c, b);
}

enum class GRead { Done, AtLong, Stalled };

// Delivers the complete messages of a guaranteed block from its read position.
GRead DispatchGBlock(int client, NetBlock* b) {
    const NetTypeTable& types = NetLow_InTypes();
    int pos = b->readPos;
    while (pos < b->length) {
        NetMsgHeader h;
        int bp = NetQueue_ReadB(b, pos, types, &h);
        // Running past the payload is normally an error, but in a block flagged LongStart it means
        // the message goes on in the next block. readPos is left at its type byte, where
        // DispatchGBlockLong starts reading.
        if (bp == kReadShort && (b->kind & NBK_LongStart)) {
            b->readPos = uint16_t(pos);
            return GRead::AtLong;
        }
        // The rest of the block is given up and reported as Done, so the caller pops it and the
        // stream does not hang on it.
        if (bp < 0) {
            NetSetResult(-100);
            return GRead::Done;
        }
        if (!DispatchMessage(client, b, h, b->data.data() + bp)) {
            // The position stays at the refused message, so messages before it are not delivered a
            // second time.
            b->readPos = uint16_t(pos);
            return GRead::Stalled;
        }
        pos = bp + h.length;
    }
    b->readPos = uint16_t(pos);
    return GRead::Done;
}

// Reads bytes of a long message across the blocks that carry it.
struct LongReader {
    std::array<NetBlock*, 8> blocks{};
    int count = 0;
    int block = 0;
    int pos = 0;
    bool Byte(uint8_t* out) {
        // Moves to the next block only when another byte is wanted. After the last byte, `block`
        // and `pos` therefore still point just behind it in the block that held it, and
        // DispatchGBlockLong relies on that for its end check and for readPos.
        while (block < count && pos >= blocks[size_t(block)]->length) {
            block++;
            pos = 0;
        }
        if (block >= count) {
            return false;
        }
        *out = blocks[size_t(block)]->data[size_t(pos++)];
        return true;
    }
    bool Bytes(uint8_t* out, int n) {
        for (int i = 0; i < n; i++) {
            if (!Byte(out + i)) {
                return false;
            }
        }
        return true;
    }
};

bool GetBytesGBlockLong(LongReader& r, uint8_t* out, int n) {
    return r.Bytes(out, n);
}

enum class LongResult { Wait, Done, Dropped };

// A long message beginning at the read position of the first block: reassembled once
// every block up to its end has arrived.
LongResult DispatchGBlockLong(int client, NetClient& c) {
    LongReader r;
    NetBlock* start = c.grList;
    r.blocks[0] = start;
    r.count = 1;
    r.pos = start->readPos;
    uint16_t expect = uint16_t(start->sequence + 1);
    NetBlock* end = nullptr;
    for (NetBlock* x = start->next; x; x = x->next) {
        // Only an unbroken run of sequences is gathered, at most eight blocks with the start
        // included. The 16-bit cast on `expect` lets the run continue from 65535 to 0.
        if (x->sequence != expect || r.count >= int(r.blocks.size())) {
            break;
        }
        r.blocks[size_t(r.count++)] = x;
        // The end flag is tested before the middle flag, and a block may also be the start of a
        // further long message, which is dealt with after this one.
        if (x->kind & NBK_LongEnd) {
            end = x;
            break;
        }
        if (!(x->kind & NBK_LongMiddle)) {
            // A block that is neither middle nor end cannot follow a start; -1 marks the run as
            // broken so that it is dropped rather than waited for.
            r.count = -1;
            break;
        }
        expect++;
    }
    bool valid = r.count > 0 && end;
    if (r.count > 0 && !end) {
        // With fewer than eight blocks the end may still come. With all eight used and no end it
        // never can fit, so waiting would block the stream for good.
        if (r.count < int(r.blocks.size())) {
            return LongResult::Wait; // a block is still missing
        }
        valid = false;
    }
    std::array<uint8_t, kNetMaxGuaranteed> body{};
    NetMsgHeader h;
    if (valid) {
        const NetTypeTable& types = NetLow_InTypes();
        uint8_t hb[4] = {};
        valid = GetBytesGBlockLong(r, hb, 1);
        h.type = hb[0];
        // Flags of -1 mark a type that is not in the table; every later read depends on the flags,
        // so nothing more is parsed in that case.
        const int32_t f = types[h.type].flags;
        valid = valid && f != -1;
        if (valid) {
            const int lb = LengthBytes(f);
            valid = GetBytesGBlockLong(r, hb, lb);
            h.length = lb == 0 ? types[h.type].length : lb == 1 ? hb[0] : GetU16(hb);
            valid = valid && h.length <= NetDef_MaxLength(f) && h.length <= body.size();
            int32_t diff = 0;
            if (valid && (f & NTF_OwnTime)) {
                valid = GetBytesGBlockLong(r, hb, 4);
                diff = GetI32(hb);
            }
            // Times are added as unsigned numbers so that a wrap is well defined instead of a
            // signed overflow. The difference is relative to the block in which the message
            // starts, as NetQueue_PutGB wrote it.
            h.time = int32_t(uint32_t(start->time) + uint32_t(diff));
            valid = valid && GetBytesGBlockLong(r, body.data(), h.length);
            // the message must end inside the block marked as its end
            valid = valid && r.blocks[size_t(r.block)] == end && r.pos > 0;
        }
    }
    if (!valid) {
        NetSetResult(-100);
        // A count of -1 still pops the start block, otherwise the same failure would repeat
        // forever. Any continuation blocks left over are removed by the check in DispatchGBlocks.
        const int n = std::max(r.count, 1);
        for (int i = 0; i < n && c.grList; i++) {
            PopFirstG(c);
        }
        return LongResult::Dropped;
    }
    if (!DispatchMessage(client, start, h, body.data())) {
        return LongResult::Wait; // the in-queue is full: try again on a later step
    }
    // The end block stays at the head because other messages may follow the tail in it. longDone
    // keeps DispatchGBlocks from treating it as a stray continuation, and readPos skips the tail
    // already used.
    while (c.grList != end) {
        PopFirstG(c);
    }
    end->readPos = uint16_t(r.pos);
    end->longDone = 1;
    return LongResult::Done;
}

// Asks for each missing sequence between the last consumed block and the newest one held. With
// grLast 10 and blocks 12 and 15 in the list, it requests 11, 13 and 14. The list must not be
// empty, and one call examines at most 64 sequences.
void SendNaks(int client, NetClient& c) {
    NetBlock* lastListed = c.grList;
    while (lastListed->next) {
        lastListed = lastListed->next;
    }
    uint16_t s = uint16_t(c.grLast + 1);
    for (int guard = 0; s != lastListed->sequence && guard < 64; guard++, s++) {
        bool listed = false;
        for (NetBlock* x = c.grList; x; x = x->next) {
            listed = listed || x->sequence == s;
        }
        if (!listed) {
            uint8_t body[2];
            PutU16(body, s);
            NetQueue_Put(&c.putQ, client, NetMsg_BlockNak, NetNow(), body, 2);
        }
    }
    c.grLastNak = NetNow();
}

// The index is checked before it is used, and the block must come through the driver the client is
// bound to. Non-server roles accept slot 0 alone, their server; a playing server refuses slot 0,
// its local player, who is served through clientQ.
bool AcceptsBlockFrom(int client, const NetDriver* d) {
    NetContext& n = NC();
    if (client >= n.maxClients) {
        return false;
    }
    const NetClient& c = n.clients[size_t(client)];
    if (c.state == NetClient_Free || c.driver != d) {
        return false;
    }
    switch (n.role) {
    case NetRole_Connecting:
    case NetRole_Client:
    case NetRole_Search:
        return client == 0;
    case NetRole_ServerOnly:
        return true;
    case NetRole_ServerPlaying:
        return client != 0;
    default:
        return false;
    }
}

} // namespace

const NetTypeTable& NetLow_InTypes() {
    return NetServing() ? NC().tableA : NC().tableB;
}

// True when a is ahead of b by 1 to 32766 on the 16-bit circle, despite the name. WinLT(10, 7) is
// true, WinLT(7, 10) gives 65533 and is false, and WinLT(2, 65534) gives 4 and is true. Equal
// values are false. So WinLT(c.rNewest, s) asks whether s is older.
bool WinLT(uint16_t a, uint16_t b) {
    const uint16_t d = uint16_t(a - b);
    return d >= 1 && d <= 32766;
}

// True when s is not older than newest - d; values ahead of newest pass too. With newest 5 and d
// 10 the bound is 65531, so 65533 passes with a distance of 2, while 65530 gives 65535 and fails.
bool WinDownDelta(uint16_t newest, uint16_t s, uint16_t d) {
    return uint16_t(s - uint16_t(newest - d)) <= 32766;
}

// Reads type, optional length and optional time, and returns the offset of the body or a negative
// code. The next message starts at that offset plus h->length. A position at the end gives
// kReadShort, which ForEachConfirmed uses to end its walk. On failure h may be only partly filled.
int NetQueue_ReadB(const NetBlock* b, int position, const NetTypeTable& types, NetMsgHeader* h) {
    const int len = b->length;
    int p = position;
    if (p >= len) {
        return kReadShort;
    }
    h->client = b->client;
    h->type = b->data[size_t(p++)];
    const int32_t f = types[h->type].flags;
    if (f == -1) {
        return kReadBad;
    }
    const int lb = LengthBytes(f);
    if (p + lb > len) {
        return kReadShort;
    }
    h->length = lb == 0 ? types[h->type].length : lb == 1 ? b->data[size_t(p)] : GetU16(&b->data[size_t(p)]);
    p += lb;
    if (h->length > NetDef_MaxLength(f)) {
        return kReadBad;
    }
    int32_t diff = 0;
    if (f & NTF_OwnTime) {
        // Ordinary blocks carry the time difference as one signed byte, guaranteed ones as four
        // bytes. With a block time of 1000, the byte 0xFE is -2 and gives 998.
        const int tb = (b->kind & NBK_Guaranteed) ? 4 : 1;
        if (p + tb > len) {
            return kReadShort;
        }
        diff = tb == 4 ? GetI32(&b->data[size_t(p)]) : int8_t(b->data[size_t(p)]);
        p += tb;
    }
    h->time = int32_t(uint32_t(b->time) + uint32_t(diff));
    if (p + h->length > len) {
        return kReadShort;
    }
    return p;
}

// ---- sending ----

static int PutBlockSent(int client, bool* sent) {
    NetContext& n = NC();
    NetClient& c = n.clients[size_t(client)];
    NetDriver* d = c.driver;
    NetBlock* b = d->ops.GetPuted(d);
    if (!b) {
        return 0;
    }
    if (NetBlockInRing(b)) {
        // a driver handed out a block of the guaranteed ring: it stays the ring's
        b->drvState = uint8_t(b->drvState & ~(NBS_Held | NBS_Queued));
        return 0;
    }
    b->kind = 0;
    b->length = 0;
    b->client = uint8_t(client);
    b->time = NetNow();
    // The number is provisional: c.seq advances below only if the block ends up carrying
    // something, so an empty block leaves no gap in the sequence.
    b->sequence = uint16_t(c.seq + 1);
    const NetTypeTable& types = OutTypes();
    NetMsgHeader h;
    while (NetQ_GetMsgHdr(&c.putQ, &h)) {
        const int32_t f = types[h.type].flags;
        int hs = 1 + LengthBytes(f);
        int32_t diff = 0;
        if (f & NTF_OwnTime) {
            diff = int32_t(uint32_t(h.time) - uint32_t(b->time));
            // The difference must fit the single signed byte of an ordinary block. A message whose
            // time lies further from the block's time is skipped with result 2, and packing goes
            // on with the next one.
            if (diff < -128 || diff > 127) {
                NetQ_SkipMsgBody(&c.putQ, &h);
                NetSetResult(2);
                continue;
            }
            hs++;
        }
        if (b->length + hs + h.length > n.maxPayload) {
            break;
        }
        uint8_t* p = b->data.data() + b->length;
        *p++ = h.type;
        if (LengthBytes(f) == 1) {
            *p++ = uint8_t(h.length);
        } else if (LengthBytes(f) == 2) {
            PutU16(p, h.length);
            p += 2;
        }
        if (f & NTF_OwnTime) {
            *p++ = uint8_t(int8_t(diff));
        }
        NetQ_GetMsgBody(&c.putQ, &h, p);
        b->length = uint16_t(b->length + hs + h.length);
    }
    if (b->length > 0) {
        CountBlock(n.blockOut, b);
        NetTime_BlockPutting(b);
        c.seq++;
        *sent = true;
    }
    d->ops.Put(d, b);
    return NetQ_Empty(&c.putQ) ? 0 : 1;
}

int PutBlock(int client) {
    bool sent = false;
    return PutBlockSent(client, &sent);
}

void PutGBlock(int client, NetDriver* d, NetBlock* b) {
    NetClient& c = NC().clients[size_t(client)];
    c.gOut.bytes += b->length;
    c.gOut.blocks++;
    // A resend uses the same ring bytes again, so this flag limits NetTime_GBlockPutting to one
    // run per block. It is cleared when GetBlockAsk or NetLow_GClear recycles the block.
    if (!(b->drvState & NBS_Converted)) {
        NetTime_GBlockPutting(b);
        b->drvState |= NBS_Converted;
    }
    b->drvState &= uint8_t(~NBS_MustSend);
    d->ops.Put(d, b);
    CountBlock(NC().blockOut, b);
    // Restarts the resend timer, which PutGBlocksCount compares with d->resend.
    b->sendTime = NetNow();
}

static int PutGBlocksCount(int client) {
    NetClient& c = NC().clients[size_t(client)];
    NetDriver* d = c.driver;
    const int32_t now = NetNow();
    int inFlight = 0;
    for (NetBlock* x = c.gFirst; x && x != c.gFill; x = x->next) {
        inFlight++;
    }
    // A partly filled block is sealed early only while fewer than gWindow blocks are in flight.
    // Otherwise it keeps collecting messages; full blocks are sealed by PutGBlockBytes whatever
    // the window says.
    if (inFlight < d->gWindow && c.gFill && c.gFill->length > 0) {
        NetQueue_NextGBlock(client);
    }
    NetBlock* first = c.gFirst;
    if (!first || first == c.gFill) {
        return 0;
    }
    auto due = [&](NetBlock* b) { return NetDiff(now, b->sendTime) > d->resend; };
    if (first->kind & NBK_NewStream) {
        // a cleared stream restarts with this block alone until it is acknowledged
        if (!(first->drvState & NBS_Held) && ((first->drvState & NBS_MustSend) || due(first))) {
            PutGBlock(client, d, first);
            return 1;
        }
        return 0;
    }
    int sent = 0;
    NetBlock* last = nullptr;
    for (NetBlock* x = first; x && x != c.gFill; x = x->next) {
        last = x;
        if (!(x->drvState & NBS_MustSend)) {
            continue;
        }
        // A held block is not handed to the driver again; the request to send it is simply
        // dropped.
        if (x->drvState & NBS_Held) {
            x->drvState &= uint8_t(~NBS_MustSend);
        } else {
            PutGBlock(client, d, x);
            sent++;
        }
    }
    // Only the newest sealed block is repeated on the timer. If it had arrived, the receiver
    // rejects the copy and acknowledges again; if earlier ones are missing, its arrival exposes
    // the gap and SendNaks asks for them.
    if (last && !(last->drvState & NBS_Held) && due(last)) {
        PutGBlock(client, d, last);
        sent++;
    }
    return sent;
}

void PutGBlocks(int client) {
    PutGBlocksCount(client);
}

// Flow control: whether a synchronised client may be sent to now; updates the carry.
static bool FlowAllows(NetClient& c, int32_t* carryOut) {
    const int32_t now = NetNow();
    if (c.lastSend == now) {
        return false;
    }
    int32_t carry = c.flowCarry;
    int32_t steps = NetDiff(now, c.lastSend);
    if (steps < 1) {
        steps = 1;
    }
    for (int32_t k = 0; k < steps; k++) {
        carry -= 10;
        // Bounds both the loop and the credit for idle time. With a budget of 30 the carry stops
        // at -60; adding 30 leaves -30, which is then replaced by 30, so a long pause does not
        // permit a burst.
        if (carry <= -2 * c.flowBudget) {
            break;
        }
    }
    if (carry > 0) {
        return false;
    }
    carry += c.flowBudget;
    if (carry < 0) {
        carry = c.flowBudget;
    }
    *carryOut = carry;
    return true;
}

void PutBlocks() {
    NetContext& n = NC();
    const int max = n.maxClients;
    // The starting client moves on by one each call, so driver blocks running short does not
    // always hit the same clients.
    const int start = n.putStart % max;
    n.putStart = (start + 1) % max;
    for (int i = 0; i < max; i++) {
        const int client = (start + i) % max;
        NetClient& c = n.clients[size_t(client)];
        if (c.state == NetClient_Free || !c.driver) {
            continue;
        }
        // Clients with a nonzero syncState bypass flow control, and their carry is left as it was.
        const bool synced = c.syncState == 0;
        int32_t carry = c.flowCarry;
        if (synced && !FlowAllows(c, &carry)) {
            continue;
        }
        bool sent = false;
        while (!NetQ_Empty(&c.putQ) && PutBlockSent(client, &sent)) {
        }
        if (PutGBlocksCount(client) > 0) {
            sent = true;
        }
        if (sent) {
            c.lastSend = NetNow();
            if (synced) {
                c.flowCarry = carry;
            }
        }
    }
    NetExt_PutBlocks();
}

// Counts the room in the fill block and the blocks behind it. Blocks in flight do not count until
// acknowledged, and a null gFill gives 0.
int NetGB_FreeLen(int client) {
    const NetClient& c = NC().clients[size_t(client)];
    int free = 0;
    for (NetBlock* b = c.gFill; b; b = b->next) {
        free += NC().maxPayload - b->length;
    }
    return free;
}

// All or nothing: a message that does not fit the free part of the ring is refused with result -2
// before a byte is written. A null body is sent as zeros of the full length.
int NetQueue_PutGB(int client, const NetTypeTable& types, int type, int32_t time, const void* body,
                   int length) {
    NetClient& c = NC().clients[size_t(client)];
    const int32_t f = types[type].flags;
    const int lb = LengthBytes(f);
    const int bodyLen = NetDef_BodyLength(types[type], length);
    uint8_t hdr[8];
    int hs = 0;
    hdr[hs++] = uint8_t(type);
    if (lb == 1) {
        hdr[hs++] = uint8_t(bodyLen);
    } else if (lb == 2) {
        PutU16(hdr + hs, uint16_t(bodyLen));
        hs += 2;
    }
    // This also covers a null gFill: the free length is then 0 while a message needs at least its
    // type byte, so `start` below is never null.
    if (NetGB_FreeLen(client) < hs + ((f & NTF_OwnTime) ? 4 : 0) + bodyLen) {
        NetSetResult(-2);
        return 0;
    }
    NetBlock* start = c.gFill;
    // A fill block prepared by NetLow_GClear already has length 1, so it keeps its NewStream flag
    // and messages are appended behind the clear message.
    if (start->length == 0) {
        start->time = NetNow();
        start->kind = uint8_t(NBK_Guaranteed | (NC().epoch & NBK_Epoch));
    }
    // Must follow the stamping above, since the receiver adds this difference to the time of the
    // block in which the message starts.
    if (f & NTF_OwnTime) {
        PutI32(hdr + hs, int32_t(uint32_t(time) - uint32_t(start->time)));
        hs += 4;
    }
    NetBlock* last = PutGBlockBytes(client, hdr, hs);
    if (bodyLen > 0) {
        std::array<uint8_t, kNetMaxGuaranteed> zeros{};
        last = PutGBlockBytes(client, body ? static_cast<const uint8_t*>(body) : zeros.data(), bodyLen);
    }
    // The message crossed into other blocks, some of them sealed already. Flagging them afterwards
    // works because sealing sends nothing; that waits for PutGBlocks. The type and end offset are
    // kept for ForEachConfirmed, since the header lies in an earlier block.
    if (last != start) {
        start->kind |= NBK_LongStart;
        for (NetBlock* x = start->next; x && x != last; x = x->next) {
            x->kind |= NBK_LongMiddle;
        }
        last->kind |= NBK_LongEnd;
        last->longType = uint8_t(type);
        last->longEnd = last->length;
    }
    return 1;
}

// Discards every guaranteed message not yet acknowledged, without confirming it, and leaves gSeq
// running. The receiver adopts whatever sequence the block flagged NewStream carries.
void NetLow_GClear(int client) {
    NetClient& c = NC().clients[size_t(client)];
    for (NetBlock* b = c.gFirst; b; b = b->next) {
        if (b->drvState & NBS_Held) {
            c.driver->ops.PutGClear(c.driver, b);
        }
        b->kind = NBK_Guaranteed;
        b->length = 0;
        b->drvState = 0;
        b->longType = 0;
        b->longEnd = 0;
    }
    NetBlock* first = c.gFirst;
    c.gFill = first;
    if (!first) {
        return;
    }
    first->kind = uint8_t((NC().epoch & NBK_Epoch) | NBK_NewStream | NBK_Guaranteed);
    // The one-byte clear message makes the block non-empty, so PutGBlocksCount seals and sends it
    // even if nothing else is queued.
    first->length = 1;
    first->time = NetNow();
    first->sendTime = 0;
    first->data[0] = NetMsg_GClear;
    c.gOut.clears++;
}

// Walks the messages of a sent guaranteed block whose delivery is confirmed when the block
// is acknowledged; returns how many confirmations it gives and calls `each` for them.
template <typename F> static int ForEachConfirmed(const NetBlock* b, const NetTypeTable& types, F each) {
    int count = 0;
    // No message ends in a middle block, so it has nothing to confirm. A long message is confirmed
    // once, with its end block.
    if (b->kind & NBK_LongMiddle) {
        return 0;
    }
    int pos = 0;
    if (b->kind & NBK_LongEnd) {
        if (!(types[b->longType].flags & NTF_NoConfirm)) {
            each(b->longType);
            count++;
        }
        pos = b->longEnd;
    }
    NetMsgHeader h;
    int bp;
    // The beginning of a long message at the tail of a block reads as kReadShort and ends the
    // loop, so it is not confirmed too early.
    while ((bp = NetQueue_ReadB(b, pos, types, &h)) >= 0) {
        if (!(types[h.type].flags & NTF_NoConfirm)) {
            each(h.type);
            count++;
        }
        pos = bp + h.length;
    }
    return count;
}

// An acknowledgement is cumulative: with 7, 8 and 9 in flight, one for 8 releases 7 and 8. A
// sequence not in flight is ignored, so a repeated or outdated acknowledgement releases nothing.
void GetBlockAsk(int client, uint16_t sequence) {
    NetClient& c = NC().clients[size_t(client)];
    if (!FindInFlight(c, sequence)) {
        return;
    }
    const NetTypeTable& types = OutTypes();
    NetQ& own = NetServing() ? NC().serverQ : NC().clientQ;
    const int record = own.data ? NetQ_PLenMsg(&own, NetMsg_Delivered, 1) : 0;
    while (c.gFirst && c.gFirst != c.gFill) {
        NetBlock* b = c.gFirst;
        // A block stays in flight until its confirmations fit into the in-queue: the peer
        // acknowledges again, and nothing is lost while the application reads slowly.
        const int need = ForEachConfirmed(b, types, [](uint8_t) {}) * record;
        // Confirmations larger than the whole queue could never fit, so waiting is limited to
        // those that can; otherwise the block would stay in flight forever.
        if (own.data && need > NetQ_Free(&own) && need <= own.capacity) {
            return;
        }
        if (b->drvState & NBS_Held) {
            c.driver->ops.PutGClear(c.driver, b);
        }
        ForEachConfirmed(b, types, [&](uint8_t type) { Confirm(client, type); });
        const bool done = b->sequence == sequence;
        // The released block moves from the head of the ring to its tail, emptied for reuse. If
        // every block was in flight, gFill was null and this block becomes the new fill block.
        c.gFirst = b->next;
        b->next = nullptr;
        b->kind = NBK_Guaranteed;
        b->length = 0;
        b->drvState = 0;
        b->longType = 0;
        b->longEnd = 0;
        if (c.gLast) {
            c.gLast->next = b;
        }
        c.gLast = b;
        if (!c.gFirst) {
            c.gFirst = b;
        }
        if (!c.gFill) {
            c.gFill = b;
        }
        if (done) {
            return;
        }
    }
}

// Only marks the block; the next PutGBlocksCount sends it. A block the driver still holds is left
// alone.
void GetBlockNak(int client, uint16_t sequence) {
    NetClient& c = NC().clients[size_t(client)];
    NetBlock* b = FindInFlight(c, sequence);
    if (b && !(b->drvState & NBS_Held)) {
        b->drvState |= NBS_MustSend;
    }
}

void GetPuttedBlocks() {
    NetContext& n = NC();
    for (int i = 0; i < n.maxClients; i++) {
        NetClient& c = n.clients[size_t(i)];
        if (c.state == NetClient_Free || !c.driver) {
            continue;
        }
        for (NetBlock* b = c.gFirst; b && b != c.gFill; b = b->next) {
            if ((b->drvState & NBS_Held) && c.driver->ops.GetGPuted(c.driver, b)) {
                b->drvState &= uint8_t(~NBS_MustSend);
            }
        }
    }
}

// ---- receiving ----

int GetBlock(NetBlock* b) {
    NetClient& c = NC().clients[b->client];
    const NetDriver* d = b->driver;
    const uint16_t s = b->sequence;
    b->late = 0;
    b->acksTaken = 0;
    if (s == c.rNewest) {
        c.rIn.dupBytes += b->length;
        c.rIn.dupCount++;
        GiveBack(b);
        return 0;
    }
    if (WinLT(c.rNewest, s)) {
        // The distance behind the newest block is also its bit in rWindow. With rNewest 100 and s
        // 97 it is bit 3: if set, the block is a duplicate; if clear, it is set and the block is
        // accepted as late, provided lateWindow is at least 3.
        const uint16_t delta = uint16_t(c.rNewest - s);
        if (d->lateWindow == 0 || delta > d->lateWindow || delta >= 32) {
            c.rIn.oldBytes += b->length;
            c.rIn.oldCount++;
            GiveBack(b);
            return 0;
        }
        if ((c.rWindow >> delta) & 1) {
            c.rIn.dupBytes += b->length;
            c.rIn.dupCount++;
            GiveBack(b);
            return 0;
        }
        c.rWindow |= 1u << delta;
        c.rIn.lateBytes += b->length;
        c.rIn.lateCount++;
        b->late = 1;
    }
    // sorted by sequence on the circle around the newest: late blocks first
    const int16_t key = int16_t(uint16_t(s - c.rNewest));
    NetBlock** link = &c.rList;
    while (*link && int16_t(uint16_t((*link)->sequence - c.rNewest)) < key) {
        link = &(*link)->next;
    }
    // Blocks newer than rNewest have no window bit yet, so a copy arriving in the same step is
    // caught here.
    if (*link && (*link)->sequence == s) {
        c.rIn.dupBytes += b->length;
        c.rIn.dupCount++;
        GiveBack(b);
        return 0;
    }
    b->next = *link;
    *link = b;
    CountBlock(c.rStat, b);
    NetTime_BlockGetted(b, b->late);
    c.lastRecv = NetNow();
    return 1;
}

// Acknowledgements in the ordinary blocks of this step are applied before any guaranteed body is
// delivered: their delivery confirmations then find room in the in-queue, which the peer's
// guaranteed messages would otherwise fill first, leaving the sender to wait for its resend.
static void TakeAcks(int client) {
    NetClient& c = NC().clients[size_t(client)];
    const NetTypeTable& types = NetLow_InTypes();
    for (NetBlock* b = c.rList; b; b = b->next) {
        int pos = 0;
        while (pos < b->length) {
            NetMsgHeader h;
            const int bp = NetQueue_ReadB(b, pos, types, &h);
            // Stops without setting a result; DispatchBlocks parses the same block later and
            // reports it.
            if (bp < 0) {
                break;
            }
            pos = bp + h.length;
            if (h.type == NetMsg_BlockAsk && h.length >= 2) {
                GetBlockAsk(client, GetU16(b->data.data() + bp));
            }
        }
        b->acksTaken = 1;
    }
}

void DispatchBlocks(int client) {
    NetClient& c = NC().clients[size_t(client)];
    const NetTypeTable& types = NetLow_InTypes();
    while (NetBlock* b = c.rList) {
        c.rList = b->next;
        b->next = nullptr;
        // For a late block, only messages whose type accepts stale data go on; the rest are older
        // than what was already delivered.
        const bool staleOnly = WinLT(c.rNewest, b->sequence);
        if (!staleOnly) {
            const uint16_t delta = uint16_t(b->sequence - c.rNewest);
            // Slides the window so that bit 0 is the new newest. Going from 100 to 103 shifts by
            // 3: bit 3 now stands for 100, while 101 and 102 stay clear and can still come late.
            // From 32 on no old bit would remain, so it is cleared.
            c.rWindow = delta >= 32 ? 0 : c.rWindow << delta;
            c.rWindow |= 1;
            c.rNewest = b->sequence;
        }
        int pos = 0;
        while (pos < b->length) {
            NetMsgHeader h;
            const int bp = NetQueue_ReadB(b, pos, types, &h);
            if (bp < 0) {
                NetSetResult(-100); // the rest of this block cannot be trusted
                break;
            }
            pos = bp + h.length;
            if (staleOnly && !(types[h.type].flags & NTF_AcceptStale)) {
                continue;
            }
            if (b->acksTaken && h.type == NetMsg_BlockAsk) {
                continue;
            }
            DispatchMessage(client, b, h, b->data.data() + bp);
        }
        GiveBack(b);
    }
}

// Puts a block into the ordered list, or rejects it. Every rejection makes an acknowledgement due,
// because the sender of an old or repeated block has apparently not seen the last one.
void GetGBlock(NetBlock* b) {
    NetClient& c = NC().clients[b->client];
    const NetDriver* d = b->driver;
    const uint16_t s = b->sequence;
    auto reject = [&](int32_t& bytes, int32_t& count) {
        bytes += b->length;
        count++;
        c.grAckDue = 1;
        GiveBack(b);
    };
    if (s == c.grLast) {
        reject(c.grIn.dupBytes, c.grIn.dupCount);
        return;
    }
    if (WinLT(c.grLast, s)) {
        reject(c.grIn.lateBytes, c.grIn.lateCount);
        return;
    }
    // Sequences more than twice gWindow ahead are refused. With grLast 100 and gWindow 8, 116 is
    // accepted and 117 is not. A new stream is exempt, as its number need not be near grLast.
    if (uint16_t(s - c.grLast) > 2 * d->gWindow && !(b->kind & NBK_NewStream)) {
        reject(c.grIn.oldBytes, c.grIn.oldCount);
        return;
    }
    const int16_t key = int16_t(uint16_t(s - c.grLast));
    NetBlock** link = &c.grList;
    while (*link && int16_t(uint16_t((*link)->sequence - c.grLast)) < key) {
        link = &(*link)->next;
    }
    if (*link && (*link)->sequence == s) {
        reject(c.grIn.dupBytes, c.grIn.dupCount);
        return;
    }
    b->next = *link;
    *link = b;
    b->readPos = 0;
    b->longDone = 0;
    if (b->kind & NBK_NewStream) {
        c.grNewStream = 1;
    }
    NetTime_BlockGetted(b, 0);
    c.lastRecv = NetNow();
}

void DispatchGBlocks(int client) {
    NetClient& c = NC().clients[size_t(client)];
    // Everything in front of the last block flagged NewStream belongs to the abandoned stream and
    // is released undelivered. Setting grLast to one below that block makes it the next in order,
    // and clearing its flag stops a later pass from restarting the stream.
    if (c.grNewStream) {
        NetBlock* fresh = nullptr;
        for (NetBlock* x = c.grList; x; x = x->next) {
            if (x->kind & NBK_NewStream) {
                fresh = x;
            }
        }
        while (fresh && c.grList != fresh) {
            NetBlock* old = c.grList;
            c.grList = old->next;
            old->next = nullptr;
            ReleaseBlock(c, old);
        }
        if (fresh) {
            fresh->kind &= uint8_t(~NBK_NewStream);
            c.grLast = uint16_t(fresh->sequence - 1);
        }
        c.grNewStream = 0;
        c.grAckDue = 1;
    }
    // Delivery is strictly in order: a gap ends the loop, and blocks behind it stay listed until
    // the missing one arrives.
    while (c.grList && c.grList->sequence == uint16_t(c.grLast + 1)) {
        NetBlock* b = c.grList;
        if ((b->kind & (NBK_LongMiddle | NBK_LongEnd)) && !b->longDone) {
            PopFirstG(c); // a continuation without its start
            continue;
        }
        const GRead r = DispatchGBlock(client, b);
        if (r == GRead::Stalled) {
            break;
        }
        if (r == GRead::Done) {
            PopFirstG(c);
            continue;
        }
        if (DispatchGBlockLong(client, c) == LongResult::Wait) {
            break;
        }
    }
    // One acknowledgement per call covers all blocks consumed in it. Without send queue storage it
    // stays due.
    if (c.grAckDue && c.putQ.data) {
        uint8_t body[2];
        PutU16(body, c.grLast);
        NetQueue_Put(&c.putQ, client, NetMsg_BlockAsk, NetNow(), body, 2);
        c.grAckDue = 0;
    }
    // Blocks left over mean a gap or a full in-queue. SendNaks requests just the missing numbers,
    // and nakInterval limits how often.
    if (c.grList && c.putQ.data && NetSince(c.grLastNak) > c.driver->nakInterval) {
        SendNaks(client, c);
    }
}

// Order matters here: all drivers are emptied first, then acknowledgements are applied, then
// guaranteed messages are delivered, then ordinary ones.
void GetBlocks() {
    NetContext& n = NC();
    for (int k = 0; NetDriver* d = NextDrv(k); k++) {
        while (NetBlock* b = d->ops.Get(d)) {
            b->driver = d;
            // NetExt_GetBlock takes this block over: it is neither counted in blockIn nor given
            // back here, and 255 is never used as a client index.
            if (b->client == 255) {
                NetExt_GetBlock(b);
                continue;
            }
            CountBlock(n.blockIn, b);
            if (!AcceptsBlockFrom(b->client, d)) {
                GiveBack(b);
                continue;
            }
            if (b->kind & NBK_Guaranteed) {
                GetGBlock(b);
            } else if (GetBlock(b)) {
                n.clients[b->client].rMarked = true;
            }
        }
    }
    const int max = n.maxClients;
    const int start = n.getStart % max;
    for (int i = 0; i < max; i++) {
        const int client = (start + i) % max;
        if (n.clients[size_t(client)].rMarked) {
            TakeAcks(client);
        }
    }
    // Runs for every connected client, not just those with new blocks, since stalled messages, due
    // acknowledgements and repeated requests need another try each step.
    for (int i = 0; i < max; i++) {
        const int client = (start + i) % max;
        if (n.clients[size_t(client)].state != NetClient_Free && n.clients[size_t(client)].driver) {
            DispatchGBlocks(client);
        }
    }
    for (int i = 0; i < max; i++) {
        const int client = (start + i) % max;
        if (n.clients[size_t(client)].rMarked) {
            n.clients[size_t(client)].rMarked = false;
            DispatchBlocks(client);
        }
    }
    n.getStart = (start + 1) % max;
}

// After the clock moved: a fill block with bytes in it is sealed with the times it has;
// an empty one starts again in the current epoch and at the current time.
void NetLow_SealGBlock(int client) {
    NetClient& c = NC().clients[size_t(client)];
    if (!c.gFill) {
        return;
    }
    // After NetLow_GClear the block has length 1 and takes this path, so its NewStream flag is not
    // overwritten by the assignment below.
    if (c.gFill->length > 0) {
        NetQueue_NextGBlock(client);
        return;
    }
    c.gFill->kind = uint8_t(NBK_Guaranteed | (NC().epoch & NBK_Epoch));
    c.gFill->time = NetNow();
}
