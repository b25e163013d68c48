// Tank enemies: eight kinds of hovering tank that cruise over flat ground inside the height band of
// the ground they were placed on, swing toward their target while firing shells, rockets, bullets or
// auto-targeting grenades, and die in a blast that leaves a crater. TankD to TankH dodge when hit.
#include "world/enemies/tank.h"
#include "world/core/camera.h"
#include "world/core/land.h"
#include "world/enemies/enemy.h"
#include "world/shots/grenade.h"
#include "world/shots/projectile.h"
#include "world/shots/shots.h"

#include <cstddef>

namespace {

// The types from OT_TANKA to OT_TANKH are consecutive, so a type minus OT_TANKA is the subtype, 0
// to 7, that indexes kKinds and the per-subtype arrays below.
constexpr int kTanks = OT_TANKH - OT_TANKA + 1;
constexpr size_t kFirstDodger = size_t(OT_TANKD - OT_TANKA);

constexpr int32_t F(int32_t v) {
    return v << 16;
}

constexpr EnemyParams kHeavy = {F(850), 750, 44, 250, F(700), F(120), F(200)};
constexpr EnemyParams kLight = {F(650), 580, 44, 200, F(1000), F(120), F(200)};

struct TankKind {
    EnemyParams params;
    EnemyWeapon weapon;
    int shotType;
    const char* shotSound;
    const char* engineSound;
    EnemyBurst burst;
};

constexpr EnemyWeapon kShell = {Shell_TravelTime, CreateShell};
constexpr EnemyWeapon kRocket = {Rocket_TravelTime, CreateRocket};
constexpr EnemyWeapon kBullet = {Bullet_TravelTime, CreateBullet};
constexpr EnemyWeapon kGrenade = {GrenadeAutotarget_TravelTime, CreateGrenadeAutotarget};

// One row for each subtype in the order of the types, so a row's place is its meaning: row 0 is
// TankA and row 3, the first light tank, is TankD.
constexpr std::array<TankKind, kTanks> kKinds = {{
    {kHeavy, kShell, ST_SHELL, "EnemyCannon", "TANK02", {{1, 3, 1}, 29, 13, {210, 70, 8}}},
    {kHeavy, kRocket, ST_ROCKET, "EnemyRocket", "TANK02", {{2, 6, 1}, 27, 12, {250, 85, 8}}},
    {kHeavy, kShell, ST_SHELL, "EnemyCannon", "TANK02", {{1, 4, 1}, 25, 10, {220, 75, 8}}},
    {kLight, kBullet, ST_BULLET, "EnemyMachineGun", "TANK01", {{1, 4, 1}, 10, 3, {150, 60, 8}}},
    {kLight, kRocket, ST_ROCKET, "EnemyRocket", "TANK01", {{1, 3, 1}, 35, 10, {250, 90, 8}}},
    {kLight, kBullet, ST_BULLET, "EnemyMachineGun", "TANK01", {{2, 10, 1}, 10, 3, {150, 60, 8}}},
    {kLight, kGrenade, ST_GRENADE, "EnemyGrenade", "TANK01", {{1, 3, 1}, 30, 15, {230, 70, 8}}},
    {kLight, kGrenade, ST_GRENADE, "EnemyGrenade", "TANK01", {{2, 6, 1}, 25, 10, {230, 65, 8}}},
}};

// Each row of modes and of manoeuvres adds up to 100, for example 45 + 20 + 5 + 0 + 5 + 10 + 15; a
// share raised in a row has to be taken from another.
constexpr EnemyBehaviour kBehaviour = {
    .modes = {{80, 20, 0}, {30, 65, 5}, {5, 55, 40}},
    .manoeuvres = {{75, 15, 0, 0, 0, 0, 10}, {45, 20, 5, 0, 5, 10, 15}, {25, 25, 10, 5, 10, 10, 15}},
    .turnSteps = {2, 6, 10, 13, 17, 22, 25, 30},
    .turnRate = 25,
    .modeChangeAbove = 230,
    .idleTime = 90,
    .guardNeedsLuck = true,
    .guardDistance = 120,
    .guardTimer = 25,
    .manoeuvreBase = 50,
    .manoeuvreRange = 190,
    .aimRate = 8,
    .aimThreshold = 256,
};

constexpr EnemyDeath kDeath = {.debris = {{{7, 9}, {2, 3}, {3, 4}}}, .crater = true};

// 14 and 14 / 4 world units ahead: the ground look-ahead; the band of passable height codes.
constexpr int32_t kGroundAhead = 14;
constexpr int32_t kBand = 3;
constexpr int32_t kHover = 144210; // 110 cm above the ground
// About one world unit up and down, less than the 2.2 units of kHover, so the bob alone does not
// bring the hull down to its home level.
constexpr int32_t kBobHeight = 65550;
// With 4096 steps to a turn, a full bob takes about 137 ticks.
constexpr int32_t kBobStep = 30;

EnemyTables g_tables;
std::array<EnemyDerived, kTanks> g_derived;
std::array<int32_t, kTanks> g_shotSound;
std::array<int32_t, kTanks> g_engineSound;
int32_t g_blastSound;

// "Tank_?" with the letter of the subtype.
std::array<char, 8> PhaseName(size_t subtype) {
    return Enemy_PhaseName("Tank_", subtype);
}

size_t SubtypeOf(int type) {
    return Enemy_Subtype(type, OT_TANKA, kTanks, "Tank");
}

size_t SubtypeOf(const TankArea& a) {
    return Enemy_AreaSubtype(a.subtype, kTanks);
}

// The height is worked out afresh from baseHeight, so the bob adds up no error and the land under
// the tank plays no part. The product needs 64 bits: a sine near 65536 times kBobHeight is over
// four thousand million.
void Hover(Object& o, const TankArea& a) {
    o.z = a.baseHeight + int32_t((int64_t(Sin(a.bobPhase)) * kBobHeight) >> 16);
    o.underWater = o.z + o.top < WaterLevel ? 1 : 0;
}

// The higher of the two cells ahead leaves the band: the way is blocked.
bool BandBlocked(const Object& o, const TankArea& a, int32_t cw, int32_t sw) {
    const int32_t far = LandCode((o.x + kGroundAhead * cw) >> 16, (o.y + kGroundAhead * sw) >> 16);
    const int32_t near = LandCode((o.x + kGroundAhead * cw / 4) >> 16, (o.y + kGroundAhead * sw / 4) >> 16);
    // Taking the higher cell lets the tank cross a dip that only one probe finds. With home level
    // 40, codes 38 and 41 give 41 and pass, while 38 and 39 give 39 and block.
    const int32_t level = std::max(far, near);
    // Both ends of the band are passable: home level 40 lets 40 to 43 through.
    return level < a.homeLevel || level > a.homeLevel + kBand;
}

// The ground band test, the move and the object avoidance: at most two passes.
void Movement(int self, Object& o, TankArea& a, const EnemyDerived& d) {
    bool moved = false;
    for (int pass = 0; pass < 2; pass++) {
        const int32_t cw = Cos(a.wantedHeading);
        const int32_t sw = Sin(a.wantedHeading);
        if (BandBlocked(o, a, cw, sw)) {
            // Turns by 513 to 3584 steps, a half turn give or take about 135 degrees, so the new
            // course is at least 45 degrees off the blocked one.
            a.wantedHeading = int16_t((a.wantedHeading + 2048 + 1536 - Random() % 3072) & ANGLE_MASK);
            if (pass == 0) {
                // The running turn is dropped, or it would go on bending the course just chosen;
                // the second pass then tests the new heading.
                a.turnStep = 0;
                a.turnCount = 0;
                a.manoeuvreTimer = AvoidTime;
                continue;
            }
            // Blocked twice: the tank stays where it is for this tick, with a fresh heading to try
            // on the next.
            break;
        }
        const int32_t x = WrapCoord(o.x + FixMul(a.speed, cw));
        const int32_t y = WrapCoord(o.y + FixMul(a.speed, sw));
        // Only the first pass looks for objects. The second moves even into an occupied place, so
        // tanks that already overlap can still part.
        if (pass == 0 && AnybodyHere(x, y, o.z, self)) {
            const Object& other = ObjectsArray[BlockingObjIndex];
            // The angle points from the other object to this tank, and the draw shifts it by -63
            // to +64 steps, under 6 degrees either way.
            const int away = ComputeAngleByFWDelta(o.x - other.x, o.y - other.y);
            a.wantedHeading = int16_t((away + 64 - (Random() & 127)) & ANGLE_MASK);
            a.turnStep = 0;
            a.turnCount = 0;
            a.manoeuvreTimer = AvoidTime;
            continue;
        }
        ChangePosition(x, y, o.z, self);
        // A move on the second pass does not count as a free one, so it costs speed just as
        // standing still does.
        moved = pass == 0;
        break;
    }
    if (!moved) {
        a.speed = d.slowSpeed;
    }
}

} // namespace

void TankRelations(int type) {
    Enemy_MarkUsed(kKinds[SubtypeOf(type)].shotType, true);
}

int TankInitPhases(int type) {
    const size_t s = SubtypeOf(type);
    Enemy_BuildTables(kBehaviour, g_tables);
    g_blastSound = WorldSvc.loadSoundByName("ExplodeMesh");
    g_shotSound[s] = WorldSvc.loadSoundByName(kKinds[s].shotSound);
    g_engineSound[s] = WorldSvc.loadCyclicSoundFX(kKinds[s].engineSound);
    // The name is a temporary array, so its pointer is good only within this statement.
    WorldSvc.addObjectPhaseByName(PhaseName(s).data());
    return 1;
}

// Runs after TankInitPhases has added the phase of the same name, and before any tank is placed,
// since TankPlace hands these values to the record.
int TankInitPhases2(int type) {
    const size_t s = SubtypeOf(type);
    g_derived[s] = Enemy_Derive(kKinds[s].params, PhaseName(s).data());
    return 1;
}

int TankPlace(Object* o, ObjectPlace* place) {
    TankArea& a = TankWords(o);
    Enemy_PlaceCommon(o, place, a, OT_TANKA);
    Enemy_PlaceDraws(a);
    // The subtype is read from the area here, so the common placing step has to come first.
    Enemy_PlaceSizes(o, a, g_derived[SubtypeOf(a)]);
    Enemy_Register(o, 0);
    return 1;
}

// The home level and the hover height are fixed here, on the land as it was placed.
int TankPlace2(Object* o, int pass) {
    // The land is read only in pass 1, because turrets level the ground under themselves in pass
    // 0.
    if (pass != 1) {
        return 1;
    }
    TankArea& a = TankWords(o);
    a.homeLevel = LandCode(o->x >> 16, o->y >> 16);
    a.baseHeight = a.homeLevel * HEIGHT_CODE_STEP + kHover + g_derived[SubtypeOf(a)].floatOffset;
    // A random start keeps tanks placed together from bobbing in step.
    a.bobPhase = Random() & ANGLE_MASK;
    Hover(*o, a);
    a.cyclicSound = Enemy_AddCycSound(g_engineSound[SubtypeOf(a)], o);
    return 1;
}

void TankMove() {
    const int self = CurObjIndex;
    Object& o = ObjectsArray[self];
    TankArea& a = TankWords(&o);
    const size_t s = SubtypeOf(a);
    const EnemyDerived& d = g_derived[s];
    if (o.energy == 0) {
        Enemy_Die(a, kDeath, g_blastSound, kKinds[s].params.blastSize, kKinds[s].params.deathPieceSize);
        return;
    }
    Enemy_TrackTarget(self, a);
    Enemy_Steer(o, a, kBehaviour.turnRate);
    Enemy_Accelerate(a, d);
    Enemy_Manoeuvre(self, a, kBehaviour, g_tables);
    // Movement tests for objects at the height left by the last tick; Hover sets the new one
    // afterwards, before the burst is fired.
    Movement(self, o, a, d);
    a.bobPhase = (a.bobPhase + kBobStep) & ANGLE_MASK;
    Hover(o, a);
    Enemy_Burst(self, a, kBehaviour, kKinds[s].burst, d, kKinds[s].weapon, g_shotSound[s]);
}

// TankA to TankC keep their course when hit.
int TankHit() {
    Object& o = ObjectsArray[CurObjIndex];
    TankArea& a = TankWords(&o);
    const size_t s = SubtypeOf(a);
    return Enemy_Hit(a, 0, kKinds[s].params.hitPieceSize, s >= kFirstDodger);
}

int TankPredict(int32_t ticks, Object* o, int32_t point[3]) {
    TankArea& a = TankWords(o);
    // Passes the base height and not the current z, so the bob does not enter the prediction.
    Enemy_Predict(ticks, o, a.wantedHeading, a.speed, a.baseHeight, point);
    return 1;
}
