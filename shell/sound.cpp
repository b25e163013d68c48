// The sound client: the game's sound routines.
#include "shell/sound.h"

// Placeholders until the sound client is written: the sound is off.
int32_t LoadSoundByName(const char*) {
    return 0;
}
int32_t SoundFX(int32_t, int32_t, int32_t, int32_t, int32_t) {
    return 0;
}
int32_t SoundFXmono(int32_t) {
    return 0;
}
