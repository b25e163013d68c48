// One simulation tick of a battle's shots and effects: 1,600 live soul objects (projectiles, lobbed
// shots, debris and effects) flying over rolling hills among 200 objects, every collision-tested one
// walking the cell map and every one moved by its own type's handler.
#include "base/gamestate.h"
#include "common/random.h"
#include "tests/world/world_harness.h"
#include "world/core/camera.h"
#include "world/core/cellmap.h"
#include "world/core/elemlist.h"
#include "world/core/land.h"
#include "world/core/light.h"
#include "world/core/targeting.h"
#include "world/rendslots.h"
#include "world/shots/debris.h"
#include "world/shots/effects.h"
#include "world/shots/grenade.h"
#include "world/shots/projectile.h"
#include "world/shots/shots.h"
#include "world/shots/spark.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A battle is built once from a fixed random seed, snapshotted, and rewound before each measured
// tick, so the iterations start from the same shots and the same random sequence. Setup runs in a
// strict order: land and world globals, then object types, then the placed objects, then the
// shots, whose starting heights are read from the land. Positions are fixed-point numbers with
// 65536 to the unit.
constexpr int32_t U = 65536;
constexpr int kSouls = 1600;

// Installed as a type's Relations hook before the object types are initialised, so that the shot
// types count as used although the mission text names none of them. The argument is ignored.
void MarkEveryShot(int) {
    for (int t :
         {ST_PLASMA, ST_BULLET, ST_SPARK, ST_FLAME, ST_SHELL, ST_GRENADE, ST_ROCKET, ST_NAPALM, ST_PIECE}) {
        MarkUsedSoulObjType(t);
    }
}

int32_t Coord() {
    return (Random() % 1024) * U + Random();
}

// A battlefield of 200 objects and 1,600 soul objects of every kind, saved to start each tick from.
struct Battle {
    std::vector<SoulObject> souls;
    uint32_t seed = 0;

    Battle() {
        WH_ObjTypeOverride tree(66);
        tree.entry.Relations = MarkEveryShot;
        const WH_Land hills = WH_MakeLand(5);
        std::copy(hills.cells.begin(), hills.cells.end(), LandMap.begin());
        WaterLevel = -1;
        // Multiplying by 100 before the division keeps precision: this gives 1011, while dividing
        // first would give 10 * 100 = 1000.
        MissionGravity = 100 * (10 << 16) / 64800;
        LightFlatCode = 0;
        RendFuncs = RendSlots{};
        WH_WorldReset(GS_CAMPAIGN, 1);
        const std::string path = "/tmp/kuv-bench-shots-" + std::to_string(::getpid()) + ".txt";
        List list;
        WH_FillList(list,
                    WH_MissionText({WH_ObjLine("Player", "-", "+++", 0, 0, "NONE", "NONE", 1, 1, 0),
                                    WH_ObjLine("TreeA", "-", "+++", 255, 0, "NONE", "NONE", 2, 2, 0)},
                                   {}),
                    path.c_str());
        std::remove(path.c_str());
        InitObjectTypes(list);
        InitObjectTypes2(list);
        ClearAllObjects();
        FillMaps();
        SoulCount = 0;
        // Seeding after the setup makes the layout independent of any random draws made earlier.
        InitRandom(1);
        // A crowded square of 256 x 256 units, so cells hold several objects and the shots meet them.
        for (int i = 0; i < 200; i++) {
            const int32_t x = (Random() % 256) * U, y = (Random() % 256) * U;
            WH_PutObject(21, x, y, LandHeightAt(x, y) + U, U, 2 * U, -U);
        }
        SetAddOthObjLimitHigh();
        while (SoulCount < kSouls) {
            // The mask keeps the low 24 bits, which wraps a coordinate into the 256-unit square
            // and keeps its fraction: 300.5 units becomes 44.5.
            const int32_t at[3] = {Coord() & (256 * U - 1), Coord() & (256 * U - 1), 0};
            const int32_t from[3] = {at[0], at[1], LandHeightAt(at[0], at[1]) + 8 * U};
            const int heading = Random() & 4095;
            // The kind follows the live count, not a loop counter, so a call that adds several
            // soul objects also moves the choice on by several. The kinds are therefore not
            // equally frequent. The loop ends only because these calls raise SoulCount.
            switch (SoulCount % 8) {
            case 0:
                Create_Plasma_(255, from, heading, 0);
                break;
            case 1:
                Create_Bullet_(255, from, heading, 0);
                break;
            case 2:
                Create_Rocket_(255, from, heading, 0);
                break;
            case 3:
                Create_Spark_(255, 0, from, heading, 0);
                break;
            case 4:
                Create_Grenade_(255, from, heading, 300);
                break;
            case 5:
                CreateManyPieces(3, 3, Random() % 4, 60, 255, 255, from[0], from[1], from[2]);
                break;
            case 6:
                CreateFxShell(Random() % 2, from[0], from[1], from[2]);
                CreateFxPuff(42, 0, from[0], from[1], from[2], U / 8, 0, U / 16);
                break;
            default:
                CreateExplode(200, from[0], from[1], from[2]);
                break;
            }
        }
        // The last call may add more than one object and overshoot, so the count is cut back to
        // exactly 1,600 before the snapshot.
        SoulCount = kSouls;
        souls.assign(SoulArray, SoulArray + kSouls);
        // Taken after the last creation, so a restored tick draws the numbers that follow the
        // setup.
        seed = RandomSeed();
    }

    // Puts back the soul objects, their count and the random state together; with the seed left
    // out, each iteration would draw different numbers. The 200 placed objects are not part of the
    // snapshot.
    void Restore() const {
        std::copy(souls.begin(), souls.end(), SoulArray);
        SoulCount = int32_t(souls.size());
        SetRandomSeed(seed);
    }
};

void BM_ShotsTick(benchmark::State& state) {
    // Static because the benchmark library may call this function several times while choosing an
    // iteration count, and the battle need only be built once.
    static const Battle battle;
    int64_t souls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        battle.Restore();
        state.ResumeTiming();
        WH_RunTicks(1);
        // Summed after the tick, so the average shows how far expiry and new effects move the
        // count away from 1,600.
        souls += SoulCount;
    }
    state.counters["ticks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["souls"] = kSouls;
    state.counters["souls after"] = double(souls) / double(state.iterations());
}
BENCHMARK(BM_ShotsTick)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
