// Buildings.
#include "world/families.h"

// Placeholders until the Bld family is written.
void BldMove() {}
int BldHit() {
    return 0;
}
void BldRelations(int) {}
int BldInitPhases(int) {
    return 1;
}
int BldInitPhases2(int) {
    return 1;
}
int BldPlace(Object* o, ObjectPlace* place) {
    return Placeholder_ObjPlace(o, place);
}
int BldPlace2(Object*, int) {
    return 1;
}
