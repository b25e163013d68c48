// What the static families share: phase sizes at a world size, land cells, the end of a destroyed
// object.
#include "world/statics/statics.h"

#include "base/error.h"
#include "common/bytes.h"
#include "world/core/camera.h"
#include "world/core/cellmap.h"
#include "world/core/land.h"
#include "world/worldsvc.h"

#include <algorithm>

namespace {
// Clamps instead of wrapping, so that an oversized result keeps its sign when cut to 32 bits.
int32_t Saturate(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
} // namespace

StaticPhaseSizes Static_ReadPhaseSizes(const char* name) {
    // The bytes stay valid only until the next read, so all nine sizes are copied out before
    // returning.
    const uint8_t* p = WorldSvc.temporaryReadPhaseSizes(WorldSvc.getOffsetOfPhaseByName(name));
    StaticPhaseSizes out{};
    for (int i = 0; i < 9; i++) {
        out.s[i] = GetI16(p + 2 * i);
    }
    return out;
}

StaticSizes Static_Sizes(const char* phase, const StaticPhaseSizes& sizes, int32_t sizeCm16) {
    if (sizes.s[0] == 0) {
        ERROR("Phase '%s' has a height of 0", phase);
    }
    StaticSizes z{};
    // With 650 cm (42598400 in 16.16) and a height of 100: 85196800 / 100 = 851968, times 1311,
    // shifted by 16, gives 17043.
    z.scale = Saturate(((2 * int64_t(sizeCm16) / sizes.s[0]) * 1311) >> 16);
    // The shift by 17 drops 16 bits more than the offsets below, so the shadow is a whole number:
    // 60 x 17043 >> 17 = 7, while a top of 60 gives 511290 in 16.16.
    z.shadow = Saturate((int64_t(sizes.s[1]) * z.scale) >> 17);
    z.base = Saturate((int64_t(sizes.s[2]) * z.scale) >> 1);
    z.top = Saturate((int64_t(sizes.s[3]) * z.scale) >> 1);
    z.bottom = Saturate((int64_t(sizes.s[4]) * z.scale) >> 1);
    z.radius = Saturate((int64_t(sizes.s[5]) * z.scale) >> 1);
    return z;
}

StaticSizes Static_SizesOf(const char* phase, int32_t sizeCm16) {
    return Static_Sizes(phase, Static_ReadPhaseSizes(phase), sizeCm16);
}

namespace {

bool FormDrawsMeshes() {
    return WorldSvc.meshGet != nullptr && WorldSvc.meshScaleForSize != nullptr &&
           WorldSvc.meshDrawAdd != nullptr;
}

} // namespace

int32_t Static_MeshOrSprite(int type, const char* meshFile, const char* phase, ObjAddDrawFn meshDraw) {
    if (!FormDrawsMeshes()) {
        WorldSvc.addObjectPhaseByName(phase);
        ObjTypes[type].AddDraw = Sprite_AddDraw;
        return NO_MESH;
    }
    ObjTypes[type].AddDraw = meshDraw;
    return WorldSvc.meshGet(meshFile);
}

float Static_MeshScale(int32_t mesh, int32_t sizeCm16) {
    if (mesh == NO_MESH || WorldSvc.meshScaleForSize == nullptr) {
        return 0;
    }
    return WorldSvc.meshScaleForSize(mesh, sizeCm16);
}

void Static_MeshAddDraw(const Object* o, float scale, int32_t mesh) {
    if (o->phase == NO_PHASE || mesh == NO_MESH || WorldSvc.meshDrawAdd == nullptr) {
        return;
    }
    const int32_t position[3] = {o->x, o->y, o->z};
    WorldSvc.meshDrawAdd(position, o->heading, scale, mesh, o->phase);
}

int32_t Static_LandCell(int32_t x, int32_t y) {
    // The shift keeps the sign and the mask wraps it: x = -65536 gives -1, which becomes column
    // 1023.
    return ((x >> 16) & LAND_MASK) + LAND_SIDE * ((y >> 16) & LAND_MASK);
}

int32_t Static_CellHeight(int32_t cell) {
    // Height and colour bytes alternate in the map, hence the factor 2; the mask keeps the cell
    // number inside it.
    return int32_t(LandMap[2 * size_t(cell & (LAND_CELLS - 1))]) * HEIGHT_CODE_STEP;
}

uint8_t Static_UnderWater(int32_t z, int32_t top) {
    return int64_t(z) + top < WaterLevel ? 1 : 0;
}

int Static_HitShooter() {
    return CurSoulIndex >= 0 && CurSoulIndex < SoulCount ? SoulArray[CurSoulIndex].shooter : NO_OBJECT;
}

// Call it at most once in a Move: the position has stepped back, so a second call would take out
// the entry before.
void Static_DeleteCurrent() {
    DelObject(CurObjListPos);
    CurObjListPos--;
}

uint8_t Static_PlaceFlags(const ObjectPlace* place) {
    return uint8_t((place->flag ? OF_MISSION : 0) | (place->role == 'D' ? OF_DESTROY : 0) |
                   (place->role == 'S' ? OF_PROTECT : 0));
}

int32_t Static_Heading(const ObjectPlace* place) {
    // Adding 180, half the divisor, rounds to the nearest step: 2 degrees gives 8372 / 360 = 23,
    // where plain division gives 22.
    return (int32_t(place->angle) * 4096 + 180) / 360;
}
