// A short run of the sound library as the game loads it: the sample data's presets, a shot to
// the listener's left and an engine driving past from left to right, with what the mixer
// produced written to a WAV file.
// Usage: sfxdemo <data folder holding kuv2w.sfs> <libsfx.so> <out.wav>
#include "sfx/sfx.h"

#include <dlfcn.h>
#include <unistd.h>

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

void Wait(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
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
    for (int i = 0; i <= kSteps; i++) {
        position[1] = Fixed(8.0f - 16.0f * float(i) / kSteps);
        a.listener(0, 0, 0, 0);
        Wait(40);
    }
    a.remove(car);
    a.shutdown();
    std::printf("sfxdemo: wrote %s\n", argv[3]);
    return 0;
}
