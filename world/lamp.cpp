// Hovering lamps.
#include "world/families.h"

// Placeholders until the Lamp family is written.
void LampMove() {}
int LampHit() {
    return 0;
}
void LampRelations(int) {}
int LampInitPhases(int) {
    return 1;
}
int LampInitPhases2(int) {
    return 1;
}
int LampPlace(Object* o, ObjectPlace* place) {
    return Placeholder_ObjPlace(o, place);
}
int LampPlace2(Object*, int) {
    return 1;
}
