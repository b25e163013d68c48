// Targeting: directions, distances, line of sight, guards, random ranges, predicted points,
// ballistic solutions and the player's automatic aim.
#include "tests/world/world_test.h"

#include "common/angles.h"
#include "common/random.h"
#include "world/core/land.h"
#include "world/core/targeting.h"
#include "world/hero/hero.h"

#include <cmath>

namespace {

constexpr double kTurn = 4096 / 6.283185307179586;

class Targeting : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        LandMap.fill(0);
        PredictErrorK = 0;
        PredictErrorStep = 1900;
        MissionGravity = 100 * (10 << 16) / 64800;
        HeroData = HeroRecord{};
    }
    int Put(int army, int32_t x, int32_t y, int32_t z) {
        int i = WH_PutObject(OT_TANKA, x, y, z, U, 2 * U, -2 * U, true);
        ObjectsArray[i].army = uint8_t(army);
        return i;
    }
};

// A target moving 0.5 units a tick along +x (its Predict) and a shot flying 2 units a tick.
int MovingPredict(int32_t t, Object* o, int32_t p[3]) {
    p[0] = o->x + t * (U / 2);
    p[1] = o->y;
    p[2] = o->z + (o->top + o->bottom) / 2;
    return 1;
}
int32_t ShotTicks(const int32_t from[3], const int32_t to[3]) {
    const double dx = (to[0] - from[0]) / 65536.0;
    const double dy = (to[1] - from[1]) / 65536.0;
    return int32_t(std::lround(std::sqrt(dx * dx + dy * dy) / 2.0));
}

} // namespace

TEST_F(Targeting, DirectionsOfVectors) {
    struct Case {
        int dx, dy; // whole units
        int want;
    };
    auto rule = [](int dx, int dy) {
        return int(std::lround(std::atan2(std::abs(dy), std::abs(dx)) * kTurn));
    };
    const Case cases[] = {
        {0, 5, 1024},
        {-5, 0, 2048},
        {0, -5, 3071},
        {5, 0, 0},
        {5, 5, 512},
        {-5, 5, 1536},
        {-5, -5, 2560},
        {5, -5, 3583},
        {3, 4, rule(3, 4)},
        {-300, 7, 2048 - rule(300, 7)},
        {100, -1, 4095 - rule(100, 1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComputeAngleByFWDelta(c.dx * U, c.dy * U), c.want) << c.dx << "," << c.dy;
    }
    // Differences beyond half the world wrap: 1000 units along +x is 24 along -x.
    EXPECT_EQ(ComputeAngleByFWDelta(1000 * U, 0), 2048);
    int a = Put(1, 10 * U, 10 * U, 0);
    int b = Put(1, 13 * U, 14 * U, 0);
    EXPECT_EQ(ComputeAngle(a, b), rule(3, 4));
    EXPECT_EQ(ComputeAngle(b, a), 2048 + rule(3, 4));
    EXPECT_EQ(ComputeAngleIfFar(a, b, 5), -1); // 5 units apart
    EXPECT_EQ(ComputeAngleIfFar(a, b, 4), rule(3, 4));
}

TEST_F(Targeting, LineOfSightOverTheLand) {
    int a = Put(1, 100 * U, 100 * U, 3 * U);
    int b = Put(2, 140 * U, 100 * U, 3 * U);
    EXPECT_EQ(ComputeVisibility(a, b, 100 * U), 1);
    EXPECT_EQ(ComputeVisibility(a, b, 39 * U), 0); // out of range
    // A ridge 5 units high across the line, from x = 115 to 121 (the samples every 8 units meet it
    // at 116, those every 10 units at 120).
    for (int y = 0; y < LAND_SIDE; y++) {
        for (int x = 115; x <= 121; x++) {
            LandMap[2 * (size_t(y) * LAND_SIDE + size_t(x))] = 21; // 21 x 0.24 = 5.04 units
        }
    }
    EXPECT_EQ(ComputeVisibility(a, b, 100 * U), 0);
    EXPECT_EQ(ComputeVisibility2(100 * U, 100 * U, 3 * U, b, 100 * U), 0);
    ObjectsArray[a].z = 8 * U;
    ObjectsArray[b].z = 8 * U;
    EXPECT_EQ(ComputeVisibility(a, b, 100 * U), 1);
    // Seven units apart the land is not looked at.
    ObjectsArray[a].z = ObjectsArray[b].z = 0;
    ObjectsArray[a].x = 112 * U;
    ObjectsArray[b].x = 119 * U;
    EXPECT_EQ(ComputeVisibility(a, b, 100 * U), 1);
    // The distance as measured: with h = b / 2, a + h - h/4 - h/16 - h/64.
    const int32_t h = (30 * U) >> 1;
    EXPECT_EQ(VisibilityDistance(-40 * U, 30 * U), 40 * U + h - (h >> 2) - (h >> 4) - (h >> 6));
}

TEST_F(Targeting, GuardsAndCounts) {
    int a = Put(3, U, U, 0);
    int b = Put(3, 2 * U, U, 0);
    int c = Put(4, 3 * U, U, 0);
    ObjectsArray[c].flags |= OF_MISSION;
    ObjectsArray[a].flags |= OF_MISSION;
    const uint32_t seed = RandomSeed();
    EXPECT_EQ(FindGuarden(a), 255); // no other object of army 3 carries the mission flag
    EXPECT_EQ(FindGuarden(b), a);
    EXPECT_EQ(RandomSeed(), seed); // the current value, the generator not stepped
    EXPECT_EQ(CountObjects(3, 18), 2);
    EXPECT_EQ(CountObjects(4, 18), 1);
    EXPECT_EQ(CountObjects(3, 19), 0);
    // The search starts at the last value drawn modulo the live count.
    int d = Put(3, 4 * U, U, 0);
    ObjectsArray[d].flags |= OF_MISSION;
    for (uint32_t s : {1u, 77u, 123456u, 99999999u}) {
        SetRandomSeed(s);
        const int start = int((s >> 16) & 0x7FFF) % 4;
        const int want = start == 0 ? a : d; // from a's position a comes first, else d
        EXPECT_EQ(FindGuarden(b), want) << s;
    }
}

TEST_F(Targeting, RandomValuesInARange) {
    EXPECT_EQ(fwRandInRanges(5 * U, 5 * U), 5 * U);
    for (int k = 0; k < 10; k++) {
        const uint32_t s = RandomSeed();
        const int r = Random();
        SetRandomSeed(s);
        const int32_t want = 2 * U + int32_t((int64_t(8 * U) * ((r & 8191) << 3)) >> 16);
        const int32_t v = fwRandInRanges(2 * U, 10 * U);
        EXPECT_EQ(v, want);
        EXPECT_GE(v, 2 * U);
        EXPECT_LT(v, 10 * U);
    }
}

TEST_F(Targeting, PredictionLeadsOnlyMovingTargetsWhenSwitchedOn) {
    int t = Put(2, 200 * U, 100 * U, 4 * U);
    const int32_t from[3] = {100 * U, 100 * U, 4 * U};
    int32_t out[3] = {};
    PredictTargetPoint(from, ShotTicks, t, out); // switched off: the middle of its box
    EXPECT_EQ(out[0], 200 * U);
    EXPECT_EQ(out[2], 4 * U);
    WH_SetTargetPrediction(1);
    PredictTargetPoint(from, ShotTicks, t, out); // the tank's Predict: it does not move yet
    EXPECT_EQ(out[0], 200 * U);
    EXPECT_EQ(PredictErrorK, 0);

    WH_ObjTypeOverride mover(OT_TANKA);
    mover.entry.Predict = MovingPredict;
    // t1 = 50 ticks; after 50 ticks it is at 225, t2 = 63; meeting at t1^2 / (2 t1 - t2) = 67.57:
    // 68 ticks, x = 234; then 1900 / 65536 of the way back toward 200.
    PredictTargetPoint(from, ShotTicks, t, out);
    const double t1 = 50, t2 = 63;
    const double meet = std::floor(t1 * t1 / (2 * t1 - t2) + 0.5);
    const double x = 200 + meet * 0.5;
    const double want = x + 1900.0 / 65536 * (200 - x);
    EXPECT_NEAR(out[0] / 65536.0, want, 2.0 / 65536);
    EXPECT_EQ(out[1], 100 * U);
    EXPECT_EQ(PredictErrorK, 1900);
    // The error fraction climbs to 17100 and turns back down.
    for (int k = 0; k < 8; k++) {
        PredictTargetPoint(from, ShotTicks, t, out);
    }
    EXPECT_EQ(PredictErrorK, 17100);
    EXPECT_EQ(PredictErrorStep, -1900);
    PredictTargetPoint(from, ShotTicks, t, out);
    EXPECT_EQ(PredictErrorK, 15200);
}

TEST_F(Targeting, FiringConesAndTurningGuns) {
    int t = Put(2, 200 * U, 150 * U, 0);
    const int32_t from[3] = {100 * U, 100 * U, 0};
    int32_t out[3] = {};
    const int dir = ComputeAngleByFWDelta(100 * U, 50 * U);
    EXPECT_EQ(PredictTarget_FireFromPoint(dir - 227, 455, from, ShotTicks, t, out), dir);
    EXPECT_EQ(PredictTarget_FireFromPoint(dir + 227, 455, from, ShotTicks, t, out), dir);
    EXPECT_EQ(PredictTarget_FireFromPoint(dir - 228, 455, from, ShotTicks, t, out), -1);
    EXPECT_EQ(PredictTarget_FireFromPoint((dir + 2048) & 4095, 455, from, ShotTicks, t, out), -1);

    int32_t centre[3] = {100 * U, 100 * U, 0};
    EXPECT_EQ(PredictTarget_FireFromCircle(3 * U, centre, ShotTicks, t, out), dir);
    EXPECT_NEAR(centre[0] / 65536.0, 100 + 3 * std::cos(dir / kTurn), 1e-3);
    EXPECT_NEAR(centre[1] / 65536.0, 100 + 3 * std::sin(dir / kTurn), 1e-3);
}

TEST_F(Targeting, SquareEquations) {
    double r1 = 0, r2 = 0;
    EXPECT_EQ(SolveSquareEquation(0.99, 2, 1, &r1, &r2), 0); // |a| < 1: no equation
    EXPECT_EQ(SolveSquareEquation(-0.5, 2, 1, &r1, &r2), 0);
    EXPECT_EQ(SolveSquareEquation(1, 0, 1, &r1, &r2), 0); // no real root
    EXPECT_EQ(SolveSquareEquation(1, -2, 1, &r1, &r2), 1);
    EXPECT_DOUBLE_EQ(r1, 1);
    EXPECT_EQ(SolveSquareEquation(2, -2, -12, &r1, &r2), 2); // 2 (t - 3)(t + 2)
    EXPECT_DOUBLE_EQ(r1, 3);
    EXPECT_DOUBLE_EQ(r2, -2);
}

TEST_F(Targeting, LobbedShotsFindTheirLaunchAngle) {
    // Gravity 30 (per tick squared 100 x g / 64800), speed 3 units a tick, a target 60 units away
    // and 4 units lower.
    MissionGravity = 100 * (30 << 16) / 64800;
    const int32_t v = 3 * U;
    const double g = MissionGravity / 65536.0, V = 3, DZ = -4;
    const double D = VisibilityDistance(60 * U, 0) / 65536.0;
    const double A = -g * D * D / (2 * V * V);
    const double disc = D * D - 4 * A * (A - DZ);
    ASSERT_GT(disc, 0);
    const double low = (std::sqrt(disc) - D) / (2 * A); // the flat root comes first
    const double high = (-D - std::sqrt(disc)) / (2 * A);
    const int lowPitch = int(std::lround(std::atan(low) * kTurn));
    const int highPitch = std::fabs(high) >= 3.0 ? 1024 : int(std::lround(std::atan(high) * kTurn));
    int32_t time = 0;
    int p = ComputeParabolaAngle(0, 1000, v, 5 * U, 200 * U, 0, 0, 10 * U, 60 * U, 0, 6 * U, &time);
    EXPECT_NEAR(p, lowPitch, 1);
    EXPECT_NEAR(time / 65536.0, D / (V * std::cos(p / kTurn)), 0.05);
    // The flat shot excluded, the steep one remains.
    p = ComputeParabolaAngle(lowPitch + 5, 1024, v, 5 * U, 200 * U, 0, 0, 10 * U, 60 * U, 0, 6 * U, nullptr);
    EXPECT_NEAR(p, highPitch, 1);
    // Out of the distance range, or a gravity so small that |A| < 1: no lob.
    EXPECT_EQ(ComputeParabolaAngle(0, 1000, v, 70 * U, 200 * U, 0, 0, 0, 60 * U, 0, 0, nullptr), 4096);
    EXPECT_EQ(ComputeParabolaAngle(0, 1000, v, 0, 50 * U, 0, 0, 0, 60 * U, 0, 0, nullptr), 4096);
    MissionGravity = 1000;
    EXPECT_EQ(ComputeParabolaAngle(0, 1000, v, 0, 200 * U, 0, 0, 0, 5 * U, 0, 0, nullptr), 4096);
}

TEST_F(Targeting, AutomaticAimPicksTheNearestVisibleEnemy) {
    // The hero at (100, 100, 5) looks along +x, level; the view is 320 x 200 with a 90-degree
    // horizontal spread (2.0) and a vertical one of 1.5.
    int hero = Put(0, 100 * U, 100 * U, 5 * U);
    HeroData.playerIndex = hero;
    HeroData.x = 100 * U;
    HeroData.y = 100 * U;
    HeroData.z = 5 * U;
    EXPECT_EQ(PrepareShootTarget(2 * U, 0), 0); // automatic aim off
    EXPECT_EQ(ShootTarget.gun[0], 102 * U);
    EXPECT_EQ(ShootTarget.aim[0], 322 * U);
    EXPECT_TRUE(WH_AimCasts().empty());

    WH_SetAutoTarget(1);
    WH_SetAimView(320, 200, 2 * U, 3 * U / 2, 255);
    int friendOf = Put(0, 120 * U, 100 * U, 5 * U);
    int far = Put(2, 160 * U, 101 * U, 7 * U);
    int beside = Put(2, 130 * U, 130 * U, 5 * U); // 45 degrees off: outside the middle strip
    EXPECT_EQ(PrepareShootTarget(2 * U, 0), 1);
    ASSERT_EQ(WH_AimCasts().size(), 1u);
    EXPECT_EQ(WH_AimCasts()[0].windowWidth, 104); // 320 / 3 = 106 rounded down to 104
    EXPECT_EQ(WH_AimCasts()[0].firstColumn, 104); // 160 - 53 = 107 rounded down to 104
    EXPECT_EQ(WH_AimCasts()[0].x, 102 * U);
    EXPECT_EQ(ShootTarget.depth, 58 * U);
    EXPECT_EQ(ShootTarget.aim[0], 160 * U); // along the heading, at the target's depth
    EXPECT_EQ(ShootTarget.aim[1], 100 * U);
    EXPECT_EQ(ShootTarget.aim[2], 7 * U); // the target's middle
    (void)friendOf;
    (void)beside;

    // Land nearer than the target in every pixel hides it.
    WH_SetAimView(320, 200, 2 * U, 3 * U / 2, 0);
    EXPECT_EQ(PrepareShootTarget(2 * U, 0), 0);
    ObjectsArray[far].flags |= OF_DELETED;
    WH_SetAimView(320, 200, 2 * U, 3 * U / 2, 255);
    EXPECT_EQ(PrepareShootTarget(2 * U, 0), 0);
}
