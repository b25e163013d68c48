// Boats and tanks on synthetic land: a boat on a lake that keeps off the shore, fires its rocket and
// dies in the death sequence; boats without water; the tanks' ground band and their dodge; and the
// saved draw traces of placing boats and tanks from the fixed seed.
#include "tests/world/enemies/enemy_world.h"
#include "tests/world/hero_fixture.h"
#include "tools/mkdata/missions.h"

#include "common/random.h"
#include "world/core/environ.h"
#include "world/enemies/boat.h"
#include "world/enemies/enemy.h"
#include "world/enemies/tank.h"
#include "world/shots/shots.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

#ifndef KUV_WORLD_DATA
#error "KUV_WORLD_DATA names the folder of the world tests' data"
#endif

namespace {

// Runs boats and tanks on land the tests paint themselves and checks their steering, shots, damage
// and placement against rules worked out here. The land and water level come first, then the
// mission lines are loaded, because placing an enemy already reads the ground beneath it: a tank
// takes its home level there, and a boat without water gets energy 0. After that the tests run
// ticks or call the hit handler by hand, and read the results from the global object and soul
// arrays and the event log. Where a rule depends on chance, the expected value is worked out from
// the generator's own draws. One test also compares all placed values with the trace file named
// here.
const char* const kTrace = KUV_WORLD_DATA "/enemy_placement.trace";

// The values a draw sequence from the present seed gives, without stepping the generator.
std::vector<int> Draws(int n) {
    // A copy of the seed is stepped, so the game still draws these same values afterwards. From
    // seed 12345 the first step gives 1002789326, whose bits 16 to 30 are 15301.
    uint32_t seed = RandomSeed();
    std::vector<int> r;
    for (int i = 0; i < n; i++) {
        seed = seed * 22695477u + 1u;
        r.push_back(int((seed >> 16) & 0x7FFF));
    }
    return r;
}

// Gives the lowest index in use whose soul has this type, or -1 when there is none, so callers
// check the result before indexing SoulArray.
int FindSoul(int type) {
    for (int i = 0; i < SoulCount; i++) {
        if (SoulArray[i].type == type) {
            return i;
        }
    }
    return -1;
}

// Starts each test on SetUp's plain of code 40 with no water. A test that needs a living boat must
// call Lake before Load.
class Boats : public EnemyWorld {};

// One boat is followed for 900 ticks with a target 108 units east of the lake's centre, which is
// still over water. It is then killed by a single hit, and the events of the next tick are checked
// one by one in their order.
TEST_F(Boats, ABoatOnTheLakeKeepsOffTheShoreFiresAndDiesInSequence) {
    Lake(512, 512, 150);
    Load({Line("BoatA", 1, 512, 512, 0)});
    const int boat = Find("BoatA");
    ASSERT_GE(boat, 0);
    ASSERT_EQ(WH_LoopSounds().size(), 1u);
    EXPECT_EQ(WH_LoopSounds()[0].name, "BOAT01");
    EXPECT_EQ(WH_LoopSounds()[0].position, &ObjectsArray[boat].x) << "the engine follows the boat";
    const int target = Target(0, 620 * EU, 512 * EU, WaterLevel + EU);

    int rockets = 0;
    int tick = 0;
    std::vector<std::string> events;
    // The callback looks at the state after every tick. A failed ASSERT inside it leaves only that
    // call of the callback, not the whole test.
    WH_RunGameTicks(900, [&] {
        tick++;
        const Object& o = ObjectsArray[boat];
        ASSERT_GT(o.energy, 0) << "tick " << tick;
        ASSERT_LT(LandHeightAt(o.x, o.y), WaterLevel)
            << "tick " << tick << ": over land at " << (o.x >> 16) << ", " << (o.y >> 16);
        // The offset from the lake's centre is cut to whole units before squaring, so the sum can
        // be compared with the squared radius, 22500.
        const int32_t dx = Wrap26(o.x - (512 << 16)) >> 16, dy = Wrap26(o.y - (512 << 16)) >> 16;
        ASSERT_LT(dx * dx + dy * dy, 150 * 150);
        EXPECT_EQ(o.z, BoatWords(&ObjectsArray[boat]).baseHeight +
                           int32_t((int64_t(Sin(BoatWords(&ObjectsArray[boat]).bobPhase)) * 31464) >> 16));
        if (Has(WH_Events(), "sound EnemyRocket")) {
            // The search runs from the newest sound backwards, so it finds the rocket sound of
            // this tick and not one from an earlier burst.
            const auto last = std::find_if(WH_SoundsPlayed().rbegin(), WH_SoundsPlayed().rend(),
                                           [](const WH_Sound& s) { return s.name == "EnemyRocket"; });
            EXPECT_LT(std::abs(Wrap26(last->x - o.x)), 20 * EU) << "tick " << tick << ": played at the gun";
            EXPECT_LT(std::abs(Wrap26(last->y - o.y)), 20 * EU) << "tick " << tick;
        }
        // The log is copied and then emptied each tick. Every event is thus kept once and in
        // order, which the check of neighbouring events below relies on.
        events.insert(events.end(), WH_Events().begin(), WH_Events().end());
        WH_EventsReset();
    });
    // Stopping one short of the end keeps events[i + 1] in range; a rocket logged as the very last
    // event would not be counted.
    for (size_t i = 0; i + 1 < events.size(); i++) {
        if (events[i] == "soul Rocket") {
            rockets++;
            EXPECT_EQ(events[i + 1], "sound EnemyRocket") << "the shot sound follows the rocket";
        }
    }
    EXPECT_GE(rockets, 2) << "the boat fires at the target in bursts";
    EXPECT_FALSE(Has(events, "sound EnemyMachineGun"));
    EXPECT_EQ(ObjectsArray[boat].target, target);
    // A hit for its whole energy: dead at once, gone at the next tick.
    const int bullet = WH_PutSoul(ST_BULLET, ObjectsArray[boat].x, ObjectsArray[boat].y, 0, 0, 0, target);
    // The hit handler takes the bullet and the object hit from these two globals, so both are set
    // before HitObjectWith, as a real collision would leave them.
    CurSoulIndex = bullet;
    CurObjIndex = boat;
    const int energy = ObjectsArray[boat].energy;
    EXPECT_EQ(HitObjectWith(boat, energy), 1);
    EXPECT_EQ(ObjectsArray[boat].energy, 0);
    EXPECT_TRUE(ObjectsArray[boat].flags & OF_DELETED);
    // The bullet was put by hand and goes before the next tick, so it has no part in the death
    // events checked there.
    DelWeapon(bullet);
    // The position is kept now because the next tick frees the boat's slot, and the bonus must
    // appear at exactly this place.
    const int32_t x = ObjectsArray[boat].x, y = ObjectsArray[boat].y;
    const int before = ObjCount;
    WH_EventsReset();
    WH_RunGameTicks(1);
    const std::vector<std::string>& seq = WH_Events();
    ASSERT_GE(seq.size(), 4u);
    EXPECT_EQ(seq[0], "loop- BOAT01");
    EXPECT_EQ(seq[1], "sound ExplodeMesh");
    EXPECT_EQ(seq[2], "soul Explode");
    size_t pieces = 0;
    // The number of pieces is random, 9 to 13, so they are counted first. With the three events
    // before them and the bonus after, the whole tick must log 13 to 17 events and nothing else.
    while (3 + pieces < seq.size() && seq[3 + pieces] == "soul Piece") {
        pieces++;
    }
    EXPECT_GE(pieces, 5u + 2 + 2) << "debris of kinds 0, 1, 2";
    EXPECT_LE(pieces, 7u + 3 + 3);
    ASSERT_EQ(seq.size(), 4 + pieces);
    EXPECT_EQ(seq.back(), "soul BonEnergy");
    EXPECT_EQ(ObjCount, before - 1);
    EXPECT_EQ(ObjectsArray[boat].type, 255) << "gone";
    EXPECT_EQ(MisStat.enemyDestroyed, 1);
    EXPECT_EQ(Enemy_DetectState(0, boat), DET_NOT_LISTED);
    EXPECT_FALSE(WH_LoopSounds()[0].live);
    const int bonus = FindSoul(ST_FIRST_BONUS);
    ASSERT_GE(bonus, 0);
    EXPECT_EQ(SoulArray[bonus].x, x);
    EXPECT_EQ(SoulArray[bonus].y, y);
}

// Loading already sets the energy to 0 but leaves both boats in the list. The first tick removes
// them through the usual death, with a blast and a bonus each, and both armies' boats count as
// destroyed.
TEST_F(Boats, WithoutWaterEveryBoatDiesAtItsFirstTick) {
    Plain(40);
    WaterLevel = -1;
    Load({Line("BoatA", 1, 100, 100, 0), Line("BoatB", 2, 300, 100, 90)});
    ASSERT_EQ(ObjCount, 2);
    EXPECT_EQ(ObjectsArray[Find("BoatB")].energy, 0);
    WH_RunGameTicks(1);
    EXPECT_EQ(ObjCount, 0);
    EXPECT_EQ(MisStat.enemyDestroyed, 2);
    int blasts = 0, bonuses = 0;
    for (const std::string& e : WH_Events()) {
        blasts += e == "sound ExplodeMesh";
        bonuses += e == "soul BonEnergy";
    }
    EXPECT_EQ(blasts, 2);
    EXPECT_EQ(bonuses, 2);
}

// The boat starts at the centre of a small lake and heads east for the shore 60 units away. Each
// tick is checked as plain speeding up until the first sharp turn, which must come within 80
// ticks.
TEST_F(Boats, HeadingAtTheShoreTurnsAwayAndSlows) {
    // Land exactly at the water level is shore.
    Lake(512, 512, 60, 100);
    Load({Line("BoatB", 1, 512, 512, 0)});
    const int boat = Find("BoatB");
    BoatArea& a = BoatWords(&ObjectsArray[boat]);
    // The expected speeds are derived from the type's figures here, so they do not depend on what
    // the boat itself stored.
    const EnemyDerived d =
        Enemy_Derive({450 << 16, 420, 40, 170, 1500 << 16, 120 << 16, 210 << 16}, "Boat_B");
    int turned = -1;
    for (int t = 1; t <= 80 && turned < 0; t++) {
        const int before = a.wantedHeading;
        const int32_t speed = a.speed;
        WH_RunGameTicks(1);
        const int change = std::abs(Enemy_AngleDiff(a.wantedHeading, before));
        // A full circle is 4096, so 512 is 45 degrees. A change this large marks the avoidance;
        // smaller ones are taken as ordinary steering.
        if (change >= 512) {
            turned = t;
            EXPECT_EQ(a.speed, d.slowSpeed) << "120 cm/s after the avoidance";
            EXPECT_EQ(a.manoeuvreTimer, AvoidTime);
            // This extra tick shows that the slow speed is a single drop: the boat gains one step
            // of acceleration again at once.
            WH_RunGameTicks(1);
            EXPECT_EQ(a.speed, d.slowSpeed + d.acceleration) << "then 210 cm/s2 again";
        } else {
            EXPECT_EQ(a.speed, std::min(speed + d.acceleration, d.topSpeed));
        }
    }
    EXPECT_GT(turned, 0) << "the boat turned away from the shore";
    EXPECT_GT(ObjectsArray[boat].energy, 0) << "afloat";
}

class Tanks : public EnemyWorld {};

// The higher of the two cells 3.5 and 14 units ahead decides: home level .. home level + 3 passes.
TEST_F(Tanks, GroundBandFromHomeLevelToThreeAbove) {
    enum Where { NEAR, FAR, BOTH };
    struct Case {
        Where where; // the cell 3.5 units ahead, the cell 14 units ahead, or the whole way from 3 on
        int code;
        bool blocked;
    };
    // With the home level at 40 the band is 40 to 43. NEAR 44 gives a higher cell of 44 and
    // blocks, BOTH 39 gives 39 and blocks, while NEAR 39 still gives 40 from the far cell and
    // passes.
    const Case cases[] = {
        {NEAR, 43, false},
        {FAR, 43, false},
        {BOTH, 43, false},
        {NEAR, 44, true},
        {FAR, 44, true},
        {BOTH, 39, true},
        {NEAR, 39, false}, // the cell 14 ahead is at home level: the
                           // higher one decides
        {FAR, 41, false},
    };
    for (const Case& c : cases) {
        // Each case loads a tank of its own, so the world is emptied first and then given its
        // picture sizes and plain again.
        WH_WorldReset(GS_BATTLE, 1);
        WH_PicSetProvider(EnemySampleSizes);
        Plain(40);
        // The tank faces east from x 500, so 3.5 units ahead falls in cell 503 and 14 units ahead
        // in cell 514.
        for (int x = 503; x <= 530; x++) {
            if ((c.where == NEAR && x == 503) || (c.where == FAR && x == 514) || c.where == BOTH) {
                SetCode(x, 500, uint8_t(c.code));
            }
        }
        Load({Line("TankD", 1, 500, 500, 0)});
        const int tank = Find("TankD");
        Object& o = ObjectsArray[tank];
        TankArea& a = TankWords(&o);
        ASSERT_EQ(a.homeLevel, 40);
        // On the border of two rows a tiny sideways offset could make the tank read row 499, which
        // has none of the changed cells.
        o.y += EU / 2; // the middle of the cell row
        const int32_t x0 = o.x, y0 = o.y;
        WH_RunGameTicks(1);
        // The mask turns the change into 0..4095, so a turn to the other side shows as a large
        // number: -600 becomes 3496. The range 513 to 3584 therefore means at least 45 degrees
        // either way.
        const int change = (a.wantedHeading - 0) & 4095;
        if (c.blocked) {
            EXPECT_GE(change, 513) << "code " << c.code << " at " << c.where;
            EXPECT_LE(change, 3584);
            EXPECT_FALSE(o.x == x0 + a.speed && o.y == y0) << "did not go on east";
        } else {
            EXPECT_EQ(change, 0) << "code " << c.code << " at " << c.where;
            EXPECT_EQ(o.x, x0 + a.speed);
            EXPECT_EQ(o.y, y0);
        }
    }
}

// The tank stands on a disc of code 40 inside a square of code 44, one above its band. The square
// reaches 20 cells out, so the cell 14 units ahead is too high in every direction and no heading
// is free.
TEST_F(Tanks, BlockedAllRoundTheTankStaysAndDropsToItsSlowSpeed) {
    Plain(40);
    for (int y = 480; y <= 520; y++) {
        for (int x = 480; x <= 520; x++) {
            const int dx = x - 500, dy = y - 500;
            // On the diagonal the near cell is (502, 502), and 4 + 4 is less than 9, so it is
            // still level ground; there the far cell alone blocks the way.
            if (dx * dx + dy * dy >= 3 * 3) {
                SetCode(x, y, 44);
            }
        }
    }
    Load({Line("TankA", 1, 500, 500, 45)});
    Object& o = ObjectsArray[Find("TankA")];
    TankArea& a = TankWords(&o);
    const EnemyDerived d = Enemy_Derive({850 << 16, 750, 44, 250, 700 << 16, 120 << 16, 200 << 16}, "Tank_A");
    const int32_t x0 = o.x, y0 = o.y;
    const int32_t base = a.baseHeight;
    // The base height is the ground under the tank, a fixed 144210 (about 2.2 units) and the
    // type's float offset. The bob is added to it each tick without changing it.
    EXPECT_EQ(base, 40 * HEIGHT_CODE_STEP + 144210 + d.floatOffset);
    for (int t = 0; t < 5; t++) {
        WH_RunGameTicks(1);
        EXPECT_EQ(o.x, x0) << "tick " << t;
        EXPECT_EQ(o.y, y0) << "tick " << t;
        EXPECT_EQ(a.speed, d.slowSpeed) << "tick " << t << ": speeds up by 200 cm/s2, then drops again";
        EXPECT_EQ(o.z, base + int32_t((int64_t(Sin(a.bobPhase)) * 65550) >> 16)) << "only the bob moves it";
    }
}

// Both tanks take the same hit of 8 from the same shooter. Either one leaves its mode for 0 and
// takes the shooter as its target, but only TankE changes course.
TEST_F(Tanks, HeavyTanksKeepTheirCourseWhenHitLightOnesDodge) {
    Plain(40);
    Load({Line("TankB", 1, 400, 400, 0), Line("TankE", 1, 600, 400, 0)});
    const int shooter = Target(0, 500 * EU, 500 * EU, 12 * EU);
    const int bullet = WH_PutSoul(ST_BULLET, 0, 0, 0, 0, 0, shooter);
    for (const char* type : {"TankB", "TankE"}) {
        const int tank = Find(type);
        TankArea& a = TankWords(&ObjectsArray[tank]);
        // These values stand for a manoeuvre under way and differ from what the hit would set, so
        // both a kept and an overwritten field can be told apart. The odd 41 also shows that
        // halving rounds down to 20.
        a.wantedHeading = 1000;
        a.turnStep = 5;
        a.turnCount = 9;
        a.manoeuvreTimer = 41;
        a.mode = 2;
        CurSoulIndex = bullet;
        CurObjIndex = tank;
        const int energy = ObjectsArray[tank].energy;
        // The debris draws first; the dodge's draw is the last one of the hit.
        ASSERT_EQ(HitObjectWith(tank, 8), 1);
        EXPECT_EQ(ObjectsArray[tank].energy, energy - 8) << type;
        EXPECT_EQ(a.mode, 0) << type;
        EXPECT_EQ(ObjectsArray[tank].target, shooter) << type;
        if (std::string(type) == "TankB") {
            EXPECT_EQ(a.wantedHeading, 1000);
            EXPECT_EQ(a.turnStep, 5);
            EXPECT_EQ(a.turnCount, 9);
            EXPECT_EQ(a.manoeuvreTimer, 20) << "halved";
        } else {
            const int r = RandomLast();
            // The mask keeps the turn positive: a draw of 100 gives 156 and heading 1156, and a
            // draw of 300 gives -44, which becomes 468 and heading 1468.
            EXPECT_EQ(a.wantedHeading, (1000 + ((256 - r) & 511)) & 4095) << "turns by 0..511";
            EXPECT_EQ(a.turnStep, 0);
            EXPECT_EQ(a.turnCount, 0);
            EXPECT_EQ(a.manoeuvreTimer, HitManoeuvreTime);
        }
    }
}

// Placing from the fixed seed: every place draws gun side, target timer and look timer in line
// order; the second pass then draws each object's bob phase. The saved trace keeps the rest.
TEST_F(Boats, PlacementDrawsFollowTheSavedTrace) {
    Lake(300, 300, 80);
    for (int y = 600; y < 700; y++) {
        for (int x = 600; x < 700; x++) {
            // The codes rise from 30 to 34 in strips 20 cells wide, so the tanks at x 610 to 680
            // get different home levels; the one at 650 gets 32.
            SetCode(x, y, uint8_t(30 + (x - 600) / 20));
        }
    }
    std::vector<std::string> lines = {Line("BoatA", 1, 300, 300, 0), Line("BoatB", 1, 320, 290, 270),
                                      Line("BoatA", 2, 280, 330, 45)};
    const char* tanks[] = {"TankA", "TankB", "TankC", "TankD", "TankE", "TankF", "TankG", "TankH"};
    for (int i = 0; i < 8; i++) {
        lines.push_back(Line(tanks[i], 1 + i % 2, 610 + i * 10, 650, i * 40));
    }
    InitRandom(1);
    ASSERT_EQ(RandomSeed(), 12345u);
    // The draws must be foreseen before Load, which steps the generator. Eleven lines take 44
    // draws: three each while placing, then one each for the bob.
    const std::vector<int> r = Draws(4 * int(lines.size()));
    Load(lines);
    ASSERT_EQ(ObjCount, int(lines.size()));
    std::ostringstream trace;
    for (int p = 0; p < ObjCount; p++) {
        const int i = ObjList[p];
        Object& o = ObjectsArray[i];
        // Boats and tanks keep their fields in different records, so the type decides through
        // which one the object's area is read.
        const bool boat = o.type < 5;
        int gunSide, targetTimer, lookTimer, bob, extra;
        if (boat) {
            const BoatArea& a = BoatWords(&o);
            gunSide = a.gunSide, targetTimer = a.targetTimer, lookTimer = a.lookTimer, bob = a.bobPhase;
            extra = a.baseHeight;
        } else {
            const TankArea& a = TankWords(&o);
            gunSide = a.gunSide, targetTimer = a.targetTimer, lookTimer = a.lookTimer, bob = a.bobPhase;
            extra = a.homeLevel;
        }
        // Object p owns draws 3p to 3p + 2, and the bobs start after all of those: object 2 uses
        // draws 6, 7 and 8, and draw 35 for its bob.
        EXPECT_EQ(gunSide, r[size_t(3 * p)] & 1) << "object " << p;
        EXPECT_EQ(targetTimer, r[size_t(3 * p + 1)] % 20) << "object " << p;
        EXPECT_EQ(lookTimer, r[size_t(3 * p + 2)] % 20) << "object " << p;
        EXPECT_EQ(bob, r[size_t(3 * ObjCount + p)] & 4095) << "object " << p;
        // The int casts make byte fields such as the army print as numbers and not as characters.
        trace << ObjTypes[o.type].name << ' ' << int(o.army) << ' ' << (o.x >> 16) << ' ' << (o.y >> 16)
              << ' ' << o.z << ' ' << o.heading << ' ' << int(o.energy) << ' ' << gunSide << ' '
              << targetTimer << ' ' << lookTimer << ' ' << bob << ' ' << extra << ' ' << o.scale << ' '
              << o.radius << ' ' << o.top << ' ' << o.bottom << ' ' << int(o.light) << '\n';
    }
    // The closing seed pins the number of draws as well: one draw more or less in placing changes
    // it even if every object looks the same.
    trace << "seed " << RandomSeed() << '\n';
    // Any value of the variable switches to writing, even 0. The checks against the draws have
    // already run by then; only the comparison with the file is skipped.
    if (std::getenv("KUV_UPDATE_GOLDEN")) {
        std::ofstream(kTrace, std::ios::binary | std::ios::trunc) << trace.str();
        GTEST_SKIP() << "trace written to " << kTrace;
    }
    std::ifstream file(kTrace, std::ios::binary);
    ASSERT_TRUE(file) << kTrace << " is missing (KUV_UPDATE_GOLDEN=1 writes it)";
    std::istringstream now(trace.str());
    std::string want, got;
    // Lines count from 0, so 0 to 10 are the objects in list order and 11 is the seed.
    for (int line = 0; std::getline(file, want); line++) {
        ASSERT_TRUE(std::getline(now, got)) << "the placement ended before line " << line;
        EXPECT_EQ(got, want) << "line " << line
                             << " (type, army, x, y, z, heading, energy, gun side, target timer, look timer, "
                                "bob phase, base height or home level, scale, radius, top, bottom, shadow)";
    }
}

// The sample set's enemy mission with the hero standing on the shore between the lake and the plain:
// the boats and tanks move, fire every kind of their shots with the shot sounds, and the hero's
// energy falls; no boat ever ends a tick over land.
class EnemyMission : public HeroTest {};

// This fixture is not an EnemyWorld, so visibility, picture sizes and AI parameters are set here
// by hand. The enemies then fight the hero for 4000 ticks, and the test asks only for broad
// results, not for exact ticks.
TEST_F(EnemyMission, BoatsAndTanksMoveAndFireAtTheHero) {
    const std::vector<uint8_t> heights = Mk_EnemyHeights();
    FillLand([&](int x, int y) { return heights[size_t(y) * 1024 + size_t(x)]; });
    WaterLevel = 40 * HEIGHT_CODE_STEP;
    VisibilityTable = {200 * EU, VISIBILITY_ACROSS_WATER, VISIBILITY_ACROSS_WATER, 30 * EU};
    WH_SetGameState(GS_CAMPAIGN);
    WH_PicSetProvider(EnemySampleSizes);
    InitEnvironment(0, 0);
    PlayerInitPhases(OT_PLAYER);
    PlayerInitPhases2(OT_PLAYER);
    List list;
    WH_LoadMission(list, Mk_MissionText(Mk_EnemyMission()));
    SinglePlayerBirth();
    AI_SetParams(1, 0);
    // The slot index is kept, not the place in ObjList, because that list shrinks when an enemy
    // dies. A freed slot shows type 255.
    struct Start {
        int index;
        int32_t x, y;
    };
    std::vector<Start> enemies;
    for (int p = 0; p < ObjCount; p++) {
        const Object& o = ObjectsArray[ObjList[p]];
        if (o.army == 1) {
            enemies.push_back({ObjList[p], o.x, o.y});
        }
    }
    ASSERT_EQ(enemies.size(), 12u) << "4 boats and 8 tanks";
    const int energy = HeroData.energy;
    std::map<std::string, int> events;
    WH_RunGameTicks(4000, [&] {
        for (const Start& e : enemies) {
            const Object& o = ObjectsArray[e.index];
            // The type is tested every tick, so tanks and the freed slots of dead boats are passed
            // over.
            if (o.type == OT_BOATA || o.type == OT_BOATB) {
                ASSERT_LT(LandHeightAt(o.x, o.y), WaterLevel) << "a boat over land";
            }
        }
        for (const std::string& e : WH_Events()) {
            events[e]++;
        }
        WH_EventsReset();
    });
    int moved = 0;
    for (const Start& e : enemies) {
        const Object& o = ObjectsArray[e.index];
        // Moving more than 3 units on either axis counts, with the difference wrapped at the map's
        // edge. Destroyed enemies do not count, so at least 10 of the 12 must be both alive and
        // displaced.
        moved +=
            o.type != 255 && (std::abs(Wrap26(o.x - e.x)) > 3 * EU || std::abs(Wrap26(o.y - e.y)) > 3 * EU);
    }
    EXPECT_GE(moved, 10) << "boats and tanks move";
    for (const char* shot : {"Rocket", "Bullet", "Shell", "Grenade"}) {
        // An event that never came has no entry in the map; the lookup then yields 0 and the check
        // fails with the shot's name.
        EXPECT_GT(events[std::string("soul ") + shot], 0) << shot;
    }
    for (const char* sound : {"EnemyRocket", "EnemyMachineGun", "EnemyCannon", "EnemyGrenade"}) {
        EXPECT_GT(events[std::string("sound ") + sound], 0) << sound;
    }
    EXPECT_LT(HeroData.energy, energy) << "the hero stood in their fire";
}

} // namespace
