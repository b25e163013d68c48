// The bee enemy.
#include "world/families.h"

// Placeholders until the Bee family is written.
void BeeMove() {}
int BeeHit() {
    return 0;
}
int BeePredict(int32_t ticks, Object* o, int32_t point[3]) {
    return StaticPredict(ticks, o, point);
}
void BeeRelations(int) {}
int BeeInitPhases(int) {
    return 1;
}
int BeeInitPhases2(int) {
    return 1;
}
int BeePlace(Object* o, ObjectPlace* place) {
    return Placeholder_ObjPlace(o, place);
}
int BeePlace2(Object*, int) {
    return 1;
}
