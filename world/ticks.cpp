// The tick loops (placeholder until the world lands): nothing moves yet.
#include "world/ticks.h"

void MoveWeapons() {}
void MoveObjects() {}
