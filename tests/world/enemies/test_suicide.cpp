// The suicide flyer on a flat plain: what it passes through and what sets it off; the exact order of
// its blast on touching the enemy it hunts; the height of the hunt; the blinking light with its beep
// and the frame animation; a hit that turns it and one that kills it.
#include "tests/world/enemies/raider_world.h"

#include "world/enemies/suicide.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

class Flyers : public RaiderWorld {
  protected:
    int LoadFlyer(int angle = 0) {
        Load({Line("Suicide", 1, 500, 500, angle)});
        return Find("Suicide");
    }
    static int32_t Scale() { return RuleScale(200, "Suici000"); }
    static int32_t FloatOffset() { return RuleLength("Suici000", 2, Scale()); }
};

constexpr int32_t kTopSpeed = 47705; // 1310 cm/s
constexpr int32_t kSlowSpeed = 7283; // 200 cm/s

// One tick with something in the flyer's way: an object of its own army or a dying one is avoided,
// then passed through at the slow speed; any other sets the flyer off.
TEST_F(Flyers, OwnArmyAndDyingObjectsArePassedOthersSetItOff) {
    struct Case {
        const char* what;
        uint8_t army;
        bool dying;
        bool blows;
        int32_t ahead = 2 * EU, radius = 2 * EU; // where it stands, how wide: in the way after the turn too
    };
    const Case cases[] = {
        {"own army", 1, false, false},
        {"own army, small: clear after the turn", 1, false, false, 3 * EU, EU / 2},
        {"own army, dying", 1, true, false},
        {"enemy, dying", 0, true, false},
        {"enemy", 0, false, true},
        {"no army", NO_ARMY, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WH_WorldReset(GS_BATTLE, 1);
        WH_PicSetProvider(EnemySampleSizes);
        const int flyer = LoadFlyer();
        Object& o = ObjectsArray[flyer];
        SuicideArea& a = SuicideWords(&o);
        ASSERT_EQ(o.z, Ground() + FloatOffset() + 400 * 1311);
        a.manoeuvreTimer = 100;
        const int block = WH_PutObject(OT_EXIT, o.x + c.ahead, o.y, o.z, c.radius, 3 * EU, -3 * EU);
        ObjectsArray[block].army = c.army;
        ObjectsArray[block].energy = c.dying ? 0 : 50;
        ObjectsArray[block].flags = c.dying ? OF_DELETED : 0;
        const int32_t x0 = o.x, y0 = o.y, z0 = o.z;
        const std::vector<std::string> events = Tick();
        if (c.blows) {
            EXPECT_EQ(ObjectsArray[flyer].type, 255);
            EXPECT_EQ(Count(events, "sound ExplodeMesh"), 1);
            continue;
        }
        ASSERT_EQ(o.type, OT_SUICIDE);
        EXPECT_TRUE(events.empty()) << events.front();
        // Turned straight away (west) plus 0..63, then moved along the new course.
        EXPECT_EQ(a.wantedHeading, (2048 + ((32 - RandomLast()) & 63)) & ANGLE_MASK);
        EXPECT_EQ(o.x, WrapCoord(x0 + FixMul(kTopSpeed, Cos(a.wantedHeading))));
        EXPECT_EQ(o.y, WrapCoord(y0 + FixMul(kTopSpeed, Sin(a.wantedHeading))));
        EXPECT_EQ(o.z, z0);
        EXPECT_EQ(a.speed, kSlowSpeed);
    }
}

// Hunting an enemy at its own height it flies into it: the blast sound, the explosion, the blast
// that hurts everything around (credited to its target), the fast debris of kinds 0 and 1, and
// nothing else; the flyer is gone from the world, the counts and the detection records.
TEST_F(Flyers, TouchingTheEnemyItHuntsBlowsItUpInOrder) {
    const int flyer = LoadFlyer();
    const int target = Target(0, 540 * EU, 500 * EU, Ground() + 9 * EU);
    Object& o = ObjectsArray[flyer];
    std::vector<std::string> last;
    int32_t x = 0, y = 0;
    int ticks = 0;
    while (o.type != 255 && ticks < 400) {
        x = o.x, y = o.y;
        last = Tick();
        ticks++;
    }
    ASSERT_EQ(o.type, 255) << "it reached the target";
    EXPECT_EQ(o.target, target);
    ASSERT_GE(last.size(), 3u + 5 + 6);
    EXPECT_EQ(last[0], "sound ExplodeMesh");
    EXPECT_EQ(last[1], "soul Explode");
    EXPECT_EQ(last[2], "soul Action");
    const int pieces = Count(last, "soul Piece");
    EXPECT_EQ(pieces, int(last.size()) - 3) << "no energy bonus, nothing else";
    const WH_Sound& blast = WH_SoundsPlayed().back();
    EXPECT_EQ(blast.name, "ExplodeMesh");
    EXPECT_LT(std::abs(Wrap26(blast.x - x)), 2 * EU) << "at the flyer, where it touched";
    EXPECT_LT(std::abs(Wrap26(blast.y - y)), 2 * EU);
    EXPECT_EQ(MisStat.enemyDestroyed, 1);
    EXPECT_EQ(Enemy_DetectState(0, flyer), DET_NOT_LISTED);
    int kinds[2] = {0, 0};
    int fastest = 0;
    for (int i = 0; i < SoulCount; i++) {
        const SoulObject& s = SoulArray[i];
        if (s.type == ST_ACTION) {
            EXPECT_EQ(SoulWord(s, 0), 1) << "a blast";
            EXPECT_EQ(SoulWord(s, 4), NO_OBJECT) << "sparing nobody";
            EXPECT_EQ(SoulWord(s, 8), 0) << "row 0";
            EXPECT_EQ(SoulWord(s, 12), 75);
            EXPECT_EQ(SoulWord(s, 16), 1800 * 1311);
            EXPECT_EQ(s.shooter, target);
        }
        if (s.type != ST_PIECE) {
            continue;
        }
        const int group = s.area[24];
        ASSERT_LT(group, 4) << "kinds 0 and 1 only";
        kinds[group / 2]++;
        EXPECT_EQ(s.owner, flyer);
        EXPECT_EQ(s.shooter, target);
        // Thrown at 1.5 times 1100..1800 cm/s.
        const double v = std::hypot(double(SoulWord(s, 0)), double(SoulWord(s, 4)), double(SoulWord(s, 8)));
        EXPECT_GT(v, 0.97 * 1.5 * 40058) << "piece " << i;
        fastest = std::max(fastest, int(v));
    }
    EXPECT_GE(kinds[0], 5);
    EXPECT_LE(kinds[0], 7);
    EXPECT_GE(kinds[1], 6);
    EXPECT_LE(kinds[1], 8);
    EXPECT_EQ(kinds[0] + kinds[1], pieces);
    EXPECT_GT(fastest, 65550) << "faster than any piece thrown at the usual speed";
}

// It hunts at its target's height above the land, at least its least height; with none, 400 cm up;
// the water does not stop it.
TEST_F(Flyers, HuntsAtTheTargetsHeightAboveTheLand) {
    const int flyer = LoadFlyer();
    Object& o = ObjectsArray[flyer];
    SuicideArea& a = SuicideWords(&o);
    const int32_t least = FloatOffset() + 80 * 1311;
    const int target = Target(0, 700 * EU, 700 * EU, Ground());
    struct Case {
        int target;
        int32_t above; // the target's height above the land
        int32_t cruise;
    };
    const Case cases[] = {
        {target, 0, least},
        {target, least - 1, least},
        {target, 15 * EU, 15 * EU},
        {NO_OBJECT, 15 * EU, FloatOffset() + 400 * 1311},
    };
    for (const Case& c : cases) {
        ObjectsArray[target].z = Ground() + c.above;
        o.target = uint8_t(c.target);
        a.targetTimer = 1000;
        a.lookTimer = 1000;
        Tick();
        EXPECT_EQ(o.target, c.target);
        EXPECT_EQ(a.cruiseHeight, c.cruise) << c.above;
    }
    // No floor at the water: hunting a target on the bed of deep water it goes down to its least
    // height over the bed, under the surface.
    WaterLevel = Ground() + 10 * EU;
    ObjectsArray[target].z = Ground();
    ObjectsArray[target].underWater = 1;
    o.target = uint8_t(target);
    a.targetTimer = 1000;
    a.lookTimer = 1000;
    a.manoeuvreTimer = 1000;
    EXPECT_GT(TickUntil(400, [&] { return o.underWater == 1; }), 0);
    WH_RunGameTicks(200);
    EXPECT_EQ(o.underWater, 1);
    EXPECT_GE(o.z - Ground(), least);
    EXPECT_LT(o.z - Ground(), least + EU / 16)
        << "level out just over the bed (the slope's angle rounds to 0)";
}

// The light: on with a beep and the lit frames for the 16 ticks of its timer 15 down to 0, then off
// for timer + 1 ticks with a timer of 60 to 119; the frames advance every 4 ticks within their bank.
TEST_F(Flyers, TheLightBlinksWithABeepAndTheFramesTurn) {
    const int flyer = LoadFlyer();
    Object& o = ObjectsArray[flyer];
    SuicideArea& a = SuicideWords(&o);
    const uint8_t shadow = uint8_t((int64_t(SampleSize("Suici000", 1)) * Scale()) >> 17);
    EXPECT_EQ(o.light, shadow);
    EXPECT_GE(a.blinkTimer, 60);
    EXPECT_LE(a.blinkTimer, 119);
    a.blinkTimer = 0;
    bool lit = false;
    int timer = 0; // the blink timer as the rule counts it
    int frame = 0;
    int beeps = 0, switches = 0;
    for (int t = 1; t <= 600; t++) {
        const std::vector<std::string> events = Tick();
        bool switched = false;
        if (timer-- <= 0) {
            switched = true;
            lit = !lit;
            timer = lit ? 15 : 60 + RandomLast() % 60;
            switches++;
        }
        if ((t - 1) % 4 == 0) {
            frame = (frame + 1) % 8;
        }
        ASSERT_EQ(a.blinkTimer, timer) << "tick " << t;
        ASSERT_EQ(o.phase, (lit ? 8 : 0) + frame) << "tick " << t;
        ASSERT_EQ(o.light, lit ? 0xDA : shadow) << "tick " << t;
        const int beep = Count(events, "sound SuicideBeep");
        ASSERT_EQ(beep, switched && lit ? 1 : 0) << "tick " << t;
        if (beep) {
            beeps++;
            EXPECT_EQ(WH_SoundsPlayed().back().x, o.x);
            EXPECT_EQ(WH_SoundsPlayed().back().y, o.y);
        }
        if (switched && !lit) {
            EXPECT_GE(timer, 60);
            EXPECT_LE(timer, 119);
        }
    }
    EXPECT_GE(beeps, 5);
    EXPECT_GE(switches, 10);
}

// A hit turns it at once by up to a quarter turn and leaves a running turn its count; a killing hit
// makes the shooter its target, and the next tick blows it up.
TEST_F(Flyers, AHitTurnsItAndAKillingOneSetsItOff) {
    const int flyer = LoadFlyer();
    const int shooter = Target(0, 700 * EU, 700 * EU, Ground());
    Object& o = ObjectsArray[flyer];
    SuicideArea& a = SuicideWords(&o);
    a.wantedHeading = 1000;
    o.heading = 1000;
    a.turnStep = 9;
    a.turnCount = 5;
    a.manoeuvreTimer = 30;
    ASSERT_EQ(HitBy(flyer, shooter, 3), 1);
    EXPECT_EQ(o.energy, 17 - 3);
    EXPECT_EQ(a.wantedHeading, (1000 + ((256 - RandomLast()) & 511)) & ANGLE_MASK);
    EXPECT_EQ(o.heading, a.wantedHeading);
    EXPECT_EQ(a.turnStep, 0);
    EXPECT_EQ(a.turnCount, 5) << "the turn count is kept";
    EXPECT_EQ(a.manoeuvreTimer, 7);
    EXPECT_EQ(o.target, shooter) << "the shooter, known to its army, becomes its target";
    ASSERT_EQ(HitBy(flyer, shooter, 14), 1);
    EXPECT_EQ(o.energy, 0);
    EXPECT_TRUE(o.flags & OF_DELETED);
    EXPECT_EQ(ObjectsArray[flyer].type, OT_SUICIDE) << "still there until its tick";
    const std::vector<std::string> events = Tick();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0], "sound ExplodeMesh");
    EXPECT_EQ(ObjectsArray[flyer].type, 255);
}

} // namespace
