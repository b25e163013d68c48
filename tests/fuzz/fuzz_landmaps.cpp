// Arbitrary bytes as a mission's land files: the solid mask, the height map and the colour map
// with its palette (or, for procedural colours, the noise pattern), each tiled from the input or cut
// short. The maps are read into the land and interleaved; every cell must hold its height and a
// colour of the mission palette.
#include "render/mispal.h"
#include "shell/base/error.h"
#include "shell/base/sfs.h"
#include "shell/gameloop.h"
#include "shell/mission.h"
#include "tools/mkdata/missions.h"
#include "world/environ.h"
#include "world/land.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
struct Fatal {};
void ThrowFatal(FatalKind, const char*) {
    throw Fatal{};
}

void StartOnce() {
    static bool started = false;
    if (started) {
        return;
    }
    started = true;
    Error_SetHandler(ThrowFatal);
    SFS_Begin();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kuv-fuzz-landmaps-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "missions");
    std::filesystem::create_directories(dir / "pattern");
    std::filesystem::current_path(dir);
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

// The input repeated to size bytes (or cut to its own length when short is set).
std::vector<uint8_t> Tiled(const uint8_t* data, size_t n, size_t size, bool cut) {
    std::vector<uint8_t> out(cut ? std::min(n, size) : size);
    if (n == 0 || out.empty()) {
        return out;
    }
    size_t have = std::min(n, out.size());
    std::memcpy(out.data(), data, have);
    while (have < out.size()) {
        const size_t more = std::min(have, out.size() - have);
        std::memcpy(out.data() + have, out.data(), more);
        have += more;
    }
    return out;
}

void Write(const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream(name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartOnce();
    if (size < 2) {
        return 0;
    }
    const uint8_t how = data[0];
    data++;
    size--;
    const bool cut = (how & 1) != 0;
    MkMission m;
    m.name = "Fz";
    m.heights = "Fz";
    m.solids = (how & 2) ? "Fz" : "AllHard";
    m.colors = (how & 4) ? std::vector<std::string>{"Fz", "Fz", std::to_string(how)}
                         : std::vector<std::string>{"FzC"};
    const std::string text = Mk_MissionText(m);
    Write("missions/Fz.mis", std::vector<uint8_t>(text.begin(), text.end()));
    Write("Fz.sol", Tiled(data, size, LandSolid.size(), cut));
    Write("Fz.pip", Tiled(data, size, 8 + LAND_CELLS, cut));
    Write("FzC.pip", Tiled(data, size, 8 + LAND_CELLS + 768, cut));
    Write("pattern/Fz.pip", Tiled(data, size, 8 + 128 * 128, cut));
    for (size_t i = 0; i < 256; i++) {
        MisPalette[i] = RGB{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
    }
    GameState = GS_BATTLE;
    SetMissionFileName("Fz");
    try {
        RunStep("mission file");
        RunStep("mission values");
        RunStep("solid and height maps");
        RunStep("colour map");
        // every cell holds its height; a colour picture's index 0 stays 0, every other becomes a
        // mission-palette index 1..255 (cells checked in a stride that meets every row and column)
        const std::vector<uint8_t> file = Tiled(data, size, 8 + LAND_CELLS, false);
        for (size_t i = 0; i < LAND_CELLS; i += 61) {
            const bool zeroWanted = file[8 + i] == 0;
            if (LandMap[2 * i] != file[8 + i] ||
                (MisPaletteKind != PALKIND_PROCEDURAL && (LandMap[2 * i + 1] == 0) != zeroWanted)) {
                __builtin_trap();
            }
        }
    } catch (const Fatal&) {
    }
    RunStep("close");
    return 0;
}
