// Arbitrary bytes as the arm picture files of the guns: every gun's file holds the input, its
// directory is read and checked, and each gun's pictures are loaded, every byte that the gun in
// hand draws checked to be the picture's own. Each input starts from no loaded pictures; the
// files are held in memory.
#include "base/error.h"
#include "common/poison.h"
#include "platform/sys/sysfile.h"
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

// Every byte the renderer's gun texture reads of each loaded picture must be the picture's own.
// The address sanitizer's map of the memory says so at once, where a read of every byte took
// most of an input; a byte that is not the picture's (past the buffer, freed, or in the part of a
// kept buffer that the loaded gun does not use) stops the search as a read of it would.
constexpr size_t kTextureBytes = size_t(ARM_DATA_PITCH) * ARM_DATA_ROWS;

void TouchPictures(int gun) {
    for (int i = 0; i < ARM_PICTURES; i++) {
        const ArmPicture* p = ArmPictureOf(gun, i);
        if (p == nullptr || p->data == nullptr) {
            continue;
        }
#if defined(KUV_POISONING)
        if (const void* bad = __asan_region_is_poisoned(const_cast<uint8_t*>(p->data), kTextureBytes)) {
            volatile uint8_t read = *static_cast<const volatile uint8_t*>(bad); // reported here
            (void)read;
        }
#else
        uint32_t sum = 0;
        for (size_t b = 0; b < kTextureBytes; b++) {
            sum += p->data[b];
        }
        volatile uint32_t sink = sum;
        (void)sink;
#endif
    }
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
            TouchPictures(g);
        }
    } catch (const Fatal&) {
    }
    ResetLoadedArmPics();
    Sys_ClearMemoryFiles();
    return 0;
}
