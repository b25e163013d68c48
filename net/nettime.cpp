// Clock synchronisation and flow control: probes, pings, drift, clock epochs and resets.
#include "net/net.h"

#include "common/bytes.h"

#include <algorithm>

namespace {

// Keeps a client's clock in step with its server and sizes send queues by the measured delay. A
// client sends probes until syncState has counted down to 0, then sets its clock by the quickest
// answer and takes over the server's epoch, which tells stamps of one clock setting from those of
// another. The putting calls add clockOffset to a block's time, and NetTime_BlockGetted takes it
// off again and measures the delay. Pings carry that delay to the other side for drift correction
// and flow control. A server clock reset starts a new epoch and a new synchronisation.
constexpr int32_t kDriftInterval = 182;
constexpr int32_t kPingInterval = 51;
constexpr int32_t kFlowBudgetCap = 110;
constexpr uint8_t kSyncSteps = 6;
constexpr int32_t kProbeUsable = 20000;

void SetTicks(uint32_t value) {
    NetContext& n = NC();
    if (n.setTicks) {
        n.setTicks(value);
    } else if (n.ticks) {
        n.ticks->store(value, std::memory_order_relaxed);
    }
}

void ShiftBlocks(NetBlock* list, int32_t d) {
    for (; list; list = list->next) {
        list->time = NetAdd(list->time, d);
    }
}

void ShiftRingSendTimes(NetClient& c, int32_t d) {
    for (NetBlock* b = c.gFirst; b; b = b->next) {
        b->sendTime = NetAdd(b->sendTime, d);
        if (b == c.gLast) {
            break;
        }
    }
}

// Puts a 251 when the last one is old or the delay moved enough since.
void PingIfDue(int client) {
    NetClient& c = NC().clients[size_t(client)];
    if (!c.putQ.data) {
        return;
    }
    // pingSmooth is in tenths of a tick; the message has one byte of whole ticks, hence the cap at
    // 255.
    const int32_t current = std::min(c.pingSmooth / 10, 255);
    if (NetSince(c.pingTime) <= kPingInterval && !IsBigChanges(c.pingLast, current)) {
        return;
    }
    const uint8_t body = uint8_t(current);
    NetQueue_Put(&c.putQ, client, NetMsg_Ping, NetNow(), &body, 1);
    c.pingLast = current;
    c.pingTime = NetNow();
}

// Delay estimates (tenths of a tick) stay between 0 and the driver's time-out: a peer's stamps
// can say anything, and a delay beyond the time-out means nothing more than the time-out.
int32_t DelayTenths(int64_t tenths, const NetDriver* d) {
    const int64_t cap = int64_t(d ? d->timeout : 1091) * 10;
    return int32_t(std::clamp<int64_t>(tenths, 0, cap));
}

// Follows a longer delay at once and a shorter one slowly. With pingPeer at 200, a value of 30
// ticks gives 300, while 10 ticks gives 140 + 30 = 170.
void UpdatePeer(NetClient& c, int32_t value) {
    c.pingPeer = value * 10 > c.pingPeer ? value * 10 : c.pingPeer * 7 / 10 + value * 3;
}

void EndClientSync(NetBlock* current) {
    NetContext& n = NC();
    NetClient& c = n.clients[0];
    // Replies are stored from the last record down: the scan goes in the order they came, so
    // that of equal round trips the earliest wins, and with none usable the first reply is taken.
    size_t best = n.probes.size() - 1;
    int32_t bestTrip = kProbeUsable;
    for (size_t i = n.probes.size(); i-- > 0;) {
        const int32_t trip = NetDiff(n.probes[i].received, n.probes[i].sent);
        if (trip >= 0 && trip < bestTrip) {
            bestTrip = trip;
            best = i;
        }
    }
    const NetContext::Probe& p = n.probes[best];
    const int32_t half = std::max(0, NetDiff(p.received, p.sent)) / 2;
    const int32_t old = NetNow();
    // The server's stamp is taken to be half a trip old on arrival. Sent at 100, answered with 505
    // and received at 110: half is 5 and the correction 505 - 5 - 100 = 400, so a clock that now
    // reads 112 becomes 512.
    const int32_t now = NetAdd(old, NetDiff(NetDiff(p.server, half), p.sent));
    SetTicks(uint32_t(now));
    n.epoch = uint8_t(n.syncEpoch & NBK_Epoch);
    c.clockOffset = 0;
    n.driftCarry = 0;
    c.pingSmooth = c.pingPeer = DelayTenths(int64_t(half) * 10, c.driver);
    c.pingLast = c.pingSmooth / 10;
    n.lastDrift = c.pingTime = now;
    uint8_t body[8];
    PutU32(body, uint32_t(old));
    PutU32(body + 4, uint32_t(now));
    NetQueue_Put(&n.clientQ, 0, NetMsg_TimeSynced, now, body, 8);

    // Times kept under the old clock move by the same step, so that their ages stay what they
    // were; a time left out would look far too old or lie in the future.
    const int32_t d = NetDiff(now, old);
    c.lastSend = NetAdd(c.lastSend, d);
    c.lastRecv = NetAdd(c.lastRecv, d);
    c.grLastNak = NetAdd(c.grLastNak, d);
    ShiftBlocks(c.rList, d);
    ShiftBlocks(c.grList, d);
    if (current) {
        current->time = NetAdd(current->time, d);
    }
    ShiftRingSendTimes(c, d);
    NetQueue_ResetTime(&c.putQ, d);
    NetQueue_ResetTime(&n.clientQ, d);
    NetLow_SealGBlock(0);
    SetFlowControl(0);
}

void StartClientResync(uint8_t epoch) {
    NetContext& n = NC();
    n.clients[0].syncState = kSyncSteps;
    n.syncEpoch = epoch;
}

// The server's test whether a client finished its synchronisation.
void CheckEndSync(const NetBlock* b) {
    NetContext& n = NC();
    NetClient& c = n.clients[b->client];
    // A client puts the server's epoch on its blocks only after it has set its clock, so a
    // matching epoch is the sign that its stamps can be compared.
    if (c.syncState == 0 || (b->kind & NBK_Epoch) != (n.epoch & NBK_Epoch)) {
        return;
    }
    c.syncState = 0;
    const int32_t now = NetNow();
    const int32_t d = std::clamp(NetDiff(now, b->time), 0, b->driver->timeout);
    c.pingTime = now;
    c.pingSmooth = c.pingPeer = d * 10;
    c.pingLast = d;
    SetFlowControl(b->client);
    NetQueue_Put(&n.serverQ, b->client, NetMsg_TimeSynced, now, nullptr, 0);
}

void MsgSyncTimer(int client, NetBlock* b, const uint8_t* body, const NetMsgHeader* h) {
    NetContext& n = NC();
    if (h->length < 9) {
        return;
    }
    if (NetServing()) {
        NetClient& c = n.clients[size_t(client)];
        if (c.syncState == 0 || !c.putQ.data) {
            return;
        }
        uint8_t reply[9];
        std::copy(body, body + 9, reply);
        PutU32(reply + 5, uint32_t(NetNow()));
        NetQueue_Put(&c.putQ, client, NetMsg_SyncTimer, NetNow(), reply, 9);
        return;
    }
    NetClient& c = n.clients[0];
    if (n.role != NetRole_Client || c.syncState == 0) {
        return;
    }
    const uint8_t epoch = uint8_t(b->kind & NBK_Epoch);
    // Replies of two epochs come from different clock settings and can't be mixed: the count
    // starts over and this reply is not stored. The value -1 accepts the first epoch that comes.
    if (n.syncEpoch >= 0 && n.syncEpoch != epoch) {
        StartClientResync(epoch);
        return;
    }
    n.syncEpoch = epoch;
    // The slot goes by the order of replies, not by the index in the body; sent is taken from the
    // reply, so an answer to an earlier probe still gives its own round trip.
    NetContext::Probe& p = n.probes[size_t(c.syncState - 1)];
    p.index = body[0];
    p.sent = GetI32(body + 1);
    p.server = GetI32(body + 5);
    p.received = NetNow();
    if (--c.syncState == 0) {
        EndClientSync(b);
    }
}

void MsgPing(int client, const NetBlock* b, const uint8_t* body, const NetMsgHeader* h) {
    NetContext& n = NC();
    if (h->length < 1) {
        return;
    }
    const int32_t value = body[0];
    if (NetServing()) {
        NetClient& c = n.clients[size_t(client)];
        if (c.syncState == 0) {
            UpdatePeer(c, value);
            SetFlowControl(client);
        }
        return;
    }
    if (n.role != NetRole_Client || n.syncEpoch != (b->kind & NBK_Epoch)) {
        return;
    }
    NetClient& c = n.clients[0];
    UpdatePeer(c, value);
    SetFlowControl(0);
    if (NetSince(n.lastDrift) <= kDriftInterval) {
        return;
    }
    // The one-way delay is taken as the mean of both directions, and e is how far the peer's
    // figure is from it, in ticks. With 10 at the peer and 50 here, e is 30 - 10 = 20, and
    // clockOffset falls by a tenth of it, 2. That makes incoming stamps look younger and outgoing
    // ones older.
    const int32_t e = (c.pingPeer / 10 + c.pingSmooth / 10) / 2 + n.driftCarry * 9 / 10 - c.pingPeer / 10;
    if (e / 10 != 0) {
        c.clockOffset = NetDiff(c.clockOffset, e / 10);
        // The rest is carried to the next round, where nine tenths of it count: an e of 25 moves
        // the offset by 2 and keeps 5, which then adds 4.
        n.driftCarry = e % 10;
    } else {
        n.driftCarry = e;
    }
    n.lastDrift = NetNow();
}

} // namespace

void NetTime_Begin() {
    NetContext& n = NC();
    n.syncEpoch = -1;
    n.probes = {};
    n.lastDrift = n.driftCarry = 0;
}

void Net_SetTickSetter(void (*setTicks)(uint32_t)) {
    NC().setTicks = setTicks;
}

bool IsBigChanges(int32_t lastSent, int32_t current) {
    if (lastSent < 2 && current < 2) {
        return false;
    }
    // Small changes lie above two thirds and below five quarters of the last sent value: after 20,
    // the values 14 to 24 are small, 13 and 25 big.
    return !(current * 4 < lastSent * 5 && lastSent * 2 < current * 3);
}

void NetTime_BeginSync(int client) {
    NetContext& n = NC();
    if (NetServing()) {
        n.clients[size_t(client)].syncState = kSyncSteps;
        return;
    }
    n.clients[0].syncState = kSyncSteps;
    n.syncEpoch = -1;
    n.epoch = 0;
}

void NetTime_Exec() {
    NetContext& n = NC();
    if (n.role == NetRole_Client) {
        NetClient& c = n.clients[0];
        if (c.state == NetClient_Free || !c.putQ.data) {
            return;
        }
        if (c.syncState != 0) {
            NetContext::Probe& p = n.probes[size_t(c.syncState - 1)];
            p.index = uint8_t(c.syncState - 1);
            p.sent = NetNow();
            p.server = 0;
            p.received = NetAdd(p.sent, kProbeUsable); // no answer yet: never the best
            uint8_t body[9] = {};
            body[0] = p.index;
            PutI32(body + 1, p.sent);
            NetQueue_Put(&c.putQ, 0, NetMsg_SyncTimer, NetNow(), body, 9);
            return;
        }
        PingIfDue(0);
        return;
    }
    if (!NetServing()) {
        return;
    }
    for (int i = NetRole_FirstRemote(n.role); i < n.maxClients; i++) {
        const NetClient& c = n.clients[size_t(i)];
        if (c.state != NetClient_Free && c.state != NetClient_Connecting && c.syncState == 0) {
            PingIfDue(i);
        }
    }
}

void NetTime_Msg(int client, const NetBlock* b, const uint8_t* body, const NetMsgHeader* h) {
    if (client < 0 || client >= kNetMaxClients) {
        return;
    }
    if (h->type == NetMsg_SyncTimer) {
        // the block being read is the transport's own: a clock change moves its time too
        MsgSyncTimer(client, const_cast<NetBlock*>(b), body, h);
    } else if (h->type == NetMsg_Ping) {
        MsgPing(client, b, body, h);
    }
}

void NetTime_BlockGetted(NetBlock* b, int late) {
    NetContext& n = NC();
    // only a client or a server has a clock to keep in step with the blocks
    if (n.role < NetRole_Connecting || n.role > NetRole_ServerPlaying) {
        return;
    }
    NetClient& c = n.clients[b->client];
    const uint8_t epoch = uint8_t(b->kind & NBK_Epoch);
    if (!late) {
        if (NetServing()) {
            CheckEndSync(b);
        } else if (n.role == NetRole_Client && c.syncState == 0 && epoch != (n.epoch & NBK_Epoch)) {
            StartClientResync(epoch);
        }
    }
    const int32_t now = NetNow();
    if (epoch != (n.epoch & NBK_Epoch)) {
        // Stamps of two epochs can't be compared, so the block is taken to be transit ticks old
        // and does not touch the estimates.
        b->time = NetDiff(now, b->driver->transit);
        return;
    }
    b->time = NetDiff(b->time, c.clockOffset);
    const int32_t ahead = NetDiff(b->time, now);
    // No block can come from the future, so the offset grows until the stamp fits. At now 1000
    // with offset 5, a stamp of 1012 gives 1007; the offset becomes 12 and the time 1000.
    if (ahead > 0) {
        c.clockOffset = NetAdd(c.clockOffset, ahead);
        b->time = now;
    }
    const int64_t delay = std::clamp(NetDiff(now, b->time), 0, b->driver->timeout);
    // Quick up and slow down, as in UpdatePeer: from 200, a delay of 10 gives 180 + 10 = 190.
    // Guaranteed and late blocks are left out.
    if (!(b->kind & NBK_Guaranteed) && !late) {
        const int64_t smooth =
            delay * 10 > c.pingSmooth ? delay * 10 : int64_t(c.pingSmooth) * 9 / 10 + delay;
        c.pingSmooth = DelayTenths(smooth, b->driver);
    }
}

void NetTime_BlockPutting(NetBlock* b) {
    NetContext& n = NC();
    b->kind = uint8_t((b->kind & ~NBK_Epoch) | (n.epoch & NBK_Epoch));
    b->time = NetAdd(b->time, n.clients[b->client].clockOffset);
}

// The epoch already in the block is kept, unlike in NetTime_BlockPutting; clockOffset belongs to
// the current epoch, so a block of another one keeps its time.
void NetTime_GBlockPutting(NetBlock* b) {
    NetContext& n = NC();
    if ((b->kind & NBK_Epoch) == (n.epoch & NBK_Epoch)) {
        b->time = NetAdd(b->time, n.clients[b->client].clockOffset);
    }
}

void SetFlowControl(int client) {
    NetClient& c = NC().clients[size_t(client)];
    c.flowBudget = std::min(kFlowBudgetCap, c.pingPeer);
    if (c.flowCarry > c.flowBudget) {
        c.flowCarry = c.flowBudget;
    }
    if (!c.putQ.data) {
        return;
    }
    // A slow peer gets a shorter queue, in inverse proportion: a size of 4096 at a pingPeer of 72
    // shrinks to 2048, at 720 to the floor of 256. The test also keeps 0 out of the division.
    if (c.pingPeer < 37) {
        c.putQ.capacity = c.putQ.size;
    } else {
        c.putQ.capacity = std::max(256, c.putQ.size * 36 / c.pingPeer);
    }
}

int NetS_TimerReseted(uint32_t oldTime, uint32_t newTime) {
    NetContext& n = NC();
    std::lock_guard guard(n.lock);
    const int32_t d = NetDiff(int32_t(newTime), int32_t(oldTime));
    if (!n.begun) {
        NetSetResult(-3);
        return 0;
    }
    if (n.role == NetRole_Local) {
        NetSetResult(0);
        return 1;
    }
    if (!NetRole_Serves(n.role)) {
        NetSetResult(-4);
        return 0;
    }
    NetSetResult(0);
    if (n.role == NetRole_ServerPlaying) {
        NetQueue_ResetTime(&n.clientQ, d);
    }
    // Epochs go round from 1 to 7, so 3 is followed by 4 and 7 by 1. Clients see the change in the
    // blocks they get and synchronise again.
    n.epoch = uint8_t(n.epoch % 7 + 1);
    bool any = false;
    for (int i = NetRole_FirstRemote(n.role); i < n.maxClients; i++) {
        NetClient& c = n.clients[size_t(i)];
        if (c.state == NetClient_Free) {
            continue;
        }
        any = true;
        c.syncState = kSyncSteps;
        c.clockOffset = 0;
        c.pingTime = 0;
        // From 5000 back to 200, d is -4800: a time of 4990 becomes 190, still 10 ticks ago.
        c.lastSend = NetAdd(c.lastSend, d);
        c.lastRecv = NetAdd(c.lastRecv, d);
        c.grLastNak = NetAdd(c.grLastNak, d);
        c.acceptSent = NetAdd(c.acceptSent, d);
        ShiftBlocks(c.grList, d);
        ShiftRingSendTimes(c, d);
        NetQueue_ResetTime(&c.putQ, d);
        NetLow_SealGBlock(i);
    }
    if (any) {
        NetQueue_ResetTime(&n.serverQ, d);
    }
    return 1;
}
