// Lobbed and waiting shots: grenades and bombs, napalm and its fire balls, mines, crackers and the
// tornado with its looping sound.
#include "tests/world/shots/shot_range.h"

#include "base/gamestate.h"
#include "common/angles.h"
#include "common/fixed.h"
#include "common/geometry.h"
#include "common/random.h"
#include "world/core/camera.h"
#include "world/core/cellmap.h"
#include "world/core/land.h"
#include "world/core/targeting.h"
#include "world/rendslots.h"
#include "world/shots/crater.h"
#include "world/shots/effects.h"
#include "world/shots/grenade.h"
#include "world/shots/mine.h"
#include "world/shots/shots.h"
#include "world/shots/tornado.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace {

using Lobbed = ShotRange;
using Mines = ShotRange;
using Crackers = ShotRange;
using Tornado = ShotRange;

TEST_F(Lobbed, SqrtOfTicks) {
    EXPECT_EQ(SqrtOfTicks(0), -1);
    EXPECT_EQ(SqrtOfTicks(-7), -1);
    EXPECT_EQ(SqrtOfTicks(15), 3);
    EXPECT_EQ(SqrtOfTicks(16), 4);
    EXPECT_EQ(SqrtOfTicks(291599), 539);
    EXPECT_EQ(SqrtOfTicks(291600), 1080);
    EXPECT_EQ(SqrtOfTicks(INT32_MAX), 1080);
    for (int k = 1; k < 540; k++) {
        ASSERT_EQ(SqrtOfTicks(k * k), k);
        ASSERT_EQ(SqrtOfTicks(k * k + k), k);
        if (k > 1) {
            ASSERT_EQ(SqrtOfTicks(k * k - 1), k - 1);
        }
    }
}

// An auto-targeted lob lands where it was aimed, in the time its travel-time routine gives.
TEST_F(Lobbed, AutotargetedLobsLandOnTheirTarget) {
    struct Case {
        const char* what;
        bool grenade;
        int32_t distance;
        bool fired;
    };
    const Case cases[] = {
        {"grenade at 5 units: too near", true, 5 * U, false},
        {"grenade at 400 units: too far", true, 400 * U, false},
        {"grenade at 150 units", true, 150 * U, true},
        {"grenade at 60 units, 10 below: both roots outside its angles", true, 60 * U, false},
        {"grenade at 9 units: no lob within its angles", true, 9 * U, false},
        {"napalm at 12 units: too near", false, 12 * U, false},
        {"napalm at 311 units: too far", false, 311 * U, false},
        {"napalm at 100 units, 10 below: below its lowest angle", false, 100 * U, false},
        {"napalm at 200 units", false, 200 * U, true},
    };
    for (const Case& c : cases) {
        SoulCount = 0;
        const int32_t from[3] = {100 * U, 100 * U, 10 * U};
        const int32_t to[3] = {100 * U, 100 * U + c.distance, 0};
        const int type = c.grenade ? ST_GRENADE : ST_NAPALM;
        const int32_t ticks =
            c.grenade ? GrenadeAutotarget_TravelTime(from, to) : NapalmAutotarget_TravelTime(from, to);
        const int made = c.grenade ? CreateGrenadeAutotarget(7, 1024, from, to)
                                   : CreateNapalmAutotarget(7, 1024, from, to);
        ASSERT_EQ(made, c.fired ? 1 : 0) << c.what;
        if (!c.fired) {
            EXPECT_EQ(ticks, 0) << c.what;
            EXPECT_EQ(SoulCount, 0) << c.what;
            continue;
        }
        int t = 0;
        while (Count(type) > 0 && t < 1000) {
            WH_RunTicks(1);
            t++;
            if (type == ST_NAPALM && Count(ST_FXNAPALM) > 0) {
                break; // the launched shot burst; its fire balls fly on
            }
        }
        const int fx = Find(c.grenade ? ST_FXSHELL : ST_FXNAPALM);
        ASSERT_GE(fx, 0) << c.what;
        // Step by step under gravity the shot stays a little higher than the lob's parabola, and the
        // ground is tested before each move: it lands a few ticks after the lob's time.
        EXPECT_GE(t, ticks) << c.what;
        EXPECT_LE(t, ticks + 5) << c.what;
        EXPECT_NEAR(double(SoulArray[fx].y - to[1]) / U, 0.0, 0.03 * c.distance / U + 1) << c.what;
        EXPECT_NEAR(double(SoulArray[fx].x - to[0]) / U, 0.0, 0.03 * c.distance / U + 1) << c.what;
    }
}

TEST_F(Lobbed, GrenadesSplashOnceWhenTheyCrossTheWaterDownward) {
    WaterLevel = 5 * U;
    LoadTypes(GS_CAMPAIGN); // the splash is loaded for a mission with water
    for (int32_t z : {20 * U, 3 * U}) {
        SoulCount = 0;
        const size_t before = WH_SoundsPlayed().size();
        const int32_t from[3] = {100 * U, 100 * U, z};
        ASSERT_EQ(Create_Grenade_(255, from, 0, 0), 1);
        while (Count(ST_GRENADE) > 0) {
            WH_RunTicks(1);
        }
        int splashes = 0;
        for (size_t i = before; i < WH_SoundsPlayed().size(); i++) {
            splashes += WH_SoundsPlayed()[i].name == "Splash";
        }
        EXPECT_EQ(splashes, z > WaterLevel ? 1 : 0) << "from " << z / U << " units";
    }
}

// On the ground a lobbed shot spares the enemy that fired it (its fire balls too); a hero is spared
// nothing.
TEST_F(Lobbed, GroundBurstsSpareTheEnemyThatFired) {
    struct Case {
        const char* what;
        int type;
        int ownerType;
        bool ownerHurt;
    };
    const Case cases[] = {
        {"an enemy's grenade", ST_GRENADE, T_CLASS0, false},
        {"the hero's grenade", ST_GRENADE, T_PLAYER, true},
        {"an enemy's napalm", ST_NAPALM, T_CLASS0, false},
        {"the hero's napalm", ST_NAPALM, T_PLAYER, true},
    };
    for (const Case& c : cases) {
        ClearAllObjects();
        FillMaps();
        SoulCount = 0;
        Hits().clear();
        LandSolidizeAll(); // no earth thrown
        const int owner = Target(c.ownerType, 200 * U, 200 * U, 2 * U);
        const int32_t from[3] = {203 * U, 200 * U, 2 * U};
        ASSERT_EQ(c.type == ST_GRENADE ? Create_Grenade_(owner, from, 0, 3072)
                                       : Create_Napalm_(owner, from, 0, 3072),
                  1);
        WH_RunTicks(120);
        bool blasted = false;
        for (const HitRec& h : Hits()) {
            EXPECT_EQ(h.object, owner);
            blasted |= h.blast == 1;
        }
        EXPECT_EQ(blasted, c.ownerHurt) << c.what;
    }
}

// A napalm shot that hits an object bursts in the air: no crater, its fire balls start a unit above
// it with the object as their owner, so that they do not touch it; each fire ball bursts again.
TEST_F(Lobbed, NapalmBurstsIntoFireBallsInStages) {
    const int32_t at[3] = {300 * U, 300 * U, 20 * U};
    const int hit = Target(T_CLASS1, at[0], at[1], at[2]);
    ASSERT_EQ(Create_Napalm_(4, at, 0, 0), 1);
    Draws d;
    WH_RunTicks(1);
    ASSERT_EQ(Hits().size(), 1u) << "the napalm's hit, and none of the fire balls'";
    EXPECT_EQ(Hits()[0].damage, 17);
    const int n = d.Next() % 3 + 5;
    ASSERT_EQ(Count(ST_NAPALM), n) << "5 to 7 fire balls";
    EXPECT_EQ(Count(ST_ACTION), 1) << "a blast, no crater in the air";
    const int32_t stage1Scale = FixMul(DefaultScale(200), 48000);
    // The balls as drawn (phase, speed, pitch, heading each); the array order changed when the
    // napalm's record was freed, so each record is matched by its heading.
    struct Ball {
        int phase, pitch, heading;
        int32_t speed;
    };
    std::vector<Ball> balls;
    for (int b = 0; b < n; b++) {
        Ball ball{};
        ball.phase = d.Next() % 8;
        ball.speed = 32775 + (((45520 - 32775) * (d.Next() % 32)) >> 5);
        ball.pitch = d.Next() % 205 + 409;
        ball.heading = (0 + 1536 - d.Next() % 3072) & 4095;
        balls.push_back(ball);
    }
    for (int b = 0; b < n; b++) {
        const SoulObject& s = SoulArray[Find(ST_NAPALM, b)];
        SCOPED_TRACE(b);
        const auto it =
            std::find_if(balls.begin(), balls.end(), [&](const Ball& x) { return x.heading == s.heading; });
        ASSERT_NE(it, balls.end());
        const int32_t h = FixMul(it->speed, CosTab[size_t(it->pitch)]);
        EXPECT_EQ(s.owner, hit);
        EXPECT_EQ(s.shooter, 4);
        EXPECT_EQ(s.scale, stage1Scale);
        EXPECT_EQ(s.light, 128 + 40);
        EXPECT_EQ(s.x, at[0] + FixMul(h, CosTab[size_t(it->heading)]))
            << "moved once in the tick it was made";
        EXPECT_EQ(s.z, at[2] + U + FixMul(it->speed, SinTab[size_t(it->pitch)]));
        EXPECT_EQ(s.phase, it->phase) << "a phase lasts two ticks";
        balls.erase(it);
    }
    // Each stage-1 ball ends in 2 or 3 of stage 2, which end without children. Bursts are seen as
    // the napalm flashes they leave, by size class.
    std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> flashes;
    int byClass[3] = {};
    for (int t = 0; t < 400 && Count(ST_NAPALM) > 0; t++) {
        WH_RunTicks(1);
        for (int i = 0; i < SoulCount; i++) {
            const SoulObject& s = SoulArray[i];
            if (s.type == ST_FXNAPALM && flashes.insert({s.x, s.y, s.z, s.scale}).second) {
                byClass[s.scale == FixMul(DefaultScale(460), 48000) ? 1
                        : s.scale == DefaultScale(460)              ? 0
                                                                    : 2]++;
            }
        }
    }
    EXPECT_EQ(byClass[1], n);
    EXPECT_GE(byClass[2], 2 * n);
    EXPECT_LE(byClass[2], 3 * n);
    EXPECT_EQ(Hits().size(), 1u) << "the hit object is spared by every burst";
}

TEST_F(Lobbed, AircraftDropBombsThatFallOnTheirAim) {
    const int plane = Target(T_CLASS0, 100 * U, 100 * U, 40 * U);
    ObjectsArray[plane].heading = 0;
    const int32_t from[3] = {100 * U, 100 * U, 40 * U};
    // The whole ticks of a free fall of 40 units from rest, and where 2 units a tick carry it.
    const int t = SqrtOfTicks(int32_t(int64_t(40) * 2 * 65536 / MissionGravity));
    ASSERT_GE(t, 4);
    ASSERT_LE(t, 360);
    GrenadeDrop_Heading = 0;
    GrenadeDrop_Speed = 2 * U;
    const int32_t aim[3] = {100 * U + 2 * U * t, 100 * U, 0};
    EXPECT_EQ(GrenadeDrop_TravelTime(from, aim), t);
    const int32_t miss[3] = {aim[0] + 65 * U, 100 * U, 0};
    EXPECT_EQ(GrenadeDrop_TravelTime(from, miss), 0) << "more than 64 units off";
    EXPECT_EQ(CreateGrenadeDrop(plane, 2 * U, from, miss), 0);
    const int32_t low[3] = {100 * U, 100 * U, U / 20};
    EXPECT_EQ(CreateGrenadeDrop(plane, 2 * U, low, low), 0) << "fewer than 4 ticks of fall";
    const int32_t high[3] = {100 * U, 100 * U, 20000 * U};
    EXPECT_EQ(GrenadeDrop_TravelTime(high, aim), 0) << "more than 360 ticks";
    EXPECT_EQ(SoulCount, 0);
    ASSERT_EQ(CreateGrenadeDrop(plane, 2 * U, from, aim), 1);
    EXPECT_TRUE(WH_ShotsSent().empty());
    EXPECT_EQ(SoulArray[0].owner, plane);
    // Tick by tick the fall takes a little longer than the whole ticks of the free fall from rest.
    WH_RunTicks(t);
    EXPECT_EQ(Count(ST_GRENADE), 1);
    WH_RunTicks(3);
    ASSERT_EQ(Count(ST_GRENADE), 0) << "on the ground";
    const SoulObject& fx = SoulArray[Find(ST_FXSHELL)];
    EXPECT_NEAR(double(fx.x - aim[0]) / U, 0.0, 5.0);
    EXPECT_EQ(fx.y, aim[1]);
}

// A mine that lands waits 72 ticks, is armed for 324, beeps and explodes 14 ticks later: a burst on
// the ground, a blast that spares nobody, a crater and two throws of pieces.
TEST_F(Mines, LifeOfAnUntouchedMine) {
    const int32_t clearance = DefaultHalf(120) + 55062;
    const int32_t from[3] = {300 * U, 300 * U, clearance};
    ASSERT_EQ(Create_Mine_(5, from, 0, 0), 1);
    EXPECT_EQ(SoulArray[0].owner, 255);
    EXPECT_EQ(SoulArray[0].shooter, 5);
    WH_RunTicks(1);
    EXPECT_EQ(SoulArray[0].z, clearance + FixMul(11799, SinTab[2098])) << "landed: it bobs";
    WH_RunTicks(70);
    EXPECT_EQ(SoulArray[0].radius, DefaultHalf(120));
    WH_RunTicks(1);
    EXPECT_EQ(SoulArray[0].radius, 839040) << "armed after 72 ticks: the large box";
    EXPECT_EQ(SoulArray[0].halfHeight, 1311000);
    WH_RunTicks(323);
    EXPECT_TRUE(WH_SoundsPlayed().empty());
    WH_RunTicks(1);
    ASSERT_EQ(WH_SoundsPlayed().size(), 1u);
    EXPECT_EQ(WH_SoundsPlayed()[0].name, "MineBeep");
    WH_RunTicks(13);
    EXPECT_EQ(Count(ST_MINE), 1);
    Draws d;
    WH_RunTicks(1);
    EXPECT_EQ(Count(ST_MINE), 0);
    EXPECT_EQ(SoulArray[Find(ST_FXSHELL)].phase, 0) << "burst A: on the ground";
    EXPECT_EQ(Count(ST_ACTION), 2) << "blast and crater";
    const int n1 = 4 + d.Next() % 2;
    for (int k = 0; k < 1 + 4 * n1; k++) {
        d.Next();
    }
    const int n2 = 5 + d.Next() % 2;
    EXPECT_EQ(Count(ST_PIECE), n1 + n2);
}

TEST_F(Mines, TheLayerMayTouchItsFlyingMineNotAnArmedOne) {
    const int layer = Target(T_CLASS0, 300 * U, 300 * U, 60 * U, 2 * U);
    const int32_t from[3] = {300 * U, 300 * U, 60 * U};
    ASSERT_EQ(Create_Mine_(layer, from, 0, 0), 1);
    WH_RunTicks(5);
    EXPECT_TRUE(WH_SoundsPlayed().empty()) << "its layer does not trigger it";
    // Someone else does, at once: beep, and 14 ticks later the explosion, in the air.
    const SoulObject& m = SoulArray[Find(ST_MINE)];
    Target(T_CLASS1, m.x, m.y, m.z);
    WH_RunTicks(1);
    ASSERT_EQ(WH_SoundsPlayed().size(), 1u);
    WH_RunTicks(14);
    EXPECT_EQ(Count(ST_MINE), 0);
    EXPECT_GE(SoulArray[Find(ST_FXSHELL)].phase, 13) << "burst B: not landed";

    // Armed, its box reaches the layer 10 units away.
    ClearAllObjects();
    FillMaps();
    SoulCount = 0;
    WH_SoundReset();
    const int32_t ground[3] = {300 * U, 300 * U, DefaultHalf(120) + 55062};
    ASSERT_EQ(Create_Mine_(Target(T_CLASS0, 306 * U, 300 * U, U), ground, 0, 0), 1);
    WH_RunTicks(72);
    EXPECT_TRUE(WH_SoundsPlayed().empty());
    WH_RunTicks(1);
    EXPECT_EQ(WH_SoundsPlayed().size(), 1u) << "armed: the layer triggers it";
}

TEST_F(Mines, AMineFallingFromALedgeArmsOnlyAfterItLanded) {
    const int32_t from[3] = {300 * U, 300 * U, 500 * U};
    ASSERT_EQ(Create_Mine_(5, from, 0, 0), 1);
    // Its flight height after n moves: 500 units - g (0 + 1 + ... + n - 1).
    const int32_t clearance = DefaultHalf(120) + 55062;
    int landing = 1;
    while (int64_t(500) * U - int64_t(MissionGravity) * landing * (landing - 1) / 2 > clearance) {
        landing++;
    }
    ASSERT_GT(landing, 72);
    WH_RunTicks(landing - 1);
    EXPECT_EQ(SoulArray[0].radius, DefaultHalf(120)) << "still falling";
    WH_RunTicks(1);
    EXPECT_EQ(SoulArray[0].radius, 839040) << "armed in the tick it landed, the first look being long past";
}

// A flower's cracker with the heights 170, 247, 212 cm rises from 170 to 282 cm in 71 ticks, then
// bobs between 212 and 282 cm until its life runs out, bursts for 16 ticks and is gone.
TEST_F(Crackers, RiseHoverBurst) {
    FlatLand(10);
    const int32_t ground = 10 * HEIGHT_CODE_STEP;
    const int flower = Target(T_PLANT, 400 * U, 400 * U, ground, U / 4);
    const int player = Target(T_PLAYER, 420 * U, 400 * U, ground + 4 * U, U / 4);
    Draws d;
    ASSERT_EQ(CreateCracker(flower, 170 << 16, 247 << 16, 212 << 16, 400 * U, 400 * U), 1);
    d.Next();
    d.Next();
    const int life = d.Next() % 162 + 90;
    EXPECT_EQ(SoulArray[0].scale, DefaultScale(112) / 16);
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (int t = 1; t <= 71; t++) {
        WH_RunTicks(1);
        lo = std::min(lo, SoulArray[0].z - ground);
        hi = std::max(hi, SoulArray[0].z - ground);
    }
    EXPECT_NEAR(lo, 170 * 1311, 300);
    EXPECT_EQ(hi, 282 * 1311) << "the top of the rise, angle 0";
    EXPECT_EQ(SoulArray[0].scale, DefaultScale(112)) << "full size";
    EXPECT_EQ(SoulArray[0].light, 158);
    lo = INT32_MAX;
    hi = INT32_MIN;
    for (int t = 1; t < life; t++) {
        WH_RunTicks(1);
        lo = std::min(lo, SoulArray[0].z - ground);
        hi = std::max(hi, SoulArray[0].z - ground);
    }
    EXPECT_EQ(SoulArray[0].light, 158) << "still hovering";
    if (life > 141) {
        EXPECT_NEAR(lo, 212 * 1311, 300);
    }
    EXPECT_LE(hi, 282 * 1311);
    EXPECT_GE(lo, 212 * 1311 - 300);
    WH_RunTicks(1);
    EXPECT_EQ(SoulArray[0].light, 198) << "the burst";
    EXPECT_EQ(SoulArray[0].phase, 4);
    EXPECT_EQ(WH_SoundsPlayed().back().name, "FlowerCrack");
    WH_RunTicks(14);
    // Its blast (row 2) spares the flower and reaches the player 20 units away.
    ASSERT_EQ(Hits().size(), 1u);
    EXPECT_EQ(Hits()[0].object, player);
    EXPECT_EQ(Hits()[0].blast, 1);
    EXPECT_EQ(Count(ST_CRACKER), 1);
    WH_RunTicks(2);
    EXPECT_EQ(Count(ST_CRACKER), 0) << "16 burst phases";
}

TEST_F(Crackers, ATouchWhileHoveringBurstsIt) {
    struct Case {
        const char* what;
        int type;
        uint8_t flags;
        bool bursts;
    };
    const Case cases[] = {
        {"a tank", T_CLASS0, 0, true},
        {"a type without a Hit handler", T_NOHIT, 0, false},
        {"a deleted object", T_CLASS0, OF_DELETED, false},
    };
    for (const Case& c : cases) {
        ClearAllObjects();
        FillMaps();
        SoulCount = 0;
        SetRandomSeed(3); // a long life
        ASSERT_EQ(CreateCracker(255, 170 << 16, 247 << 16, 212 << 16, 400 * U, 400 * U), 1);
        WH_RunTicks(72);
        ASSERT_EQ(SoulArray[0].light, 158) << "hovering";
        const int o = Target(c.type, 405 * U, 400 * U, SoulArray[0].z);
        ObjectsArray[o].flags |= c.flags;
        WH_RunTicks(1);
        EXPECT_EQ(SoulArray[0].light == 198, c.bursts) << c.what;
    }
}

std::vector<std::tuple<int, int, int>> g_digs; // tick, x, y
int g_tick;
void Dug(int x, int y, int, int) {
    g_digs.emplace_back(g_tick, x, y);
}

// A tornado lands, forms for 15 ticks, strikes 13 times every 14 ticks from the 7th after forming,
// dies away over 15 ticks and is gone with its looping sound.
TEST_F(Tornado, LifeOfATornado) {
    RendFuncs.MapChanges_Height = Dug;
    g_digs.clear();
    const int32_t from[3] = {100 * U, 100 * U, 3 * U};
    ASSERT_EQ(Create_Tornado_(6, from, 0, 0), 1);
    const int32_t clearance = DefaultHalf(920);
    int formedAt = 0, goneAt = 0;
    for (g_tick = 1; g_tick <= 260 && !goneAt; g_tick++) {
        WH_RunTicks(1);
        const int i = Find(ST_TORNADO);
        if (i < 0) {
            goneAt = g_tick;
            break;
        }
        const SoulObject& s = SoulArray[i];
        EXPECT_EQ(s.z, clearance) << "on the land, tick " << g_tick;
        if (g_tick > 1) {
            EXPECT_EQ(s.x, 100 * U + FixMul(109249, 65536) + (g_tick - 1) * 36416)
                << "drifting, tick " << g_tick;
        }
        if (!formedAt && s.phase >= 10) {
            formedAt = g_tick;
        }
    }
    EXPECT_EQ(formedAt, 16);
    ASSERT_EQ(g_digs.size(), 13u) << "13 craters";
    for (size_t k = 0; k < g_digs.size(); k++) {
        // The crater action makes its first move in the tick of the strike.
        EXPECT_EQ(std::get<0>(g_digs[k]), formedAt + 7 + 14 * int(k) + 6) << "strike " << k;
    }
    EXPECT_EQ(goneAt, formedAt + 189 + 15);
    ASSERT_EQ(WH_LoopSounds().size(), 1u);
    EXPECT_EQ(WH_LoopSounds()[0].name, "TornadoMove");
    EXPECT_FALSE(WH_LoopSounds()[0].live) << "stopped when it died";
}

// The looping sound follows the tornado when its record moves to another place of the packed array.
TEST_F(Tornado, TheLoopFollowsTheTornadoByIdentity) {
    ASSERT_EQ(CreateFxSpark(U, U, U), 1); // dies in 10 ticks, before the tornado's record
    const int32_t from[3] = {100 * U, 100 * U, 3 * U};
    ASSERT_EQ(Create_Tornado_(6, from, 0, 0), 1);
    for (int t = 0; t < 30; t++) {
        WH_RunTicks(1);
        const SoulObject& s = SoulArray[Find(ST_TORNADO)];
        ASSERT_EQ(WH_LoopSounds().size(), 1u);
        EXPECT_EQ(WH_LoopSounds()[0].position[0], s.x) << "tick " << t;
        EXPECT_EQ(WH_LoopSounds()[0].position[2], s.z) << "tick " << t;
    }
    EXPECT_EQ(Find(ST_TORNADO), 0) << "the record moved";
    // A second tornado gets a loop of its own; stopping all leaves the tornadoes without one.
    ASSERT_EQ(Create_Tornado_(6, from, 0, 0), 1);
    WH_RunTicks(1);
    ASSERT_EQ(WH_LoopSounds().size(), 2u);
    EXPECT_NE(WH_LoopSounds()[0].position, WH_LoopSounds()[1].position);
    Tornado_StopSounds();
    EXPECT_FALSE(WH_LoopSounds()[0].live);
    EXPECT_FALSE(WH_LoopSounds()[1].live);
    WH_RunTicks(260);
    EXPECT_EQ(Count(ST_TORNADO), 0);
    EXPECT_EQ(WH_LoopSounds().size(), 2u) << "no loop restarted";
}

TEST_F(Tornado, ContactBrakesAFlyingTornado) {
    const int32_t from[3] = {100 * U, 100 * U, 60 * U};
    ASSERT_EQ(Create_Tornado_(6, from, 0, 0), 1);
    Target(T_CLASS0, 101 * U, 100 * U, 60 * U);
    WH_RunTicks(1);
    EXPECT_EQ(Count(ST_TORNADO), 1) << "not consumed";
    // Braked to a quarter in each of the four grids that found the object, before its move.
    EXPECT_EQ(SoulArray[0].x - from[0], 109249 >> 8);
    EXPECT_TRUE(Hits().empty()) << "no direct damage";
}

} // namespace
