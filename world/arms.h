// The player's weapons.
#pragma once
#include <cstdint>

void PrepareArms(uint32_t gunMask);
