// The fliers on synthetic land: terrain-following flight over a ridge and a lake for every flier
// type, the falls, bounces, crashes and blasts of the shot-down ones with forced random values, hits
// on fliers and wrecks, the mushroom's nose on its target while it flanks, the bomber's aim, and the
// sample set's fliers' mission.
#include "tests/world/enemies/enemy_world.h"
#include "tests/world/hero_fixture.h"
#include "tools/mkdata/missions.h"

#include "common/random.h"
#include "world/core/environ.h"
#include "world/enemies/aero.h"
#include "world/enemies/bee.h"
#include "world/enemies/enemy.h"
#include "world/enemies/karlson.h"
#include "world/enemies/mushroom.h"
#include "world/shots/grenade.h"
#include "world/shots/shots.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

constexpr int32_t STEP = HEIGHT_CODE_STEP;
constexpr uint8_t kPlainCode = 50;
constexpr int32_t kCeiling = 7288395; // 111.21 units

// The fields of a flier's state that the tests read and set, whatever its module.
struct FlierView {
    int32_t* pitch;
    int32_t* cruise;
    int32_t* speed;
    int16_t* manoeuvreTimer;
    int16_t* wantedHeading;
    int16_t* turnCount;
    uint8_t* fallState; // null: it does not fall
};

template <class A> FlierView ViewOf(A& a, uint8_t* fallState) {
    return {&a.pitch,         &a.cruiseHeight, &a.speed, &a.manoeuvreTimer,
            &a.wantedHeading, &a.turnCount,    fallState};
}

FlierView View(Object& o) {
    const std::string type = ObjTypes[o.type].name;
    if (type == "Bee") {
        return ViewOf(BeeWords(&o), &BeeWords(&o).fallState);
    }
    if (type == "Mushroom") {
        return ViewOf(MushroomWords(&o), nullptr);
    }
    if (type == "Karlson") {
        return ViewOf(KarlsonWords(&o), &KarlsonWords(&o).fallState);
    }
    return ViewOf(AeroWords(&o), &AeroWords(&o).fallState);
}

// The flight offset of a phase by the scale rule: size 2 at the scale of the world size on size 0.
int32_t FlightOffset(const char* phase, int32_t worldSizeCm) {
    const MkEnemySizes s = *Mk_FlierPhaseSizes(phase);
    const int64_t scale = ((2 * int64_t(worldSizeCm << 16) / s[0]) * 1311) >> 16;
    return int32_t(s[2] * scale) >> 1;
}

// Seeds the generator so that its next draw gives r with r % 100 == value.
void ForceNextPercent(int value) {
    for (uint32_t seed = 1; seed < (1u << 22); seed++) {
        const uint32_t next = seed * 22695477u + 1u;
        if (int((next >> 16) & 0x7FFF) % 100 == value) {
            SetRandomSeed(seed);
            return;
        }
    }
    FAIL() << "no seed draws " << value;
}

// The values the next draws will give, without stepping the generator.
std::vector<int> NextDraws(int n) {
    uint32_t seed = RandomSeed();
    std::vector<int> r;
    for (int i = 0; i < n; i++) {
        seed = seed * 22695477u + 1u;
        r.push_back(int((seed >> 16) & 0x7FFF));
    }
    return r;
}

// Runs one object's Move as the tick loop does; the soul records it made, by type name.
std::vector<std::string> MoveOnce(int index) {
    const int before = SoulCount;
    for (int p = 0; p < ObjCount; p++) {
        if (ObjList[p] == index) {
            CurObjIndex = index;
            CurObjListPos = p;
        }
    }
    ObjTypes[ObjectsArray[index].type].Move();
    std::vector<std::string> made;
    for (int i = before; i < SoulCount; i++) {
        made.push_back(SoulObjTypes[SoulArray[i].type].name);
    }
    return made;
}

enum Outcome { FALLS, BOUNCES, CRASHES, BLOWS_UP };

// A type's fall rules, as its module gives them (g the mission's gravity per tick squared).
// Before the first bounce every wreck gains half the gravity a tick.
struct FallRules {
    const char* type;
    const char* phase;
    int32_t worldSizeCm;
    char name; // 'A' aircraft, 'B' bee, 'K' Karlson
    int32_t GravityAfterBounce(int32_t g) const { return name == 'A' ? 3 * g / 4 : g; }
    int32_t Lift(int32_t g) const { return name == 'A' ? 3 * g / 4 : g / 2; }
    int32_t Rebound(uint8_t state) const {
        return name == 'B' || (name == 'A' && state == FALL_BOUNCED) ? 2 : 3;
    }
    int Spin(uint8_t stateAfter) const {
        if (name == 'A') {
            return 64;
        }
        if (name == 'B') {
            return stateAfter == FALL_BOUNCED ? 128 : 64;
        }
        return stateAfter == FALL_BOUNCED ? 128 : 0;
    }
    int debrisBelow; // a trail piece when (r & 63) is below this; 0 none
};

struct FallCase {
    const char* what;
    uint8_t state;
    int32_t above;     // z - flight offset - ground at the start
    int32_t fallSpeed; // 16.16 a tick, down positive
    int32_t speed;
    bool water; // over a lake bed below the water
    int draw;   // r % 100 of the next draw, -1 any
    Outcome expect;
    uint8_t stateAfter;
};

class Fliers : public EnemyWorld {
  protected:
    // A flier of army 1 at whole units (x, 512) heading east, with no manoeuvres of its own.
    int Flier(const char* type, int x) {
        Load({Line(type, 1, x, 512, 0)});
        const int f = Find(type);
        EXPECT_GE(f, 0) << type;
        *View(ObjectsArray[f]).manoeuvreTimer = 30000;
        return f;
    }
    void CheckFalls(const FallRules& rules, const std::vector<FallCase>& cases);
};

// Every flier over a plateau higher than the ceiling allows, then over a lake: the pitch never
// changes by more than the type's limits (rise, and fall or dive by its sign) unless a clamp sets it,
// the climb is the speed along the pitch, the ceiling holds over the plateau, and the flier keeps its
// least height above the land and above the water surface.
TEST_F(Fliers, TerrainFollowingOverARidgeAndALake) {
    struct Case {
        const char* type;
        const char* phase;
        int32_t worldSizeCm;
        int32_t leastCm;
        int32_t rise, fall, dive;
    };
    const Case cases[] = {
        {"AeroA", "Aero_A", 500, 400, 22, 11, 2},      {"AeroB", "Aero_B", 700, 450, 22, 11, 2},
        {"AeroC", "Aero_C", 950, 1400, 22, 11, 2},     {"Bee", "Bee", 450, 300, 22, 22, 2},
        {"Mushroom", "Mushroom", 200, 105, 22, 22, 2}, {"Karlson", "Karlson", 320, 110, 22, 22, 2},
    };
    const int32_t water = 46 * STEP;
    auto land = [] {
        Plain(kPlainCode);
        for (int y = 0; y < LAND_SIDE; y++) {
            for (int x = 540; x <= 600; x++) {
                SetCode(x, y, 255);
            }
            for (int x = 660; x <= 760; x++) {
                SetCode(x, y, 10);
            }
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const int32_t least = FlightOffset(c.phase, c.worldSizeCm) + c.leastCm * 1311;
        for (int run = 0; run < 2; run++) {
            // Run 0: 55 units above the land toward the plateau. Run 1: hugging the land into the lake.
            WH_WorldReset(GS_BATTLE, 1);
            WH_PicSetProvider(EnemySampleSizes);
            land();
            WaterLevel = water;
            const int f = Flier(c.type, run == 0 ? 470 : 630);
            Object& o = ObjectsArray[f];
            const FlierView v = View(o);
            const int32_t startGround = LandHeightAt(o.x, o.y);
            *v.cruise = run == 0 ? 55 * EU : 0;
            o.z = startGround + (run == 0 ? *v.cruise : least);
            *v.pitch = 0;
            bool ceiling = false, riseLimited = false, fallLimited = false, diveLimited = false;
            int overLake = 0;
            const int endX = run == 0 ? 640 : 755;
            for (int tick = 0; tick < 6000 && (o.x >> 16) < endX; tick++) {
                const int32_t x0 = o.x, y0 = o.y, z0 = o.z, p0 = *v.pitch;
                MoveOnce(f);
                const int32_t p1 = *v.pitch;
                const int32_t ground = LandHeightAt(o.x, o.y);
                const int32_t floor = std::max(water, 0) + least;
                ASSERT_LE(o.z, kCeiling) << "tick " << tick;
                ASSERT_GE(o.z, ground + least) << "tick " << tick;
                ASSERT_GE(o.z, floor) << "tick " << tick;
                ASSERT_EQ(o.heading, 0) << "tick " << tick;
                ASSERT_EQ(o.y, y0);
                const bool low = o.z == ground + least || o.z == floor;
                const bool high = o.z == kCeiling;
                if (high) {
                    ceiling = true;
                    ASSERT_LE(p1, 0) << "tick " << tick << ": no climbing at the ceiling";
                    ASSERT_TRUE(p1 == 0 || p1 >= p0 - std::max(c.fall, c.dive)) << "tick " << tick;
                } else if (low) {
                    ASSERT_GE(p1, 0) << "tick " << tick << ": no diving at the floor";
                    ASSERT_LE(p1, std::max(p0, 0) + c.rise) << "tick " << tick;
                } else {
                    ASSERT_LE(p1 - p0, c.rise) << "tick " << tick;
                    ASSERT_LE(p0 - p1, p0 >= 0 ? c.fall : c.dive) << "tick " << tick << " from " << p0;
                    ASSERT_EQ(o.z - z0, FixMul(*v.speed, Sin(p1))) << "tick " << tick;
                    ASSERT_EQ(o.x - x0, FixMul(*v.speed, Cos(p1))) << "tick " << tick;
                    riseLimited |= p1 - p0 == c.rise;
                    fallLimited |= p0 >= 0 && p0 - p1 == c.fall;
                    diveLimited |= p0 < 0 && p0 - p1 == c.dive;
                }
                if (run == 1 && (o.x >> 16) >= 700 && (o.x >> 16) < 755) {
                    overLake++;
                    EXPECT_EQ(o.z, water + least) << "tick " << tick << ": on the water's floor";
                }
                if (run == 1 && (o.x >> 16) < 655) {
                    EXPECT_EQ(o.z, ground + least) << "tick " << tick << ": hugging the plain";
                }
            }
            ASSERT_GE(o.x >> 16, endX) << "the flight got across";
            if (run == 0) {
                EXPECT_TRUE(ceiling) << "the plateau is higher than the ceiling allows";
                EXPECT_TRUE(riseLimited) << "climbs at the rise limit";
                EXPECT_TRUE(fallLimited) << "levels out at the fall limit";
                EXPECT_TRUE(diveLimited) << "dives at the dive limit";
            } else {
                EXPECT_GT(overLake, 10);
            }
        }
    }
}

// One tick of a shot-down flier with the fall speed, position and draw of the case: it falls on,
// bounces by the rule, crashes into a crater with the crash sound, or blows up in the air.
void Fliers::CheckFalls(const FallRules& rules, const std::vector<FallCase>& cases) {
    constexpr int32_t g = 1000;
    const int32_t offset = FlightOffset(rules.phase, rules.worldSizeCm);
    for (const FallCase& c : cases) {
        SCOPED_TRACE(std::string(rules.type) + ": " + c.what);
        WH_WorldReset(GS_BATTLE, 1);
        WH_PicSetProvider(EnemySampleSizes);
        Detect_ClearAll();
        for (int y = 0; y < LAND_SIDE; y++) {
            for (int x = 0; x < LAND_SIDE; x++) {
                SetCode(x, y, c.water && std::abs(x - 500) < 20 && std::abs(y - 512) < 20 ? 10 : kPlainCode);
            }
        }
        WaterLevel = 46 * STEP;
        Load({WH_ObjLine(rules.type, "-", "+++", 1, 0, "NONE", "NONE", 500, 512, 0)});
        MissionGravity = g;
        const int f = Find(rules.type);
        ASSERT_GE(f, 0);
        Object& o = ObjectsArray[f];
        const FlierView v = View(o);
        const int shooter = Target(0, 560 * EU, 512 * EU, 20 * EU);
        o.energy = 0;
        o.flags |= OF_DELETED;
        o.target = uint8_t(shooter);
        *v.fallState = c.state;
        *v.pitch = c.fallSpeed;
        *v.speed = c.speed;
        const int32_t ground = LandHeightAt(o.x, o.y);
        o.z = ground + offset + c.above;
        const int32_t x0 = o.x, z0 = o.z;
        if (c.draw >= 0) {
            ForceNextPercent(c.draw);
        }
        const std::vector<int> r = NextDraws(2);
        WH_EventsReset();
        const std::vector<std::string> made = MoveOnce(f);
        const std::vector<std::string>& events = WH_Events();
        auto played = [&](const char* sound) { return Count(events, std::string("sound ") + sound); };
        if (c.expect == CRASHES || c.expect == BLOWS_UP) {
            EXPECT_EQ(o.type, 255) << "gone";
            EXPECT_EQ(MisStat.enemyDestroyed, 1);
            EXPECT_EQ(played("MeshFallGround"), c.expect == CRASHES ? 1 : 0);
            EXPECT_EQ(played("ExplodeMesh"), c.expect == BLOWS_UP ? 1 : 0);
            EXPECT_EQ(Count(made, "Action"), c.expect == CRASHES ? 1 : 0) << "a crater only on a crash";
            EXPECT_EQ(Count(made, "Explode"), 1);
            EXPECT_EQ(Count(made, "BonEnergy"), 1);
            EXPECT_GE(Count(made, "Piece"), 3);
            for (int i = 0; i < SoulCount; i++) {
                if (SoulArray[i].type == ST_ACTION) {
                    EXPECT_EQ(SoulArray[i].shooter, shooter) << "the crater is the killer's";
                }
            }
            continue;
        }
        ASSERT_NE(o.type, 255) << "still falling";
        EXPECT_EQ(*v.fallState, c.stateAfter);
        int32_t speed = c.speed;
        if (c.expect == BOUNCES) {
            const int32_t fall =
                c.fallSpeed + (c.state == FALL_FALLING ? g / 2 : rules.GravityAfterBounce(g));
            speed = c.state == FALL_FALLING ? 3 * c.speed / 2 : c.speed;
            EXPECT_EQ(*v.pitch, -fall / rules.Rebound(c.state)) << "thrown up";
            EXPECT_EQ(*v.speed, speed) << "the first bounce speeds it up by half";
            EXPECT_EQ(o.z, ground + offset + rules.Lift(g));
        } else {
            EXPECT_EQ(*v.pitch,
                      c.fallSpeed + (c.state == FALL_FALLING ? g / 2 : rules.GravityAfterBounce(g)));
            EXPECT_EQ(*v.speed, speed);
            EXPECT_EQ(o.z, z0 - c.fallSpeed);
        }
        EXPECT_EQ(o.heading, rules.Spin(c.stateAfter)) << "the wreck spins";
        EXPECT_EQ(o.x, x0 + speed) << "drifts on along its course";
        // The trail piece's draw comes after the bounce's.
        const int trail = r[c.expect == BOUNCES ? 1 : 0];
        EXPECT_EQ(Count(made, "Piece"), rules.debrisBelow > 0 && (trail & 63) < rules.debrisBelow ? 1 : 0)
            << "a trail piece on draw " << trail;
        EXPECT_EQ(played("MeshFallGround") + played("ExplodeMesh"), 0);
    }
}

// With g = 1000 a wreck on the first fall gains 500 a tick; at speed 50000 along heading 0 its
// horizontal motion is 50000 long.
constexpr int32_t kHigh = 10 * EU;

TEST_F(Fliers, AircraftFallsBouncesAndCrashes) {
    const FallRules rules{"AeroC", "Aero_C", 950, 'A', 16};
    CheckFalls(rules,
               {
                   {"in the air", FALL_FALLING, kHigh, 20000, 50000, false, -1, FALLS, FALL_FALLING},
                   {"touch, lucky", FALL_FALLING, 10000, 20000, 50000, false, 95, BOUNCES, FALL_BOUNCED},
                   {"touch, unlucky", FALL_FALLING, 10000, 20000, 50000, false, 96, CRASHES, 0},
                   {"in the water", FALL_FALLING, 10000, 20000, 50000, true, 0, CRASHES, 0},
                   {"steep", FALL_FALLING, 10000, 99500, 50000, false, 0, CRASHES, 0},
                   {"just not steep", FALL_FALLING, 10000, 99000, 50000, false, 0, BOUNCES, FALL_BOUNCED},
                   {"rising", FALL_FALLING, -3000, -2000, 50000, false, 0, CRASHES, 0},
                   {"second touch, lucky", FALL_BOUNCED, 10000, 20000, 50000, false, 62, BOUNCES,
                    FALL_BOUNCED_TWICE},
                   {"second touch, unlucky", FALL_BOUNCED, 10000, 20000, 50000, false, 63, CRASHES, 0},
                   {"third touch", FALL_BOUNCED_TWICE, 10000, 20000, 50000, false, 0, CRASHES, 0},
                   {"falling twice bounced", FALL_BOUNCED_TWICE, kHigh, 20000, 50000, false, -1, FALLS,
                    FALL_BOUNCED_TWICE},
                   {"to blow up", FALL_BLOW_UP, kHigh, 20000, 50000, false, -1, BLOWS_UP, 0},
               });
}

TEST_F(Fliers, BeeFallsBouncesOnceAndCrashes) {
    const FallRules rules{"Bee", "Bee", 450, 'B', 0};
    CheckFalls(rules,
               {
                   {"in the air", FALL_FALLING, kHigh, 20000, 50000, false, -1, FALLS, FALL_FALLING},
                   {"touch, lucky", FALL_FALLING, 10000, 20000, 50000, false, 74, BOUNCES, FALL_BOUNCED},
                   {"touch, unlucky", FALL_FALLING, 10000, 20000, 50000, false, 75, CRASHES, 0},
                   {"in the water", FALL_FALLING, 10000, 20000, 50000, true, 0, CRASHES, 0},
                   {"as fast down as sideways", FALL_FALLING, 10000, 49500, 50000, false, 0, CRASHES, 0},
                   {"slower down", FALL_FALLING, 10000, 49000, 50000, false, 0, BOUNCES, FALL_BOUNCED},
                   {"rising", FALL_FALLING, -3000, -2000, 50000, false, 0, CRASHES, 0},
                   {"second touch", FALL_BOUNCED, 10000, 20000, 50000, false, 0, CRASHES, 0},
                   {"falling bounced", FALL_BOUNCED, kHigh, 20000, 50000, false, -1, FALLS, FALL_BOUNCED},
                   {"to blow up", FALL_BLOW_UP, kHigh, 20000, 50000, false, -1, BLOWS_UP, 0},
               });
}

TEST_F(Fliers, KarlsonFallsBouncesOnceAndCrashes) {
    const FallRules rules{"Karlson", "Karlson", 320, 'K', 12};
    CheckFalls(rules,
               {
                   {"in the air", FALL_FALLING, kHigh, 20000, 50000, false, -1, FALLS, FALL_FALLING},
                   {"touch, lucky", FALL_FALLING, 10000, 20000, 50000, false, 46, BOUNCES, FALL_BOUNCED},
                   {"touch, unlucky", FALL_FALLING, 10000, 20000, 50000, false, 47, CRASHES, 0},
                   {"in the water", FALL_FALLING, 10000, 20000, 50000, true, 0, CRASHES, 0},
                   {"steep", FALL_FALLING, 10000, 99500, 50000, false, 0, CRASHES, 0},
                   {"just not steep", FALL_FALLING, 10000, 99000, 50000, false, 0, BOUNCES, FALL_BOUNCED},
                   {"rising", FALL_FALLING, -3000, -2000, 50000, false, 0, CRASHES, 0},
                   {"second touch", FALL_BOUNCED, 10000, 20000, 50000, false, 0, CRASHES, 0},
                   {"falling bounced", FALL_BOUNCED, kHigh, 20000, 50000, false, -1, FALLS, FALL_BOUNCED},
                   {"to blow up", FALL_BLOW_UP, kHigh, 20000, 50000, false, -1, BLOWS_UP, 0},
               });
}

// The mushroom does not fall: shot down, it blows up at its next tick, without a crater.
TEST_F(Fliers, MushroomBlowsUpAtOnce) {
    Plain(kPlainCode);
    const int f = Flier("Mushroom", 500);
    ObjectsArray[f].energy = 0;
    WH_EventsReset();
    const std::vector<std::string> made = MoveOnce(f);
    EXPECT_EQ(ObjectsArray[f].type, 255);
    EXPECT_EQ(Count(WH_Events(), "sound ExplodeMesh"), 1);
    EXPECT_EQ(Count(WH_Events(), "loop- KARLSON"), 1);
    EXPECT_EQ(Count(made, "Action"), 0);
    EXPECT_GE(Count(made, "Piece"), 3 + 4 + 1);
    EXPECT_LE(Count(made, "Piece"), 4 + 6 + 1);
    EXPECT_EQ(Count(made, "BonEnergy"), 1);
}

// Hits: a wreck hit again blows up on a draw below the type's chance; a killing hit stops the climb
// that becomes the fall; a surviving bee or Karlson speeds up, to a cap.
TEST_F(Fliers, HitsOnFliersAndWrecks) {
    Plain(kPlainCode);
    Load({Line("AeroB", 1, 400, 512, 0), Line("Bee", 1, 450, 512, 0), Line("Karlson", 1, 500, 512, 0),
          Line("Mushroom", 1, 550, 512, 0)});
    const int shooter = Target(0, 600 * EU, 600 * EU, 20 * EU);
    const int bullet = WH_PutSoul(ST_BULLET, 0, 0, 0, 0, 0, shooter);
    CurSoulIndex = bullet;
    auto hit = [&](int f, int damage) {
        CurObjIndex = f;
        return HitObjectWith(f, damage);
    };
    const std::pair<const char*, int> chances[] = {{"AeroB", 65}, {"Bee", 60}, {"Karlson", 68}};
    for (const auto& [type, chance] : chances) {
        SCOPED_TRACE(type);
        const int f = Find(type);
        Object& o = ObjectsArray[f];
        const FlierView v = View(o);
        // The killing hit.
        *v.pitch = 300;
        ASSERT_EQ(hit(f, o.energy), 1);
        EXPECT_EQ(o.energy, 0);
        EXPECT_TRUE(o.flags & OF_DELETED);
        EXPECT_EQ(o.target, shooter);
        EXPECT_EQ(*v.pitch, 0) << "falls from rest";
        // Hits on the wreck: debris, and a blast at the next tick on a draw below the chance.
        // The blast's draw is the hit's last; seeds are tried until it has given both values at the
        // edge of the chance.
        bool edge[2] = {false, false};
        for (uint32_t seed = 1; seed <= 20000 && !(edge[0] && edge[1]); seed++) {
            SetRandomSeed(seed * 7919u);
            *v.fallState = FALL_FALLING;
            const int souls = SoulCount;
            const int16_t wanted = *v.wantedHeading;
            ASSERT_EQ(hit(f, 8), 1);
            ASSERT_EQ(SoulCount - souls, (8 + 8) / 8) << "hit debris";
            ASSERT_EQ(*v.wantedHeading, wanted) << "a wreck does not dodge";
            const int r = RandomLast() % 100;
            ASSERT_EQ(*v.fallState, r < chance ? FALL_BLOW_UP : FALL_FALLING) << "draw " << r;
            if (r == chance - 1 || r == chance) {
                edge[r == chance] = true;
            }
            SoulCount = souls;
        }
        EXPECT_TRUE(edge[0] && edge[1]) << "both edge values drawn";
    }
}

// A surviving bee's wanted speed gains 480 cm/s up to 1600, a Karlson's cruising speed 400 cm/s up
// to 1200 (from 1000, one hit reaches the cap).
TEST_F(Fliers, HitFliersSpeedUp) {
    struct Gain {
        const char* type;
        int32_t fromCm;
        int32_t expected; // 16.16 a tick
    };
    const Gain gains[] = {
        {"Bee", 1100, SpeedOfCmPerSec(1100) + SpeedOfCmPerSec(480)},
        {"Bee", 1200, SpeedOfCmPerSec(1600)},
        {"Karlson", 700, SpeedOfCmPerSec(700) + SpeedOfCmPerSec(400)},
        {"Karlson", 1000, SpeedOfCmPerSec(1200)},
    };
    for (const Gain& gc : gains) {
        SCOPED_TRACE(std::string(gc.type) + " from " + std::to_string(gc.fromCm));
        WH_WorldReset(GS_BATTLE, 1);
        WH_PicSetProvider(EnemySampleSizes);
        Detect_ClearAll();
        Plain(kPlainCode);
        const int f = Flier(gc.type, 500);
        const int shooter = Target(0, 600 * EU, 600 * EU, 20 * EU);
        CurSoulIndex = WH_PutSoul(ST_BULLET, 0, 0, 0, 0, 0, shooter);
        Object& o = ObjectsArray[f];
        o.energy = 100;
        int32_t& wanted = gc.type[0] == 'B' ? BeeWords(&o).wantedSpeed : KarlsonWords(&o).cruiseSpeed;
        wanted = SpeedOfCmPerSec(gc.fromCm);
        CurObjIndex = f;
        ASSERT_EQ(HitObjectWith(f, 8), 1);
        EXPECT_EQ(o.energy, 92);
        EXPECT_EQ(wanted, gc.expected);
    }
}

// The mushroom flies along its wanted heading while its nose turns to the target by 31 a tick outside
// a dead zone of 128 either side; without a target the heading returns to the wanted one by 50.
TEST_F(Fliers, MushroomFacesItsTargetWhileFlyingPast) {
    struct Case {
        int d;        // target direction minus heading
        bool target;  // has a target (alert 2)
        int expected; // change of the heading
    };
    const Case cases[] = {
        {100, true, 0},    {128, true, 0},         {129, true, 31},         {2047, true, 31},
        {2048, true, -31}, {3967, true, -31},      {3968, true, 0},         {4000, true, 0},
        {300, false, -50}, {4096 - 30, false, 30}, {4096 - 300, false, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("d " + std::to_string(c.d) + (c.target ? " with a target" : " without"));
        WH_WorldReset(GS_BATTLE, 1);
        WH_PicSetProvider(EnemySampleSizes);
        Detect_ClearAll();
        Plain(kPlainCode);
        const int f = Flier("Mushroom", 500);
        Object& o = ObjectsArray[f];
        MushroomArea& a = MushroomWords(&o);
        a.burst = 0;
        a.shotTimer = 1000;
        int heading = 0;
        if (c.target) {
            // On the course: its bearing stays 0 while the mushroom flies toward it.
            const int t = Target(0, 560 * EU, 512 * EU, o.z);
            Detect_ObjectsWithVisualContact(f, t);
            o.target = uint8_t(t);
            a.alert = ALERT_SEEN;
            a.lookTimer = 1000;
            a.targetTimer = 1000;
            heading = (ComputeAngle(f, t) - c.d) & 4095;
        } else {
            heading = c.d & 4095;
        }
        o.heading = heading;
        a.wantedHeading = 0;
        const int32_t y0 = o.y, x0 = o.x;
        MoveOnce(f);
        EXPECT_EQ(o.heading, (heading + c.expected) & 4095);
        EXPECT_EQ(a.wantedHeading, 0) << "the course is kept";
        EXPECT_EQ(o.y, y0) << "flies east";
        EXPECT_GT(o.x, x0);
    }
    // Flanking: the course crosses the target's line; the nose comes round to the target in steps of
    // 31 and then holds it within the dead zone.
    WH_WorldReset(GS_BATTLE, 1);
    WH_PicSetProvider(EnemySampleSizes);
    Detect_ClearAll();
    Plain(kPlainCode);
    const int f = Flier("Mushroom", 500);
    Object& o = ObjectsArray[f];
    MushroomArea& a = MushroomWords(&o);
    const int t = Target(0, 500 * EU, 600 * EU, o.z);
    Detect_ObjectsWithVisualContact(f, t);
    o.target = uint8_t(t);
    a.alert = ALERT_SEEN;
    a.lookTimer = 30000;
    a.targetTimer = 30000;
    a.wantedHeading = 0;
    o.heading = 0;
    int turned = 0;
    for (int tick = 0; tick < 60; tick++) {
        const int before = o.heading;
        MoveOnce(f);
        const int d = (ComputeAngle(f, t) - before) & 4095;
        const int expected = d > 128 && d < 2048 ? 31 : d >= 2048 && d < 3968 ? -31 : 0;
        ASSERT_EQ(o.heading, (before + expected) & 4095) << "tick " << tick;
        turned += expected != 0;
        ASSERT_EQ(a.wantedHeading, 0);
    }
    EXPECT_GE(turned, (1024 - 128) / 31) << "the nose came round";
    const int d = Enemy_AngleDiff(ComputeAngle(f, t), o.heading);
    EXPECT_LE(std::abs(d), 128 + 31) << "nose on";
}

// The bomber drops its bomb toward a target anywhere within 90 degrees of its heading, when the bomb
// falling from the gun at the bomber's speed lands within 64 units of it; the bomb leaves the gun
// with the bomber's velocity and the bomb sound follows.
TEST_F(Fliers, BomberDropsOnTargetsAheadAndAside) {
    struct Case {
        const char* what;
        double along, aside; // the target from the landing point, in units
        bool behind;         // the target as far behind the bomber
        bool drops;
    };
    const Case cases[] = {
        {"on the landing point", 0, 0, false, true}, {"aside, outside the guns' cone", 0, 45, false, true},
        {"too far aside", 0, 80, false, false},      {"short of the landing point", -55, 0, false, true},
        {"far beyond it", 90, 0, false, false},      {"behind", 0, 0, true, false},
    };
    // A heavy gravity: the bomb falls for a short way, and a target beside its landing point lies
    // well outside the guns' cone of 227 either side.
    const int32_t g = 4000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WH_WorldReset(GS_BATTLE, 1);
        WH_PicSetProvider(EnemySampleSizes);
        Detect_ClearAll();
        Plain(kPlainCode);
        const int f = Flier("AeroC", 300);
        MissionGravity = g;
        Object& o = ObjectsArray[f];
        AeroArea& a = AeroWords(&o);
        const int32_t ground = LandHeightAt(o.x, o.y);
        a.cruiseHeight = 40 * EU;
        o.z = ground + a.cruiseHeight;
        // The bomb's fall from the gun to the target's middle, and where it lands.
        const MkEnemySizes s = *Mk_FlierPhaseSizes("Aero_C");
        const int64_t scale = ((2 * int64_t(950 << 16) / s[0]) * 1311) >> 16;
        const int32_t gunHeight = int32_t(s[8] * scale) >> 1;
        const double drop = (o.z + gunHeight - (ground + EU)) / 65536.0;
        const double ticks = std::sqrt(2 * drop / (g / 65536.0));
        const double run = a.speed / 65536.0 * ticks;
        const double tx = (o.x >> 16) + (c.behind ? -run : run + c.along), ty = (o.y >> 16) + c.aside;
        const int t = Target(0, int32_t(tx * EU), int32_t(ty * EU), ground);
        Detect_ObjectsWithVisualContact(f, t);
        o.target = uint8_t(t);
        a.alert = ALERT_SEEN;
        a.lookTimer = a.targetTimer = 30000;
        a.burst = 1;
        a.shotTimer = 1;
        a.shotsLeft = 3;
        const int side = a.gunSide;
        WH_EventsReset();
        const std::vector<std::string> made = MoveOnce(f);
        EXPECT_EQ(a.gunSide, c.behind ? side : side ^ 1) << "the gun side toggles for a target ahead";
        EXPECT_EQ(a.shotsLeft, 2);
        EXPECT_EQ(Count(made, "Grenade"), c.drops ? 1 : 0);
        EXPECT_EQ(Count(WH_Events(), "sound AEROBOMB"), c.drops ? 1 : 0);
        if (!c.drops) {
            continue;
        }
        const int i = SoulCount - 1;
        const SoulObject bomb = SoulArray[i];
        EXPECT_EQ(bomb.shooter, f);
        // Released at the gun, which hangs below the bomber on the side of this try.
        EXPECT_EQ(bomb.z, o.z + gunHeight);
        const int32_t forward = int32_t(s[6] * scale) >> 1, across = int32_t(s[7] * scale) >> 1;
        const int sideAngle = a.gunSide ? o.heading + 1024 : o.heading - 1024;
        EXPECT_EQ(bomb.x, WrapCoord(o.x + FixMul(forward, Cos(o.heading)) + FixMul(across, Cos(sideAngle))));
        EXPECT_EQ(bomb.y, WrapCoord(o.y + FixMul(forward, Sin(o.heading)) + FixMul(across, Sin(sideAngle))));
        // It falls on along the bomber's course at the bomber's speed.
        for (int k = 0; k < 4; k++) {
            MoveWeapons();
        }
        EXPECT_EQ(Wrap26(SoulArray[i].x - bomb.x), 4 * FixMul(a.speed, Cos(o.heading)));
        EXPECT_EQ(Wrap26(SoulArray[i].y - bomb.y), 4 * FixMul(a.speed, Sin(o.heading)));
        EXPECT_LT(SoulArray[i].z, bomb.z);
    }
}

// The sample set's fliers' mission with the hero standing still between the ridge and the lake:
// every flier moves, each kind of its shots is fired with its sound, the hero's energy falls, and
// no flier leaves the band between its least height above the land or the water and the ceiling.
class FlierMission : public HeroTest {};

TEST_F(FlierMission, FliersAttackTheHero) {
    const std::vector<uint8_t> heights = Mk_FlierHeights();
    FillLand([&](int x, int y) { return heights[size_t(y) * 1024 + size_t(x)]; });
    WaterLevel = 40 * HEIGHT_CODE_STEP;
    VisibilityTable = {200 * EU, VISIBILITY_ACROSS_WATER, VISIBILITY_ACROSS_WATER, 30 * EU};
    WH_SetGameState(GS_CAMPAIGN);
    WH_PicSetProvider(EnemySampleSizes);
    InitEnvironment(0, 0);
    PlayerInitPhases(OT_PLAYER);
    PlayerInitPhases2(OT_PLAYER);
    List list;
    WH_LoadMission(list, Mk_MissionText(Mk_FlierMission()));
    SinglePlayerBirth();
    AI_SetParams(1, 0);
    struct Start {
        int index;
        int32_t x, y;
    };
    std::vector<Start> fliers;
    for (int p = 0; p < ObjCount; p++) {
        const Object& o = ObjectsArray[ObjList[p]];
        if (o.army == 1) {
            fliers.push_back({ObjList[p], o.x, o.y});
        }
    }
    ASSERT_EQ(fliers.size(), 10u);
    const int energy = HeroData.energy;
    std::map<std::string, int> events;
    WH_RunGameTicks(3000, [&] {
        for (const Start& s : fliers) {
            const Object& o = ObjectsArray[s.index];
            if (o.type == 255 || o.energy == 0) {
                continue;
            }
            ASSERT_LE(o.z, kCeiling);
            ASSERT_GT(o.z, std::max<int32_t>(WaterLevel, LandHeightAt(o.x, o.y))) << ObjTypes[o.type].name;
        }
        for (const std::string& e : WH_Events()) {
            events[e]++;
        }
        WH_EventsReset();
    });
    int moved = 0;
    for (const Start& s : fliers) {
        const Object& o = ObjectsArray[s.index];
        moved +=
            o.type != 255 && (std::abs(Wrap26(o.x - s.x)) > 3 * EU || std::abs(Wrap26(o.y - s.y)) > 3 * EU);
    }
    EXPECT_GE(moved, 9) << "the fliers fly";
    for (const char* shot : {"Rocket", "Bullet", "Shell", "Grenade"}) {
        EXPECT_GT(events[std::string("soul ") + shot], 0) << shot;
    }
    for (const char* sound :
         {"BEESHOT", "EnemyMachineGun", "EnemyCannon", "AEROBOMB", "MUSHROOMSHOT", "KARLSONSHOT"}) {
        EXPECT_GT(events[std::string("sound ") + sound], 0) << sound;
    }
    EXPECT_LT(HeroData.energy, energy) << "the hero stood in their fire";
}

} // namespace
