// Turret enemies.
#include "world/families.h"

// Placeholders until the Turret family is written.
void TurretMove() {}
int TurretHit() {
    return 0;
}
void TurretRelations(int) {}
int TurretInitPhases(int) {
    return 1;
}
int TurretInitPhases2(int) {
    return 1;
}
int TurretPlace(Object* o, ObjectPlace* place) {
    return Placeholder_ObjPlace(o, place);
}
int TurretPlace2(Object*, int) {
    return 1;
}
