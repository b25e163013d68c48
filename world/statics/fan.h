// The fan static family: its handlers and the word of its looping sound.
#pragma once
#include "world/core/objects.h"

#include <cstdint>

// The offset of the looping-sound word in the family's area.
inline constexpr int32_t FAN_SOUND_WORD = 12;

// The Fan family's handlers, entered through the object type table.
void FanMove();
int FanHit();
void FanRelations(int type);
int FanInitPhases(int type);
int FanInitPhases2(int type);
int FanPlace(Object* o, ObjectPlace* place);
int FanPlace2(Object* o, int pass);
inline constexpr ObjFamily FanFamily = {
    .Move = FanMove,
    .Hit = FanHit,
    .Relations = FanRelations,
    .InitPhases = FanInitPhases,
    .InitPhases2 = FanInitPhases2,
    .Place = FanPlace,
    .Place2 = FanPlace2,
    .soundWord = FAN_SOUND_WORD,
};
