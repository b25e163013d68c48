// Grenades and napalm: lobbed shots under gravity; napalm bursts into fire balls of two more stages.
#include "world/shots/grenade.h"

#include "common/angles.h"
#include "common/fixed.h"
#include "common/geometry.h"
#include "common/random.h"
#include "world/core/camera.h"
#include "world/core/cellmap.h"
#include "world/core/targeting.h"
#include "world/shots/crater.h"
#include "world/shots/effects.h"
#include "world/shots/netshot.h"
#include "world/shots/shots.h"
#include "world/worldsvc.h"

#include <algorithm>

// Input to GrenadeDrop_TravelTime along with the speed below. The heading is masked there, so any
// angle may be stored, but both must be set before that call.
int32_t GrenadeDrop_Heading;
int32_t GrenadeDrop_Speed;

namespace {

constexpr int32_t kGrenadeSpeed = 142024;
// Lowest and highest pitch offered to ComputeParabolaAngle. A pitch of 4096 lies outside this span
// and means that no lob reaches the target.
constexpr int kLobLow = 57;
constexpr int kLobHigh = 910;
constexpr int32_t kGrenadeMinRange = 524400; // 8.0017 units
constexpr int32_t kGrenadeMaxRange = 350 << 16;
constexpr int32_t kNapalmMinRange = 786600; // 12.0026 units
constexpr int32_t kNapalmMaxRange = 310 << 16;
constexpr int32_t kDropMiss = 4195200; // 64.0137 units

// Napalm by stage: 0 the launched shot, 1 and 2 the fire balls of the first and second burst.
constexpr int kStages = 3;
// FireBall picks a speed between the two tables for stages 1 and 2. A launched shot uses
// kLowSpeed[0] alone, both for its flight and for aiming, so the two agree.
constexpr int32_t kLowSpeed[kStages] = {SpeedOfCmPerSec(3900), SpeedOfCmPerSec(900), SpeedOfCmPerSec(600)};
constexpr int32_t kHighSpeed[kStages] = {SpeedOfCmPerSec(3900), SpeedOfCmPerSec(1250), SpeedOfCmPerSec(900)};
static_assert(kLowSpeed[0] == 142024 && kLowSpeed[1] == 32775 && kLowSpeed[2] == 21849 &&
              kHighSpeed[1] == 45520);
// Fractions of the launched shot in 16.16: 48000 is about 0.73 and 28000 about 0.43. Sizes and
// ground clearance use the same table, so a ball touches down in proportion to its drawn size.
constexpr int32_t kSizeFactor[kStages] = {65536, 48000, 28000};
constexpr int32_t kDamageFactor[kStages] = {65536, 48000, 20000};
constexpr int32_t kLightLevel[kStages] = {120, 80, 48};

ShotSizes g_grenade;
ShotSizes g_napalm;
int32_t g_napalmClearance[kStages];
int32_t g_splash;
int32_t g_netGunGrenade;
int32_t g_netGunMegaFlame;

// Per-shot state kept in the soul object's own area: the velocity added each tick, and the ticks
// left in the current phase.
struct GrenadeArea {
    int32_t vx, vy, vz;
    int32_t countdown;
};

struct NapalmArea {
    int32_t vx, vy, vz;
    int32_t stage;
    int32_t countdown;
};

// Clamping keeps a stage read from the record a valid index into the kStages tables.
int StageOf(const NapalmArea& a) {
    return std::clamp(a.stage, 0, kStages - 1);
}

// Gives 188, 168 and 152 for stages 0, 1 and 2, so later fire balls glow more weakly.
uint8_t NapalmLight(int stage) {
    return uint8_t(128 + kLightLevel[stage] / 2);
}

// Fills in everything but the velocity, which the caller must set before the next move. Returns
// the index in SoulArray, or -1 when the type is not loaded or no record is free.
int MakeGrenade(int shooter, const int32_t from[3], int heading) {
    if (!SoulObjTypeUsed(ST_GRENADE)) {
        return -1; // the mission loaded no grenades
    }
    const int i = AddWeapon();
    if (i < 0) {
        return -1;
    }
    SoulObject& s = SoulArray[i];
    s.type = ST_GRENADE;
    s.owner = s.shooter = uint8_t(shooter);
    s.phase = uint8_t(Random() % 4);
    SoulArea<GrenadeArea>(&s)->countdown = 2;
    s.heading = heading & ANGLE_MASK;
    s.x = WrapCoord(from[0]);
    s.y = WrapCoord(from[1]);
    s.z = from[2];
    s.light = 0;
    s.scale = g_grenade.scale;
    s.radius = g_grenade.radius;
    s.halfHeight = g_grenade.halfHeight;
    return i;
}

// The fall of a bomb from rest to the aim point and where it lands: its ticks, 0 when refused.
int32_t DropTicks(int32_t speed, int heading, const int32_t from[3], const int32_t aim[3]) {
    // Also guards the division below against zero gravity.
    if (MissionGravity <= 0) {
        return 0;
    }
    // Height and gravity are both 16.16, so this yields t squared as a whole number. A fall of 50
    // units (3276800) under gravity 1024 gives 6400, hence 80 ticks. The 64-bit product avoids
    // overflow.
    const int64_t q = ((int64_t(from[2]) - aim[2]) * 2 * 65536 / MissionGravity) >> 16;
    const int t = SqrtOfTicks(int32_t(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX)));
    // An aim at or above the release height makes SqrtOfTicks return -1, which this test refuses
    // too, as it does the 1080 for very long falls.
    if (t < 4 || t > 360) {
        return 0;
    }
    const int32_t run = int32_t(std::clamp<int64_t>(int64_t(speed) * t, INT32_MIN, INT32_MAX));
    const int32_t lx = WrapCoord(int32_t(uint32_t(from[0]) + uint32_t(FixMul(run, Cos(heading)))));
    const int32_t ly = WrapCoord(int32_t(uint32_t(from[1]) + uint32_t(FixMul(run, Sin(heading)))));
    // The differences are wrapped before measuring, so an aim just across the map's edge from the
    // landing point still counts as near.
    if (ApproxDist2D(Wrap26(aim[0] - lx), Wrap26(aim[1] - ly)) > kDropMiss) {
        return 0;
    }
    return t;
}

int32_t LobTicks(int32_t speed, int32_t minRange, int32_t maxRange, const int32_t from[3],
                 const int32_t to[3]) {
    int32_t t = 0;
    const int pitch = ComputeParabolaAngle(kLobLow, kLobHigh, speed, minRange, maxRange, from[0], from[1],
                                           from[2], to[0], to[1], to[2], &t);
    if (pitch == 4096) {
        return 0;
    }
    // The flight time is 16.16 and is rounded to the nearest tick: 45.5 ticks (2981888) becomes
    // 46.
    return (t + 0x8000) >> 16;
}

// Passes on 4096 when there is no solution, so callers must test for it before using the pitch.
int LobPitch(int32_t speed, int32_t minRange, int32_t maxRange, const int32_t from[3], const int32_t to[3]) {
    return ComputeParabolaAngle(kLobLow, kLobHigh, speed, minRange, maxRange, from[0], from[1], from[2],
                                to[0], to[1], to[2], nullptr);
}

// Phase countdowns of the lobbed shots: a new phase every other tick.
void NextPhase(SoulObject& s, int32_t& countdown, int phases) {
    if (--countdown <= 0) {
        s.phase = uint8_t((s.phase + 1) % phases);
        countdown = 2;
    }
}

// One fire ball of the burst of a napalm shot of stage k.
void FireBall(const SoulObject& s, int k, int spare) {
    const int i = AddWeapon();
    if (i < 0) {
        return;
    }
    SoulObject& b = SoulArray[i];
    NapalmArea* a = SoulArea<NapalmArea>(&b);
    const int next = k + 1;
    b.type = ST_NAPALM;
    b.phase = uint8_t(Random() % 8);
    a->countdown = 2;
    a->stage = next;
    b.scale = FixMul(g_napalm.scale, kSizeFactor[next]);
    b.radius = FixMul(g_napalm.radius, kSizeFactor[next]);
    b.halfHeight = FixMul(g_napalm.halfHeight, kSizeFactor[next]);
    b.light = NapalmLight(next);
    // The object spared by this burst becomes the ball's owner, from which NapalmMove derives whom
    // to spare when the ball lands. The original shooter is kept separately for the blast's
    // credit.
    b.owner = uint8_t(spare);
    b.shooter = s.shooter;
    b.x = s.x;
    b.y = s.y;
    // NapalmMove tests for ground before it moves, so a ball left at the height of a ground hit
    // could burst again on its first tick.
    b.z = s.z + 65536;
    // The random step is 0 to 31 thirty-seconds of the span, so the high speed itself is not
    // reached: stage 1 runs from 32775 to 45121.
    const int32_t speed = kLowSpeed[next] + (((kHighSpeed[next] - kLowSpeed[next]) * (Random() % 32)) >> 5);
    const int pitch = Random() % 205 + 409;
    // Turns the ball by +1536 down to -1535 from the parent's heading; the pitch above lies
    // between 409 and 613.
    b.heading = (s.heading + 1536 - Random() % 3072) & ANGLE_MASK;
    ShotVelocity(speed, b.heading, pitch, a->vx, a->vy, a->vz);
}

} // namespace

// Bisects while keeping lo * lo <= n < hi * hi, and stops once hi is lo + 1. For n = 10 the bounds
// shrink to 2 and 4, then 3 * 3 <= 10 raises lo to 3, which is returned. The upper limit keeps mid
// * mid well inside an int.
int SqrtOfTicks(int32_t n) {
    if (n <= 0) {
        return -1;
    }
    if (n >= 540 * 540) {
        return 1080;
    }
    int lo = 0;
    int hi = 540;
    int mid = (lo + hi) / 2;
    while (lo < mid) {
        if (n < mid * mid) {
            hi = mid;
        } else {
            lo = mid;
        }
        mid = (lo + hi) / 2;
    }
    return mid;
}

// Makes the shot from exact angles, without spread, sound or announcement, so local and network
// shots can share it.
int Create_Grenade_(int shooter, const int32_t from[3], int heading, int pitch) {
    const int i = MakeGrenade(shooter, from, heading);
    if (i < 0) {
        return 0;
    }
    GrenadeArea* a = SoulArea<GrenadeArea>(&SoulArray[i]);
    ShotVelocity(kGrenadeSpeed, heading, pitch, a->vx, a->vy, a->vz);
    return 1;
}

int Create_Napalm_(int shooter, const int32_t from[3], int heading, int pitch) {
    if (!SoulObjTypeUsed(ST_NAPALM)) {
        return 0; // the mission loaded no napalm
    }
    const int i = AddWeapon();
    if (i < 0) {
        return 0;
    }
    SoulObject& s = SoulArray[i];
    NapalmArea* a = SoulArea<NapalmArea>(&s);
    s.type = ST_NAPALM;
    s.owner = s.shooter = uint8_t(shooter);
    s.phase = uint8_t(Random() % 8);
    a->countdown = 2;
    a->stage = 0;
    s.heading = heading & ANGLE_MASK;
    s.x = WrapCoord(from[0]);
    s.y = WrapCoord(from[1]);
    s.z = from[2];
    ShotVelocity(kLowSpeed[0], s.heading, pitch, a->vx, a->vy, a->vz);
    s.light = NapalmLight(0);
    s.scale = g_napalm.scale;
    s.radius = g_napalm.radius;
    s.halfHeight = g_napalm.halfHeight;
    return 1;
}

// The spread is applied before the shot is made and announced, so other players receive the final
// angles. A shot that could not be made is not announced.
int CreateGrenade(int shooter, int heading, int pitch, const int32_t from[3]) {
    pitch = Spread(pitch, 5);
    heading = Spread(heading, 5);
    if (!Create_Grenade_(shooter, from, heading, pitch)) {
        return 0;
    }
    AnnounceShot(ST_GRENADE, heading, pitch, from);
    return 1;
}

int CreateNapalm(int shooter, int heading, int pitch, const int32_t from[3]) {
    pitch = Spread(pitch, 4);
    heading = Spread(heading, 4);
    if (!Create_Napalm_(shooter, from, heading, pitch)) {
        return 0;
    }
    AnnounceShot(ST_NAPALM, heading, pitch, from);
    return 1;
}

// Uses the received angles unchanged, as a second spread would send this copy along a different
// path. The gun sound plays only if the grenade was made.
int CreateGrenadeFromNet(int slot, const NetShot& shot) {
    const int32_t from[3] = {shot.x, shot.y, shot.z};
    if (!Create_Grenade_(slot, from, shot.heading, shot.pitch)) {
        return 0;
    }
    PlaySoundAt(g_netGunGrenade, 103, shot.x, shot.y, shot.z);
    return 1;
}

int CreateNapalmFromNet(int slot, const NetShot& shot) {
    const int32_t from[3] = {shot.x, shot.y, shot.z};
    if (!Create_Napalm_(slot, from, shot.heading, shot.pitch)) {
        return 0;
    }
    PlaySoundAt(g_netGunMegaFlame, 103, shot.x, shot.y, shot.z);
    return 1;
}

// Solves the pitch for an exact hit, but CreateGrenade then spreads pitch and heading, so the
// landing point scatters around the target. The heading is taken as given and must already point
// at it.
int CreateGrenadeAutotarget(int shooter, int heading, const int32_t from[3], const int32_t to[3]) {
    const int pitch = LobPitch(kGrenadeSpeed, kGrenadeMinRange, kGrenadeMaxRange, from, to);
    return pitch == 4096 ? 0 : CreateGrenade(shooter, heading, pitch, from);
}

int CreateNapalmAutotarget(int shooter, int heading, const int32_t from[3], const int32_t to[3]) {
    const int pitch = LobPitch(kLowSpeed[0], kNapalmMinRange, kNapalmMaxRange, from, to);
    return pitch == 4096 ? 0 : CreateNapalm(shooter, heading, pitch, from);
}

int32_t GrenadeAutotarget_TravelTime(const int32_t from[3], const int32_t to[3]) {
    return LobTicks(kGrenadeSpeed, kGrenadeMinRange, kGrenadeMaxRange, from, to);
}

int32_t NapalmAutotarget_TravelTime(const int32_t from[3], const int32_t to[3]) {
    return LobTicks(kLowSpeed[0], kNapalmMinRange, kNapalmMaxRange, from, to);
}

// Runs the same test as GrenadeDrop_TravelTime, but with the shooter's own heading. The bomb gets
// no spread and is not announced.
int CreateGrenadeDrop(int shooter, int32_t speed, const int32_t from[3], const int32_t aim[3]) {
    if (shooter < 0 || shooter >= MAX_OBJECTS) {
        return 0;
    }
    const int heading = ObjectsArray[shooter].heading & ANGLE_MASK;
    if (DropTicks(speed, heading, from, aim) == 0) {
        return 0;
    }
    const int i = MakeGrenade(shooter, from, heading);
    if (i < 0) {
        return 0;
    }
    GrenadeArea* a = SoulArea<GrenadeArea>(&SoulArray[i]);
    a->vx = FixMul(speed, Cos(heading));
    a->vy = FixMul(speed, Sin(heading));
    // Starting with no vertical speed matches the fall from rest that DropTicks assumes.
    a->vz = 0;
    return 1;
}

int32_t GrenadeDrop_TravelTime(const int32_t from[3], const int32_t to[3]) {
    return DropTicks(GrenadeDrop_Speed, GrenadeDrop_Heading & ANGLE_MASK, from, to);
}

// s must be the current soul object, because DeleteCurSoul removes that one whatever s points to.
// Deletion comes last since the effect, blast and crater all read s.
void ExplodeGrenade(SoulObject* s, int ground, int spare) {
    CreateFxShell(ground ? 0 : 1, s->x, s->y, s->z);
    CreateAction_Damage(spare, 0, s);
    if (ground) {
        CreateAction_Crater(s->shooter, 1, 13, s->x, s->y);
    }
    DeleteCurSoul();
}

// Stages 0 and 1 burst into balls of the next stage; stage 2 ends the chain and leaves no crater.
// As with the grenade, s must be the current soul object.
void ExplodeNapalm(SoulObject* s, int ground, int spare) {
    const int k = StageOf(*SoulArea<NapalmArea>(s));
    CreateFxNapalm(k, s->x, s->y, s->z);
    if (ground && k <= 1) {
        CreateAction_Crater(s->shooter, k == 0 ? 1 : 0, CRATER_DIG | CRATER_SOOT, s->x, s->y);
    }
    // The blast weakens by stage to 17, 12 and 5 points, while its radius of 850 cm stays the
    // same.
    CreateAction_Damage(spare, s->shooter, 1, (kDamageFactor[k] * 17) >> 16, 850, s->x, s->y, s->z);
    if (k <= 1) {
        // Five to seven balls from the launched shot and two or three from each of those, so one
        // shot yields at most 7 + 21 = 28 balls.
        const int n = k == 0 ? Random() % 3 + 5 : Random() % 2 + 2;
        for (int b = 0; b < n; b++) {
            FireBall(*s, k, spare);
        }
    }
    DeleteCurSoul();
}

// Returns 0 once the shot has burst and its record is gone, 1 while it flies on. The ground test
// uses the position left by the previous tick.
int GrenadeMove() {
    SoulObject& s = CurSoul();
    GrenadeArea* a = SoulArea<GrenadeArea>(&s);
    if (OnGround(s, g_grenade.clearance)) {
        ExplodeGrenade(&s, 1, SpareOf(s.owner));
        return 0;
    }
    // Remembered before the move so that the splash sounds only in the tick the grenade crosses
    // the surface, not on every tick under water.
    const bool under = s.z <= WaterLevel;
    FlyBy(s, a->vx, a->vy, a->vz);
    a->vz -= MissionGravity;
    if (!under && s.z <= WaterLevel) {
        PlaySoundAt(g_splash, 7, s.x, s.y, s.z);
    }
    NextPhase(s, a->countdown, 4);
    return 1;
}

int GrenadeHit() {
    SoulObject& s = CurSoul();
    const int hit = CurObjIndex;
    // When HitObjectWith declines the hit, the grenade is left intact and flies on.
    if (!HitObjectWith(hit, ShotDamage(ST_GRENADE, hit))) {
        return 0;
    }
    // The struck object has already taken the direct hit, so it is passed as the one the blast
    // spares.
    ExplodeGrenade(&s, 0, hit);
    return 1;
}

// A bursting grenade creates actions (blast, crater) and a shell effect, so their types must be
// marked as used along with it.
void GrenadeRelations(int) {
    MarkUsedSoulObjType(ST_ACTION);
    MarkUsedSoulObjType(ST_FXSHELL);
}
int GrenadeInitPhases(int) {
    WorldSvc.multAddObjectPhaseByName("Grena%03i", 0, 3);
    // Needed only by CreateGrenadeFromNet, so it is loaded only when network play is on.
    g_netGunGrenade = NetworkStates() ? WorldSvc.loadSoundByName("NetGunGrenade") : 0;
    g_splash = WaterLevel > 0 ? WorldSvc.loadSoundByName("Splash") : 0;
    return 1;
}
int GrenadeInitPhases2(int) {
    // Must run before any grenade is made, since MakeGrenade copies these sizes into each record.
    g_grenade = ShotSizesOf("Grena000", 100);
    return 1;
}

int NapalmMove() {
    SoulObject& s = CurSoul();
    NapalmArea* a = SoulArea<NapalmArea>(&s);
    if (OnGround(s, g_napalmClearance[StageOf(*a)])) {
        ExplodeNapalm(&s, 1, SpareOf(s.owner));
        return 0;
    }
    FlyBy(s, a->vx, a->vy, a->vz);
    a->vz -= MissionGravity;
    NextPhase(s, a->countdown, 8);
    return 1;
}

int NapalmHit() {
    SoulObject& s = CurSoul();
    const int hit = CurObjIndex;
    // Scales the direct hit by stage, rounding down: a damage of 40 becomes 29 at stage 1 and 12
    // at stage 2.
    const int32_t damage =
        (kDamageFactor[StageOf(*SoulArea<NapalmArea>(&s))] * ShotDamage(ST_NAPALM, hit)) >> 16;
    if (!HitObjectWith(hit, damage)) {
        return 0;
    }
    ExplodeNapalm(&s, 0, hit);
    return 1;
}

void NapalmRelations(int) {
    MarkUsedSoulObjType(ST_ACTION);
    MarkUsedSoulObjType(ST_FXNAPALM);
}
int NapalmInitPhases(int) {
    WorldSvc.multAddObjectPhaseByName("Napal%03i", 0, 7);
    g_netGunMegaFlame = NetworkStates() ? WorldSvc.loadSoundByName("NetGunMegaFlame") : 0;
    return 1;
}
int NapalmInitPhases2(int) {
    g_napalm = ShotSizesOf("Napal000", 200);
    // Precomputed with the factors FireBall applies to the sizes, as NapalmMove needs the
    // clearance for its stage on every tick.
    for (int k = 0; k < kStages; k++) {
        g_napalmClearance[k] = FixMul(g_napalm.clearance, kSizeFactor[k]);
    }
    // Covers the eight phases loaded in NapalmInitPhases, the same count NapalmMove cycles
    // through; a change to one must be made in all three.
    for (int p = 0; p < 8; p++) {
        WorldSvc.markPhaseTranslucent(SoulObjTypes[ST_NAPALM].phaseBase + p);
    }
    return 1;
}
