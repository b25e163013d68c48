// The boat enemies' state in the module area of their records.
#pragma once
#include "world/core/objects.h"

#include <cstddef>
#include <cstdint>

// The boat's state in the module area.
struct BoatArea {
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
    int32_t baseHeight; // the water line of this boat, 16.16
    int32_t bobPhase;   // 0..4095
};
static_assert(offsetof(BoatArea, wantedHeading) == 8 && offsetof(BoatArea, alert) == 20 &&
                  offsetof(BoatArea, shotTimer) == 24 && offsetof(BoatArea, gunSide) == 32 &&
                  offsetof(BoatArea, cyclicSound) == 36 && offsetof(BoatArea, bobPhase) == 44 &&
                  sizeof(BoatArea) == 48,
              "boat area layout");

inline BoatArea& BoatWords(Object* o) {
    return *ObjArea<BoatArea>(o);
}

// The Boat family's handlers, entered through the object type table.
void BoatMove();
int BoatHit();
int BoatPredict(int32_t ticks, Object* o, int32_t point[3]);
void BoatRelations(int type);
int BoatInitPhases(int type);
int BoatInitPhases2(int type);
int BoatPlace(Object* o, ObjectPlace* place);
int BoatPlace2(Object* o, int pass);
inline constexpr ObjFamily BoatFamily = {
    .Move = BoatMove,
    .Hit = BoatHit,
    .Predict = BoatPredict,
    .Relations = BoatRelations,
    .InitPhases = BoatInitPhases,
    .InitPhases2 = BoatInitPhases2,
    .Place = BoatPlace,
    .Place2 = BoatPlace2,
    .soundWord = int32_t(offsetof(BoatArea, cyclicSound)),
};
