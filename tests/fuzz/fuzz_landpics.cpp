// Arbitrary bytes as the landscape renderer's picture files: the first byte chooses which one the
// rest stands for (a sky or water picture in either form, a sun picture, a glare, a detail texture
// or the ground list) and the renderer loads it. Fatal reports are the expected way out of bad input.
#include "platform/sys/sysfile.h"
#include "render/landscape.h"
#include "render/services.h"
#include "shell/base/error.h"
#include "shell/base/sfs.h"
#include "tests/fuzz/fuzz_limits.h"
#include "world/core/environ.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// The largest picture (a sky of 256 x 256 indices and its colours) with room to spare.
constexpr size_t kMaxInput = 70000;

struct Reported {};

void Throw(FatalKind, const char*) {
    throw Reported{};
}

Palette g_palette{};

constexpr const char* kFiles[] = {"sky/F.pip", "sky/F.raw",        "water/F.pip",        "water/F.raw",
                                  "sun/F.raw", "sun/shineday.raw", "ground/asfalt0.raw", "ground/ground.txt"};

std::array<uint8_t, 4 * WATER_PIXELS> g_texels;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    Error_SetHandler(Throw);
    RenderSvc = RenderServices{}; // no rendering context: nothing is uploaded
    RenderSvc.missionPalette = []() -> const Palette& { return g_palette; };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxInput) {
        return -1;
    }
    const int which = data[0] % int(std::size(kFiles));
    Sys_SetMemoryFile(kFiles[which], data + 1, size - 1);
    SFS_Begin();
    MissionList = nullptr;
    KUV2_SkyName.fill(0);
    std::strcpy(KUV2_SkyName.data(), "F");
    try {
        switch (which) {
        case 0:
        case 1:
            LoadSkyTexels("F", g_texels);
            break;
        case 2:
        case 3:
            LoadWaterTexels("F", g_texels);
            break;
        default:
            KUV2_SetSurf(); // the sun, the glares and spots, the ground list and detail textures
            break;
        }
    } catch (const Reported&) {
    }
    SFS_End();
    Sys_ClearMemoryFiles();
    return 0;
}
