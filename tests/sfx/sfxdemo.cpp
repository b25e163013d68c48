// A short run of the sound library as the game loads it: the sample data's presets, a shot to
// the listener's left and an engine driving past from left to right, with what the mixer
// produced written to a WAV file. The drive's clock is the mix's: each step waits until the
// recording holds a step's more sound, so that an audio thread late on a busy machine still
// records the whole drive in its order.
// Usage: sfxdemo <data folder holding kuv2w.sfs> <libsfx.so> <out.wav>
#include "sfx/sfx.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

struct Api {
    decltype(&Sound_Startup) startup;
    decltype(&Sound_Shutdown) shutdown;
    decltype(&ResetSoundHardware) reset;
    decltype(&Sounds_On) soundsOn;
    decltype(&Sounds_Off) soundsOff;
    decltype(&LoadSoundFX) load;
    decltype(&PlaySoundFX) play;
    decltype(&SetSoundListener) listener;
    decltype(&CreateSoundObject) create;
    decltype(&DeleteSoundObject) remove;
};

template <typename F> bool Find(void* lib, const char* name, F& out) {
    out = reinterpret_cast<F>(dlsym(lib, name));
    if (!out) {
        std::fprintf(stderr, "sfxdemo: %s is not exported\n", name);
    }
    return out != nullptr;
}

// The recording so far: its rate and the sound frames it holds (16-bit samples after a 44-byte
// header; the tee writes through a buffer, so the file lags the mix by a few milliseconds at most).
struct Recorded {
    int64_t rate = 0, frames = 0;
};

Recorded ReadRecorded(const char* wav) {
    Recorded r;
    std::FILE* f = std::fopen(wav, "rb");
    if (f == nullptr) {
        return r;
    }
    std::array<uint8_t, 44> h{};
    const bool whole = std::fread(h.data(), 1, h.size(), f) == h.size();
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    const int64_t frameBytes = 2 * int64_t(h[22] | h[23] << 8);
    if (!whole || frameBytes == 0) {
        return r;
    }
    r.rate = int64_t(h[24] | h[25] << 8 | h[26] << 16) | int64_t(h[27]) << 24;
    r.frames = (size - 44) / frameBytes;
    return r;
}

// Waits until the recording has its header and holds at least frames; false when it stops
// growing for ten seconds.
bool WaitRecorded(const char* wav, int64_t frames, Recorded& now) {
    now = ReadRecorded(wav);
    int64_t last = now.frames;
    auto since = std::chrono::steady_clock::now();
    while (now.rate == 0 || now.frames < frames) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        now = ReadRecorded(wav);
        if (now.frames != last) {
            last = now.frames;
            since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - since > std::chrono::seconds(10)) {
            return false;
        }
    }
    return true;
}

int32_t Fixed(float units) {
    return int32_t(units * 2 * 65536); // library units are two game units
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: sfxdemo <data folder> <libsfx.so> <out.wav>\n");
        return 2;
    }
    setenv("KUV_SOUND_WAV", argv[3], 1);
    if (chdir(argv[1]) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    void* lib = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "sfxdemo: %s\n", dlerror());
        return 1;
    }
    Api a{};
    if (!Find(lib, "Sound_Startup", a.startup) || !Find(lib, "Sound_Shutdown", a.shutdown) ||
        !Find(lib, "ResetSoundHardware", a.reset) || !Find(lib, "Sounds_On", a.soundsOn) ||
        !Find(lib, "Sounds_Off", a.soundsOff) || !Find(lib, "LoadSoundFX", a.load) ||
        !Find(lib, "PlaySoundFX", a.play) || !Find(lib, "SetSoundListener", a.listener) ||
        !Find(lib, "CreateSoundObject", a.create) || !Find(lib, "DeleteSoundObject", a.remove)) {
        return 1;
    }
    a.startup(nullptr, 0);
    if (a.reset(nullptr) != 1) {
        std::fprintf(stderr, "sfxdemo: no sound output\n");
        return 1;
    }
    a.soundsOff();
    SfxPresetId shot = a.load("shot", 0);
    SfxPresetId engine = a.load("engine", 0);
    if (!shot || !engine || a.soundsOn() != 1) {
        std::fprintf(stderr, "sfxdemo: the sample presets did not load\n");
        a.shutdown();
        return 1;
    }
    a.listener(0, 0, 0, 0); // at the origin facing +x: +y is to the left
    a.play(shot, 0, 5, 0, 0);
    int32_t position[3] = {Fixed(2), Fixed(8), 0};
    SoundObjectHandle car = a.create(engine, position);
    const int kSteps = 75; // 3 s in game frames of 40 ms
    Recorded start, now;
    bool mixing = WaitRecorded(argv[3], 0, start);
    for (int i = 0; mixing && i <= kSteps; i++) {
        position[1] = Fixed(8.0f - 16.0f * float(i) / kSteps);
        a.listener(0, 0, 0, 0);
        mixing = WaitRecorded(argv[3], start.frames + (i + 1) * start.rate / 25, now);
    }
    if (!mixing) {
        std::fprintf(stderr, "sfxdemo: the mix stopped\n");
        a.shutdown();
        return 1;
    }
    a.remove(car);
    a.shutdown();
    std::printf("sfxdemo: wrote %s\n", argv[3]);
    return 0;
}
