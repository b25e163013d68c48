// The player's weapons.
#include "world/arms.h"

// Placeholder until the player's weapons are written.
void PrepareArms(uint32_t) {}
