// The sound kit's own files: DIG.INI, the virtual disc's track list and a track's WAV file; every
// input goes through all three readers.
#include "platform/soundkit/kitfiles.h"
#include "tests/fuzz/fuzz_limits.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace {

// Settings and track lists are a few dozen lines, and a WAV file this long holds every chunk kind
// with samples: longer inputs only make every byte cost three readers' time.
constexpr size_t kMaxInput = 4096;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return -1;
    }
    std::string_view text(reinterpret_cast<const char*>(data), size);
    KitIni ini;
    soundkit::KitParseIni(text, &ini);
    soundkit::KitDisc disc = soundkit::KitParseTrackList(text);
    (void)disc;
    soundkit::KitPcm pcm;
    if (soundkit::KitParseWav(std::span<const uint8_t>(data, size), &pcm)) {
        volatile int32_t sum = 0;
        for (int16_t v : pcm.samples) {
            sum = sum + v;
        }
    }
    return 0;
}
