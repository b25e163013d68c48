// Arbitrary bytes as the arm picture files of the guns: every gun's file holds the input, its
// directory is read and checked, and each gun's pictures are loaded and read through, as the gun in
// hand draws them. Each input starts from no loaded pictures; the files are held in memory.
#include "platform/sys/sysfile.h"
#include "shell/base/error.h"
#include "tests/fuzz/fuzz_limits.h"
#include "tests/world/world_harness.h"
#include "world/hero/arms.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// A directory and a few whole pictures of 256 by 128 bytes.
constexpr size_t kMaxInput = 131072;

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

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    Error_SetHandler(Throw);
    WH_InstallServices();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return -1;
    }
    for (int g = 0; g < N_GUNS; g++) {
        const std::string name = std::string("guns/") + GunTable[size_t(g)].armFile + ".txr";
        Sys_SetMemoryFile(name.c_str(), size ? data : reinterpret_cast<const uint8_t*>(""), size);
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
    Sys_ClearMemoryFiles();
    return 0;
}
