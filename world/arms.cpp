// The player's weapons.
#include "world/arms.h"

// Placeholders until the player's weapons are written: no arms, nothing in hand.
void PrepareArms(uint32_t) {}
void DrawArm() {}
