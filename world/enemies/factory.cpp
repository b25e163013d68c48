// The enemy factory: a building drawn as a mesh (as a sprite in a form without meshes) that keeps its
// army supplied with one type of enemy, placing a new one at one of its four doors from time to time
// while the army holds fewer of that type than twice the number the mission placed. Sparks flicker at
// its doors. In a battle it cannot be destroyed and every search passes over it.
#include "world/enemies/factory.h"

#include "base/error.h"
#include "base/gamestate.h"
#include "common/bytes.h"
#include "world/core/camera.h"
#include "world/core/land.h"
#include "world/enemies/enemy.h"
#include "world/shots/shots.h"
#include "world/shots/spark.h"
#include "world/statics/statics.h"

#include <cstring>

const std::array<const char*, FACTORY_PRODUCTS> FactoryProducts = {
    "Bee",     "Karlson", "Mushroom", "Ball",  "Walker",  "Frog",  "Car",
    "Suicide", "AeroA",   "AeroB",    "AeroC", "WalkerB", "FrogB",
};

namespace {

// FactA's parameters: levelling, world size, blast, debris of a hit and of the death.
constexpr int32_t kLevelling = 750;
constexpr int32_t kWorldSize = 600 << 16;
constexpr int32_t kBlastSize = 600;
constexpr int32_t kHitPieceSize = 40;
constexpr int32_t kDeathPieceSize = 210;
constexpr AiRange kPeriod = {1440, 360, 36};
constexpr int32_t kSparkBase = 29;
constexpr int32_t kSparkRange = 68;
constexpr int kPhaseSizeBytes = 18;

int32_t g_blastSound;
int32_t g_bornSound;
int32_t g_mesh;
float g_meshScale;
uint8_t g_sizes[kPhaseSizeBytes];
ObjectPlace g_place; // the line of a produced object

struct FactoryDerived {
    int32_t scale;
    uint8_t light;
    int32_t base, top, bottom, radius;
};
FactoryDerived g_derived;

bool Battle() {
    return WorldSvc.gameState() == GS_BATTLE;
}

int32_t CellOf(const Object& o) {
    return int32_t((uint32_t(o.y >> 16) & LAND_MASK) << 10 | (uint32_t(o.x >> 16) & LAND_MASK));
}

int32_t GroundAt(int32_t cell) {
    return int32_t(LandMap[2 * size_t(cell)]) * HEIGHT_CODE_STEP;
}

// The point 17.8 units from the centre toward door d.
void DoorPoint(const Object& o, int door, int32_t& x, int32_t& y) {
    static constexpr int kDx[4] = {1, 0, -1, 0};
    static constexpr int kDy[4] = {0, 1, 0, -1};
    x = WrapCoord(o.x + kDx[door] * FACTORY_DOOR);
    y = WrapCoord(o.y + kDy[door] * FACTORY_DOOR);
}

void Sparks(Object& o, FactoryArea& a) {
    if (--a.sparkTimer > 0) {
        return;
    }
    a.sparkTimer = kSparkBase + Random() % kSparkRange;
    int32_t x = 0, y = 0;
    DoorPoint(o, Random() % 4, x, y);
    CreateNSparkFa(1, x, y, std::max(LandHeightAt(x, y) + g_derived.base, o.z), 0, 0, 0, 0);
}

// A new enemy of the produced type at a door, facing away from the factory, placed as a mission line
// would be.
void Produce(Object& o, FactoryArea& a) {
    if (--a.productionTimer > 0) {
        return;
    }
    a.productionTimer = AI_GetVal(kPeriod, o.army);
    const int type = FactoryProducedType(a);
    if (CountObjects(o.army, type) >= a.limit) {
        return;
    }
    const int index = AddObject();
    if (index < 0) {
        return;
    }
    const int door = Random() % 4;
    DoorPoint(o, door, a.doorX, a.doorY);
    a.doorX >>= 16;
    a.doorY >>= 16;
    g_place = ObjectPlace{};
    g_place.type = uint8_t(type);
    g_place.role = (o.flags & OF_DESTROY) ? 'D' : 0;
    g_place.army = o.army;
    g_place.flag = 0;
    g_place.guardTag[0] = char(0xFF);
    g_place.guard = NO_OBJECT;
    g_place.x = int16_t(a.doorX);
    g_place.y = int16_t(a.doorY);
    g_place.angle = int16_t(door * 90);
    Object* made = &ObjectsArray[index];
    ObjTypes[type].Place(made, &g_place);
    ObjTypes[type].Place2(made, 0);
    ObjTypes[type].Place2(made, 1);
    MapInsertObject(index);
    CreateNSparkFa(28, a.doorX << 16, a.doorY << 16, made->z, 589950, 242535, 53, 0);
    WorldSvc.soundFX(g_bornSound, ENEMY_SHOT_VOLUME, o.x, o.y, o.z);
}

void Die(int self, Object& o) {
    Statistics(o.flags, o.army, -1);
    if (!Battle() && o.army < DETECT_ARMIES) {
        Detect_DelObj(o.army, self);
    }
    WorldSvc.soundFX(g_blastSound, ENEMY_BLAST_VOLUME, o.x, o.y, o.z);
    CreateExplode(kBlastSize, o.x, o.y, o.z);
    CreateAction_Crater(o.target, 2, CRATER_DIG | CRATER_SOOT, o.x, o.y);
    for (int i = 0; i < 5; i++) {
        const int32_t dx = 8 - (Random() & 15);
        const int32_t dy = 8 - Random() % 16;
        CreateAction_Crater(o.target, 1, CRATER_DIG | CRATER_SOOT, WrapCoord(o.x + (dx << 16)),
                            WrapCoord(o.y + (dy << 16)));
    }
    CreateManyPieces(5, 7, 0, kDeathPieceSize, self, o.target, &o);
    CreateManyPieces(9, 12, 1, kDeathPieceSize, self, o.target, &o);
    CreateManyPieces(5, 8, 2, kDeathPieceSize, self, o.target, &o);
    CreateEnergyBonus(o.type, o.x, o.y, o.z);
    DelObject(CurObjListPos);
    CurObjListPos--;
}

} // namespace

int FactoryProducedType(const FactoryArea& a) {
    if (a.production < 0 || a.production >= FACTORY_PRODUCTS) {
        InternalERROR("Factory production %i", a.production);
    }
    return GetObjTypeByName(FactoryProducts[size_t(a.production)]);
}

void Factory_AddDraw(Object* o) {
    Static_MeshAddDraw(o, g_meshScale, g_mesh);
}

void FactoryRelations(int) {
    Enemy_MarkUsed(ST_SPARKFA, true);
}

// FactA is a mesh where the form draws meshes, and its phase item only lends its size fields;
// elsewhere it is the sprite of that phase item.
int FactoryInitPhases(int type) {
    g_blastSound = WorldSvc.loadSoundByName("ExplodeMesh");
    g_bornSound = WorldSvc.loadSoundByName("EnemyBorn");
    if (type != OT_FACTA) {
        InternalERROR("Factory type %i", type);
    }
    g_mesh = Static_MeshOrSprite(type, "models\\factory.3do", "FactA", Factory_AddDraw);
    std::memcpy(g_sizes, WorldSvc.temporaryReadPhaseSizes(WorldSvc.getOffsetOfPhaseByName("FactA")),
                sizeof g_sizes);
    return 1;
}

int FactoryInitPhases2(int) {
    g_meshScale = Static_MeshScale(g_mesh, kWorldSize);
    FactoryDerived& d = g_derived;
    d.scale = Enemy_Scale(kWorldSize, GetI16(g_sizes));
    d.light = Enemy_Shadow(GetI16(g_sizes + 2), d.scale);
    d.base = Enemy_Length(GetI16(g_sizes + 4), d.scale);
    d.top = Enemy_Length(GetI16(g_sizes + 6), d.scale);
    d.bottom = Enemy_Length(GetI16(g_sizes + 8), d.scale);
    d.radius = Enemy_Length(GetI16(g_sizes + 10), d.scale);
    return 1;
}

int FactoryPlace(Object* o, ObjectPlace* place) {
    FactoryArea& a = FactoryWords(o);
    o->type = place->type;
    o->army = place->army;
    o->flags = Enemy_PlaceFlags(place);
    if (Battle()) {
        o->flags |= OF_DELETED;
    }
    a.subtype = place->type - OT_FACTA;
    o->x = Enemy_PlaceCoord(place->x);
    o->y = Enemy_PlaceCoord(place->y);
    o->heading = 0;
    a.production = place->angle;
    if (a.production < 0 || a.production >= FACTORY_PRODUCTS) {
        ERROR("Factory: unknown production");
    }
    o->energy = uint8_t(ObjTypeMaxEnergy(place->type));
    o->phase = 0;
    o->target = NO_OBJECT;
    a.productionTimer = Random() % kPeriod.to;
    a.sparkTimer = kSparkBase + Random() % kSparkRange;
    o->scale = g_derived.scale;
    o->light = g_derived.light;
    o->radius = g_derived.radius;
    o->top = g_derived.top;
    o->bottom = g_derived.bottom;
    a.cell = CellOf(*o);
    Statistics(o->flags, o->army, 1);
    if (!Battle() && o->army < DETECT_ARMIES) {
        Detect_AddObj(o->army, int(o - ObjectsArray), 1);
    }
    return 1;
}

// The land is levelled under it on the height plane; once the land is complete, its limit is counted.
int FactoryPlace2(Object* o, int pass) {
    FactoryArea& a = FactoryWords(o);
    if (pass == 0) {
        LandElevate(o->x, o->y, kLevelling);
        return 1;
    }
    o->z = GroundAt(a.cell) + g_derived.base;
    o->underWater = o->z + o->top < WaterLevel ? 1 : 0;
    a.limit = 2 * CountObjects(o->army, FactoryProducedType(a));
    if (a.limit == 0) {
        ERROR("Factory: no required objects");
    }
    return 1;
}

void FactoryMove() {
    const int self = CurObjIndex;
    Object& o = ObjectsArray[self];
    FactoryArea& a = FactoryWords(&o);
    if (o.energy == 0) {
        Die(self, o);
        return;
    }
    o.z = GroundAt(a.cell) + g_derived.base;
    o.underWater = o.z + o.top < WaterLevel ? 1 : 0;
    Sparks(o, a);
    Produce(o, a);
}

// No pain: the factory only keeps the last shooter for the debris of its death.
int FactoryHit() {
    const int self = CurObjIndex;
    Object& o = ObjectsArray[self];
    const int32_t damage = HitDamage;
    const int shooter = Enemy_HitShooter();
    const int n = (damage + 8) / 8;
    CreateManyPieces(n, n, 1, kHitPieceSize, self, shooter, &o);
    if (o.energy == 0) {
        return 1;
    }
    o.target = uint8_t(shooter);
    if (damage < o.energy) {
        o.energy = uint8_t(o.energy - damage);
    } else if (!Battle()) {
        o.energy = 0;
        o.flags |= OF_DELETED;
    }
    return 1;
}
