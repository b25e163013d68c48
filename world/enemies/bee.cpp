// The bee enemy: a large flying machine that cruises over the land at a height and a speed of its
// own choosing and, in short attack stages, swings toward its target and fires one rocket from a side
// gun once it points at it. Shot down, it spins and falls, may bounce once, and crashes into a crater
// or blows up in the air.
#include "world/enemies/bee.h"
#include "world/core/camera.h"
#include "world/core/land.h"
#include "world/enemies/enemy.h"
#include "world/shots/projectile.h"
#include "world/shots/shots.h"

namespace {

constexpr int32_t F(int32_t v) {
    return v << 16;
}

constexpr EnemyParams kParams = {F(450), 520, 40, 190, F(1600), F(300), F(200)};

// Speeds in world units a tick: the wanted speed is drawn between the low and the high one; a hit
// adds the gain, up to the top.
constexpr int32_t kLowSpeed = SpeedOfCmPerSec(600);
constexpr int32_t kHighSpeed = SpeedOfCmPerSec(1100);
constexpr int32_t kTopSpeed = SpeedOfCmPerSec(1600);
constexpr int32_t kHitGain = SpeedOfCmPerSec(480);
static_assert(kLowSpeed == 21849 && kHighSpeed == 40058 && kTopSpeed == 58266 && kHitGain == 17479);
constexpr int32_t kAcceleration = 202; // either way

constexpr int32_t kCruiseBase = 450 * 1311; // above the land, plus r % 1000 centimetres
constexpr int32_t kLeast = 300 * 1311;

constexpr EnemyBehaviour kBehaviour = {
    .modes = {{90, 10, 0}, {20, 75, 5}, {15, 55, 30}},
    .manoeuvres = {{55, 30, 5, 0, 0, 0, 10}, {35, 25, 10, 0, 5, 10, 15}, {15, 20, 25, 5, 10, 10, 15}},
    .turnSteps = {8, 18, 30, 42, 60, 72, 92, 115},
    .turnRate = 65,
    .modeChangeAbove = 230,
    .idleTime = 100,
    .guardNeedsLuck = false,
    .guardDistance = 105,
    .guardTimer = 22,
    .manoeuvreBase = 32,
    .manoeuvreRange = 190,
    .aimRate = 36,
    .aimThreshold = 256,
    .idleSteps = 5,
    .turnFromHeading = true,
};

constexpr EnemyFlight kFlight = {
    .lookAhead = 30, .nearDivisor = 8, .riseLimit = 22, .fallLimit = 22, .diveLimit = 2};

constexpr EnemyDeath kAirDeath = {.debris = {{{5, 6}, {4, 7}, {2, 3}}}, .crater = false};
constexpr EnemyDeath kCrash = {.debris = {{{5, 6}, {4, 7}, {2, 3}}},
                               .crater = true,
                               .craterSize = 2,
                               .craterFlags = CRATER_DIG | CRATER_SOOT | CRATER_DEBRIS};

// Attack stages: cruising, then attacking for at most a few ticks.
enum BeeStage : uint8_t { STAGE_CRUISE = 0, STAGE_ATTACK = 1 };
constexpr int16_t kFirstCruise = 40;
constexpr int32_t kCruiseBaseTicks = 40, kCruiseRangeTicks = 260;
constexpr int16_t kAttackTicks = 20;

constexpr int32_t kBounceChance = 75;
constexpr int32_t kBlowUpChance = 60;

EnemyTables g_tables;
EnemyDerived g_derived;
EnemySounds g_sounds;

int32_t CruiseHeight() {
    return g_derived.floatOffset + (Random() % 1000) * 1311 + kCruiseBase;
}

// Swings toward the target; once it points at it (and sees it) one rocket ends the stage.
void Attack(int self, Object& o, BeeArea& a) {
    if (a.stage == STAGE_ATTACK) {
        if (a.alert == ALERT_NONE) {
            a.stageTimer = 0;
        } else {
            a.turnCount = 0;
            const int d = (ComputeAngle(self, o.target) - o.heading) & ANGLE_MASK;
            int turn = 0;
            if (d > kBehaviour.aimThreshold && d < 2048) {
                turn = kBehaviour.aimRate;
            } else if (d >= 2048 && d < 4096 - kBehaviour.aimThreshold) {
                turn = -kBehaviour.aimRate;
            }
            o.heading = (o.heading + turn) & ANGLE_MASK;
            a.wantedHeading = int16_t((a.wantedHeading + turn) & ANGLE_MASK);
            if (turn == 0 && a.alert == ALERT_SEEN) {
                a.gunSide = uint8_t(a.gunSide ^ 1);
                int32_t gun[3];
                Enemy_GunPosition(o, g_derived, a.gunSide, gun);
                Enemy_Shoot(self, gun, {Rocket_TravelTime, CreateRocket}, g_sounds.shot);
                a.stageTimer = 0;
            }
        }
    }
    if (a.stageTimer-- > 0) {
        return;
    }
    if (a.stage == STAGE_ATTACK) {
        a.stage = STAGE_CRUISE;
        a.stageTimer = int16_t(kCruiseBaseTicks + Random() % kCruiseRangeTicks);
    } else {
        a.stage = STAGE_ATTACK;
        a.stageTimer = kAttackTicks;
    }
}

// The wreck falls, spins and drifts on along its course; the land bounces it once or wrecks it.
void Fall(int self, Object& o, BeeArea& a) {
    if (a.fallState == FALL_BLOW_UP) {
        Enemy_Die(a, kAirDeath, g_sounds.blast, kParams.blastSize, kParams.deathPieceSize);
        return;
    }
    const int32_t g = MissionGravity;
    int32_t z = o.z - a.pitch;
    a.pitch += a.fallState == FALL_BOUNCED ? g : g / 2;
    const int32_t ground = LandHeightAt(o.x, o.y);
    if (z - g_derived.floatOffset <= ground) {
        const bool bounce = a.fallState != FALL_BOUNCED && z > WaterLevel && a.pitch > 0 &&
                            Enemy_MotionLength(a.speed, a.wantedHeading) > a.pitch &&
                            Random() % 100 < kBounceChance;
        if (!bounce) {
            Enemy_Die(a, kCrash, g_sounds.crash, kParams.blastSize, kParams.deathPieceSize,
                      ENEMY_CRASH_VOLUME);
            return;
        }
        a.pitch = -a.pitch / 2;
        a.fallState = FALL_BOUNCED;
        a.speed = 3 * a.speed / 2;
        z = ground + g_derived.floatOffset + g / 2;
    }
    o.heading = (o.heading + (a.fallState == FALL_BOUNCED ? 128 : 64)) & ANGLE_MASK;
    const int32_t x = WrapCoord(o.x + FixMul(a.speed, Cos(a.wantedHeading)));
    const int32_t y = WrapCoord(o.y + FixMul(a.speed, Sin(a.wantedHeading)));
    ChangePosition(x, y, z, self);
    if (AnybodyHere(o.x, o.y, o.z, self)) {
        a.fallState = FALL_BLOW_UP;
    }
    Enemy_SetUnderWater(o);
}

} // namespace

void BeeRelations(int) {
    Enemy_MarkUsed(ST_ROCKET, true);
}

int BeeInitPhases(int) {
    g_sounds = Enemy_StartFamily(kBehaviour, g_tables, {"BEESHOT", "MeshFallGround", "AERO"}, "Bee");
    return 1;
}

int BeeInitPhases2(int) {
    g_derived = Enemy_Derive(kParams, "Bee");
    return 1;
}

int BeePlace(Object* o, ObjectPlace* place) {
    return Enemy_PlaceOwn<BeeArea>(o, place, OT_BEE, g_derived, [](BeeArea& a) {
        a.cruiseHeight = CruiseHeight();
        a.wantedSpeed = fwRandInRanges(kLowSpeed, kHighSpeed);
        a.speed = a.wantedSpeed;
        a.stage = STAGE_CRUISE;
        a.stageTimer = kFirstCruise;
        a.pitch = 0;
        a.fallState = FALL_FALLING;
    });
}

int BeePlace2(Object* o, int pass) {
    return Enemy_PlaceAbove<BeeArea>(o, pass, BeeWords(o).cruiseHeight, false, g_sounds.engine);
}

void BeeMove() {
    const int self = CurObjIndex;
    Object& o = ObjectsArray[self];
    BeeArea& a = BeeWords(&o);
    if (o.energy == 0) {
        Fall(self, o, a);
        return;
    }
    Enemy_TrackTarget(self, a);
    Enemy_Steer(o, a, kBehaviour.turnRate);
    if (a.speed < a.wantedSpeed) {
        a.speed = std::min(a.speed + kAcceleration, a.wantedSpeed);
    } else {
        a.speed = std::max(a.speed - kAcceleration, a.wantedSpeed);
    }
    Enemy_Manoeuvre(self, a, kBehaviour, g_tables, [&] {
        if ((RandomLast() & 511) > 280) {
            a.cruiseHeight = CruiseHeight();
        }
        if ((RandomLast() & 1023) < 100) {
            a.wantedSpeed = fwRandInRanges(kLowSpeed, kHighSpeed);
        }
    });
    if (Enemy_FollowTerrain(self, a, kFlight, a.cruiseHeight, g_derived.floatOffset + kLeast)) {
        a.speed = g_derived.slowSpeed;
    }
    Enemy_SetUnderWater(o);
    Attack(self, o, a);
}

// A wreck hit again may blow up; a surviving bee speeds up.
int BeeHit() {
    Object& o = ObjectsArray[CurObjIndex];
    BeeArea& a = BeeWords(&o);
    const bool falling = o.energy == 0;
    Enemy_Hit(a, 0, kParams.hitPieceSize, true);
    if (falling) {
        if (Random() % 100 < kBlowUpChance) {
            a.fallState = FALL_BLOW_UP;
        }
    } else if (o.energy == 0) {
        a.pitch = 0;
    } else {
        a.wantedSpeed = std::min(a.wantedSpeed + kHitGain, kTopSpeed);
    }
    return 1;
}

// It keeps its height above the land.
int BeePredict(int32_t ticks, Object* o, int32_t point[3]) {
    BeeArea& a = BeeWords(o);
    Enemy_Predict(ticks, o, a.wantedHeading, a.speed, o->z - LandHeightAt(o->x, o->y), point);
    point[2] += LandHeightAt(point[0], point[1]);
    return 1;
}
