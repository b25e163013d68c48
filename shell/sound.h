// The game's sound client: start-up of the sound and the CD-music requests.
#pragma once

// The "NoSound" command-line option.
extern int NoSound;

int InitSound(int noSound);
int PlayCD(int first, int last);
void StopCD();
// Hands out the pending CD request and clears it; false when none is pending.
bool Snd_TakeCDRequest(int& first, int& last);
