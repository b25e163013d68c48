// The mission exit: the teleport the hero leaves a single-player mission through, and the test of
// the mission's outcome that runs in its Move every tick.
#pragma once
#include "world/core/objects.h"
#include <cstdint>

// The module's state, one for the mission.
struct ExitRecord {
    int32_t open = 0;          // the teleport is open
    int32_t failureNotice = 0; // the mission-failed notice is shown (it blinks)
    int32_t blinkTimer = 0;
    int32_t reminderTimer = 0;
    int32_t sparkTurn = 0;
};
extern ExitRecord ExitData;

// The exit's rest heights above the top of the land range and above the ground under it (16.16).
inline constexpr int32_t EXIT_HIGH_OFFSET = 1573200;
inline constexpr int32_t EXIT_LOW_OFFSET = 524400;
// Ticks the failure notice stays on and off, and between reminders.
inline constexpr int32_t EXIT_BLINK = 288;
inline constexpr int32_t EXIT_REMINDER = 576;

// 1 while the mission-failed notice is on.
int ExitFailureNotice();
// The horizontal distance estimate the exit measures the hero by (16.16).
int32_t ExitDistance(int32_t dx, int32_t dy);

// The offset of the looping-sound word in the family's area.
inline constexpr int32_t EXIT_SOUND_WORD = 4;

// The Exit family's handlers, entered through the object type table.
void ExitMove();
int ExitHit();
void ExitRelations(int type);
int ExitInitPhases(int type);
int ExitInitPhases2(int type);
int ExitPlace(Object* o, ObjectPlace* place);
int ExitPlace2(Object* o, int pass);
inline constexpr ObjFamily ExitFamily = {
    .Move = ExitMove,
    .Hit = ExitHit,
    .Relations = ExitRelations,
    .InitPhases = ExitInitPhases,
    .InitPhases2 = ExitInitPhases2,
    .Place = ExitPlace,
    .Place2 = ExitPlace2,
    .soundWord = EXIT_SOUND_WORD,
};
