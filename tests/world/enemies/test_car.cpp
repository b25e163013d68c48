// The car on a flat plain: its attack stages with and without a target, the one shell of a stage from
// the gun, the swing of a stage that never points at the target, the speed-up of hits and its cap,
// and the death with its small crater.
#include "tests/world/enemies/raider_world.h"

#include "world/enemies/car.h"
#include "world/enemies/enemy.h"

#include <gtest/gtest.h>

namespace {

// 2.2 units above the land, over the ride offset.
constexpr int32_t kCruise = 144210;

class Cars : public RaiderWorld {
  protected:
    int LoadCar(int angle = 0) {
        Load({Line("Car", 1, 500, 500, angle)});
        return Find("Car");
    }
    static int32_t Scale() { return RuleScale(420, "Car"); }
};

// Alone, the car cruises the first 20 ticks after placing and then 20 to 189 more after each attack
// stage; with nothing to attack a stage ends in the tick after it began, and nothing is fired. On flat
// land it keeps its cruising height exactly.
TEST_F(Cars, WithoutATargetEveryAttackStageEndsAtOnce) {
    const int car = LoadCar();
    const Object& o = ObjectsArray[car];
    const CarArea& a = CarWords(&ObjectsArray[car]);
    const int32_t z = Ground() + RuleLength("Car", 2, Scale()) + kCruise;
    EXPECT_EQ(o.z, z);
    std::vector<int> stages;
    std::vector<int> cruiseTimers;
    int shots = 0;
    for (int t = 1; t <= 900; t++) {
        const int before = a.stage;
        const std::vector<std::string> events = Tick();
        shots += Count(events, "soul Shell") + Count(events, "sound CARSHOT");
        stages.push_back(a.stage);
        if (before == CAR_ATTACKING && a.stage == CAR_CRUISING) {
            cruiseTimers.push_back(a.stageTimer);
        }
        ASSERT_EQ(a.alert, ALERT_NONE);
        ASSERT_EQ(o.z, z) << "tick " << t;
    }
    EXPECT_EQ(shots, 0);
    for (int t = 0; t < 20; t++) {
        EXPECT_EQ(stages[size_t(t)], CAR_CRUISING) << "tick " << t + 1;
    }
    EXPECT_EQ(stages[20], CAR_ATTACKING) << "the first attack at tick 21";
    // Each attack lasts one tick; a cruise with timer T lasts T + 1 ticks.
    size_t t = 20;
    size_t stage = 0;
    while (t < stages.size()) {
        ASSERT_EQ(stages[t], CAR_ATTACKING) << "tick " << t + 1;
        if (t + 1 == stages.size() || stage == cruiseTimers.size()) {
            break;
        }
        const int timer = cruiseTimers[stage++];
        EXPECT_GE(timer, 20);
        EXPECT_LE(timer, 189);
        for (int k = 1; k <= timer + 1 && t + size_t(k) < stages.size(); k++) {
            ASSERT_EQ(stages[t + size_t(k)], CAR_CRUISING) << "tick " << t + 1 + size_t(k);
        }
        t += size_t(timer) + 2;
    }
    EXPECT_GE(stage, 4u) << "several attack stages came and went";
}

// With its target in sight, the car fires only in an attack stage, only pointing within 256 of the
// target, one shell from its gun with the shot sound, and the stage ends in the tick of the shot.
TEST_F(Cars, OneShellAnAttackStagePointingAtTheTarget) {
    const int car = LoadCar();
    const int target = Target(0, 640 * EU, 500 * EU, Ground() + EU);
    const Object& o = ObjectsArray[car];
    const CarArea& a = CarWords(&ObjectsArray[car]);
    const int32_t forward = RuleLength("Car", 6, Scale());
    const int32_t height = RuleLength("Car", 8, Scale());
    int shells = 0;
    int attacks = 0;
    for (int t = 1; t <= 2500; t++) {
        const int before = a.stage;
        const std::vector<std::string> events = Tick();
        attacks += before == CAR_CRUISING && a.stage == CAR_ATTACKING;
        const int fired = Count(events, "soul Shell");
        ASSERT_LE(fired, 1) << "tick " << t;
        if (fired == 0) {
            EXPECT_EQ(Count(events, "sound CARSHOT"), 0) << "tick " << t;
            continue;
        }
        shells++;
        const auto shot = std::find(events.begin(), events.end(), "soul Shell");
        ASSERT_NE(shot + 1, events.end());
        EXPECT_EQ(*(shot + 1), "sound CARSHOT") << "tick " << t;
        EXPECT_EQ(before, CAR_ATTACKING) << "tick " << t << ": fired in an attack";
        EXPECT_EQ(a.stage, CAR_CRUISING) << "tick " << t << ": the shot ended the stage";
        EXPECT_LE(std::abs(Enemy_AngleDiff(ComputeAngle(car, target), o.heading)), 256) << "tick " << t;
        const auto played = std::find_if(WH_SoundsPlayed().rbegin(), WH_SoundsPlayed().rend(),
                                         [](const WH_Sound& s) { return s.name == "CARSHOT"; });
        ASSERT_NE(played, WH_SoundsPlayed().rend());
        EXPECT_EQ(played->x, WrapCoord(o.x + FixMul(forward, Cos(o.heading)))) << "from the gun";
        EXPECT_EQ(played->y, WrapCoord(o.y + FixMul(forward, Sin(o.heading))));
        EXPECT_EQ(played->z, o.z + height);
    }
    EXPECT_GE(shells, 3);
    EXPECT_LE(shells, attacks);
    EXPECT_FALSE(hits_.empty()) << "shells reached the target";
}

// A target behind: 40 a tick toward it (a steady turn stopped) for the whole stage (its 21 ticks: timer 20
// down to 0), never within 256 of it, so no shell.
TEST_F(Cars, AStageThatNeverPointsAtTheTargetFiresNothing) {
    const int car = LoadCar();
    const int target = Target(0, 560 * EU, 500 * EU, Ground() + EU);
    Object& o = ObjectsArray[car];
    CarArea& a = CarWords(&o);
    ASSERT_GT(TickUntil(400, [&] { return a.alert == ALERT_SEEN && a.stage == CAR_CRUISING; }), 0);
    const int away = (ComputeAngle(car, target) + 2048) & ANGLE_MASK;
    o.heading = away;
    a.wantedHeading = int16_t(away);
    a.turnStep = -30; // a steady turn in progress: its first step is taken, then the stage stops it
    a.turnCount = 5;
    a.manoeuvreTimer = 500;
    a.lookTimer = 100;
    a.stage = CAR_ATTACKING;
    a.stageTimer = 20;
    for (int t = 1; t <= 21; t++) {
        const std::vector<std::string> events = Tick();
        EXPECT_EQ(o.heading, (away - 30 - 40 * t) & ANGLE_MASK) << "tick " << t;
        EXPECT_EQ(a.wantedHeading, o.heading) << "tick " << t;
        EXPECT_EQ(Count(events, "soul Shell"), 0) << "tick " << t;
        EXPECT_EQ(a.stage, t < 21 ? CAR_ATTACKING : CAR_CRUISING) << "tick " << t;
    }
}

// Each hit on a surviving car raises its wanted speed by 300 cm/s, to 1200 cm/s at most; the speed
// follows by 333 a tick. A killing hit levels the car; the next tick blows it up with a crater of size 1.
TEST_F(Cars, HitsRaiseTheWantedSpeedUpToTheCap) {
    const int32_t kHit = RuleSpeed(300), kCap = RuleSpeed(1200);
    ASSERT_EQ(kHit, 10924);
    ASSERT_EQ(kCap, 43699);
    struct Case {
        int32_t wanted;
        int hits;
        int32_t expected;
    };
    const Case cases[] = {
        {27312, 1, 27312 + kHit}, {27312, 2, kCap}, // 27312 + 2 x 10924 = 49160
        {34595, 1, kCap},         {kCap - kHit, 1, kCap}, {kCap, 3, kCap}, {20000, 2, 20000 + 2 * kHit},
    };
    for (const Case& c : cases) {
        WH_WorldReset(GS_BATTLE, 1);
        WH_PicSetProvider(EnemySampleSizes);
        const int car = LoadCar();
        const int shooter = Target(0, 700 * EU, 700 * EU, Ground());
        Object& o = ObjectsArray[car];
        CarArea& a = CarWords(&o);
        a.wantedSpeed = c.wanted;
        a.speed = 20000;
        for (int h = 0; h < c.hits; h++) {
            ASSERT_EQ(HitBy(car, shooter, 2), 1);
        }
        EXPECT_EQ(o.energy, 60 - 2 * c.hits);
        EXPECT_EQ(a.wantedSpeed, c.expected) << c.wanted << " hit " << c.hits << " times";
        Tick();
        EXPECT_EQ(a.speed, std::min(20000 + 333, c.expected));
    }
    const int car = Find("Car");
    const int shooter = Target(0, 600 * EU, 400 * EU, Ground());
    Object& o = ObjectsArray[car];
    CarArea& a = CarWords(&o);
    a.pitch = 12;
    const int32_t wanted = a.wantedSpeed;
    ASSERT_EQ(HitBy(car, shooter, o.energy), 1);
    EXPECT_EQ(o.energy, 0);
    EXPECT_EQ(a.pitch, 0) << "a killing hit levels the car";
    EXPECT_EQ(a.wantedSpeed, wanted) << "and does not speed it up";
    ASSERT_EQ(HitBy(car, shooter, 10), 1);
    EXPECT_EQ(a.wantedSpeed, wanted) << "nor does a hit on the dying car";
    const std::vector<std::string> events = Tick();
    ASSERT_GE(events.size(), 5u);
    EXPECT_EQ(events[0], "loop- CAR");
    EXPECT_EQ(events[1], "sound ExplodeMesh");
    EXPECT_EQ(events[2], "soul Explode");
    EXPECT_EQ(events[3], "soul Action");
    EXPECT_EQ(Count(events, "soul Piece"), int(events.size()) - 5);
    EXPECT_GE(Count(events, "soul Piece"), 5 + 5 + 2);
    EXPECT_LE(Count(events, "soul Piece"), 7 + 6 + 3);
    EXPECT_EQ(events.back(), "soul BonEnergy");
    EXPECT_EQ(ObjectsArray[car].type, 255);
    for (int i = 0; i < SoulCount; i++) {
        if (SoulArray[i].type == ST_ACTION) {
            EXPECT_EQ(SoulWord(SoulArray[i], 0), 0) << "a crater";
            EXPECT_EQ(SoulWord(SoulArray[i], 4), 1) << "of size 1";
            EXPECT_EQ(SoulArray[i].shooter, shooter) << "made by the killer";
        }
    }
}

} // namespace
