// The player's weapons.
#pragma once
#include <cstdint>

struct PlayerAction;

void PrepareArms(uint32_t gunMask);
// The arm and weapon logic of the hero's tick: gun changes, the arm's frames and the shots.
void PlayerArmsLogic(const PlayerAction& action);
