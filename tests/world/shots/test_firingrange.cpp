// The firing range: from a fixed seed every kind of shot is fired at targets of each armour class on
// rolling synthetic hills. The hits must follow the damage rules, the run must show craters, debris
// and every effect, and a saved trace of the run (per tick: soul count, generator seed and a hash of
// every soul record's type, position, phase and light) guards the order of the random draws.
#include "tests/world/shots/shot_range.h"

#include "base/gamestate.h"
#include "common/random.h"
#include "world/core/camera.h"
#include "world/core/cellmap.h"
#include "world/core/land.h"
#include "world/core/targeting.h"
#include "world/rendslots.h"
#include "world/shots/grenade.h"
#include "world/shots/mine.h"
#include "world/shots/netshot.h"
#include "world/shots/projectile.h"
#include "world/shots/shots.h"
#include "world/shots/spark.h"
#include "world/shots/tornado.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#ifndef KUV_WORLD_DATA
#error "KUV_WORLD_DATA names the folder of the world tests' data"
#endif

namespace {

using FiringRange = ShotRange;

// The saved trace has one line per tick, so a change here needs a newly written trace. The last
// shot is fired at tick 65, and the rest of the run lets slow shots, blasts and effects finish.
constexpr int kTicks = 560;
const char* const kRangeTrace = KUV_WORLD_DATA "/firing_range.trace";

// Counts height changes reported to the renderer. It is global because the hook is a free
// function.
int g_rangeDigs;
void RangeDug(int, int, int, int) {
    g_rangeDigs++;
}

// Feeds the four bytes of v into an FNV-1a hash, lowest byte first. The multiplication is meant to
// overflow; unsigned arithmetic wraps the same way everywhere, so the saved hashes are comparable.
uint32_t Mix(uint32_t h, uint32_t v) {
    for (int i = 0; i < 4; i++) {
        h = (h ^ ((v >> (8 * i)) & 0xFF)) * 16777619u;
    }
    return h;
}

// Goes through the records in registry order, so two souls that swap places change the hash even
// if nothing else differs. Type, phase and light share one word, a byte each: type 3, phase 2 and
// light 200 give 13107715.
uint32_t SoulHash() {
    uint32_t h = 2166136261u;
    for (int i = 0; i < SoulCount; i++) {
        const SoulObject& s = SoulArray[i];
        h = Mix(h, s.type | (s.phase << 8) | (s.light << 16));
        h = Mix(h, uint32_t(s.x));
        h = Mix(h, uint32_t(s.y));
        h = Mix(h, uint32_t(s.z));
    }
    return h;
}

int32_t Ground(int32_t x, int32_t y) {
    return LandHeightAt(x, y);
}

// Whether a direct hit's damage is its row of the table (napalm: at one of its stages' factors).
bool DirectDamageFollowsTheTable(const HitRec& h) {
    const int c = ArmourClassOf(h.object);
    // The row is chosen by the kind of shot and the column by the target's armour class.
    const int32_t row = DamageTable[size_t(h.soulType)][size_t(c)];
    if (h.soulType == ST_NAPALM) {
        // The products are cut to whole numbers as in the 16.16 rule. A table value of 40 allows
        // 40, 29 or 12.
        return h.damage == row || h.damage == (48000 * row) >> 16 || h.damage == (20000 * row) >> 16;
    }
    return h.damage == row;
}

TEST_F(FiringRange, EveryShotKindOnTheHills) {
    const WH_Land land = WH_MakeLand(11);
    std::copy(land.cells.begin(), land.cells.end(), LandMap.begin());
    WaterLevel = 30 * U; // the valleys hold water
    LoadTypes(GS_CAMPAIGN);
    RendFuncs.MapChanges_Height = RangeDug;
    g_rangeDigs = 0;
    // Seeded after the land and the types are set up and before the first shot, so draws made
    // during the setup cannot shift the trace.
    InitRandom(1);

    // The gun on a post, targets around it.
    const int32_t gx = 512 * U, gy = 512 * U;
    const int32_t gun[3] = {gx, gy, Ground(gx, gy) + 3 * U};
    struct Spot {
        int type;
        int32_t dx, dy;
    };
    // The order matters: the schedule below picks its targets by index, with entry 8 as the flower
    // and entry 9 as the sentry that fires most of the shots.
    const Spot spots[] = {{T_CLASS0, 40, 0},  {T_CLASS1, 0, 45},   {T_PLANT, -35, 10}, {T_PLAYER, 20, -30},
                          {T_CLASS0, 60, 60}, {T_CLASS1, -80, 20}, {T_CLASS0, 0, 150}, {T_CLASS1, 200, 0},
                          {T_PLANT, -15, -6}, {T_CLASS0, 0, -12}};
    std::vector<int> targets;
    std::vector<std::array<int32_t, 3>> aims;
    for (const Spot& s : spots) {
        const int32_t x = gx + s.dx * U, y = gy + s.dy * U;
        targets.push_back(Target(s.type, x, y, Ground(x, y) + U));
        aims.push_back({x, y, Ground(x, y) + U});
    }
    const int plane = Target(T_CLASS0, gx + 100 * U, gy - 100 * U, Ground(gx, gy) + 60 * U);
    const int flower = targets[8];
    const int sentry = targets[9];

    auto heading = [&](int t) {
        return ComputeAngleByFWDelta(aims[size_t(t)][0] - gx, aims[size_t(t)][1] - gy);
    };
    // Keyed by tick. Moving, adding or removing an entry changes the order of the draws from that
    // tick on, and with it the saved trace.
    const std::map<int, std::function<void()>> schedule = {
        {0, [&] { CreatePlasma(sentry, heading(0), gun, aims[0].data()); }},
        {5, [&] { CreateBullet(sentry, heading(1), gun, aims[1].data()); }},
        {10, [&] { CreateSpark(sentry, heading(2), gun, aims[2].data()); }},
        {15, [&] { CreateFlame(sentry, heading(3), gun, aims[3].data()); }},
        {20, [&] { CreateShell(sentry, heading(4), gun, aims[4].data()); }},
        {25, [&] { CreateRocket(sentry, heading(5), gun, aims[5].data()); }},
        {30, [&] { CreateGrenadeAutotarget(sentry, heading(6), gun, aims[6].data()); }},
        {35, [&] { CreateNapalmAutotarget(sentry, heading(7), gun, aims[7].data()); }},
        {40, [&] { CreateTornado(sentry, heading(4), 300, gun); }},
        {45, [&] { CreateMine(sentry, heading(1), 200, gun); }},
        {50, [&] { CreateCracker(flower, 170 << 16, 247 << 16, 212 << 16, aims[8][0], aims[8][1]); }},
        {55,
         [&] {
             CreateSparkEx(sentry, 0);
             CreateNSparkFa(5, gx, gy, gun[2], 3 * U, U, 20, U / 16);
         }},
        {60,
         [&] {
             const int32_t from[3] = {ObjectsArray[plane].x, ObjectsArray[plane].y, ObjectsArray[plane].z};
             const int32_t t =
                 SqrtOfTicks(int32_t((int64_t(from[2]) - aims[4][2]) * 2 * 65536 / MissionGravity >> 16));
             // The bomb keeps the plane's speed of 2 units a tick along x, so the aim lies that
             // far ahead for the time of the fall. That time is the root of twice the height over
             // gravity, worked out in 64 bits because the scaled height does not fit in 32.
             const int32_t aim[3] = {from[0] + 2 * U * t, from[1], aims[4][2]};
             CreateGrenadeDrop(plane, 2 * U, from, aim);
         }},
        {65,
         [&] {
             CreateShotFromNet(NetShot{5, ST_ROCKET, gx, gy - 5 * U, gun[2], 1024, 0}, 2);
         }},
    };

    std::ostringstream trace;
    std::set<int> seen;
    int pieces = 0, direct = 0, blasted = 0;
    std::set<int> hitObjects;
    for (int tick = 0; tick < kTicks; tick++) {
        // A shot is made before its tick is run, so it already moves in that tick and is in that
        // tick's line of the trace.
        if (auto it = schedule.find(tick); it != schedule.end()) {
            it->second();
        }
        // Cleared every tick, so the checks and the last column of the trace cover this tick's
        // hits alone.
        Hits().clear();
        WH_RunTicks(1);
        for (const HitRec& h : Hits()) {
            hitObjects.insert(h.object);
            (h.blast ? blasted : direct)++;
            if (h.blast) {
                EXPECT_GE(h.damage, 1) << "tick " << tick;
                // The upper limit is a base damage of 75 with a multiplier of 350, which comes to
                // 102.
                EXPECT_LE(h.damage, 75 * 350 / 256) << "tick " << tick;
            } else {
                EXPECT_TRUE(DirectDamageFollowsTheTable(h))
                    << "tick " << tick << ": " << h.damage << " from soul type " << h.soulType;
            }
        }
        for (int i = 0; i < SoulCount; i++) {
            seen.insert(SoulArray[i].type);
            pieces += SoulArray[i].type == ST_PIECE;
            // A type without a Hit function has nothing to answer a collision with, so its records
            // must carry the flag that keeps them out of collisions.
            if (SoulObjTypes[SoulArray[i].type].Hit == nullptr) {
                EXPECT_EQ(SoulArray[i].flags & SF_NOCOLLIDE, SF_NOCOLLIDE) << "tick " << tick;
            }
        }
        // The seed is in the line so that one draw too many or too few shows in the tick it
        // happens, even before any soul moves differently.
        trace << tick << ' ' << SoulCount << ' ' << RandomSeed() << ' ' << SoulHash() << ' ' << Hits().size()
              << '\n';
    }
    // The harpoon is the one type in this range that the schedule does not fire.
    for (int t = 0; t <= ST_FXSHELL; t++) {
        EXPECT_TRUE(seen.count(t) || t == ST_HARPOON) << "soul type " << t << " never appeared";
    }
    EXPECT_GT(g_rangeDigs, 10) << "craters of shells, rockets, grenades, napalm, the tornado and the mine";
    EXPECT_GT(pieces, 0);
    EXPECT_GE(direct, 8) << "direct hits";
    EXPECT_GE(blasted, 10) << "blast hits";
    EXPECT_GE(hitObjects.size(), 6u) << "targets of every class were reached";

    // Writing a new trace ends the test as skipped, not passed, since nothing was compared. The
    // checks above have already run by then.
    if (std::getenv("KUV_UPDATE_GOLDEN")) {
        std::ofstream(kRangeTrace, std::ios::binary | std::ios::trunc) << trace.str();
        GTEST_SKIP() << "trace written to " << kRangeTrace;
    }
    std::ifstream file(kRangeTrace, std::ios::binary);
    ASSERT_TRUE(file) << kRangeTrace << " is missing (KUV_UPDATE_GOLDEN=1 writes it)";
    std::istringstream now(trace.str());
    std::string want, got;
    for (int tick = 0; std::getline(file, want); tick++) {
        ASSERT_TRUE(std::getline(now, got)) << "the run ended before tick " << tick;
        // Stops at the first difference, because every later tick follows from it and would only
        // repeat the failure.
        ASSERT_EQ(got, want) << "the run left the saved trace at tick " << tick
                             << " (tick, soul count, seed, hash of the souls, hits)";
    }
    // The loop ends with the file, so a run with extra lines has to be caught separately.
    EXPECT_FALSE(std::getline(now, got)) << "the run is longer than the trace";
}

} // namespace
