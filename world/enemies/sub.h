// The submarine enemies' state in the module area of their records.
#pragma once
#include "world/core/objects.h"

#include <cstddef>
#include <cstdint>

struct SubArea {
    int32_t subtype;
    int32_t speed; // world units a tick, 16.16
    int32_t cyclicSound;
    int32_t cruise; // wanted height of the reference point above the sea floor, 16.16
    int32_t pitch;  // 1/4096 turn, positive climbs
    int16_t wantedHeading;
    int16_t turnStep;
    int16_t turnCount;
    int16_t manoeuvreTimer;
    int16_t targetTimer;
    int16_t fireTimer;
    int16_t lookTimer;
    uint8_t alert;
    uint8_t mode;
    uint8_t guard;
    uint8_t fireState; // 0 a pause, 1 a firing window
    uint8_t gunSide;
};
static_assert(offsetof(SubArea, cruise) == 12 && offsetof(SubArea, wantedHeading) == 20 &&
                  offsetof(SubArea, lookTimer) == 32 && offsetof(SubArea, alert) == 34 &&
                  offsetof(SubArea, gunSide) == 38 && sizeof(SubArea) == 40,
              "submarine area layout");

inline SubArea& SubWords(Object* o) {
    return *ObjArea<SubArea>(o);
}

// A subtype's depths (16.16): the reference point's least height above the floor, the least water
// depth ahead, and the least depth below the surface.
struct SubDepths {
    int32_t floorHeight, leastWater, belowSurface;
};
SubDepths Sub_Depths(int subtype);

// The Sub family's handlers, entered through the object type table.
void SubMove();
int SubHit();
int SubPredict(int32_t ticks, Object* o, int32_t point[3]);
void SubRelations(int type);
int SubInitPhases(int type);
int SubInitPhases2(int type);
int SubPlace(Object* o, ObjectPlace* place);
int SubPlace2(Object* o, int pass);
inline constexpr ObjFamily SubFamily = {
    .Move = SubMove,
    .Hit = SubHit,
    .Predict = SubPredict,
    .Relations = SubRelations,
    .InitPhases = SubInitPhases,
    .InitPhases2 = SubInitPhases2,
    .Place = SubPlace,
    .Place2 = SubPlace2,
    .soundWord = int32_t(offsetof(SubArea, cyclicSound)),
};
