// The player's weapons.
#pragma once
#include <cstdint>

void PrepareArms(uint32_t gunMask);
// Draws the hero's gun in hand through the renderer's gun slot.
void DrawArm();
