// Hovering lamps: neutral lights floating above the land and bobbing slowly; a lamp sinking onto
// an object turns upward there. Shot, they shed a piece; destroyed, they burst and leave an energy
// bonus.
#include "world/statics/lamp.h"
#include "common/angles.h"
#include "common/random.h"
#include "world/core/cellmap.h"
#include "world/shots/debris.h"
#include "world/shots/effects.h"
#include "world/shots/shots.h"
#include "world/statics/bonus.h"
#include "world/statics/statics.h"
#include "world/worldsvc.h"

namespace {

// Moves a lamp on a sine curve around a hover height above its land cell, and breaks it up once
// its energy is gone. LampPlace copies the shared g_sizes, which LampInitPhases2 must have filled,
// and LampPlace2 then sets the height. LampHit records the damage and the shooter; LampMove finds
// the zero energy when it next runs and calls Destroyed, which deletes the object.
constexpr int32_t kSizeCm16 = 200 << 16;
constexpr int32_t kHover = 917700;     // 700 cm
constexpr int32_t kAmplitude = 131100; // 100 cm
constexpr int kBobStep = 24;
constexpr uint8_t kLight = 248; // a flash of strength 120
constexpr int32_t kBlast = 260;
constexpr int32_t kDeathPiece = 70;
constexpr int32_t kHitPiece = 38;

// bob is an angle from 0 to 4095 for a full turn, highest at 1024 and lowest at 3072.
struct LampArea {
    int32_t cell;
    int32_t baseHeight;
    int32_t bob;
};

StaticSizes g_sizes;
int32_t g_explodeMesh;

LampArea* Area(Object* o) {
    return ObjArea<LampArea>(o);
}

// The product needs 64 bits: 131100 times a full sine of 65536 is far beyond the 32-bit range.
int32_t BobHeight(int32_t base, int bob) {
    return base + int32_t((int64_t(kAmplitude) * Sin(bob)) >> 16);
}

// o->target still holds the shooter stored by LampHit, which the pieces are given. The deletion
// comes last because the calls before it use the object.
void Destroyed(Object* o) {
    PlaySoundAt(g_explodeMesh, 104, o->x, o->y, o->z);
    CreateExplode(kBlast, o->x, o->y, o->z);
    CreateManyPieces(5, 7, 1, kDeathPiece, CurObjIndex, o->target, o);
    CreateManyPieces(4, 6, 0, kDeathPiece, CurObjIndex, o->target, o);
    CreateManyPieces(1, 2, 2, kDeathPiece, CurObjIndex, o->target, o);
    CreateEnergyBonus(o->type, o->x, o->y, o->z);
    Static_DeleteCurrent();
}

} // namespace

void LampRelations(int) {
    MarkUsedSoulObjType(ST_PIECE);
    MarkUsedSoulObjType(ST_EXPLODE);
    MarkUsedSoulObjType(ST_FIRST_BONUS);
}

int LampInitPhases(int) {
    g_explodeMesh = WorldSvc.loadSoundByName("ExplodeMesh");
    WorldSvc.addObjectPhaseByName("Lamp");
    return 1;
}

int LampInitPhases2(int) {
    g_sizes = Static_SizesOf("Lamp", kSizeCm16);
    return 1;
}

int LampPlace(Object* o, ObjectPlace* place) {
    LampArea* a = Area(o);
    o->army = NO_ARMY;
    o->type = OT_LAMP;
    o->flags = OF_DELETED;
    o->target = NO_OBJECT;
    o->phase = 0;
    o->energy = uint8_t(ObjTypeMaxEnergy(OT_LAMP));
    o->x = int32_t((uint32_t(place->x) << 16) & 0x3FFFFFF);
    o->y = int32_t((uint32_t(place->y) << 16) & 0x3FFFFFF);
    a->cell = Static_LandCell(o->x, o->y);
    o->light = kLight;
    o->heading = Random() & 4095;
    o->radius = g_sizes.radius;
    o->top = g_sizes.top;
    o->bottom = g_sizes.bottom;
    o->scale = g_sizes.scale;
    return 1;
}

int LampPlace2(Object* o, int pass) {
    if (pass != 1) {
        return 1;
    }
    LampArea* a = Area(o);
    a->baseHeight = Static_CellHeight(a->cell) + kHover;
    // A random start keeps the lamps from bobbing in unison.
    a->bob = Random() & 4095;
    o->z = BobHeight(a->baseHeight, a->bob);
    o->underWater = Static_UnderWater(o->z, o->top);
    return 1;
}

void LampMove() {
    Object* o = &ObjectsArray[CurObjIndex];
    if (o->energy == 0) {
        Destroyed(o);
        return;
    }
    LampArea* a = Area(o);
    // Taken anew on each tick so the lamp follows changes in the land below. At 24 units a tick, a
    // full bob takes about 171 ticks.
    a->baseHeight = Static_CellHeight(a->cell) + kHover;
    a->bob = (a->bob + kBobStep) & 4095;
    int32_t z = BobHeight(a->baseHeight, a->bob);
    // Only the sinking half of the bob turns back on an object below; rising, the lamp goes on.
    if (AnybodyHere(o->x, o->y, z, CurObjIndex) && a->bob > 1024 && a->bob < 3072) {
        // Mirrors the angle about the top of the curve, where the sine is the same but rising.
        // 1500 becomes 548, and 2500 becomes -452, masked to 3644, so the lamp reverses without a
        // jump in height.
        a->bob = (2048 - a->bob) & 4095;
        z = BobHeight(a->baseHeight, a->bob);
    }
    o->z = z;
    o->underWater = Static_UnderWater(o->z, o->top);
}

int LampHit() {
    Object* o = &ObjectsArray[CurObjIndex];
    const int32_t d = HitDamage;
    const int shooter = Static_HitShooter();
    // Comes before the energy test, so even a lamp already at zero sheds a piece.
    CreateManyPieces(1, 1, 1, kHitPiece, CurObjIndex, shooter, o);
    if (o->energy == 0) {
        return 1;
    }
    if (d < o->energy) {
        o->energy = uint8_t(o->energy - d);
    } else {
        o->energy = 0;
        o->flags |= OF_DELETED;
    }
    o->target = uint8_t(shooter);
    return 1;
}
