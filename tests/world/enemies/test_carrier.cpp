// The carrier and its route: navigation points sorted by their keys, repeats and points past 64
// dropped; a carrier follows its points over the hills, and at the end leaves the world with sparks,
// counted for the exit by army and without statistics; its hits and its death; the sample convoy.
#include "tests/world/convoy_world.h"
#include "tests/world/hero_fixture.h"
#include "tools/mkdata/missions.h"

#include "world/enemies/carrier.h"
#include "world/enemies/enemy.h"
#include "world/shots/shots.h"
#include "world/statics/exit.h"
#include "world/worldsvc.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(NaviPointsTest, SortedByKeyRepeatsAndPointsPastSixtyFourDropped) {
    struct Line {
        int x, y, key;
    };
    struct Case {
        const char* what;
        std::vector<Line> lines;
        std::vector<std::pair<int, int>> route; // whole units, in driving order
    };
    std::vector<Line> many;
    std::vector<std::pair<int, int>> manyRoute;
    for (int i = 0; i < 70; i++) {
        many.push_back({i, 2 * i, 69 - i}); // keys 69 down to 0: the first 64 lines hold keys 69..6
    }
    for (int key = 6; key <= 69; key++) {
        manyRoute.push_back({69 - key, 2 * (69 - key)});
    }
    const Case cases[] = {
        {"keys 5, 2, 9", {{100, 110, 5}, {200, 210, 2}, {300, 310, 9}}, {{200, 210}, {100, 110}, {300, 310}}},
        {"a repeated key keeps the first line",
         {{10, 11, 3}, {20, 21, 1}, {30, 31, 3}},
         {{20, 21}, {10, 11}}},
        {"negative keys come first", {{1, 2, 0}, {3, 4, -4}}, {{3, 4}, {1, 2}}},
        {"one point", {{7, 8, 40}}, {{7, 8}}},
        {"seventy lines", many, manyRoute},
    };
    for (const Case& c : cases) {
        ResetNaviPoints();
        for (const Line& l : c.lines) {
            ObjectPlace p{};
            p.x = int16_t(l.x);
            p.y = int16_t(l.y);
            p.angle = int16_t(l.key);
            AddNaviPoint(&p);
        }
        ActiviseNaviPoints();
        ASSERT_EQ(NaviCount, int(c.route.size())) << c.what;
        for (size_t i = 0; i < c.route.size(); i++) {
            EXPECT_EQ(NaviPoints[i].x, c.route[i].first << 16) << c.what << " point " << i;
            EXPECT_EQ(NaviPoints[i].y, c.route[i].second << 16) << c.what << " point " << i;
            EXPECT_EQ(NaviPoints[i].key, int(i)) << c.what << ": the key becomes the index";
        }
    }
}

// The way over the land of the hovering and flying enemies: the pitch turns toward the steeper of the
// slopes 4 and 16 units ahead by at most its limits, and the new height is kept above the land's least
// height, the water's and under the ceiling.
TEST_F(ConvoyWorld, TerrainFollowingTurnsThePitchWithinItsLimitsAndKeepsTheBounds) {
    constexpr int32_t kGround = 40 * HEIGHT_CODE_STEP, kCruise = 200000, kLeast = 100000, kSpeed = 10000;
    // The carrier's flight.
    const EnemyFlight f = {
        .lookAhead = 16, .nearDivisor = 4, .riseLimit = 22, .fallLimit = 22, .diveLimit = 9};
    struct Case {
        const char* what;
        uint8_t ahead; // the code of the land from 3 units ahead on (40 under the enemy)
        int32_t water; // -1: none
        int32_t z;     // above the ground under the enemy
        int pitch, pitchAfter;
        int32_t zAfter; // -1: z + speed x sin(new pitch); otherwise above the ground
    };
    const Case cases[] = {
        {"level at cruising height", 40, -1, kCruise, 0, 0, -1},
        {"a rise ahead: up by the rise limit", 60, -1, kCruise, 0, 22, -1},
        {"a drop ahead, climbing: down by the fall limit", 0, -1, kCruise, 10, -12, -1},
        {"a drop ahead, level: down by the fall limit", 0, -1, kCruise, 0, -22, -1},
        {"a drop ahead, diving: down by the dive limit", 0, -1, kCruise, -30, -39, -1},
        {"below the least height: held there, no dive", 40, -1, kLeast - 5000, -50, 0, kLeast},
        {"under the ceiling", 40, -1, FLIGHT_CEILING - kGround + 1000, 100, 0, FLIGHT_CEILING - kGround},
        {"above the water's floor", 40, kGround + 300000, 390000, -5, 0, 300000 + kLeast},
    };
    for (const Case& c : cases) {
        Plain(40);
        for (int y = 0; y < LAND_SIDE; y++) {
            for (int x = 503; x < 530; x++) {
                SetCode(x, y, c.ahead);
            }
        }
        WaterLevel = c.water;
        Object o{};
        o.x = o.y = 500 << 16;
        o.z = kGround + c.z;
        const int32_t from[3] = {o.x, o.y, o.z};
        const EnemyFlightStep step = Enemy_FlightStep(o, 0, kSpeed, c.pitch, kCruise, kLeast, f);
        const int32_t to[3] = {step.x, step.y, step.z};
        EXPECT_EQ(step.pitch, c.pitchAfter) << c.what;
        const int32_t level = int32_t((int64_t(kSpeed) * Cos(c.pitchAfter)) >> 16);
        if (c.zAfter < 0) {
            EXPECT_EQ(to[0], from[0] + level) << c.what;
            EXPECT_EQ(to[2], from[2] + int32_t((int64_t(kSpeed) * Sin(c.pitchAfter)) >> 16)) << c.what;
        } else {
            EXPECT_EQ(to[2], kGround + c.zAfter) << c.what;
        }
        EXPECT_EQ(to[1], from[1]) << c.what;
    }
    WaterLevel = -1;
}

class Carriers : public ConvoyWorld {
  protected:
    static std::string Navi(int x, int y, int key) { return Line("Navigate", 0, x, y, key); }
};

TEST_F(Carriers, WithoutNaviPointsTheMissionEnds) {
    EXPECT_EQ(FatalOf([&] { Load({Line("Carrier", 1, 500, 500, 0)}); }), "ERROR: Carrier: no navi points");
}

// A carrier on its only point arrives on the first tick whose counter has bit 2 set (tick 4), makes
// its sparks, and leaves 7 ticks later: the arrival is counted by its army, nothing else is.
TEST_F(Carriers, ArrivalIsCountedByArmyAndLeavesWithoutStatistics) {
    struct Case {
        int army;
        int escaped, own; // the two counters after the arrival
    };
    for (const Case c : {Case{0, 0, 2}, Case{1, 1, 0}, Case{3, 1, 0}}) {
        WH_WorldReset(GS_BATTLE, 1);
        WH_PicSetProvider(ConvoySampleSizes);
        Plain(40);
        Load({Navi(505, 500, 1), Tagged("Carrier", "-", c.army, 500, 500, 0)});
        ASSERT_EQ(ObjCount, 1) << "the Navigate line is no object";
        const int carrier = Find("Carrier");
        const MissionStats placed = MisStat;
        EXPECT_EQ(placed.ownCarrier, c.army == 0 ? 1 : 0) << "a convoy is under way from its placing";
        EXPECT_EQ(placed.protectLeft, c.army == 0 ? 1 : 0) << "army " << c.army;
        EXPECT_EQ(placed.destroyCreated, c.army == 0 ? 0 : 1) << "army " << c.army;
        ASSERT_EQ(WH_LoopSounds().size(), 1u);
        EXPECT_EQ(WH_LoopSounds()[0].name, "CAR");
        EXPECT_EQ(WH_LoopSounds()[0].position, &ObjectsArray[carrier].x);
        std::vector<std::string> events;
        for (int tick = 1; tick <= 11; tick++) {
            WH_EventsReset();
            WH_RunGameTicks(1);
            events = WH_Events();
            if (tick < 4) {
                EXPECT_EQ(CarrierWords(&ObjectsArray[carrier]).route, 0) << "tick " << tick;
            } else if (tick == 4) {
                EXPECT_EQ(CarrierWords(&ObjectsArray[carrier]).route, -1);
                EXPECT_EQ(Count(events, "soul SparkFa"), 28) << "the arrival's sparks";
            }
            if (tick < 11) {
                ASSERT_EQ(ObjCount, 1) << "army " << c.army << ", tick " << tick;
                EXPECT_EQ(MisStat.ownCarrier, placed.ownCarrier);
            }
        }
        EXPECT_EQ(ObjCount, 0) << "gone 7 ticks after the arrival";
        EXPECT_EQ(events, std::vector<std::string>{"loop- CAR"}) << "no blast, no debris, no bonus";
        EXPECT_FALSE(WH_LoopSounds()[0].live);
        EXPECT_EQ(MisStat.carrierEscaped, c.escaped);
        EXPECT_EQ(MisStat.ownCarrier, c.own);
        MissionStats expected = placed;
        expected.carrierEscaped = c.escaped;
        expected.ownCarrier = c.own;
        EXPECT_EQ(std::memcmp(&MisStat, &expected, sizeof expected), 0) << "no statistics";
        EXPECT_EQ(Enemy_DetectState(c.army, carrier), DET_NOT_LISTED);
    }
}

// Over the hills: it reaches its points in the order of their keys (each within 28 units when the
// next one is taken), hovers above the land by at least its least height, and arrives.
TEST_F(Carriers, FollowsItsPointsInOrderOverTheHills) {
    const std::vector<uint8_t> hills = Mk_HeightMap(MkLandShape::Hills, 23);
    for (int y = 0; y < LAND_SIDE; y++) {
        for (int x = 0; x < LAND_SIDE; x++) {
            SetCode(x, y, hills[size_t(y) * LAND_SIDE + size_t(x)]);
        }
    }
    const int points[4][3] = {{420, 300, 7}, {300, 420, 30}, {380, 380, 12}, {300, 300, 45}};
    Load({Navi(points[0][0], points[0][1], points[0][2]), Navi(points[1][0], points[1][1], points[1][2]),
          Navi(points[2][0], points[2][1], points[2][2]), Navi(points[3][0], points[3][1], points[3][2]),
          Line("Carrier", 1, 310, 300, 0)});
    const int order[4] = {0, 2, 1, 3}; // keys 7, 12, 30, 45
    const int carrier = Find("Carrier");
    const EnemyDerived d = Enemy_Derive({420 << 16, 500, 36, 160, 330 << 16, 160 << 16, 0}, "Carrier");
    const int32_t least = d.floatOffset + 80 * 1311;
    int reached = 0;
    int tick = 0;
    int32_t lowest = INT32_MAX;
    WH_RunGameTicks(8000, [&] {
        tick++;
        const Object& o = ObjectsArray[carrier];
        if (o.type != OT_CARRIER || reached == 4) {
            return;
        }
        const CarrierArea& a = CarrierWords(&ObjectsArray[carrier]);
        lowest = std::min(lowest, o.z - a.bobOffset - LandHeightAt(o.x, o.y));
        const int now = a.route < 0 ? 4 : a.route;
        if (now == reached) {
            return;
        }
        ASSERT_EQ(now, reached + 1) << "tick " << tick << ": one point at a time";
        const int* p = points[order[reached]];
        const int32_t dist = VisibilityDistance(Wrap26((p[0] << 16) - o.x), Wrap26((p[1] << 16) - o.y));
        EXPECT_LE(dist, 29 * EU) << "point " << reached << " taken from " << (dist >> 16) << " units";
        EXPECT_EQ(WH_Loop(LOOP_SIM_TICK) & 4, 4) << "checked on ticks with bit 2";
        reached = now;
    });
    EXPECT_EQ(reached, 4) << "the route was driven to its end";
    EXPECT_EQ(MisStat.carrierEscaped, 1);
    EXPECT_EQ(ObjCount, 0);
    EXPECT_GE(lowest, least) << "never below its least height over the land";
}

// A hit turns it up by (256 - r) & 511 and speeds it up by 170 cm/s up to 340 cm/s, a killing one as
// well; it dies at its next tick in a blast with a crater, debris and an energy bonus.
TEST_F(Carriers, HitsTurnAndSpeedItUpAndTheNextTickKillsIt) {
    Load({Navi(900, 900, 0), Line("Carrier", 1, 500, 500, 0)});
    const int carrier = Find("Carrier");
    Object& o = ObjectsArray[carrier];
    CarrierArea& a = CarrierWords(&o);
    const int energy = o.energy;
    ASSERT_EQ(energy, 55);
    struct Step {
        int32_t damage;
        int32_t speedBefore, speedAfter;
        int energyAfter;
    };
    const Step steps[] = {
        {10, 6000, 6000 + 6190, energy - 10},
        {5, 12017, 12381, energy - 15},
        {40, 12381, 12381, 0}, // damage equal to the energy left kills
    };
    for (const Step& s : steps) {
        a.wantedSpeed = s.speedBefore;
        a.wanderTimer = 100;
        const int32_t heading = a.wantedHeading;
        HitDamage = s.damage;
        CurObjIndex = carrier;
        CurSoulIndex = -1;
        EXPECT_EQ(CarrierHit(), 1);
        EXPECT_EQ(o.energy, s.energyAfter);
        EXPECT_EQ(a.wantedSpeed, s.speedAfter) << "damage " << s.damage;
        EXPECT_EQ(a.wantedHeading, (heading + ((256 - RandomLast()) & 511)) & ANGLE_MASK);
        EXPECT_EQ(a.wanderTimer, HitManoeuvreTime);
        EXPECT_EQ(a.turnCount, 0);
    }
    EXPECT_TRUE(o.flags & OF_DELETED);
    WH_EventsReset();
    WH_RunGameTicks(1);
    const std::vector<std::string>& e = WH_Events();
    ASSERT_GE(e.size(), 5u);
    EXPECT_EQ(e[0], "loop- CAR");
    EXPECT_EQ(e[1], "sound ExplodeMesh");
    EXPECT_EQ(e[2], "soul Explode");
    EXPECT_EQ(e[3], "soul Action") << "the crater";
    EXPECT_EQ(e.back(), "soul BonEnergy");
    const int pieces = Count(e, "soul Piece");
    EXPECT_GE(pieces, 5 + 3 + 2);
    EXPECT_LE(pieces, 7 + 5 + 3);
    EXPECT_EQ(int(e.size()), 5 + pieces);
    EXPECT_EQ(ObjCount, 0);
    EXPECT_EQ(MisStat.enemyDestroyed, 1);
    EXPECT_EQ(MisStat.carrierEscaped, 0);
}

class ConvoyMission : public HeroTest {};

// The sample convoy: the carrier drives its three points in key order past the volcano, the factory
// and the storm, with the hero standing at the start, and arrives within seconds; the exit stays shut
// while the convoy is under way, and after its arrival for as long as the depot ahead of the hero, the
// player's task, stands; it opens once the depot has fallen.
TEST_F(ConvoyMission, TheConvoyArrivesAndTheExitWaitsForTheDepot) {
    const std::vector<uint8_t> hills = Mk_HeightMap(MkLandShape::Hills, 23);
    FillLand([&](int x, int y) { return hills[size_t(y) * 1024 + size_t(x)]; });
    // The view distance the other enemy missions' tests play with: the walkers off in the east do not
    // see the convoy's way.
    VisibilityTable = {200 * EU, VISIBILITY_ACROSS_WATER, VISIBILITY_ACROSS_WATER, 30 * EU};
    WH_SetGameState(GS_CAMPAIGN);
    WH_PicSetProvider(ConvoySampleSizes);
    InitEnvironment(0, 0);
    PlayerInitPhases(OT_PLAYER);
    PlayerInitPhases2(OT_PLAYER);
    List list;
    WH_LoadMission(list, Mk_MissionText(Mk_ConvoyMission()));
    SinglePlayerBirth();
    AI_SetParams(1, 0);
    // keys 30, 10, 20 in the file: driven as 10, 20, 30
    const std::pair<int, int> route[] = {{446, 424}, {460, 455}, {470, 450}};
    ASSERT_EQ(NaviCount, 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(NaviPoints[size_t(i)].x, route[i].first << 16) << "point " << i;
        EXPECT_EQ(NaviPoints[size_t(i)].y, route[i].second << 16) << "point " << i;
    }
    EXPECT_EQ(MisStat.ownCarrier, 1);
    EXPECT_EQ(MisStat.destroyCreated, 1) << "the depot: the convoy alone does not open the exit";
    int carrier = -1, depot = -1;
    for (int i = 0; i < ObjCount; i++) {
        carrier = ObjectsArray[ObjList[i]].type == OT_CARRIER ? ObjList[i] : carrier;
        depot = ObjectsArray[ObjList[i]].type == OT_BLD_F ? ObjList[i] : depot;
    }
    ASSERT_GE(carrier, 0);
    ASSERT_GE(depot, 0);
    EXPECT_NE(ObjectsArray[depot].flags & OF_DESTROY, 0) << "the depot is the task";
    int tick = 0, arrived = -1, opened = -1, lastRoute = 0;
    std::vector<int> reached; // the ticks each point was passed
    WH_RunGameTicks(20 * 36, [&] {
        tick++;
        if (MisStat.ownCarrier == 1) {
            const int r = CarrierWords(&ObjectsArray[carrier]).route;
            if (r != lastRoute) {
                // a point is passed within 28 units of the carrier
                const NaviPoint& p = NaviPoints[size_t(lastRoute)];
                EXPECT_LE(std::abs(p.x - ObjectsArray[carrier].x), 28 << 16) << "point " << lastRoute;
                EXPECT_LE(std::abs(p.y - ObjectsArray[carrier].y), 28 << 16) << "point " << lastRoute;
                EXPECT_EQ(r, r < 0 ? -1 : lastRoute + 1) << "points in order";
                reached.push_back(tick);
                lastRoute = r;
            }
        }
        if (arrived < 0 && MisStat.ownCarrier == 2) {
            arrived = tick;
        }
        if (opened < 0 && ExitData.open != 0) {
            opened = tick;
        }
    });
    EXPECT_EQ(reached.size(), 3u) << "three points passed, the last one ends the route";
    ASSERT_GT(arrived, 0) << "not arrived in 20 seconds";
    EXPECT_GE(arrived, reached.back() + 7) << "the sparks first, then gone";
    EXPECT_EQ(MisStat.protectLeft, 1) << "the arrival is no loss";
    EXPECT_EQ(WH_Loop(LOOP_RESTART), 0) << "not failed";
    EXPECT_EQ(opened, -1) << "the exit opened with the depot standing, at tick " << opened;
    // the depot falls: its next move ends it, and the exit opens in that tick or the next
    ObjectsArray[depot].energy = 0;
    const int fell = tick;
    WH_RunGameTicks(3, [&] {
        tick++;
        if (opened < 0 && ExitData.open != 0) {
            opened = tick;
        }
    });
    EXPECT_EQ(MisStat.destroyDestroyed, 1);
    ASSERT_GT(opened, 0) << "the exit did not open";
    EXPECT_LE(opened, fell + 2) << "the exit opens in the tick the depot falls or the next";
    EXPECT_EQ(GetObjTypeByName("Carrier"), OT_CARRIER);
}

} // namespace
