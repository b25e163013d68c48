// The enemy framework: what every enemy module shares. The shared timing constants, the per-subtype
// parameter record and the scale rule that turns it and a sprite phase into world sizes, the module's
// behaviour record and tables, and the common steps of the handlers: placing, target tracking,
// steering, speed, manoeuvres, bursts of fire and the shot, the hit, the death sequence, prediction
// and the engine sound.
//
// Each module lays out its own state in the module area of its records (its own order, checked by
// static_assert beside its struct); the common steps are templates over that struct and use its
// fields by name: subtype, speed, wantedHeading, turnStep, turnCount, manoeuvreTimer, targetTimer,
// lookTimer, alert, mode, guard, burst, shotTimer, shotsLeft, gunSide, cyclicSound.
#pragma once
#include "common/angles.h"
#include "common/fixed.h"
#include "common/geometry.h"
#include "common/random.h"
#include "world/core/camera.h"
#include "world/core/cellmap.h"
#include "world/core/detect.h"
#include "world/core/land.h"
#include "world/core/objects.h"
#include "world/core/targeting.h"
#include "world/enemies/ai.h"
#include "world/shots/crater.h"
#include "world/shots/debris.h"
#include "world/shots/effects.h"
#include "world/statics/bonus.h"
#include "world/worldsvc.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

// Shared timing constants, in ticks unless said.
inline constexpr int32_t LookPeriodBase = 32; // look timer after a visibility test: base + r % range
inline constexpr int32_t LookPeriodRange = 36;
inline constexpr int32_t TargetHoldBase = 396; // target timer after a choice; least after a hit
inline constexpr int32_t TargetHoldRange = 1044;
inline constexpr int32_t LostTargetHold = 18;  // target timer cap when the target is lost
inline constexpr int32_t RememberedHold = 173; // cap while the target is known but not seen
inline constexpr int32_t SeenRetry = 180;      // no new target found, the old one still seen
inline constexpr int32_t KnownRetry = 72;      // no new target found, the old one only known
inline constexpr int32_t AvoidTime = 11;       // manoeuvre timer after an avoidance
inline constexpr int32_t HitManoeuvreTime = 7; // manoeuvre timer set by a hit
inline constexpr int32_t FiringCone = 455;     // 1/4096 turn, half of it either side of the heading

// Sound volumes the enemies pass with their shots and their death blasts.
inline constexpr int32_t ENEMY_SHOT_VOLUME = 103;
inline constexpr int32_t ENEMY_BLAST_VOLUME = 104;

// Alert levels.
enum EnemyAlert : uint8_t { ALERT_NONE = 0, ALERT_KNOWN = 1, ALERT_SEEN = 2 };

// A subtype's parameter record (sizes and speeds 16.16).
struct EnemyParams {
    int32_t worldSize;      // centimetres: the first size field of every record
    int32_t blastSize;      // centimetres, the death explosion
    int32_t hitPieceSize;   // debris of a hit
    int32_t deathPieceSize; // debris of the death
    int32_t topSpeed;       // centimetres per second
    int32_t slowSpeed;      // after an avoidance
    int32_t acceleration;   // centimetres per second squared
};

// A subtype's derived values (InitPhases2), copied into its objects by Place. Lengths are 16.16.
struct EnemyDerived {
    int32_t scale; // sprite scale: world size of one pixel
    uint8_t light; // shadow disc size in whole units
    int32_t floatOffset, top, bottom, radius;
    int32_t gunForward, gunSide, gunHeight;
    int32_t topSpeed, slowSpeed; // world units per tick
    int32_t acceleration;        // world units per tick squared
};

// The scale rule on the nine size fields of a phase (size 0 the picture height in pixels).
using EnemySizes = std::array<int32_t, 9>;
EnemySizes Enemy_ReadSizes(const char* phaseName);
int32_t Enemy_Scale(int32_t worldSize, int32_t height);
uint8_t Enemy_Shadow(int32_t size, int32_t scale);
int32_t Enemy_Length(int32_t size, int32_t scale);
int32_t Enemy_Speed(int32_t cmPerSecond);
int32_t Enemy_Acceleration(int32_t cmPerSecondSquared);
// The values of the modules whose phases carry shadow, float offset, top, bottom, radius and the
// three gun offsets in size fields 1..8.
EnemyDerived Enemy_Derive(const EnemyParams& params, const char* phaseName);

// A subtype's bursts of fire.
struct EnemyBurst {
    AiRange shots;             // shots of a burst
    int32_t gapBase, gapRange; // ticks between shots: base + r % range
    AiRange pause;             // ticks between bursts
};

// A subtype's weapon: the flight time its aim predicts with, and its creator.
using EnemyShotFn = int (*)(int shooter, int heading, const int32_t from[3], const int32_t to[3]);
struct EnemyWeapon {
    TravelTimeFn travel;
    EnemyShotFn create;
    int32_t cone = FiringCone; // the directions it may fire in, centred on the heading
};

// A module's behaviour: the percentages its tables are built from and its steering numbers.
struct EnemyBehaviour {
    uint8_t modes[AI_MODES][AI_MODES]; // row m: chances of going to mode 0, 1, 2
    uint8_t manoeuvres[AI_MODES][7];   // row m: chances of manoeuvres 0..6 in mode m
    std::array<int16_t, 8> turnSteps;  // turn step of a manoeuvre, by r & 7
    int32_t turnRate;                  // steering, 1/4096 turn a tick
    int32_t modeChangeAbove;           // a mode change when (r & 255) is above this
    int32_t idleTime;                  // circling without a target
    bool guardNeedsLuck;               // the guard return needs (last r & 1023) > 600
    int32_t guardDistance, guardTimer; // whole units; ticks
    int32_t manoeuvreBase, manoeuvreRange;
    int32_t aimRate, aimThreshold; // swing toward the target during a burst
    bool modeEveryChoice = false;  // the mode changes at every choice (one draw, no test)
    int32_t idleSteps = 3;         // the idle circle's turn step: r % idleSteps - idleSteps / 2
    bool turnFromHeading = false;  // a manoeuvre's turn is measured from the heading, not the wanted one
};
struct EnemyTables {
    BehaviourTable modes;
    BehaviourTable manoeuvres;
};
void Enemy_BuildTables(const EnemyBehaviour& behaviour, EnemyTables& tables);

// A module's death sequence.
struct EnemyDeath {
    std::array<std::array<int, 2>, 3> debris; // (first, second) count of pieces of kinds 0, 1, 2
    bool crater;                              // a crater under the blast
    int32_t craterSize = 2;
    int32_t craterFlags = CRATER_SOOT;
    std::array<int, 3> kinds = {0, 1, 2}; // the piece kind of each debris row, in call order
};

// The fall of a shot-down flier: still falling (or not shot down), to blow up at its next tick, and
// after its first and second bounce on the land.
enum EnemyFall : uint8_t { FALL_FALLING = 0, FALL_BLOW_UP = 1, FALL_BOUNCED = 2, FALL_BOUNCED_TWICE = 3 };
// The sound volume of a wreck that hits the ground.
inline constexpr int32_t ENEMY_CRASH_VOLUME = 108;

// Manoeuvre codes.
enum EnemyManoeuvre : uint8_t {
    MAN_HEAD_FOR = 0,
    MAN_VEER = 1,
    MAN_FLANK = 2,
    MAN_TURN_AWAY = 3,
    MAN_RETREAT = 4,
    MAN_RANDOM = 5,
    MAN_WANDER = 6,
};
// The new wanted direction of a manoeuvre toward a target at angle (draws as the code needs).
int Enemy_ManoeuvreDirection(int code, int angle, int wantedHeading);

// A family's subtype of type (types first .. first + count - 1); another type is an internal error
// that names the family.
size_t Enemy_Subtype(int type, int first, int count, const char* family);
// The subtype a record keeps in its area; a value out of range reads as the first.
inline size_t Enemy_AreaSubtype(int32_t subtype, int count) {
    return size_t(subtype) < size_t(count) ? size_t(subtype) : 0;
}

// The soul types an enemy family's records use: the pieces and the explosion of its death, the
// energy bonus it may leave, the action object where the family has one (action) and its shot.
void Enemy_MarkUsed(int shotType, bool action);

// A subtype's phase name: the family's prefix and the subtype's letter ("Tank_A").
std::array<char, 8> Enemy_PhaseName(const char* prefix, size_t subtype);

// The common place steps that are not the module's: flags, position wrapped to the map, heading.
uint8_t Enemy_PlaceFlags(const ObjectPlace* place);
int32_t Enemy_PlaceCoord(int16_t units);
int32_t Enemy_PlaceHeading(int16_t degrees);
uint8_t Enemy_PlaceGuard(const ObjectPlace* place);
// Statistics and the army's detection record of a newly placed enemy.
void Enemy_Register(Object* o, int permanent);

// The state of an object in an army's detection record (0 for no army or no object).
int Enemy_DetectState(int army, int object);
// The visibility range between two objects (by which of them is under water).
int32_t Enemy_Threshold(const Object& looker, const Object& seen);
// A signed 12-bit angle difference.
constexpr int Enemy_AngleDiff(int a, int b) {
    return int(uint32_t(a - b) << 20) >> 20;
}

// The gun on the side (1 left of the heading, 0 right) at the subtype's gun offsets.
void Enemy_GunPosition(const Object& o, const EnemyDerived& d, int side, int32_t gun[3]);
// Aims and fires one shot from a gun position; the shot sound on success. 1 when fired.
int Enemy_Shoot(int self, const int32_t gun[3], const EnemyWeapon& weapon, int32_t sound);
// The shooter credited with the hit in progress (255 unknown).
int Enemy_HitShooter();
// Where an object moving along course at speed will be after ticks, at height z.
void Enemy_Predict(int32_t ticks, const Object* o, int course, int32_t speed, int32_t z, int32_t point[3]);

// ---- Common steps, over a module's area struct ----

// The place steps of every enemy but the burst fields.
template <class A> void Enemy_PlaceBase(Object* o, const ObjectPlace* place, A& a, int firstType) {
    o->type = place->type;
    o->army = place->army;
    o->flags = Enemy_PlaceFlags(place);
    a.guard = Enemy_PlaceGuard(place);
    o->x = Enemy_PlaceCoord(place->x);
    o->y = Enemy_PlaceCoord(place->y);
    o->heading = Enemy_PlaceHeading(place->angle);
    a.wantedHeading = decltype(a.wantedHeading)(o->heading);
    o->energy = uint8_t(ObjTypeMaxEnergy(place->type));
    o->phase = 0;
    a.subtype = decltype(a.subtype)(place->type - firstType);
    a.turnStep = 0;
    a.turnCount = 0;
    a.manoeuvreTimer = 0;
    a.mode = 0;
    a.alert = ALERT_NONE;
    o->target = NO_OBJECT;
}

template <class A> void Enemy_PlaceCommon(Object* o, const ObjectPlace* place, A& a, int firstType) {
    Enemy_PlaceBase(o, place, a, firstType);
    // Modules that fire from windows instead of bursts have no burst fields.
    if constexpr (requires { a.burst; }) {
        a.burst = 0;
        a.shotTimer = 1;
        a.shotsLeft = 1;
    }
}

// The usual draws of a place: gun side, target timer, look timer.
template <class A> void Enemy_PlaceDraws(A& a) {
    a.gunSide = uint8_t(Random() & 1);
    a.targetTimer = decltype(a.targetTimer)(Random() % 20);
    a.lookTimer = decltype(a.lookTimer)(Random() % 20);
}

template <class A> void Enemy_PlaceSizes(Object* o, A& a, const EnemyDerived& d) {
    if constexpr (requires { a.speed; }) {
        a.speed = d.topSpeed;
    }
    o->scale = d.scale;
    o->light = d.light;
    o->radius = d.radius;
    o->top = d.top;
    o->bottom = d.bottom;
}

// The sounds of a family with an engine: its shot, the crash of its wreck on the land (null: the
// family has none) and its looping engine; every such family also loads the blast of a mesh.
struct EnemySoundNames {
    const char* shot;
    const char* crash;
    const char* engine;
};
struct EnemySounds {
    int32_t shot = 0, crash = 0, blast = 0, engine = 0;
};
// The start-up (InitPhases) of such a family or subtype: its behaviour tables, its sounds (the shot,
// the crash, the blast, the engine) and its sprite phase.
EnemySounds Enemy_StartFamily(const EnemyBehaviour& behaviour, EnemyTables& tables,
                              const EnemySoundNames& names, const char* phase);

// Whether the record's top is under the water; the module's Move keeps it up to date.
inline void Enemy_SetUnderWater(Object& o) {
    o.underWater = o.z + o.top < WaterLevel ? 1 : 0;
}

// The placing the fliers and the car share: the record cleared, the common fields, the sizes of its
// subtype, then own(area) with the family's fields and its own draws, then the gun side (families
// with side guns), the target and look timers, and the statistics. Always 1.
template <class A, class Own>
int Enemy_PlaceOwn(Object* o, const ObjectPlace* place, int firstType, const EnemyDerived& d, Own own) {
    *o = Object{};
    A& a = *ObjArea<A>(o);
    Enemy_PlaceCommon(o, place, a, firstType);
    Enemy_PlaceSizes(o, a, d);
    own(a);
    if constexpr (requires { a.gunSide; }) {
        a.gunSide = uint8_t(Random() & 1);
    }
    a.targetTimer = decltype(a.targetTimer)(Random() % 20);
    a.lookTimer = decltype(a.lookTimer)(Random() % 20);
    Enemy_Register(o, 0);
    return 1;
}

// Modules without an engine have no sound to stop.
template <class A> void Enemy_DelCycSound(A& a) {
    if constexpr (requires { a.cyclicSound; }) {
        if (a.cyclicSound != 0) {
            WorldSvc.delCyclicSoundFX(a.cyclicSound);
        }
        a.cyclicSound = 0;
    }
}

// The engine sound follows the record's x, y, z.
inline int32_t Enemy_AddCycSound(int32_t sound, const Object* o) {
    return WorldSvc.addCyclicSoundFX(sound, &o->x);
}

// Their second placing: at pass 1 the record stands at height above the land, notes whether it is
// under water (markWater) and starts its engine sound. Always 1.
template <class A> int Enemy_PlaceAbove(Object* o, int pass, int32_t height, bool markWater, int32_t engine) {
    if (pass != 1) {
        return 1;
    }
    o->z = LandHeightAt(o->x, o->y) + height;
    if (markWater) {
        Enemy_SetUnderWater(*o);
    }
    ObjArea<A>(o)->cyclicSound = Enemy_AddCycSound(engine, o);
    return 1;
}

// Guard check, target check and target choice, in this order.
template <class A> void Enemy_TrackTarget(int self, A& a) {
    Object& o = ObjectsArray[self];
    if (a.guard != NO_OBJECT) {
        const bool gone = a.guard >= MAX_OBJECTS || ObjectsArray[a.guard].energy == 0 ||
                          ObjectsArray[a.guard].army != o.army;
        if (gone) {
            a.guard = uint8_t(FindGuarden(self));
        }
    }
    if (o.target == NO_OBJECT || Enemy_DetectState(o.army, o.target) == DET_NOT_LISTED) {
        o.target = NO_OBJECT;
        a.alert = ALERT_NONE;
        a.targetTimer = decltype(a.targetTimer)(std::min<int32_t>(a.targetTimer, LostTargetHold));
        a.lookTimer = decltype(a.lookTimer)(a.targetTimer + 2);
    } else {
        if (--a.lookTimer <= 0) {
            a.lookTimer = decltype(a.lookTimer)(LookPeriodBase + Random() % LookPeriodRange);
            a.alert = ALERT_NONE;
            if (ComputeVisibility(self, o.target, Enemy_Threshold(o, ObjectsArray[o.target]))) {
                Detect_ObjectsWithVisualContact(self, o.target);
                a.alert = ALERT_SEEN;
            }
        }
        if (a.alert != ALERT_SEEN) {
            const int state = Enemy_DetectState(o.army, o.target);
            if (state == DET_LISTED) {
                a.alert = ALERT_NONE;
                a.targetTimer = decltype(a.targetTimer)(std::min<int32_t>(a.targetTimer, RememberedHold));
            } else if (state == DET_DETECTED) {
                a.alert = ALERT_KNOWN;
            }
        }
    }
    if (a.targetTimer-- > 0) {
        return;
    }
    int candidate = NO_OBJECT;
    if (a.guard != NO_OBJECT && (Random() & 3) != 0) {
        candidate = ObjectsArray[a.guard].target;
        if (candidate != NO_OBJECT && Enemy_DetectState(o.army, candidate) == DET_NOT_LISTED) {
            candidate = NO_OBJECT;
        }
    }
    if (candidate == NO_OBJECT) {
        candidate = Detect_FindEnemy(self);
    }
    if (candidate == NO_OBJECT || candidate >= MAX_OBJECTS) {
        return;
    }
    a.lookTimer = decltype(a.lookTimer)(LookPeriodBase + Random() % LookPeriodRange);
    if (ComputeVisibility(self, candidate, Enemy_Threshold(o, ObjectsArray[candidate]))) {
        Detect_ObjectsWithVisualContact(self, candidate);
        a.targetTimer = decltype(a.targetTimer)(TargetHoldBase + Random() % TargetHoldRange);
        a.alert = ALERT_SEEN;
        o.target = uint8_t(candidate);
    } else if (a.alert == ALERT_NONE) {
        o.target = uint8_t(candidate);
        a.alert = Enemy_DetectState(o.army, candidate) == DET_DETECTED ? ALERT_KNOWN : ALERT_NONE;
        a.targetTimer = decltype(a.targetTimer)(TargetHoldBase + Random() % TargetHoldRange);
    } else {
        a.targetTimer = decltype(a.targetTimer)(a.alert == ALERT_SEEN ? SeenRetry : KnownRetry);
    }
}

// The heading turns toward the wanted heading the shorter way; a steady turn runs once it is there.
template <class A> void Enemy_Steer(Object& o, A& a, int32_t rate) {
    const int d = (o.heading - a.wantedHeading) & ANGLE_MASK;
    if (d >= 2048) {
        o.heading = 4096 - d < rate ? int32_t(a.wantedHeading) : (o.heading + rate) & ANGLE_MASK;
    } else if (d != 0) {
        o.heading = d < rate ? int32_t(a.wantedHeading) : (o.heading - rate) & ANGLE_MASK;
    }
    if (o.heading == a.wantedHeading && a.turnCount > 0) {
        o.heading = (o.heading + a.turnStep) & ANGLE_MASK;
        a.wantedHeading = decltype(a.wantedHeading)(o.heading);
        a.turnCount--;
    }
}

// Speed up toward the top speed; a higher speed is not kept.
template <class A> void Enemy_Accelerate(A& a, const EnemyDerived& d) {
    a.speed = a.speed < d.topSpeed ? std::min(a.speed + d.acceleration, d.topSpeed) : d.topSpeed;
}

struct Enemy_NothingAfterMode {
    void operator()() const {}
};

// The manoeuvre choice when the manoeuvre timer has run out: mode change, guard return, idle circle
// or a manoeuvre about the target. afterMode runs right after the mode change (a module's own draw).
template <class A, class AfterMode = Enemy_NothingAfterMode>
void Enemy_Manoeuvre(int self, A& a, const EnemyBehaviour& b, const EnemyTables& t,
                     AfterMode afterMode = {}) {
    if (a.manoeuvreTimer-- > 0) {
        return;
    }
    Object& o = ObjectsArray[self];
    if (b.modeEveryChoice) {
        a.mode = t.modes[a.mode][Random() & 31];
    } else if ((Random() & 255) > b.modeChangeAbove) {
        a.mode = t.modes[a.mode][Random() & 31];
    }
    afterMode();
    if (a.guard != NO_OBJECT && (!b.guardNeedsLuck || (RandomLast() & 1023) > 600)) {
        const int angle = ComputeAngleIfFar(self, a.guard, b.guardDistance);
        if (angle >= 0) {
            const int d = Enemy_AngleDiff(angle, a.wantedHeading);
            int step = b.turnSteps[size_t(Random() & 7)];
            if (d < 0) {
                step = -step;
            }
            a.turnStep = decltype(a.turnStep)(step);
            a.turnCount = decltype(a.turnCount)(std::abs(d) / std::abs(step));
            a.manoeuvreTimer = decltype(a.manoeuvreTimer)(b.guardTimer);
            return;
        }
    }
    if (a.alert == ALERT_NONE) {
        a.turnCount = decltype(a.turnCount)(b.idleTime);
        a.manoeuvreTimer = decltype(a.manoeuvreTimer)(b.idleTime);
        a.turnStep = decltype(a.turnStep)(Random() % b.idleSteps - b.idleSteps / 2);
        return;
    }
    const int angle = ComputeAngle(self, o.target);
    const int code = t.manoeuvres[a.mode][Random() & 31];
    const int n = Enemy_ManoeuvreDirection(code, angle, a.wantedHeading);
    int step = b.turnSteps[size_t(Random() & 7)];
    const int d = (n - (b.turnFromHeading ? o.heading : int(a.wantedHeading))) & ANGLE_MASK;
    if (d < 2048) {
        a.turnCount = decltype(a.turnCount)(d / step + 1);
    } else {
        a.turnCount = decltype(a.turnCount)((4096 - d) / step + 1);
        step = -step;
    }
    a.turnStep = decltype(a.turnStep)(step);
    a.manoeuvreTimer = decltype(a.manoeuvreTimer)(b.manoeuvreBase + Random() % b.manoeuvreRange);
}

// The avoidance of an object that blocks the way: straight away from it plus 0..63.
template <class A> void Enemy_AvoidObject(const Object& o, A& a) {
    const Object& other = ObjectsArray[BlockingObjIndex];
    const int away = ComputeAngleByFWDelta(o.x - other.x, o.y - other.y);
    a.wantedHeading = decltype(a.wantedHeading)((away + ((32 - Random()) & 63)) & ANGLE_MASK);
    a.turnStep = 0;
    a.turnCount = 0;
    a.manoeuvreTimer = AvoidTime;
}

// Terrain following of the enemies that fly or hover: the look-ahead (whole units) with its near probe
// at lookAhead / nearDivisor (4 or 8), and the most the pitch may change in a tick while climbing,
// while levelling out from a climb and while diving.
struct EnemyFlight {
    int32_t lookAhead;
    int32_t nearDivisor;
    int32_t riseLimit, fallLimit, diveLimit;
    bool floor = true; // kept the least height above the water (or height 0); off: it may dive in
};
inline constexpr int32_t FLIGHT_CEILING = 7288395;       // 111.21 units: nothing flies higher
inline constexpr int32_t FLIGHT_HIGHEST = 10000 * 65536; // above the ground
// Where one tick of flight from o along the heading at speed ends, and the pitch it ends with;
// cruise is the wanted height above the land, least the lowest above the land or the water.
struct EnemyFlightStep {
    int32_t x, y, z;
    int32_t pitch;
};
EnemyFlightStep Enemy_FlightStep(const Object& o, int heading, int32_t speed, int32_t pitch, int32_t cruise,
                                 int32_t least, const EnemyFlight& f);

// A tick of terrain-following flight along the wanted heading; an object in the way turns the flier
// off and the tick's flight is worked out again on the new course. True after an avoidance (the
// module then slows down).
template <class A>
bool Enemy_FollowTerrain(int self, A& a, const EnemyFlight& f, int32_t cruise, int32_t least) {
    Object& o = ObjectsArray[self];
    EnemyFlightStep s = Enemy_FlightStep(o, a.wantedHeading, a.speed, a.pitch, cruise, least, f);
    bool avoided = false;
    if (AnybodyHere(s.x, s.y, s.z, self)) {
        Enemy_AvoidObject(o, a);
        s = Enemy_FlightStep(o, a.wantedHeading, a.speed, a.pitch, cruise, least, f);
        avoided = true;
    }
    a.pitch = s.pitch;
    ChangePosition(s.x, s.y, s.z, self);
    return avoided;
}

// The length of a speed's step along a heading as the fallers measure it (octagonal estimate).
int32_t Enemy_MotionLength(int32_t speed, int heading);

// The target lies within 90 degrees of the heading.
constexpr bool Enemy_WithinQuarter(int angle, int heading) {
    return uint32_t(Enemy_AngleDiff(angle, heading) + 1024) <= 2048;
}

// The next shot from the other side gun: the gun position from the subtype's gun offsets, then the
// shot within the weapon's cone. 1 when fired.
template <class A>
int Enemy_TryToShoot(int self, A& a, const EnemyDerived& d, const EnemyWeapon& weapon, int32_t sound) {
    a.gunSide = decltype(a.gunSide)(a.gunSide ^ 1);
    int32_t gun[3];
    Enemy_GunPosition(ObjectsArray[self], d, a.gunSide, gun);
    return Enemy_Shoot(self, gun, weapon, sound);
}

// Bursts of fire: the pause, the swing toward the target, the shots from alternate side guns.
template <class A>
void Enemy_Burst(int self, A& a, const EnemyBehaviour& b, const EnemyBurst& burst, const EnemyDerived& d,
                 const EnemyWeapon& weapon, int32_t sound) {
    Object& o = ObjectsArray[self];
    if (a.burst == 0 && --a.shotTimer <= 0) {
        a.burst = 1;
    }
    if (a.burst != 1) {
        return;
    }
    int angle = 0;
    if (a.alert != ALERT_NONE) {
        angle = ComputeAngle(self, o.target);
        const int diff = (angle - o.heading) & ANGLE_MASK;
        int turn = 0;
        if (diff < 2048 && diff > b.aimThreshold) {
            turn = b.aimRate;
        } else if (diff >= 2048 && diff < 4096 - b.aimThreshold) {
            turn = -b.aimRate;
        }
        o.heading = (o.heading + turn) & ANGLE_MASK;
        a.wantedHeading = decltype(a.wantedHeading)((a.wantedHeading + turn) & ANGLE_MASK);
    }
    if (--a.shotTimer > 0) {
        return;
    }
    if (a.alert == ALERT_SEEN && Enemy_WithinQuarter(angle, o.heading)) {
        Enemy_TryToShoot(self, a, d, weapon, sound);
    }
    if (--a.shotsLeft > 0) {
        a.shotTimer = decltype(a.shotTimer)(burst.gapBase + Random() % burst.gapRange);
        return;
    }
    a.shotTimer = decltype(a.shotTimer)(AI_GetVal(burst.pause, o.army));
    a.shotsLeft = decltype(a.shotsLeft)(AI_GetVal(burst.shots, o.army));
    a.burst = 0;
}

// The common Hit of the current object: debris, then death, or the damage with the turn to the
// shooter and (dodge) a jump of the wanted heading. Always 1: the hit counts.
template <class A> int Enemy_HitWith(A& a, int32_t damage, int pieceKind, int32_t pieceSize, bool dodge);
template <class A> int Enemy_Hit(A& a, int pieceKind, int32_t pieceSize, bool dodge) {
    return Enemy_HitWith(a, HitDamage, pieceKind, pieceSize, dodge);
}

// The same with a damage of the module's own (fixed enemies have no manoeuvre timer or mode to reset).
template <class A> int Enemy_HitWith(A& a, int32_t damage, int pieceKind, int32_t pieceSize, bool dodge) {
    const int self = CurObjIndex;
    Object& o = ObjectsArray[self];
    const int shooter = Enemy_HitShooter();
    const int n = (damage + 8) / 8;
    CreateManyPieces(n, n, pieceKind, pieceSize, self, shooter, &o);
    if (o.energy == 0) {
        return 1;
    }
    if (o.energy <= damage) {
        o.energy = 0;
        o.flags |= OF_DELETED;
        o.target = uint8_t(shooter);
        return 1;
    }
    o.energy = uint8_t(o.energy - damage);
    if constexpr (requires { a.manoeuvreTimer; }) {
        a.manoeuvreTimer = decltype(a.manoeuvreTimer)(a.manoeuvreTimer / 2);
        a.mode = 0;
    }
    if (shooter != NO_OBJECT && Enemy_DetectState(o.army, shooter) != DET_NOT_LISTED) {
        Detect_ObjectsWithPainContact(self, shooter);
        if (a.alert == ALERT_NONE || (a.alert == ALERT_KNOWN && (Random() & 127) > 60)) {
            o.target = uint8_t(shooter);
            a.alert = ALERT_KNOWN;
            a.targetTimer = decltype(a.targetTimer)(std::max<int32_t>(a.targetTimer, TargetHoldBase));
            a.lookTimer = decltype(a.lookTimer)(a.lookTimer / 2);
        }
    }
    if constexpr (requires { a.wantedHeading; }) {
        if (!dodge) {
            return 1;
        }
        a.wantedHeading =
            decltype(a.wantedHeading)((a.wantedHeading + ((256 - Random()) & 511)) & ANGLE_MASK);
        a.turnStep = 0;
        a.turnCount = 0;
        a.manoeuvreTimer = HitManoeuvreTime;
    }
    return 1;
}

// The death sequence of the current object; the record is deleted and the list steps back. 0.
template <class A>
int Enemy_Die(A& a, const EnemyDeath& death, int32_t blastSound, int32_t blastSize, int32_t pieceSize,
              int32_t volume = ENEMY_BLAST_VOLUME) {
    const int self = CurObjIndex;
    Object& o = ObjectsArray[self];
    Enemy_DelCycSound(a);
    Statistics(o.flags, o.army, -1);
    if (o.army < DETECT_ARMIES) {
        Detect_DelObj(o.army, self);
    }
    WorldSvc.soundFX(blastSound, volume, o.x, o.y, o.z);
    CreateExplode(blastSize, o.x, o.y, o.z);
    if (death.crater) {
        CreateAction_Crater(o.target, death.craterSize, death.craterFlags, o.x, o.y);
    }
    for (size_t i = 0; i < 3; i++) {
        const auto& [first, second] = death.debris[i];
        CreateManyPieces(first, second, death.kinds[i], pieceSize, self, o.target, &o);
    }
    CreateEnergyBonus(o.type, o.x, o.y, o.z);
    DelObject(CurObjListPos);
    CurObjListPos--;
    return 0;
}
