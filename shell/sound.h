// The game's sound client: start-up of the sound and the CD-music requests.
#pragma once
#include <cstdint>

// The "NoSound" command-line option.
extern int NoSound;

int InitSound(int noSound);
int PlayCD(int first, int last);
void StopCD();
// Hands out the pending CD request and clears it; false when none is pending.
bool Snd_TakeCDRequest(int& first, int& last);

// The game's sound routines (placeholders until the sound client lands: the sound is off).
int32_t LoadSoundByName(const char* name);
// A looping preset (an engine) by name; its handle.
int32_t LoadCyclicSoundFX(const char* name);
int32_t SoundFX(int32_t handle, int32_t unused, int32_t x, int32_t y, int32_t z);
int32_t SoundFXmono(int32_t handle);
// A looping sound following the position record (x, y, z, 16.16) until it is deleted; its handle.
int32_t AddCyclicSoundFX(int32_t handle, const int32_t* position);
void DelCyclicSoundFX(int32_t soundObject);
// The same by name ("MenuEnter"); the two further values some callers pass are ignored.
void SoundFXmono(const char* name, int a, int b);
void Sound_PauseLoops();
// The listener at a world position (16.16 units) with a heading of 1/4096 turns.
void SetEarsPosition(int32_t x, int32_t y, int32_t z, int32_t heading);
void Sound_RefreshSources();
// Loading phases: the sounds are off while presets load; keepNet is 1 when a network connection
// keeps its sounds. The mission's background loops by name ("NONE" for none).
void InitLoadSounds(int keepNet);
void DoneLoadSounds();
void SetBackgroundFX(const char* name);
void FreeSound();
// Clears all sound effects and waits until they are done.
void DoneSound();
void Sound_ClearAllEffects();
