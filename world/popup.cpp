// Pop-up gun enemies.
#include "world/families.h"

// Placeholders until the Popup family is written.
void PopupMove() {}
int PopupHit() {
    return 0;
}
void PopupRelations(int) {}
int PopupInitPhases(int) {
    return 1;
}
int PopupInitPhases2(int) {
    return 1;
}
int PopupPlace(Object* o, ObjectPlace* place) {
    return Placeholder_ObjPlace(o, place);
}
int PopupPlace2(Object*, int) {
    return 1;
}
