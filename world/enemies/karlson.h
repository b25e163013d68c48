// The Karlson enemy's state in the module area of its record.
#pragma once
#include "world/core/objects.h"

#include <cstddef>
#include <cstdint>

struct KarlsonArea {
    int32_t speed;       // world units a tick, 16.16
    int32_t cruiseSpeed; // the speed it speeds up or slows down to
    int32_t shotTimer;
    int32_t shotsLeft;
    int32_t cyclicSound;
    int32_t cruiseHeight; // the wanted height above the land, 16.16
    int32_t pitch;        // 1/4096 turn, climbing positive; while falling the fall speed (down positive)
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
    uint8_t fallState; // EnemyFall: falling, to blow up, bounced
    int32_t subtype;   // always 0: one subtype
};
static_assert(offsetof(KarlsonArea, pitch) == 24 && offsetof(KarlsonArea, wantedHeading) == 28 &&
                  offsetof(KarlsonArea, alert) == 40 && offsetof(KarlsonArea, fallState) == 45 &&
                  sizeof(KarlsonArea) == 52,
              "Karlson area layout");

inline KarlsonArea& KarlsonWords(Object* o) {
    return *ObjArea<KarlsonArea>(o);
}

// The Karlson family's handlers, entered through the object type table.
void KarlsonMove();
int KarlsonHit();
int KarlsonPredict(int32_t ticks, Object* o, int32_t point[3]);
void KarlsonRelations(int type);
int KarlsonInitPhases(int type);
int KarlsonInitPhases2(int type);
int KarlsonPlace(Object* o, ObjectPlace* place);
int KarlsonPlace2(Object* o, int pass);
inline constexpr ObjFamily KarlsonFamily = {
    .Move = KarlsonMove,
    .Hit = KarlsonHit,
    .Predict = KarlsonPredict,
    .Relations = KarlsonRelations,
    .InitPhases = KarlsonInitPhases,
    .InitPhases2 = KarlsonInitPhases2,
    .Place = KarlsonPlace,
    .Place2 = KarlsonPlace2,
    .soundWord = int32_t(offsetof(KarlsonArea, cyclicSound)),
};
