// The tree static family: its handlers.
#pragma once
#include "world/core/objects.h"

#include <cstdint>

// The Tree family's handlers, entered through the object type table.
void TreeMove();
int TreeHit();
void TreeRelations(int type);
int TreeInitPhases(int type);
int TreeInitPhases2(int type);
int TreePlace(Object* o, ObjectPlace* place);
int TreePlace2(Object* o, int pass);
inline constexpr ObjFamily TreeFamily = {
    .Move = TreeMove,
    .Hit = TreeHit,
    .Relations = TreeRelations,
    .InitPhases = TreeInitPhases,
    .InitPhases2 = TreeInitPhases2,
    .Place = TreePlace,
    .Place2 = TreePlace2,
};
