// Sound settings (placeholder until the sound settings module lands): no keys, music on.
#include "shell/sndsettings.h"

void Sound_SetParam(const char*, const char*) {}
void Sound_GetParamStart() {}
bool Sound_GetNextParam(const char**, const char**) {
    return false;
}
int Sound_CDMusicOn() {
    return 1;
}
