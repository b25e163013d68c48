// Boat enemies: two armed motor boats that patrol the water, keep off the shore, bob on the waves,
// turn toward their target and fire (BoatA rockets in short bursts, BoatB machine-gun bullets).
#include "world/enemies/boat.h"
#include "world/core/camera.h"
#include "world/core/land.h"
#include "world/enemies/enemy.h"
#include "world/shots/projectile.h"
#include "world/shots/shots.h"

#include <cstddef>

namespace {

// Each tick BoatMove steers and accelerates the boat, moves it clear of shore and objects, sets
// its height from the water level plus a sine wave, and then runs its gun. The constant and loaded
// tables are indexed by subtype, 0 for BoatA and 1 for BoatB, while the manoeuvre tables and the
// blast sound are shared by both. The InitPhases handlers must fill those tables before a boat is
// placed or moved. Sinking goes through energy: whatever sets it to 0, the next BoatMove ends the
// boat.
constexpr int kBoats = OT_BOATB - OT_BOATA + 1;

constexpr int32_t F(int32_t v) {
    return v << 16;
}

constexpr std::array<EnemyParams, kBoats> kParams = {{
    {F(540), 500, 40, 200, F(1000), F(120), F(190)},
    {F(450), 420, 40, 170, F(1500), F(120), F(210)},
}};

constexpr std::array<EnemyBurst, kBoats> kBursts = {{
    {{1, 3, 1}, 35, 10, {250, 90, 8}},
    {{1, 6, 1}, 10, 3, {150, 60, 8}},
}};

constexpr std::array<EnemyWeapon, kBoats> kWeapons = {{
    {Rocket_TravelTime, CreateRocket},
    {Bullet_TravelTime, CreateBullet},
}};
constexpr std::array<int, kBoats> kShotTypes = {ST_ROCKET, ST_BULLET};
constexpr std::array<const char*, kBoats> kShotSounds = {"EnemyRocket", "EnemyMachineGun"};
constexpr std::array<const char*, kBoats> kEngineSounds = {"BOAT01", "BOAT02"};

constexpr EnemyBehaviour kBehaviour = {
    .modes = {{80, 20, 0}, {30, 60, 10}, {5, 55, 40}},
    .manoeuvres = {{75, 15, 0, 0, 0, 0, 10}, {50, 15, 5, 0, 5, 10, 15}, {30, 25, 5, 5, 10, 10, 15}},
    .turnSteps = {3, 7, 12, 16, 20, 28, 39, 45},
    .turnRate = 18,
    .modeChangeAbove = 230,
    .idleTime = 48,
    .guardNeedsLuck = true,
    .guardDistance = 120,
    .guardTimer = 25,
    .manoeuvreBase = 50,
    .manoeuvreRange = 140,
    .aimRate = 8,
    .aimThreshold = 256,
};

constexpr EnemyDeath kDeath = {.debris = {{{5, 7}, {2, 3}, {2, 3}}}, .crater = false};

// 21 and 21 / 4 world units ahead: the shore look-ahead.
constexpr int32_t kShoreAhead = 21;
constexpr int32_t kWaterLine = 81282; // the hull's reference point above the water, 1.24 units
constexpr int32_t kBobHeight = 31464; // 0.48 units
// Added to the phase each tick, so a full wave of 4096 takes about 216 ticks.
constexpr int32_t kBobStep = 19;

EnemyTables g_tables;
std::array<EnemyDerived, kBoats> g_derived;
std::array<int32_t, kBoats> g_shotSound;
std::array<int32_t, kBoats> g_engineSound;
int32_t g_blastSound;

// "Boat_?" with the letter of the subtype.
std::array<char, 8> PhaseName(size_t subtype) {
    return Enemy_PhaseName("Boat_", subtype);
}

size_t SubtypeOf(int type) {
    return Enemy_Subtype(type, OT_BOATA, kBoats, "Boat");
}

size_t SubtypeOf(const BoatArea& a) {
    return Enemy_AreaSubtype(a.subtype, kBoats);
}

// The bob swings 0.48 units either way around baseHeight, which stays free of it so that
// BoatPredict can use a steady height. The sine is 16.16, hence the shift after the product.
void Float(Object& o, BoatArea& a, int32_t floatOffset) {
    a.baseHeight = WaterLevel + kWaterLine + floatOffset;
    o.z = a.baseHeight + int32_t((int64_t(Sin(a.bobPhase)) * kBobHeight) >> 16);
}

// Land level with the water already counts as shore. The near point catches a narrow strip that
// the far one would overshoot: at heading 0, cw is 65536, so the points lie 21 and 5.25 units
// ahead.
bool ShoreAhead(const Object& o, int32_t cw, int32_t sw) {
    const int32_t far = LandHeightAt(WrapCoord(o.x + kShoreAhead * cw), WrapCoord(o.y + kShoreAhead * sw));
    const int32_t near =
        LandHeightAt(WrapCoord(o.x + kShoreAhead * cw / 4), WrapCoord(o.y + kShoreAhead * sw / 4));
    return far >= WaterLevel || near >= WaterLevel;
}

// The shore test, the move with its ground test and the object avoidance: at most two passes.
void Movement(int self, Object& o, BoatArea& a, const EnemyDerived& d) {
    bool avoided = false;
    for (int pass = 0; pass < 2; pass++) {
        const int32_t cw = Cos(a.wantedHeading);
        const int32_t sw = Sin(a.wantedHeading);
        if (pass == 0 && ShoreAhead(o, cw, sw)) {
            // Turns by 513 to 3584 of 4096, so the new course is at least about 45 degrees off the
            // old one: a draw of 1536 gives 2048, straight back, and a draw of 0 gives 3584.
            a.wantedHeading = int16_t((a.wantedHeading + 2048 + 1536 - Random() % 3072) & ANGLE_MASK);
            // Cancels the turn in progress, which would otherwise pull the boat off its new
            // course, and holds back the next manoeuvre for AvoidTime.
            a.turnStep = 0;
            a.turnCount = 0;
            a.manoeuvreTimer = AvoidTime;
            avoided = true;
            continue;
        }
        const int32_t x = WrapCoord(o.x + FixMul(a.speed, cw));
        const int32_t y = WrapCoord(o.y + FixMul(a.speed, sw));
        // Running aground sinks the boat. The second pass skips the shore test, so this is the
        // only land check on a course just changed.
        if (WaterLevel <= LandHeightAt(x, y)) {
            o.energy = 0;
        }
        // Tested in the first pass only, so the second always moves the boat, even if the new
        // course is blocked too.
        if (pass == 0 && AnybodyHere(x, y, o.z, self)) {
            Enemy_AvoidObject(o, a);
            avoided = true;
            continue;
        }
        ChangePosition(x, y, o.z, self);
        break;
    }
    if (avoided) {
        // Set after the move, so this tick still used the old speed and the next one accelerates
        // from the slow one.
        a.speed = d.slowSpeed;
    }
}

} // namespace

void BoatRelations(int type) {
    Enemy_MarkUsed(kShotTypes[SubtypeOf(type)], false);
}

int BoatInitPhases(int type) {
    const size_t s = SubtypeOf(type);
    Enemy_BuildTables(kBehaviour, g_tables);
    g_blastSound = WorldSvc.loadSoundByName("ExplodeMesh");
    g_shotSound[s] = WorldSvc.loadSoundByName(kShotSounds[s]);
    g_engineSound[s] = WorldSvc.loadCyclicSoundFX(kEngineSounds[s]);
    // The name is a temporary array that lives only until the end of this statement.
    WorldSvc.addObjectPhaseByName(PhaseName(s).data());
    return 1;
}

int BoatInitPhases2(int type) {
    const size_t s = SubtypeOf(type);
    g_derived[s] = Enemy_Derive(kParams[s], PhaseName(s).data());
    return 1;
}

int BoatPlace(Object* o, ObjectPlace* place) {
    BoatArea& a = BoatWords(o);
    Enemy_PlaceCommon(o, place, a, OT_BOATA);
    Enemy_PlaceDraws(a);
    Enemy_PlaceSizes(o, a, g_derived[SubtypeOf(a)]);
    Enemy_Register(o, 0);
    return 1;
}

// A mission without water sinks its boats at their first tick.
int BoatPlace2(Object* o, int pass) {
    if (pass != 1) {
        return 1;
    }
    BoatArea& a = BoatWords(o);
    if (WaterLevel < 0) {
        o->energy = 0;
    }
    // A random start keeps boats from bobbing in step.
    a.bobPhase = Random() & ANGLE_MASK;
    Float(*o, a, g_derived[SubtypeOf(a)].floatOffset);
    o->underWater = 0;
    a.cyclicSound = Enemy_AddCycSound(g_engineSound[SubtypeOf(a)], o);
    return 1;
}

void BoatMove() {
    const int self = CurObjIndex;
    Object& o = ObjectsArray[self];
    BoatArea& a = BoatWords(&o);
    const size_t s = SubtypeOf(a);
    const EnemyDerived& d = g_derived[s];
    if (o.energy == 0) {
        Enemy_Die(a, kDeath, g_blastSound, kParams[s].blastSize, kParams[s].deathPieceSize);
        return;
    }
    Enemy_TrackTarget(self, a);
    Enemy_Steer(o, a, kBehaviour.turnRate);
    Enemy_Accelerate(a, d);
    Enemy_Manoeuvre(self, a, kBehaviour, g_tables);
    Movement(self, o, a, d);
    a.bobPhase = (a.bobPhase + kBobStep) & ANGLE_MASK;
    // Follows the move because ChangePosition was given the old height; the burst then starts from
    // this tick's position.
    Float(o, a, d.floatOffset);
    Enemy_Burst(self, a, kBehaviour, kBursts[s], d, kWeapons[s], g_shotSound[s]);
}

int BoatHit() {
    Object& o = ObjectsArray[CurObjIndex];
    BoatArea& a = BoatWords(&o);
    return Enemy_Hit(a, 0, kParams[SubtypeOf(a)].hitPieceSize, true);
}

int BoatPredict(int32_t ticks, Object* o, int32_t point[3]) {
    BoatArea& a = BoatWords(o);
    Enemy_Predict(ticks, o, a.wantedHeading, a.speed, a.baseHeight, point);
    return 1;
}
