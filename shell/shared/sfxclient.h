// The game's sound client: the sound routines the game calls by name, forwarded to the sound-effects
// library with world units turned into the library's; start and end of the library, the CD-music
// requests, and the switch that keeps everything silent.
#pragma once
#include "sfx/sfx.h"
#include "shell/core/sound.h"

#include <cstdint>

// The library's routines the client calls. The programs fill it with the exports of libsfx.so
// (Sound_LinkSfx); tests fill it with recorders. While none is installed the game runs silent.
struct SoundLibrary {
    void (*Sound_Startup)(HWND window, DWORD unused);
    void (*Sound_Shutdown)();
    int32_t (*ResetSoundHardware)(WAVEFORMATEX* format);
    int32_t (*Sounds_On)();
    void (*Sounds_Off)();
    int32_t (*SetExternalHandler)(int32_t kind, SfxHandler handler);
    int32_t (*SetSoundOptions)(int32_t option, int32_t value);
    int32_t (*GetSoundOptions)(int32_t option);
    int32_t (*GetHardwareCaps)();
    void (*SetSpecialFX)(int32_t effect, int32_t value);
    SfxPresetId (*LoadSoundFX)(const char* name, int32_t flags);
    uint32_t (*PlaySoundFX)(SfxPresetId preset, float x, float y, float z, int32_t mode);
    void (*SetSoundListener)(float x, float y, float z, float heading);
    SoundObjectHandle (*CreateSoundObject)(SfxPresetId preset, const int32_t* position);
    void (*DeleteSoundObject)(SoundObjectHandle handle);
    void (*DeleteAllSoundObjects)();
    void (*PauseSoundObjects)();
    void (*LoadGlobalSoundFX)(const char* name);
    void (*ClearGlobalLoopFX)();
    int32_t (*SetVolumeControl)(int32_t line, float value);
    int32_t (*GetVolumeControl)(int32_t line, float* value);
};
static_assert(sizeof(SoundLibrary) == 21 * sizeof(void*), "21 routines of the library");

// Installs the library (null: none; the sound stays off). The library is started by InitSound.
void Sound_UseLibrary(const SoundLibrary* library);
// The library in force, or null (for the sound settings).
const SoundLibrary* Sound_Library();
// Fills the client with the exports of libsfx.so, bound by name at the programs' start from the library
// beside the program's real file, else the build tree's: 1, or 0 after a line on the error output that
// says why (the program does not start then, as without a linked library).
int Sound_LinkSfx();
// Forgets every state of the client (tests): off, not started, no library, no CD request.
void Sound_ResetClient();

// The "NoSound" command-line option.
extern int NoSound;

// World units to the library's: x 2^-17; a 1/4096-turn heading to radians, taken as -2047..2048.
float Snd_WorldToLib(int32_t v);
float Snd_HeadingToRadians(int32_t heading);

// Hands out the pending CD request and clears it; false when none is pending.
bool Snd_TakeCDRequest(int& first, int& last);
