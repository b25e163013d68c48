// The car enemy: an armed car that rides low over the land, changes its speed at random and attacks in
// short stages, swinging toward its target and firing one cannon shell once it points at it. Hits make
// it speed up.
#include "world/enemies/car.h"

#include "world/core/camera.h"
#include "world/core/land.h"
#include "world/enemies/enemy.h"
#include "world/enemies/enemymove.h"
#include "world/shots/projectile.h"
#include "world/shots/shots.h"

namespace {

constexpr int32_t F(int32_t v) {
    return v << 16;
}

// World size, blast, hit and death debris; the speeds are the car's own (below).
constexpr EnemyParams kParams = {F(420), 460, 35, 160, F(950), F(200), 0};

constexpr int32_t kAcceleration = 333;   // toward the wanted speed, up or down
constexpr int32_t kCruise = 144210;      // above the ride offset: 2.2 units
constexpr int32_t kLeast = 78660;        // 1.2 units
constexpr int32_t kFirstStage = 20;      // cruising after placing
constexpr int32_t kAttackStage = 20;     // the most an attack lasts
constexpr int32_t kCruiseStageBase = 20; // cruising: base + r % range
constexpr int32_t kCruiseStageRange = 170;
constexpr int32_t kAimRate = 40;
constexpr int32_t kAimThreshold = 256;
constexpr int32_t kNewSpeedBelow = 600; // a new wanted speed when the last draw's low bits are below

constexpr EnemyBehaviour kBehaviour = {
    .modes = {{80, 20, 0}, {25, 70, 5}, {10, 50, 40}},
    .manoeuvres = {{55, 30, 5, 0, 0, 0, 10}, {40, 25, 10, 0, 10, 5, 10}, {5, 20, 35, 5, 10, 20, 5}},
    .turnSteps = {10, 28, 42, 65, 90, 110, 140, 175},
    .turnRate = 75,
    .modeChangeAbove = -1, // every choice
    .idleTime = 80,
    .guardNeedsLuck = false,
    .guardDistance = 110,
    .guardTimer = 30,
    .manoeuvreBase = 25,
    .manoeuvreRange = 190,
    .aimRate = kAimRate,
    .aimThreshold = kAimThreshold,
};

constexpr EnemyFlight kFlight = {
    .lookAhead = 25, .nearDivisor = 8, .riseLimit = 22, .fallLimit = 22, .diveLimit = 9};

constexpr EnemyDeath kDeath = {.debris = {{{5, 7}, {5, 6}, {2, 3}}}, .crater = true, .craterSize = 1};
constexpr EnemyWeapon kShell = {Shell_TravelTime, CreateShell};

// The speeds in world units a tick.
struct CarSpeeds {
    int32_t low, high, top, hit, slow;
};

EnemyTables g_tables;
EnemyDerived g_derived;
CarSpeeds g_speeds;
EnemySounds g_sounds;

int32_t WantedSpeedDraw() {
    return Enemy_SpeedBetween(g_speeds.low, g_speeds.high);
}

// The mode changes at every choice; with a target, a new wanted speed now and then, and the turn is
// counted from where the car points.
void Manoeuvre(int self, Object& o, CarArea& a) {
    if (a.manoeuvreTimer-- > 0) {
        return;
    }
    a.mode = g_tables.modes[a.mode][Random() & 31];
    if (Enemy_GuardReturn(self, a, kBehaviour)) {
        return;
    }
    if (a.alert == ALERT_NONE) {
        Enemy_IdleCircle(a, kBehaviour.idleTime);
        return;
    }
    if ((RandomLast() & 1023) < kNewSpeedBelow) {
        a.wantedSpeed = WantedSpeedDraw();
    }
    Enemy_TargetManoeuvre(self, a, kBehaviour, g_tables.manoeuvres[a.mode], o.heading);
}

// Terrain following; an object in the way turns the car away and slows it.
void Movement(int self, CarArea& a) {
    if (Enemy_FollowTerrain(self, a, kFlight, g_derived.floatOffset + kCruise,
                            g_derived.floatOffset + kLeast)) {
        a.speed = g_speeds.slow;
    }
}

// In an attack the car swings toward its target and, once it points at it with the target in sight,
// fires one shell and ends the stage; without a target the stage ends at once.
void AttackStage(int self, Object& o, CarArea& a) {
    if (a.stage == CAR_ATTACKING) {
        if (a.alert == ALERT_NONE) {
            a.stageTimer = 0;
        } else {
            a.turnCount = 0;
            const int d = (ComputeAngle(self, o.target) - o.heading) & ANGLE_MASK;
            int turn = 0;
            if (d < 2048 && d > kAimThreshold) {
                turn = kAimRate;
            } else if (d >= 2048 && d < 4096 - kAimThreshold) {
                turn = -kAimRate;
            }
            o.heading = (o.heading + turn) & ANGLE_MASK;
            a.wantedHeading = int16_t((a.wantedHeading + turn) & ANGLE_MASK);
            if (turn == 0 && a.alert == ALERT_SEEN) {
                const int32_t gun[3] = {WrapCoord(o.x + FixMul(g_derived.gunForward, Cos(o.heading))),
                                        WrapCoord(o.y + FixMul(g_derived.gunForward, Sin(o.heading))),
                                        o.z + g_derived.gunHeight};
                Enemy_Shoot(self, gun, kShell, g_sounds.shot);
                a.stageTimer = 0;
            }
        }
    }
    if (a.stageTimer-- > 0) {
        return;
    }
    if (a.stage == CAR_ATTACKING) {
        a.stage = CAR_CRUISING;
        a.stageTimer = int16_t(kCruiseStageBase + Random() % kCruiseStageRange);
    } else {
        a.stage = CAR_ATTACKING;
        a.stageTimer = kAttackStage;
    }
}

} // namespace

void CarRelations(int) {
    Enemy_MarkUsed(ST_SHELL, true);
}

int CarInitPhases(int) {
    g_sounds = Enemy_StartFamily(kBehaviour, g_tables, {"CARSHOT", nullptr, "CAR"}, "Car");
    return 1;
}

int CarInitPhases2(int) {
    g_derived = Enemy_Derive(kParams, "Car");
    g_speeds = {Enemy_Speed(F(750)), Enemy_Speed(F(950)), Enemy_Speed(F(1200)), Enemy_Speed(F(300)),
                Enemy_Speed(F(200))};
    return 1;
}

int CarPlace(Object* o, ObjectPlace* place) {
    return Enemy_PlaceOwn<CarArea>(o, place, OT_CAR, g_derived, [](CarArea& a) {
        a.wantedSpeed = a.speed = WantedSpeedDraw();
        a.stage = CAR_CRUISING;
        a.stageTimer = kFirstStage;
        a.pitch = 0;
    });
}

int CarPlace2(Object* o, int pass) {
    return Enemy_PlaceAbove<CarArea>(o, pass, g_derived.floatOffset + kCruise, false, g_sounds.engine);
}

void CarMove() {
    const int self = CurObjIndex;
    Object& o = ObjectsArray[self];
    CarArea& a = CarWords(&o);
    if (o.energy == 0) {
        Enemy_Die(a, kDeath, g_sounds.blast, kParams.blastSize, kParams.deathPieceSize);
        return;
    }
    Enemy_TrackTarget(self, a);
    Enemy_Steer(o, a, kBehaviour.turnRate);
    if (a.speed < a.wantedSpeed) {
        a.speed = std::min(a.speed + kAcceleration, a.wantedSpeed);
    } else if (a.speed > a.wantedSpeed) {
        a.speed = std::max(a.speed - kAcceleration, a.wantedSpeed);
    }
    Manoeuvre(self, o, a);
    Movement(self, a);
    Enemy_SetUnderWater(o);
    AttackStage(self, o, a);
}

// Hits make a surviving car speed up; a killed one levels out.
int CarHit() {
    Object& o = ObjectsArray[CurObjIndex];
    CarArea& a = CarWords(&o);
    const bool alive = o.energy > 0;
    Enemy_Hit(a, 0, kParams.hitPieceSize, true);
    if (o.energy == 0) {
        if (alive) {
            a.pitch = 0;
        }
        return 1;
    }
    a.wantedSpeed = std::min(a.wantedSpeed + g_speeds.hit, g_speeds.top);
    return 1;
}

int CarPredict(int32_t ticks, Object* o, int32_t point[3]) {
    const CarArea& a = CarWords(o);
    Enemy_PredictOverLand(ticks, o, a.wantedHeading, a.speed, point);
    return 1;
}
