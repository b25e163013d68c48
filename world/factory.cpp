// The enemy factory.
#include "world/families.h"

// Placeholders until the Factory family is written.
void FactoryMove() {}
int FactoryHit() {
    return 0;
}
void FactoryRelations(int) {}
int FactoryInitPhases(int) {
    return 1;
}
int FactoryInitPhases2(int) {
    return 1;
}
int FactoryPlace(Object* o, ObjectPlace* place) {
    return Placeholder_ObjPlace(o, place);
}
int FactoryPlace2(Object*, int) {
    return 1;
}
