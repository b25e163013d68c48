// The walker enemies' state in the module area of their records.
#pragma once
#include "world/core/objects.h"

#include <cstddef>
#include <cstdint>

struct WalkerArea {
    int32_t cyclicSound;
    int32_t pitch; // 1/4096 turn, positive climbs
    int16_t wantedHeading;
    int16_t turnStep;
    int16_t turnCount;
    int16_t manoeuvreTimer;
    int16_t targetTimer;
    int16_t fireTimer;
    int16_t lookTimer;
    uint8_t subtype;
    uint8_t alert;
    uint8_t mode;
    uint8_t guard;
    uint8_t fireState;   // 0 the pause between windows, 1 a firing window
    int8_t frameCounter; // ticks left before the next walking frame
    uint8_t gunSide;
};
static_assert(offsetof(WalkerArea, wantedHeading) == 8 && offsetof(WalkerArea, lookTimer) == 20 &&
                  offsetof(WalkerArea, subtype) == 22 && offsetof(WalkerArea, frameCounter) == 27 &&
                  offsetof(WalkerArea, gunSide) == 28 && sizeof(WalkerArea) == 32,
              "walker area layout");

inline WalkerArea& WalkerWords(Object* o) {
    return *ObjArea<WalkerArea>(o);
}

// A subtype's heights above the land (16.16): where it walks, and the band its feet keep to.
struct WalkerHeights {
    int32_t cruise, lower, upper;
};
WalkerHeights Walker_Heights(int subtype);

// The Walker family's handlers, entered through the object type table.
void WalkerMove();
int WalkerHit();
int WalkerPredict(int32_t ticks, Object* o, int32_t point[3]);
void WalkerRelations(int type);
int WalkerInitPhases(int type);
int WalkerInitPhases2(int type);
int WalkerPlace(Object* o, ObjectPlace* place);
int WalkerPlace2(Object* o, int pass);
inline constexpr ObjFamily WalkerFamily = {
    .Move = WalkerMove,
    .Hit = WalkerHit,
    .Predict = WalkerPredict,
    .Relations = WalkerRelations,
    .InitPhases = WalkerInitPhases,
    .InitPhases2 = WalkerInitPhases2,
    .Place = WalkerPlace,
    .Place2 = WalkerPlace2,
    .soundWord = int32_t(offsetof(WalkerArea, cyclicSound)),
};
