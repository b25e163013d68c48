// Aircraft enemies: a fighter with a machine gun (AeroA), one with a cannon (AeroB) and a bomber
// (AeroC) that fly at a chosen height over the land, follow it by pitching, keep clear of the water
// and attack. Shot down, an aircraft spins and falls, may bounce twice on the land and crashes into
// a crater, or blows up in the air when it is hit again or falls onto something.
#include "world/enemies/aero.h"
#include "world/core/camera.h"
#include "world/core/land.h"
#include "world/enemies/enemy.h"
#include "world/shots/grenade.h"
#include "world/shots/projectile.h"
#include "world/shots/shots.h"

#include <cstddef>

namespace {

constexpr int kAeros = OT_AEROC - OT_AEROA + 1;

constexpr int32_t F(int32_t v) {
    return v << 16;
}

int DropBomb(int shooter, int heading, const int32_t from[3], const int32_t to[3]);
int32_t Bomb_TravelTime(const int32_t from[3], const int32_t to[3]);

// A bomb may be dropped toward a target in any direction.
constexpr int32_t kAnyDirection = 8192;

struct AeroKind {
    EnemyParams params;
    int32_t leastCm;       // least height above the land or the water
    int32_t cruiseBaseCm;  // cruising height: base + r % range
    int32_t cruiseRangeCm; //
    EnemyWeapon weapon;
    int shotType;
    const char* shotSound;
    EnemyBurst burst;
    int32_t aimThreshold;
};

constexpr std::array<AeroKind, kAeros> kKinds = {{
    {{F(500), 500, 45, 190, F(1500), F(250), F(800)},
     400,
     600,
     900,
     {Bullet_TravelTime, CreateBullet},
     ST_BULLET,
     "EnemyMachineGun",
     {{2, 8, 1}, 9, 7, {170, 66, 8}},
     256},
    {{F(700), 650, 45, 250, F(2500), F(300), F(900)},
     450,
     700,
     1100,
     {Shell_TravelTime, CreateShell},
     ST_SHELL,
     "EnemyCannon",
     {{1, 4, 1}, 22, 17, {250, 80, 8}},
     256},
    {{F(950), 850, 45, 280, F(3500), F(350), F(1100)},
     1400,
     1900,
     900,
     {Bomb_TravelTime, DropBomb, kAnyDirection},
     ST_GRENADE,
     "AEROBOMB",
     {{1, 6, 1}, 7, 3, {100, 35, 8}},
     128},
}};

constexpr EnemyBehaviour Behaviour(int32_t aimThreshold) {
    return EnemyBehaviour{
        .modes = {{90, 10, 0}, {25, 70, 5}, {20, 55, 25}},
        .manoeuvres = {{65, 20, 5, 0, 0, 0, 10}, {45, 25, 5, 0, 0, 10, 15}, {20, 20, 20, 5, 10, 10, 15}},
        .turnSteps = {2, 4, 6, 8, 10, 12, 15, 25},
        .turnRate = 56,
        .modeChangeAbove = 230,
        .idleTime = 60,
        .guardNeedsLuck = false,
        .guardDistance = 150,
        .guardTimer = 23,
        .manoeuvreBase = 50,
        .manoeuvreRange = 200,
        .aimRate = 17,
        .aimThreshold = aimThreshold,
    };
}
constexpr std::array<EnemyBehaviour, kAeros> kBehaviours = {
    Behaviour(kKinds[0].aimThreshold), Behaviour(kKinds[1].aimThreshold), Behaviour(kKinds[2].aimThreshold)};

constexpr EnemyFlight kFlight = {
    .lookAhead = 31, .nearDivisor = 8, .riseLimit = 22, .fallLimit = 11, .diveLimit = 2};

constexpr EnemyDeath kAirDeath = {.debris = {{{7, 9}, {4, 6}, {2, 3}}}, .crater = false};
constexpr EnemyDeath kCrash = {.debris = {{{7, 9}, {4, 6}, {2, 3}}},
                               .crater = true,
                               .craterSize = 2,
                               .craterFlags = CRATER_DIG | CRATER_SOOT | CRATER_DEBRIS};

// Bounce chances in 100 of a wreck touching the land, before and after its first bounce.
constexpr int32_t kFirstBounceChance = 96;
constexpr int32_t kSecondBounceChance = 63;
constexpr int32_t kBlowUpChance = 65; // a falling wreck hit again
constexpr int32_t kSpin = 64;

EnemyTables g_tables;
std::array<EnemyDerived, kAeros> g_derived;
std::array<int32_t, kAeros> g_least;
std::array<int32_t, kAeros> g_shotSound;
EnemySounds g_sounds; // the engine, blast and crash the subtypes share

// "Aero_?" with the letter of the subtype.
std::array<char, 8> PhaseName(size_t subtype) {
    return Enemy_PhaseName("Aero_", subtype);
}

size_t SubtypeOf(int type) {
    return Enemy_Subtype(type, OT_AEROA, kAeros, "Aero");
}

size_t SubtypeOf(const AeroArea& a) {
    return Enemy_AreaSubtype(a.subtype, kAeros);
}

int32_t CruiseHeight(size_t s) {
    return (Random() % kKinds[s].cruiseRangeCm + kKinds[s].cruiseBaseCm) * 1311 + g_derived[s].floatOffset;
}

// The bomb sight reckons with the bomber's heading and speed.
int32_t Bomb_TravelTime(const int32_t from[3], const int32_t to[3]) {
    Object& o = ObjectsArray[CurObjIndex];
    GrenadeDrop_Heading = o.heading;
    GrenadeDrop_Speed = AeroWords(&o).speed;
    return GrenadeDrop_TravelTime(from, to);
}

int DropBomb(int shooter, int, const int32_t from[3], const int32_t to[3]) {
    return CreateGrenadeDrop(shooter, AeroWords(&ObjectsArray[shooter]).speed, from, to);
}

// The wreck falls, spins and drifts on along its course; the land bounces it or wrecks it.
void Fall(int self, Object& o, AeroArea& a, size_t s) {
    const AeroKind& k = kKinds[s];
    const EnemyDerived& d = g_derived[s];
    if (a.fallState == FALL_BLOW_UP) {
        Enemy_Die(a, kAirDeath, g_sounds.blast, k.params.blastSize, k.params.deathPieceSize);
        return;
    }
    const int32_t g = MissionGravity;
    int32_t z = o.z - a.pitch;
    a.pitch += a.fallState <= FALL_BLOW_UP ? g / 2 : 3 * g / 4;
    const int32_t ground = LandHeightAt(o.x, o.y);
    if (z - d.floatOffset <= ground) {
        const int32_t chance = a.fallState <= FALL_BLOW_UP ? kFirstBounceChance : kSecondBounceChance;
        const bool crash = a.fallState == FALL_BOUNCED_TWICE || z <= WaterLevel || a.pitch <= 0 ||
                           a.pitch / 2 >= Enemy_MotionLength(a.speed, a.wantedHeading) ||
                           Random() % 100 >= chance;
        if (crash) {
            Enemy_Die(a, kCrash, g_sounds.crash, k.params.blastSize, k.params.deathPieceSize,
                      ENEMY_CRASH_VOLUME);
            return;
        }
        z = ground + d.floatOffset + 3 * g / 4;
        if (a.fallState <= FALL_BLOW_UP) {
            a.pitch = -a.pitch / 3;
            a.speed = 3 * a.speed / 2;
            a.fallState = FALL_BOUNCED;
        } else {
            a.pitch = -a.pitch / 2;
            a.fallState = FALL_BOUNCED_TWICE;
        }
    }
    if ((Random() & 63) < 16) {
        CreateManyPieces(1, 1, 0, k.params.hitPieceSize, self, o.target, &o);
    }
    o.heading = (o.heading + kSpin) & ANGLE_MASK;
    const int32_t x = WrapCoord(o.x + FixMul(a.speed, Cos(a.wantedHeading)));
    const int32_t y = WrapCoord(o.y + FixMul(a.speed, Sin(a.wantedHeading)));
    ChangePosition(x, y, z, self);
    if (AnybodyHere(o.x, o.y, o.z, self)) {
        a.fallState = FALL_BLOW_UP;
    }
    Enemy_SetUnderWater(o);
}

} // namespace

void AeroRelations(int type) {
    Enemy_MarkUsed(kKinds[SubtypeOf(type)].shotType, true);
}

int AeroInitPhases(int type) {
    const size_t s = SubtypeOf(type);
    g_sounds = Enemy_StartFamily(kBehaviours[s], g_tables, {kKinds[s].shotSound, "MeshFallGround", "AERO"},
                                 PhaseName(s).data());
    g_shotSound[s] = g_sounds.shot;
    return 1;
}

int AeroInitPhases2(int type) {
    const size_t s = SubtypeOf(type);
    g_derived[s] = Enemy_Derive(kKinds[s].params, PhaseName(s).data());
    g_least[s] = kKinds[s].leastCm * 1311 + g_derived[s].floatOffset;
    return 1;
}

int AeroPlace(Object* o, ObjectPlace* place) {
    const size_t s = SubtypeOf(place->type);
    return Enemy_PlaceOwn<AeroArea>(o, place, OT_AEROA, g_derived[s], [s](AeroArea& a) {
        a.cruiseHeight = CruiseHeight(s);
        a.pitch = 0;
        a.fallState = FALL_FALLING;
    });
}

int AeroPlace2(Object* o, int pass) {
    return Enemy_PlaceAbove<AeroArea>(o, pass, AeroWords(o).cruiseHeight, true, g_sounds.engine);
}

void AeroMove() {
    const int self = CurObjIndex;
    Object& o = ObjectsArray[self];
    AeroArea& a = AeroWords(&o);
    const size_t s = SubtypeOf(a);
    const EnemyDerived& d = g_derived[s];
    if (o.energy == 0) {
        Fall(self, o, a, s);
        return;
    }
    Enemy_TrackTarget(self, a);
    Enemy_Steer(o, a, kBehaviours[s].turnRate);
    Enemy_Accelerate(a, d);
    Enemy_Manoeuvre(self, a, kBehaviours[s], g_tables, [&] {
        if ((RandomLast() & 511) > 350) {
            a.cruiseHeight = CruiseHeight(s);
        }
    });
    if (Enemy_FollowTerrain(self, a, kFlight, a.cruiseHeight, g_least[s])) {
        a.speed = d.slowSpeed;
    }
    Enemy_SetUnderWater(o);
    Enemy_Burst(self, a, kBehaviours[s], kKinds[s].burst, d, kKinds[s].weapon, g_shotSound[s]);
}

// A wreck hit again may blow up; the killing hit stops the climb that becomes the fall.
int AeroHit() {
    Object& o = ObjectsArray[CurObjIndex];
    AeroArea& a = AeroWords(&o);
    const bool falling = o.energy == 0;
    Enemy_Hit(a, 0, kKinds[SubtypeOf(a)].params.hitPieceSize, true);
    if (falling) {
        if (Random() % 100 < kBlowUpChance) {
            a.fallState = FALL_BLOW_UP;
        }
    } else if (o.energy == 0) {
        a.pitch = 0;
    }
    return 1;
}

// It keeps its height above the land.
int AeroPredict(int32_t ticks, Object* o, int32_t point[3]) {
    AeroArea& a = AeroWords(o);
    Enemy_Predict(ticks, o, a.wantedHeading, a.speed, o->z - LandHeightAt(o->x, o->y), point);
    point[2] += LandHeightAt(point[0], point[1]);
    return 1;
}
