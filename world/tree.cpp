// Trees.
#include "world/families.h"

// Placeholders until the Tree family is written.
void TreeMove() {}
int TreeHit() {
    return 0;
}
void TreeRelations(int) {}
int TreeInitPhases(int) {
    return 1;
}
int TreeInitPhases2(int) {
    return 1;
}
int TreePlace(Object* o, ObjectPlace* place) {
    return Placeholder_ObjPlace(o, place);
}
int TreePlace2(Object*, int) {
    return 1;
}
