// The bee enemy's state in the module area of its record.
#pragma once
#include "world/core/objects.h"

#include <cstddef>
#include <cstdint>

struct BeeArea {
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
    uint8_t gunSide;
    int32_t cyclicSound;
    int32_t wantedSpeed;  // the speed the bee speeds up or slows down to
    int32_t cruiseHeight; // the wanted height above the land, 16.16
    int32_t pitch;        // 1/4096 turn, climbing positive; while falling the fall speed (down positive)
    uint8_t fallState;    // EnemyFall: falling, to blow up, bounced
    uint8_t stage;        // 0 cruising, 1 attacking
    int16_t stageTimer;   // ticks left of the stage
};
static_assert(offsetof(BeeArea, wantedHeading) == 8 && offsetof(BeeArea, alert) == 20 &&
                  offsetof(BeeArea, cyclicSound) == 24 && offsetof(BeeArea, pitch) == 36 &&
                  offsetof(BeeArea, stageTimer) == 42 && sizeof(BeeArea) == 44,
              "bee area layout");

inline BeeArea& BeeWords(Object* o) {
    return *ObjArea<BeeArea>(o);
}

// The Bee family's handlers, entered through the object type table.
void BeeMove();
int BeeHit();
int BeePredict(int32_t ticks, Object* o, int32_t point[3]);
void BeeRelations(int type);
int BeeInitPhases(int type);
int BeeInitPhases2(int type);
int BeePlace(Object* o, ObjectPlace* place);
int BeePlace2(Object* o, int pass);
inline constexpr ObjFamily BeeFamily = {
    .Move = BeeMove,
    .Hit = BeeHit,
    .Predict = BeePredict,
    .Relations = BeeRelations,
    .InitPhases = BeeInitPhases,
    .InitPhases2 = BeeInitPhases2,
    .Place = BeePlace,
    .Place2 = BeePlace2,
    .soundWord = int32_t(offsetof(BeeArea, cyclicSound)),
};
