// Arbitrary bytes as voice chat's settings file: the values read over the defaults, the play-out
// threshold voice chat sets from them, and the file voice chat writes back.
#include "platform/sys/sysfile.h"
#include "tests/fuzz/fuzz_limits.h"
#include "voice/voice.h"

#include <cstddef>
#include <cstdint>

namespace {

// Lines are read up to 64 characters: a few hundred lines reach every key many times over.
constexpr size_t kMaxInput = 4096;

bool In(int v, int low, int high) {
    return v >= low && v <= high;
}

// The play-out threshold in samples lies between two playback blocks and the ring's size,
// whatever the file's queue size and whatever ping the server measured.
bool ThresholdOk(int queueSize) {
    for (int ms : {0, 1, 300, 2600, 100000}) {
        for (int line : {kNpLineNear, 0, 3}) {
            if (!In(Np_QueueSamples(ms, line, queueSize), 2048, 24576)) {
                return false;
            }
        }
    }
    return true;
}

bool Same(const NpSettings& a, const NpSettings& b) {
    return a.autoQuitSimplex == b.autoQuitSimplex && a.queueSize == b.queueSize &&
           a.digitalLineVolume == b.digitalLineVolume && a.micLevel == b.micLevel;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return -1;
    }
    NpSettings s;
    Sys_SetMemoryFile(kNpSettingsFile, data, size);
    Np_ReadSettings(s);
    Sys_SetMemoryFile(kNpSettingsFile, nullptr, 0);
    // What voice chat writes back reads back the same.
    NpSettings again;
    Np_ParseSettings(Np_FormatSettings(s), again);
    if (!In(s.autoQuitSimplex, 0, 1) || !In(s.digitalLineVolume, 0, 127) || !In(s.micLevel, 0, 6) ||
        !ThresholdOk(s.queueSize) || !Same(s, again)) {
        __builtin_trap();
    }
    return 0;
}
