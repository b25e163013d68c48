// The Karlson enemy.
#include "world/families.h"

// Placeholders until the Karlson family is written.
void KarlsonMove() {}
int KarlsonHit() {
    return 0;
}
int KarlsonPredict(int32_t ticks, Object* o, int32_t point[3]) {
    return StaticPredict(ticks, o, point);
}
void KarlsonRelations(int) {}
int KarlsonInitPhases(int) {
    return 1;
}
int KarlsonInitPhases2(int) {
    return 1;
}
int KarlsonPlace(Object* o, ObjectPlace* place) {
    return Placeholder_ObjPlace(o, place);
}
int KarlsonPlace2(Object*, int) {
    return 1;
}
