// SDL audio for the sound stand-ins: libasound kept quiet, and one line for a machine without
// sound.
#include "platform/sdlaudio/sdlaudio.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include <dlfcn.h>

namespace {

// libasound's error reporter: every failure inside the library goes through it.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt,
                                  ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler handler);

void DropAlsaError(const char*, int, const char*, int, const char*, ...) {}

// SDL's ALSA back end tries several device names when it opens one, and for each that fails
// libasound writes lines on stderr by default: eight and more on a machine without a sound card,
// at every start and every change of a sound setting. What failed is SDL's to report and ours to
// say once. The library is loaded here before SDL loads it (SDL then gets this same copy) and
// given a reporter that keeps quiet; it stays loaded, so the reporter outlives SDL's own use.
void QuietAlsa() {
    static std::once_flag once;
    std::call_once(once, [] {
        void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr) {
            return; // no ALSA here: nothing can complain
        }
        auto set = reinterpret_cast<AlsaSetErrorHandler>(dlsym(lib, "snd_lib_error_set_handler"));
        if (set != nullptr) {
            set(DropAlsaError);
        }
    });
}

std::atomic<bool> g_toldSilent{false};

void TellSilent() {
    if (!g_toldSilent.exchange(true)) {
        std::fprintf(stderr, "no sound device (%s): running silent\n", SDL_GetError());
    }
}

bool AudioUp() {
    QuietAlsa();
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

} // namespace

SDL_AudioDeviceID SdlAudio_Open(const SDL_AudioSpec& want, SDL_AudioSpec* have, bool capture) {
    if (!AudioUp()) {
        if (!capture) {
            TellSilent();
        }
        return 0;
    }
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, capture ? 1 : 0, &want, have, 0);
    if (id == 0) {
        if (!capture) {
            TellSilent();
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    return id;
}

void SdlAudio_Close(SDL_AudioDeviceID id) {
    if (id != 0) {
        SDL_CloseAudioDevice(id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool SdlAudio_HasCapture() {
    if (!AudioUp()) {
        return false;
    }
    const bool any = SDL_GetNumAudioDevices(1) > 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return any;
}
