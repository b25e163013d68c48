// Fans: spinning three-frame sprites on levelled ground with a looping hum; hit, they shed
// debris, destroyed they explode with a crater, debris and an energy bonus.
#include "world/statics/fan.h"
#include "common/random.h"
#include "world/core/cellmap.h"
#include "world/core/detect.h"
#include "world/core/land.h"
#include "world/shots/crater.h"
#include "world/shots/debris.h"
#include "world/shots/effects.h"
#include "world/shots/shots.h"
#include "world/statics/bonus.h"
#include "world/statics/statics.h"
#include "world/worldsvc.h"

#include <array>
#include <cstddef>
#include <cstdio>

namespace {

// Keeps the fans spinning, humming and standing on their ground until their energy is gone. The
// two InitPhases handlers load frames, sound and sizes into g_kinds, FanPlace copies the sizes
// into the object, and FanPlace2 levels the land before setting the height. FanHit takes energy
// away and notes the shooter, and FanMove does the destruction when it next finds the energy at
// zero.
constexpr int kSubtypes = OT_FAN_C - OT_FAN_A + 1;
constexpr int kFrames = 3;
constexpr int kFramePeriod = 4;
constexpr int kLevelling = 550;
constexpr int32_t kHitPiece = 40;

struct FanParams {
    int32_t sizeCm;
    int32_t blast;
    int32_t deathPiece;
};
// Rows follow the types from OT_FAN_A: size in whole centimetres, strength passed to
// CreateExplode, piece value for the final debris.
constexpr std::array<FanParams, kSubtypes> kParams = {{{730, 600, 210}, {730, 600, 210}, {610, 530, 210}}};

// loopSound has to stay at the offset the family table gives out; the assertion below stops the
// build if the fields are reordered.
struct FanArea {
    int32_t cell;
    int32_t frameTimer;
    int32_t subtype;
    int32_t loopSound;
};
static_assert(offsetof(FanArea, loopSound) == FAN_SOUND_WORD);

struct FanKind {
    int32_t loopPreset;
    StaticSizes sizes;
};
std::array<FanKind, kSubtypes> g_kinds;
int32_t g_explodeMesh;

FanArea* Area(Object* o) {
    return ObjArea<FanArea>(o);
}

int Subtype(int type) {
    return type - OT_FAN_A;
}

// FanMove calls this only when the frame changes, so a fan follows changed ground every fourth
// move.
void StandOnLand(Object* o, const FanArea* a) {
    o->z = Static_CellHeight(a->cell) + g_kinds[size_t(a->subtype)].sizes.base;
    o->underWater = Static_UnderWater(o->z, o->top);
}

// Undoes what placing did (sound, statistics, detection entry), then creates the effects in the
// shooter's name from o->target. The object is read throughout, so its deletion must stay last.
void Destroyed(Object* o) {
    FanArea* a = Area(o);
    const FanParams& p = kParams[size_t(a->subtype)];
    if (a->loopSound != 0) {
        WorldSvc.delCyclicSoundFX(a->loopSound);
        a->loopSound = 0;
    }
    Statistics(o->flags, o->army, -1);
    // The same army test as in FanPlace, so only a fan that was added to detection is taken out.
    if (o->army < DETECT_ARMIES) {
        Detect_DelObj(o->army, CurObjIndex);
    }
    PlaySoundAt(g_explodeMesh, 104, o->x, o->y, o->z);
    CreateExplode(p.blast, o->x, o->y, o->z);
    CreateAction_Crater(o->target, 1, 5, o->x, o->y);
    CreateManyPieces(6, 9, 0, p.deathPiece, CurObjIndex, o->target, o);
    CreateManyPieces(4, 6, 1, p.deathPiece, CurObjIndex, o->target, o);
    CreateManyPieces(1, 2, 2, p.deathPiece, CurObjIndex, o->target, o);
    CreateEnergyBonus(o->type, o->x, o->y, o->z);
    Static_DeleteCurrent();
}

} // namespace

void FanRelations(int) {
    MarkUsedSoulObjType(ST_PIECE);
    MarkUsedSoulObjType(ST_EXPLODE);
    MarkUsedSoulObjType(ST_FIRST_BONUS);
    MarkUsedSoulObjType(ST_ACTION);
}

int FanInitPhases(int type) {
    char pattern[12];
    // The doubled percent sign leaves a %i in the result: the first type gives "Fan_A_%i", which
    // is then filled with frame numbers 1 to 3.
    std::snprintf(pattern, sizeof pattern, "Fan_%c_%%i", 'A' + Subtype(type));
    g_explodeMesh = WorldSvc.loadSoundByName("ExplodeMesh");
    g_kinds[size_t(Subtype(type))].loopPreset = WorldSvc.loadSoundByName("FAN01");
    WorldSvc.multAddObjectPhaseByName(pattern, 1, kFrames);
    return 1;
}

int FanInitPhases2(int type) {
    const int subtype = Subtype(type);
    char first[12];
    std::snprintf(first, sizeof first, "Fan_%c_1", 'A' + subtype);
    // The first frame's sizes serve all three frames, so the box and scale do not change as the
    // fan spins.
    g_kinds[size_t(subtype)].sizes = Static_SizesOf(first, kParams[size_t(subtype)].sizeCm << 16);
    return 1;
}

// Relies on the sizes from FanInitPhases2 and leaves z unset until pass 1 of FanPlace2.
int FanPlace(Object* o, ObjectPlace* place) {
    const int subtype = Subtype(place->type);
    const StaticSizes& s = g_kinds[size_t(subtype)].sizes;
    FanArea* a = Area(o);
    o->type = place->type;
    o->army = place->army;
    o->flags = Static_PlaceFlags(place);
    a->subtype = subtype;
    o->x = int32_t(uint32_t(place->x) << 16);
    o->y = int32_t(uint32_t(place->y) << 16);
    o->heading = Static_Heading(place);
    o->energy = uint8_t(ObjTypeMaxEnergy(place->type));
    // A random frame and a random timer keep fans placed together from spinning in step. A timer
    // of 0 or 1 changes the frame on the first move.
    o->phase = uint8_t(Random() % kFrames);
    a->frameTimer = Random() % 5;
    a->loopSound = 0;
    o->target = NO_OBJECT;
    o->scale = s.scale;
    o->light = uint8_t(s.shadow);
    o->radius = s.radius;
    o->top = s.top;
    o->bottom = s.bottom;
    a->cell = Static_LandCell(o->x, o->y);
    Statistics(o->flags, o->army, 1);
    if (o->army < DETECT_ARMIES) {
        Detect_AddObj(o->army, int(o - ObjectsArray), 1);
    }
    return 1;
}

// The land is levelled in pass 0 and its height read in pass 1, so the fan stands on the finished
// ground.
int FanPlace2(Object* o, int pass) {
    FanArea* a = Area(o);
    if (pass == 0) {
        LandElevate(o->x, o->y, kLevelling);
        return 1;
    }
    if (pass != 1) {
        return 1;
    }
    StandOnLand(o, a);
    a->loopSound = WorldSvc.addCyclicSoundFX(g_kinds[size_t(a->subtype)].loopPreset, &o->x);
    return 1;
}

void FanMove() {
    Object* o = &ObjectsArray[CurObjIndex];
    // Tested before the frame timer, so destruction does not wait for the next frame change.
    if (o->energy == 0) {
        Destroyed(o);
        return;
    }
    FanArea* a = Area(o);
    if (--a->frameTimer > 0) {
        return;
    }
    // Frames run 0, 1, 2 and back to 0, each shown for four moves.
    o->phase = uint8_t(o->phase + 1 < kFrames ? o->phase + 1 : 0);
    a->frameTimer = kFramePeriod;
    StandOnLand(o, a);
}

int FanHit() {
    Object* o = &ObjectsArray[CurObjIndex];
    const int32_t d = HitDamage;
    const int shooter = Static_HitShooter();
    // Never zero pieces for a hit without damage: 0 gives 1, and 30 gives 4.
    const int n = (d + 8) / 8;
    CreateManyPieces(n, n, 0, kHitPiece, CurObjIndex, shooter, o);
    // A later hit on a destroyed fan must not replace the shooter that gets the crater and debris.
    if (o->energy == 0) {
        return 1;
    }
    o->target = uint8_t(shooter);
    // Energy 20 with damage 30 goes to the other branch and becomes 0; subtracting would wrap the
    // 8-bit value to 246.
    if (d < o->energy) {
        o->energy = uint8_t(o->energy - d);
    } else {
        o->energy = 0;
        o->flags |= OF_DELETED;
    }
    return 1;
}
