// The player's weapons.
#include "world/arms.h"

// Placeholders until the player's weapons are written: no arm is raised and nothing fires.
void PrepareArms(uint32_t) {}
void PlayerArmsLogic(const PlayerAction&) {}
