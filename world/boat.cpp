// Boat enemies.
#include "world/families.h"

// Placeholders until the Boat family is written.
void BoatMove() {}
int BoatHit() {
    return 0;
}
int BoatPredict(int32_t ticks, Object* o, int32_t point[3]) {
    return StaticPredict(ticks, o, point);
}
void BoatRelations(int) {}
int BoatInitPhases(int) {
    return 1;
}
int BoatInitPhases2(int) {
    return 1;
}
int BoatPlace(Object* o, ObjectPlace* place) {
    return Placeholder_ObjPlace(o, place);
}
int BoatPlace2(Object*, int) {
    return 1;
}
