// The sound client: the game's sound routines.
#pragma once
#include <cstdint>

int32_t LoadSoundByName(const char* name);
int32_t SoundFX(int32_t handle, int32_t unused, int32_t x, int32_t y, int32_t z);
int32_t SoundFXmono(int32_t handle);
