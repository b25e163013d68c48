// The hovering lamp: its handlers.
#pragma once
#include "world/core/objects.h"

#include <cstdint>

// The Lamp family's handlers, entered through the object type table.
void LampMove();
int LampHit();
void LampRelations(int type);
int LampInitPhases(int type);
int LampInitPhases2(int type);
int LampPlace(Object* o, ObjectPlace* place);
int LampPlace2(Object* o, int pass);
inline constexpr ObjFamily LampFamily = {
    .Move = LampMove,
    .Hit = LampHit,
    .Relations = LampRelations,
    .InitPhases = LampInitPhases,
    .InitPhases2 = LampInitPhases2,
    .Place = LampPlace,
    .Place2 = LampPlace2,
};
