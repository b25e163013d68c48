// WAV files: header parsing and conversion to several playback formats.
#include "base/sfs.h"
#include "platform/sys/sysfile.h"
#include "sfx/sfx.h"
#include "sfx/wave.h"
#include "tests/fuzz/fuzz_limits.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Enough for a header, a few IMA blocks of the longest kind and some chunks around them.
constexpr size_t kMaxInput = 16384;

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
    Sys_SetMemoryFile("FUZZ.WAV", data, size);
    std::unique_ptr<WaveSample> s = Wave_Create("FUZZ.WAV");
    if (s) {
        const WAVEFORMATEX targets[] = {
            {1, 1, 22050, 44100, 2, 16, 0}, {1, 2, 44100, 176400, 4, 16, 0}, {1, 1, 11025, 11025, 1, 8, 0}};
        for (const WAVEFORMATEX& t : targets) {
            Wave_Convert(*s, t);
        }
    }
    Sys_SetMemoryFile("FUZZ.WAV", nullptr, 0);
    return 0;
}
