// The mushroom enemy: a small flying machine that hovers over land and water at a changing height,
// circles and strafes, and keeps its nose on its target while it flies past it, firing bursts of
// machine-gun bullets.
#include "world/enemies/mushroom.h"
#include "world/core/camera.h"
#include "world/core/land.h"
#include "world/enemies/enemy.h"
#include "world/shots/projectile.h"
#include "world/shots/shots.h"

namespace {

constexpr int32_t F(int32_t v) {
    return v << 16;
}

constexpr EnemyParams kParams = {F(200), 260, 42, 110, F(700), F(200), F(350)};
constexpr EnemyBurst kBurst = {{2, 7, 1}, 10, 7, {180, 65, 8}};
constexpr EnemyWeapon kWeapon = {Bullet_TravelTime, CreateBullet};

// The heading is its own while it has a target (facing below): no swing while firing.
constexpr EnemyBehaviour kBehaviour = {
    .modes = {{80, 20, 0}, {25, 70, 5}, {5, 50, 45}},
    .manoeuvres = {{10, 30, 60, 0, 0, 0, 0}, {5, 20, 65, 0, 5, 5, 0}, {0, 15, 45, 15, 15, 5, 5}},
    .turnSteps = {8, 18, 32, 45, 63, 77, 96, 125},
    .turnRate = 50,
    .modeChangeAbove = 230,
    .idleTime = 90,
    .guardNeedsLuck = false,
    .guardDistance = 100,
    .guardTimer = 35,
    .manoeuvreBase = 31,
    .manoeuvreRange = 175,
    .aimRate = 0,
    .aimThreshold = 256,
};

constexpr EnemyFlight kFlight = {
    .lookAhead = 25, .nearDivisor = 8, .riseLimit = 22, .fallLimit = 22, .diveLimit = 2};

constexpr EnemyDeath kDeath = {.debris = {{{3, 4}, {4, 6}, {1, 1}}}, .crater = false};

constexpr int32_t kCruiseBaseCm = 190, kCruiseRangeCm = 500;
constexpr int32_t kLeast = 105 * 1311;
static_assert(kLeast == 137655);

// Facing the target: outside a dead zone of 128 either side, 31 a tick.
constexpr int kFaceDeadZone = 128;
constexpr int kFaceRate = 31;

EnemyTables g_tables;
EnemyDerived g_derived;
int32_t g_shotSound;
int32_t g_engineSound;
int32_t g_blastSound;

int32_t CruiseHeight() {
    return g_derived.floatOffset + (kCruiseBaseCm + Random() % kCruiseRangeCm) * 1311;
}

void SetUnderWater(Object& o) {
    o.underWater = o.z + o.top < WaterLevel ? 1 : 0;
}

// With a target the heading is left to the facing; only the wanted heading follows a steady turn.
void Steer(Object& o, MushroomArea& a) {
    if (a.alert == ALERT_NONE) {
        Enemy_Steer(o, a, kBehaviour.turnRate);
        return;
    }
    if (a.turnCount > 0) {
        a.wantedHeading = int16_t((a.wantedHeading + a.turnStep) & ANGLE_MASK);
        a.turnCount--;
    }
}

// The nose turns to the target while the flight goes on along the wanted heading.
void Face(int self, Object& o, const MushroomArea& a) {
    if (a.alert == ALERT_NONE) {
        return;
    }
    const int d = (ComputeAngle(self, o.target) - o.heading) & ANGLE_MASK;
    if (d > kFaceDeadZone && d < 2048) {
        o.heading = (o.heading + kFaceRate) & ANGLE_MASK;
    } else if (d >= 2048 && d < 4096 - kFaceDeadZone) {
        o.heading = (o.heading - kFaceRate) & ANGLE_MASK;
    }
}

} // namespace

void MushroomRelations(int) {
    Enemy_MarkUsed(ST_BULLET, false);
}

int MushroomInitPhases(int) {
    Enemy_BuildTables(kBehaviour, g_tables);
    g_shotSound = WorldSvc.loadSoundByName("MUSHROOMSHOT");
    g_blastSound = WorldSvc.loadSoundByName("ExplodeMesh");
    g_engineSound = WorldSvc.loadCyclicSoundFX("KARLSON");
    WorldSvc.addObjectPhaseByName("Mushroom");
    return 1;
}

int MushroomInitPhases2(int) {
    g_derived = Enemy_Derive(kParams, "Mushroom");
    return 1;
}

int MushroomPlace(Object* o, ObjectPlace* place) {
    *o = Object{};
    MushroomArea& a = MushroomWords(o);
    Enemy_PlaceCommon(o, place, a, OT_MUSHROOM);
    a.pitch = 0;
    a.shotTimer = 0;
    a.shotsLeft = 1;
    a.cruiseHeight = CruiseHeight();
    Enemy_PlaceDraws(a);
    Enemy_PlaceSizes(o, a, g_derived);
    Enemy_Register(o, 0);
    return 1;
}

int MushroomPlace2(Object* o, int pass) {
    if (pass != 1) {
        return 1;
    }
    MushroomArea& a = MushroomWords(o);
    o->z = LandHeightAt(o->x, o->y) + a.cruiseHeight;
    SetUnderWater(*o);
    a.cyclicSound = Enemy_AddCycSound(g_engineSound, o);
    return 1;
}

void MushroomMove() {
    const int self = CurObjIndex;
    Object& o = ObjectsArray[self];
    MushroomArea& a = MushroomWords(&o);
    if (o.energy == 0) {
        Enemy_Die(a, kDeath, g_blastSound, kParams.blastSize, kParams.deathPieceSize);
        return;
    }
    Enemy_TrackTarget(self, a);
    Steer(o, a);
    Enemy_Accelerate(a, g_derived);
    Enemy_Manoeuvre(self, a, kBehaviour, g_tables, [&] {
        if ((RandomLast() & 511) > 280) {
            a.cruiseHeight = CruiseHeight();
        }
    });
    if (Enemy_FollowTerrain(self, a, kFlight, a.cruiseHeight, g_derived.floatOffset + kLeast)) {
        a.speed = g_derived.slowSpeed;
    }
    SetUnderWater(o);
    Face(self, o, a);
    Enemy_Burst(self, a, kBehaviour, kBurst, g_derived, kWeapon, g_shotSound);
}

int MushroomHit() {
    Object& o = ObjectsArray[CurObjIndex];
    return Enemy_Hit(MushroomWords(&o), 0, kParams.hitPieceSize, true);
}

// It keeps its height above the land.
int MushroomPredict(int32_t ticks, Object* o, int32_t point[3]) {
    MushroomArea& a = MushroomWords(o);
    Enemy_Predict(ticks, o, a.wantedHeading, a.speed, o->z - LandHeightAt(o->x, o->y), point);
    point[2] += LandHeightAt(point[0], point[1]);
    return 1;
}
