// The mushroom enemy.
#include "world/families.h"

// Placeholders until the Mushroom family is written.
void MushroomMove() {}
int MushroomHit() {
    return 0;
}
int MushroomPredict(int32_t ticks, Object* o, int32_t point[3]) {
    return StaticPredict(ticks, o, point);
}
void MushroomRelations(int) {}
int MushroomInitPhases(int) {
    return 1;
}
int MushroomInitPhases2(int) {
    return 1;
}
int MushroomPlace(Object* o, ObjectPlace* place) {
    return Placeholder_ObjPlace(o, place);
}
int MushroomPlace2(Object*, int) {
    return 1;
}
