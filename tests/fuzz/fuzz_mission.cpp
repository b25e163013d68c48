// Arbitrary bytes as a mission file: the shell's sections ([Maps], [Lighting], [Atmosphere], [Water],
// [Physics]) are read by the loading steps that read them, in a campaign, battle or demo state.
// Fatal reports are the expected way out of bad input; whatever is accepted must be in range.
// The mission file is held in memory.
#include "base/error.h"
#include "base/sfs.h"
#include "menus/kit/menus.h"
#include "platform/sys/sysfile.h"
#include "render/2d/modetable.h"
#include "render/shared/mispal.h"
#include "shell/shared/gameloop.h"
#include "shell/shared/mission.h"
#include "tests/fuzz/fuzz_limits.h"
#include "world/core/environ.h"
#include "world/hero/hero.h"

#include <cstring>

namespace {
// A state byte and a mission text: the sections read here, with room for long lines and many keys.
constexpr size_t kMaxInput = 1 + 8192;

struct Fatal {};
void ThrowFatal(FatalKind, const char*) {
    throw Fatal{};
}

void RunStep(const char* name) {
    for (const MissionLoadStep& step : MissionLoadSteps()) {
        if (std::strcmp(step.name, name) == 0) {
            step.Run();
            return;
        }
    }
    __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    Error_SetHandler(ThrowFatal);
    SFS_Begin(); // no archive: the mission is read as a plain file
    V_Window = VideoWindow{320, 200, 16};
    V_AddWindowMode("");
    V_SetVideoMode(1); // the palette is set again while a mission loads
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return -1;
    }
    if (size < 1) {
        return 0;
    }
    Sys_SetMemoryFile("missions/Fz.mis", data + 1, size - 1);
    static const int kStates[3] = {GS_CAMPAIGN, GS_BATTLE, GS_DEMO};
    GameState = kStates[data[0] % 3];
    SkillLevel = (data[0] >> 2) % 3;
    SetMissionFileName("Fz");
    try {
        RunStep("mission file");
        RunStep("mission values");
        RunStep("sky and water");
        RunStep("physics");
        uint8_t rgb[3];
        if (MissionHasWater()) {
            GetTextRGB(rgb, GetMissionStrMust("[Water]", "FogColor"));
        }
        if (MisPaletteKind < 0 || MisPaletteKind > 2 || MisSkySpeed < 0 || MisSkySpeed > 5 ||
            MisGravity < 131072 || MisGravity > 3276800 || MissionWaterPain < 0 ||
            (Tide.state != TIDE_STILL && (Tide.riseStep < 50 || Tide.fallStep < 50 || Tide.waitLow < 0 ||
                                          Tide.waitHigh < 0 || Tide.low >= Tide.high)) ||
            MisFog[FOG_AIR].last < 0 || MisFog[FOG_AIR].last > 249) {
            __builtin_trap();
        }
    } catch (const Fatal&) {
    }
    RunStep("close");
    Sys_ClearMemoryFiles();
    return 0;
}
