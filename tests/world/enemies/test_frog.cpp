// Frogs on a flat plain: a whole jump tick by tick (crouch, the jump's draws, the heights of its
// parabola under the mission's or the water's gravity, the landing) in dry land, deep water and water
// it leaps out of; the prediction resting and in the air; an object on a resting frog; a hit.
#include "tests/world/enemies/raider_world.h"

#include "world/enemies/frog.h"

#include <gtest/gtest.h>

namespace {

class Frogs : public RaiderWorld {
  protected:
    int LoadFrog(const char* type = "Frog") {
        Load({Line(type, 1, 500, 500, 30)});
        return Find(type);
    }
    static int32_t Scale() { return RuleScale(300, "Frog_0"); }
    static int32_t RestHeight() { return RuleLength("Frog_0", 2, Scale()); }
    static int32_t RestTop() { return RuleLength("Frog_0", 3, Scale()); }
    static int32_t StretchedTop() { return RuleLength("Frog_4", 3, Scale()); }
    static int32_t Bottom() { return RuleLength("Frog_0", 4, Scale()); }
};

// The top by the crouch or landing step: (steps done) / (3 x ticks a phase) of the way to stretched.
int32_t TopAt(int32_t rest, int32_t stretched, int done, int ticksAPhase) {
    return rest + done * (stretched - rest) / (3 * ticksAPhase);
}

TEST_F(Frogs, AJumpTickByTickInAirAndWater) {
    const int32_t g = 1000;
    struct Case {
        const char* what;
        int32_t water; // above the ground
    };
    const Case cases[] = {
        {"dry land", -100 * EU},
        {"deep water", 200 * EU},
        {"water it leaps out of", 8 * EU},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WH_WorldReset(GS_BATTLE, 1);
        WH_PicSetProvider(EnemySampleSizes);
        MissionGravity = g;
        const int32_t ground = Ground();
        WaterLevel = ground + c.water;
        const int frog = LoadFrog();
        Object& o = ObjectsArray[frog];
        FrogArea& a = FrogWords(&o);
        const int32_t restZ = ground + RestHeight();
        const int32_t rest = RestTop(), stretched = StretchedTop();
        ASSERT_EQ(o.z, restZ);
        ASSERT_EQ(o.top, rest);
        a.stateTimer = 1;
        a.shotTimer = 100000;
        // Crouching: phases 1, 2, 3 a tick each, the top a third of the way further each tick.
        for (int p = 1; p <= 3; p++) {
            const std::vector<std::string> events = Tick();
            EXPECT_EQ(a.jump, FROG_CROUCHING);
            EXPECT_EQ(o.phase, p);
            EXPECT_EQ(o.top, TopAt(rest, stretched, p - 1, 1)) << "phase " << p;
            EXPECT_EQ(o.z, restZ);
            EXPECT_EQ(Count(events, "sound JUMPFROG"), 0);
        }
        const int32_t x0 = o.x, y0 = o.y, heading0 = o.heading;
        const std::vector<std::string> events = Tick();
        ASSERT_EQ(a.jump, FROG_IN_AIR);
        EXPECT_EQ(o.phase, FROG_AIR_PHASE);
        EXPECT_EQ(o.top, stretched);
        EXPECT_EQ(Count(events, "sound JUMPFROG"), 1);
        EXPECT_EQ(o.z, restZ) << "leaves the ground in the next tick";
        // Nothing in the way, no target: a direction within 45 degrees of the heading, then the
        // elevation and the speed, the last three draws of the tick.
        const std::vector<int> r = PastDraws(3);
        const int direction = (heading0 + 512 - (r[0] & 1024)) & ANGLE_MASK;
        const int elevation = r[1] % 296 + 568;
        const int32_t least = RuleSpeed(1350), greatest = RuleSpeed(2150);
        const int32_t speed = least + int32_t((int64_t(greatest - least) * ((r[2] & 8191) * 8)) >> 16);
        const int32_t horizontal = FixMul(speed, Cos(elevation));
        EXPECT_EQ(a.jumpHeading, direction);
        EXPECT_EQ(a.vx, FixMul(horizontal, Cos(direction)));
        EXPECT_EQ(a.vy, FixMul(horizontal, Sin(direction)));
        ASSERT_EQ(a.vz, FixMul(speed, Sin(elevation)));
        // The parabola: up by the velocity, which falls by the gravity of the medium the frog was in.
        int32_t x = x0, y = y0, z = restZ, vz = a.vz;
        bool under = z + stretched < WaterLevel;
        const int32_t margin = 50 * 1311;
        int watery = 0, dry = 0;
        int tick = 0;
        for (;;) {
            tick++;
            ASSERT_LT(tick, 400) << "never landed";
            z += vz;
            x = WrapCoord(x + a.vx);
            y = WrapCoord(y + a.vy);
            vz -= under ? 2 * g / 3 : g;
            (under ? watery : dry)++;
            Tick();
            ASSERT_EQ(o.x, x) << "tick " << tick;
            ASSERT_EQ(o.y, y);
            if (z + margin <= restZ) {
                break;
            }
            ASSERT_EQ(a.jump, FROG_IN_AIR) << "tick " << tick;
            ASSERT_EQ(o.z, z) << "tick " << tick;
            ASSERT_EQ(a.vz, vz) << "tick " << tick;
            under = z + stretched < WaterLevel;
            ASSERT_EQ(o.underWater, under ? 1 : 0);
        }
        EXPECT_GT(tick, 20) << "a long leap";
        if (c.water > 100 * EU) {
            EXPECT_EQ(dry, 0) << "the whole leap under water";
        } else if (c.water > 0) {
            EXPECT_GT(watery, 0);
            EXPECT_GT(dry, 0);
        } else {
            EXPECT_EQ(watery, 0);
        }
        // Landing: phases 3, 2, 1 two ticks each, the top coming down; then resting.
        EXPECT_EQ(a.jump, FROG_LANDING);
        EXPECT_EQ(o.z, restZ);
        EXPECT_EQ(a.spin, 0);
        const int landing[][2] = {{3, 4}, {3, 5}, {2, 2}, {2, 3}, {1, 0}, {1, 1}};
        for (size_t k = 0; k < std::size(landing); k++) {
            if (k > 0) {
                Tick();
            }
            EXPECT_EQ(a.jump, FROG_LANDING) << "landing tick " << k;
            EXPECT_EQ(o.phase, landing[k][0]) << "landing tick " << k;
            EXPECT_EQ(o.top, TopAt(rest, stretched, landing[k][1], 2)) << "landing tick " << k;
        }
        Tick();
        EXPECT_EQ(a.jump, FROG_RESTING);
        EXPECT_EQ(o.phase, 0);
        EXPECT_EQ(o.top, rest);
        // Rest time {140, 35, 18} for an enemy at AI factor 1: 35 + 18 - r % 37, not below 35.
        EXPECT_EQ(a.stateTimer, std::max(35, 53 - RandomLast() % 37));
    }
}

// Resting, crouching or landing the frog is where it is (0: the point needs no refining); in the air
// the parabola of its gravity, never below its resting height.
TEST_F(Frogs, PredictionRestingAndInTheAir) {
    const int frog = LoadFrog();
    Object& o = ObjectsArray[frog];
    FrogArea& a = FrogWords(&o);
    const int32_t middle = (RestTop() + Bottom()) / 2;
    int32_t p[3];
    for (const uint8_t state : {FROG_RESTING, FROG_CROUCHING, FROG_LANDING}) {
        a.jump = state;
        o.z = Ground() + 3 * EU; // the height it would have in the middle of a move
        EXPECT_EQ(FrogPredict(50, &o, p), 0) << int(state);
        EXPECT_EQ(p[0], o.x);
        EXPECT_EQ(p[1], o.y);
        EXPECT_EQ(p[2], Ground() + RestHeight() + middle);
    }
    a.jump = FROG_IN_AIR;
    o.top = StretchedTop();
    const int32_t high = (StretchedTop() + Bottom()) / 2;
    o.z = Ground() + 20 * EU;
    a.vx = 30000;
    a.vy = -20000;
    a.vz = 40000;
    struct Case {
        int32_t ticks;
        uint8_t underWater;
        int32_t z; // above the ground, before the middle of the box
    };
    const Case cases[] = {
        {0, 0, 20 * EU},
        {10, 0, 20 * EU + 10 * 40000 - 1000 * 100 / 2},
        {60, 0, 20 * EU + 60 * 40000 - 1000 * 3600 / 2},
        {60, 1, 20 * EU + 60 * 40000 - 666 * 3600 / 2},
        {200, 0, RestHeight()},
    };
    for (const Case& c : cases) {
        o.underWater = c.underWater;
        EXPECT_EQ(FrogPredict(c.ticks, &o, p), 1);
        EXPECT_EQ(p[0], WrapCoord(o.x + c.ticks * 30000)) << c.ticks;
        EXPECT_EQ(p[1], WrapCoord(o.y - c.ticks * 20000)) << c.ticks;
        EXPECT_EQ(p[2], Ground() + c.z + high) << c.ticks << " ticks, under water " << int(c.underWater);
    }
}

// Something standing on a resting frog quarters its rest every tick; it leaps sideways to it.
TEST_F(Frogs, AnObjectOnARestingFrogSendsItLeapingSideways) {
    const int frog = LoadFrog();
    Object& o = ObjectsArray[frog];
    FrogArea& a = FrogWords(&o);
    WH_PutObject(OT_EXIT, o.x - EU / 2, o.y, o.z, EU, 3 * EU, -EU);
    a.stateTimer = 1000;
    a.shotTimer = 100000;
    for (const int timer : {249, 61, 14, 2}) { // (t >> 2) - 1
        Tick();
        EXPECT_EQ(a.jump, FROG_RESTING);
        EXPECT_EQ(a.stateTimer, timer);
    }
    Tick();
    EXPECT_EQ(a.jump, FROG_CROUCHING);
    Tick();
    Tick();
    EXPECT_EQ(a.jump, FROG_CROUCHING);
    Tick();
    ASSERT_EQ(a.jump, FROG_IN_AIR);
    // Straight away from it is east (0); a quarter turn to either side.
    const int r = PastDraws(3)[0];
    EXPECT_EQ(a.jumpHeading, (1024 - (r & 2048)) & ANGLE_MASK);
}

// A hit: damage and mode 0; a resting frog rests a quarter as long; no turn.
TEST_F(Frogs, AHitShortensTheRestAndTurnsNothing) {
    const int frog = LoadFrog();
    const int shooter = Target(0, 600 * EU, 600 * EU, Ground());
    Object& o = ObjectsArray[frog];
    FrogArea& a = FrogWords(&o);
    struct Case {
        uint8_t jump;
        int32_t timer, after;
    };
    const Case cases[] = {{FROG_RESTING, 100, 25}, {FROG_RESTING, 7, 1}, {FROG_LANDING, 2, 2}};
    for (const Case& c : cases) {
        a.jump = c.jump;
        a.stateTimer = c.timer;
        a.mode = 2;
        const int heading = o.heading;
        const int energy = o.energy;
        ASSERT_EQ(HitBy(frog, shooter, 3), 1);
        EXPECT_EQ(o.energy, energy - 3);
        EXPECT_EQ(a.mode, 0);
        EXPECT_EQ(a.stateTimer, c.after) << int(c.jump) << " " << c.timer;
        EXPECT_EQ(o.heading, heading);
    }
    ASSERT_EQ(HitBy(frog, shooter, o.energy), 1);
    EXPECT_EQ(o.energy, 0);
    EXPECT_EQ(o.target, shooter);
}

} // namespace
