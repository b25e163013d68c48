// Simulation tick time with the object and soul tables full of moving records: every
// object walks and asks the cell map about its next step, every shot flies and is tested.
#include "common/geometry.h"
#include "common/random.h"
#include "tests/world/world_harness.h"
#include "world/core/cellmap.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t U = 65536;

// Objects: a step along the heading, taken only where nobody stands.
void WalkerStep() {
    Object& o = ObjectsArray[CurObjIndex];
    o.heading = (o.heading + 7) & 4095;
    int32_t nx = WrapCoord(o.x + ((o.heading & 1024) ? 9000 : -9000));
    int32_t ny = WrapCoord(o.y + ((o.heading & 2048) ? 7000 : -7000));
    if (!AnybodyHere(nx, ny, o.z, CurObjIndex)) {
        ChangePosition(nx, ny, o.z, CurObjIndex);
    }
}

// Soul objects: fly on, never accept a hit, so each is tested and moved every tick.
int ShotMove() {
    SoulObject& s = SoulArray[CurSoulIndex];
    s.x = WrapCoord(s.x + 30000);
    s.y = WrapCoord(s.y + 11000);
    return 0;
}
int ShotHit() {
    return 0;
}

void BM_WorldTick(benchmark::State& state) {
    WH_ObjTypeOverride tank(18);
    WH_SoulTypeOverride rocket(8);
    tank.entry.Move = WalkerStep;
    rocket.entry.Move = ShotMove;
    rocket.entry.Hit = ShotHit;
    WH_WorldReset(5, 1);
    InitRandom(7);
    // A crowded battlefield of 256 x 256 units, so cells hold several objects.
    for (int i = 0; i < MAX_OBJECTS; i++) {
        WH_PutObject(18, Random() * 512, Random() * 512, 0, 2 * U, 2 * U, -U);
    }
    SetAddOthObjLimitHigh();
    for (int i = 0; i < MAX_SOUL_OBJECTS; i++) {
        WH_PutSoul(8, Random() * 512, Random() * 512, Random() % 8 * U, U / 2, U / 2, i % MAX_OBJECTS);
    }
    SetAddOthObjLimitNormal();
    for (auto _ : state) {
        WH_RunTicks(1);
    }
    state.counters["ticks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["objects"] = ObjCount;
    state.counters["souls"] = SoulCount;
}
BENCHMARK(BM_WorldTick)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
