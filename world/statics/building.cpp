// Buildings: seven still types on levelled ground that shed debris when hit and, destroyed,
// explode with a crater, debris and an energy bonus; the energy station turns, smokes and hums,
// the barrel spins (both meshes, like the depot, where the form draws meshes; sprites elsewhere).
#include "world/statics/building.h"
#include "base/gamestate.h"
#include "common/random.h"
#include "world/core/cellmap.h"
#include "world/core/detect.h"
#include "world/core/land.h"
#include "world/core/targeting.h"
#include "world/shots/crater.h"
#include "world/shots/debris.h"
#include "world/shots/effects.h"
#include "world/shots/shots.h"
#include "world/shots/spark.h"
#include "world/statics/bonus.h"
#include "world/statics/statics.h"
#include "world/worldsvc.h"

#include <array>
#include <cstddef>
#include <cstdio>

// Runs the seven building types from loading to destruction. BldInitPhases and BldInitPhases2 fill
// one g_kinds entry per subtype, BldPlace copies sizes from it into the object, and BldPlace2
// levels the ground and then stands the building on it. BldHit only lowers the energy and records
// the shooter; BldMove finds the zero energy and carries out the destruction, so debris, crater
// and bonus are made there and not inside the hit. The object's own words live in BldArea, while
// meshes, scales and sound presets are shared through g_kinds.
void EnergySt_AddDraw(Object* o);
void Depot_AddDraw(Object* o);
void Barrel_AddDraw(Object* o);

namespace {

constexpr int kSubtypes = OT_BLD_G - OT_BLD_A + 1;
// Subtypes from here on have a mesh and a draw function; subtype - kFirstMesh indexes both
// kMeshFiles and kMeshDraws, so the two arrays must keep the same order.
constexpr int kFirstMesh = 4;
constexpr int kStation = 4;
constexpr int kBarrel = 6;
constexpr int kLevelling = 500;
constexpr int kStationLight = 228; // a flash of strength 100
constexpr int kBldALight = 243;    // a flash of strength 115

// One row per subtype, in the order of the types from OT_BLD_A. blast goes to CreateExplode,
// hitPiece to the debris of each hit and deathPiece to the debris of the destruction.
struct BldParams {
    int32_t sizeCm; // whole centimetres (the record's 16.16 value without its fraction)
    int32_t blast;
    int32_t hitPiece;
    int32_t deathPiece;
};
constexpr std::array<BldParams, kSubtypes> kParams = {{
    {550, 500, 40, 180},
    {450, 440, 40, 165},
    {360, 360, 40, 110},
    {360, 360, 40, 110},
    {500, 500, 41, 170},
    {450, 430, 41, 165},
    {500, 500, 41, 175},
}};
constexpr std::array<const char*, 3> kMeshFiles = {"models\\energyst.3do", "models\\depot.3do",
                                                   "models\\barrel.3do"};
constexpr std::array<ObjAddDrawFn, 3> kMeshDraws = {EnergySt_AddDraw, Depot_AddDraw, Barrel_AddDraw};

// Laid over the object's module area. loopSound must stay the fourth word, at byte 12, because the
// family table gives that offset to code outside this module.
struct BldArea {
    int32_t cell;
    int32_t subtype;
    int32_t smokeTimer;
    int32_t loopSound;
};
static_assert(offsetof(BldArea, loopSound) == BLD_SOUND_WORD);

// mesh and meshScale are set only for subtypes 4 to 6; the others leave them at zero.
struct BldKind {
    int32_t loopPreset;
    StaticPhaseSizes phaseSizes;
    StaticSizes sizes;
    int32_t mesh;
    float meshScale;
};
std::array<BldKind, kSubtypes> g_kinds;
int32_t g_explodeMesh;
int32_t g_smokeLow, g_smokeHigh;

BldArea* Area(Object* o) {
    return ObjArea<BldArea>(o);
}

int Subtype(int type) {
    return type - OT_BLD_A;
}

// Subtype 4 gives "Bld_E": five characters and the terminator, which fit the eight bytes.
std::array<char, 8> PhaseName(int subtype) {
    std::array<char, 8> name{};
    std::snprintf(name.data(), name.size(), "Bld_%c", 'A' + subtype);
    return name;
}

bool Battle() {
    return WorldSvc.gameState() == GS_BATTLE;
}

// The land height is read again through the stored cell on each call, so a building follows ground
// that changes under it. z must be set first, as the water test uses it.
void StandOnLand(Object* o, const BldArea* a) {
    o->z = Static_CellHeight(a->cell) + g_kinds[size_t(a->subtype)].sizes.base;
    o->underWater = Static_UnderWater(o->z, o->top);
}

void MeshAddDraw(Object* o) {
    const BldKind& k = g_kinds[size_t(Area(o)->subtype)];
    Static_MeshAddDraw(o, k.meshScale, k.mesh);
}

// Runs from BldMove with CurObjIndex on this object. o->target still holds the shooter of the last
// hit that counted and is handed to the crater and the debris. The deletion comes last because
// each step before it reads the object.
void Destroyed(Object* o) {
    BldArea* a = Area(o);
    const int subtype = a->subtype;
    const BldParams& p = kParams[size_t(subtype)];
    // The sound was started with the address of o->x, so it has to end before the object goes.
    if (a->loopSound != 0) {
        WorldSvc.delCyclicSoundFX(a->loopSound);
        a->loopSound = 0;
    }
    // Balances the +1 counted in BldPlace; the detection entry below is removed under the same
    // condition it was added.
    Statistics(o->flags, o->army, -1);
    if (!Battle() && o->army < DETECT_ARMIES) {
        Detect_DelObj(o->army, CurObjIndex);
    }
    PlaySoundAt(g_explodeMesh, 104, o->x, o->y, o->z);
    CreateExplode(p.blast, o->x, o->y, o->z);
    CreateAction_Crater(o->target, subtype == kStation ? 2 : 1, 5, o->x, o->y);
    // Subtypes 1 to 3 shed mainly kind 0 pieces and a few of kind 1, the others kind 1 only;
    // BldHit makes the same split.
    if (subtype >= 1 && subtype <= 3) {
        CreateManyPieces(5, 7, 0, p.deathPiece, CurObjIndex, o->target, o);
        CreateManyPieces(2, 4, 1, p.deathPiece, CurObjIndex, o->target, o);
    } else {
        CreateManyPieces(9, 11, 1, p.deathPiece, CurObjIndex, o->target, o);
    }
    CreateManyPieces(2, 3, 2, p.deathPiece, CurObjIndex, o->target, o);
    CreateEnergyBonus(o->type, o->x, o->y, o->z);
    Static_DeleteCurrent();
}

} // namespace

void EnergySt_AddDraw(Object* o) {
    MeshAddDraw(o);
}
void Depot_AddDraw(Object* o) {
    MeshAddDraw(o);
}
void Barrel_AddDraw(Object* o) {
    MeshAddDraw(o);
}

// Marks the soul types this family creates. Sparks are needed by the station alone, as BldMove
// returns before the smoke for the other subtypes.
void BldRelations(int type) {
    MarkUsedSoulObjType(ST_PIECE);
    MarkUsedSoulObjType(ST_EXPLODE);
    MarkUsedSoulObjType(ST_FIRST_BONUS);
    MarkUsedSoulObjType(ST_ACTION);
    if (Subtype(type) == kStation) {
        MarkUsedSoulObjType(ST_SPARKFA);
    }
}

int BldInitPhases(int type) {
    const int subtype = Subtype(type);
    BldKind& k = g_kinds[size_t(subtype)];
    g_explodeMesh = WorldSvc.loadSoundByName("ExplodeMesh");
    // A zero preset tells BldPlace2 to start no sound.
    k.loopPreset = subtype == kStation ? WorldSvc.loadSoundByName("BLD04") : 0;
    const std::array<char, 8> name = PhaseName(subtype);
    if (subtype < kFirstMesh) {
        WorldSvc.addObjectPhaseByName(name.data());
        return 1;
    }
    const size_t m = size_t(subtype - kFirstMesh);
    k.mesh = Static_MeshOrSprite(type, kMeshFiles[m], name.data(), kMeshDraws[m]);
    k.phaseSizes = Static_ReadPhaseSizes(name.data());
    return 1;
}

// Must run after BldInitPhases: subtypes 4 to 6 use the mesh and the phase sizes stored there,
// while subtypes 0 to 3 read their phase sizes only now.
int BldInitPhases2(int type) {
    const int subtype = Subtype(type);
    BldKind& k = g_kinds[size_t(subtype)];
    const std::array<char, 8> name = PhaseName(subtype);
    if (subtype < kFirstMesh) {
        k.phaseSizes = Static_ReadPhaseSizes(name.data());
    }
    // Centimetres to 16.16: 550 becomes 36044800.
    const int32_t size = kParams[size_t(subtype)].sizeCm << 16;
    k.sizes = Static_Sizes(name.data(), k.phaseSizes, size);
    if (subtype >= kFirstMesh) {
        k.meshScale = Static_MeshScale(k.mesh, size);
    }
    g_smokeLow = g_smokeHigh = 0;
    return 1;
}

// Needs the sizes from BldInitPhases2. z and underWater are left for pass 1 of BldPlace2, when the
// ground has been levelled.
int BldPlace(Object* o, ObjectPlace* place) {
    const int subtype = Subtype(place->type);
    const StaticSizes& s = g_kinds[size_t(subtype)].sizes;
    BldArea* a = Area(o);
    o->type = place->type;
    o->army = place->army;
    o->flags = Static_PlaceFlags(place);
    if (Battle()) {
        o->flags |= OF_DELETED;
    }
    a->subtype = subtype;
    // Shifting as unsigned keeps a large or negative coordinate from overflowing a signed value.
    o->x = int32_t(uint32_t(place->x) << 16);
    o->y = int32_t(uint32_t(place->y) << 16);
    o->heading = Static_Heading(place);
    o->energy = uint8_t(ObjTypeMaxEnergy(place->type));
    o->phase = 0;
    o->target = NO_OBJECT;
    // 7 to 13 moves until the first puff, so several stations do not smoke in step.
    a->smokeTimer = Random() % 7 + 7;
    a->loopSound = 0;
    o->scale = s.scale;
    o->light = uint8_t(subtype == 0 ? kBldALight : subtype == kStation ? kStationLight : s.shadow);
    o->radius = s.radius;
    o->top = s.top;
    o->bottom = s.bottom;
    a->cell = Static_LandCell(o->x, o->y);
    Statistics(o->flags, o->army, 1);
    if (!Battle() && o->army < DETECT_ARMIES) {
        // The index comes from the pointer, since this handler is given the object and does not
        // rely on CurObjIndex.
        Detect_AddObj(o->army, int(o - ObjectsArray), 1);
    }
    return 1;
}

// Pass 0 changes the land and pass 1 reads it. Taking the height before the levelling would leave
// the building at the old ground level. Other passes do nothing.
int BldPlace2(Object* o, int pass) {
    BldArea* a = Area(o);
    if (pass == 0) {
        LandElevate(o->x, o->y, kLevelling);
        return 1;
    }
    if (pass != 1) {
        return 1;
    }
    StandOnLand(o, a);
    const int32_t preset = g_kinds[size_t(a->subtype)].loopPreset;
    a->loopSound = preset != 0 ? WorldSvc.addCyclicSoundFX(preset, &o->x) : 0;
    return 1;
}

void BldMove() {
    Object* o = &ObjectsArray[CurObjIndex];
    if (o->energy == 0) {
        Destroyed(o);
        return;
    }
    BldArea* a = Area(o);
    if (a->subtype == kStation) {
        // Headings are 12-bit angles, so the mask wraps 4095 + 1 to 0. The station takes 4096
        // moves for a full turn, the barrel about 410.
        o->heading = (o->heading + 1) & 4095;
    } else if (a->subtype == kBarrel) {
        o->heading = (o->heading + 10) & 4095;
    }
    StandOnLand(o, a);
    if (a->subtype != kStation) {
        return;
    }
    // A timer of 7 returns six times and smokes on the seventh move.
    if (--a->smokeTimer > 0) {
        return;
    }
    a->smokeTimer = Random() % 7 + 7;
    const int32_t s = fwRandInRanges(g_smokeLow, g_smokeHigh);
    // The smoke starts a twelfth of the building's top height above its top.
    CreateNSparkFa(1, o->x, o->y, o->z + o->top + o->top / 12, 5244, 13110, 0, s);
}

int BldHit() {
    Object* o = &ObjectsArray[CurObjIndex];
    const BldArea* a = Area(o);
    const int32_t d = HitDamage;
    const int shooter = Static_HitShooter();
    // At least one piece, and one more for each full 8 points: damage 7 gives 1, 8 gives 2, 20
    // gives 3.
    const int n = (d + 8) / 8;
    const int kind = a->subtype >= 1 && a->subtype <= 3 ? 0 : 1;
    CreateManyPieces(n, n, kind, kParams[size_t(a->subtype)].hitPiece, CurObjIndex, shooter, o);
    // A building already at zero still sheds pieces, but keeps the shooter that destroyed it.
    if (o->energy == 0) {
        return 1;
    }
    o->target = uint8_t(shooter);
    // The comparison keeps the 8-bit energy from wrapping: at energy 50, damage 49 leaves 1, while
    // damage 50 or more takes the other branch and sets 0.
    if (d < o->energy) {
        o->energy = uint8_t(o->energy - d);
    } else {
        o->energy = 0;
        o->flags |= OF_DELETED;
    }
    return 1;
}
