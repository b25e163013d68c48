// The finish object.
#include "world/families.h"

// Placeholders until the Finish family is written.
void FinishMove() {}
int FinishHit() {
    return 0;
}
void FinishRelations(int) {}
int FinishInitPhases(int) {
    return 1;
}
int FinishInitPhases2(int) {
    return 1;
}
int FinishPlace(Object* o, ObjectPlace* place) {
    return Placeholder_ObjPlace(o, place);
}
int FinishPlace2(Object*, int) {
    return 1;
}
