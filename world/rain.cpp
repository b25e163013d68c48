// Rain and snow (the droppings layer).
#include "world/rain.h"

#include "common/depthstep.h"
#include "shell/base/timerwin.h"
#include "world/families.h"

// Placeholders until the Droppings family is written.
void DroppingsMove() {}
int DroppingsHit() {
    return 0;
}
void DroppingsRelations(int) {}
int DroppingsInitPhases(int) {
    return 1;
}
int DroppingsInitPhases2(int) {
    return 1;
}
int DroppingsPlace(Object* o, ObjectPlace* place) {
    return Placeholder_ObjPlace(o, place);
}
int DroppingsPlace2(Object*, int) {
    return 1;
}

// The layer decides itself which cuts to add, whether or not the object is in view.
void Droppings_AddDraw(Object*) {
    Rain_PrepareDraw(TickCounter.load(std::memory_order_relaxed));
}

// A cut's depth is the depth of its row among the view's depth steps.
int32_t Rain_RowDepth(int row) {
    return DepthStep[size_t(row < 0 ? 0 : row >= DEPTH_STEPS ? DEPTH_STEPS - 1 : row)];
}

// Placeholders until the rain and snow layer is written: no cuts, nothing drawn.
void Rain_PrepareDraw(uint32_t) {}
void Rain_DrawCut(const uint8_t*) {}
