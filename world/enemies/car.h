// The car enemy's state in the module area of its record.
#pragma once
#include "world/core/objects.h"

#include <cstddef>
#include <cstdint>

// Attack stages.
enum CarStage : uint8_t { CAR_CRUISING = 0, CAR_ATTACKING = 1 };

struct CarArea {
    int32_t subtype;
    int32_t speed;       // world units a tick, 16.16
    int32_t wantedSpeed; // the speed the speed moves toward
    int32_t pitch;       // 1/4096 turn, positive climbs
    int32_t cyclicSound;
    int16_t wantedHeading;
    int16_t turnStep;
    int16_t turnCount;
    int16_t manoeuvreTimer;
    int16_t targetTimer;
    int16_t lookTimer;
    int16_t stageTimer; // ticks left in the attack stage
    uint8_t alert;
    uint8_t mode;
    uint8_t guard;
    uint8_t stage; // CarStage
};
static_assert(offsetof(CarArea, wantedHeading) == 20 && offsetof(CarArea, stageTimer) == 32 &&
                  offsetof(CarArea, alert) == 34 && offsetof(CarArea, stage) == 37 && sizeof(CarArea) == 40,
              "car area layout");

inline CarArea& CarWords(Object* o) {
    return *ObjArea<CarArea>(o);
}

// The Car family's handlers, entered through the object type table.
void CarMove();
int CarHit();
int CarPredict(int32_t ticks, Object* o, int32_t point[3]);
void CarRelations(int type);
int CarInitPhases(int type);
int CarInitPhases2(int type);
int CarPlace(Object* o, ObjectPlace* place);
int CarPlace2(Object* o, int pass);
inline constexpr ObjFamily CarFamily = {
    .Move = CarMove,
    .Hit = CarHit,
    .Predict = CarPredict,
    .Relations = CarRelations,
    .InitPhases = CarInitPhases,
    .InitPhases2 = CarInitPhases2,
    .Place = CarPlace,
    .Place2 = CarPlace2,
    .soundWord = int32_t(offsetof(CarArea, cyclicSound)),
};
