// The mission exit object family.
#include "world/families.h"

// Placeholders until the Exit family is written.
void ExitMove() {}
int ExitHit() {
    return 0;
}
void ExitRelations(int) {}
int ExitInitPhases(int) {
    return 1;
}
int ExitInitPhases2(int) {
    return 1;
}
int ExitPlace(Object* o, ObjectPlace* place) {
    return Placeholder_ObjPlace(o, place);
}
int ExitPlace2(Object*, int) {
    return 1;
}
