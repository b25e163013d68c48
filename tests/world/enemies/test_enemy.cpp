// The enemy framework: the AI values and the per-tick service, the behaviour tables, the scale rule,
// and the common steps (steering, manoeuvres, guard return, target tracking, the hit) run on a small
// state struct of the test's own.
#include "tests/world/enemies/enemy_world.h"

#include "common/random.h"
#include "world/enemies/ai.h"
#include "world/enemies/enemy.h"
#include "world/shots/shots.h"

#include <array>
#include <gtest/gtest.h>

namespace {

// The generator's next values from its present seed, without stepping it.
struct Next {
    // The seed is copied when a Next is built, so build it after any call that draws and before
    // the call under test. After n calls its seed equals the generator's, provided the code under
    // test drew exactly n values.
    uint32_t seed = RandomSeed();
    int operator()() {
        // Unsigned arithmetic wraps modulo 2^32, which the generator's step relies on.
        seed = seed * 22695477u + 1u;
        // The draw is bits 16 to 30 of the seed, so it lies between 0 and 32767.
        return int((seed >> 16) & 0x7FFF);
    }
};

// A module area of the test's own, with the framework's fields by name.
struct TestArea {
    int32_t subtype, speed;
    int16_t wantedHeading, turnStep, turnCount, manoeuvreTimer, targetTimer, lookTimer;
    uint8_t alert, mode, guard, burst;
    int32_t shotTimer, shotsLeft;
    uint8_t gunSide;
    int32_t cyclicSound;
};

TEST(EnemyTables, PercentagesBecomeChoiceTables) {
    struct Case {
        std::vector<uint8_t> percent;
        size_t length;
        std::vector<int> counts; // entries of each choice
    };
    // A choice ends at the rounded share of the running sum: for {80, 20, 0} the ends are (32 x 80
    // + 50) / 100 = 26 and (32 x 100 + 50) / 100 = 32, giving 26, 6 and 0 entries. For {60, 60}
    // they are 19 and 38, and 38 is cut to 32, which leaves 13 for choice 1.
    const Case cases[] = {
        {{80, 20, 0}, 32, {26, 6, 0}},
        {{5, 55, 40}, 32, {2, 17, 13}}, // (32 x 5 + 50) / 100 = 2; (32 x 60 + 50) / 100 = 19
        {{10, 10}, 32, {29, 3}},        // 3 entries of 0, 3 of 1, the rest left at choice 0
        {{60, 60}, 32, {19, 13}},       // the sum past 100 stops at the table's end
        {{0, 0, 0, 100}, 8, {0, 0, 0, 8}},
    };
    for (const Case& c : cases) {
        // The filler 99 is no valid choice, so an entry the function leaves unwritten fails the
        // range check below, which also guards the index into counts.
        std::vector<uint8_t> table(c.length, 99);
        ProbTable2StatTable(c.percent, table);
        std::vector<int> counts(c.counts.size(), 0);
        for (size_t i = 0; i < table.size(); i++) {
            ASSERT_LT(table[i], counts.size());
            counts[table[i]]++;
            if (i > 0 && table[i] < table[i - 1]) {
                EXPECT_EQ(table[i], 0) << "only the tail left over falls back to choice 0";
            }
        }
        EXPECT_EQ(counts, c.counts) << "percentages " << int(c.percent[0]) << ", " << int(c.percent[1]);
    }
    // With 10 and 10 percent the ends are 3 and 6: choice 1 fills entries 3 to 5, and choice 0
    // resumes at entry 6. The counts above could not tell where each choice lies.
    std::vector<uint8_t> table(32);
    ProbTable2StatTable(std::vector<uint8_t>{10, 10}, table);
    EXPECT_EQ(table[2], 0);
    EXPECT_EQ(table[3], 1);
    EXPECT_EQ(table[5], 1);
    EXPECT_EQ(table[6], 0);
}

TEST(EnemyTables, BehaviourTableRowsByMode) {
    const uint8_t percent[3][3] = {{80, 20, 0}, {30, 60, 10}, {5, 55, 40}};
    BehaviourTable t{};
    BuildBehaviourTable(percent, t);
    // (32 x 30 + 50) / 100 = 10 zeros, (32 x 90 + 50) / 100 = 29: 19 ones, then 3 twos.
    EXPECT_EQ(t[0][25], 0);
    // Row 0 has (32 x 80 + 50) / 100 = 26 zeros, so entry 26 is the first one.
    EXPECT_EQ(t[0][26], 1);
    EXPECT_EQ(t[1][9], 0);
    EXPECT_EQ(t[1][10], 1);
    EXPECT_EQ(t[1][28], 1);
    EXPECT_EQ(t[1][29], 2);
    // Row 2 ends its zeros at 2 and its ones at 19, so entries 2 to 18 hold choice 1.
    EXPECT_EQ(t[2][1], 0);
    EXPECT_EQ(t[2][2], 1);
    EXPECT_EQ(t[2][19], 2);
}

class EnemyAi : public EnemyWorld {};

TEST_F(EnemyAi, FactorFollowsThePlayersEnergyBetweenTheSkillMarks) {
    struct Case {
        int level, energy, factor;
    };
    // The expected factor is the energy's place between two marks in 16.16: 25 and 90 at level 0,
    // 15 and 60 at level 1, 10 and 33 at level 2. Energy 57 at level 0 gives (57 - 25) / 65;
    // outside the marks the factor stays at 0 or 65536.
    const Case cases[] = {
        {0, 25, 0}, {0, 90, 65536},           {0, 57, (32 << 16) / 65}, {1, 14, 0},
        {1, 15, 0}, {1, 16, 65536 / 45},      {1, 60, 65536},           {1, 200, 65536},
        {2, 10, 0}, {2, 32, (22 << 16) / 23}, {2, 33, 65536},
    };
    for (const Case& c : cases) {
        // Setting the parameters again for each case puts the factor back to 1, so no case
        // inherits the factor of the one before.
        AI_SetParams(c.level, 0);
        EXPECT_EQ(AI_Factor(), 65536) << "a new mission starts at the factor 1";
        AI_Change(c.energy);
        EXPECT_EQ(AI_Factor(), c.factor) << "level " << c.level << ", energy " << c.energy;
    }
    for (int level = 0; level < 3; level++) {
        AI_SetParams(level, 0);
        EXPECT_EQ(AI_BonusLifetime(), (std::array{720, 396, 180})[size_t(level)]);
        EXPECT_EQ(GetActiveSkillLevel(), level);
    }
}

TEST_F(EnemyAi, BlendedValuesJitterAndStayInTheirRange) {
    struct Case {
        int energy; // 15 gives the factor 0, 60 the factor 1 (level 1)
        int army;   // 0 the player's army, 1 an enemy
        AiRange range;
    };
    const Case cases[] = {
        {15, 1, {1, 3, 1}}, {60, 1, {1, 3, 1}},    {15, 0, {1, 3, 1}},
        {60, 0, {1, 3, 1}}, {38, 1, {250, 90, 8}}, {60, 1, {150, 60, 8}},
    };
    for (const Case& c : cases) {
        AI_SetParams(1, 0);
        AI_Change(c.energy);
        // The player's army uses the complement of the factor. As the player's energy rises, enemy
        // values move toward the range's end while those of his own army move back toward its
        // start.
        const int64_t w = c.army == 0 ? 65536 - AI_Factor() : AI_Factor();
        // A range may run downward, as {250, 90, 8} does, so the clamp's bounds are sorted first.
        const int32_t lo = std::min(c.range.from, c.range.to), hi = std::max(c.range.from, c.range.to);
        for (int k = 0; k < 12; k++) {
            // The prediction must be made before AI_GetVal steps the generator, and anew on each
            // pass.
            Next next;
            const int d = next();
            // The blend gets a jitter from -spread to +spread. For {250, 90, 8} at energy 38 the
            // factor is (23 << 16) / 45 = 33496; -160 x 33496 >> 16 rounds down to -82, so the
            // values lie between 160 and 176. The 64-bit type keeps the product clear of overflow.
            const int64_t raw = c.range.from + ((int64_t(c.range.to - c.range.from) * w) >> 16) +
                                c.range.spread - d % (2 * c.range.spread + 1);
            EXPECT_EQ(AI_GetVal(c.range, c.army), std::clamp<int64_t>(raw, lo, hi))
                << "energy " << c.energy << " army " << c.army << " draw " << k;
            EXPECT_EQ(RandomSeed(), next.seed) << "one draw a value";
        }
    }
    // {1, 3, 1} against an enemy: 1 or 2 at the factor 0, 2 or 3 at the factor 1.
    AI_Change(15);
    // The level is still 1 from the loop above, so energy 15 is its lower mark. The raw values 0,
    // 1 and 2 are clamped to 1, 1 and 2.
    for (int k = 0; k < 40; k++) {
        const int v = AI_GetVal({1, 3, 1}, 1);
        EXPECT_TRUE(v == 1 || v == 2) << v;
    }
    AI_Change(60);
    // At the upper mark the raw values are 2, 3 and 4, and the clamp turns 4 into 3.
    for (int k = 0; k < 40; k++) {
        const int v = AI_GetVal({1, 3, 1}, 1);
        EXPECT_TRUE(v == 2 || v == 3) << v;
    }
}

TEST_F(EnemyAi, EnergyBonusNeverTakesThePlayerPast200) {
    AI_SetParams(1, 0);
    AI_Change(15);
    for (int k = 0; k < 30; k++) {
        // At the factor 0 the uncut bonus would be 18 or 19, so each of these calls needs the cut
        // to 200 - 195 = 5.
        EXPECT_LE(AI_GetEnergy(195, 7, 19, 1), 5);
    }
    const uint32_t seed = RandomSeed();
    EXPECT_EQ(AI_GetEnergy(200, 7, 19, 1), 0);
    // An energy already past 200 must give 0 and not a negative bonus.
    EXPECT_EQ(AI_GetEnergy(250, 7, 19, 1), 0);
    EXPECT_EQ(RandomSeed(), seed) << "a full player draws nothing";
    // A weak player (factor 0) gets the value at factor 0 of the bonus: 19 +- 1.
    const int got = AI_GetEnergy(10, 7, 19, 1);
    // The jitter could reach 20, but the value is clamped to the range's end, 19.
    EXPECT_TRUE(got >= 18 && got <= 19) << got;
}

TEST_F(EnemyAi, ServiceRepairsOtherArmiesOnItsPeriodAndCountsDownDetection) {
    // The second argument is the player's army, which the repair passes over.
    AI_SetParams(2, 0); // repair period 126
    const int tankA = GetObjTypeByName("TankA");
    WH_ObjTypeOverride still(tankA);
    still.entry.Move = [] {};
    const int enemy = WH_PutObject(tankA, 10 * EU, 10 * EU, 0, EU, EU, -EU, true);
    const int own = WH_PutObject(tankA, 20 * EU, 10 * EU, 0, EU, EU, -EU, true);
    ObjectsArray[enemy].army = 1;
    ObjectsArray[own].army = 0;
    // Both tanks start at energy 1, so a repair has room to show and the army is what tells them
    // apart.
    ObjectsArray[enemy].energy = ObjectsArray[own].energy = 1;
    // The service counts one tick a call; 125 calls stop just short of the period.
    for (int t = 0; t < 125; t++) {
        AI_Repairing_ResendAmmo_Detect();
    }
    EXPECT_EQ(ObjectsArray[enemy].energy, 1) << "tick 125";
    AI_Repairing_ResendAmmo_Detect();
    // A repair adds the type's step but is capped at its full energy, hence the minimum.
    EXPECT_EQ(ObjectsArray[enemy].energy, std::min(ObjTypeMaxEnergy(tankA), 1 + ObjTypeRepairStep(tankA)))
        << "tick 126";
    EXPECT_EQ(ObjectsArray[own].energy, 1) << "the player's army is not repaired";

    // A battle has no player's army: every army is repaired.
    AI_SetParams(2, NO_ARMY);
    for (int t = 0; t < 126; t++) {
        AI_Repairing_ResendAmmo_Detect();
    }
    EXPECT_GT(ObjectsArray[own].energy, 1);

    // The detection countdown draws its next value (2 to 4) when it runs out, at the first tick.
    AI_SetParams(1, 0);
    // Taken after AI_SetParams and before the service runs, so that it predicts the countdown's
    // own draw.
    Next next;
    const int first = 2 + next() % 3;
    AI_Repairing_ResendAmmo_Detect();
    EXPECT_EQ(RandomSeed(), next.seed) << "no objects listed: only the countdown drew";
    // With first = 3, the call above drew, the calls at t = 1 and 2 must leave the seed alone, and
    // the call after the loop draws again.
    for (int t = 1; t < first; t++) {
        const uint32_t seed = RandomSeed();
        AI_Repairing_ResendAmmo_Detect();
        EXPECT_EQ(RandomSeed(), seed) << "tick " << t;
    }
    AI_Repairing_ResendAmmo_Detect();
    EXPECT_NE(RandomSeed(), next.seed) << "the countdown drew again at tick " << first;

    WH_SetGameState(GS_NETGAME);
    const uint32_t seed = RandomSeed();
    // Ten ticks outlast the longest countdown of 4, so a countdown still running would have had to
    // draw.
    for (int t = 0; t < 10; t++) {
        AI_Repairing_ResendAmmo_Detect();
    }
    EXPECT_EQ(RandomSeed(), seed) << "a running network game does no detection here";
}

TEST_F(EnemyAi, ScaleRuleTurnsRecordAndPhaseIntoWorldSizes) {
    struct Case {
        const char* phase;
        EnemyParams params;
    };
    const Case cases[] = {
        {"Boat_A", {540 << 16, 500, 40, 200, 1000 << 16, 120 << 16, 190 << 16}},
        {"Tank_D", {650 << 16, 580, 44, 200, 1000 << 16, 120 << 16, 200 << 16}},
    };
    for (const Case& c : cases) {
        // The sizes are in pixels: entry 0 is the height that fixes the scale, and the later
        // entries are checked below in their order.
        const MkEnemySizes s = *Mk_EnemyPhaseSizes(c.phase);
        const EnemyDerived d = Enemy_Derive(c.params, c.phase);
        // 2 x size / height in 16.16 centimetres a pixel, times 0.02 (1311 / 65536).
        const int64_t perPixel = (int64_t(2) * c.params.worldSize) / s[0];
        const int32_t scale = int32_t((perPixel * 1311) >> 16);
        EXPECT_EQ(d.scale, scale) << c.phase;
        // The shift by 17 drops the 16 fraction bits and halves the result in one step, because
        // the light is kept in whole units.
        EXPECT_EQ(d.light, uint8_t((int64_t(s[1]) * scale) >> 17)) << c.phase;
        EXPECT_EQ(d.floatOffset, s[2] * scale / 2) << c.phase;
        EXPECT_EQ(d.top, s[3] * scale / 2) << c.phase;
        // The bottom is halved by a shift and the others by a division. The two differ for
        // negative odd products: -3 >> 1 is -2, while -3 / 2 is -1.
        EXPECT_EQ(d.bottom, (s[4] * scale) >> 1) << c.phase;
        EXPECT_EQ(d.radius, s[5] * scale / 2) << c.phase;
        EXPECT_EQ(d.gunForward, s[6] * scale / 2) << c.phase;
        EXPECT_EQ(d.gunSide, s[7] * scale / 2) << c.phase;
        EXPECT_EQ(d.gunHeight, s[8] * scale / 2) << c.phase;
        // 1000 cm/s: 20 units a second, 36 ticks a second.
        EXPECT_NEAR(d.topSpeed, 20.0 / 36 * 65536, 20) << c.phase;
        // The order of the steps matters for an exact match: (1000 << 16) / 36 = 1820444, then x
        // 1311 >> 16 = 36416. The exact value is about 36409, since 1311 / 65536 is slightly above
        // 0.02, which is why the check above allows 20. The product exceeds 32 bits and needs the
        // 64-bit type.
        EXPECT_EQ(d.topSpeed, int32_t((int64_t(c.params.topSpeed / 36) * 1311) >> 16));
        EXPECT_EQ(d.slowSpeed, int32_t((int64_t((120 << 16) / 36) * 1311) >> 16));
        EXPECT_EQ(d.acceleration, c.params.acceleration / 64800);
    }
    EXPECT_EQ(FatalOf([] {
                  // The scale divides by the phase's height, so a phase with no sizes has to end
                  // in the fatal error instead of a division by zero.
                  WH_PicSetSizes("Flat", PhaseSizes{});
                  Enemy_Derive(EnemyParams{540 << 16, 0, 0, 0, 0, 0, 0}, "Flat");
              }),
              "ERROR: Sprite phase of height 0");
}

class EnemySteps : public EnemyWorld {
  protected:
    TestArea a_{};
};

TEST_F(EnemySteps, SteeringTurnsTheShorterWayThenRunsTheSteadyTurn) {
    struct Case {
        int heading, wanted, rate, want;
    };
    // A full circle is 4096. From 0 to 4000 the shorter way is 96 down, so one step of 18 gives
    // 4078; from 4090 to 5 it is 11 up through 0, less than the rate, so the heading lands on 5
    // without overshooting.
    const Case cases[] = {
        {0, 100, 18, 18},    {0, 4000, 18, 4078}, {100, 90, 18, 90},
        {4090, 5, 18, 5},    {0, 2048, 18, 18}, // exactly opposite turns up
        {2047, 0, 18, 2029}, {10, 10, 18, 10},
    };
    Object o{};
    for (const Case& c : cases) {
        o.heading = c.heading;
        a_.wantedHeading = int16_t(c.wanted);
        // A count of 0 leaves the steady turn out, so these cases show the turn toward the wanted
        // heading alone.
        a_.turnCount = 0;
        Enemy_Steer(o, a_, c.rate);
        EXPECT_EQ(o.heading, c.want) << c.heading << " toward " << c.wanted;
    }
    // Heading and wanted heading agree, which lets the steady turn run: 4090 + 9 = 4099, which
    // wraps to 3.
    o.heading = 4090;
    a_.wantedHeading = 4090;
    a_.turnStep = 9;
    a_.turnCount = 2;
    Enemy_Steer(o, a_, 18);
    EXPECT_EQ(o.heading, 3);
    EXPECT_EQ(a_.wantedHeading, 3) << "the steady turn carries the wanted heading along";
    EXPECT_EQ(a_.turnCount, 1);
    // Now the two differ, so the heading moves by the rate, 3 + 18 = 21, and the one remaining
    // tick of the steady turn is kept for later.
    a_.wantedHeading = 500;
    Enemy_Steer(o, a_, 18);
    EXPECT_EQ(o.heading, 21) << "no steady turn while turning toward the wanted heading";
    EXPECT_EQ(a_.turnCount, 1);
}

// Manoeuvres about a target: every manoeuvre table entry is the code under test.
TEST_F(EnemySteps, ManoeuvreTowardTheOppositeDirectionTurnsDown) {
    const int self = WH_PutObject(OT_EXIT, 100 * EU, 100 * EU, 0, EU, EU, -EU, true);
    const int other = WH_PutObject(OT_EXIT, 60 * EU, 100 * EU, 0, EU, EU, -EU, true); // at 2048
    ObjectsArray[self].target = uint8_t(other);
    EnemyBehaviour b{};
    b.modeChangeAbove = 255; // never
    // Eight steps, since the low three bits of a draw pick one.
    b.turnSteps = {3, 7, 12, 16, 20, 28, 39, 45};
    b.manoeuvreBase = 50;
    b.manoeuvreRange = 140;
    EnemyTables t{};
    struct Case {
        int code, wanted;
    };
    for (const Case c : {Case{MAN_HEAD_FOR, 0}, Case{MAN_TURN_AWAY, 2048}, Case{MAN_HEAD_FOR, 1000}}) {
        // With every entry of every row set to one code, the mode and the code's draw cannot
        // change which manoeuvre is run.
        for (auto& row : t.manoeuvres) {
            std::fill(std::begin(row), std::end(row), uint8_t(c.code));
        }
        // The cleared state has a manoeuvre timer of 0, which lets the call choose at once.
        a_ = TestArea{};
        a_.guard = NO_OBJECT;
        a_.alert = ALERT_SEEN;
        a_.wantedHeading = int16_t(c.wanted);
        // The four draws have a fixed order: mode change, code, step, timer. The seed check after
        // the call fails if one is added or left out.
        Next next;
        next(); // the mode-change test
        next(); // the manoeuvre code
        const int step = b.turnSteps[size_t(next() & 7)];
        const int timer = 50 + next() % 140;
        Enemy_Manoeuvre(self, a_, b, t);
        EXPECT_EQ(RandomSeed(), next.seed) << "code " << c.code;
        // The target's direction is 2048, so heading for it aims at 2048 and turning away aims at
        // the opposite, 0.
        const int n = c.code == MAN_TURN_AWAY ? 0 : 2048;
        // The first two cases give exactly 2048, which turns down here, while Enemy_Steer turns up
        // for an opposite heading. The third gives 1048 and turns up.
        const int d = (n - c.wanted) & 4095;
        if (d < 2048) {
            EXPECT_EQ(a_.turnStep, step);
            // The extra tick makes the turn cover the remainder: with a step of 16, 1048 / 16 + 1
            // = 66 ticks turn 1056.
            EXPECT_EQ(a_.turnCount, d / step + 1);
        } else {
            EXPECT_EQ(a_.turnStep, -step) << "d = " << d << " turns down";
            EXPECT_EQ(a_.turnCount, (4096 - d) / step + 1);
        }
        EXPECT_EQ(a_.manoeuvreTimer, timer);
        EXPECT_EQ(a_.wantedHeading, c.wanted) << "a manoeuvre leaves the wanted heading to the steady turn";
    }
    // Without a target: a steady circle by -1, 0 or +1.
    a_ = TestArea{};
    // The object still names its old target, but the cleared alert makes Enemy_Manoeuvre act as if
    // it had none.
    a_.guard = NO_OBJECT;
    b.idleTime = 48;
    Next next;
    // The mode-change draw still comes first; the circle then takes one draw, and its time is the
    // fixed idle time.
    next();
    const int step = next() % 3 - 1;
    Enemy_Manoeuvre(self, a_, b, t);
    EXPECT_EQ(a_.turnStep, step);
    EXPECT_EQ(a_.turnCount, 48);
    EXPECT_EQ(a_.manoeuvreTimer, 48);
    const uint32_t seed = RandomSeed();
    Enemy_Manoeuvre(self, a_, b, t);
    EXPECT_EQ(a_.manoeuvreTimer, 47) << "no choice while the timer runs";
    EXPECT_EQ(RandomSeed(), seed);
}

TEST_F(EnemySteps, GuardReturnTurnsTheShorterWay) {
    const int self = WH_PutObject(OT_EXIT, 100 * EU, 100 * EU, 0, EU, EU, -EU, true);
    EnemyBehaviour b{};
    b.modeChangeAbove = 255;
    b.turnSteps = {3, 7, 12, 16, 20, 28, 39, 45};
    b.guardDistance = 120;
    b.guardTimer = 25;
    const EnemyTables t{};
    struct Case {
        int32_t gx, gy; // the guard
        int wanted;
        int sign;
    };
    // Guards 200 units east and north of a wanted heading 200 (north is 1024).
    const Case cases[] = {
        {300, 100, 200, -1}, {100, 300, 200, 1}, {300, 100, 3900, 1}, {100, 100 - 200, 200, -1}};
    for (const Case& c : cases) {
        const int guard = WH_PutObject(OT_EXIT, c.gx * EU, c.gy * EU, 0, EU, EU, -EU, true);
        a_ = TestArea{};
        a_.guard = uint8_t(guard);
        a_.wantedHeading = int16_t(c.wanted);
        const int angle = ComputeAngle(self, guard);
        Next next;
        // After the mode-change draw the return draws just its step; its timer is the fixed
        // guardTimer.
        next();
        const int step = b.turnSteps[size_t(next() & 7)];
        Enemy_Manoeuvre(self, a_, b, t);
        const int d = Enemy_AngleDiff(angle, c.wanted);
        EXPECT_EQ(a_.turnStep, c.sign * step) << "guard at " << angle << ", wanted " << c.wanted;
        // Unlike a manoeuvre, the return adds no extra tick, so it may stop less than one step
        // short: 200 with a step of 16 gives 12 ticks and 192.
        EXPECT_EQ(a_.turnCount, std::abs(d) / step);
        EXPECT_EQ(a_.manoeuvreTimer, 25);
        DelObject(ObjCount - 1);
    }
    // A guard nearer than the distance: no return, the idle circle instead.
    const int nearGuard = WH_PutObject(OT_EXIT, 150 * EU, 100 * EU, 0, EU, EU, -EU, true);
    // This guard is 50 units away, within the 120 of guardDistance. The timer tells the branches
    // apart: 48 is the idle time, 25 would be the return.
    a_ = TestArea{};
    a_.guard = uint8_t(nearGuard);
    b.idleTime = 48;
    Enemy_Manoeuvre(self, a_, b, t);
    EXPECT_EQ(a_.manoeuvreTimer, 48);
}

TEST_F(EnemySteps, LostTargetIsDroppedAndAnotherChosenWithin19Ticks) {
    const int self = WH_PutObject(OT_EXIT, 100 * EU, 100 * EU, 10 * EU, EU, EU, -EU, true);
    ObjectsArray[self].army = 1;
    ObjectsArray[self].energy = 10;
    Detect_AddObj(1, self, 0);
    const int first = Target(0, 120 * EU, 100 * EU, 10 * EU);
    a_ = TestArea{};
    a_.guard = NO_OBJECT;
    a_.targetTimer = 0;
    Enemy_TrackTarget(self, a_);
    ASSERT_EQ(ObjectsArray[self].target, first);
    EXPECT_EQ(a_.alert, ALERT_SEEN);
    // The bound is one lower because the tick that sets the hold also counts it down.
    EXPECT_GE(a_.targetTimer, TargetHoldBase - 1);
    EXPECT_LE(a_.targetTimer, TargetHoldBase + TargetHoldRange - 1);
    EXPECT_GE(a_.lookTimer, LookPeriodBase);

    Detect_DelObj(0, first); // the target died
    // The second target is in place before the drop, yet the next call must leave the object
    // without a target until the hold runs out.
    const int second = Target(0, 100 * EU, 130 * EU, 10 * EU);
    Enemy_TrackTarget(self, a_);
    EXPECT_EQ(ObjectsArray[self].target, NO_OBJECT);
    EXPECT_EQ(a_.alert, ALERT_NONE);
    EXPECT_EQ(a_.targetTimer, LostTargetHold - 1);
    // The call that dropped the target counts as the first tick; the limit of 40 merely ends the
    // loop if no target is ever chosen.
    int ticks = 1;
    while (ObjectsArray[self].target != second && ticks < 40) {
        Enemy_TrackTarget(self, a_);
        ticks++;
    }
    EXPECT_EQ(ObjectsArray[self].target, second);
    EXPECT_LE(ticks, 19);
}

TEST_F(EnemySteps, HitKillsAtTheRemainingEnergyAndOnlyMakesDebrisAfter) {
    MarkUsedSoulObjType(ST_PIECE);
    const int self = WH_PutObject(OT_EXIT, 100 * EU, 100 * EU, 10 * EU, EU, EU, -EU, true);
    const int shooter = Target(0, 120 * EU, 100 * EU, 10 * EU);
    ObjectsArray[self].army = 1;
    Detect_AddObj(1, self, 0);
    const int bullet = WH_PutSoul(ST_BULLET, 0, 0, 0, 0, 0, shooter);
    // Enemy_Hit gets neither object nor bullet as an argument: it works on the current indices and
    // HitDamage, so these must be set before each call.
    CurSoulIndex = bullet;
    CurObjIndex = self;
    struct Case {
        int energy, damage;
        bool dies;
    };
    // The cases sit on the edge: 19 of 20 leaves 1 and the object lives, 20 kills, and 300 must
    // leave 0 rather than a wrapped remainder.
    for (const Case c : {Case{20, 19, false}, Case{20, 20, true}, Case{20, 300, true}}) {
        ObjectsArray[self].energy = uint8_t(c.energy);
        // Energy and flags are set afresh because a killing case leaves the object marked
        // OF_DELETED.
        ObjectsArray[self].flags = OF_NOCLIP;
        a_ = TestArea{};
        // A value of the test's own, so that an untouched timer can be told from one set to
        // HitManoeuvreTime.
        a_.manoeuvreTimer = 31;
        a_.wantedHeading = 100;
        HitDamage = c.damage;
        const int souls = SoulCount;
        EXPECT_EQ(Enemy_Hit(a_, 0, 40, true), 1);
        EXPECT_GT(SoulCount, souls) << "debris";
        EXPECT_EQ(ObjectsArray[self].energy == 0, c.dies) << c.energy << " hit by " << c.damage;
        EXPECT_EQ((ObjectsArray[self].flags & OF_DELETED) != 0, c.dies);
        if (c.dies) {
            EXPECT_EQ(ObjectsArray[self].target, shooter) << "the killer";
            EXPECT_EQ(a_.manoeuvreTimer, 31);
        } else {
            EXPECT_EQ(a_.manoeuvreTimer, HitManoeuvreTime);
            EXPECT_EQ(a_.alert, ALERT_KNOWN) << "turns to the shooter";
            EXPECT_EQ(ObjectsArray[self].target, shooter);
            EXPECT_GE(a_.targetTimer, TargetHoldBase);
        }
        // Cuts off the debris but keeps the bullet, which CurSoulIndex still refers to.
        SoulCount = bullet + 1;
    }
    // Already dying: debris of (damage + 8) / 8 pieces, no draw, no change.
    ObjectsArray[self].energy = 0;
    HitDamage = 24;
    a_ = TestArea{};
    const uint32_t before = SoulCount;
    Enemy_Hit(a_, 0, 40, true);
    // The count is exact here: (24 + 8) / 8 = 4.
    EXPECT_EQ(uint32_t(SoulCount) - before, 4u);
    EXPECT_EQ(ObjectsArray[self].energy, 0);
    EXPECT_EQ(a_.wantedHeading, 0);
}

} // namespace
