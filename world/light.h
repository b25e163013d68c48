// Relief lighting as mission loading drives it: the light codes from the mission's light values
// (world/environ.h MisLight) and the light of the whole land.
#pragma once

void Light_BuildLightCodesByValues();
// Lights the whole land by a sun at that elevation (degrees).
void Light_ComputeReliefLightALL(int elevation);
