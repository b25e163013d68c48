// Smoothing of remote players: history, velocity, easing, extrapolation and height bounds.
#include "netgame/netsmooth.h"
#include "tests/support/kuvtest.h"
#include "world/core/land.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

// Ground height in whole units that TestGround reports, whatever cell is asked. It outlives a
// test, so SetUp puts it back to 0.
int32_t g_groundUnits = 0;
int32_t TestGround(int32_t, int32_t) {
    return g_groundUnits * U;
}

struct Smooth : ::testing::Test {
    void SetUp() override {
        g_groundUnits = 0;
        RemotePlrPos_SetGround(TestGround);
    }
    // Null brings back the height lookup in LandMap. The slots themselves are not cleared, so a
    // test begins with RemotePlrPos_Reset on the slot it uses.
    void TearDown() override { RemotePlrPos_SetGround(nullptr); }
    struct Seen {
        int32_t x, y, z, heading, speed;
    };
    static Seen Ask(int slot) {
        // The -1 stays wherever RemotePlrPos_Ask writes nothing, which is how a refused slot
        // shows.
        Seen s{-1, -1, -1, -1, -1};
        RemotePlrPos_Ask(slot, &s.x, &s.y, &s.z, &s.heading, &s.speed);
        return s;
    }
};

TEST_F(Smooth, ResetShowsThePositionAndSlotsOutsideTheRangeAreIgnored) {
    RemotePlrPos_Reset(3, 500, 10 * U, 20 * U, 30 * U, 1024, 4);
    const Seen s = Ask(3);
    EXPECT_EQ(s.x, 10 * U);
    EXPECT_EQ(s.y, 20 * U);
    EXPECT_EQ(s.z, 30 * U);
    EXPECT_EQ(s.heading, 1024);
    EXPECT_EQ(s.speed, 4);
    for (int slot : {-1, 16, 255}) {
        RemotePlrPos_Reset(slot, 1, 1, 1, 1, 1, 1);
        RemotePlrPos_Add(slot, 1, 1, 1, 1, 1, 1, 1);
        RemotePlrPos_MoveOneStep(slot);
        const Seen none = Ask(slot);
        EXPECT_EQ(none.x, -1) << "slot " << slot << " writes nothing";
        EXPECT_EQ(RemotePlrPos_State(slot), nullptr);
    }
}

TEST_F(Smooth, TwoPositionsWithOneTimeMeasureTheVelocityOverOneTick) {
    RemotePlrPos_Reset(1, 100, 10 * U, 10 * U, 50 * U, 0, 0);
    // Both samples carry time 100, which would leave an interval of 0 to divide by. With the older
    // one moved to 99, the velocity is 12 - 10 = 2 units per tick in x and 7 - 10 = -3 in y.
    RemotePlrPos_Add(1, 100, 100, 12 * U, 7 * U, 51 * U, 0, 2);
    const RemotePlrState* s = RemotePlrPos_State(1);
    EXPECT_EQ(s->history[2].time, 99) << "the older one moves one tick back";
    EXPECT_EQ(s->history[3].time, 100);
    EXPECT_EQ(s->history[3].interval, 1);
    EXPECT_EQ(s->vx, 2 * U);
    EXPECT_EQ(s->vy, -3 * U);
    EXPECT_EQ(s->vz, 1 * U);
    EXPECT_EQ(s->vheading, 0);
}

TEST_F(Smooth, AnOlderPositionResetsTheSlot) {
    RemotePlrPos_Reset(2, 100, 10 * U, 10 * U, 50 * U, 0, 0);
    RemotePlrPos_Add(2, 104, 102, 20 * U, 10 * U, 50 * U, 0, 0);
    // Time 90 lies before the newest sample's 102, so the whole history takes the new sample and
    // the velocity is 0. The jump of 280 units in x is neither eased nor extrapolated.
    RemotePlrPos_Add(2, 105, 90, 300 * U, 400 * U, 60 * U, 2048, 5);
    const Seen seen = Ask(2);
    EXPECT_EQ(seen.x, 300 * U);
    EXPECT_EQ(seen.y, 400 * U);
    EXPECT_EQ(seen.z, 60 * U);
    const RemotePlrState* s = RemotePlrPos_State(2);
    for (const RemoteSample& h : s->history) {
        EXPECT_EQ(h.time, 90);
        EXPECT_EQ(h.x, 300 * U);
    }
    EXPECT_EQ(s->ex, 300 * U);
    EXPECT_EQ(s->vx, 0);
}

TEST_F(Smooth, TimelyPositionsAreOnlyEasedTowards) {
    // samples every tick: 84% of the way per update
    RemotePlrPos_Reset(4, 0, 0, 0, 50 * U, 0, 0);
    RemotePlrPos_Add(4, 3, 1, 100 * U, 0, 50 * U, 512, 3);
    Seen seen = Ask(4);
    EXPECT_EQ(RemotePlrPos_State(4)->extrapolate, 0);
    EXPECT_EQ(seen.x, 100 * U - 100 * 10485) << "100 units less 100 x 10485/65536: about 84";
    EXPECT_EQ(seen.heading, 512);
    EXPECT_EQ(seen.speed, 3);
    // samples 5 ticks apart: 77% of the way
    RemotePlrPos_Reset(5, 0, 0, 0, 50 * U, 0, 0);
    // These four samples at the origin set the spacing to 5 ticks while the shown position stays
    // at 0. Each arrives 2 ticks late, too little for extrapolation.
    for (int i = 1; i <= 4; i++) {
        RemotePlrPos_Add(5, 5 * i + 2, 5 * i, 0, 0, 50 * U, 0, 0);
    }
    RemotePlrPos_Add(5, 27, 25, 100 * U, 0, 50 * U, 0, 0);
    EXPECT_EQ(RemotePlrPos_State(5)->extrapolate, 0);
    EXPECT_EQ(RemotePlrPos_State(5)->factor, 15073);
    seen = Ask(5);
    EXPECT_EQ(seen.x, 100 * U - int32_t(int64_t(100) * U * 15073 / 65536)) << "about 77 units";
}

TEST_F(Smooth, APlayerCrossingTheMapEdgeIsEasedAcrossIt) {
    // 1023.9 and 0.1 are 0.2 units apart on a map that wraps at 1024. Eased by plain subtraction,
    // the player would show at 0.1 + 0.16 x 1023.8, about 164 units.
    const int32_t nearEnd = 1023 * U + U * 9 / 10, nearStart = U / 10;
    RemotePlrPos_Reset(6, 0, nearEnd, 500 * U, 50 * U, 0, 0);
    RemotePlrPos_Add(6, 2, 1, nearStart, 500 * U, 50 * U, 0, 0);
    const Seen seen = Ask(6);
    const bool nearTheEdge = seen.x < U || seen.x > 1023 * U;
    EXPECT_TRUE(nearTheEdge) << "shown at " << seen.x / double(U) << " units";
    // 84% of the 0.2-unit way across the edge: just past it
    EXPECT_NEAR(seen.x / double(U), 0.1 - 0.2 * 0.16, 0.001);
}

TEST_F(Smooth, LateSamplesAreExtrapolatedAtMostEighteenTicks) {
    // Samples one tick and one unit apart give a velocity of one unit per tick. Add takes the
    // current time before the sample's time, and their difference is the delay.
    auto extrapolatedAfter = [](int slot, int delay) {
        RemotePlrPos_Reset(slot, 0, 0, 0, 50 * U, 0, 0);
        RemotePlrPos_Add(slot, 1 + delay, 1, U, 0, 50 * U, 0, 0);
        return RemotePlrPos_State(slot)->ex;
    };
    const int32_t d5 = extrapolatedAfter(7, 5), d6 = extrapolatedAfter(7, 6), d17 = extrapolatedAfter(7, 17),
                  d18 = extrapolatedAfter(7, 18), d30 = extrapolatedAfter(7, 30);
    EXPECT_EQ(d5, U) << "a delay of 5 ticks is not extrapolated";
    // Reads the state left by the last call, the one with a delay of 30.
    EXPECT_EQ(RemotePlrPos_State(7)->extrapolate, 1);
    EXPECT_GT(d6, U);
    EXPECT_GT(d18, d17);
    EXPECT_EQ(d30, d18) << "30 ticks of delay extrapolate 18";
    // each tick adds the velocity, which decays by 60293/65536
    double x = 1, v = 1;
    // The position moves before the velocity decays, so the first tick adds a full unit. Eighteen
    // ticks give about 1 + 9.71 = 10.71 units.
    for (int i = 0; i < 18; i++) {
        x += v;
        v *= 60293.0 / 65536.0;
    }
    EXPECT_NEAR(d30 / double(U), x, 0.001);
}

TEST_F(Smooth, HeightsStayBetweenTheGroundClearanceAndTheCeiling) {
    g_groundUnits = 100;
    RemotePlrPos_Reset(8, 0, 0, 0, 110 * U, 0, 0);
    RemotePlrPos_Add(8, 2, 1, 0, 0, 10 * U, 0, 0); // below the ground
    EXPECT_EQ(RemotePlrPos_State(8)->ez, 100 * U + 209760) << "3.2 units above the ground";
    EXPECT_GE(Ask(8).z, 100 * U + 209760);
    EXPECT_LT(Ask(8).z, 110 * U);
    RemotePlrPos_Add(8, 3, 2, 0, 0, 200 * U, 0, 0);
    EXPECT_EQ(RemotePlrPos_State(8)->ez, 9717860);
    EXPECT_LE(Ask(8).z, 9717860) << "never above about 148.28 units";
    // falling fast and late: the extrapolated height stays above the ground (a fall through
    // zero does not wrap to the top of the world)
    g_groundUnits = 0;
    RemotePlrPos_Reset(9, 0, 0, 0, 60 * U, 0, 0);
    // The height drops 40 units in one tick and the sample is 30 ticks late, so 18 ticks of
    // extrapolation would end near 20 - 40 x 9.71 = -368 units. The clearance holds instead, and
    // the fall is cut to 1 unit per tick.
    RemotePlrPos_Add(9, 31, 1, 0, 0, 20 * U, 0, 0);
    EXPECT_EQ(RemotePlrPos_State(9)->ez, 209760);
    EXPECT_EQ(RemotePlrPos_State(9)->vz, -65536);
    for (int i = 0; i < 40; i++) {
        RemotePlrPos_MoveOneStep(9);
        EXPECT_GE(Ask(9).z, 209760);
    }
}

TEST_F(Smooth, TheGroundIsTheLandsCellUnderThePlayer) {
    RemotePlrPos_SetGround(nullptr);
    // A cell takes two bytes, the height code first, in rows of 1024 cells. The position 5.5, 7.2
    // is cut down to cell 5, 7. The map is shared, so the old byte goes back at the end.
    uint8_t& cell = LandMap[2 * ((size_t(7) << 10) | 5)];
    const uint8_t old = cell;
    cell = 100;
    RemotePlrPos_Reset(11, 0, 5 * U + U / 2, 7 * U + U / 5, 0, 0, 0);
    RemotePlrPos_Add(11, 2, 1, 5 * U + U / 2, 7 * U + U / 5, 0, 0, 0);
    EXPECT_EQ(RemotePlrPos_State(11)->ez, 100 * HEIGHT_CODE_STEP + 209760);
    RemotePlrPos_Reset(11, 0, 6 * U, 7 * U, 0, 0, 0);
    RemotePlrPos_Add(11, 2, 1, 6 * U, 7 * U, 0, 0, 0);
    EXPECT_EQ(RemotePlrPos_State(11)->ez, int32_t(LandCode(6, 7)) * HEIGHT_CODE_STEP + 209760)
        << "the next cell";
    cell = old;
}

TEST_F(Smooth, HalfTheMapInOneTickNeedsSixtyFourBitProducts) {
    // half the map each way in one tick, seen 10 ticks late: velocity and easing products far
    // beyond 32 bits
    const int32_t half = 0x1FFFFFF;
    RemotePlrPos_Reset(10, 0, 0, 0, 50 * U, 0, 0);
    // One more than half would be equally far in both directions. Ten ticks later the player has
    // gone about 8.07 half maps, four times round, and ex ends near 36 units.
    RemotePlrPos_Add(10, 11, 1, half, 0, 50 * U, 0, 0);
    const RemotePlrState* s = RemotePlrPos_State(10);
    EXPECT_EQ(s->history[3].x, half);
    double x = half, v = half;
    for (int i = 0; i < 10; i++) {
        x += v;
        v *= 60293.0 / 65536.0;
    }
    const double wrapped = std::fmod(x, 67108864.0);
    EXPECT_NEAR(double(s->ex), wrapped, 64.0);
    EXPECT_NEAR(double(s->vx), v, 16.0);
    // the shown position: the wrapped difference to the extrapolated one, times 0.35
    const double back = double(int32_t(uint32_t(0 - s->ex) << 6) >> 6);
    // The shifts above sign-extend 26 bits, so back is the short way from ex to the start at 0,
    // about -36 units. Adding the map width keeps the argument of fmod positive.
    const double shown = std::fmod(s->ex + back * 22937.0 / 65536.0 + 67108864.0, 67108864.0);
    EXPECT_NEAR(double(Ask(10).x), shown, 2.0);
}

} // namespace
