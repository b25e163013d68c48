// Frog enemies.
#include "world/families.h"

// Placeholders until the Frog family is written.
void FrogMove() {}
int FrogHit() {
    return 0;
}
int FrogPredict(int32_t ticks, Object* o, int32_t point[3]) {
    return StaticPredict(ticks, o, point);
}
void FrogRelations(int) {}
int FrogInitPhases(int) {
    return 1;
}
int FrogInitPhases2(int) {
    return 1;
}
int FrogPlace(Object* o, ObjectPlace* place) {
    return Placeholder_ObjPlace(o, place);
}
int FrogPlace2(Object*, int) {
    return 1;
}
