// Straight shots: aiming and spread, the damage table, travel times, endings on the ground, at the
// sky ceiling and by lifetime, the spare object of their blasts, bullet ricochets, the rocket's trail
// and the announcement of shots to the other players.
#include "tests/world/shots/shot_range.h"

#include "base/gamestate.h"
#include "common/angles.h"
#include "common/fixed.h"
#include "common/geometry.h"
#include "common/random.h"
#include "world/core/cellmap.h"
#include "world/core/land.h"
#include "world/shots/debris.h"
#include "world/shots/grenade.h"
#include "world/shots/projectile.h"
#include "world/shots/shots.h"
#include "world/shots/spark.h"

#include <cmath>
#include <functional>
#include <string>

namespace {

using Shots = ShotRange;

// Speeds are 16.16 units a move: 138383 is 2.1116 units and 193008 is 2.9451. A bullet makes two
// moves a tick, a plasma ball one.
constexpr int32_t kPlasmaSpeed = 138383;
constexpr int32_t kBulletSpeed = 193008;

struct Velocity {
    int32_t vx, vy, vz;
};

// Angles count 4096 to a turn. The speed is first split by pitch into a horizontal and a vertical
// part, and the horizontal part then by heading. Each FixMul rounds, so the expected values match
// exactly only when the products are taken in this order.
Velocity VelocityOf(int32_t speed, int heading, int pitch) {
    const int32_t h = FixMul(speed, CosTab[size_t(pitch & 4095)]);
    return {FixMul(h, CosTab[size_t(heading & 4095)]), FixMul(h, SinTab[size_t(heading & 4095)]),
            FixMul(speed, SinTab[size_t(pitch & 4095)])};
}

// One move's step of a record, through the wrap.
int32_t Step(int32_t after, int32_t before) {
    // Positions wrap at 1024 units, which is 26 bits. Shifting left by 6 drops the bits above the
    // wrap and the signed shift back restores the sign: from 1023 units to 1 the raw difference is
    // -1022, and the result is 2.
    return int32_t(uint32_t(after - before) << 6) >> 6;
}

TEST_F(Shots, AimingRefusesSteepShotsAndSpreadsTheRest) {
    const int32_t from[3] = {100 * U, 100 * U, 50 * U};
    struct Case {
        const char* what;
        int32_t dx, dz;
        bool fired;
    };
    const Case cases[] = {
        {"10 away, 11 higher: steeper than 45 degrees", 10 * U, 11 * U, false},
        {"10 away, 10 higher: exactly 45 degrees", 10 * U, 10 * U, true},
        {"10 away, 19 lower: 2 d = 20 > 19", 10 * U, -19 * U, true},
        {"10 away, 21 lower", 10 * U, -21 * U, false},
        {"level", 30 * U, 0, true},
        {"straight above", 0, 5 * U, false},
        {"the same point", 0, 0, false},
    };
    for (const Case& c : cases) {
        SoulCount = 0;
        // The target lies along x although the heading passed in is 300. The two points settle
        // only the pitch and whether the shot is allowed; the heading comes from the caller.
        const int32_t to[3] = {from[0] + c.dx, from[1], from[2] + c.dz};
        // Taken before the shot, it replays the numbers the shot is about to draw, so the test
        // must ask for them in the same order: pitch first, then heading.
        Draws d;
        const uint32_t seed = RandomSeed();
        ASSERT_EQ(CreatePlasma(7, 300, from, to), c.fired ? 1 : 0) << c.what;
        if (!c.fired) {
            // The refusal comes before the spread is drawn, so a shot that is not fired leaves the
            // random sequence as it was.
            EXPECT_EQ(RandomSeed(), seed) << c.what << ": nothing drawn";
            EXPECT_EQ(SoulCount, 0) << c.what;
            continue;
        }
        // Widened because 19 units shifted left by 16 no longer fit in 32 bits. A downward slope
        // is measured as a positive ratio and then negated.
        const int64_t dz = c.dz;
        const int base =
            dz < 0 ? -AtanRatio(int32_t((-dz << 16) / c.dx)) : AtanRatio(int32_t((dz << 16) / c.dx));
        // The remainder of 0 to 10 gives a spread of 5 either way. For 45 degrees, 512 of 4096,
        // the pitch lies between 507 and 517; the mask turns a negative pitch into its place in
        // the full turn.
        const int pitch = (base + 5 - d.Next() % 11) & 4095;
        const int heading = (300 + 5 - d.Next() % 11) & 4095;
        ASSERT_EQ(SoulCount, 1) << c.what;
        // A copy, not a reference: the record is changed by the tick below, and the checks compare
        // its position before and after.
        const SoulObject s = SoulArray[0];
        EXPECT_EQ(s.type, ST_PLASMA);
        EXPECT_EQ(s.heading, heading) << c.what;
        EXPECT_EQ(s.owner, 7);
        EXPECT_EQ(s.shooter, 7);
        EXPECT_EQ(s.light, 158) << "a flash of 30";
        EXPECT_EQ(s.scale, DefaultScale(100));
        EXPECT_EQ(s.radius, DefaultHalf(100));
        // The first move shows the velocity of that pitch and heading at the plasma's speed.
        WH_RunTicks(1);
        const Velocity v = VelocityOf(kPlasmaSpeed, heading, pitch);
        EXPECT_EQ(Step(SoulArray[0].x, s.x), v.vx) << c.what;
        EXPECT_EQ(Step(SoulArray[0].y, s.y), v.vy) << c.what;
        EXPECT_EQ(SoulArray[0].z - s.z, v.vz) << c.what;
    }
}

TEST_F(Shots, ShotsAreAnnouncedInARunningNetworkGameOnly) {
    const int32_t from[3] = {10 * U, 10 * U, 20 * U};
    const int32_t to[3] = {60 * U, 10 * U, 20 * U};
    ASSERT_EQ(CreateRocket(3, 0, from, to), 1);
    EXPECT_TRUE(WH_ShotsSent().empty()) << "not in a campaign";
    WH_SetGameState(GS_NETGAME);
    ASSERT_EQ(CreateRocket(3, 0, from, to), 1);
    ASSERT_EQ(WH_ShotsSent().size(), 1u);
    const WH_Shot& shot = WH_ShotsSent()[0];
    EXPECT_EQ(shot.kind, ST_ROCKET);
    // The announced heading is the one in the record, spread included, so the other players see
    // the same flight. Record 1 is used because the campaign's rocket still holds record 0.
    EXPECT_EQ(shot.heading, SoulArray[1].heading);
    EXPECT_EQ(shot.x, from[0]);
    EXPECT_EQ(shot.y, from[1]);
    EXPECT_EQ(shot.z, from[2]);
    // The pitch is sent masked to 0 to 4095, so -5 arrives as 4091 and the allowed range falls
    // into two pieces.
    EXPECT_TRUE(shot.pitch <= 5 || shot.pitch >= 4091) << "level, within the spread: " << shot.pitch;
    // A shot that cannot be made is not announced.
    while (AddWeapon() >= 0) {
    }
    // The loop above has used up every free record, so the creation fails although the aim is
    // good.
    EXPECT_EQ(CreateRocket(3, 0, from, to), 0);
    EXPECT_EQ(WH_ShotsSent().size(), 1u);
}

TEST_F(Shots, TravelTimesRoundToTheNearestTick) {
    // Starting at x = 1000, each case passes the wrap at 1024, since the shortest goes 40 units.
    // The last one ends at x = 24: 48 / 2.1116 = 22.73, rounded to 23, while the raw difference of
    // 976 units would give about 462.
    const int32_t from[3] = {1000 * U, 5 * U, 7 * U};
    struct Case {
        const char* what;
        int32_t (*fn)(const int32_t*, const int32_t*);
        int32_t dx, dz;
        int32_t want;
    };
    const Case cases[] = {
        {"bullet 58.9 units: 58.9 / (2 x 2.9451)", Bullet_TravelTime, 3860070, 0, 10},
        {"plasma 100 units: 47.36", Plasma_TravelTime, 100 * U, 0, 47},
        {"shell 100 units: 16.36 at two moves a tick", Shell_TravelTime, 100 * U, 0, 16},
        {"rocket 100 units: 35.99", Rocket_TravelTime, 100 * U, 0, 36},
        {"flame 30 up, 40 across: 50 by the approximation, 16.4", Flame_TravelTime, 40 * U, 30 * U, 16},
        {"through the wrap", Plasma_TravelTime, 48 * U, 0, 23},
    };
    for (const Case& c : cases) {
        const int32_t to[3] = {(from[0] + c.dx) & 0x3FFFFFF, from[1], from[2] + c.dz};
        EXPECT_EQ(c.fn(from, to), c.want) << c.what;
    }
}

TEST_F(Shots, LifetimeAndSkyCeiling) {
    // High enough for a level flight to last its whole lifetime without meeting the ground.
    const int32_t high[3] = {100 * U, 100 * U, 60 * U};
    ASSERT_EQ(Create_Plasma_(255, high, 0, 0), 1);
    WH_RunTicks(293);
    EXPECT_EQ(Count(ST_PLASMA), 1) << "293 moves";
    WH_RunTicks(1);
    EXPECT_EQ(SoulCount, 0) << "then it vanishes without a splash";

    ASSERT_EQ(Create_Rocket_(255, high, 0, 0), 1);
    WH_RunTicks(248);
    EXPECT_EQ(Count(ST_ROCKET), 1) << "248 moves: 690 units at 2.7784";
    // After 248 moves the rocket has come 248 * 2.7784 = 689.0 units; one more makes 691.8, past
    // its 690.
    WH_RunTicks(1);
    EXPECT_EQ(Count(ST_ROCKET), 0);
    EXPECT_EQ(Count(ST_FXSHELL), 1) << "it explodes in the air";
    EXPECT_EQ(SoulArray[Find(ST_FXSHELL)].phase, 14) << "burst B, one move made";
    EXPECT_EQ(Count(ST_ACTION), 1) << "a blast, no crater";

    SoulCount = 0;
    const int32_t nearSky[3] = {100 * U, 100 * U, 140 * U};
    // Pitch 1024 is straight up. A shell covers about 3.06 units a move, so the first move from
    // 140 already passes the ceiling.
    ASSERT_EQ(Create_Shell_(255, nearSky, 0, 1024), 1);
    WH_RunTicks(1);
    EXPECT_EQ(SoulCount, 0) << "above 141.22 units it is gone, without effect";
}

// Every shot's direct hit against each armour class: the damage table, and the record consumed.
TEST_F(Shots, DirectHitsDealTheTableDamageByArmourClass) {
    struct Case {
        const char* what;
        int type;
        // Wraps the differing create functions in one form: fire at a point and return 1 when
        // made. Pieces need their own wrapper, which makes a single piece and returns 1 itself.
        std::function<int(const int32_t*)> fire;
        int32_t want[4]; // class 0, 1, 2, the player at difficulty 1
    };
    const Case cases[] = {
        {"plasma", ST_PLASMA, [](const int32_t* p) { return Create_Plasma_(255, p, 0, 0); }, {14, 8, 17, 14}},
        {"bullet", ST_BULLET, [](const int32_t* p) { return Create_Bullet_(255, p, 0, 0); }, {6, 3, 7, 6}},
        {"spark", ST_SPARK, [](const int32_t* p) { return Create_Spark_(255, 0, p, 0, 0); }, {10, 6, 13, 10}},
        {"flame", ST_FLAME, [](const int32_t* p) { return Create_Flame_(255, p, 0, 0); }, {25, 13, 30, 25}},
        {"shell", ST_SHELL, [](const int32_t* p) { return Create_Shell_(255, p, 0, 0); }, {20, 20, 23, 20}},
        {"grenade",
         ST_GRENADE,
         [](const int32_t* p) { return Create_Grenade_(255, p, 0, 0); },
         {40, 35, 45, 40}},
        {"rocket",
         ST_ROCKET,
         [](const int32_t* p) { return Create_Rocket_(255, p, 0, 0); },
         {50, 40, 55, 50}},
        {"napalm",
         ST_NAPALM,
         [](const int32_t* p) { return Create_Napalm_(255, p, 0, 0); },
         {34, 17, 41, 34}},
        {"big piece",
         ST_PIECE,
         [](const int32_t* p) {
             CreateManyPieces(1, 1, 0, 50, 255, 255, p[0], p[1], p[2]);
             return 1;
         },
         {1, 0, 3, 3}},
    };
    const int targets[4] = {T_CLASS0, T_CLASS1, T_PLANT, T_PLAYER};
    for (const Case& c : cases) {
        for (int k = 0; k < 4; k++) {
            // Every pairing starts from an empty world, so the first recorded hit can only come
            // from this shot on this target.
            ClearAllObjects();
            FillMaps();
            SoulCount = 0;
            Hits().clear();
            const int32_t at[3] = {300 * U, 300 * U, 10 * U};
            const int t = Target(targets[k], at[0], at[1], at[2]);
            // The shot is created right on the target, so the hit falls in the first tick and no
            // flight can miss.
            ASSERT_EQ(c.fire(at), 1) << c.what;
            WH_RunTicks(1);
            ASSERT_GE(Hits().size(), 1u) << c.what << " class " << k;
            EXPECT_EQ(Hits()[0].object, t);
            EXPECT_EQ(Hits()[0].damage, c.want[k]) << c.what << " against class " << k;
            EXPECT_EQ(Hits()[0].soulType, c.type) << c.what;
            EXPECT_EQ(Hits()[0].blast, 0);
            // An accepted hit removes the other types. A bullet may live on by bouncing and napalm
            // goes on as fire, so their counts say nothing about the hit.
            if (c.type != ST_BULLET && c.type != ST_NAPALM) { // ricochets; fire balls
                EXPECT_EQ(Count(c.type), 0) << c.what << ": consumed by the hit";
            }
        }
    }
}

TEST_F(Shots, AHitThatDoesNotCountLetsTheShotFlyOn) {
    Accept(0);
    const int32_t at[3] = {300 * U, 300 * U, 10 * U};
    Target(T_CLASS0, at[0], at[1], at[2]);
    ASSERT_EQ(Create_Plasma_(255, at, 0, 0), 1);
    WH_RunTicks(1);
    // A target that refuses the hit does not end the search, so the same object is met again in
    // each grid that lists it. An accepted hit would have ended the shot.
    EXPECT_EQ(Hits().size(), 4u) << "asked once in each of the four grids";
    ASSERT_EQ(Count(ST_PLASMA), 1);
    // Heading 0 and pitch 0 put the whole speed on x, so a full step shows that the refused hits
    // cost the shot no movement.
    EXPECT_EQ(SoulArray[0].x, at[0] + kPlasmaSpeed) << "it moved on in the same tick";
    EXPECT_EQ(Count(ST_FXPLASMA), 0);
}

// The owner of a shot is never hit by it; its blast on the ground spares an enemy owner, not a player.
TEST_F(Shots, GroundBlastsSpareTheEnemyThatFiredNotThePlayer) {
    struct Case {
        const char* what;
        int ownerType;
        bool ownerHurt;
    };
    for (const Case& c :
         {Case{"an enemy's shell", T_CLASS0, false}, Case{"the player's shell", T_PLAYER, true}}) {
        ClearAllObjects();
        FillMaps();
        SoulCount = 0;
        Hits().clear();
        LandSolidizeAll(); // no earth thrown at the owner: only the blast may reach it
        // The owner stands one unit below the muzzle, straight in the shell's path, so only the
        // owner rule can explain that no direct hit is recorded.
        const int owner = Target(c.ownerType, 200 * U, 200 * U, 2 * U);
        const int32_t muzzle[3] = {200 * U, 200 * U, 3 * U};
        ASSERT_EQ(Create_Shell_(owner, muzzle, 0, 3072), 1) << "straight down at its own feet";
        WH_RunTicks(1);
        EXPECT_TRUE(Hits().empty()) << c.what << ": the collision test skips the owner";
        EXPECT_EQ(Count(ST_SHELL), 0) << c.what << ": on the ground";
        ASSERT_EQ(Count(ST_ACTION), 2) << c.what << ": a blast and a crater";
        EXPECT_EQ(SoulArray[Find(ST_FXSHELL)].phase, 0) << "burst A on the ground, 3 ticks a phase";
        // Copied at once because the distance is needed after the 14 ticks in which the blast does
        // its work. Of the two action records, the first found is the blast.
        const SoulObject blastAt = SoulArray[Find(ST_ACTION)];
        WH_RunTicks(14);
        if (!c.ownerHurt) {
            EXPECT_TRUE(Hits().empty()) << c.what;
            continue;
        }
        ASSERT_EQ(Hits().size(), 1u) << c.what;
        // The shell's 12 blast points within 1000 cm, row 0 against the player at difficulty 1: 280/256.
        const Object& o = ObjectsArray[owner];
        const int32_t d = ApproxDist3D(o.x - blastAt.x, o.y - blastAt.y, o.z - blastAt.z);
        // One centimetre is 1311 in 16.16 units, so the radius is about 20 units.
        const int32_t R = 1000 * 1311;
        // The damage falls off linearly from 280 * 12 / 256 = 13.125 at the centre to nothing at
        // the radius. Halfway out it is 6.56, cut to 6, and a hit that would round to 0 still
        // deals 1.
        const int64_t want = ((int64_t(R - d) << 16) / R * ((int64_t(280) * 12) << 8)) >> 32;
        EXPECT_EQ(Hits()[0].damage, std::max<int64_t>(want, 1)) << c.what;
        EXPECT_EQ(Hits()[0].blast, 1);
        EXPECT_EQ(Hits()[0].shooter, owner) << "the blast credits the shell's shooter";
    }
}

TEST_F(Shots, BulletsEndOnPlantsAndRicochetOffArmourThreeTimesAtMost) {
    const int32_t at[3] = {400 * U, 400 * U, 20 * U};
    Target(T_PLANT, at[0], at[1], at[2]);
    ASSERT_EQ(Create_Bullet_(255, at, 0, 0), 1);
    WH_RunTicks(1);
    EXPECT_EQ(Count(ST_BULLET), 0) << "a bullet that hits a tree is consumed";
    EXPECT_EQ(SoulArray[Find(ST_FXBULLET)].phase, 10) << "the splash on an object (B)";
    EXPECT_TRUE(WH_SoundsPlayed().empty()) << "no metal sound on a tree";

    ClearAllObjects();
    FillMaps();
    SoulCount = 0;
    const int tank = Target(T_CLASS1, at[0], at[1], at[2]);
    ASSERT_EQ(Create_Bullet_(255, at, 0, 0), 1);
    // Seeded after the bullet is made, so that creating it cannot use up any of the numbers the
    // ricochets depend on.
    SetRandomSeed(5); // three draws below 75 in a row
    int ricochets = 0;
    for (int hit = 0; hit < 40 && Count(ST_BULLET) == 1; hit++) {
        // Put the bullet back on the tank as a fresh arrival.
        SoulObject& b = SoulArray[Find(ST_BULLET)];
        b.x = at[0];
        b.y = at[1];
        b.z = at[2];
        // The last ricochet made the tank the owner, and a shot passes through its owner. Without
        // this reset the bullet would not hit the tank again.
        b.owner = 255;
        const int before = b.heading;
        Draws d;
        const uint32_t seed = RandomSeed();
        WH_RunTicks(1);
        EXPECT_EQ(WH_SoundsPlayed().back().name, "BulletHitMetal");
        // The limit is tested before the chance is drawn, which is why the seed must be unchanged
        // on this hit.
        if (ricochets == 3) {
            EXPECT_EQ(Count(ST_BULLET), 0) << "the fourth hit ends it";
            EXPECT_EQ(RandomSeed(), seed) << "without a draw";
            break;
        }
        // The order of the draws is chance, heading, pitch. A remainder of 0 to 74 lets the bullet
        // bounce, three chances in four.
        if (d.Next() % 100 >= 75) {
            EXPECT_EQ(Count(ST_BULLET), 0) << "one chance in four to end";
            break;
        }
        // Adds between 1365 and 2730 to the old heading, 120 to 240 degrees, so the bullet turns
        // back to within 60 degrees of where it came from. The new pitch ignores the old one and
        // lies within 341, or 30 degrees, of level.
        const int heading = (before + 2730 - d.Next() % 1366) & 4095;
        const int pitch = (341 - d.Next() % 683) & 4095;
        ASSERT_EQ(Count(ST_BULLET), 1);
        const int i = Find(ST_BULLET);
        EXPECT_EQ(SoulArray[i].x, at[0]) << "not moved in the tick of the hit";
        EXPECT_EQ(SoulArray[i].heading, heading);
        EXPECT_EQ(SoulArray[i].owner, tank) << "so that it does not hit the tank again at once";
        ricochets++;
        // Its next tick: two moves with the new velocity, past the tank it now owns.
        const SoulObject moved = SoulArray[i];
        WH_RunTicks(1);
        const Velocity v = VelocityOf(kBulletSpeed, heading, pitch);
        const int j = Find(ST_BULLET);
        ASSERT_GE(j, 0);
        // The expected position is not wrapped while the stored one may be, so both differences go
        // through Step.
        EXPECT_EQ(Step(SoulArray[j].x, moved.x), Step(moved.x + 2 * v.vx, moved.x));
        EXPECT_EQ(SoulArray[j].z - moved.z, 2 * v.vz);
    }
    EXPECT_EQ(ricochets, 3) << "this seed lets it ricochet three times";
}

TEST_F(Shots, RocketsTrailTwoPuffsAMoveFromTheirNinthMove) {
    const int32_t from[3] = {100 * U, 100 * U, 60 * U};
    ASSERT_EQ(Create_Rocket_(255, from, 0, 0), 1);
    WH_RunTicks(8);
    EXPECT_EQ(Count(ST_FXPUFF), 0);
    // The rocket's position before its ninth move, from which both puffs are measured. The first
    // is made here and the second half a move behind, so after one tick of drift they stand one
    // half and two halves back.
    const int32_t x8 = SoulArray[Find(ST_ROCKET)].x;
    WH_RunTicks(1);
    ASSERT_EQ(Count(ST_FXPUFF), 2);
    const int32_t half = 182083 / 2;
    // Created at the rocket and half a move behind it, each drifting back half a move in the tick.
    EXPECT_EQ(SoulArray[Find(ST_FXPUFF, 0)].x, x8 - half);
    EXPECT_EQ(SoulArray[Find(ST_FXPUFF, 1)].x, x8 - 2 * half);
    EXPECT_EQ(SoulArray[Find(ST_FXPUFF, 0)].scale, DefaultScale(84)) << "42 cm puffs, twice as tall";
    WH_RunTicks(1);
    EXPECT_EQ(Count(ST_FXPUFF), 4);
    // The drift halves every tick, v - (v >> 1).
    const int32_t v1 = -half;
    // The shift rounds towards minus infinity, so the halving is uneven for a negative speed: v1 =
    // -91041 gives v1 >> 1 = -45521 and leaves -45520.
    EXPECT_EQ(SoulArray[Find(ST_FXPUFF, 0)].x, x8 - half + (v1 - (v1 >> 1)));
}

TEST_F(Shots, HarpoonsWorkThoughNoGunFiresThem) {
    const int32_t at[3] = {50 * U, 50 * U, 10 * U};
    const int obstacle = Target(T_NOHIT, at[0], at[1], at[2]);
    // Placed directly in the table, as no create function is used for this type here.
    WH_PutSoul(ST_HARPOON, at[0], at[1], at[2], U / 2, U / 2);
    WH_RunTicks(1);
    EXPECT_EQ(SoulCount, 0) << "an object without a Hit handler stops it";
    EXPECT_TRUE(Hits().empty());
    // Changing the type in place keeps the obstacle where it is, so the presence of a Hit handler
    // is the only difference between the two halves.
    ObjectsArray[obstacle].type = T_CLASS0;
    WH_PutSoul(ST_HARPOON, at[0], at[1], at[2], U / 2, U / 2);
    WH_RunTicks(1);
    ASSERT_EQ(Hits().size(), 1u);
    EXPECT_EQ(Hits()[0].damage, 6) << "the harpoon's row";
    EXPECT_EQ(SoulCount, 0);
}

// The spark gun: the middle ball straight, the side balls diverging by 125/4096 each way and weaving
// in mirror image, all three at the middle ball's forward speed.
TEST_F(Shots, SparkBallsWeaveInMirrorImage) {
    const int32_t from[3] = {500 * U, 500 * U, 30 * U};
    const int32_t to[3] = {600 * U, 500 * U, 30 * U};
    Draws d;
    ASSERT_EQ(CreateSpark(4, 1024, from, to), 1);
    // Skips the draw that comes before the heading's. The heading then spreads by 4 either way,
    // from 1020 to 1028.
    d.Next();
    const int heading = (1024 + 4 - d.Next() % 9) & 4095;
    ASSERT_EQ(Count(ST_SPARK), 3);
    EXPECT_EQ(SoulArray[0].heading, heading);
    EXPECT_EQ(SoulArray[1].heading, (heading + 125) & 4095) << "side -1";
    EXPECT_EQ(SoulArray[2].heading, (heading - 125) & 4095) << "side +1";
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(SoulArray[i].light, 168);
        EXPECT_EQ(SoulArray[i].shooter, 4);
    }
    const int32_t x0 = from[0], y0 = from[1];
    const int ticks = 18; // half a weave period: the sides are at their widest apart
    WH_RunTicks(ticks);
    // Along the middle ball's direction all three have come equally far.
    const double c = CosTab[size_t(heading)] / 65536.0, s = SinTab[size_t(heading)] / 65536.0;
    // Turns the wrapped offsets into the middle ball's own axes: the first result is the distance
    // along its heading, the second the distance to the side, positive towards larger headings.
    auto along = [&](int i) { return (Step(SoulArray[i].x, x0) * c + Step(SoulArray[i].y, y0) * s) / U; };
    auto across = [&](int i) { return (-Step(SoulArray[i].x, x0) * s + Step(SoulArray[i].y, y0) * c) / U; };
    EXPECT_NEAR(along(1), along(2), 0.01) << "mirror images";
    EXPECT_NEAR(across(1), -across(2), 0.01) << "mirror images";
    EXPECT_NEAR(along(1), along(0), 0.7) << "the forward speed is kept; the weave's share is small";
    // 174799 is 2.667 units a tick, so 18 ticks make about 48 units.
    EXPECT_NEAR(along(0), ticks * 174799.0 / U, 0.05);
    EXPECT_NEAR(across(0), 0.0, 0.01) << "the middle ball flies straight";
    // The divergence alone: tan(125/4096 turn) x the distance flown; the weave adds at most 3.4 units.
    const double spread = along(0) * std::tan(125 * 6.283185307179586 / 4096);
    // At 48 units the divergence alone is 48 * 0.194 = 9.3 units, so the side ball must be between
    // about 5.9 and 12.7 units out, whichever way the weave pushes it.
    EXPECT_NEAR(std::abs(across(1)), spread, 3.41);
    EXPECT_GT(std::abs(across(1) - across(2)), 1.0);
}

TEST_F(Shots, SparkBallsEndAfter232TicksOrOnAHit) {
    const int32_t from[3] = {500 * U, 500 * U, 60 * U};
    ASSERT_EQ(Create_Spark_(255, 0, from, 0, 0), 1);
    WH_RunTicks(232);
    EXPECT_EQ(Count(ST_SPARK), 1);
    WH_RunTicks(1);
    EXPECT_EQ(Count(ST_SPARK), 0);
    EXPECT_EQ(Count(ST_FXSPARK), 1) << "its splash";

    SoulCount = 0;
    Target(T_CLASS0, from[0], from[1], from[2]);
    Accept(0);
    ASSERT_EQ(Create_Spark_(255, 0, from, 0, 0), 1);
    WH_RunTicks(1);
    EXPECT_EQ(Count(ST_SPARK), 1) << "a hit that does not count: it flies on";
    Accept(1);
    // The ball moved on in the last tick, so it is put back on the target. Only x has changed,
    // because it flies level along heading 0.
    SoulArray[0].x = from[0];
    WH_RunTicks(1);
    EXPECT_EQ(Count(ST_SPARK), 0);
    EXPECT_EQ(WH_SoundsPlayed().back().name, "SparkHit");
}

// Sparks of the exit: orbiting they pass through objects; after 223 ticks (11 units at 0.0495) they
// leave at a fifth of their size; flying, any object touched removes them without damage.
TEST_F(Shots, ExitSparksOrbitThenFlyOff) {
    const int centre = Target(T_CLASS0, 700 * U, 700 * U, 5 * U);
    ASSERT_EQ(CreateSparkEx(centre, 0), 1);
    EXPECT_EQ(SoulArray[0].owner, 0);
    EXPECT_EQ(SoulArray[0].scale, DefaultScale(580));
    WH_RunTicks(222);
    EXPECT_TRUE(Hits().empty()) << "orbiting sparks pass through";
    const double r = std::hypot(double(SoulArray[0].x - ObjectsArray[centre].x),
                                double(SoulArray[0].y - ObjectsArray[centre].y)) /
                     U;
    // The orbit widens by 3241 a tick, so 222 ticks give 10.98 units, just short of the 11 at
    // which the spark leaves.
    EXPECT_NEAR(r, 222 * 3241 / 65536.0, 0.01);
    EXPECT_EQ(SoulArray[0].heading, (222 * 45) & 4095);
    WH_RunTicks(1);
    const int32_t scale = SoulArray[0].scale;
    // The size shrinks with the radius and would reach 0 at 901120, or 13.75 units. After 223
    // ticks the radius is 722743 and 0.198 of the size is left.
    EXPECT_NEAR(scale / double(DefaultScale(580)), 1.0 - (223 * 3241) / 901120.0, 0.001);
    // The orbit turns by 45 a tick. Leaving adds a quarter turn: 223 * 45 = 10035, which is 1843
    // after the mask, and 2867 with the 1024 added.
    EXPECT_EQ(SoulArray[0].heading, ((223 * 45) + 1024) & 4095) << "it leaves along the tangent";
    const int32_t x = SoulArray[0].x;
    WH_RunTicks(1);
    EXPECT_EQ(SoulArray[0].scale, scale) << "the scale keeps its last value";
    EXPECT_EQ(Step(SoulArray[0].x, x), FixMul(83758, CosTab[size_t(SoulArray[0].heading)]));
    // Flying into an object ends it without a hit.
    const int other = Target(T_CLASS1, SoulArray[0].x, SoulArray[0].y, SoulArray[0].z);
    (void)other;
    // The target has a Hit handler, unlike the one that stopped the first harpoon, so an empty hit
    // list shows that the spark itself does no damage.
    WH_RunTicks(1);
    EXPECT_EQ(Count(ST_SPARKEX), 0);
    EXPECT_TRUE(Hits().empty());
}

TEST_F(Shots, CirclingSparksRiseAndFade) {
    Draws d;
    ASSERT_EQ(CreateNSparkFa(3, 100 * U, 100 * U, 20 * U, 4 * U, 2 * U, 16, U / 8), 1);
    ASSERT_EQ(Count(ST_SPARKFA), 3);
    for (int i = 0; i < 3; i++) {
        // Each spark takes four numbers, in this order. The countdown is not checked but must
        // still be drawn, or the values expected for the next spark would be out of step.
        const int angle = d.Next() & 4095;
        // Gives a factor from -255/256 to 1, so the sparks start within 2 units of the centre's
        // height.
        const int32_t f = (256 - (d.Next() & 511)) << 8;
        // Remainders 0 and 1 give phase 0 and only 2 gives phase 1, so about one spark in three
        // starts a phase ahead.
        const int phase = (d.Next() % 3) / 2;
        const int countdown = d.Next() % 4;
        const SoulObject& s = SoulArray[i];
        EXPECT_EQ(s.heading, angle);
        EXPECT_EQ(s.z, 20 * U + FixMul(2 * U, f));
        EXPECT_EQ(s.phase, phase);
        EXPECT_EQ(s.flags, SF_NOCOLLIDE);
        EXPECT_EQ(s.light, 182);
        EXPECT_EQ(s.x, 100 * U + FixMul(4 * U, CosTab[size_t(angle)]));
        (void)countdown;
    }
    const SoulObject first = SoulArray[0];
    WH_RunTicks(1);
    EXPECT_EQ(SoulArray[0].heading, (first.heading + 16) & 4095);
    EXPECT_EQ(SoulArray[0].z, first.z + U / 8);
    // Nine phases of four ticks at most: gone within 40 ticks.
    WH_RunTicks(40);
    EXPECT_EQ(Count(ST_SPARKFA), 0);
}

} // namespace
