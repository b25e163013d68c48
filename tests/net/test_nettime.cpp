// Clock synchronisation arithmetic with round trips and delays that are not zero: the probe
// choice, delay smoothing, pings and flow control, drift correction, the big-change test, clock
// resets and their epochs, and stamps from a hostile peer. One transport context talks to a peer
// that the test plays by putting datagrams on the link; every expected value is worked out by hand
// from the rules.
#include "tests/net/nettest.h"

#include "common/bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>

namespace {

constexpr uint16_t kServerAddr = 1, kClientAddr = 100;

// The context under test and the peer the test plays.
struct Played {
    std::atomic<uint32_t> ticks{2000};
    MemLink* link = MemLink_New(MemLinkParams{}, &ticks);
    NetContext* ctx = Net_NewContext();
    bool server = false;
    int slot = 0;
    uint16_t seq = 0;

    Played() {
        Net_SetContext(ctx);
        Net_Begin(16, &ticks, 100, "K.U.V.", TestTypes);
    }
    ~Played() {
        Net_DeleteContext(ctx);
        Net_SetContext(nullptr);
        MemLink_Delete(link);
    }
    Played(const Played&) = delete;
    Played& operator=(const Played&) = delete;

    // A client just accepted by a server at kServerAddr: role 3, synchronising.
    void BeClient() {
        MemLink_Install(link, NetDrv_UDP, kClientAddr, kServerAddr);
        ASSERT_EQ(Net_ExecCmd(NetCmd_Client, NetDrv_UDP), 1);
        ClientTakeAccept(1, 0, "host", "level", 2, 16, MemLink_Address(kServerAddr));
        ASSERT_EQ(Net_State(), NetRole_Client);
    }
    // A server (role 4) with a connecting client at kClientAddr.
    void BeServer() {
        server = true;
        MemLink_Install(link, NetDrv_UDP, kServerAddr, kServerAddr);
        ASSERT_EQ(Net_ExecCmd(NetCmd_ServerOnly, NetDrv_UDP), 1);
        slot = ConnectAcceptClient(NetDrv_ByBit(NetDrv_UDP), MemLink_Address(kClientAddr));
        ASSERT_GE(slot, 0);
    }
    NetClient& Peer() { return ctx->clients[size_t(server ? slot : 0)]; }

    // An ordinary block from the played peer, stamped with `time` in the given epoch; the
    // context then runs one transport step at the current tick.
    void Block(uint8_t epoch, int32_t time, const std::vector<uint8_t>& payload) {
        std::vector<uint8_t> d(kMemLinkHeader);
        d[0] = epoch;
        PutU16(&d[1], seq++);
        PutI32(&d[3], time);
        d.insert(d.end(), payload.begin(), payload.end());
        MemLink_Inject(link, server ? kClientAddr : kServerAddr, server ? kServerAddr : kClientAddr, d.data(),
                       d.size());
        Net_SetContext(ctx);
        Net_Exec();
    }
    // A block whose delay, once the context's clock offset is taken off, comes out as `delay`.
    void BlockWithDelay(uint8_t epoch, int32_t delay, const std::vector<uint8_t>& payload) {
        Block(epoch, int32_t(ticks.load()) - delay + Peer().clockOffset, payload);
    }
    int32_t Now() const { return int32_t(ticks.load()); }
};

std::vector<uint8_t> SyncReply(uint8_t index, int32_t sent, int32_t serverTime) {
    std::vector<uint8_t> m = {NetMsg_SyncTimer, index, 0, 0, 0, 0, 0, 0, 0, 0};
    PutI32(&m[2], sent);
    PutI32(&m[6], serverTime);
    return m;
}

std::vector<uint8_t> Ping(uint8_t value) {
    return {NetMsg_Ping, value};
}

std::vector<uint8_t> TimeCat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

const std::vector<uint8_t> kFixed8 = {T_Fixed8, 1, 2, 3, 4, 5, 6, 7, 8};

// The client answers six probes; reply k arrives at 2000 + 10k with round trip trips[k] and the
// server's clock reading server[k].
void Synchronise(Played& p, uint8_t epoch, const std::array<int32_t, 6>& trips,
                 const std::array<int32_t, 6>& server) {
    for (int k = 0; k < 6; k++) {
        p.ticks = uint32_t(2000 + 10 * k);
        p.Block(epoch, 0, SyncReply(uint8_t(5 - k), p.Now() - trips[size_t(k)], server[size_t(k)]));
    }
}

// The 250 a client's application receives: (old, new) tick counts.
bool TimeSynced(uint32_t* oldTime, uint32_t* newTime) {
    NetMsgHeader h;
    uint8_t buf[600];
    while (NetC_Get(&h, buf, sizeof(buf))) {
        if (h.type == NetMsg_TimeSynced && h.length == 8) {
            *oldTime = GetU32(buf);
            *newTime = GetU32(buf + 4);
            return true;
        }
    }
    return false;
}

TEST(NetClock, TheShortestRoundTripSetsTheClock) {
    Played p;
    p.BeClient();
    // Round trips 8, 6, 6, 9, 12, 7: the second reply is the first of the two shortest.
    const std::array<int32_t, 6> server = {50000, 50100, 50200, 50300, 50400, 50500};
    Synchronise(p, 3, {8, 6, 6, 9, 12, 7}, server);
    // half = 3; the second reply was sent at 2010 - 6 = 2004 and read at the server as 50100;
    // the sixth reply came at 2050: new = 2050 + (50100 - 3 - 2004) = 50143 (the third
    // reply would give 2050 + (50200 - 3 - 2014) = 50233).
    EXPECT_EQ(p.ticks.load(), 50143u);
    uint32_t oldTime = 0, newTime = 0;
    ASSERT_TRUE(TimeSynced(&oldTime, &newTime));
    EXPECT_EQ(oldTime, 2050u);
    EXPECT_EQ(newTime, 50143u);
    NetClient& c = p.Peer();
    EXPECT_EQ(c.syncState, 0);
    EXPECT_EQ(p.ctx->epoch, 3) << "the server's epoch is taken";
    EXPECT_EQ(c.clockOffset, 0);
    EXPECT_EQ(c.pingSmooth, 30) << "half the round trip, in tenths";
    EXPECT_EQ(c.pingPeer, 30);
    EXPECT_EQ(c.pingLast, 3);
    EXPECT_EQ(p.ctx->lastDrift, 50143);
    EXPECT_EQ(c.pingTime, 50143);
    EXPECT_EQ(c.lastRecv, 50143) << "stored times move with the clock";
}

TEST(NetClock, WithoutAUsableProbeTheFirstReplyCounts) {
    Played p;
    p.BeClient();
    const std::array<int32_t, 6> server = {90000, 90100, 90200, 90300, 90400, 90500};
    Synchronise(p, 2, {30000, 20000, 25000, 20001, 40000, 22222}, server);
    // No round trip is below 20000: the first reply, sent at 2000 - 30000 = -28000; half = 15000;
    // new = 2050 + (90000 - 15000 - (-28000)) = 105050.
    EXPECT_EQ(p.ticks.load(), 105050u);
    // A delay beyond the time-out (1091 ticks) is taken as the time-out.
    EXPECT_EQ(p.Peer().pingSmooth, 10910);
    EXPECT_EQ(p.Peer().pingPeer, 10910);
    EXPECT_EQ(p.Peer().pingLast, 255) << "a ping went out at once, carrying the most it can";
}

TEST(NetClock, AnEpochChangeRestartsTheProbes) {
    Played p;
    p.BeClient();
    p.Block(3, 0, SyncReply(5, p.Now() - 4, 7000));
    p.Block(3, 0, SyncReply(4, p.Now() - 4, 7000));
    EXPECT_EQ(p.Peer().syncState, 4);
    p.Block(4, 0, SyncReply(3, p.Now() - 4, 7000));
    EXPECT_EQ(p.Peer().syncState, 6) << "a reply of another epoch starts again and is dropped";
    EXPECT_EQ(p.ctx->syncEpoch, 4);
    Synchronise(p, 4, {5, 5, 5, 5, 5, 5}, {60000, 60010, 60020, 60030, 60040, 60050});
    // half = 2; the first reply: new = 2050 + (60000 - 2 - 1995) = 60053.
    EXPECT_EQ(p.ticks.load(), 60053u);
    EXPECT_EQ(p.ctx->epoch, 4);
}

TEST(NetClock, ServerSmoothsTheDelayOfOrdinaryBlocks) {
    Played p;
    p.BeServer();
    NetClient& c = p.Peer();
    ASSERT_EQ(c.syncState, 6);
    // The first block in the server's epoch ends the synchronisation: delay 5.
    p.Block(1, p.Now() - 5, kFixed8);
    EXPECT_EQ(c.syncState, 0);
    EXPECT_EQ(c.pingPeer, 50);
    EXPECT_EQ(c.pingLast, 5);
    EXPECT_EQ(c.flowBudget, 50);
    EXPECT_EQ(c.putQ.capacity, 512 * 36 / 50);
    EXPECT_EQ(c.pingSmooth, 50) << "50 * 9 / 10 + 5";
    struct Row {
        int32_t delay, smooth;
    };
    // Above the old value the delay is taken, else old * 9 / 10 + delay.
    const Row rows[] = {{3, 48}, {8, 80}, {0, 72}, {0, 64}, {12, 120}, {2, 110}};
    for (const Row& r : rows) {
        p.ticks += 3;
        p.Block(1, p.Now() - r.delay, kFixed8);
        EXPECT_EQ(c.pingSmooth, r.smooth) << "delay " << r.delay;
    }
    // A block stamped 4 ticks ahead moves the clock offset; the delay is then 0 (110 -> 99), and
    // a block stamped "now" is 4 ticks late (99 -> 93).
    p.Block(1, p.Now() + 4, kFixed8);
    EXPECT_EQ(c.clockOffset, 4);
    EXPECT_EQ(c.pingSmooth, 99);
    p.Block(1, p.Now(), kFixed8);
    EXPECT_EQ(c.pingSmooth, 93);
    EXPECT_EQ(c.clockOffset, 4);
    // Blocks of another epoch leave it alone.
    p.Block(2, p.Now() - 50, kFixed8);
    EXPECT_EQ(c.pingSmooth, 93);
}

TEST(NetClock, PeerPingValuesSetTheBudgetAndTheQueueCapacity) {
    Played p;
    p.BeServer();
    NetClient& c = p.Peer();
    p.Block(1, p.Now(), kFixed8); // synchronised with delay 0
    ASSERT_EQ(c.pingPeer, 0);
    struct Row {
        uint8_t value;
        int32_t peer, budget, capacity;
    };
    // Above the old value value * 10 is taken, else old * 7 / 10 + value * 3. The budget is
    // at most 110; the capacity is 512 below 37, else 512 * 36 / peer but at least 256.
    const Row rows[] = {
        {2, 20, 20, 512},   {3, 30, 30, 512}, {1, 24, 24, 512},    {4, 40, 40, 460},
        {3, 37, 37, 498},   {3, 34, 34, 512}, {20, 200, 110, 256}, {9, 167, 110, 256},
        {0, 116, 110, 256}, {0, 81, 81, 256}, {0, 56, 56, 329},
    };
    for (const Row& r : rows) {
        p.ticks++;
        p.Block(1, p.Now(), TimeCat({kFixed8, Ping(r.value)}));
        EXPECT_EQ(c.pingPeer, r.peer) << "ping " << int(r.value);
        EXPECT_EQ(c.flowBudget, r.budget) << "ping " << int(r.value);
        EXPECT_EQ(c.putQ.capacity, r.capacity) << "ping " << int(r.value);
    }
    c.flowCarry = 500;
    SetFlowControl(p.slot);
    EXPECT_EQ(c.flowCarry, 56) << "the carry is held to the budget";
}

TEST(NetClock, ClientCorrectsItsDriftFromBothDelays) {
    Played p;
    p.BeClient();
    Synchronise(p, 5, {0, 0, 0, 0, 0, 0}, {9000, 9000, 9000, 9000, 9000, 9000});
    NetClient& c = p.Peer();
    ASSERT_EQ(c.pingSmooth, 0);
    // Blocks 30 ticks late: the smoothed delay becomes 300 and stays there (270 + 30).
    p.ticks += 10;
    p.BlockWithDelay(5, 30, kFixed8);
    ASSERT_EQ(c.pingSmooth, 300);
    struct Row {
        int32_t after; // ticks since the last correction
        uint8_t value;
        int32_t peer, offset, carry;
    };
    // e = (peer / 10 + smooth / 10) / 2 + carry * 9 / 10 - peer / 10:
    // (2 + 30) / 2 + 0 - 2 = 14 -> offset -1, carry 4; 16 + 3 - 2 = 17 -> -2, 7;
    // too soon: nothing; 16 + 6 - 2 = 20 -> -2, 0.
    const Row rows[] = {
        {183, 2, 20, -1, 4},
        {183, 2, 20, -2, 7},
        {182, 2, 20, -2, 7},
        {1, 2, 20, -4, 0},
    };
    for (const Row& r : rows) {
        p.ticks += uint32_t(r.after);
        p.BlockWithDelay(5, 30, Ping(r.value));
        EXPECT_EQ(c.pingSmooth, 300);
        EXPECT_EQ(c.pingPeer, r.peer);
        EXPECT_EQ(c.clockOffset, r.offset) << r.after << " ticks on";
        EXPECT_EQ(p.ctx->driftCarry, r.carry) << r.after << " ticks on";
    }
}

TEST(NetClock, DriftTheOtherWayIsCarriedTowardZero) {
    Played p;
    p.BeClient();
    Synchronise(p, 5, {0, 0, 0, 0, 0, 0}, {9000, 9000, 9000, 9000, 9000, 9000});
    NetClient& c = p.Peer();
    struct Row {
        int32_t offset, carry;
    };
    // Delay 2 (smooth 20), peer 200: e = (20 + 2) / 2 + carry * 9 / 10 - 20, divisions
    // truncating: -9 -> kept; 11 - 8 - 20 = -17 -> offset +1, carry -7; 11 - 6 - 20 = -15 -> +1, -5.
    const Row rows[] = {{0, -9}, {1, -7}, {2, -5}};
    for (const Row& r : rows) {
        p.ticks += 183;
        p.BlockWithDelay(5, 2, Ping(20));
        EXPECT_EQ(c.pingSmooth, 20);
        EXPECT_EQ(c.pingPeer, 200);
        EXPECT_EQ(c.clockOffset, r.offset);
        EXPECT_EQ(p.ctx->driftCarry, r.carry);
    }
}

TEST(NetClock, BigChanges) {
    struct Case {
        int32_t last, current;
        bool big;
    };
    // Not big: both below 2, or current strictly between two thirds and five quarters of last.
    const Case cases[] = {{0, 1, false},   {1, 0, false},  {0, 2, true},      {2, 0, true},    {2, 2, false},
                          {3, 2, true},    {4, 5, true},   {4, 4, false},     {12, 9, false},  {12, 8, true},
                          {12, 14, false}, {12, 15, true}, {255, 200, false}, {255, 170, true}};
    for (const Case& k : cases) {
        EXPECT_EQ(IsBigChanges(k.last, k.current), k.big) << k.last << " -> " << k.current;
    }
}

TEST(NetClock, ServerPingsWhenTheDelayMovesOrTheIntervalIsOver) {
    Played p;
    p.BeServer();
    NetClient& c = p.Peer();
    struct Pings {
        std::vector<uint8_t> values;
    } pings;
    MemLink_SetTap(
        p.link,
        [](void* u, uint16_t from, uint16_t, const uint8_t* d, size_t n) {
            if (from == kServerAddr && n == size_t(kMemLinkHeader) + 2 && d[kMemLinkHeader] == NetMsg_Ping) {
                static_cast<Pings*>(u)->values.push_back(d[kMemLinkHeader + 1]);
            }
            return true;
        },
        &pings);
    p.Block(1, p.Now() - 2, kFixed8); // synchronised: delay 2, last ping value 2, pinged now
    const int32_t synced = p.Now();
    ASSERT_EQ(c.pingLast, 2);
    p.ticks += 10;
    p.Block(1, p.Now() - 2, kFixed8); // smooth 20: current 2, no change
    EXPECT_TRUE(pings.values.empty());
    EXPECT_EQ(c.pingTime, synced);
    p.ticks += 10;
    p.Block(1, p.Now() - 4, kFixed8); // smooth 40: 4 is not below 5/4 of 2
    ASSERT_EQ(pings.values.size(), 1u) << "a big change is told at once";
    EXPECT_EQ(pings.values[0], 4);
    EXPECT_EQ(c.pingLast, 4);
    EXPECT_EQ(c.pingTime, p.Now());
    const int32_t pinged = p.Now();
    p.ticks += 51;
    p.Block(1, p.Now() - 4, kFixed8); // 51 ticks: not yet
    EXPECT_EQ(pings.values.size(), 1u);
    p.ticks += 1;
    p.Block(1, p.Now() - 4, kFixed8);
    ASSERT_EQ(pings.values.size(), 2u) << "52 ticks after the last ping";
    EXPECT_EQ(c.pingTime, pinged + 52);
    MemLink_SetTap(p.link, nullptr, nullptr);
}

TEST(NetClock, ClockResetsMoveTheEpochAndResynchronise) {
    {
        NetContext* fresh = Net_NewContext();
        NetContext* old = Net_SetContext(fresh);
        EXPECT_EQ(NetS_TimerReseted(10, 0), 0);
        EXPECT_EQ(Net_LastResult(), -3) << "before Net_Begin";
        Net_SetContext(old);
        Net_DeleteContext(fresh);
    }
    Played p;
    EXPECT_EQ(NetS_TimerReseted(10, 0), 0);
    EXPECT_EQ(Net_LastResult(), -4) << "no role";
    p.BeServer();
    NetClient& c = p.Peer();
    p.Block(1, p.Now() - 3, kFixed8);
    ASSERT_EQ(c.syncState, 0);
    const int32_t lastRecv = c.lastRecv;
    ASSERT_EQ(NetS_TimerReseted(uint32_t(p.Now()), 100), 1);
    EXPECT_EQ(p.ctx->epoch, 2);
    EXPECT_EQ(c.syncState, 6);
    EXPECT_EQ(c.clockOffset, 0);
    EXPECT_EQ(c.pingTime, 0);
    EXPECT_EQ(c.lastRecv, lastRecv + (100 - p.Now())) << "stored times move by the difference";
    // 1 -> 2 above; then 3, 4, 5, 6, 7, and 1 again (0 is skipped), 2.
    const uint8_t epochs[] = {3, 4, 5, 6, 7, 1, 2};
    for (uint8_t e : epochs) {
        ASSERT_EQ(NetS_TimerReseted(100, 100), 1);
        EXPECT_EQ(p.ctx->epoch, e);
    }
    // A block stamped in an old epoch is taken as sent 2 ticks ago, whatever its stamp.
    p.ticks = 5000;
    p.Block(1, 12345678, kFixed8);
    EXPECT_EQ(c.syncState, 6) << "an old epoch does not end the synchronisation";
    p.Block(2, 4990, kFixed8);
    EXPECT_EQ(c.syncState, 0);
    EXPECT_EQ(c.pingLast, 10);
}

TEST(NetClock, ResetsOutsideAServer) {
    Played client;
    client.BeClient();
    EXPECT_EQ(NetS_TimerReseted(10, 0), 0);
    EXPECT_EQ(Net_LastResult(), -4);
    Played local;
    ASSERT_EQ(Net_ExecCmd(NetCmd_Local, 0), 1);
    EXPECT_EQ(NetS_TimerReseted(10, 0), 1) << "the local role has nothing to move";
    EXPECT_EQ(local.ctx->epoch, 0);
}

// A peer's stamps can drive the delay estimates anywhere: they stay within 0 and ten times the
// time-out, and nothing overflows on the way (the sanitizer build checks).
TEST(NetClock, HostileStampsKeepTheEstimatesInRange) {
    constexpr int32_t kMax = 10910;
    const int32_t stamps[] = {std::numeric_limits<int32_t>::min(),
                              std::numeric_limits<int32_t>::max(),
                              -1000000000,
                              1000000000,
                              0,
                              -1};
    {
        Played p;
        p.BeClient();
        // Every reply echoes a send time a quarter of the clock's range back.
        for (int k = 0; k < 6; k++) {
            p.ticks += 7;
            p.Block(1, 0, SyncReply(uint8_t(5 - k), p.Now() - (1 << 30), 123456789));
        }
        ASSERT_EQ(p.Peer().syncState, 0);
        for (int round = 0; round < 40; round++) {
            for (int32_t s : stamps) {
                p.ticks += 1000;
                p.Block(1, int32_t(uint32_t(s) + uint32_t(round) * 77777u), TimeCat({kFixed8, Ping(255)}));
                const NetClient& c = p.Peer();
                ASSERT_GE(c.pingSmooth, 0);
                ASSERT_LE(c.pingSmooth, kMax);
                ASSERT_GE(c.pingPeer, 0);
                ASSERT_LE(c.pingPeer, kMax);
                ASSERT_GE(NetC_ServerPing(), 0);
            }
        }
    }
    Played p;
    p.BeServer();
    // The blocks' stamps fall ever further behind.
    for (int k = 0; k < 200; k++) {
        p.ticks += 5;
        p.Block(1, p.Now() - k * 10000000, kFixed8);
        ASSERT_GE(p.Peer().pingSmooth, 0);
        ASSERT_LE(p.Peer().pingSmooth, kMax);
        ASSERT_GE(NetS_ClientPing(p.slot), 0);
    }
    EXPECT_EQ(p.Peer().pingSmooth, kMax);
}

} // namespace
