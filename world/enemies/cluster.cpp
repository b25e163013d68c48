// The cluster enemy: a floating flame thrower that stays above one spot of the land, rising and
// sinking slowly with pauses at the top and the bottom, and throws flames at the target it sees.
#include "world/enemies/cluster.h"
#include "base/error.h"
#include "world/core/camera.h"
#include "world/core/land.h"
#include "world/enemies/enemy.h"
#include "world/shots/projectile.h"
#include "world/shots/shots.h"

#include <cstddef>

namespace {

constexpr EnemyParams kParams = {250 << 16, 400, 42, 150, 0, 0, 0};
constexpr AiRange kShotPeriod = {200, 45, 8};
constexpr int32_t kPauseBase = 15, kPauseRange = 85;

constexpr EnemyDeath kDeath = {.debris = {{{4, 5}, {5, 6}, {3, 5}}}, .crater = false, .kinds = {1, 0, 2}};

EnemyDerived g_derived;
int32_t g_flameSound;
int32_t g_blastSound;

int32_t CellHeight(int32_t cell) {
    return int32_t(LandMap[2 * (size_t(uint32_t(cell)) & size_t(LAND_CELLS - 1))]) * HEIGHT_CODE_STEP;
}

int32_t BobHeight(const ClusterArea& a) {
    return a.hoverBase + Sin(a.bobPhase) * CLUSTER_BOB;
}

void SetUnderWater(Object& o) {
    o.underWater = o.z + o.top < WaterLevel ? 1 : 0;
}

// The bob: paused at the top or the bottom, or a step up or down the sine. An object below a sinking
// cluster turns it back up at the same height; one below a cluster resting at the bottom ends its
// pause; at the top objects only hold the countdown.
void Bob(int self, Object& o, ClusterArea& a) {
    if (a.pauseTimer > 0) {
        if (!AnybodyHere(o.x, o.y, o.z, self)) {
            a.pauseTimer--;
        } else if (a.bobPhase == CLUSTER_BOTTOM) {
            a.pauseTimer = 0;
        }
    }
    if (a.pauseTimer > 0) {
        o.z = BobHeight(a);
        return;
    }
    const int32_t from = a.bobPhase;
    const int32_t to = from + CLUSTER_BOB_STEP;
    if ((from < CLUSTER_TOP && to >= CLUSTER_TOP) || (from < CLUSTER_BOTTOM && to >= CLUSTER_BOTTOM)) {
        a.bobPhase = to >= CLUSTER_BOTTOM ? CLUSTER_BOTTOM : CLUSTER_TOP;
        a.pauseTimer = kPauseBase + Random() % kPauseRange;
    } else {
        a.bobPhase = to & ANGLE_MASK;
    }
    o.z = BobHeight(a);
    if (a.pauseTimer == 0 && a.bobPhase > CLUSTER_TOP && a.bobPhase < CLUSTER_BOTTOM &&
        AnybodyHere(o.x, o.y, o.z, self)) {
        a.bobPhase = (2048 - a.bobPhase) & ANGLE_MASK;
        o.z = BobHeight(a);
    }
}

} // namespace

void ClusterRelations(int) {
    Enemy_MarkUsed(ST_FLAME, false);
}

int ClusterInitPhases(int) {
    g_flameSound = WorldSvc.loadSoundByName("EnemyFlame");
    g_blastSound = WorldSvc.loadSoundByName("ExplodeMesh");
    WorldSvc.addObjectPhaseByName("Cluster");
    return 1;
}

// The flame circle's radius comes from the size field of the gun's forward offset.
int ClusterInitPhases2(int) {
    g_derived = Enemy_Derive(kParams, "Cluster");
    return 1;
}

int ClusterPlace(Object* o, ObjectPlace* place) {
    *o = Object{};
    ClusterArea& a = ClusterWords(o);
    o->type = place->type;
    o->army = place->army;
    o->flags = Enemy_PlaceFlags(place);
    a.guard = Enemy_PlaceGuard(place);
    o->x = Enemy_PlaceCoord(place->x);
    o->y = Enemy_PlaceCoord(place->y);
    o->heading = 0;
    o->energy = uint8_t(ObjTypeMaxEnergy(place->type));
    o->phase = 0;
    a.cellIndex = (((o->y >> 16) & LAND_MASK) << 10) | ((o->x >> 16) & LAND_MASK);
    a.shotTimer = Random() % 45;
    a.targetTimer = Random() % 20;
    a.lookTimer = Random() % 20;
    a.alert = ALERT_NONE;
    o->target = NO_OBJECT;
    o->scale = g_derived.scale;
    o->light = g_derived.light;
    o->radius = g_derived.radius;
    o->top = g_derived.top;
    o->bottom = g_derived.bottom;
    Enemy_Register(o, 1);
    return 1;
}

int ClusterPlace2(Object* o, int pass) {
    if (pass != 1) {
        return 1;
    }
    ClusterArea& a = ClusterWords(o);
    a.hoverBase = CellHeight(a.cellIndex) + CLUSTER_HOVER;
    a.bobPhase = Random() & ANGLE_MASK;
    o->z = BobHeight(a);
    a.pauseTimer = 0;
    SetUnderWater(*o);
    return 1;
}

void ClusterMove() {
    const int self = CurObjIndex;
    Object& o = ObjectsArray[self];
    ClusterArea& a = ClusterWords(&o);
    if (o.energy == 0) {
        Enemy_Die(a, kDeath, g_blastSound, kParams.blastSize, kParams.deathPieceSize);
        return;
    }
    a.hoverBase = CellHeight(a.cellIndex) + CLUSTER_HOVER;
    Bob(self, o, a);
    SetUnderWater(o);
    Enemy_TrackTarget(self, a);
    if (a.shotTimer-- > 1) {
        return;
    }
    if (a.alert == ALERT_SEEN) {
        int32_t gun[3] = {o.x, o.y, o.z + g_derived.gunHeight};
        int32_t aim[3];
        const int direction =
            PredictTarget_FireFromCircle(g_derived.gunForward, gun, Flame_TravelTime, o.target, aim);
        if (CreateFlame(self, direction, gun, aim)) {
            WorldSvc.soundFX(g_flameSound, ENEMY_SHOT_VOLUME, gun[0], gun[1], gun[2]);
        }
    }
    a.shotTimer = AI_GetVal(kShotPeriod, o.army);
}

// Only the damage and the pain reaction: a cluster neither turns nor manoeuvres.
int ClusterHit() {
    Object& o = ObjectsArray[CurObjIndex];
    return Enemy_HitWith(ClusterWords(&o), HitDamage, 1, kParams.hitPieceSize, false);
}

// Paused it stays where it is (0: it does not move); otherwise where the bob takes it, stopping at
// the turning point below or the top of the cycle above.
int ClusterPredict(int32_t ticks, Object* o, int32_t point[3]) {
    const ClusterArea& a = ClusterWords(o);
    point[0] = o->x;
    point[1] = o->y;
    const int32_t middle = (o->top + o->bottom) / 2;
    if (a.pauseTimer > 0) {
        point[2] = o->z + middle;
        return 0;
    }
    const int32_t p = (a.bobPhase - CLUSTER_TOP) & ANGLE_MASK;
    int32_t q = p + CLUSTER_BOB_STEP * ticks;
    if (p > 2048 && q > ANGLE_MASK) {
        q = 0;
    } else if (p <= 2048 && q > 2047) {
        q = 2048;
    }
    point[2] = a.hoverBase + Sin((q + CLUSTER_TOP) & ANGLE_MASK) * CLUSTER_BOB + middle;
    return 1;
}
