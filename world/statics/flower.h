// The fire-flower static family: its handlers.
#pragma once
#include "world/core/objects.h"

#include <cstdint>

// The Flower family's handlers, entered through the object type table.
void FlowerMove();
int FlowerHit();
void FlowerRelations(int type);
int FlowerInitPhases(int type);
int FlowerInitPhases2(int type);
int FlowerPlace(Object* o, ObjectPlace* place);
int FlowerPlace2(Object* o, int pass);
inline constexpr ObjFamily FlowerFamily = {
    .Move = FlowerMove,
    .Hit = FlowerHit,
    .Relations = FlowerRelations,
    .InitPhases = FlowerInitPhases,
    .InitPhases2 = FlowerInitPhases2,
    .Place = FlowerPlace,
    .Place2 = FlowerPlace2,
};
