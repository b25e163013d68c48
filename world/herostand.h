// Routines of the debris and explosion modules that a hero's death calls. They stand in here until
// those modules are written; each definition goes when its module brings its own.
#pragma once
#include "world/objects.h"

#include <cstdint>

// Throws least..most debris pieces of kind 0..3, sizeCm across, from the source's position; owner is
// spared by their collision test (255 none), shooter is credited with their hits.
void CreateManyPieces(int least, int most, int kind, int32_t sizeCm, int owner, int shooter,
                      const Object* source);
// A fireball sizeCm across; 1 when made.
int CreateExplode(int32_t sizeCm, int32_t x, int32_t y, int32_t z);
