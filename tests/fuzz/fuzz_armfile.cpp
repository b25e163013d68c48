// Arbitrary bytes as the arm picture files of the guns: every gun's file holds the input, its
// directory is read and checked, and each gun's pictures are loaded and read through, as the gun in
// hand draws them. Each input starts from freshly written files and no loaded pictures.
#include "shell/base/error.h"
#include "tests/world/world_harness.h"
#include "world/arms.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

struct Fatal {};
void Throw(FatalKind, const char*) {
    throw Fatal{};
}

// Reads every byte the renderer's gun texture would read of each loaded picture.
uint32_t TouchPictures(int gun) {
    uint32_t sum = 0;
    for (int i = 0; i < ARM_PICTURES; i++) {
        const ArmPicture* p = ArmPictureOf(gun, i);
        if (p == nullptr || p->data == nullptr) {
            continue;
        }
        for (int b = 0; b < 256 * 128; b++) {
            sum += p->data[b];
        }
    }
    return sum;
}

bool EnterScratch() {
    char dir[] = "/tmp/kuv_fuzz_armXXXXXX";
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0) {
        return false;
    }
    std::filesystem::create_directories("guns");
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (Error_SetHandler(Throw), WH_InstallServices(), EnterScratch());
    if (!ready) {
        return 0;
    }
    for (int g = 0; g < N_GUNS; g++) {
        const std::string name = std::string("guns/") + GunTable[size_t(g)].armFile + ".txr";
        FILE* f = std::fopen(name.c_str(), "wb");
        if (f == nullptr) {
            return 0;
        }
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    try {
        InitializeArmPics(".txr", 1);
        RecomputeArmVisualities(320, 240, 640, 480);
        for (int g = 0; g < N_GUNS; g++) {
            LoadAndScaleArmPics(g);
            volatile uint32_t sink = TouchPictures(g);
            (void)sink;
        }
    } catch (const Fatal&) {
    }
    ResetLoadedArmPics();
    return 0;
}
