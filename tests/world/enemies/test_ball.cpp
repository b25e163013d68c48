// The ball on a flat plain: its shell's whole cycle tick by tick with its target in sight (the box
// growing and shrinking, the pictures, the sounds) and its one shot of an opening; a ball that sees
// nothing never opens; the half damage of the closed shell and the speed-up of hits.
#include "tests/world/enemies/raider_world.h"

#include "world/enemies/ball.h"

#include <gtest/gtest.h>

namespace {

class Balls : public RaiderWorld {
  protected:
    int LoadBall() {
        Load({Line("Ball", 1, 500, 500, 0)});
        return Find("Ball");
    }
    static int32_t Scale() { return RuleScale(160, "BallShp1"); }
    static int32_t Size(const char* phase, size_t k) { return RuleLength(phase, k, Scale()); }
};

// The box t ticks before the end of an opening (or t ticks into a closing): 1 - t / 11 of the way open.
int32_t Between(int32_t closed, int32_t open, int t) {
    const int32_t f = 65536 - (t * 65536) / 11;
    return closed + int32_t((int64_t(open - closed) * f) >> 16);
}

TEST_F(Balls, TheShellOpensForItsTargetFiresOnceAndCloses) {
    const int ball = LoadBall();
    const int target = Target(0, 525 * EU, 500 * EU, Ground() + 2 * EU);
    Object& o = ObjectsArray[ball];
    BallArea& a = BallWords(&o);
    const int32_t closedTop = Size("BallShp1", 3), closedBottom = Size("BallShp1", 4);
    const int32_t openTop = Size("BallShp3", 3), openBottom = Size("BallShp3", 4);
    ASSERT_NE(closedTop, openTop);
    ASSERT_GT(TickUntil(600,
                        [&] {
                            return a.alert == ALERT_SEEN && a.shell == BALL_CLOSED && a.shellTimer > 1 &&
                                   std::abs(Enemy_AngleDiff(ComputeAngle(ball, target), o.heading)) < 128;
                        }),
              0);
    a.shellTimer = 1;
    a.lookTimer = 500; // keeps it in sight
    std::vector<std::string> events = Tick();
    EXPECT_EQ(a.shell, BALL_OPENING);
    EXPECT_EQ(o.phase, 1);
    EXPECT_EQ(Count(events, "sound EnemyPopOpen"), 1);
    EXPECT_EQ(o.top, closedTop);
    for (int t = 10; t >= 1; t--) {
        events = Tick();
        ASSERT_EQ(a.shell, BALL_OPENING);
        EXPECT_EQ(o.top, Between(closedTop, openTop, t)) << "t " << t;
        EXPECT_EQ(o.bottom, Between(closedBottom, openBottom, t)) << "t " << t;
        EXPECT_EQ(o.phase, t <= 5 ? 2 : 1) << "t " << t;
        EXPECT_EQ(Count(events, "soul Plasma"), 0) << "not before it is open";
    }
    int shots = 0;
    events = Tick();
    ASSERT_EQ(a.shell, BALL_OPEN);
    EXPECT_EQ(o.phase, 2);
    EXPECT_EQ(o.top, openTop);
    EXPECT_EQ(o.bottom, openBottom);
    const int open = a.shellTimer;
    EXPECT_GE(open, 36);
    EXPECT_LE(open, 89);
    shots += Count(events, "soul Plasma");
    for (int t = 1; t < open; t++) {
        events = Tick();
        ASSERT_EQ(a.shell, BALL_OPEN) << "open tick " << t;
        ASSERT_EQ(a.alert, ALERT_SEEN);
        shots += Count(events, "soul Plasma");
        EXPECT_EQ(Count(events, "soul Plasma"), Count(events, "sound EnemyPlasma"));
    }
    EXPECT_EQ(shots, 1) << "one shot an opening, in sight all the time";
    events = Tick();
    EXPECT_EQ(a.shell, BALL_CLOSING);
    EXPECT_EQ(o.phase, 1);
    EXPECT_EQ(Count(events, "sound EnemyPopClose"), 1);
    for (int t = 1; t <= 10; t++) {
        events = Tick();
        ASSERT_EQ(a.shell, BALL_CLOSING);
        EXPECT_EQ(o.top, Between(closedTop, openTop, t)) << "t " << t;
        EXPECT_EQ(o.bottom, Between(closedBottom, openBottom, t)) << "t " << t;
        EXPECT_EQ(o.phase, t >= 5 ? 0 : 1) << "t " << t;
        EXPECT_EQ(Count(events, "soul Plasma"), 0);
    }
    Tick();
    EXPECT_EQ(a.shell, BALL_CLOSED);
    EXPECT_EQ(o.top, closedTop);
    EXPECT_EQ(o.bottom, closedBottom);
    EXPECT_EQ(a.shellTimer, 108 + RandomLast() % 216);
}

// A ball that never sees a target stays shut, alone or with a target its army knows of but it cannot
// see (under water): every closed period ends in another of 27 to 242 ticks.
TEST_F(Balls, ABallThatSeesNothingNeverOpens) {
    for (const bool known : {false, true}) {
        SCOPED_TRACE(known ? "a known target under water" : "alone");
        WH_WorldReset(GS_BATTLE, 1);
        WH_PicSetProvider(EnemySampleSizes);
        const int ball = LoadBall();
        const BallArea& a = BallWords(&ObjectsArray[ball]);
        EXPECT_GE(a.shellTimer, 108);
        EXPECT_LE(a.shellTimer, 323);
        int target = -1;
        if (known) {
            target = Target(0, 520 * EU, 500 * EU, Ground() + EU);
            ObjectsArray[target].underWater = 1;
        }
        int periods = 0, knownTicks = 0;
        for (int t = 1; t <= 2000; t++) {
            if (target >= 0) {
                DetectedNow(DetArmies[1], target, DETECT_SIGHT); // its army keeps track of it
            }
            const int before = a.shellTimer;
            const std::vector<std::string> events = Tick();
            ASSERT_EQ(a.shell, BALL_CLOSED) << "tick " << t;
            ASSERT_EQ(Count(events, "sound EnemyPopOpen"), 0);
            ASSERT_NE(a.alert, ALERT_SEEN);
            knownTicks += a.alert == ALERT_KNOWN;
            if (a.shellTimer == before - 1) {
                continue;
            }
            periods++;
            EXPECT_LE(before, 1) << "tick " << t;
            EXPECT_EQ(a.shellTimer, 27 + RandomLast() % 216) << "tick " << t;
        }
        EXPECT_GE(periods, 8);
        if (known) {
            EXPECT_GT(knownTicks, 1500) << "the target was known nearly all the time";
        }
    }
}

// Closed, the damage counts half, rounded up (debris by the halved damage too); the speed-up of a
// surviving ball is 200 cm/s, to 900 cm/s at most.
TEST_F(Balls, HalfDamageWhileClosed) {
    const int ball = LoadBall();
    const int shooter = Target(0, 700 * EU, 700 * EU, Ground());
    Object& o = ObjectsArray[ball];
    BallArea& a = BallWords(&o);
    const int32_t kHit = RuleSpeed(200), kCap = RuleSpeed(900);
    struct Case {
        int16_t shell;
        int32_t damage;
        int loss;
        int pieces;
        int32_t wanted; // before the hit
    };
    const Case cases[] = {
        {BALL_CLOSED, 1, 1, 1, 10000},   {BALL_CLOSED, 7, 4, 1, 10000},  {BALL_CLOSED, 8, 4, 1, 10000},
        {BALL_CLOSED, 20, 10, 2, 10000}, {BALL_OPENING, 7, 7, 1, 10000}, {BALL_OPEN, 20, 20, 3, 30000},
        {BALL_CLOSING, 7, 7, 1, kCap},
    };
    for (const Case& c : cases) {
        o.energy = 30;
        a.shell = c.shell;
        a.wantedSpeed = c.wanted;
        const int souls = SoulCount;
        ASSERT_EQ(HitBy(ball, shooter, c.damage), 1);
        EXPECT_EQ(o.energy, 30 - c.loss) << "shell " << c.shell << ", damage " << c.damage;
        EXPECT_EQ(SoulCount - souls, c.pieces) << "shell " << c.shell << ", damage " << c.damage;
        EXPECT_EQ(a.wantedSpeed, std::min(c.wanted + kHit, kCap));
    }
    o.energy = 5;
    a.shell = BALL_CLOSED;
    a.wantedSpeed = 10000;
    ASSERT_EQ(HitBy(ball, shooter, 9), 1);
    EXPECT_EQ(o.energy, 0) << "5 of 9 kills";
    EXPECT_EQ(a.wantedSpeed, 10000) << "no speed-up for the dead";
}

} // namespace
