// The suicide flyer.
#include "world/families.h"

// Placeholders until the Suicide family is written.
void SuicideMove() {}
int SuicideHit() {
    return 0;
}
int SuicidePredict(int32_t ticks, Object* o, int32_t point[3]) {
    return StaticPredict(ticks, o, point);
}
void SuicideRelations(int) {}
int SuicideInitPhases(int) {
    return 1;
}
int SuicideInitPhases2(int) {
    return 1;
}
int SuicidePlace(Object* o, ObjectPlace* place) {
    return Placeholder_ObjPlace(o, place);
}
int SuicidePlace2(Object*, int) {
    return 1;
}
