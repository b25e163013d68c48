// The enemy framework (placeholder until the world lands).
#include "world/ticks.h"

void AI_SetParams(int) {}
void AI_Repairing_ResendAmmo_Detect() {}
