// Arbitrary bytes as the landscape renderer's picture files: the first byte chooses which one the
// rest stands for (a sky or water picture in either form, a sun picture, a glare, a detail texture
// or the ground list) and the renderer loads it. Fatal reports are the expected way out of bad input.
// Each input starts from the same renderer state: the colours a load leaves behind are cleared.
#include "base/error.h"
#include "base/sfs.h"
#include "platform/sys/sysfile.h"
#include "render/2d/rendsvc.h"
#include "render/landscape.h"
#include "render/sky.h"
#include "render/sun.h"
#include "tests/fuzz/fuzz_limits.h"
#include "world/core/environ.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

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

// The names an input does not stand for (the other pictures of a surface load) are looked for on
// disk too. The loaders look from a folder of their own that stays empty: none is found wherever
// the search was started, and a look does not read the starting folder. libFuzzer's own paths stay
// those of the folder it started in.
char g_empty[] = "/tmp/fuzz_landpics.XXXXXX";
int g_home = -1;

void MakeEmptyFolder() {
    g_home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (g_home < 0 || mkdtemp(g_empty) == nullptr) {
        std::abort();
    }
    std::atexit([] { rmdir(g_empty); });
}

void EnterEmptyFolder() {
    if (chdir(g_empty) != 0) {
        std::abort();
    }
}

void LeaveEmptyFolder() {
    if (fchdir(g_home) != 0) {
        std::abort();
    }
}

// A finding is written while the loaders are in the empty folder: unless told otherwise, it goes
// to the starting folder, as it would without the move.
void KeepFindingsHere(int* argc, char*** argv) {
    static std::vector<char*> args;
    static std::string flag;
    for (int i = 1; i < *argc; i++) {
        const char* a = (*argv)[i];
        if (std::strncmp(a, "-artifact_prefix=", 17) == 0 ||
            std::strncmp(a, "-exact_artifact_path=", 21) == 0) {
            return;
        }
    }
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr) {
        std::abort();
    }
    flag = std::string("-artifact_prefix=") + here + "/";
    args.assign(*argv, *argv + *argc);
    args.push_back(flag.data());
    args.push_back(nullptr);
    *argc += 1;
    *argv = args.data();
}

// What a load leaves behind that the next one would start from: the sky's colour (the sun tints
// it), the sun's colour and whether the sky is a night sky.
void FreshState() {
    MissionList = nullptr;
    KUV2_SkyName.fill(0);
    std::strcpy(KUV2_SkyName.data(), "F");
    KUV2_SkyColor = {};
    KUV2_SunColor = {};
    KUV2_SunNight = 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    KeepFindingsHere(argc, argv);
    MakeEmptyFolder();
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
    FreshState();
    EnterEmptyFolder();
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
    LeaveEmptyFolder();
    SFS_End();
    Sys_ClearMemoryFiles();
    return 0;
}
