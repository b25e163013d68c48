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
