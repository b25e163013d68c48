// Submarines, walkers and the cluster: the submarine's water test at exactly its least depth and its
// stranding; the walker on a slope, one shot a firing window and its walking cycle; the cluster's
// bob, pauses, reversals, prediction and flames; and the sample set's outpost mission played.
#include "tests/world/enemies/guns_world.h"
#include "tests/world/hero_fixture.h"
#include "tools/mkdata/missions.h"

#include "world/core/environ.h"
#include "world/enemies/cluster.h"
#include "world/enemies/enemy.h"
#include "world/enemies/firewindow.h"
#include "world/enemies/popup.h"
#include "world/enemies/sub.h"
#include "world/enemies/turret.h"
#include "world/enemies/walker.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

class Subs : public GunsWorld {
  protected:
    // Sub_A heading east over a floor of code 40, the water exactly 900 cm deep plus offset.
    int Place(int32_t waterOffset) {
        Plain(40);
        WaterLevel = 40 * HEIGHT_CODE_STEP + 900 * 1311 + waterOffset;
        Load({Line("Sub_A", 1, 500, 500, 0)});
        const int sub = Find("Sub_A");
        SubArea& a = SubWords(&ObjectsArray[sub]);
        a.manoeuvreTimer = 30000;
        a.fireTimer = 30000;
        a.targetTimer = 30000;
        return sub;
    }
};

// The probes 15 and 3.75 units ahead: water exactly 900 cm deep at both is deep enough; any less at
// either turns the submarine away (by 180 +- 135 degrees) and slows it.
TEST_F(Subs, WaterExactlyTheLeastDepthIsDeepEnough) {
    enum Raise { NONE, NEAR, FAR };
    struct Case {
        int32_t waterOffset;
        Raise raise;
        bool turns;
    };
    const Case cases[] = {
        {0, NONE, false}, {-1, NONE, true}, {0, NEAR, true}, {0, FAR, true}, {1, NONE, false}};
    const EnemyDerived d = Enemy_Derive({750 << 16, 700, 42, 190, 500 << 16, 100 << 16, 90 << 16}, "Sub_A");
    for (const Case& c : cases) {
        Reset();
        const int sub = Place(c.waterOffset);
        if (c.raise == NEAR) {
            SetCode(503, 500, 41);
        } else if (c.raise == FAR) {
            SetCode(515, 500, 41);
        }
        Object& o = ObjectsArray[sub];
        SubArea& a = SubWords(&o);
        ASSERT_EQ(a.wantedHeading, 0);
        const int32_t x0 = o.x;
        WH_RunTicks(1);
        if (c.turns) {
            EXPECT_EQ(a.wantedHeading, (2048 + 1536 - RandomLast() % 3072) & 4095)
                << c.waterOffset << " " << c.raise;
            EXPECT_EQ(a.manoeuvreTimer, AvoidTime);
            EXPECT_EQ(a.speed, d.slowSpeed);
        } else {
            EXPECT_EQ(a.wantedHeading, 0) << c.waterOffset << " " << c.raise;
            EXPECT_EQ(a.speed, d.topSpeed);
            EXPECT_GT(o.x, x0) << "on east";
        }
        EXPECT_GT(o.energy, 0);
        EXPECT_EQ(o.underWater, 1);
    }
}

// A floor that rises so high that floor height > water level - 390 cm squeezes the submarine: it
// is held at the ceiling, stranded, and dies at its next tick without a crater. A floor exactly at
// the ceiling still fits.
TEST_F(Subs, SqueezedBetweenFloorAndSurfaceItIsStranded) {
    const int sub = Place(0);
    Object& o = ObjectsArray[sub];
    const SubDepths depth = Sub_Depths(0);
    EXPECT_EQ(depth.floorHeight,
              200 * 1311 + Enemy_Derive({750 << 16, 0, 0, 0, 0, 0, 0}, "Sub_A").floatOffset);
    EXPECT_EQ(o.z, 40 * HEIGHT_CODE_STEP + depth.floorHeight);
    // A rock under the submarine only: the probes ahead still see water deeper than 900 cm.
    for (int y = 499; y <= 501; y++) {
        for (int x = 499; x <= 501; x++) {
            SetCode(x, y, 70);
        }
    }
    const int32_t floor = 70 * HEIGHT_CODE_STEP + depth.floorHeight;
    WaterLevel = floor + 390 * 1311;
    ASSERT_GE(WaterLevel - 40 * HEIGHT_CODE_STEP, 900 * 1311);
    o.z = WaterLevel; // coming down from above the ceiling
    WH_RunTicks(1);
    EXPECT_EQ(o.z, floor) << "floor and ceiling meet";
    EXPECT_GT(o.energy, 0) << "it still fits";
    WaterLevel--;
    WH_RunTicks(1);
    EXPECT_EQ(o.z, WaterLevel - 390 * 1311) << "held at the ceiling";
    EXPECT_EQ(o.energy, 0) << "stranded";
    WH_EventsReset();
    WH_RunGameTicks(1);
    const std::vector<std::string>& e = WH_Events();
    ASSERT_GE(e.size(), 4u);
    EXPECT_EQ(e[0], "loop- SUB01");
    EXPECT_EQ(e[1], "sound ExplodeMesh");
    EXPECT_EQ(e[2], "soul Explode");
    EXPECT_FALSE(Has(e, "soul Action")) << "no crater under water";
    const size_t pieces = e.size() - 4;
    EXPECT_GE(pieces, 6u + 4 + 3);
    EXPECT_LE(pieces, 9u + 5 + 4);
    EXPECT_EQ(e.back(), "soul BonEnergy");
    EXPECT_EQ(ObjectsArray[sub].type, 255);
}

// The first window opens on the 91st tick; it gives 11 ticks to aim and without a seen target ends
// with no rocket, the next pause lasting 90 + r % 260 ticks.
TEST_F(Subs, TheFirstWindowOpensOnThe91stTick) {
    Plain(40);
    WaterLevel = 200 * HEIGHT_CODE_STEP;
    Load({Line("Sub_B", 1, 500, 500, 0)});
    SubArea& a = SubWords(&ObjectsArray[Find("Sub_B")]);
    for (int t = 1; t <= 90; t++) {
        WH_RunTicks(1);
        ASSERT_EQ(a.fireState, FIRE_PAUSE) << "tick " << t;
    }
    WH_RunTicks(1);
    EXPECT_EQ(a.fireState, FIRE_WINDOW);
    EXPECT_EQ(a.fireTimer, 10);
    // No target: the window is cut at the next tick.
    WH_RunTicks(1);
    EXPECT_EQ(a.fireState, FIRE_PAUSE);
    EXPECT_EQ(a.fireTimer, 90 + RandomLast() % 260);
    EXPECT_EQ(Souls(ST_ROCKET), 0);
}

class Walkers : public GunsWorld {};

// Over a ridge the pitch climbs by at most 22 a tick, falls by at most 22 while it is not below 0
// and dives by at most 13; the feet keep within the band above the ground, where a climb held at the
// top of the band is quartered and a dive held at its bottom levelled.
TEST_F(Walkers, OnASlopeThePitchAndTheFeetKeepTheirLimits) {
    const auto ridge = [](int x) {
        if (x < 500 || x >= 680) {
            return 40;
        }
        if (x < 580) {
            return 40 + (x - 500);
        }
        return x < 600 ? 120 : 120 - (x - 600);
    };
    FillLand([&](int x, int) { return uint8_t(ridge(x)); });
    Load({Line("Walker", 1, 470, 500, 0)});
    Object& o = ObjectsArray[Find("Walker")];
    WalkerArea& a = WalkerWords(&o);
    a.manoeuvreTimer = 30000;
    const WalkerHeights h = Walker_Heights(0);
    EXPECT_EQ(h.upper - h.lower, 50 * 1311) << "a band of 50 cm";
    bool rose22 = false, fell22 = false, dived13 = false, quartered = false;
    int32_t top = 0;
    for (int t = 0; t < 700; t++) {
        const int32_t pitch = a.pitch;
        WH_RunTicks(1);
        const int32_t change = a.pitch - pitch;
        const int32_t ground = LandHeightAt(o.x, o.y);
        if (o.z == ground + h.upper && a.pitch > 0) {
            ASSERT_LE(a.pitch, (pitch + 22) / 4) << "tick " << t << ": held at the top of the band";
            quartered = true;
        } else if (o.z == ground + h.lower && a.pitch == 0) {
            ASSERT_LE(pitch, 13) << "tick " << t << ": held at the bottom of the band";
        } else {
            ASSERT_LE(change, 22) << "tick " << t;
            ASSERT_GE(change, pitch >= 0 ? -22 : -13) << "tick " << t;
            rose22 |= change == 22;
            fell22 |= change == -22;
            dived13 |= change == -13;
        }
        ASSERT_GE(o.z, ground + h.lower) << "tick " << t;
        ASSERT_LE(o.z, ground + h.upper) << "tick " << t;
        top = std::max(top, o.z);
        EXPECT_EQ(o.heading, 0);
    }
    EXPECT_TRUE(rose22 && fell22 && dived13 && quartered) << "every limit bound at some tick";
    EXPECT_GE(top, 119 * HEIGHT_CODE_STEP) << "over the top of the ridge";
    EXPECT_GT(o.x >> 16, 680) << "and down the other side";
}

// In a window a seen, lined-up target gets exactly one shot and the pause starts at once; a target
// off to a side is turned to by 35, one only known is never shot at, and without a target the window
// ends.
TEST_F(Walkers, OneShotAWindow) {
    struct Case {
        const char* type;
        uint8_t alert;
        int offset;
        int turn;  // the heading's change
        bool shot; // and the window ends
        bool ends;
    };
    const Case cases[] = {
        {"Walker", ALERT_SEEN, 0, 0, true, true},      {"WalkerB", ALERT_SEEN, 0, 0, true, true},
        {"Walker", ALERT_SEEN, 400, 35, false, false}, {"Walker", ALERT_SEEN, -400, -35, false, false},
        {"Walker", ALERT_KNOWN, 0, 0, false, false},   {"Walker", ALERT_KNOWN, 400, 35, false, false},
        {"Walker", ALERT_NONE, 0, 0, false, true},
    };
    for (const Case& c : cases) {
        Reset();
        Plain(40);
        Load({Line(c.type, 1, 500, 500, 0)});
        const int w = Find(c.type);
        Object& o = ObjectsArray[w];
        WalkerArea& a = WalkerWords(&o);
        const int shot = std::string(c.type) == "Walker" ? ST_SHELL : ST_NAPALM;
        const char* sound = std::string(c.type) == "Walker" ? "WALKERSHOT" : "EnemyMegaFlame";
        SeenTarget(w, a, o.x + 100 * Cos(c.offset), o.y + 100 * Sin(c.offset), o.z);
        a.alert = c.alert;
        if (c.alert == ALERT_NONE) {
            o.target = NO_OBJECT;
        }
        a.manoeuvreTimer = 30000;
        a.fireState = FIRE_WINDOW;
        a.fireTimer = 20;
        const int sounds = Played(sound);
        WH_RunTicks(1);
        EXPECT_EQ(Souls(shot), c.shot ? 1 : 0) << c.type << " " << int(c.alert) << " " << c.offset;
        EXPECT_EQ(Played(sound) - sounds, c.shot ? 1 : 0) << c.type;
        EXPECT_EQ(Enemy_AngleDiff(o.heading, 0), c.turn) << c.type << " " << int(c.alert) << " " << c.offset;
        EXPECT_EQ(a.wantedHeading, o.heading);
        if (c.ends) {
            const AiRange pause =
                std::string(c.type) == "Walker" ? AiRange{185, 33, 36} : AiRange{190, 40, 33};
            EXPECT_EQ(a.fireState, FIRE_PAUSE);
            EXPECT_EQ(a.fireTimer, Blend(pause, 65536, RandomLast()));
        } else {
            EXPECT_EQ(a.fireState, FIRE_WINDOW);
            EXPECT_EQ(a.fireTimer, 19);
        }
        // The pause that follows fires nothing.
        if (c.shot) {
            WH_RunTicks(5);
            EXPECT_EQ(Played(sound) - sounds, 1);
        }
    }
    // A window with nothing lined up ends when its timer runs out; the next window's length blends
    // from 12 (factor 0) to 26 (factor 1), +-3.
    const int w = Find("Walker");
    WalkerArea& a = WalkerWords(&ObjectsArray[w]);
    a.fireState = FIRE_PAUSE;
    a.fireTimer = 0;
    WH_RunTicks(1);
    EXPECT_EQ(a.fireState, FIRE_WINDOW);
    EXPECT_EQ(a.fireTimer, Blend({12, 26, 3}, 65536, RandomLast()));
}

// Placing draws the walking frame, the frame counter, the first pause, the gun side and the two
// timers in this order; the legs then run through the cycle of 3 x frames ticks.
TEST_F(Walkers, PlacementDrawsAndTheWalkingCycle) {
    struct Case {
        const char* type;
        int frames, firstPause;
    };
    for (const Case& c : {Case{"Walker", 6, 185}, Case{"WalkerB", 8, 190}}) {
        Reset();
        Plain(40);
        InitRandom(7);
        std::vector<int> r;
        uint32_t seed = RandomSeed();
        for (int i = 0; i < 6; i++) {
            seed = seed * 22695477u + 1u;
            r.push_back(int((seed >> 16) & 0x7FFF));
        }
        Load({Line(c.type, 1, 500, 500, 0)});
        Object& o = ObjectsArray[Find(c.type)];
        WalkerArea& a = WalkerWords(&o);
        EXPECT_EQ(o.phase, r[0] % c.frames) << c.type;
        EXPECT_EQ(a.frameCounter, r[1] % 3) << c.type;
        EXPECT_EQ(a.fireTimer, r[2] % c.firstPause) << c.type;
        EXPECT_EQ(a.gunSide, r[3] & 1) << c.type;
        EXPECT_EQ(a.targetTimer, r[4] % 20) << c.type;
        EXPECT_EQ(a.lookTimer, r[5] % 20) << c.type;
        EXPECT_EQ(a.fireState, FIRE_PAUSE);
        const int firstChange = std::max(a.frameCounter, int8_t(1));
        std::vector<int> phases = {o.phase};
        for (int t = 0; t < 6 * c.frames; t++) {
            WH_RunTicks(1);
            phases.push_back(o.phase);
        }
        for (size_t t = 1; t < phases.size(); t++) {
            const bool changes = t >= size_t(firstChange) && (t - size_t(firstChange)) % 3 == 0;
            EXPECT_EQ(phases[t], changes ? (phases[t - 1] + 1) % c.frames : phases[t - 1])
                << c.type << " tick " << t;
        }
        for (size_t t = 0; t + 3 * size_t(c.frames) < phases.size(); t++) {
            EXPECT_EQ(phases[t], phases[t + 3 * size_t(c.frames)]) << c.type << ": the period";
        }
        EXPECT_EQ(std::set<int>(phases.begin(), phases.end()).size(), size_t(c.frames));
    }
}

class Clusters : public GunsWorld {
  protected:
    int Place() {
        Plain(40);
        Load({Line("Cluster", 1, 500, 500, 0)});
        const int c = Find("Cluster");
        ClusterArea& a = ClusterWords(&ObjectsArray[c]);
        a.shotTimer = 30000;
        a.targetTimer = 30000;
        return c;
    }
    static int32_t Height(const ClusterArea& a, int phase) { return a.hoverBase + Sin(phase) * 18; }
};

// A step of 12 a tick, stopping at the top (1024) and the bottom (3072) for 15 + r % 85 ticks.
TEST_F(Clusters, BobsAndPausesAtTopAndBottom) {
    struct Case {
        int from, to;
        bool pauses;
    };
    const Case cases[] = {{1000, 1012, false}, {1012, 1024, true}, {1020, 1024, true},
                          {1024, 1036, false}, {3060, 3072, true}, {3070, 3072, true},
                          {3072, 3084, false}, {4090, 6, false},   {2000, 2012, false}};
    const int c = Place();
    Object& o = ObjectsArray[c];
    ClusterArea& a = ClusterWords(&o);
    EXPECT_EQ(a.hoverBase, 40 * HEIGHT_CODE_STEP + 30 * EU);
    EXPECT_EQ(o.heading, 0);
    for (const Case& k : cases) {
        a.bobPhase = k.from;
        a.pauseTimer = 0;
        WH_RunTicks(1);
        EXPECT_EQ(a.bobPhase, k.to) << "from " << k.from;
        EXPECT_EQ(a.pauseTimer, k.pauses ? 15 + RandomLast() % 85 : 0) << "from " << k.from;
        EXPECT_EQ(o.z, Height(a, k.to)) << "from " << k.from;
    }
    // Paused, it counts down in place.
    a.bobPhase = 1024;
    a.pauseTimer = 10;
    WH_RunTicks(1);
    EXPECT_EQ(a.pauseTimer, 9);
    EXPECT_EQ(a.bobPhase, 1024);
    EXPECT_EQ(o.z, a.hoverBase + 18 * EU);
    // The land under it rises: so does the cluster.
    SetCode(500, 500, 50);
    WH_RunTicks(1);
    EXPECT_EQ(o.z, 50 * HEIGHT_CODE_STEP + 30 * EU + 18 * EU);
}

// Something under the cluster: at the top it holds the countdown, at the bottom it ends the pause at
// once, and under a sinking cluster it turns it back up at the same height.
TEST_F(Clusters, ObjectsBelowHoldEndOrReverseTheBob) {
    const int c = Place();
    Object& o = ObjectsArray[c];
    ClusterArea& a = ClusterWords(&o);
    const int other = WH_PutObject(OT_EXIT, o.x, o.y, o.z, 2 * EU, 60 * EU, -60 * EU);
    ObjectsArray[other].energy = 10;
    a.bobPhase = 1024;
    a.pauseTimer = 10;
    WH_RunTicks(1);
    EXPECT_EQ(a.pauseTimer, 10) << "at the top it waits";
    EXPECT_EQ(a.bobPhase, 1024);
    a.bobPhase = 3072;
    a.pauseTimer = 40;
    WH_RunTicks(1);
    EXPECT_EQ(a.pauseTimer, 0) << "at the bottom it goes";
    EXPECT_EQ(a.bobPhase, 3084) << "and rises in the same tick";
    EXPECT_EQ(o.z, Height(a, 3084));
    a.bobPhase = 2000;
    a.pauseTimer = 0;
    WH_RunTicks(1);
    EXPECT_EQ(a.bobPhase, 36) << "(2048 - 2012): rising";
    EXPECT_EQ(o.z, Height(a, 2012)) << "at the height it sank to";
}

// Where it will be: in place while paused (0: it does not move), else along the bob, stopping at the
// top it rises to or the bottom it sinks to.
TEST_F(Clusters, Prediction) {
    const int c = Place();
    Object& o = ObjectsArray[c];
    ClusterArea& a = ClusterWords(&o);
    const int32_t middle = (o.top + o.bottom) / 2;
    struct Case {
        int phase, pause, ticks;
        int32_t z; // above the hover base, before the box's middle
        int moves;
    };
    const Case cases[] = {
        {3500, 0, 10, Sin(3620) * 18, 1}, // rising
        {100, 0, 10, Sin(220) * 18, 1},   // rising through 0
        {1000, 0, 100, 18 * EU, 1},       // rises to the top and stays there
        {2000, 0, 3, Sin(2036) * 18, 1},  // sinking
        {2000, 0, 200, -18 * EU, 1},      // sinks to the bottom
        {1024, 0, 5, Sin(1084) * 18, 1},  // just left the top
        {3072, 7, 50, 0, 0},              // paused at the bottom: where it is
    };
    for (const Case& k : cases) {
        a.bobPhase = k.phase;
        a.pauseTimer = k.pause;
        o.z = Height(a, k.phase);
        int32_t point[3];
        EXPECT_EQ(ClusterPredict(k.ticks, &o, point), k.moves) << "phase " << k.phase;
        EXPECT_EQ(point[0], o.x);
        EXPECT_EQ(point[1], o.y);
        const int32_t want = k.moves ? a.hoverBase + k.z + middle : o.z + middle;
        EXPECT_EQ(point[2], want) << "phase " << k.phase << " after " << k.ticks;
    }
}

// With the AI factor at 1 a cluster that sees its target throws a flame every 45 to 53 ticks.
TEST_F(Clusters, FlamesEvery45To53TicksAtFactorOne) {
    const int c = Place();
    Object& o = ObjectsArray[c];
    ClusterArea& a = ClusterWords(&o);
    SeenTarget(c, a, o.x + 40 * EU, o.y, 40 * HEIGHT_CODE_STEP + 2 * EU);
    a.shotTimer = 1;
    std::vector<int> flames;
    for (int t = 0; t < 600; t++) {
        const int before = Played("EnemyFlame");
        WH_RunTicks(1);
        if (Played("EnemyFlame") > before) {
            flames.push_back(t);
        }
    }
    ASSERT_GE(flames.size(), 11u);
    EXPECT_EQ(flames[0], 0);
    for (size_t i = 1; i < flames.size(); i++) {
        EXPECT_GE(flames[i] - flames[i - 1], 45);
        EXPECT_LE(flames[i] - flames[i - 1], 53);
    }
}

// The sample set's outpost with the hero on the plateau: the guns rise and fire every kind of their
// shots, the walkers stride, the submarines stay under the surface, and the hero is hurt (their
// blasts soon throw him into the bay, out of the walkers' sight).
class OutpostMission : public HeroTest {};

TEST_F(OutpostMission, TheGunsWalkersAndSubmarinesFightTheHero) {
    const std::vector<uint8_t> heights = Mk_OutpostHeights();
    FillLand([&](int x, int y) { return heights[size_t(y) * 1024 + size_t(x)]; });
    WaterLevel = 130 * HEIGHT_CODE_STEP;
    VisibilityTable = {150 * EU, VISIBILITY_ACROSS_WATER, VISIBILITY_ACROSS_WATER, 30 * EU};
    WH_SetGameState(GS_CAMPAIGN);
    WH_PicSetProvider(EnemySampleSizes);
    InitEnvironment(0, 0);
    PlayerInitPhases(OT_PLAYER);
    PlayerInitPhases2(OT_PLAYER);
    List list;
    WH_LoadMission(list, Mk_MissionText(Mk_OutpostMission()));
    SinglePlayerBirth();
    AI_SetParams(1, 0);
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
    ASSERT_EQ(enemies.size(), 3u + 4 + 3 + 11 + 12);
    const int energy = HeroData.energy;
    std::map<std::string, int> events;
    WH_RunGameTicks(2500, [&] {
        for (const Start& e : enemies) {
            const Object& o = ObjectsArray[e.index];
            const std::string name = o.type == 255 ? "" : ObjTypes[o.type].name;
            if (name.starts_with("Sub_")) {
                ASSERT_LE(o.z, WaterLevel - 390 * 1311) << "a submarine at the surface";
                ASSERT_LT(LandHeightAt(o.x, o.y), WaterLevel) << "a submarine under land";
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
        const std::string name = o.type == 255 ? "" : ObjTypes[o.type].name;
        if (name.starts_with("Sub_") || name.starts_with("Walker")) {
            moved += std::abs(Wrap26(o.x - e.x)) > 5 * EU || std::abs(Wrap26(o.y - e.y)) > 5 * EU;
        }
    }
    EXPECT_GE(moved, 6) << "submarines and walkers move";
    for (const char* shot : {"Bullet", "Shell", "Plasma", "Grenade", "Flame", "Rocket"}) {
        EXPECT_GT(events[std::string("soul ") + shot], 0) << shot;
    }
    for (const char* sound : {"EnemyPopOpen", "EnemyPopClose", "EnemyMachineGun", "EnemyGun", "EnemyCannon",
                              "EnemyPlasma", "EnemyGrenade", "EnemyFlame", "EnemyRocket"}) {
        EXPECT_GT(events[std::string("sound ") + sound], 0) << sound;
    }
    EXPECT_LT(HeroData.energy, energy) << "the hero stood in their fire";
}

} // namespace
