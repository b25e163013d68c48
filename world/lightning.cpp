// Lightning.
#include "world/families.h"

// Placeholders until the Lightning family is written.
void LightningMove() {}
int LightningHit() {
    return 0;
}
void LightningRelations(int) {}
int LightningInitPhases(int) {
    return 1;
}
int LightningInitPhases2(int) {
    return 1;
}
int LightningPlace(Object* o, ObjectPlace* place) {
    return Placeholder_ObjPlace(o, place);
}
int LightningPlace2(Object*, int) {
    return 1;
}

// Placeholder until lightning bolts are drawn.
void Lightning_AddDraw(Object*) {}
