// The ball enemy.
#include "world/families.h"

// Placeholders until the Ball family is written.
void BallMove() {}
int BallHit() {
    return 0;
}
int BallPredict(int32_t ticks, Object* o, int32_t point[3]) {
    return StaticPredict(ticks, o, point);
}
void BallRelations(int) {}
int BallInitPhases(int) {
    return 1;
}
int BallInitPhases2(int) {
    return 1;
}
int BallPlace(Object* o, ObjectPlace* place) {
    return Placeholder_ObjPlace(o, place);
}
int BallPlace2(Object*, int) {
    return 1;
}
