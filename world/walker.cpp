// Walker enemies.
#include "world/families.h"

// Placeholders until the Walker family is written.
void WalkerMove() {}
// The hit is answered with 0, as VolcanoHit does for an object that takes none.
int WalkerHit() {
    return 0;
}
int WalkerPredict(int32_t ticks, Object* o, int32_t point[3]) {
    return StaticPredict(ticks, o, point);
}
void WalkerRelations(int) {}
int WalkerInitPhases(int) {
    return 1;
}
int WalkerInitPhases2(int) {
    return 1;
}
// Placing is left to the shared placeholder, whose result goes back unchanged.
int WalkerPlace(Object* o, ObjectPlace* place) {
    return Placeholder_ObjPlace(o, place);
}
int WalkerPlace2(Object*, int) {
    return 1;
}
