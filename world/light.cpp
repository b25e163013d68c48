// Relief lighting (placeholder until the world lands).
#include "world/ticks.h"

void Light_SomeTimePassed(int) {}
