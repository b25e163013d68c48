// Walker enemies: two-legged war machines that stride over the land at a fixed pace, pitch with the
// slopes, keep their feet in a narrow band above the ground and fire single heavy shots from short
// firing windows (the Walker shells, the WalkerB auto-targeting napalm), their legs animated.
#include "world/enemies/walker.h"
#include "world/core/camera.h"
#include "world/core/land.h"
#include "world/enemies/enemy.h"
#include "world/enemies/firewindow.h"
#include "world/enemies/pitchfollow.h"
#include "world/shots/grenade.h"
#include "world/shots/projectile.h"
#include "world/shots/shots.h"

#include <cstddef>
#include <cstdio>

namespace {

// Drives the walkers through a load stage, a placing stage and a tick stage, with both subtypes
// sharing the code and differing by their row in kKinds. WalkerInitPhases and WalkerInitPhases2
// fill the sound, size and height tables, which placing, moving and predicting then read by
// subtype, so loading has to come first. Each tick WalkerMove either ends a walker without energy
// or tracks the target, steers, picks a manoeuvre, moves, works the firing window and animates, in
// that order. The state between ticks lives in the record's WalkerArea.
constexpr int kWalkers = OT_WALKERB - OT_WALKER + 1;

constexpr int32_t F(int32_t v) {
    return v << 16;
}

struct WalkerKind {
    int32_t frames;                                 // sprite phases of the walking cycle
    int32_t ticksPerFrame;                          // ticks each frame shows
    EnemyParams params;                             // the walking speed as the top speed
    int32_t cruiseOffset, lowerOffset, upperOffset; // centimetres above the land
    AiRange pause, window;
    EnemyWeapon weapon;
    int shotType;
    const char* shotSound;
};

// clang-format off
constexpr std::array<WalkerKind, kWalkers> kKinds = {{
    {6, 3, {F(340), 340, 42, 130, F(670), 0, 0}, 0, -20, 30, {185, 33, 36}, {12, 26, 3},
     {Shell_TravelTime, CreateShell}, ST_SHELL, "WALKERSHOT"},
    {8, 3, {F(350), 340, 42, 130, F(860), 0, 0}, 0, -20, 30, {190, 40, 33}, {12, 26, 3},
     {NapalmAutotarget_TravelTime, CreateNapalmAutotarget}, ST_NAPALM, "EnemyMegaFlame"},
}};
// clang-format on

constexpr EnemyBehaviour kBehaviour = {
    .modes = {{70, 30, 0}, {20, 70, 10}, {5, 55, 40}},
    .manoeuvres = {{60, 30, 0, 0, 0, 5, 5}, {30, 25, 10, 5, 15, 15, 0}, {5, 10, 30, 10, 20, 20, 5}},
    .turnSteps = {7, 18, 29, 38, 50, 65, 90, 115},
    .turnRate = 92,
    .modeChangeAbove = 230,
    .idleTime = 90,
    .guardNeedsLuck = false,
    .guardDistance = 105,
    .guardTimer = 35,
    .manoeuvreBase = 20,
    .manoeuvreRange = 170,
    .aimRate = 0,
    .aimThreshold = 0,
    .modeEveryChoice = true,
    .idleSteps = 5,
    .turnFromHeading = true,
};

constexpr EnemyDeath kDeath = {
    .debris = {{{4, 6}, {2, 4}, {3, 4}}}, .crater = true, .craterSize = 0, .craterFlags = CRATER_SOOT};

constexpr PitchLimits kPitch = {.ahead = 13, .nearShift = 2, .rise = 22, .fall = 22, .dive = 13};
constexpr int32_t kCeiling = 7288395; // 111.21 units
constexpr int32_t kWindowTurn = 35;

EnemyTables g_tables;
std::array<EnemyDerived, kWalkers> g_derived;
std::array<WalkerHeights, kWalkers> g_heights;
std::array<int32_t, kWalkers> g_shotSound;
int32_t g_engineSound;
int32_t g_blastSound;

size_t SubtypeOf(int type) {
    return Enemy_Subtype(type, OT_WALKER, kWalkers, "Walker");
}

size_t SubtypeOf(const WalkerArea& a) {
    return Enemy_AreaSubtype(a.subtype, kWalkers);
}

// The pitch along the land, the band the feet keep to, the ceiling; then the object avoidance, after
// which the step is taken once more along the new course.
void Movement(int self, Object& o, WalkerArea& a, size_t s) {
    const WalkerHeights& h = g_heights[s];
    const int32_t speed = g_derived[s].topSpeed;
    // The second pass runs only when the first finds the way blocked. It starts from the pitch the
    // first pass left and skips the object check, so the walker changes position exactly once a
    // tick.
    for (int pass = 0; pass < 2; pass++) {
        const PitchProbes g = Pitch_Probes(o.x, o.y, a.wantedHeading, kPitch);
        a.pitch = Pitch_Step(a.pitch, o.z, g.far + h.cruise, g.near + h.cruise, kPitch);
        int32_t n[3];
        Pitch_Move(o.x, o.y, o.z, a.wantedHeading, a.pitch, speed, n);
        const int32_t ground = LandHeightAt(n[0], n[1]);
        // Being pushed back into the band also corrects the pitch, or the walker would press
        // against the same edge next tick. Below it a dive becomes level; above it a climb is
        // quartered, so 200 becomes 50.
        if (n[2] < ground + h.lower) {
            n[2] = ground + h.lower;
            a.pitch = std::max(a.pitch, 0);
        } else if (n[2] > ground + h.upper) {
            n[2] = ground + h.upper;
            if (a.pitch > 0) {
                a.pitch /= 4;
            }
        }
        // Checked after the band, so the ceiling wins where high land would put the band above it.
        if (n[2] > kCeiling) {
            n[2] = kCeiling;
            a.pitch = std::min(a.pitch, 0);
        }
        if (pass == 0 && AnybodyHere(n[0], n[1], n[2], self)) {
            Enemy_AvoidObject(o, a);
            continue;
        }
        ChangePosition(n[0], n[1], n[2], self);
        break;
    }
}

// The legs run through the walking cycle whether or not the walker advances.
void Animate(Object& o, WalkerArea& a, const WalkerKind& k) {
    // A counter of 3 returns at 2 and at 1 and advances at 0, so each frame lasts three ticks and
    // a six-frame cycle 18. A counter placed at 0 drops to -1 and advances on the first tick.
    if (--a.frameCounter > 0) {
        return;
    }
    o.phase = uint8_t((o.phase + 1) % k.frames);
    a.frameCounter = int8_t(k.ticksPerFrame);
}

} // namespace

WalkerHeights Walker_Heights(int subtype) {
    // The cast turns a negative subtype into a huge number, so one comparison catches both ends
    // and falls back to the first kind.
    return g_heights[size_t(subtype) < size_t(kWalkers) ? size_t(subtype) : 0];
}

void WalkerRelations(int type) {
    Enemy_MarkUsed(kKinds[SubtypeOf(type)].shotType, true);
}

int WalkerInitPhases(int type) {
    const size_t s = SubtypeOf(type);
    Enemy_BuildTables(kBehaviour, g_tables);
    g_blastSound = WorldSvc.loadSoundByName("ExplodeMesh");
    g_engineSound = WorldSvc.loadCyclicSoundFX("WALKER");
    g_shotSound[s] = WorldSvc.loadSoundByName(kKinds[s].shotSound);
    char pattern[12];
    // The doubled percent sign leaves a %c in the result, so subtype 0 gives "Walk_A_%c", which
    // still has a place for the frame letter.
    std::snprintf(pattern, sizeof pattern, "Walk_%c_%%c", char('A' + s));
    // The last letter follows from the frame count: 'A' is 65, so 6 frames give 70, 'F', and 8
    // frames give 72, 'H'.
    WorldSvc.multAddObjectPhaseByName(pattern, 'A', 64 + kKinds[s].frames);
    return 1;
}

int WalkerInitPhases2(int type) {
    const size_t s = SubtypeOf(type);
    char name[12];
    std::snprintf(name, sizeof name, "Walk_%c_A", char('A' + s));
    const WalkerKind& k = kKinds[s];
    g_derived[s] = Enemy_Derive(k.params, name);
    const int32_t lift = g_derived[s].floatOffset;
    // A centimetre is 1311 in 16.16, a fiftieth of a unit: -20 gives -26220 and 30 gives 39330, a
    // band about one unit deep. The same lift goes into all three heights, so the scaled sprite's
    // float offset shifts the band without changing its depth.
    g_heights[s] = {k.cruiseOffset * 1311 + lift, k.lowerOffset * 1311 + lift, k.upperOffset * 1311 + lift};
    return 1;
}

int WalkerPlace(Object* o, ObjectPlace* place) {
    *o = Object{};
    WalkerArea& a = WalkerWords(o);
    Enemy_PlaceCommon(o, place, a, OT_WALKER);
    // Read after Enemy_PlaceCommon, because the record was zeroed above and would give subtype 0
    // before that.
    const size_t s = SubtypeOf(a);
    const WalkerKind& k = kKinds[s];
    // Random phase, frame counter and pause keep walkers placed together from stepping and firing
    // in unison.
    o->phase = uint8_t(Random() % k.frames);
    a.frameCounter = int8_t(Random() % k.ticksPerFrame);
    a.fireTimer = int16_t(Random() % k.pause.from);
    Enemy_PlaceDraws(a);
    a.fireState = FIRE_PAUSE;
    Enemy_PlaceSizes(o, a, g_derived[s]);
    // Registration counts the object by its flags and army, so the record has to be filled by now.
    Enemy_Register(o, 0);
    return 1;
}

int WalkerPlace2(Object* o, int pass) {
    if (pass != 1) {
        return 1;
    }
    WalkerArea& a = WalkerWords(o);
    o->z = LandHeightAt(o->x, o->y) + g_heights[SubtypeOf(a)].cruise;
    // Compares the top of the body, so a walker that is merely wading does not count as under
    // water.
    o->underWater = o->z + o->top < WaterLevel ? 1 : 0;
    a.cyclicSound = Enemy_AddCycSound(g_engineSound, o);
    return 1;
}

void WalkerMove() {
    const int self = CurObjIndex;
    Object& o = ObjectsArray[self];
    WalkerArea& a = WalkerWords(&o);
    const size_t s = SubtypeOf(a);
    const WalkerKind& k = kKinds[s];
    const EnemyDerived& d = g_derived[s];
    // Death is handled here at the start of a tick, and the return keeps a walker without energy
    // from moving or firing again.
    if (o.energy == 0) {
        Enemy_Die(a, kDeath, g_blastSound, k.params.blastSize, k.params.deathPieceSize);
        return;
    }
    Enemy_TrackTarget(self, a);
    Enemy_Steer(o, a, kBehaviour.turnRate);
    Enemy_Manoeuvre(self, a, kBehaviour, g_tables);
    // Follows the steering and the manoeuvre because it walks along a.wantedHeading, and precedes
    // the firing window so that a shot starts from this tick's position.
    Movement(self, o, a, s);
    o.underWater = o.z + o.top < WaterLevel ? 1 : 0;
    Enemy_FireWindow(
        self, a, kWindowTurn, [&] { Enemy_TryToShoot(self, a, d, k.weapon, g_shotSound[s]); },
        [&] { return AI_GetVal(k.pause, o.army); }, [&] { return AI_GetVal(k.window, o.army); });
    Animate(o, a, k);
}

int WalkerHit() {
    Object& o = ObjectsArray[CurObjIndex];
    WalkerArea& a = WalkerWords(&o);
    return Enemy_Hit(a, 0, kKinds[SubtypeOf(a)].params.hitPieceSize, true);
}

// Along the wanted heading at the walking pace, at the walking height over the land there.
int WalkerPredict(int32_t ticks, Object* o, int32_t point[3]) {
    WalkerArea& a = WalkerWords(o);
    const size_t s = SubtypeOf(a);
    // With a z of 0 the call yields just the middle of the body as height. The land is then
    // sampled at the predicted x and y, so this call must come first.
    Enemy_Predict(ticks, o, a.wantedHeading, g_derived[s].topSpeed, 0, point);
    point[2] += LandHeightAt(point[0], point[1]) + g_heights[s].cruise;
    return 1;
}
