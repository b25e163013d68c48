// Lightning.
#include "world/lightning.h"

#include "world/camera.h"
#include "world/drawlist.h"
#include "world/families.h"

#include <cstdlib>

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

// Placeholder until the Lightning family is written: the strike itself (blast, thunder) is not
// started yet, only the bolt's state moves on.
void Lightning_StartShow(Object* o) {
    ObjArea<LightningArea>(o)->boltState = BOLT_SHOWING;
}

// Taken up on every preparation of the draw lists, whether or not the point is in view: a chosen
// strike point strikes now.
void Lightning_AddDraw(Object* o) {
    LightningArea* a = ObjArea<LightningArea>(o);
    if (a->boltState == BOLT_WAITING) {
        return;
    }
    if (a->boltState == BOLT_CHOSEN) {
        Lightning_StartShow(o);
    }
    int32_t depth = 0;
    int32_t lateral = 0;
    DepthAndLateral(FrameCam, o->x, o->y, depth, lateral);
    if (depth > DRAW_NEAREST && depth <= CamViewFar && std::abs(int64_t(lateral)) <= depth) {
        DrawList_AddBolt(o, depth, lateral);
    }
}
