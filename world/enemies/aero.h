// The aircraft enemies' state in the module area of their records.
#pragma once
#include "world/core/objects.h"

#include <cstddef>
#include <cstdint>

struct AeroArea {
    int32_t subtype;
    int32_t speed; // world units a tick, 16.16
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
    int32_t shotTimer;
    int32_t shotsLeft;
    uint8_t gunSide;
    int32_t cyclicSound;
    int32_t cruiseHeight; // the wanted height above the land, 16.16
    int32_t pitch;        // 1/4096 turn, climbing positive; while falling the fall speed (down positive)
    uint8_t fallState;    // EnemyFall
};
static_assert(offsetof(AeroArea, wantedHeading) == 8 && offsetof(AeroArea, alert) == 20 &&
                  offsetof(AeroArea, shotTimer) == 24 && offsetof(AeroArea, cyclicSound) == 36 &&
                  offsetof(AeroArea, pitch) == 44 && offsetof(AeroArea, fallState) == 48 &&
                  sizeof(AeroArea) == 52,
              "aircraft area layout");

inline AeroArea& AeroWords(Object* o) {
    return *ObjArea<AeroArea>(o);
}

// The Aero family's handlers, entered through the object type table.
void AeroMove();
int AeroHit();
int AeroPredict(int32_t ticks, Object* o, int32_t point[3]);
void AeroRelations(int type);
int AeroInitPhases(int type);
int AeroInitPhases2(int type);
int AeroPlace(Object* o, ObjectPlace* place);
int AeroPlace2(Object* o, int pass);
inline constexpr ObjFamily AeroFamily = {
    .Move = AeroMove,
    .Hit = AeroHit,
    .Predict = AeroPredict,
    .Relations = AeroRelations,
    .InitPhases = AeroInitPhases,
    .InitPhases2 = AeroInitPhases2,
    .Place = AeroPlace,
    .Place2 = AeroPlace2,
    .soundWord = int32_t(offsetof(AeroArea, cyclicSound)),
};
