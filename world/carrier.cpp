// Carrier enemies and the navigation points they follow.
#include "world/carrier.h"
#include "world/families.h"

#include "shell/base/error.h"

// Navigate lines never become objects: placement takes them out as route points.
void NavigateMove() {
    InternalERROR("navi");
}
int NavigateHit() {
    InternalERROR("navi");
}
void NavigateRelations(int) {}
int NavigateInitPhases(int) {
    return 1;
}
int NavigateInitPhases2(int) {
    return 1;
}
int NavigatePlace(Object*, ObjectPlace*) {
    InternalERROR("navi");
}
int NavigatePlace2(Object*, int) {
    InternalERROR("navi");
}

// Placeholders until the Carrier family is written.
void CarrierMove() {}
int CarrierHit() {
    return 0;
}
int CarrierPredict(int32_t ticks, Object* o, int32_t point[3]) {
    return StaticPredict(ticks, o, point);
}
void CarrierRelations(int) {}
int CarrierInitPhases(int) {
    return 1;
}
int CarrierInitPhases2(int) {
    return 1;
}
int CarrierPlace(Object* o, ObjectPlace* place) {
    return Placeholder_ObjPlace(o, place);
}
int CarrierPlace2(Object*, int) {
    return 1;
}

// Placeholders of the navigation table until the carrier module is written.
void ResetNaviPoints() {}
void AddNaviPoint(const ObjectPlace*) {}
void ActiviseNaviPoints() {}
