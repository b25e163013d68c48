// The game's sound client: start-up of the sound and the CD-music requests.
#pragma once

// The "NoSound" command-line option.
extern int NoSound;

int InitSound(int noSound);
int PlayCD(int first, int last);
void StopCD();
// Hands out the pending CD request and clears it; false when none is pending.
bool Snd_TakeCDRequest(int& first, int& last);
// A sound without a position (the two further values are ignored).
void SoundFXmono(const char* name, int a, int b);
void Sound_PauseLoops();
void Sound_RefreshSources();
// Clears all sound effects and waits until they are done.
void Sound_ClearAllEffects();
void DoneSound();
