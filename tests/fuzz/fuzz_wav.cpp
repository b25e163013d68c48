// WAV files: header parsing and conversion to several playback formats.
#include "sfx/sfx.h"
#include "sfx/wave.h"
#include "shell/base/sfs.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {
void Quiet(const char*, ...) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/kuv_fuzz_wav_" + std::to_string(getpid()) + ".wav";
    static bool ready = [] {
        SFS_Begin();
        SetExternalHandler(1, Quiet);
        SetBankDirectory("");
        return true;
    }();
    (void)ready;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return 0;
    }
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::unique_ptr<WaveSample> s = Wave_Create(path.c_str());
    if (s) {
        const WAVEFORMATEX targets[] = {
            {1, 1, 22050, 44100, 2, 16, 0}, {1, 2, 44100, 176400, 4, 16, 0}, {1, 1, 11025, 11025, 1, 8, 0}};
        for (const WAVEFORMATEX& t : targets) {
            Wave_Convert(*s, t);
        }
    }
    return 0;
}
