// Turrets and pop-up guns: the gun's swing and re-aim at both ends of the AI factor, the narrow
// firing cone that still counts a shot not fired, the height that follows a crater, the death with
// its crater; the pop-up cycle with its box and phases, the half damage in the ground; and guns,
// walkers and clusters placed at and past the edge of the map.
#include "tests/world/enemies/guns_world.h"

#include "world/enemies/cluster.h"
#include "world/enemies/enemy.h"
#include "world/enemies/popup.h"
#include "world/enemies/turret.h"
#include "world/enemies/walker.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

constexpr AiRange kTurATurn = {16, 69, 5};
constexpr AiRange kTurAAim = {47, 15, 5};

class Turrets : public GunsWorld {
  protected:
    int Place(const char* type, int angle = 0) {
        Plain(40);
        Load({Line(type, 1, 500, 500, angle)});
        return Find(type);
    }
};

// The gun swings by a rate drawn every tick and comes to rest exactly on its aim; at rest, when the
// aim period has run out, it aims again. The rates and periods blend from the AI factor's ends and
// are clamped into their ranges.
TEST_F(Turrets, SwingAndReAimFollowTheAiFactorWithinTheirRanges) {
    struct Factor {
        int32_t playerEnergy, w;
        int minRate, maxRate, minPeriod, maxPeriod;
    };
    // Factor 0: 16 + 5 - (0..10) clamped to 16..21; factor 1: 69 + 5 - (0..10) clamped to 64..69.
    // The period from 47 (factor 0: 42..47) to 15 (factor 1: 15..20).
    const Factor factors[] = {{0, 0, 16, 21, 42, 47}, {200, 65536, 64, 69, 15, 20}};
    for (const Factor& f : factors) {
        Reset();
        const int tur = Place("Tur_A");
        Object& o = ObjectsArray[tur];
        TurretArea& a = TurretWords(&o);
        AI_Change(f.playerEnergy);
        a.shotTimer = 1 << 20;
        std::set<int> rates;
        // Aims at the opposite side, and by less than any rate to either side.
        const int deltas[] = {2048, 700, -700, 10, -10};
        for (int i = 0; i < 300; i++) {
            const int delta = deltas[i % 5];
            const int before = o.heading;
            a.aimedHeading = (before + delta) & 4095;
            a.aimTimer = 1000;
            WH_RunTicks(1);
            const int rate = Blend(kTurATurn, f.w, RandomLast());
            const int signedDelta = Enemy_AngleDiff(before + delta, before);
            if (std::abs(signedDelta) <= rate) {
                EXPECT_EQ(o.heading, a.aimedHeading) << "the rest of the swing is taken exactly";
            } else {
                EXPECT_EQ(o.heading, (before + (signedDelta > 0 ? rate : -rate)) & 4095) << "delta " << delta;
                rates.insert(rate);
            }
        }
        EXPECT_EQ(*rates.begin(), f.minRate);
        EXPECT_EQ(*rates.rbegin(), f.maxRate);

        // At rest with the period run out: a seen target is aimed at, and the period drawn again; an
        // enemy without a target keeps its aim.
        const int target = SeenTarget(tur, a, 560 * EU, 530 * EU, o.z);
        std::set<int> periods;
        for (int i = 0; i < 300; i++) {
            const bool seen = i % 3 != 0;
            a.alert = seen ? ALERT_SEEN : ALERT_NONE;
            o.target = seen ? uint8_t(target) : NO_OBJECT;
            a.aimedHeading = o.heading = 100;
            a.aimTimer = 1;
            a.targetTimer = a.lookTimer = 30000;
            WH_RunTicks(1);
            const int period = Blend(kTurAAim, f.w, RandomLast());
            EXPECT_EQ(a.aimTimer, period);
            EXPECT_EQ(a.aimedHeading, seen ? ComputeAngle(tur, target) : 100);
            periods.insert(period);
        }
        EXPECT_EQ(*periods.begin(), f.minPeriod);
        EXPECT_EQ(*periods.rbegin(), f.maxPeriod);
        // Not at rest: no re-aim however long the period has run out.
        a.aimedHeading = (o.heading + 1000) & 4095;
        a.aimTimer = -5;
        const int aimed = a.aimedHeading;
        WH_RunTicks(1);
        EXPECT_EQ(a.aimedHeading, aimed);
    }
}

// A seen target within 90 degrees of the heading is shot at only within the cone of 113 (56 either
// side); outside it no shot leaves, but the burst counts it all the same.
TEST_F(Turrets, TheNarrowConeCountsAShotNotFired) {
    struct Case {
        int offset; // the target's direction from the heading
        bool fired, tried;
    };
    const Case cases[] = {{0, true, true},    {30, true, true},    {-30, true, true},   {90, false, true},
                          {-90, false, true}, {1000, false, true}, {1100, false, false}};
    for (const Case& c : cases) {
        Reset();
        const int tur = Place("Tur_A");
        Object& o = ObjectsArray[tur];
        TurretArea& a = TurretWords(&o);
        const int32_t tx = o.x + 60 * Cos(c.offset), ty = o.y + 60 * Sin(c.offset);
        SeenTarget(tur, a, tx, ty, o.z);
        a.aimedHeading = o.heading = 0;
        a.aimTimer = 1000;
        a.shotTimer = 1;
        a.shotsLeft = 3;
        const int side = a.gunSide;
        const int sounds = Played("EnemyMachineGun");
        WH_RunTicks(1);
        EXPECT_EQ(Souls(ST_BULLET), c.fired ? 1 : 0) << "offset " << c.offset;
        EXPECT_EQ(Played("EnemyMachineGun") - sounds, c.fired ? 1 : 0) << "offset " << c.offset;
        EXPECT_EQ(a.gunSide, c.tried ? side ^ 1 : side) << "offset " << c.offset;
        EXPECT_EQ(a.shotsLeft, 2) << "offset " << c.offset << ": counted";
        EXPECT_EQ(a.shotTimer, 9 + RandomLast() % 6) << "offset " << c.offset << ": the gap";
    }
    // The last shot of a burst: the pause and the next burst's size, blended at factor 1.
    const int tur = Find("Tur_A");
    TurretArea& a = TurretWords(&ObjectsArray[tur]);
    a.shotTimer = 1;
    a.shotsLeft = 1;
    const int pauseDraw = Peek();
    WH_RunTicks(1);
    EXPECT_EQ(a.shotTimer, Blend({140, 40, 8}, 65536, pauseDraw));
    EXPECT_EQ(a.shotsLeft, Blend({4, 12, 1}, 65536, RandomLast()));
}

// The turret stands on its cell's height every tick: a crater dug into the cell lowers it with the
// land in the tick the land falls.
TEST_F(Turrets, ACraterInItsCellLowersTheTurret) {
    const int tur = Place("Tur_E");
    Object& o = ObjectsArray[tur];
    const int32_t lift = Enemy_Derive({260 << 16, 220, 40, 130, 0, 0, 0}, "Tur_E").floatOffset;
    EXPECT_EQ(o.z, 40 * HEIGHT_CODE_STEP + lift);
    TurretWords(&o).shotTimer = 1 << 20;
    ASSERT_NE(CreateAction_Crater(NO_OBJECT, 1, CRATER_DIG, o.x + EU / 2, o.y + EU / 2), 0);
    int lowered = 0;
    for (int t = 0; t < 12; t++) {
        WH_RunTicks(1);
        EXPECT_EQ(o.z, LandCode(500, 500) * HEIGHT_CODE_STEP + lift) << "tick " << t;
        lowered += LandCode(500, 500) < 40;
    }
    EXPECT_GT(lowered, 0) << "the crater dug the turret's cell";
    EXPECT_LT(o.z, 40 * HEIGHT_CODE_STEP + lift);
}

// Killed, a turret is gone at its next tick: blast sound, explosion, a crater, the debris of kinds 0,
// 1, 2 and the energy bonus; it never had an engine to stop.
TEST_F(Turrets, DeathLeavesACrater) {
    const int tur = Place("Tur_J");
    ASSERT_EQ(Hit(tur, ObjectsArray[tur].energy), 1);
    EXPECT_EQ(ObjectsArray[tur].energy, 0);
    WH_EventsReset();
    WH_RunGameTicks(1);
    const std::vector<std::string>& e = WH_Events();
    ASSERT_GE(e.size(), 7u);
    EXPECT_EQ(e[0], "sound ExplodeMesh");
    EXPECT_EQ(e[1], "soul Explode");
    EXPECT_EQ(e[2], "soul Action") << "the crater";
    const size_t pieces = e.size() - 4;
    EXPECT_GE(pieces, 3u + 2 + 0);
    EXPECT_LE(pieces, 5u + 3 + 1);
    EXPECT_EQ(e.back(), "soul BonEnergy");
    EXPECT_EQ(ObjectsArray[tur].type, 255);
}

class Popups : public GunsWorld {};

// Retracted -> rising (11 ticks, the box growing from L + H/8 to U, the half-raised phase until 5
// ticks are left) -> raised -> sinking (11 ticks back, phase 0 from 5 ticks on) -> retracted. While
// it is not raised a firing step only waits 5 ticks more.
TEST_F(Popups, TheCycleRaisesTheBoxAndThePhases) {
    Plain(40);
    Load({Line("Pop_A", 1, 500, 500, 0)});
    const int pop = Find("Pop_A");
    Object& o = ObjectsArray[pop];
    PopupArea& a = PopupWords(&o);
    const int32_t U = Popup_Tops(0).raised, L = o.bottom, H = U - L;
    ASSERT_GT(H, 8);
    EXPECT_EQ(Popup_Tops(0).retracted, L + H / 8);
    EXPECT_EQ(o.top, L + H / 8) << "placed retracted";
    EXPECT_EQ(a.popState, POP_RETRACTED);
    SeenTarget(pop, a, 540 * EU, 500 * EU, o.z);
    a.aimTimer = 1 << 20;
    a.popTimer = 1;
    a.shotTimer = 1;
    WH_RunTicks(1);
    EXPECT_EQ(a.popState, POP_RISING);
    EXPECT_EQ(a.popTimer, 11);
    EXPECT_EQ(o.phase, 1);
    EXPECT_EQ(Played("EnemyPopOpen"), 1);
    EXPECT_EQ(a.shotTimer, 5) << "not raised: the firing step waits";
    EXPECT_EQ(Souls(ST_SHELL), 0);
    a.shotTimer = 1 << 20;
    for (int left = 10; left >= 1; left--) {
        WH_RunTicks(1);
        EXPECT_EQ(o.top, U - left * (H - H / 8) / 11) << left << " ticks left";
        EXPECT_EQ(o.phase, left <= 5 ? 2 : 1) << left << " ticks left";
    }
    WH_RunTicks(1);
    EXPECT_EQ(a.popState, POP_RAISED);
    EXPECT_EQ(o.top, U);
    EXPECT_EQ(o.phase, 2);
    EXPECT_EQ(a.popTimer, 65 + RandomLast() % 162);
    a.popTimer = 1;
    WH_RunTicks(1);
    EXPECT_EQ(a.popState, POP_SINKING);
    EXPECT_EQ(o.phase, 1);
    EXPECT_EQ(Played("EnemyPopClose"), 1);
    for (int done = 1; done <= 10; done++) {
        WH_RunTicks(1);
        EXPECT_EQ(o.top, U - done * (H - H / 8) / 11) << done << " ticks down";
        EXPECT_EQ(o.phase, done >= 5 ? 0 : 1) << done << " ticks down";
    }
    WH_RunTicks(1);
    EXPECT_EQ(a.popState, POP_RETRACTED);
    EXPECT_EQ(o.top, L + H / 8);
    EXPECT_EQ(o.phase, 0);
    EXPECT_EQ(a.popTimer, 86 + RandomLast() % 180);
    // A target only known: it stays in the ground and looks again after 21 to 200 ticks.
    a.alert = ALERT_KNOWN;
    a.popTimer = 1;
    WH_RunTicks(1);
    EXPECT_EQ(a.popState, POP_RETRACTED);
    EXPECT_EQ(a.popTimer, 86 / 4 + RandomLast() % 180);
    EXPECT_EQ(Played("EnemyPopOpen"), 1);
}

// Raised, the gun fires its bursts at the seen target: the shell with its sound.
TEST_F(Popups, ARaisedGunFires) {
    Plain(40);
    Load({Line("Pop_A", 1, 500, 500, 0)});
    const int pop = Find("Pop_A");
    Object& o = ObjectsArray[pop];
    PopupArea& a = PopupWords(&o);
    SeenTarget(pop, a, 560 * EU, 500 * EU, o.z);
    a.popState = POP_RAISED;
    a.popTimer = 1000;
    a.aimedHeading = o.heading = 0;
    a.aimTimer = 1000;
    a.shotTimer = 1;
    a.shotsLeft = 2;
    WH_RunTicks(1);
    EXPECT_EQ(Souls(ST_SHELL), 1);
    EXPECT_EQ(Played("EnemyCannon"), 1);
    EXPECT_EQ(a.shotsLeft, 1);
    EXPECT_EQ(a.shotTimer, 25 + RandomLast() % 20);
}

// In the ground a gun takes half the damage, rounded up; its debris follows the damage taken.
TEST_F(Popups, RetractedItTakesHalfDamage) {
    struct Case {
        int state;
        int32_t damage, loss, pieces;
    };
    const Case cases[] = {{POP_RETRACTED, 9, 5, 1}, {POP_RETRACTED, 7, 4, 1}, {POP_RISING, 9, 9, 2},
                          {POP_RAISED, 9, 9, 2},    {POP_SINKING, 7, 7, 1},   {POP_RETRACTED, 1, 1, 1}};
    Plain(40);
    Load({Line("Pop_C", 1, 500, 500, 0)});
    const int pop = Find("Pop_C");
    for (const Case& c : cases) {
        PopupWords(&ObjectsArray[pop]).popState = c.state;
        const int energy = ObjectsArray[pop].energy;
        const int pieces = Souls(ST_PIECE);
        ASSERT_EQ(Hit(pop, c.damage), 1);
        EXPECT_EQ(energy - ObjectsArray[pop].energy, c.loss) << "state " << c.state << " damage " << c.damage;
        EXPECT_EQ(Souls(ST_PIECE) - pieces, c.pieces) << "state " << c.state << " damage " << c.damage;
    }
    // The halved damage decides the death.
    ObjectsArray[pop].energy = 3;
    PopupWords(&ObjectsArray[pop]).popState = POP_RETRACTED;
    Hit(pop, 4);
    EXPECT_EQ(ObjectsArray[pop].energy, 1) << "4 halved is 2";
    Hit(pop, 1);
    EXPECT_EQ(ObjectsArray[pop].energy, 0) << "1 rounds up to 1: dead";
    EXPECT_TRUE(ObjectsArray[pop].flags & OF_DELETED);
}

class MapEdge : public GunsWorld {};

// Lines at and past the map's edge are wrapped onto it once, where they are placed: the land under
// them (the levelling, the heights they stand and walk on) is read only inside the map.
TEST_F(MapEdge, GunsWalkersAndClustersPastTheEdgeStayOnTheMap) {
    struct Case {
        const char* type;
        int x, y;
        int32_t worldSize; // of a gun: it stands its float offset above its cell
    };
    const Case cases[] = {{"Tur_A", 1023, 1023, 160}, {"Tur_K", 1030, 2, 280},      {"Pop_B", -2, 1022, 190},
                          {"Pop_L", 2000, -5, 280},   {"Walker", 1023, 0, 0},       {"WalkerB", -1, -1, 0},
                          {"Cluster", 1024, 1024, 0}, {"Tur_C", 32767, -32768, 180}};
    std::map<std::string, int32_t> lift;
    for (const Case& c : cases) {
        const std::string name = c.type;
        if (c.worldSize > 0) {
            lift[name] = Enemy_Derive({c.worldSize << 16, 0, 0, 0, 0, 0, 0},
                                      name.starts_with("Pop_") ? (name + "_1").c_str() : c.type)
                             .floatOffset;
            EXPECT_GT(lift[name], 0) << name;
        }
    }
    std::vector<std::string> lines;
    for (const Case& c : cases) {
        lines.push_back(Line(c.type, 1, c.x, c.y, 0));
    }
    const auto height = [](int x, int y) { return uint8_t(40 + (x * 7 + y * 3) % 50); };
    LoadOnPlane(lines, height);
    ASSERT_EQ(ObjCount, int(std::size(cases)));
    for (int t = 0; t < 60; t++) {
        WH_RunTicks(1);
        for (int p = 0; p < ObjCount; p++) {
            Object& o = ObjectsArray[ObjList[p]];
            ASSERT_EQ(o.x & ~0x3FFFFFF, 0);
            ASSERT_EQ(o.y & ~0x3FFFFFF, 0);
            const std::string name = ObjTypes[o.type].name;
            const int32_t ground = LandHeightAt(o.x, o.y);
            if (name.starts_with("Tur_")) {
                EXPECT_EQ(TurretWords(&o).cellIndex, ((o.y >> 16) << 10) | (o.x >> 16));
                EXPECT_EQ(o.z, ground + lift[name]) << name << ": stands on its cell";
            } else if (name.starts_with("Pop_")) {
                EXPECT_EQ(o.z, ground + lift[name]) << name;
            } else if (name.starts_with("Walker")) {
                const WalkerHeights h = Walker_Heights(name == "Walker" ? 0 : 1);
                EXPECT_GE(o.z, ground + h.lower) << name;
                EXPECT_LE(o.z, ground + h.upper) << name;
            } else {
                EXPECT_EQ(ClusterWords(&o).cellIndex, ((o.y >> 16) << 10) | (o.x >> 16));
            }
        }
    }
    // Placed where the record says, wrapped once.
    const Object& tur = ObjectsArray[Find("Tur_K")];
    EXPECT_EQ(tur.x >> 16, 1030 & 1023);
    EXPECT_EQ(tur.y >> 16, 2);
    const Object& pop = ObjectsArray[Find("Pop_L")];
    EXPECT_EQ(pop.x >> 16, 2000 & 1023);
    EXPECT_EQ(pop.y >> 16, -5 & 1023);
}

} // namespace
