// Rain and snow (the droppings layer).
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

// Placeholder until the rain and snow layer is drawn.
void Droppings_AddDraw(Object*) {}
