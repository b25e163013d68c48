// Clock hooks of the transport: block time stamps, delay estimates and flow control.
// The clock synchronisation itself (probes, pings, drift, clock resets) builds on these.
#include "net/net.h"

#include <algorithm>

namespace {
constexpr int32_t kFlowBudgetCap = 110;
} // namespace

void NetTime_Begin() {}

void NetTime_BeginSync(int client) {
    NetContext& n = NC();
    if (n.role == 4 || n.role == 5) {
        n.clients[size_t(client)].syncState = 6;
        return;
    }
    n.clients[0].syncState = 6;
    n.epoch = 0;
}

// Probes and pings are sent by the clock synchronisation (not yet built).
void NetTime_Exec() {}

// Replies to probes and pings arrive here; without the clock synchronisation they are dropped.
void NetTime_Msg(int, const NetBlock*, const uint8_t*, const NetMsgHeader*) {}

void NetTime_BlockGetted(NetBlock* b, int late) {
    NetContext& n = NC();
    if (n.role < 2 || n.role > 5) {
        return;
    }
    NetClient& c = n.clients[b->client];
    const int32_t now = NetNow();
    if ((b->kind & NBK_Epoch) != (n.epoch & NBK_Epoch)) {
        b->time = NetDiff(now, b->driver->transit);
        return;
    }
    b->time = NetDiff(b->time, c.clockOffset);
    const int32_t ahead = NetDiff(b->time, now);
    if (ahead > 0) {
        c.clockOffset = NetAdd(c.clockOffset, ahead);
        b->time = now;
    }
    // a peer's stamp may lie anywhere: a delay beyond the time-out means nothing more
    const int32_t delay = std::min(NetDiff(now, b->time), b->driver->timeout);
    if (!(b->kind & NBK_Guaranteed) && !late) {
        c.pingSmooth = delay * 10 > c.pingSmooth ? delay * 10 : c.pingSmooth * 9 / 10 + delay;
    }
}

void NetTime_BlockPutting(NetBlock* b) {
    NetContext& n = NC();
    b->kind = uint8_t((b->kind & ~NBK_Epoch) | (n.epoch & NBK_Epoch));
    b->time = NetAdd(b->time, n.clients[b->client].clockOffset);
}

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
    if (c.pingPeer < 37) {
        c.putQ.capacity = c.putQ.size;
    } else {
        c.putQ.capacity = std::max(256, c.putQ.size * 36 / c.pingPeer);
    }
}

// The server's clock reset moves every client to a new clock epoch; that resynchronisation
// belongs to the clock synchronisation. Until it exists only the local role accepts it.
int NetS_TimerReseted(uint32_t, uint32_t) {
    std::lock_guard guard(NC().lock);
    if (NC().role == 1) {
        NetSetResult(0);
        return 1;
    }
    NetSetResult(-4);
    return 0;
}
