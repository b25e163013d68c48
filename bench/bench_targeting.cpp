// Relief lighting of the whole land, and one tick of the enemies' detection and targeting work
// with 100 armed objects of four armies on rolling hills.
#include "common/angles.h"
#include "common/random.h"
#include "tests/world/world_harness.h"
#include "world/core/detect.h"
#include "world/core/land.h"
#include "world/core/light.h"
#include "world/core/targeting.h"

#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

constexpr int32_t U = 65536;
constexpr int kArmed = 100;

void LoadHills() {
    const WH_Land land = WH_MakeLand(7);
    std::copy(land.cells.begin(), land.cells.end(), LandMap.begin());
}

void BM_ReliefLightWholeMap(benchmark::State& state) {
    LoadHills();
    MisLight = MissionLight{0.2f, 0.9f, 1.0f, -1.0f, 30};
    Light_BuildLightCodesByValues();
    for (auto _ : state) {
        Light_ComputeReliefLightALL(30);
        benchmark::DoNotOptimize(LightMap.data());
    }
    state.counters["maps/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReliefLightWholeMap)->Unit(benchmark::kMillisecond);

// A shell flying 1.5 units a tick.
int32_t ShellTicks(const int32_t from[3], const int32_t to[3]) {
    return VisibilityDistance(to[0] - from[0], to[1] - from[1]) / (3 * U / 2);
}

// What the AI service and the enemies' Move handlers ask of detection and targeting in one tick:
// the countdowns and random sightings, then for every armed object an enemy from its army's list,
// a look at it over the land, and an aimed, predicted shot.
void TargetingTick() {
    static int countdown = 0;
    if (--countdown <= 0) {
        countdown = Detect_CountDown();
    }
    Detect_RandomDetecting();
    for (int p = 0; p < ObjCount; p++) {
        const int self = ObjList[p];
        const int target = Detect_FindEnemy(self);
        if (target == 255) {
            continue;
        }
        const Object& a = ObjectsArray[self];
        const Object& b = ObjectsArray[target];
        if (ComputeVisibility(self, target, VisibilityTable[size_t(2 * a.underWater + b.underWater)])) {
            Detect_ObjectsWithVisualContact(self, target);
            const int32_t gun[3] = {a.x, a.y, a.z};
            int32_t aim[3];
            benchmark::DoNotOptimize(
                PredictTarget_FireFromPoint(a.heading, 455, gun, ShellTicks, target, aim));
        }
        benchmark::DoNotOptimize(ComputeAngle(self, target));
    }
}

void BM_DetectionAndTargetingTick(benchmark::State& state) {
    WH_WorldReset(5, 1);
    LoadHills();
    WH_SetTargetPrediction(1);
    Detect_ClearAll();
    VisibilityTable = {300 * U, VISIBILITY_ACROSS_WATER, VISIBILITY_ACROSS_WATER, 100 * U};
    InitRandom(7);
    // Four armies spread over 400 x 400 units, standing 4 units above the land.
    for (int i = 0; i < kArmed; i++) {
        const int32_t x = (Random() % 400) * U;
        const int32_t y = (Random() % 400) * U;
        const int index = WH_PutObject(18, x, y, LandHeightAt(x, y) + 4 * U, 2 * U, 2 * U, -U, true);
        ObjectsArray[index].army = uint8_t(i % 4);
        ObjectsArray[index].heading = Random() % 4096;
        Detect_AddObj(i % 4, index, 0);
    }
    for (auto _ : state) {
        TargetingTick();
    }
    state.counters["ticks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["objects"] = ObjCount;
}
BENCHMARK(BM_DetectionAndTargetingTick)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
