// The building static family: its handlers and the word of its looping sound.
#pragma once
#include "world/core/objects.h"

#include <cstdint>

// The offset of the looping-sound word in the family's area.
inline constexpr int32_t BLD_SOUND_WORD = 12;

// The Bld family's handlers, entered through the object type table.
void BldMove();
int BldHit();
void BldRelations(int type);
int BldInitPhases(int type);
int BldInitPhases2(int type);
int BldPlace(Object* o, ObjectPlace* place);
int BldPlace2(Object* o, int pass);
inline constexpr ObjFamily BldFamily = {
    .Move = BldMove,
    .Hit = BldHit,
    .Relations = BldRelations,
    .InitPhases = BldInitPhases,
    .InitPhases2 = BldInitPhases2,
    .Place = BldPlace,
    .Place2 = BldPlace2,
    .soundWord = BLD_SOUND_WORD,
};
