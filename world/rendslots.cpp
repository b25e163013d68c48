// The renderer slot table in force (see world/rendslots.h): empty until a renderer fills it.
#include "world/rendslots.h"

RendSlots RendFuncs{};
