// DOS sound banks, read from memory: the preset table, names with their environment variants, and
// the marked samples loaded, each input on a freshly reset sound layer.
#include "base/error.h"
#include "dos/sndbank.h"
#include "dos/sndint.h"
#include "dos/sndtest.h"
#include "tests/fuzz/fuzz_limits.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

namespace {

// Room for the sample set's smallest bank whole (its presets and 8-bit samples at 11 kHz); longer
// banks only add sample bytes that no reader parses.
constexpr size_t kMaxInput = 81920;

struct Fatal {};
void Throw(FatalKind, const char*) {
    throw Fatal{};
}

// Reads every loaded sample byte, so that a wrong address shows.
uint32_t TouchSamples() {
    uint32_t sum = 0;
    for (int32_t i = 0; i < Snd_SampleCount(); i++) {
        const SoundSample* s = Snd_Sample(i);
        if (!s || !s->data) {
            continue;
        }
        for (uint32_t b = 0; b < s->length; b++) {
            sum += s->data[b];
        }
        const uint32_t words = 4u * (uint32_t(s->loopBlockWords) + s->loopOrderWords);
        for (uint32_t b = 0; b < words; b++) {
            sum += s->data[s->length + b];
        }
    }
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    Error_SetHandler(Throw);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return -1;
    }
    Snd_TestReset();
    g_sndCore.noSound = false;
    g_sndCore.state = SndDriver;
    Snd_SetBankImage(std::span<const uint8_t>(data, size));
    try {
        Snd_ReadPresets();
        const int32_t count = std::min<int32_t>(Snd_PresetCount(), 64);
        for (int32_t i = 0; i < count; i++) {
            char name[16];
            std::memcpy(name, Snd_Preset(i)->name, sizeof name);
            LoadSound(name, uint16_t((i & 1) ? SndPresetLoop : SndPresetOneShot));
        }
        if (Snd_LoadBank(SndPresetOneShot | SndPresetLoop) == 0) {
            volatile uint32_t sink = TouchSamples();
            (void)sink;
        }
    } catch (const Fatal&) {
    }
    Snd_FreeBank();
    Snd_SetBankImage({});
    return 0;
}
