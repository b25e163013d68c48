// The mushroom enemy's state in the module area of its record.
#pragma once
#include "world/core/objects.h"

#include <cstddef>
#include <cstdint>

struct MushroomArea {
    int32_t speed; // world units a tick, 16.16
    int32_t shotTimer;
    int32_t shotsLeft;
    int32_t cyclicSound;
    int32_t cruiseHeight; // the wanted height above the land, 16.16
    int32_t pitch;        // 1/4096 turn, climbing positive
    int16_t wantedHeading;
    int16_t turnStep;
    int16_t turnCount;
    int16_t manoeuvreTimer;
    int16_t targetTimer;
    int16_t lookTimer;
    uint8_t alert;
    uint8_t mode;
    uint8_t guard;
    uint8_t burst;
    uint8_t gunSide;
    int32_t subtype; // always 0: one subtype
};
static_assert(offsetof(MushroomArea, pitch) == 20 && offsetof(MushroomArea, wantedHeading) == 24 &&
                  offsetof(MushroomArea, alert) == 36 && offsetof(MushroomArea, gunSide) == 40 &&
                  sizeof(MushroomArea) == 48,
              "mushroom area layout");

inline MushroomArea& MushroomWords(Object* o) {
    return *ObjArea<MushroomArea>(o);
}

// The Mushroom family's handlers, entered through the object type table.
void MushroomMove();
int MushroomHit();
int MushroomPredict(int32_t ticks, Object* o, int32_t point[3]);
void MushroomRelations(int type);
int MushroomInitPhases(int type);
int MushroomInitPhases2(int type);
int MushroomPlace(Object* o, ObjectPlace* place);
int MushroomPlace2(Object* o, int pass);
inline constexpr ObjFamily MushroomFamily = {
    .Move = MushroomMove,
    .Hit = MushroomHit,
    .Predict = MushroomPredict,
    .Relations = MushroomRelations,
    .InitPhases = MushroomInitPhases,
    .InitPhases2 = MushroomInitPhases2,
    .Place = MushroomPlace,
    .Place2 = MushroomPlace2,
    .soundWord = int32_t(offsetof(MushroomArea, cyclicSound)),
};
