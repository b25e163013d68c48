// The volcano.
#include "world/families.h"

// Placeholders until the Volcano family is written.
void VolcanoMove() {}
int VolcanoHit() {
    return 0;
}
void VolcanoRelations(int) {}
int VolcanoInitPhases(int) {
    return 1;
}
int VolcanoInitPhases2(int) {
    return 1;
}
int VolcanoPlace(Object* o, ObjectPlace* place) {
    return Placeholder_ObjPlace(o, place);
}
int VolcanoPlace2(Object*, int) {
    return 1;
}
