// Submarine enemies: three submarines that cruise under water at a chosen height above the sea
// floor, pitch with the floor, keep below the surface, turn away from shallow water and fire single
// rockets from short firing windows. One squeezed between the floor and the surface is stranded.
#include "world/enemies/sub.h"
#include "world/core/camera.h"
#include "world/core/land.h"
#include "world/enemies/enemy.h"
#include "world/enemies/firewindow.h"
#include "world/enemies/pitchfollow.h"
#include "world/shots/projectile.h"
#include "world/shots/shots.h"

#include <cstddef>

namespace {

// Steers swimming enemies through the layer between a floor height and a ceiling below the water
// surface. The init handlers turn the centimetre values of kKinds into g_derived and g_depths,
// which placing and moving then read by subtype, so they must run first. Each tick SubMove lets
// the shared enemy code choose target, heading, speed and manoeuvre, and Movement then turns these
// into a new position, changing the heading again if the way is shallow or blocked. The fire
// window comes last and so works from the new position. A stranded submarine only has its energy
// set to 0; the next SubMove destroys it.
constexpr int kSubs = OT_SUB_C - OT_SUB_A + 1;

constexpr int32_t F(int32_t v) {
    return v << 16;
}

struct SubKind {
    EnemyParams params;
    int32_t floorClearance; // centimetres
    int32_t cruiseBase, cruiseRange;
    int32_t leastWater, belowSurface;
    const char* engineSound;
};

// Water of the least depth, 900 cm, still leaves room to swim: 200 cm of floor clearance and 390
// cm below the surface leave 310 cm, less the float offset. Keep that margin positive when
// changing a row, or submarines strand in water that the test ahead lets them enter.
constexpr std::array<SubKind, kSubs> kKinds = {{
    {{F(750), 700, 42, 190, F(500), F(100), F(90)}, 200, 400, 1500, 900, 390, "SUB01"},
    {{F(700), 700, 42, 180, F(660), F(120), F(100)}, 200, 400, 1300, 900, 390, "SUB02"},
    {{F(650), 600, 42, 150, F(850), F(140), F(190)}, 200, 500, 1000, 900, 390, "SUB03"},
}};

constexpr EnemyWeapon kRocket = {Rocket_TravelTime, CreateRocket};

// The rows of modes and manoeuvres add up to 100. Enemy_BuildTables turns them into g_tables,
// which all three kinds share.
constexpr EnemyBehaviour kBehaviour = {
    .modes = {{80, 20, 0}, {20, 75, 5}, {5, 50, 45}},
    .manoeuvres = {{70, 20, 0, 0, 0, 0, 10}, {40, 25, 5, 0, 5, 10, 15}, {25, 20, 15, 5, 10, 10, 15}},
    .turnSteps = {2, 3, 6, 9, 12, 15, 18, 25},
    .turnRate = 14,
    .modeChangeAbove = 230,
    .idleTime = 110,
    .guardNeedsLuck = true,
    .guardDistance = 135,
    .guardTimer = 25,
    .manoeuvreBase = 50,
    .manoeuvreRange = 200,
    .aimRate = 0,
    .aimThreshold = 0,
    .idleSteps = 5,
};

constexpr EnemyDeath kDeath = {.debris = {{{6, 9}, {4, 5}, {3, 4}}}, .crater = false};

// The near probe lies at a quarter of the 15 units. The pitch falls by up to 11 a tick until it is
// negative, then by up to 2: from 8 toward a steep dive it goes to -3, -5, -7.
constexpr PitchLimits kPitch = {.ahead = 15, .nearShift = 2, .rise = 22, .fall = 11, .dive = 2};
constexpr int32_t kWindowTurn = 8;
constexpr int32_t kFirstWindow = 90; // ticks from placing to the first window
constexpr int32_t kPauseBase = 90, kPauseRange = 260, kWindow = 10;

EnemyTables g_tables;
std::array<EnemyDerived, kSubs> g_derived;
std::array<SubDepths, kSubs> g_depths;
std::array<int32_t, kSubs> g_engineSound;
int32_t g_shotSound;
int32_t g_blastSound;

// "Sub_?" with the letter of the subtype.
std::array<char, 8> PhaseName(size_t subtype) {
    // The name is returned by value, so a pointer from data() on the unnamed result lasts only to
    // the end of that statement.
    return Enemy_PhaseName("Sub_", subtype);
}

size_t SubtypeOf(int type) {
    return Enemy_Subtype(type, OT_SUB_A, kSubs, "Sub");
}

size_t SubtypeOf(const SubArea& a) {
    return Enemy_AreaSubtype(a.subtype, kSubs);
}

int32_t DrawCruise(size_t s) {
    const SubKind& k = kKinds[s];
    // For the first kind this is 400 to 1899 cm above the floor, at 1311 a centimetre in 16.16,
    // plus the float offset.
    return g_derived[s].floatOffset + (k.cruiseBase + Random() % k.cruiseRange) * 1311;
}

// The water test ahead, the pitch along the floor, the depth limits and the object avoidance: at
// most two passes. A submarine squeezed between floor and ceiling is stranded.
void Movement(int self, Object& o, SubArea& a, size_t s) {
    const EnemyDerived& d = g_derived[s];
    const SubDepths& depth = g_depths[s];
    bool moved = false;
    for (int pass = 0; pass < 2; pass++) {
        const PitchProbes g = Pitch_Probes(o.x, o.y, a.wantedHeading, kPitch);
        // Only the first pass tests the depth. The second must move whatever the water is like, or
        // a submarine in a shallow basin would stay where it is.
        if (pass == 0 && (WaterLevel - g.far < depth.leastWater || WaterLevel - g.near < depth.leastWater)) {
            // Turns by 513 to 3584 of 4096, that is half a turn give or take up to 135 degrees.
            // The running turn is cancelled below so that it does not bend the new course.
            a.wantedHeading = int16_t((a.wantedHeading + 2048 + 1536 - Random() % 3072) & ANGLE_MASK);
            a.turnStep = 0;
            a.turnCount = 0;
            a.manoeuvreTimer = AvoidTime;
            continue;
        }
        // Adding the cruise height to both probes makes the pitch follow a line above the floor
        // instead of the floor itself.
        a.pitch = Pitch_Step(a.pitch, o.z, g.far + a.cruise, g.near + a.cruise, kPitch);
        int32_t n[3];
        Pitch_Move(o.x, o.y, o.z, a.wantedHeading, a.pitch, a.speed, n);
        const int32_t floor = LandHeightAt(n[0], n[1]) + depth.floorHeight;
        const int32_t ceiling = WaterLevel - depth.belowSurface;
        // The floor limit has to come before the ceiling. With the floor limit at -6 and the
        // ceiling at -8, a z of -7 is raised to -6, then cut to -8, which is below the floor
        // limit: no height fits and the submarine is stranded. The pitch is levelled so that it
        // does not keep pressing against the limit.
        if (n[2] < floor) {
            n[2] = floor;
            a.pitch = std::max(a.pitch, 0);
        }
        if (n[2] > ceiling) {
            n[2] = ceiling;
            a.pitch = std::min(a.pitch, 0);
            if (n[2] < floor) {
                o.energy = 0;
            }
        }
        // Only the first pass gives way to an object; the second moves on along the changed
        // heading, so ChangePosition runs exactly once a tick.
        if (pass == 0 && AnybodyHere(n[0], n[1], n[2], self)) {
            Enemy_AvoidObject(o, a);
            continue;
        }
        ChangePosition(n[0], n[1], n[2], self);
        moved = pass == 0;
        break;
    }
    // Needing the second pass, for shallow water or an object, costs the submarine its speed.
    if (!moved) {
        a.speed = d.slowSpeed;
    }
}

} // namespace

SubDepths Sub_Depths(int subtype) {
    // Negative and too large subtypes both read slot 0.
    return g_depths[size_t(subtype) < size_t(kSubs) ? size_t(subtype) : 0];
}

void SubRelations(int type) {
    SubtypeOf(type);
    Enemy_MarkUsed(ST_ROCKET, false);
}

int SubInitPhases(int type) {
    const size_t s = SubtypeOf(type);
    Enemy_BuildTables(kBehaviour, g_tables);
    g_shotSound = WorldSvc.loadSoundByName("EnemyRocket");
    g_blastSound = WorldSvc.loadSoundByName("ExplodeMesh");
    g_engineSound[s] = WorldSvc.loadCyclicSoundFX(kKinds[s].engineSound);
    WorldSvc.addObjectPhaseByName(PhaseName(s).data());
    return 1;
}

int SubInitPhases2(int type) {
    const size_t s = SubtypeOf(type);
    const std::array<char, 8> name = PhaseName(s);
    const SubKind& k = kKinds[s];
    g_derived[s] = Enemy_Derive(k.params, name.data());
    // The floor height includes the float offset, so Enemy_Derive has to come first. A clearance
    // of 200 cm becomes 262200, about 4 units.
    g_depths[s] = {k.floorClearance * 1311 + g_derived[s].floatOffset, k.leastWater * 1311,
                   k.belowSurface * 1311};
    return 1;
}

int SubPlace(Object* o, ObjectPlace* place) {
    SubArea& a = SubWords(o);
    Enemy_PlaceCommon(o, place, a, OT_SUB_A);
    // The subtype is read from the area, so this has to follow Enemy_PlaceCommon.
    const size_t s = SubtypeOf(a);
    a.pitch = 0;
    a.fireState = FIRE_PAUSE;
    a.fireTimer = kFirstWindow;
    a.cruise = DrawCruise(s);
    Enemy_PlaceDraws(a);
    Enemy_PlaceSizes(o, a, g_derived[s]);
    a.speed = g_derived[s].topSpeed;
    Enemy_Register(o, 0);
    return 1;
}

int SubPlace2(Object* o, int pass) {
    if (pass != 1) {
        return 1;
    }
    SubArea& a = SubWords(o);
    const size_t s = SubtypeOf(a);
    // It starts at the lowest height Movement allows, not at its cruise height, and climbs from
    // there once it moves.
    o->z = LandHeightAt(o->x, o->y) + g_depths[s].floorHeight;
    o->underWater = 1;
    a.cyclicSound = Enemy_AddCycSound(g_engineSound[s], o);
    return 1;
}

void SubMove() {
    const int self = CurObjIndex;
    Object& o = ObjectsArray[self];
    SubArea& a = SubWords(&o);
    const size_t s = SubtypeOf(a);
    const EnemyDerived& d = g_derived[s];
    // No height test is needed, as Movement holds z below the surface.
    o.underWater = 1;
    if (o.energy == 0) {
        Enemy_Die(a, kDeath, g_blastSound, kKinds[s].params.blastSize, kKinds[s].params.deathPieceSize);
        return;
    }
    Enemy_TrackTarget(self, a);
    Enemy_Steer(o, a, kBehaviour.turnRate);
    Enemy_Accelerate(a, d);
    Enemy_Manoeuvre(self, a, kBehaviour, g_tables, [&] {
        // True for 231 of the 512 values, so about 45 percent of these calls draw a new cruise
        // height. RandomLast reuses the latest draw.
        if ((RandomLast() & 511) > 280) {
            a.cruise = DrawCruise(s);
        }
    });
    Movement(self, o, a, s);
    // The pauses last 90 to 349 ticks and the windows 10.
    Enemy_FireWindow(
        self, a, kWindowTurn, [&] { Enemy_TryToShoot(self, a, d, kRocket, g_shotSound); },
        [] { return kPauseBase + Random() % kPauseRange; }, [] { return kWindow; });
}

int SubHit() {
    Object& o = ObjectsArray[CurObjIndex];
    SubArea& a = SubWords(&o);
    return Enemy_Hit(a, 0, kKinds[SubtypeOf(a)].params.hitPieceSize, true);
}

// The same height above the floor at the predicted point.
int SubPredict(int32_t ticks, Object* o, int32_t point[3]) {
    SubArea& a = SubWords(o);
    Enemy_Predict(ticks, o, a.wantedHeading, a.speed, 0, point);
    // Needs the point from Enemy_Predict, which is given height 0 because the height is added
    // here. At z -20 over a floor of -50 it is 30 up, so over a floor of -40 the result is -10.
    point[2] += o->z - LandHeightAt(o->x, o->y) + LandHeightAt(point[0], point[1]);
    return 1;
}
