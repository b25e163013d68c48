// The player's weapons (placeholder until the world lands).
#include "world/ticks.h"

void InitializeArmPics(const char*, int) {}
