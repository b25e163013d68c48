// Aircraft enemies.
#include "world/families.h"

// Placeholders until the Aero family is written.
void AeroMove() {}
int AeroHit() {
    return 0;
}
int AeroPredict(int32_t ticks, Object* o, int32_t point[3]) {
    return StaticPredict(ticks, o, point);
}
void AeroRelations(int) {}
int AeroInitPhases(int) {
    return 1;
}
int AeroInitPhases2(int) {
    return 1;
}
int AeroPlace(Object* o, ObjectPlace* place) {
    return Placeholder_ObjPlace(o, place);
}
int AeroPlace2(Object*, int) {
    return 1;
}
