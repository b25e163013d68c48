// Fire flowers.
#include "world/families.h"

// Placeholders until the Flower family is written.
void FlowerMove() {}
int FlowerHit() {
    return 0;
}
void FlowerRelations(int) {}
int FlowerInitPhases(int) {
    return 1;
}
int FlowerInitPhases2(int) {
    return 1;
}
int FlowerPlace(Object* o, ObjectPlace* place) {
    return Placeholder_ObjPlace(o, place);
}
int FlowerPlace2(Object*, int) {
    return 1;
}
