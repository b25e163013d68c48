// Arbitrary bytes as a demo file: the reader checks it, and the records of one it accepts are
// played by the hero on a plain with a basin of water, tick after tick, as a demo mission plays
// them. Each input starts from a fresh world.
#include "base/error.h"
#include "base/gamestate.h"
#include "common/random.h"
#include "tests/fuzz/fuzz_limits.h"
#include "tests/world/world_harness.h"
#include "world/core/camera.h"
#include "world/core/cellmap.h"
#include "world/core/detect.h"
#include "world/core/land.h"
#include "world/core/targeting.h"
#include "world/hero/demo.h"
#include "world/hero/hero.h"
#include "world/hero/player.h"
#include "world/worldsvc.h"

#include <span>
#include <vector>

namespace {

struct Fatal {};
void ThrowFatal(FatalKind, const char*) {
    throw Fatal{};
}

// The land is only read by the hero: made once.
void MakeLand() {
    for (int y = 0; y < LAND_SIDE; y++) {
        for (int x = 0; x < LAND_SIDE; x++) {
            const bool basin = x >= 96 && x < 160 && y >= 96 && y < 160;
            LandMap[2 * (size_t(y) * LAND_SIDE + size_t(x))] = uint8_t(basin ? 0 : 80 + (x & 31));
        }
    }
}

constexpr int kMaxTicks = 300;
// Far more records than the ticks played; the reader's own limit is 100 KB.
constexpr size_t kMaxInput = 16384;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    Error_SetHandler(ThrowFatal);
    MakeLand();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return -1;
    }
    DemoHeader header{};
    std::vector<uint8_t> records;
    if (Demo_Parse(std::span<const uint8_t>(data, size), &header, &records) != DEMO_OK) {
        return 0;
    }
    try {
        WH_WorldReset(GS_DEMO, header.skill);
        InitRandom(1); // as a demo mission starts
        HeroData = HeroRecord{};
        MissionGravity = 1011;
        WaterLevel = 100 * HEIGHT_CODE_STEP;
        InitEnvironment(header.skill, 0);
        ClearAllObjects();
        FillMaps();
        Detect_ClearAll();
        ResetPointsOfBirth();
        ObjectPlace point{};
        point.x = 128;
        point.y = 90;
        point.angle = 90;
        AddPointOfBirth(&point);
        PlayerInitPhases(OT_PLAYER);
        PlayerInitPhases2(OT_PLAYER);
        SINGLE_InitPlayer(0);
        SinglePlayerBirth();
        Demo_Play(records);
        for (int t = 0; t < kMaxTicks && WH_Loop(LOOP_LEAVE_MISSION) == 0; t++) {
            WH_RunTicks(1);
        }
    } catch (const Fatal&) {
    }
    Demo_Free();
    WaterLevel = -1;
    return 0;
}
