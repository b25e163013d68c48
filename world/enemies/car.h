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
