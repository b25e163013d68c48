// Fixed gun emplacements: the turrets' state in the module area of their records, and what the
// turrets and the pop-up guns share: the kinds' record, the arms and the death, the placing steps
// and the tick with its aiming and firing.
#pragma once
#include "world/core/land.h"
#include "world/core/objects.h"
#include "world/enemies/enemy.h"
#include "world/shots/grenade.h"
#include "world/shots/projectile.h"
#include "world/shots/shots.h"

#include <cstddef>
#include <cstdint>

struct TurretArea {
    int32_t cellIndex; // y x 1024 + x of the land cell under the gun
    int32_t subtype;
    int32_t gunSide;
    int32_t aimTimer;     // ticks to the next re-aim
    int32_t aimedHeading; // where the gun swings to
    int32_t shotTimer;
    int32_t shotsLeft;
    int32_t targetTimer;
    int32_t lookTimer;
    uint8_t alert;
    uint8_t guard;
};
static_assert(offsetof(TurretArea, aimedHeading) == 16 && offsetof(TurretArea, lookTimer) == 32 &&
                  offsetof(TurretArea, alert) == 36 && offsetof(TurretArea, guard) == 37 &&
                  sizeof(TurretArea) == 40,
              "turret area layout");

inline TurretArea& TurretWords(Object* o) {
    return *ObjArea<TurretArea>(o);
}

// A subtype's bursts and aiming: shots of a burst, the gap between shots (base + r % range), the
// pause between bursts, the ticks between re-aims and the gun's swing a tick.
struct TurretFire {
    AiRange shots;
    int32_t gapBase, gapRange;
    AiRange pause;
    AiRange aimPeriod;
    AiRange turnRate;
};

// The fixed guns fire within this cone around the heading (1/4096 turn).
inline constexpr int TURRET_CONE = 113;

// A gun's arms: its weapon (all fire within the cone), the shot type it brings into the mission and
// the sound of its shots.
struct TurretArms {
    EnemyWeapon weapon;
    int shotType;
    const char* shotSound;
};
inline constexpr EnemyWeapon kTurretBullet = {Bullet_TravelTime, CreateBullet, TURRET_CONE};
inline constexpr TurretArms kTurretMachineGun = {kTurretBullet, ST_BULLET, "EnemyMachineGun"};
inline constexpr TurretArms kTurretGun = {kTurretBullet, ST_BULLET, "EnemyGun"};
inline constexpr TurretArms kTurretCannon = {
    {Shell_TravelTime, CreateShell, TURRET_CONE}, ST_SHELL, "EnemyCannon"};
inline constexpr TurretArms kTurretPlasma = {
    {Plasma_TravelTime, CreatePlasma, TURRET_CONE}, ST_PLASMA, "EnemyPlasma"};
inline constexpr TurretArms kTurretGrenade = {
    {GrenadeAutotarget_TravelTime, CreateGrenadeAutotarget, TURRET_CONE}, ST_GRENADE, "EnemyGrenade"};
inline constexpr TurretArms kTurretFlame = {
    {Flame_TravelTime, CreateFlame, TURRET_CONE}, ST_FLAME, "EnemyFlame"};
inline constexpr TurretArms kTurretRocket = {
    {Rocket_TravelTime, CreateRocket, TURRET_CONE}, ST_ROCKET, "EnemyRocket"};

// A gun kind: its parameters, its bursts and aiming, its arms.
struct TurretKind {
    EnemyParams params;
    TurretFire fire;
    TurretArms arms;
};

// The guns' death: debris (at most `middleMost` pieces of the middle size), and a crater dug and
// sooted under the blast.
constexpr EnemyDeath Turret_Death(int middleMost) {
    return {.debris = {{{3, 5}, {2, middleMost}, {0, 1}}},
            .crater = true,
            .craterSize = 1,
            .craterFlags = CRATER_DIG | CRATER_SOOT};
}

// A gun's parameters: size in world units (a 16.16 length), blast and death sizes, hit reaction.
constexpr EnemyParams Turret_Params(int32_t size, int32_t blast, int32_t death, int32_t hit) {
    return {size << 16, blast, hit, death, 0, 0, 0};
}

// The land cell under a position, and its height (16.16).
inline int32_t Turret_CellIndex(int32_t x, int32_t y) {
    return (((y >> 16) & LAND_MASK) << 10) | ((x >> 16) & LAND_MASK);
}
inline int32_t Turret_CellHeight(int32_t cell) {
    return int32_t(LandMap[2 * (size_t(uint32_t(cell)) & size_t(LAND_CELLS - 1))]) * HEIGHT_CODE_STEP;
}

// The gun stands on its land cell, raised by its float offset: craters and levelled land carry it.
void Turret_Stand(Object& o, int32_t cell, const EnemyDerived& d);

// The second place step: pass 0 levels the land under the gun while it is still the height plane
// (levelling in centimetres); pass 1 stands the gun there.
template <class A>
int Turret_Place2(Object* o, int pass, const A& a, int32_t levelling, const EnemyDerived& d) {
    if (pass == 0) {
        LandElevate(o->x, o->y, levelling);
        return 1;
    }
    Turret_Stand(*o, a.cellIndex, d);
    return 1;
}

// The place steps both kinds share (not the draws): identity, position, heading, sizes, cell.
template <class A>
void Turret_Place(Object* o, const ObjectPlace* place, A& a, int firstType, const EnemyDerived& d) {
    o->type = place->type;
    o->army = place->army;
    o->flags = Enemy_PlaceFlags(place);
    a.guard = Enemy_PlaceGuard(place);
    o->energy = uint8_t(ObjTypeMaxEnergy(place->type));
    o->phase = 0;
    a.subtype = place->type - firstType;
    o->x = Enemy_PlaceCoord(place->x);
    o->y = Enemy_PlaceCoord(place->y);
    o->heading = Enemy_PlaceHeading(place->angle);
    o->target = NO_OBJECT;
    a.alert = ALERT_NONE;
    a.aimTimer = 0;
    a.shotTimer = 0;
    a.shotsLeft = 1;
    a.aimedHeading = o->heading;
    o->scale = d.scale;
    o->light = d.light;
    o->radius = d.radius;
    o->top = d.top;
    o->bottom = d.bottom;
    a.cellIndex = Turret_CellIndex(o->x, o->y);
}

// The gun swings toward the aimed heading at a rate drawn every tick; once it rests there and the
// aim period has run out it aims again at the target.
template <class A> void Turret_Aim(int self, A& a, const TurretFire& f) {
    Object& o = ObjectsArray[self];
    a.aimTimer--;
    if (o.heading != a.aimedHeading) {
        const int32_t rate = AI_GetVal(f.turnRate, o.army);
        const int d = Enemy_AngleDiff(a.aimedHeading, o.heading);
        if (d > rate) {
            o.heading += rate;
        } else if (d < -rate) {
            o.heading -= rate;
        } else {
            o.heading = a.aimedHeading;
        }
        o.heading &= ANGLE_MASK;
    }
    if (o.heading == a.aimedHeading && a.aimTimer <= 0) {
        if (a.alert != ALERT_NONE) {
            a.aimedHeading = ComputeAngle(self, o.target);
        }
        a.aimTimer = AI_GetVal(f.aimPeriod, o.army);
    }
}

// The step of the burst when the shot timer has run out: a shot at a seen target within 90 degrees
// (within the narrow cone), then the counting, whether or not a shot could be fired.
template <class A>
void Turret_Fire(int self, A& a, const TurretFire& f, const EnemyDerived& d, const EnemyWeapon& weapon,
                 int32_t sound) {
    Object& o = ObjectsArray[self];
    if (a.alert == ALERT_SEEN && Enemy_WithinQuarter(ComputeAngle(self, o.target), o.heading)) {
        Enemy_TryToShoot(self, a, d, weapon, sound);
    }
    if (--a.shotsLeft > 0) {
        a.shotTimer = f.gapBase + Random() % f.gapRange;
        return;
    }
    a.shotTimer = AI_GetVal(f.pause, o.army);
    a.shotsLeft = AI_GetVal(f.shots, o.army);
}

// A gun's tick, both families': a dead gun blows up; a live one stands on its land cell, follows its
// target and takes its family's own step, `own(o, a)` (the pop-up cycle), which gives how long the
// gun waits again when its shot timer runs out while it may not fire (0: it may). Then it swings
// toward its aim and, once the shot timer has run out, takes the step of its burst.
template <class A, class Own>
void Turret_Move(int self, A& a, const TurretKind& k, const EnemyDerived& d, const EnemyDeath& death,
                 int32_t blastSound, int32_t shotSound, Own own) {
    Object& o = ObjectsArray[self];
    if (o.energy == 0) {
        Enemy_Die(a, death, blastSound, k.params.blastSize, k.params.deathPieceSize);
        return;
    }
    Turret_Stand(o, a.cellIndex, d);
    Enemy_TrackTarget(self, a);
    const int32_t holdOff = own(o, a);
    Turret_Aim(self, a, k.fire);
    if (--a.shotTimer > 0) {
        return;
    }
    if (holdOff > 0) {
        a.shotTimer = holdOff;
        return;
    }
    Turret_Fire(self, a, k.fire, d, k.arms.weapon, shotSound);
}

// The Turret family's handlers, entered through the object type table.
void TurretMove();
int TurretHit();
void TurretRelations(int type);
int TurretInitPhases(int type);
int TurretInitPhases2(int type);
int TurretPlace(Object* o, ObjectPlace* place);
int TurretPlace2(Object* o, int pass);
inline constexpr ObjFamily TurretFamily = {
    .Move = TurretMove,
    .Hit = TurretHit,
    .Relations = TurretRelations,
    .InitPhases = TurretInitPhases,
    .InitPhases2 = TurretInitPhases2,
    .Place = TurretPlace,
    .Place2 = TurretPlace2,
};
