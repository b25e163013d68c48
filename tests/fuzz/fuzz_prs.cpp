// Preset files: reading, writing back what was read, and reading that again to the same bytes.
#include "base/sfs.h"
#include "platform/sys/sysfile.h"
#include "sfx/preset.h"
#include "sfx/sfx.h"
#include "tests/fuzz/fuzz_limits.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr size_t kMaxInput = 4096;

void Quiet(const char*, ...) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    SFS_Begin();
    SetExternalHandler(1, Quiet);
    SetBankDirectory("");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return -1;
    }
    Sys_SetMemoryFile("FUZZ.prs", data, size);
    TPreset p;
    // A refused input is no failure: it skips the round trip and goes straight to the cleanup.
    if (p.LoadFromFile("FUZZ")) {
        const std::vector<uint8_t> back = Preset_Serialize(p);
        Sys_SetMemoryFile("FUZZ.prs", back.data(), back.size());
        // A fresh object, so a field the second read misses can't be hidden by the value already
        // in p.
        TPreset again;
        // Compared with the first written form, not with data, so input that loads but is laid out
        // differently from the writer's output still passes.
        if (!again.LoadFromFile("FUZZ") || Preset_Serialize(again) != back) {
            __builtin_trap();
        }
    }
    Sys_SetMemoryFile("FUZZ.prs", nullptr, 0);
    return 0;
}
