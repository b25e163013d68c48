// The map marks' kinds: see mapkind.h.
#include "render/shared/mapkind.h"

#include "world/core/objtypes.h"

// Sorts object and soul types into map mark kinds by comparing type numbers, without any state.
int MapKind_Object(int type) {
    return type == OT_EXIT ? MAPKIND_EXIT : MAPKIND_ARMY;
}

int MapKind_Soul(int type, int sparkActive, int noCollision) {
    if (type == ST_SPARKEX) {
        return sparkActive ? MAPKIND_SPARK : MAPKIND_NONE;
    }
    if (noCollision || type < ST_BON_ENERGY) {
        return MAPKIND_NONE;
    }
    if (type == ST_BON_ENERGY) {
        return MAPKIND_ENERGY;
    }
    // Only types above ST_BON_ENERGY get here, so ammunition must be numbered before guns.
    return type <= ST_BON_AMINELAUNCHER ? MAPKIND_AMMO : MAPKIND_GUN;
}
