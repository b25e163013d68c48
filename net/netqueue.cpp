// Message queues: power-of-two rings of packed records, with drop rules and statistics.
#include "net/net.h"

#include "common/bytes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

void* NetMem_Alloc(size_t size) {
    return std::calloc(1, size);
}
void NetMem_Free(void* p) {
    std::free(p);
}

void NetQueue_ClearStatBlock(NetStat* s) {
    *s = NetStat{};
}
void NetQueue_ClearStatBlockIn(NetStatIn* s) {
    *s = NetStatIn{};
}
void NetQueue_ClearStatGBlockOut(NetStatGOut* s) {
    *s = NetStatGOut{};
}

namespace {

// Head and tail run on freely and are masked only on access. The unsigned difference holds across
// the wrap: head 5 and tail 0xFFFFFFFB give 10.
uint32_t Held(const NetQ* q) {
    return q->head - q->tail;
}

// Once a record's bounds cannot be trusted, no later record can be found either, so the whole
// content is dropped. The buffer stays and the queue can be used again.
void Corrupt(NetQ* q) {
    q->head = q->tail = q->cursor = 0;
    q->stat.curBytes = q->stat.curCount = 0;
    NetSetResult(-100);
}

void LowerCurrent(NetQ* q, uint32_t bytes) {
    // Held at 0, because curBytes is capped at 0xFFFF when messages are put and may be lower than
    // what is really queued.
    q->stat.curBytes = uint16_t(q->stat.curBytes > bytes ? q->stat.curBytes - bytes : 0);
    q->stat.curCount = uint16_t(q->stat.curCount > 0 ? q->stat.curCount - 1 : 0);
}

int LengthBytes(int32_t flags) {
    if (!(flags & NTF_VarLength)) {
        return 0;
    }
    return (flags & NTF_ShortLength) ? 1 : 2;
}

int PriorityOf(int32_t flags) {
    // Guaranteed messages rank as 15 whatever their priority bits say.
    return (flags & NTF_Guaranteed) ? 15 : (flags & NTF_Priority);
}

} // namespace

// The size must be a power of two for the mask to work: 2048 gives 0x7FF. The queue must not own a
// buffer, as it is overwritten without being freed.
int NetQ_New(NetQ* q, int size, const NetTypeTable* types, uint32_t multi) {
    *q = NetQ{};
    q->data = static_cast<uint8_t*>(NetMem_Alloc(size_t(size)));
    if (!q->data) {
        NetSetResult(-1);
        return 0;
    }
    q->size = q->capacity = size;
    q->mask = uint32_t(size - 1);
    q->types = types;
    q->multi = multi;
    return 1;
}

void NetQ_Del(NetQ* q) {
    NetMem_Free(q->data);
    *q = NetQ{};
}

int NetQ_Free(const NetQ* q) {
    return q->data ? q->capacity - int(Held(q)) : 0;
}
bool NetQ_Empty(const NetQ* q) {
    return !q->data || q->head == q->tail;
}

int NetQ_PLenMsg(const NetQ* q, int type, int length) {
    const NetTypeMsg& e = (*q->types)[type & 0xFF];
    if (e.flags == -1) {
        NetSetResult(-100);
        return -1;
    }
    // The 5 are the type byte and the four time bytes. A 10-byte body with a two-byte length in a
    // multi-client queue takes 10 + 5 + 2 + 1 = 18.
    return NetDef_BodyLength(e, length) + 5 + LengthBytes(e.flags) + (q->multi ? 1 : 0);
}

void NetQ_CPuts(NetQ* q, const void* src, uint32_t n) {
    const uint8_t* s = static_cast<const uint8_t*>(src);
    while (n > 0) {
        uint32_t at = q->cursor & q->mask;
        // A copy is split at the buffer's end: in a ring of 1024, 10 bytes at position 1020 go as
        // 4 and then 6. Only the cursor moves; head and tail are the caller's.
        uint32_t run = std::min<uint32_t>(n, uint32_t(q->size) - at);
        std::memcpy(q->data + at, s, run);
        s += run;
        n -= run;
        q->cursor += run;
    }
}

void NetQ_CGets(NetQ* q, void* dst, uint32_t n) {
    uint8_t* d = static_cast<uint8_t*>(dst);
    while (n > 0) {
        uint32_t at = q->cursor & q->mask;
        uint32_t run = std::min<uint32_t>(n, uint32_t(q->size) - at);
        // A null destination just moves the cursor on, which is how NetQ_SkipMsgBody drops a body.
        if (d) {
            std::memcpy(d, q->data + at, run);
            d += run;
        }
        n -= run;
        q->cursor += run;
    }
}

int NetQ_PutMsg(NetQ* q, int client, int type, int32_t time, const void* body, int length) {
    if (!q->data) {
        return 0;
    }
    const int size = NetQ_PLenMsg(q, type, length);
    // Nothing has been changed yet, so after a failure NetQueue_Put can make room and try again.
    if (size < 0 || NetQ_Free(q) < size) {
        return 0;
    }
    const NetTypeMsg& e = (*q->types)[type];
    const int bodyLen = NetDef_BodyLength(e, length);
    if (e.flags & NTF_QueueFront) {
        // The tail steps back and the record is written in front of the oldest one, so it is the
        // next to be read.
        q->tail -= uint32_t(size);
        q->cursor = q->tail;
    } else {
        q->cursor = q->head;
        q->head += uint32_t(size);
    }
    uint8_t hdr[8];
    int n = 0;
    if (q->multi) {
        hdr[n++] = uint8_t(client);
    }
    hdr[n++] = uint8_t(type);
    if (LengthBytes(e.flags) == 1) {
        hdr[n++] = uint8_t(bodyLen);
    } else if (LengthBytes(e.flags) == 2) {
        PutU16(hdr + n, uint16_t(bodyLen));
        n += 2;
    }
    PutI32(hdr + n, time);
    n += 4;
    NetQ_CPuts(q, hdr, uint32_t(n));
    if (bodyLen > 0) {
        if (body) {
            NetQ_CPuts(q, body, uint32_t(bodyLen));
        } else {
            // The record's size is already fixed, so a missing body is written as zeros; the ring
            // would otherwise hand out old bytes.
            std::vector<uint8_t> zeros(size_t(bodyLen), 0);
            NetQ_CPuts(q, zeros.data(), uint32_t(bodyLen));
        }
    }
    // Added up in 32 bits and then capped, so a full 65536-byte count would show as 65535 rather
    // than wrap to 0.
    uint32_t cur = uint32_t(q->stat.curBytes) + uint32_t(size);
    q->stat.curBytes = uint16_t(std::min<uint32_t>(cur, 0xFFFF));
    q->stat.curCount++;
    q->stat.peakBytes = std::max(q->stat.peakBytes, q->stat.curBytes);
    q->stat.peakCount = std::max(q->stat.peakCount, q->stat.curCount);
    return 1;
}

int NetQ_CGetMsgHdr(NetQ* q, NetMsgHeader* h) {
    if (!q->data || q->cursor == q->head) {
        return 0;
    }
    uint8_t b[8];
    uint32_t avail = q->head - q->cursor;
    // A cursor past the head makes the unsigned difference huge, so this test catches it too.
    if (avail > uint32_t(q->size)) {
        Corrupt(q);
        return 0;
    }
    const uint32_t first = q->multi ? 2u : 1u;
    if (avail < first) {
        Corrupt(q);
        return 0;
    }
    NetQ_CGets(q, b, first);
    h->client = q->multi ? b[0] : 0;
    h->type = b[first - 1];
    const NetTypeMsg& e = (*q->types)[h->type];
    const uint32_t lb = uint32_t(LengthBytes(e.flags));
    // An undefined type has no known layout. The remaining bytes are checked before each read,
    // first for the header and below for the body.
    if (e.flags == -1 || avail < first + lb + 4) {
        Corrupt(q);
        return 0;
    }
    NetQ_CGets(q, b, lb + 4);
    h->length = lb == 0 ? e.length : lb == 1 ? b[0] : GetU16(b);
    h->time = GetI32(b + lb);
    if (avail < first + lb + 4 + h->length) {
        Corrupt(q);
        return 0;
    }
    return 1;
}

int NetQ_GetMsgHdr(NetQ* q, NetMsgHeader* h) {
    // Only the cursor moves, so the message stays queued and its header can be read again until
    // NetQ_GetMsgBody moves the tail.
    q->cursor = q->tail;
    return NetQ_CGetMsgHdr(q, h);
}

void NetQ_CSkipMsgBody(NetQ* q, const NetMsgHeader* h) {
    q->cursor += h->length;
}

void NetQ_GetMsgBody(NetQ* q, const NetMsgHeader* h, void* buffer) {
    NetQ_CGets(q, buffer, h->length);
    // Needs the cursor where NetQ_GetMsgHdr left it: from the tail to here is then the whole
    // record, header included.
    const uint32_t size = q->cursor - q->tail;
    q->tail = q->cursor;
    q->stat.bytes += int32_t(size);
    q->stat.count++;
    LowerCurrent(q, size);
}

void NetQ_SkipMsgBody(NetQ* q, const NetMsgHeader* h) {
    NetQ_GetMsgBody(q, h, nullptr);
}

void NetQ_Remove(NetQ* q, uint32_t position, uint32_t length) {
    // Moves every later byte down over the gap. With position 10, length 8 and head 30, bytes 18
    // to 29 go to 10 to 21 and the head becomes 22. The cursor is not adjusted.
    for (uint32_t p = position; p + length != q->head; p++) {
        q->data[p & q->mask] = q->data[(p + length) & q->mask];
    }
    q->head -= length;
    q->stat.bytes2 += int32_t(length);
    q->stat.count2++;
    LowerCurrent(q, length);
}

int RemoveQueueMessage(NetQ* q, int client, int type) {
    NetMsgHeader h;
    q->cursor = q->tail;
    while (true) {
        // Remembers where the record begins, since reading its header and skipping its body move
        // the cursor past it.
        const uint32_t start = q->cursor;
        if (!NetQ_CGetMsgHdr(q, &h)) {
            return 0;
        }
        NetQ_CSkipMsgBody(q, &h);
        if (h.client == client && h.type == type) {
            NetQ_Remove(q, start, q->cursor - start);
            return 1;
        }
    }
}

int RemoveQueueMessages(NetQ* q, int priority, int needed) {
    int d = 0;
    while (d <= priority) {
        // Each pass drops the messages of level d and notes the lowest level above it. For
        // priority 3 with levels 0 and 2 queued, d goes 0, 2, 4 and the loop ends.
        int nextLevel = priority + 1;
        NetMsgHeader h;
        q->cursor = q->tail;
        while (true) {
            const uint32_t start = q->cursor;
            if (!NetQ_CGetMsgHdr(q, &h)) {
                break;
            }
            NetQ_CSkipMsgBody(q, &h);
            const int32_t f = (*q->types)[h.type].flags;
            if (f & NTF_Guaranteed) {
                continue;
            }
            const int p = f & NTF_Priority;
            if (p == d) {
                NetQ_Remove(q, start, q->cursor - start);
                // The next record has slid down to this place, so the walk goes on from here.
                q->cursor = start;
                if (NetQ_Free(q) > needed) {
                    return 1;
                }
            } else if (p > d && p < nextLevel) {
                nextLevel = p;
            }
        }
        d = nextLevel;
    }
    // What was dropped on the way stays dropped, even though the room did not suffice.
    return 0;
}

int NetQueue_Put(NetQ* q, int client, int type, int32_t time, const void* body, int length) {
    if (!q->data) {
        return 0;
    }
    const int32_t f = (*q->types)[type & 0xFF].flags;
    if (f != -1 && (f & NTF_LatestOnly)) {
        // The older message of this client and type goes first, whether or not the new one then
        // fits.
        RemoveQueueMessage(q, client, type);
    }
    if (NetQ_PutMsg(q, client, type, time, body, length)) {
        return 1;
    }
    const int size = NetQ_PLenMsg(q, type, length);
    if (size < 0) {
        return 0;
    }
    NetSetResult(1);
    // Only messages up to the new one's own priority may be dropped for it. Result 1 stays set
    // even when that makes room.
    if (RemoveQueueMessages(q, PriorityOf(f), size)) {
        return NetQ_PutMsg(q, client, type, time, body, length);
    }
    if (f & NTF_Guaranteed) {
        NetSetResult(-2);
    }
    return 0;
}

int NetQueue_Get(NetQ* q, NetMsgHeader* h, void* buffer, int size) {
    if (!NetQ_GetMsgHdr(q, h)) {
        // A result of -100 is kept, so that a corrupt queue is not reported as merely empty.
        if (NC().lastResult != -100) {
            NetSetResult(4);
        }
        return 0;
    }
    if (size < h->length) {
        NetSetResult(-1);
        // The message stays queued, as the tail has not moved; the caller learns the length it
        // needs and can ask again.
        return h->length;
    }
    NetQ_GetMsgBody(q, h, buffer);
    return 1;
}

void NetQueue_RemG(NetQ* q, int client) {
    NetMsgHeader h;
    q->cursor = q->tail;
    while (true) {
        const uint32_t start = q->cursor;
        if (!NetQ_CGetMsgHdr(q, &h)) {
            return;
        }
        NetQ_CSkipMsgBody(q, &h);
        // Removes one client's guaranteed messages; types from 242 up are kept, among them the
        // leave message, 245.
        if (h.client == client && h.type < 242 && ((*q->types)[h.type].flags & NTF_Guaranteed)) {
            NetQ_Remove(q, start, q->cursor - start);
            q->cursor = start;
        }
    }
}

void NetQueue_ResetTime(NetQ* q, int32_t delta) {
    NetMsgHeader h;
    q->cursor = q->tail;
    while (true) {
        if (!NetQ_CGetMsgHdr(q, &h)) {
            return;
        }
        uint8_t t[4];
        // The time is the last part of the header, so it lies four bytes back whether or not
        // length bytes precede it. Writing it puts the cursor at the body again.
        q->cursor -= 4;
        // Added as unsigned, so an overflowing time wraps round instead of being undefined.
        PutI32(t, int32_t(uint32_t(h.time) + uint32_t(delta)));
        NetQ_CPuts(q, t, 4);
        NetQ_CSkipMsgBody(q, &h);
    }
}
