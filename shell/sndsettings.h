// The player's sound settings and their lines in the settings file.
#pragma once

void Sound_SetParam(const char* key, const char* value);
void Sound_GetParamStart();
// The next key and its value text; false after the last.
bool Sound_GetNextParam(const char** key, const char** value);
// Whether music from the CD is switched on.
int Sound_CDMusicOn();
