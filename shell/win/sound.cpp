// The sound client: the game's sound routines over the sound-effects library, the library's start
// and end, the CD-music requests and the silent mode (the "NoSound" option, no library, or a
// library that cannot start).
#include "shell/shared/sfxclient.h"

#include "base/error.h"
#include "common/text.h"
#include "shell/shared/cdmusic.h"
#include "shell/win/sfxsettings.h"
#include "shell/win/winmain.h"
#include "world/core/environ.h" // the water level

#include <cstdarg>
#include <cstdio>

namespace {

constexpr float kWorldToLib = 1.0f / 131072.0f;
constexpr float kTwoPi = 6.28318530717958647692f;

const SoundLibrary* g_lib = nullptr;
int g_soundOff = 1;
bool g_started = false;
// The library could not start: the game stays silent for the rest of the run.
bool g_startFailed = false;
bool g_cdPending = false;
int g_cdFirst = 0, g_cdLast = 0;

bool On() {
    return g_soundOff == 0 && g_lib != nullptr;
}

// The library's fatal reports while it starts: a machine without sound hardware is no reason to
// end the game, so a failed start is remembered and the game runs silent from then on.
void StartFailed(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::fprintf(stderr, "Sound: ");
    std::vfprintf(stderr, format, args);
    std::fprintf(stderr, "; the game runs without sound\n");
    va_end(args);
    g_startFailed = true;
    g_soundOff = 1;
}

// The first start, with the first player's settings (which reopen the output in their format;
// after a failed start they only come into force).
void StartLibrary() {
    g_started = true;
    g_lib->SetExternalHandler(1, StartFailed);
    g_lib->Sound_Startup(Main_Window(), 0);
    Snd_ApplyFileSettings();
    if (g_startFailed) {
        g_lib->Sound_Shutdown();
        return;
    }
    g_lib->SetExternalHandler(1, ERROR);
}

} // namespace

void Sound_UseLibrary(const SoundLibrary* library) {
    g_lib = library;
}

const SoundLibrary* Sound_Library() {
    return On() ? g_lib : nullptr;
}

void Sound_ResetClient() {
    g_lib = nullptr;
    g_soundOff = 1;
    g_started = false;
    g_startFailed = false;
    g_cdPending = false;
    g_cdFirst = g_cdLast = 0;
}

float Snd_WorldToLib(int32_t v) {
    return float(v) * kWorldToLib;
}

float Snd_HeadingToRadians(int32_t heading) {
    int32_t h = heading & 4095;
    if (h > 2048) {
        h -= 4096;
    }
    return float(h) * (kTwoPi / 4096.0f);
}

int InitSound(int noSound) {
    g_soundOff = noSound;
    if (g_lib == nullptr) {
        g_soundOff = 1;
    } else if (noSound) {
        g_lib->Sound_Shutdown();
    } else if (g_startFailed) {
        g_soundOff = 1;
    } else if (!g_started) {
        StartLibrary();
        return 1;
    }
    // The player's settings come into force with the sound off too: the library gets none of them,
    // and his file is saved with them as it gave them, not with the defaults.
    Snd_ApplyFileSettings();
    return 1;
}

void DoneSound() {
    if (!On()) {
        return;
    }
    g_lib->Sound_Shutdown();
    CD_Stop();
}

int32_t LoadSoundByName(const char* name) {
    return On() ? int32_t(g_lib->LoadSoundFX(name, 0)) : 0;
}

int32_t LoadCyclicSoundFX(const char* name) {
    return On() ? int32_t(g_lib->LoadSoundFX(name, 0)) : 0;
}

int32_t AddCyclicSoundFX(int32_t handle, const int32_t* position) {
    return On() ? int32_t(g_lib->CreateSoundObject(SfxPresetId(handle), position)) : 0;
}

void DelCyclicSoundFX(int32_t soundObject) {
    if (On()) {
        g_lib->DeleteSoundObject(SoundObjectHandle(soundObject));
    }
}

int32_t SoundFX(int32_t handle, int32_t, int32_t x, int32_t y, int32_t z) {
    if (!On()) {
        return 0;
    }
    return int32_t(
        g_lib->PlaySoundFX(SfxPresetId(handle), Snd_WorldToLib(x), Snd_WorldToLib(y), Snd_WorldToLib(z), 0));
}

int32_t SoundFXmono(int32_t handle) {
    return On() ? int32_t(g_lib->PlaySoundFX(SfxPresetId(handle), 0.0f, 0.2f, 0.0f, 1)) : 0;
}

void SoundFXmono(const char* name, int, int) {
    if (On()) {
        SoundFXmono(LoadSoundByName(name));
    }
}

void SetEarsPosition(int32_t x, int32_t y, int32_t z, int32_t heading) {
    if (On()) {
        g_lib->SetSoundListener(Snd_WorldToLib(x), Snd_WorldToLib(y), Snd_WorldToLib(z),
                                Snd_HeadingToRadians(heading));
    }
}

void SetEnvironmentFX() {
    if (On()) {
        g_lib->SetSpecialFX(1, Tide.level);
    }
}

void SetBackgroundFX(const char* name) {
    if (On() && name != nullptr && !StrIEq(name, "none")) {
        g_lib->LoadGlobalSoundFX(name);
    }
}

void InitLoadSounds(int) {
    if (On()) {
        CD_Pause();
        g_lib->Sounds_Off();
    }
}

void DoneLoadSounds() {
    if (On()) {
        g_lib->Sounds_On();
        SetCD();
    }
}

void ClearAllSoundFX() {
    if (On()) {
        g_lib->DeleteAllSoundObjects();
        g_lib->ClearGlobalLoopFX();
    }
}

void PauseCyclicSoundFX() {
    if (On()) {
        g_lib->PauseSoundObjects();
    }
}

// Nothing to wait for, free or refresh here: the library mixes and frees on its own.
void WaitDoneAllSoundFX() {}
void FreeSound() {}
void RefreshSoundSources() {}

int PlayCD(int first, int last) {
    if (!On()) {
        return 0;
    }
    g_cdPending = true;
    g_cdFirst = first;
    g_cdLast = last;
    SetCD();
    return 1;
}

void StopCD() {
    if (!On()) {
        return;
    }
    g_cdPending = false;
    CD_Stop();
}

bool Snd_TakeCDRequest(int& first, int& last) {
    if (!g_cdPending) {
        return false;
    }
    first = g_cdFirst;
    last = g_cdLast;
    g_cdPending = false;
    return true;
}

int Snd_SoundAvailable() {
    return On() ? 1 : 0;
}

void Snd_BeforeExitMenu() {
    if (On()) {
        SetSound(0);
    }
}

int Snd_GetStatus() {
    return 0;
}

void Snd_ResetStatus() {}
