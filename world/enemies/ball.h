// The ball enemy's state in the module area of its record.
#pragma once
#include "world/core/objects.h"

#include <cstddef>
#include <cstdint>

// Shell states.
enum BallShell : int16_t { BALL_CLOSED = 0, BALL_OPENING = 1, BALL_OPEN = 2, BALL_CLOSING = 3 };

struct BallArea {
    int32_t subtype;
    int32_t speed;        // world units a tick, 16.16
    int32_t wantedSpeed;  // the speed the speed moves toward
    int32_t pitch;        // 1/4096 turn, positive climbs
    int32_t cruiseHeight; // wanted height above the land, 16.16
    int32_t cyclicSound;  // none: always 0
    int16_t wantedHeading;
    int16_t turnStep;
    int16_t turnCount;
    int16_t manoeuvreTimer;
    int16_t targetTimer;
    int16_t lookTimer;
    int16_t shell;      // BallShell
    int16_t shellTimer; // ticks left in the shell state (counts up while closing)
    uint8_t alert;
    uint8_t mode;
    uint8_t guard;
    uint8_t gunSide;
    uint8_t shotReady; // 1 until the one shot of an opening is tried
};
static_assert(offsetof(BallArea, wantedHeading) == 24 && offsetof(BallArea, shell) == 36 &&
                  offsetof(BallArea, alert) == 40 && offsetof(BallArea, shotReady) == 44 &&
                  sizeof(BallArea) == 48,
              "ball area layout");

inline BallArea& BallWords(Object* o) {
    return *ObjArea<BallArea>(o);
}

// The Ball family's handlers, entered through the object type table.
void BallMove();
int BallHit();
int BallPredict(int32_t ticks, Object* o, int32_t point[3]);
void BallRelations(int type);
int BallInitPhases(int type);
int BallInitPhases2(int type);
int BallPlace(Object* o, ObjectPlace* place);
int BallPlace2(Object* o, int pass);
inline constexpr ObjFamily BallFamily = {
    .Move = BallMove,
    .Hit = BallHit,
    .Predict = BallPredict,
    .Relations = BallRelations,
    .InitPhases = BallInitPhases,
    .InitPhases2 = BallInitPhases2,
    .Place = BallPlace,
    .Place2 = BallPlace2,
};
