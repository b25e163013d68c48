// Tank enemies.
#include "world/families.h"

// Placeholders until the Tank family is written.
void TankMove() {}
int TankHit() {
    return 0;
}
int TankPredict(int32_t ticks, Object* o, int32_t point[3]) {
    return StaticPredict(ticks, o, point);
}
void TankRelations(int) {}
int TankInitPhases(int) {
    return 1;
}
int TankInitPhases2(int) {
    return 1;
}
int TankPlace(Object* o, ObjectPlace* place) {
    return Placeholder_ObjPlace(o, place);
}
int TankPlace2(Object*, int) {
    return 1;
}
