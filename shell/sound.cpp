// The sound client (placeholder until the sound client lands): CD requests only.
#include "shell/sound.h"

#include "shell/cdaudio.h"

// Keeps at most one CD request and hands it out once: PlayCD stores the pair and calls SetCD, and
// Snd_TakeCDRequest copies it out and clears the flag. PlayCD returns 0 until InitSound has been
// called with 0, because g_soundOff starts at 1. The effect routines do nothing, and those with a
// result return 0.
int NoSound = 0;

namespace {
int g_soundOff = 1;
bool g_cdPending = false;
int g_cdFirst = 0, g_cdLast = 0;
} // namespace

int InitSound(int noSound) {
    g_soundOff = noSound;
    return 1;
}

int PlayCD(int first, int last) {
    if (g_soundOff) {
        return 0;
    }
    // A second call before the request is taken replaces the first one.
    g_cdPending = true;
    g_cdFirst = first;
    g_cdLast = last;
    SetCD();
    return 1;
}

void StopCD() {
    // Drops a request not yet taken, so it cannot be handed out after the stop.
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

int32_t LoadSoundByName(const char*) { return 0; }
int32_t LoadCyclicSoundFX(const char*) { return 0; }
int32_t SoundFX(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t SoundFXmono(int32_t) { return 0; }
int32_t AddCyclicSoundFX(int32_t, const int32_t*) { return 0; }
void DelCyclicSoundFX(int32_t) {}

void SoundFXmono(const char* name, int, int) { SoundFXmono(LoadSoundByName(name)); }
void Sound_PauseLoops() {}
void SetEarsPosition(int32_t, int32_t, int32_t, int32_t) {}
void Sound_RefreshSources() {}
void Sound_ClearAllEffects() {}
void InitLoadSounds(int) {}
void DoneLoadSounds() {}
void SetBackgroundFX(const char*) {}
void FreeSound() {}
void DoneSound() {}
