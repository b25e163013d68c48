// The pop-up guns' state in the module area of their records.
#pragma once
#include "world/core/objects.h"

#include <cstddef>
#include <cstdint>

enum PopState : int32_t { POP_RETRACTED = 0, POP_RISING = 1, POP_RAISED = 2, POP_SINKING = 3 };

struct PopupArea {
    int32_t cellIndex;
    int32_t subtype;
    int32_t popState;
    int32_t popTimer;
    int32_t gunSide;
    int32_t aimTimer;
    int32_t aimedHeading;
    int32_t shotTimer;
    int32_t shotsLeft;
    int32_t targetTimer;
    int32_t lookTimer;
    uint8_t alert;
    uint8_t guard;
};
static_assert(offsetof(PopupArea, popState) == 8 && offsetof(PopupArea, gunSide) == 16 &&
                  offsetof(PopupArea, lookTimer) == 40 && offsetof(PopupArea, alert) == 44 &&
                  sizeof(PopupArea) == 48,
              "pop-up gun area layout");

inline PopupArea& PopupWords(Object* o) {
    return *ObjArea<PopupArea>(o);
}

// Ticks of the pop-up cycle: the rise and the sink, the waits (base + r % range).
inline constexpr int32_t POP_MOVE_TICKS = 11;
inline constexpr int32_t POP_CLOSED_BASE = 86, POP_CLOSED_RANGE = 180;
inline constexpr int32_t POP_OPEN_BASE = 65, POP_OPEN_RANGE = 162;

// A subtype's box top raised and retracted (16.16).
struct PopupTops {
    int32_t raised, retracted;
};
PopupTops Popup_Tops(int subtype);

// The Popup family's handlers, entered through the object type table.
void PopupMove();
int PopupHit();
void PopupRelations(int type);
int PopupInitPhases(int type);
int PopupInitPhases2(int type);
int PopupPlace(Object* o, ObjectPlace* place);
int PopupPlace2(Object* o, int pass);
inline constexpr ObjFamily PopupFamily = {
    .Move = PopupMove,
    .Hit = PopupHit,
    .Relations = PopupRelations,
    .InitPhases = PopupInitPhases,
    .InitPhases2 = PopupInitPhases2,
    .Place = PopupPlace,
    .Place2 = PopupPlace2,
};
