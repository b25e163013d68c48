// The car enemy.
#include "world/families.h"

// Placeholders until the Car family is written.
void CarMove() {}
int CarHit() {
    return 0;
}
int CarPredict(int32_t ticks, Object* o, int32_t point[3]) {
    return StaticPredict(ticks, o, point);
}
void CarRelations(int) {}
int CarInitPhases(int) {
    return 1;
}
int CarInitPhases2(int) {
    return 1;
}
int CarPlace(Object* o, ObjectPlace* place) {
    return Placeholder_ObjPlace(o, place);
}
int CarPlace2(Object*, int) {
    return 1;
}
