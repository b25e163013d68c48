// The tank enemies' state in the module area of their records.
#pragma once
#include "world/core/objects.h"

#include <cstddef>
#include <cstdint>

// The tank's state in the module area, in the game's order.
struct TankArea {
    int32_t subtype;
    int32_t speed; // world units a tick, 16.16
    int32_t shotTimer;
    int32_t shotsLeft;
    int32_t homeLevel;  // height code of the cell the tank was placed on
    int32_t baseHeight; // hover height of the hull's reference point, 16.16
    int32_t bobPhase;   // 0..4095
    int32_t cyclicSound;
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
};
static_assert(offsetof(TankArea, homeLevel) == 16 && offsetof(TankArea, cyclicSound) == 28 &&
                  offsetof(TankArea, wantedHeading) == 32 && offsetof(TankArea, lookTimer) == 42 &&
                  offsetof(TankArea, alert) == 44 && offsetof(TankArea, gunSide) == 48 &&
                  sizeof(TankArea) == 52,
              "tank area layout");

inline TankArea& TankWords(Object* o) {
    return *ObjArea<TankArea>(o);
}

// The Tank family's handlers, entered through the object type table.
void TankMove();
int TankHit();
int TankPredict(int32_t ticks, Object* o, int32_t point[3]);
void TankRelations(int type);
int TankInitPhases(int type);
int TankInitPhases2(int type);
int TankPlace(Object* o, ObjectPlace* place);
int TankPlace2(Object* o, int pass);
inline constexpr ObjFamily TankFamily = {
    .Move = TankMove,
    .Hit = TankHit,
    .Predict = TankPredict,
    .Relations = TankRelations,
    .InitPhases = TankInitPhases,
    .InitPhases2 = TankInitPhases2,
    .Place = TankPlace,
    .Place2 = TankPlace2,
    .soundWord = int32_t(offsetof(TankArea, cyclicSound)),
};
