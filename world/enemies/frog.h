// The frog enemies' state in the module area of their records.
#pragma once
#include "world/core/objects.h"

#include <cstddef>
#include <cstdint>

// Jump states.
enum FrogJump : uint8_t { FROG_RESTING = 0, FROG_CROUCHING = 1, FROG_IN_AIR = 2, FROG_LANDING = 3 };
// The animation phase in the air (0 resting, 1..3 crouching and landing).
inline constexpr int FROG_AIR_PHASE = 4;

struct FrogArea {
    int32_t subtype;
    int32_t targetTimer;
    int32_t lookTimer;
    int32_t shotTimer;
    int32_t shotsLeft;
    int32_t cyclicSound; // none: always 0
    int32_t stateTimer;  // ticks left in the jump state
    int32_t vx, vy, vz;  // the jump's velocity, 16.16 a tick
    int32_t jumpHeading; // 1/4096 turn
    int32_t spin;        // heading change a tick in the air, -55..55
    uint8_t alert;
    uint8_t mode;
    uint8_t guard;
    uint8_t burst;
    uint8_t gunSide;
    uint8_t jump; // FrogJump
};
static_assert(offsetof(FrogArea, stateTimer) == 24 && offsetof(FrogArea, spin) == 44 &&
                  offsetof(FrogArea, alert) == 48 && offsetof(FrogArea, jump) == 53 && sizeof(FrogArea) == 56,
              "frog area layout");

inline FrogArea& FrogWords(Object* o) {
    return *ObjArea<FrogArea>(o);
}

// The top of the collision box by the jump state and the animation phase: resting, stretched in the
// air, in between while crouching and landing.
void CorrectGabarites(Object* o);
// Starts a jump in a direction: a random elevation and speed.
void JumpNow(Object* o, int direction);

// The Frog family's handlers, entered through the object type table.
void FrogMove();
int FrogHit();
int FrogPredict(int32_t ticks, Object* o, int32_t point[3]);
void FrogRelations(int type);
int FrogInitPhases(int type);
int FrogInitPhases2(int type);
int FrogPlace(Object* o, ObjectPlace* place);
int FrogPlace2(Object* o, int pass);
inline constexpr ObjFamily FrogFamily = {
    .Move = FrogMove,
    .Hit = FrogHit,
    .Predict = FrogPredict,
    .Relations = FrogRelations,
    .InitPhases = FrogInitPhases,
    .InitPhases2 = FrogInitPhases2,
    .Place = FrogPlace,
    .Place2 = FrogPlace2,
};
