// Frog enemies: two jumping walkers that rest on the land, crouch and leap in long ballistic jumps,
// turn in the air toward their target and fire from the air or the ground (Frog rockets, FrogB flames).
// Their manoeuvres are the directions of their jumps.
#include "world/enemies/frog.h"

#include "world/core/camera.h"
#include "world/core/land.h"
#include "world/enemies/enemy.h"
#include "world/enemies/enemymove.h"
#include "world/shots/projectile.h"
#include "world/shots/shots.h"

#include <cstdio>

namespace {

constexpr int kFrogs = OT_FROGB - OT_FROG + 1;
// Phase 0 is the rest pose, 1 to 3 serve both crouching and landing, and 4 is the pose in the air,
// so FROG_AIR_PHASE must stay the last of these.
constexpr int kPhases = 5;

constexpr int32_t F(int32_t v) {
    return v << 16;
}

// A subtype's numbers (sizes and speeds 16.16, the rest centimetres).
struct FrogParams {
    int32_t worldSize;
    int32_t blastSize;
    int32_t hitPieceSize;
    int32_t deathPieceSize;
    // How far below its resting height a falling frog must sink before Fly counts it as landed.
    int32_t landingMargin;
    int32_t leastJump, greatestJump; // centimetres per second
    int32_t bounce;                  // off objects in the air
};
// Rows follow the type order from OT_FROG, as do kAi, kWeapons, kShotTypes, kShotSounds and
// kPatterns, because the subtype indexes them all.
constexpr std::array<FrogParams, kFrogs> kParams = {{
    {F(300), 350, 42, 125, 50, F(1350), F(2150), F(400)},
    {F(300), 350, 42, 125, 50, F(1300), F(1750), F(400)},
}};

// A subtype's blended values.
struct FrogAi {
    EnemyBurst burst;
    AiRange rest; // ticks resting between jumps
};
constexpr std::array<FrogAi, kFrogs> kAi = {{
    {{{1, 3, 1}, 50, 35, {350, 95, 8}}, {140, 35, 18}},
    {{{1, 4, 1}, 40, 40, {320, 65, 8}}, {136, 31, 14}},
}};

constexpr std::array<EnemyWeapon, kFrogs> kWeapons = {{
    {Rocket_TravelTime, CreateRocket},
    {Flame_TravelTime, CreateFlame},
}};
// Each entry must be the type that the same row of kWeapons creates: FrogRelations marks this type
// as used, while Burst fires through kWeapons.
constexpr std::array<int, kFrogs> kShotTypes = {ST_ROCKET, ST_FLAME};
constexpr std::array<const char*, kFrogs> kShotSounds = {"FROGSHOT", "EnemyFlame"};
// The number is the animation phase, 0 to 4. FrogInitPhases registers the phases through these
// patterns and FrogInitPhases2 reads their sizes back through the same ones.
constexpr std::array<const char*, kFrogs> kPatterns = {"Frog_%i", "FrogB_%i"};

// Only the tables are used: the frogs' manoeuvres are jump directions.
constexpr EnemyBehaviour kBehaviour = {
    .modes = {{75, 25, 0}, {20, 70, 10}, {0, 40, 60}},
    .manoeuvres = {{20, 30, 50, 0, 0, 0, 0}, {10, 20, 60, 0, 5, 5, 0}, {0, 10, 40, 15, 15, 15, 5}},
    .turnSteps = {},
    .turnRate = 0,
    .modeChangeAbove = 200,
    .idleTime = 0,
    .guardNeedsLuck = false,
    .guardDistance = 115,
    .guardTimer = 0,
    .manoeuvreBase = 0,
    .manoeuvreRange = 1,
    .aimRate = 0,
    .aimThreshold = 0,
};

constexpr EnemyDeath kDeathOnGround = {.debris = {{{4, 7}, {3, 4}, {3, 4}}}, .crater = true, .craterSize = 1};
// Used when the frog dies in mid-jump: the debris is the same, but no crater is dug in land the
// frog is not touching.
constexpr EnemyDeath kDeathInAir = {.debris = {{{4, 7}, {3, 4}, {3, 4}}}, .crater = false};

constexpr int32_t kJumpVolume = 102;
constexpr int32_t kCrouchTick = 1;  // ticks a crouching phase lasts
constexpr int32_t kLandingTick = 2; // ticks a landing phase lasts
// In 1/4096 turns a tick, so 20 is about 1.8 degrees.
constexpr int32_t kAirTurn = 20;    // toward the jump heading with no target
constexpr int32_t kSpinStep = 2;
constexpr int32_t kSpinMost = 55;
// Elevation of a leap in 1/4096 turns: 568 to 863, about 50 to 76 degrees, so jumps are always
// steep.
constexpr int32_t kElevationBase = 568, kElevationRange = 296;

// Values in game units, filled for each subtype by FrogInitPhases2. Placement, movement and
// prediction read them, so that handler has to run first.
struct FrogDerived {
    int32_t scale;
    uint8_t light;
    int32_t restHeight; // z above the land while resting
    int32_t restTop, stretchedTop, bottom, radius;
    int32_t gunForward, gunSide;
    std::array<int32_t, kPhases> gunHeight; // by animation phase
    int32_t leastJump, greatestJump, bounce;
    int32_t landingMargin;
};

EnemyTables g_tables;
std::array<FrogDerived, kFrogs> g_derived;
std::array<int32_t, kFrogs> g_shotSound;
int32_t g_jumpSound;
int32_t g_blastSound;

// Turns an object type into a row of the tables above; the overload below does the same from the
// subtype stored in a placed frog's area.
size_t SubtypeOf(int type) {
    return Enemy_Subtype(type, OT_FROG, kFrogs, "Frog");
}

size_t SubtypeOf(const FrogArea& a) {
    return Enemy_AreaSubtype(a.subtype, kFrogs);
}

void PhaseName(size_t subtype, int phase, char (&name)[16]) {
    std::snprintf(name, sizeof name, kPatterns[subtype], phase);
}

// Under water the frog falls more slowly.
int32_t Gravity(const Object& o) {
    // Multiplying before dividing keeps the two thirds accurate in whole numbers.
    return o.underWater ? 2 * MissionGravity / 3 : MissionGravity;
}

int32_t RestZ(const Object& o, const FrogDerived& d) {
    return LandHeightAt(o.x, o.y) + d.restHeight;
}

// Away from what stands on the frog, to either side; else a draw of the mode and a direction by the
// guard, the target or at random.
int JumpDirection(int self, Object& o, FrogArea& a) {
    // A blocked frog leaves at a right angle to the line from the blocker. Random() & 2048 is
    // either 0 or 2048, so with away at 0 the result is 1024 or, after the mask, 3072.
    if (AnybodyHere(o.x, o.y, o.z, self)) {
        const Object& other = ObjectsArray[BlockingObjIndex];
        const int away = ComputeAngleByFWDelta(o.x - other.x, o.y - other.y);
        return (away + 1024 - (Random() & 2048)) & ANGLE_MASK;
    }
    // The draw is 0 to 255 and must exceed 200, so 55 jumps in 256 pick a new mode, from the
    // 32-entry row of the present mode.
    if ((Random() & 255) > kBehaviour.modeChangeAbove) {
        a.mode = g_tables.modes[a.mode][Random() & 31];
    }
    if (a.guard != NO_OBJECT) {
        // A negative angle means that the guarded object does not call the frog back, and the
        // choice falls through to the target or a random direction. Otherwise the jump goes within
        // 512 steps, 45 degrees, either side of it.
        const int angle = ComputeAngleIfFar(self, a.guard, kBehaviour.guardDistance);
        if (angle >= 0) {
            return (angle + 512 - (Random() & 1024)) & ANGLE_MASK;
        }
    }
    if (a.alert != ALERT_NONE) {
        const int angle = ComputeAngle(self, o.target);
        const int code = g_tables.manoeuvres[a.mode][Random() & 31];
        // Passes the heading of the previous jump, which is still in the area because JumpNow
        // overwrites it only after this method returns.
        return Enemy_ManoeuvreDirection(code, angle, a.jumpHeading);
    }
    return (o.heading + 512 - (Random() & 1024)) & ANGLE_MASK;
}

void Rest(int self, Object& o, FrogArea& a, const FrogDerived& d) {
    // Set anew each tick, so a resting frog follows the land if its height changes.
    o.z = RestZ(o, d);
    if (AnybodyHere(o.x, o.y, o.z, self)) {
        // Quartered on every tick that something overlaps the frog, so it gets away fast: a timer
        // of 140 becomes 35 and then 34, next 8 and 7, next 1 and 0, and the frog crouches on the
        // third tick.
        a.stateTimer >>= 2;
    }
    if (--a.stateTimer <= 0) {
        a.jump = FROG_CROUCHING;
        o.phase = 1;
        a.stateTimer = kCrouchTick;
        // Comes after the state, phase and timer are set, because the box height is worked out
        // from all three.
        CorrectGabarites(&o);
    }
}

// Steps the phase from 1 up to 4. With one tick a phase, the leap comes on the third tick after
// the crouch begins.
void Crouch(int self, Object& o, FrogArea& a) {
    if (--a.stateTimer <= 0) {
        o.phase++;
        if (o.phase < FROG_AIR_PHASE) {
            a.stateTimer = kCrouchTick;
        } else {
            a.jump = FROG_IN_AIR;
            WorldSvc.soundFX(g_jumpSound, kJumpVolume, o.x, o.y, o.z);
            // The direction is chosen only now, at take-off, so it answers to where the target,
            // guard or blocker is at this moment.
            JumpNow(&o, JumpDirection(self, o, a));
            a.spin = 0;
        }
    }
    CorrectGabarites(&o);
}

void Fly(int self, Object& o, FrogArea& a, const FrogDerived& d) {
    // The move uses the velocity from before this tick's gravity, which is taken off further down.
    int32_t z = o.z + a.vz;
    if (z > FLIGHT_CEILING) {
        z = FLIGHT_CEILING;
        // Drops any upward speed left at the ceiling, so the frog starts to fall at once instead
        // of pressing against it.
        a.vz = std::min(a.vz, 0);
    }
    ChangePosition(WrapCoord(o.x + a.vx), WrapCoord(o.y + a.vy), z, self);
    if (AnybodyHere(o.x, o.y, o.z, self)) {
        const Object& other = ObjectsArray[BlockingObjIndex];
        const int away = ComputeAngleByFWDelta(o.x - other.x, o.y - other.y);
        // A collision replaces the horizontal velocity with a fixed speed straight away from the
        // other object. The vertical speed is kept, so the fall goes on, and jumpHeading still
        // holds the original direction.
        a.vx = FixMul(d.bounce, Cos(away));
        a.vy = FixMul(d.bounce, Sin(away));
    }
    a.vz -= Gravity(o);
    const int32_t rest = RestZ(o, d);
    // The frog must sink below the resting height by the margin. Without it, a frog that has just
    // left the ground, still level with that height, could land again on the same tick.
    if (o.z + d.landingMargin <= rest) {
        a.jump = FROG_LANDING;
        // From phase 4 back to 3, the first of the landing phases that Land then counts down.
        o.phase--;
        a.stateTimer = kLandingTick;
        o.z = rest;
        CorrectGabarites(&o);
        a.spin = 0;
    }
}

// Runs phases 3, 2 and 1 for two ticks each, so a landing takes six ticks before the frog rests
// and draws a new resting time.
void Land(Object& o, FrogArea& a, const FrogDerived& d) {
    o.z = RestZ(o, d);
    if (--a.stateTimer <= 0) {
        o.phase--;
        if (o.phase > 0) {
            a.stateTimer = kLandingTick;
        } else {
            a.jump = FROG_RESTING;
            a.stateTimer = AI_GetVal(kAi[SubtypeOf(a)].rest, o.army);
        }
    }
    CorrectGabarites(&o);
}

// In the air a frog with its target in view spins toward it, up to 55 a tick, and back to none.
void Spin(int self, Object& o, FrogArea& a) {
    if (a.jump != FROG_IN_AIR || a.alert == ALERT_NONE) {
        return;
    }
    // The difference is 0 to 4095: values below 2048 need a positive turn, the rest a negative
    // one. Within 256 steps of the target, 22.5 degrees, the spin dies away by 2 a tick, and the
    // clamps at 0 keep it from swinging over to the other sign.
    const int d = (ComputeAngle(self, o.target) - o.heading) & ANGLE_MASK;
    if (d > 256 && d < 2048) {
        // From a standstill it takes 28 ticks to reach the full 55.
        a.spin = std::min(a.spin + kSpinStep, kSpinMost);
    } else if (d >= 2048 && d < 3840) {
        a.spin = std::max(a.spin - kSpinStep, -kSpinMost);
    } else if (a.spin > 0) {
        a.spin = std::max(a.spin - kSpinStep, 0);
    } else {
        a.spin = std::min(a.spin + kSpinStep, 0);
    }
    o.heading = (o.heading + a.spin) & ANGLE_MASK;
}

// With no target the frog turns in the air to face the way it jumps.
void FaceJump(Object& o, const FrogArea& a) {
    if (a.alert != ALERT_NONE || a.jump != FROG_IN_AIR) {
        return;
    }
    const int d = Enemy_AngleDiff(a.jumpHeading, o.heading);
    // Snapping to the heading over the last 20 steps keeps the frog from swinging to and fro
    // around it.
    if (std::abs(d) <= kAirTurn) {
        o.heading = a.jumpHeading;
    } else {
        o.heading = (o.heading + (d > 0 ? kAirTurn : -kAirTurn)) & ANGLE_MASK;
    }
}

// Bursts of fire without the swing toward the target: from the gun of the present animation phase.
void Burst(int self, Object& o, FrogArea& a, size_t s) {
    // While burst is 0 the timer counts the pause between bursts. When it runs out, the check
    // below takes it under zero on the same tick, so the first shot comes without further delay.
    if (a.burst == 0 && --a.shotTimer <= 0) {
        a.burst = 1;
    }
    if (a.burst != 1 || --a.shotTimer > 0) {
        return;
    }
    const FrogDerived& d = g_derived[s];
    // Fires only with the target in view and within 1024 steps, 90 degrees, of the heading. The
    // unsigned compare tests both ends at once: a difference of -1025 gives -1, which becomes a
    // huge number and fails.
    if (a.alert == ALERT_SEEN &&
        uint32_t(Enemy_AngleDiff(ComputeAngle(self, o.target), o.heading) + 1024) <= 2048) {
        // Swaps guns only when a shot is really fired, so left and right alternate even if some
        // turns to fire pass without one.
        a.gunSide = uint8_t(a.gunSide ^ 1);
        const int side = a.gunSide ? o.heading + 1024 : o.heading - 1024;
        const int32_t gun[3] = {
            WrapCoord(o.x + FixMul(d.gunForward, Cos(o.heading)) + FixMul(d.gunSide, Cos(side))),
            WrapCoord(o.y + FixMul(d.gunForward, Sin(o.heading)) + FixMul(d.gunSide, Sin(side))),
            o.z + d.gunHeight[size_t(std::min<int>(o.phase, kPhases - 1))],
        };
        Enemy_Shoot(self, gun, kWeapons[s], g_shotSound[s]);
    }
    const EnemyBurst& burst = kAi[s].burst;
    // Reached whether or not a shot was fired, so a burst is used up even while the target is out
    // of view or behind the frog.
    if (--a.shotsLeft > 0) {
        a.shotTimer = burst.gapBase + Random() % burst.gapRange;
        return;
    }
    a.shotTimer = AI_GetVal(burst.pause, o.army);
    a.shotsLeft = AI_GetVal(burst.shots, o.army);
    a.burst = 0;
}

} // namespace

// Call it after each change of jump, phase or stateTimer, since it derives the height from these
// and keeps nothing itself.
void CorrectGabarites(Object* o) {
    const FrogArea& a = FrogWords(o);
    const FrogDerived& d = g_derived[SubtypeOf(a)];
    const int p = o->phase;
    if (p == 0 || a.jump == FROG_RESTING) {
        o->top = d.restTop;
        return;
    }
    if (p == FROG_AIR_PHASE || a.jump == FROG_IN_AIR) {
        o->top = d.stretchedTop;
        return;
    }
    const int32_t e = a.jump == FROG_CROUCHING ? kCrouchTick : kLandingTick;
    // Blends from the resting to the stretched height by the ticks gone out of three phases. In a
    // crouch e is 1 and the timer 1, so phase 1 gives 0, phase 2 one third and phase 3 two thirds
    // of the difference, and the air phase completes it.
    o->top = d.restTop + ((p - 1) * e + e - a.stateTimer) * (d.stretchedTop - d.restTop) / (3 * e);
}

// Splits one random speed into a vertical part by the elevation and a horizontal part, which the
// direction then shares between x and y. It leaves the jump state alone; Crouch sets that before
// calling.
void JumpNow(Object* o, int direction) {
    FrogArea& a = FrogWords(o);
    const FrogDerived& d = g_derived[SubtypeOf(a)];
    const int elevation = Random() % kElevationRange + kElevationBase;
    const int32_t speed = Enemy_SpeedBetween(d.leastJump, d.greatestJump);
    const int32_t horizontal = FixMul(speed, Cos(elevation));
    a.vx = FixMul(horizontal, Cos(direction));
    a.vy = FixMul(horizontal, Sin(direction));
    a.vz = FixMul(speed, Sin(elevation));
    // Kept for FaceJump, which turns the frog this way, and for the next choice of direction.
    a.jumpHeading = direction;
}

void FrogRelations(int type) {
    Enemy_MarkUsed(kShotTypes[SubtypeOf(type)], true);
}

int FrogInitPhases(int type) {
    const size_t s = SubtypeOf(type);
    // The tables are shared by both subtypes and built from the same constants, so building them
    // again for the second type changes nothing.
    Enemy_BuildTables(kBehaviour, g_tables);
    g_jumpSound = WorldSvc.loadSoundByName("JUMPFROG");
    g_blastSound = WorldSvc.loadSoundByName("ExplodeMesh");
    g_shotSound[s] = WorldSvc.loadSoundByName(kShotSounds[s]);
    WorldSvc.multAddObjectPhaseByName(kPatterns[s], 0, kPhases - 1);
    return 1;
}

int FrogInitPhases2(int type) {
    const size_t s = SubtypeOf(type);
    const FrogParams& p = kParams[s];
    char name[16];
    std::array<EnemySizes, kPhases> sizes;
    for (int k = 0; k < kPhases; k++) {
        PhaseName(s, k, name);
        sizes[size_t(k)] = Enemy_ReadSizes(name);
    }
    const EnemySizes& rest = sizes[0];
    FrogDerived& d = g_derived[s];
    // The scale comes first because every length below is converted with it.
    d.scale = Enemy_Scale(p.worldSize, rest[0]);
    d.light = Enemy_Shadow(rest[1], d.scale);
    d.restHeight = Enemy_Length(rest[2], d.scale);
    d.restTop = Enemy_Length(rest[3], d.scale);
    // The stretched height comes from the air phase; the other box sizes come from the rest pose.
    d.stretchedTop = Enemy_Length(sizes[FROG_AIR_PHASE][3], d.scale);
    d.bottom = Enemy_Length(rest[4], d.scale);
    d.radius = Enemy_Length(rest[5], d.scale);
    d.gunForward = Enemy_Length(rest[6], d.scale);
    d.gunSide = Enemy_Length(rest[7], d.scale);
    // The gun moves up and down with the pose, so each phase keeps its own height for Burst.
    for (size_t k = 0; k < kPhases; k++) {
        d.gunHeight[k] = Enemy_Length(sizes[k][8], d.scale);
    }
    d.leastJump = Enemy_Speed(p.leastJump);
    d.greatestJump = Enemy_Speed(p.greatestJump);
    d.bounce = Enemy_Speed(p.bounce);
    // 1311 is about 65536 / 50, so the margin of 50 becomes 65550, just over one whole unit in
    // 16.16.
    d.landingMargin = p.landingMargin * 1311;
    return 1;
}

int FrogPlace(Object* o, ObjectPlace* place) {
    FrogArea& a = FrogWords(o);
    // Clears the whole area first, so fields not set below, such as the velocity and spin, start
    // at zero.
    a = {};
    Enemy_PlaceRecord(o, place);
    a.subtype = place->type - OT_FROG;
    a.guard = Enemy_PlaceGuard(place);
    a.alert = ALERT_NONE;
    const FrogAi& ai = kAi[SubtypeOf(a)];
    // Random starting timers here and below keep frogs placed together from jumping, firing and
    // looking in step.
    a.stateTimer = Random() % ai.rest.from;
    a.gunSide = uint8_t(Random() & 1);
    a.shotTimer = Random() % ai.burst.pause.from;
    a.targetTimer = Random() % 20;
    a.lookTimer = Random() % 20;
    a.jump = FROG_RESTING;
    a.mode = 0;
    a.burst = 0;
    // The first burst is a single shot; Burst draws the length of later ones.
    a.shotsLeft = 1;
    const FrogDerived& d = g_derived[SubtypeOf(a)];
    o->scale = d.scale;
    o->light = d.light;
    o->radius = d.radius;
    o->top = d.restTop;
    o->bottom = d.bottom;
    Enemy_Register(o, 0);
    return 1;
}

int FrogPlace2(Object* o, int pass) {
    // Height waits for pass 1 because pass 0 can still change the land: a factory levels the
    // ground under itself then.
    if (pass != 1) {
        return 1;
    }
    o->z = RestZ(*o, g_derived[SubtypeOf(FrogWords(o))]);
    o->underWater = o->z + o->top < WaterLevel ? 1 : 0;
    return 1;
}

void FrogMove() {
    const int self = CurObjIndex;
    Object& o = ObjectsArray[self];
    FrogArea& a = FrogWords(&o);
    const size_t s = SubtypeOf(a);
    const FrogDerived& d = g_derived[s];
    if (o.energy == 0) {
        const EnemyDeath& death = a.jump == FROG_IN_AIR ? kDeathInAir : kDeathOnGround;
        Enemy_Die(a, death, g_blastSound, kParams[s].blastSize, kParams[s].deathPieceSize);
        return;
    }
    // Tracking comes first, as the turns, the jump direction and the firing below all depend on
    // the alert state.
    Enemy_TrackTarget(self, a);
    FaceJump(o, a);
    switch (a.jump) {
    case FROG_RESTING:
        Rest(self, o, a, d);
        break;
    case FROG_CROUCHING:
        Crouch(self, o, a);
        break;
    case FROG_IN_AIR:
        Fly(self, o, a, d);
        break;
    default:
        Land(o, a, d);
        break;
    }
    // Taken after the move, from the new height and box top; Gravity uses it on the next tick.
    o.underWater = o.z + o.top < WaterLevel ? 1 : 0;
    // Spin comes before Burst so that the gun position and firing angle use this tick's heading.
    Spin(self, o, a);
    Burst(self, o, a, s);
}

// No turn and no manoeuvre: a hit frog goes back to mode 0 and a resting one jumps sooner.
int FrogHit() {
    const int self = CurObjIndex;
    Object& o = ObjectsArray[self];
    FrogArea& a = FrogWords(&o);
    const int shooter = Enemy_HitShooter();
    // When this returns false the hit has no further effect on the frog's mode, timer or target.
    if (!Enemy_HitEnergy(o, self, HitDamage, 0, kParams[SubtypeOf(a)].hitPieceSize, shooter)) {
        return 1;
    }
    a.mode = 0;
    if (a.jump == FROG_RESTING) {
        a.stateTimer >>= 2;
    }
    Enemy_PainReaction(self, a, shooter);
    return 1;
}

// In the air the jump's parabola, never below the resting height; resting (or on its way down or up)
// the frog stays where it is.
int FrogPredict(int32_t ticks, Object* o, int32_t point[3]) {
    const FrogArea& a = FrogWords(o);
    const FrogDerived& d = g_derived[SubtypeOf(a)];
    // The point returned is the middle of the collision box, not the object's own origin.
    const int32_t middle = (o->top + o->bottom) / 2;
    if (a.jump != FROG_IN_AIR) {
        point[0] = o->x;
        point[1] = o->y;
        point[2] = RestZ(*o, d) + middle;
        return 0;
    }
    // In 64 bits because speed times ticks, and still more gravity times ticks squared, can
    // outgrow 32 bits in 16.16.
    const int64_t t = ticks;
    point[0] = WrapCoord(int32_t(o->x + t * a.vx));
    point[1] = WrapCoord(int32_t(o->y + t * a.vy));
    // Assumes that the present gravity lasts the whole time, so entering or leaving water on the
    // way is not foreseen.
    const int64_t z = o->z + t * a.vz - int64_t(Gravity(*o)) * t * t / 2;
    // Uses the land under the predicted point rather than under the frog, so a jump onto higher
    // ground ends at that ground's height.
    const int32_t least = LandHeightAt(point[0], point[1]) + d.restHeight;
    point[2] = int32_t(std::max<int64_t>(z, least)) + middle;
    return 1;
}
