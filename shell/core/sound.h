// The sound routines the game calls by name: start and end, presets and their playing, the
// listener, the loading phases, the CD-music requests and the sound settings' state. Each build's
// sound client has its own forms of them.
#pragma once
#include <cstdint>

int InitSound(int noSound);
void DoneSound();
int32_t LoadSoundByName(const char* name);
// A looping preset (an engine) by name; its handle.
int32_t LoadCyclicSoundFX(const char* name);
// A looping sound following the position record (x, y, z, 16.16) until it is deleted; its handle.
int32_t AddCyclicSoundFX(int32_t handle, const int32_t* position);
void DelCyclicSoundFX(int32_t soundObject);
int32_t SoundFX(int32_t handle, int32_t unused, int32_t x, int32_t y, int32_t z);
int32_t SoundFXmono(int32_t handle);
// The same by name ("MenuEnter"); the two further values some callers pass are ignored.
void SoundFXmono(const char* name, int a, int b);
// The listener at a world position (16.16 units) with a heading of 1/4096 turns.
void SetEarsPosition(int32_t x, int32_t y, int32_t z, int32_t heading);
// The mission's water level to the library (the under-water sound).
void SetEnvironmentFX();
// The mission's background loop by name; null or "none" (any case) loads nothing.
void SetBackgroundFX(const char* name);
// Loading phases: the sounds are off while presets load; keepNet is 1 when a network connection
// keeps its sounds (not used by this client).
void InitLoadSounds(int keepNet);
void DoneLoadSounds();
void ClearAllSoundFX();
void PauseCyclicSoundFX();
void WaitDoneAllSoundFX();
void FreeSound();
void RefreshSoundSources();

int PlayCD(int first, int last);
void StopCD();

// 1 while the sound is on.
int Snd_SoundAvailable();
// A sound screen is left: the changed settings are brought into force.
void Snd_BeforeExitMenu();
int Snd_GetStatus();
void Snd_ResetStatus();
