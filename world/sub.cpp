// Submarine enemies.
#include "world/families.h"

// Placeholders until the Sub family is written.
void SubMove() {}
int SubHit() {
    return 0;
}
int SubPredict(int32_t ticks, Object* o, int32_t point[3]) {
    return StaticPredict(ticks, o, point);
}
void SubRelations(int) {}
int SubInitPhases(int) {
    return 1;
}
int SubInitPhases2(int) {
    return 1;
}
int SubPlace(Object* o, ObjectPlace* place) {
    return Placeholder_ObjPlace(o, place);
}
int SubPlace2(Object*, int) {
    return 1;
}
