// Relief lighting (placeholder until the world lands).
#include "world/light.h"
#include "world/ticks.h"

void Light_SomeTimePassed(int) {}
void Light_BuildLightCodesByValues() {}
void Light_ComputeReliefLightALL(int) {}
