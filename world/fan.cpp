// Fans.
#include "world/families.h"

// Placeholders until the Fan family is written.
void FanMove() {}
int FanHit() {
    return 0;
}
void FanRelations(int) {}
int FanInitPhases(int) {
    return 1;
}
int FanInitPhases2(int) {
    return 1;
}
int FanPlace(Object* o, ObjectPlace* place) {
    return Placeholder_ObjPlace(o, place);
}
int FanPlace2(Object*, int) {
    return 1;
}
