// The ball enemy: a small armoured ball that floats over the land, wanders with random speed and height
// changes, keeps its face toward its target and now and then opens its shell to fire one plasma shot.
// Closed, it takes half damage.
#include "world/enemies/ball.h"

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

// World size, blast, hit and death debris; the speeds are the ball's own (below).
constexpr EnemyParams kParams = {F(160), 270, 30, 100, F(650), F(100), 0};

constexpr int32_t kAcceleration = 161; // toward the wanted speed, up or down
constexpr int32_t kLeastCm = 110;      // above the ride offset
constexpr int32_t kHeightBaseCm = 200; // cruising height: base + r % range centimetres
constexpr int32_t kHeightRangeCm = 500;
constexpr int32_t kNewHeightAbove = 280; // a new height when the last draw's low 9 bits are above
constexpr int32_t kNewSpeedBelow = 100;  // a new speed when the last draw's low 10 bits are below
constexpr int32_t kAimRate = 27;
constexpr int32_t kAimThreshold = 128;
constexpr int kHitPieceKind = 1;

// The shell's timing in ticks.
constexpr int32_t kClosedBase = 108, kClosedRange = 216; // after placing and after closing
constexpr int32_t kUnseenBase = 27;                      // a closed period that saw no target
constexpr int32_t kMoving = 11;                          // opening or closing
constexpr int32_t kHalfMoved = 5;                        // the half-open picture from here
constexpr int32_t kOpenBase = 36, kOpenRange = 54;

constexpr EnemyBehaviour kBehaviour = {
    .modes = {{70, 30, 0}, {20, 75, 5}, {5, 55, 40}},
    .manoeuvres = {{10, 20, 70, 0, 0, 0, 0}, {0, 15, 75, 0, 5, 5, 0}, {0, 10, 50, 10, 20, 5, 5}},
    .turnSteps = {7, 16, 25, 35, 50, 68, 80, 100},
    .turnRate = 60,
    .modeChangeAbove = 230,
    .idleTime = 80,
    .guardNeedsLuck = false,
    .guardDistance = 90,
    .guardTimer = 22,
    .manoeuvreBase = 39,
    .manoeuvreRange = 160,
    .aimRate = kAimRate,
    .aimThreshold = kAimThreshold,
    .idleSteps = 5,
};

constexpr EnemyFlight kFlight = {
    .lookAhead = 18, .nearDivisor = 4, .riseLimit = 22, .fallLimit = 22, .diveLimit = 2};

constexpr EnemyDeath kDeath = {.debris = {{{4, 5}, {5, 6}, {0, 0}}}, .crater = false};
constexpr EnemyWeapon kPlasma = {Plasma_TravelTime, CreatePlasma};

struct BallSpeeds {
    int32_t low, high, top, hit, slow;
};

EnemyTables g_tables;
EnemyDerived g_derived; // closed, from the first phase
int32_t g_openTop;      // open, from the third phase
int32_t g_openBottom;
BallSpeeds g_speeds;
int32_t g_shotSound, g_blastSound, g_openSound, g_closeSound;

int32_t WantedSpeedDraw() {
    return Enemy_SpeedBetween(g_speeds.low, g_speeds.high);
}

int32_t CruiseHeightDraw() {
    return g_derived.floatOffset + (kHeightBaseCm + Random() % kHeightRangeCm) * 1311;
}

// With a target in view the heading is left to the aim; a steady turn carries the wanted heading.
void Steer(Object& o, BallArea& a) {
    if (a.alert == ALERT_NONE) {
        Enemy_Steer(o, a, kBehaviour.turnRate);
        return;
    }
    if (a.turnCount > 0) {
        a.turnCount--;
        a.wantedHeading = int16_t((a.wantedHeading + a.turnStep) & ANGLE_MASK);
    }
}

// The framework's choice, with a new cruising height and a new speed now and then.
void Manoeuvre(int self, BallArea& a) {
    Enemy_Manoeuvre(self, a, kBehaviour, g_tables, [&a] {
        if ((RandomLast() & 511) > kNewHeightAbove) {
            a.cruiseHeight = CruiseHeightDraw();
        }
        if ((RandomLast() & 1023) < kNewSpeedBelow) {
            a.wantedSpeed = WantedSpeedDraw();
        }
    });
}

void Movement(int self, BallArea& a) {
    if (Enemy_FollowTerrain(self, a, kFlight, a.cruiseHeight, g_derived.floatOffset + kLeastCm * 1311)) {
        a.speed = g_speeds.slow;
    }
}

// The box between closed and open: the share of the open one is 1 - t / 11.
void Between(Object& o, int32_t t) {
    const int32_t f = 65536 - (t * 65536) / kMoving;
    o.top = g_derived.top + int32_t((int64_t(g_openTop - g_derived.top) * f) >> 16);
    o.bottom = g_derived.bottom + int32_t((int64_t(g_openBottom - g_derived.bottom) * f) >> 16);
}

void Closed(Object& o) {
    o.top = g_derived.top;
    o.bottom = g_derived.bottom;
}

// Closed -> opening (only with the target in sight) -> open -> closing -> closed.
void ShellStep(Object& o, BallArea& a) {
    switch (a.shell) {
    case BALL_CLOSED:
        if (--a.shellTimer > 0) {
            return;
        }
        if (a.alert == ALERT_SEEN) {
            a.shell = BALL_OPENING;
            a.shellTimer = kMoving;
            o.phase = 1;
            WorldSvc.soundFX(g_openSound, ENEMY_SHOT_VOLUME, o.x, o.y, o.z);
        } else {
            a.shellTimer = int16_t(kUnseenBase + Random() % kClosedRange);
        }
        return;
    case BALL_OPENING:
        if (--a.shellTimer > 0) {
            Between(o, a.shellTimer);
            if (a.shellTimer <= kHalfMoved) {
                o.phase = 2;
            }
            return;
        }
        a.shell = BALL_OPEN;
        o.phase = 2;
        a.shotReady = 1;
        a.shellTimer = int16_t(kOpenBase + Random() % kOpenRange);
        o.top = g_openTop;
        o.bottom = g_openBottom;
        return;
    case BALL_OPEN:
        if (--a.shellTimer > 0) {
            return;
        }
        a.shell = BALL_CLOSING;
        a.shellTimer = 0;
        o.phase = 1;
        WorldSvc.soundFX(g_closeSound, ENEMY_SHOT_VOLUME, o.x, o.y, o.z);
        return;
    default:
        if (++a.shellTimer < kMoving) {
            Between(o, a.shellTimer);
            if (a.shellTimer >= kHalfMoved) {
                o.phase = 0;
            }
            return;
        }
        a.shell = BALL_CLOSED;
        o.phase = 0;
        a.shellTimer = int16_t(kClosedBase + Random() % kClosedRange);
        Closed(o);
        return;
    }
}

// The face turns toward the target in sight or known.
void Aim(int self, Object& o, const BallArea& a) {
    if (a.alert == ALERT_NONE) {
        return;
    }
    const int d = (ComputeAngle(self, o.target) - o.heading) & ANGLE_MASK;
    if (d > kAimThreshold && d < 2048) {
        o.heading = (o.heading + kAimRate) & ANGLE_MASK;
    } else if (d >= 2048 && d < 4096 - kAimThreshold) {
        o.heading = (o.heading - kAimRate) & ANGLE_MASK;
    }
}

// One try per opening, with the target in sight within a quarter turn of the face.
void Shot(int self, Object& o, BallArea& a) {
    if (a.shell != BALL_OPEN || a.shotReady == 0 || a.alert != ALERT_SEEN) {
        return;
    }
    const int angle = ComputeAngle(self, o.target);
    if (uint32_t(Enemy_AngleDiff(angle, o.heading) + 1024) > 2048) {
        return;
    }
    a.gunSide = uint8_t(a.gunSide ^ 1);
    int32_t gun[3];
    Enemy_GunPosition(o, g_derived, a.gunSide, gun);
    Enemy_Shoot(self, gun, kPlasma, g_shotSound);
    a.shotReady = 0;
}

} // namespace

void BallRelations(int) {
    Enemy_MarkUsed(ST_PLASMA, false);
}

int BallInitPhases(int) {
    Enemy_BuildTables(kBehaviour, g_tables);
    g_openSound = WorldSvc.loadSoundByName("EnemyPopOpen");
    g_closeSound = WorldSvc.loadSoundByName("EnemyPopClose");
    g_shotSound = WorldSvc.loadSoundByName("EnemyPlasma");
    g_blastSound = WorldSvc.loadSoundByName("ExplodeMesh");
    WorldSvc.multAddObjectPhaseByName("BallShp%i", 1, 3);
    return 1;
}

int BallInitPhases2(int) {
    g_derived = Enemy_Derive(kParams, "BallShp1");
    const EnemySizes open = Enemy_ReadSizes("BallShp3");
    g_openTop = Enemy_Length(open[3], g_derived.scale);
    g_openBottom = Enemy_Length(open[4], g_derived.scale);
    g_speeds = {Enemy_Speed(F(250)), Enemy_Speed(F(650)), Enemy_Speed(F(900)), Enemy_Speed(F(200)),
                Enemy_Speed(F(100))};
    return 1;
}

int BallPlace(Object* o, ObjectPlace* place) {
    BallArea& a = BallWords(o);
    a = {};
    Enemy_PlaceBase(o, place, a, OT_BALL);
    a.shellTimer = int16_t(kClosedBase + Random() % kClosedRange);
    a.cruiseHeight = CruiseHeightDraw();
    a.wantedSpeed = a.speed = WantedSpeedDraw();
    a.gunSide = uint8_t(Random() & 1);
    a.targetTimer = int16_t(Random() % 20);
    a.lookTimer = int16_t(Random() % 20);
    a.shell = BALL_CLOSED;
    a.shotReady = 1;
    a.pitch = 0;
    o->scale = g_derived.scale;
    o->light = g_derived.light;
    o->radius = g_derived.radius;
    Closed(*o);
    Enemy_Register(o, 0);
    return 1;
}

int BallPlace2(Object* o, int pass) {
    if (pass != 1) {
        return 1;
    }
    o->z = LandHeightAt(o->x, o->y) + BallWords(o).cruiseHeight;
    o->underWater = o->z + o->top < WaterLevel ? 1 : 0;
    return 1;
}

void BallMove() {
    const int self = CurObjIndex;
    Object& o = ObjectsArray[self];
    BallArea& a = BallWords(&o);
    if (o.energy == 0) {
        Enemy_Die(a, kDeath, g_blastSound, kParams.blastSize, kParams.deathPieceSize);
        return;
    }
    Enemy_TrackTarget(self, a);
    Steer(o, a);
    if (a.speed < a.wantedSpeed) {
        a.speed = std::min(a.speed + kAcceleration, a.wantedSpeed);
    } else if (a.speed > a.wantedSpeed) {
        a.speed = std::max(a.speed - kAcceleration, a.wantedSpeed);
    }
    Manoeuvre(self, a);
    Movement(self, a);
    o.underWater = o.z + o.top < WaterLevel ? 1 : 0;
    ShellStep(o, a);
    Aim(self, o, a);
    Shot(self, o, a);
}

// Closed, the shell takes half the damage (rounded up); a surviving ball speeds up.
int BallHit() {
    Object& o = ObjectsArray[CurObjIndex];
    BallArea& a = BallWords(&o);
    const int32_t damage = a.shell == BALL_CLOSED ? (HitDamage + 1) / 2 : HitDamage;
    Enemy_HitWith(a, damage, kHitPieceKind, kParams.hitPieceSize, true);
    if (o.energy > 0) {
        a.wantedSpeed = std::min(a.wantedSpeed + g_speeds.hit, g_speeds.top);
    }
    return 1;
}

int BallPredict(int32_t ticks, Object* o, int32_t point[3]) {
    const BallArea& a = BallWords(o);
    Enemy_PredictOverLand(ticks, o, a.wantedHeading, a.speed, point);
    return 1;
}
