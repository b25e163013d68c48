// Arbitrary bytes as a mission's land files: the solid mask, the height map and the colour map
// with its palette (or, for procedural colours, the noise pattern), each tiled from the input or cut
// short. The maps are read into the land and interleaved; every cell must hold its height and a
// colour of the mission palette. The files are held in memory: all of them are beginnings of one
// tiled buffer, so an input costs one fill of it (a cut one, one copy of itself).
#include "base/error.h"
#include "base/sfs.h"
#include "common/untraced.h"
#include "platform/sys/sysfile.h"
#include "render/shared/mispal.h"
#include "shell/shared/gameloop.h"
#include "shell/shared/mission.h"
#include "tests/fuzz/fuzz_limits.h"
#include "tools/mkdata/missions.h"
#include "world/core/environ.h"
#include "world/core/land.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {
// A flag byte and a pattern that is repeated over the maps: a header, a palette and a few rows.
constexpr size_t kMaxInput = 1 + 8 + 768 + 4096;

// The longest file: the colour map with its palette.
constexpr size_t kColourFile = 8 + LAND_CELLS + 768;
constexpr size_t kHeightFile = 8 + LAND_CELLS;
constexpr size_t kPatternFile = 8 + 128 * 128;
static_assert(kMaxInput < kPatternFile && kMaxInput < LAND_CELLS / 8, "no file fits in an input");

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

// Fills out with the input repeated (n > 0).
void Tile(const uint8_t* data, size_t n, std::vector<uint8_t>& out) {
    size_t have = std::min(n, out.size());
    std::memcpy(out.data(), data, have);
    while (have < out.size()) {
        const size_t more = std::min(have, out.size() - have);
        std::memcpy(out.data() + have, out.data(), more);
        have += more;
    }
}

std::vector<uint8_t> g_tiled(kColourFile);
// The mission file of each flag byte, and the palette every input starts from: neither depends on
// anything else in the input, so both are made once.
std::array<std::string, 256> g_texts;
Palette g_palette;

std::string MissionTextOf(uint8_t how) {
    MkMission m;
    m.name = "Fz";
    m.heights = "Fz";
    m.solids = (how & 2) ? "Fz" : "AllHard";
    m.colors = (how & 4) ? std::vector<std::string>{"Fz", "Fz", std::to_string(how)}
                         : std::vector<std::string>{"FzC"};
    return Mk_MissionText(m);
}

// Every cell holds its height; a colour picture's index 0 stays 0, every other becomes a
// mission-palette index 1..255 (cells checked in a stride that meets every row and column). The
// comparisons hold for any input that got this far, so tracing them tells the search nothing.
KUV_UNTRACED void CheckCells() {
    const uint8_t* heights = g_tiled.data() + 8;
    const uint8_t* cells = LandMap.data();
    const bool picture = MisPaletteKind != PALKIND_PROCEDURAL;
    for (size_t i = 0; i < LAND_CELLS; i += 61) {
        const uint8_t height = heights[i];
        if (cells[2 * i] != height || (picture && (cells[2 * i + 1] == 0) != (height == 0))) {
            __builtin_trap();
        }
    }
}

// Sets the file to the first size bytes of the tiled input, or to the input's own length when cut.
void SetFile(const char* name, size_t size, size_t inputSize, bool cut) {
    Sys_SetMemoryFile(name, g_tiled.data(), cut ? std::min(inputSize, size) : size);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    Error_SetHandler(ThrowFatal);
    SFS_Begin();
    for (size_t how = 0; how < g_texts.size(); how++) {
        g_texts[how] = MissionTextOf(uint8_t(how));
    }
    for (size_t i = 0; i < g_palette.size(); i++) {
        g_palette[i] = RGB{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return -1;
    }
    if (size < 2) {
        return 0;
    }
    const uint8_t how = data[0];
    data++;
    size--;
    const bool cut = (how & 1) != 0;
    const std::string& text = g_texts[how];
    if (cut) {
        // Every file is longer than the longest input, so a cut file is the input itself.
        std::memcpy(g_tiled.data(), data, size);
    } else {
        Tile(data, size, g_tiled);
    }
    Sys_SetMemoryFile("missions/Fz.mis", text.data(), text.size());
    SetFile("Fz.sol", LandSolid.size(), size, cut);
    SetFile("Fz.pip", kHeightFile, size, cut);
    SetFile("FzC.pip", kColourFile, size, cut);
    SetFile("pattern/Fz.pip", kPatternFile, size, cut);
    MisPalette = g_palette;
    GameState = GS_BATTLE;
    SetMissionFileName("Fz");
    try {
        RunStep("mission file");
        RunStep("mission values");
        RunStep("solid and height maps");
        RunStep("colour map");
        CheckCells();
    } catch (const Fatal&) {
    }
    RunStep("close");
    Sys_ClearMemoryFiles();
    return 0;
}
