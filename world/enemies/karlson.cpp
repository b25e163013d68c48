// The Karlson enemy: a propeller-driven flier that cruises at a changing height and speed, speeds up
// when hit and fires bursts of bullets. Shot down, it falls on along its course trailing debris, may
// bounce off the land once, spinning, and crashes into a crater, or blows up in the air when it is
// hit again or falls onto something.
#include "world/enemies/karlson.h"
#include "world/core/camera.h"
#include "world/core/land.h"
#include "world/enemies/enemy.h"
#include "world/shots/projectile.h"
#include "world/shots/shots.h"

namespace {

constexpr int32_t F(int32_t v) {
    return v << 16;
}

constexpr EnemyParams kParams = {F(320), 400, 42, 140, F(1000), F(220), F(190)};
constexpr EnemyBurst kBurst = {{2, 9, 1}, 10, 6, {160, 60, 8}};
constexpr EnemyWeapon kWeapon = {Bullet_TravelTime, CreateBullet};

// The cruising speed is drawn between the low and the high speed; a hit adds the gain, up to the top.
constexpr int32_t kLowSpeed = SpeedOfCmPerSec(550);
constexpr int32_t kHighSpeed = SpeedOfCmPerSec(1000);
constexpr int32_t kTopSpeed = SpeedOfCmPerSec(1200);
constexpr int32_t kHitGain = SpeedOfCmPerSec(400);
constexpr int32_t kAcceleration = 192; // either way

constexpr EnemyBehaviour kBehaviour = {
    .modes = {{90, 10, 0}, {20, 75, 5}, {15, 55, 30}},
    .manoeuvres = {{60, 25, 5, 0, 0, 0, 10}, {40, 25, 10, 0, 0, 10, 15}, {15, 20, 25, 5, 10, 10, 15}},
    .turnSteps = {8, 18, 32, 45, 63, 77, 90, 120},
    .turnRate = 70,
    .modeChangeAbove = 230,
    .idleTime = 90,
    .guardNeedsLuck = false,
    .guardDistance = 100,
    .guardTimer = 35,
    .manoeuvreBase = 28,
    .manoeuvreRange = 200,
    .aimRate = 36,
    .aimThreshold = 256,
};

constexpr EnemyFlight kFlight = {
    .lookAhead = 30, .nearDivisor = 8, .riseLimit = 22, .fallLimit = 22, .diveLimit = 2};

constexpr EnemyDeath kAirDeath = {.debris = {{{4, 5}, {4, 5}, {2, 2}}}, .crater = false};
constexpr EnemyDeath kCrash = {.debris = {{{4, 5}, {4, 5}, {2, 2}}},
                               .crater = true,
                               .craterSize = 1,
                               .craterFlags = CRATER_DIG | CRATER_SOOT | CRATER_DEBRIS};

constexpr int32_t kCruiseBaseCm = 200, kCruiseRangeCm = 800;
constexpr int32_t kLeast = 110 * 1311;
static_assert(kLeast == 144210);

constexpr int32_t kBounceChance = 47;
constexpr int32_t kBlowUpChance = 68;
constexpr int32_t kSpin = 128; // after the bounce

EnemyTables g_tables;
EnemyDerived g_derived;
EnemySounds g_sounds;

int32_t CruiseHeight() {
    return g_derived.floatOffset + (kCruiseBaseCm + Random() % kCruiseRangeCm) * 1311;
}

// The wreck falls on along its course trailing debris; the land bounces it once or wrecks it, and
// water never bounces it: it sinks to the bottom.
void Fall(int self, Object& o, KarlsonArea& a) {
    if (a.fallState == FALL_BLOW_UP) {
        Enemy_Die(a, kAirDeath, g_sounds.blast, kParams.blastSize, kParams.deathPieceSize);
        return;
    }
    const int32_t g = MissionGravity;
    int32_t z = o.z - a.pitch;
    a.pitch += a.fallState == FALL_BOUNCED ? g : g / 2;
    const int32_t ground = LandHeightAt(o.x, o.y);
    if (z - g_derived.floatOffset <= ground) {
        const bool crash = a.fallState == FALL_BOUNCED || z <= WaterLevel || a.pitch <= 0 ||
                           a.pitch / 2 >= Enemy_MotionLength(a.speed, a.wantedHeading) ||
                           Random() % 100 >= kBounceChance;
        if (crash) {
            Enemy_Die(a, kCrash, g_sounds.crash, kParams.blastSize, kParams.deathPieceSize,
                      ENEMY_CRASH_VOLUME);
            return;
        }
        z = ground + g_derived.floatOffset + g / 2;
        a.pitch = -a.pitch / 3;
        a.speed = a.speed * 3 / 2;
        a.fallState = FALL_BOUNCED;
    }
    if (a.fallState == FALL_BOUNCED) {
        o.heading = (o.heading + kSpin) & ANGLE_MASK;
    }
    if ((Random() & 63) < 12) {
        CreateManyPieces(1, 1, 0, kParams.hitPieceSize, self, o.target, &o);
    }
    const int32_t x = WrapCoord(o.x + FixMul(a.speed, Cos(a.wantedHeading)));
    const int32_t y = WrapCoord(o.y + FixMul(a.speed, Sin(a.wantedHeading)));
    ChangePosition(x, y, z, self);
    if (AnybodyHere(o.x, o.y, o.z, self)) {
        a.fallState = FALL_BLOW_UP;
    }
    Enemy_SetUnderWater(o);
}

} // namespace

void KarlsonRelations(int) {
    Enemy_MarkUsed(ST_BULLET, true);
}

int KarlsonInitPhases(int) {
    g_sounds =
        Enemy_StartFamily(kBehaviour, g_tables, {"KARLSONSHOT", "MeshFallGround", "KARLSON"}, "Karlson");
    return 1;
}

int KarlsonInitPhases2(int) {
    g_derived = Enemy_Derive(kParams, "Karlson");
    return 1;
}

int KarlsonPlace(Object* o, ObjectPlace* place) {
    return Enemy_PlaceOwn<KarlsonArea>(o, place, OT_KARLSON, g_derived, [](KarlsonArea& a) {
        a.pitch = 0;
        a.fallState = FALL_FALLING;
        a.cruiseHeight = CruiseHeight();
        a.cruiseSpeed = fwRandInRanges(kLowSpeed, kHighSpeed);
        a.speed = a.cruiseSpeed;
    });
}

int KarlsonPlace2(Object* o, int pass) {
    return Enemy_PlaceAbove<KarlsonArea>(o, pass, KarlsonWords(o).cruiseHeight, true, g_sounds.engine);
}

void KarlsonMove() {
    const int self = CurObjIndex;
    Object& o = ObjectsArray[self];
    KarlsonArea& a = KarlsonWords(&o);
    if (o.energy == 0) {
        Fall(self, o, a);
        return;
    }
    Enemy_TrackTarget(self, a);
    Enemy_Steer(o, a, kBehaviour.turnRate);
    if (a.speed < a.cruiseSpeed) {
        a.speed = std::min(a.speed + kAcceleration, a.cruiseSpeed);
    } else if (a.speed > a.cruiseSpeed) {
        a.speed = std::max(a.speed - kAcceleration, a.cruiseSpeed);
    }
    Enemy_Manoeuvre(self, a, kBehaviour, g_tables, [&] {
        if ((RandomLast() & 511) > 280) {
            a.cruiseHeight = CruiseHeight();
        }
        if ((RandomLast() & 1023) < 110) {
            a.cruiseSpeed = fwRandInRanges(kLowSpeed, kHighSpeed);
        }
    });
    if (Enemy_FollowTerrain(self, a, kFlight, a.cruiseHeight, g_derived.floatOffset + kLeast)) {
        a.speed = g_derived.slowSpeed;
    }
    Enemy_SetUnderWater(o);
    Enemy_Burst(self, a, kBehaviour, kBurst, g_derived, kWeapon, g_sounds.shot);
}

// A wreck hit again may blow up; a surviving Karlson speeds up.
int KarlsonHit() {
    Object& o = ObjectsArray[CurObjIndex];
    KarlsonArea& a = KarlsonWords(&o);
    const bool falling = o.energy == 0;
    Enemy_Hit(a, 0, kParams.hitPieceSize, true);
    if (falling) {
        if (Random() % 100 < kBlowUpChance) {
            a.fallState = FALL_BLOW_UP;
        }
    } else if (o.energy == 0) {
        a.pitch = 0;
    } else {
        a.cruiseSpeed = std::min(a.cruiseSpeed + kHitGain, kTopSpeed);
    }
    return 1;
}

// It keeps its height above the land.
int KarlsonPredict(int32_t ticks, Object* o, int32_t point[3]) {
    KarlsonArea& a = KarlsonWords(o);
    Enemy_Predict(ticks, o, a.wantedHeading, a.speed, o->z - LandHeightAt(o->x, o->y), point);
    point[2] += LandHeightAt(point[0], point[1]);
    return 1;
}
