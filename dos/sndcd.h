// CD music of the DOS builds through the sound kit's CD calls: the requested track or a random one
// of a range, its volume, replay when it ends, and the pause of digital output around each command.
#pragma once

// Asks for the first track (and, with last not 0, random tracks of first..last); the drive is
// started by the next RefreshSoundSources. Returns whether CD music is on.
int PlayCD(int first, int last);
void StopCD();

// Inside RefreshSoundSources: starts, closes and replays as the settings and the clock say.
void Snd_ServiceCD();
// Starts the current track (resume: from where it was closed): 1, or 0 when it cannot play.
int Snd_StartCDTrack(int resume);
// Remembers the position, stops and closes the drive.
void Snd_CloseCD();
// Starts the current track again from where it was, with CD music on.
void Snd_ResumeCD();
// Sets the drive's volume and notes whether the drive took it.
void Snd_SetCDVolume(int volume);
void Snd_PauseDigitalForCD();
void Snd_ResumeDigitalAfterCD();
// The current track (0: none).
int Snd_CDTrack();
