// Projectiles: plasma, bullets, harpoons, flames, shells, rockets. They fly straight at a constant
// velocity and end on the ground, at the sky ceiling, after their lifetime or on an object.
#include "world/shots/projectile.h"

#include "common/angles.h"
#include "common/fixed.h"
#include "common/geometry.h"
#include "common/random.h"
#include "world/core/camera.h"
#include "world/core/cellmap.h"
#include "world/core/land.h"
#include "world/shots/crater.h"
#include "world/shots/effects.h"
#include "world/shots/netshot.h"
#include "world/shots/shots.h"
#include "world/worldsvc.h"

namespace {

// Indexes both kKinds and g_loaded, so a new kind needs its table row at the same position. The
// harpoon is not among them; it has its own handlers at the end.
enum ProjKindId : int { P_PLASMA, P_BULLET, P_SHELL, P_ROCKET, P_FLAME, P_KINDS };

// What sets one kind apart from the others. The shared functions below take a ProjKindId and look
// up the rest here.
struct ProjKind {
    int type;
    const char* phase; // its one phase, or the pattern of Flame's eight
    int32_t sizeCm;    // sprite height
    int32_t speed;     // 16.16 per move (the Rocket's is computed at load)
    int32_t lifetime;  // moves
    uint8_t light;     // a flash
    int moves;         // per tick: Move returns 2 for two
    const char* netSound;
    int marks[3];   // soul types it may create (-1 none)
    int craterSize; // the crater of an explosive shot, -1 none
    int craterFlags;
};

// In ProjKindId order.
constexpr ProjKind kKinds[] = {
    {ST_PLASMA, "Plasma", 100, 138383, 293, 158, 1, "NetGunPlasma", {ST_FXPLASMA, -1, -1}, -1, 0},
    {ST_BULLET, "Bullet", 48, 193008, 210, 168, 2, "NetGunMachinGun", {ST_FXBULLET, -1, -1}, -1, 0},
    {ST_SHELL, "Bullet", 100, 200291, 212, 188, 2, "NetGunCannon", {ST_ACTION, ST_FXSHELL, -1}, 0, 13},
    {ST_ROCKET, "Rocket", 260, 0, 0, 188, 1, "NetGunRocket", {ST_ACTION, ST_FXPUFF, ST_FXSHELL}, 1, 13},
    {ST_FLAME, "Napal%03i", 128, 200291, 196, 208, 1, "NetGunFlame", {ST_ACTION, ST_FXFLAME, -1}, 1, 4},
};
// Catches a missing or extra row, but not two rows in the wrong order.
static_assert(sizeof(kKinds) / sizeof(kKinds[0]) == P_KINDS);

// A rocket flies 5000 cm a second for 690 units.
constexpr int32_t kRocketSpeed = SpeedOfCmPerSec(5000);
constexpr int32_t kRocketRange = 690 << 16;
// The lifetime is the range divided by the speed, rounded down: 45219840 / 182083 = 248 moves.
static_assert(kRocketSpeed == 182083 && kRocketRange / kRocketSpeed == 248);

// The pictures are numbered 0 to 7, and a flame's phase always stays below this count.
constexpr int kFlamePhases = 8;
constexpr int kRicochets = 3;

// Filled at load: the sound by ProjectileInitPhases, the rest by ProjectileInitPhases2. A type
// that was not loaded keeps zeros.
struct ProjLoaded {
    ShotSizes z;
    int32_t speed;
    int32_t lifetime;
    int32_t netSound;
};
ProjLoaded g_loaded[P_KINDS];
int32_t g_bulletHitMetal;

// Lies in the soul record's own area. The last word has a different meaning for each kind, so read
// it only after checking the kind.
struct ProjArea {
    int32_t vx, vy, vz;
    int32_t lifetime; // moves left
    int32_t word;     // Bullet: ricochets; Flame: ticks to its next phase
};

// The common end of all creators, local or from the network. It takes the angles as given, with
// neither spread nor announcement, and returns 0 when the type is unused or no record is free.
int CreateProjectile(int k, int shooter, const int32_t from[3], int heading, int pitch) {
    const ProjLoaded& L = g_loaded[k];
    if (!SoulObjTypeUsed(kKinds[k].type)) {
        return 0; // the mission loaded no such shot: it would have no size
    }
    const int i = AddWeapon();
    if (i < 0) {
        return 0;
    }
    SoulObject& s = SoulArray[i];
    ProjArea* a = SoulArea<ProjArea>(&s);
    s.type = uint8_t(kKinds[k].type);
    s.phase = 0;
    if (k == P_FLAME) {
        // A random first phase keeps flames fired one after another from flickering in step.
        s.phase = uint8_t(Random() % kFlamePhases);
        a->word = 2;
    }
    s.heading = heading & ANGLE_MASK;
    // Both start as the firing object. A ricochet later changes the owner, while the shooter stays
    // the one who fired.
    s.owner = s.shooter = uint8_t(shooter);
    s.x = WrapCoord(from[0]);
    s.y = WrapCoord(from[1]);
    s.z = from[2];
    ShotVelocity(L.speed, s.heading, pitch, a->vx, a->vy, a->vz);
    s.light = kKinds[k].light;
    a->lifetime = L.lifetime;
    s.scale = L.z.scale;
    s.radius = L.z.radius;
    s.halfHeight = L.z.halfHeight;
    return 1;
}

// A local shot at a target point: the pitch comes from the two points, the heading from the
// caller. The order matters: the spread comes before creation, and the same spread angles are
// announced, so that the other players' copies fly the same way. A shot that wasn't made is not
// announced.
int CreateAimed(int k, int shooter, int heading, const int32_t from[3], const int32_t to[3]) {
    int pitch;
    if (!AimPitch(from, to, pitch)) {
        return 0;
    }
    pitch = Spread(pitch, 5);
    heading = Spread(heading, 5);
    if (!CreateProjectile(k, shooter, from, heading, pitch)) {
        return 0;
    }
    AnnounceShot(kKinds[k].type, heading, pitch, from);
    return 1;
}

// The received angles already carry the shooter's spread, so they are used as they are. Nothing is
// announced from here, otherwise the shot would be sent round again.
int CreateFromNet(int k, int slot, const NetShot& shot) {
    const int32_t from[3] = {shot.x, shot.y, shot.z};
    if (!CreateProjectile(k, slot, from, shot.heading, shot.pitch)) {
        return 0;
    }
    PlaySoundAt(g_loaded[k].netSound, 103, shot.x, shot.y, shot.z);
    return 1;
}

// Effect and blast happen in the air too; the crater needs the ground. The object given as spare
// is handed to the damage action. The current soul is what gets deleted, so p must be the current
// one, and the deletion comes last because the steps before it read p.
void Explode(int k, SoulObject* p, int ground, int spare) {
    if (k == P_FLAME) {
        CreateFxFlame(p->x, p->y, p->z);
    } else {
        CreateFxShell(ground ? 0 : 1, p->x, p->y, p->z);
    }
    CreateAction_Damage(spare, 0, p);
    if (ground) {
        CreateAction_Crater(p->shooter, kKinds[k].craterSize, kKinds[k].craterFlags, p->x, p->y);
    }
    DeleteCurSoul();
}

bool Explosive(int k) {
    // Size 0 is a real crater, the shell's, so the test is for -1 and not for zero.
    return kKinds[k].craterSize >= 0;
}

// Two smoke puffs a move behind the rocket, drifting back at half its speed.
void RocketTrail(const SoulObject& s, const ProjArea& a) {
    // The second puff starts half a move further back than the first, which closes the gap between
    // the puffs of two moves.
    const int32_t hx = a.vx / 2, hy = a.vy / 2, hz = a.vz / 2;
    CreateFxPuff(42, 0, s.x, s.y, s.z, -hx, -hy, -hz);
    CreateFxPuff(42, 1, s.x - hx, s.y - hy, s.z - hz, -hx, -hy, -hz);
}

// One move: lifetime, ground, smoke, flight, ceiling, in that order. The ground test comes before
// the flight and so judges the place the previous move reached. It returns 0 once the shot is
// deleted, and otherwise the kind's number of moves per tick.
int ProjectileMove(int k) {
    SoulObject& s = CurSoul();
    ProjArea* a = SoulArea<ProjArea>(&s);
    // Tested before it is lowered: plasma with a lifetime of 293 flies 293 moves and ends on the
    // next. At its end an explosive shot blows up in the air; the others just vanish.
    if (a->lifetime-- <= 0) {
        if (Explosive(k)) {
            Explode(k, &s, 0, NO_OBJECT);
        } else {
            DeleteCurSoul();
        }
        return 0;
    }
    if (OnGround(s, g_loaded[k].z.clearance)) {
        if (k == P_PLASMA) {
            CreateFxPlasma(s.x, s.y, s.z);
            DeleteCurSoul();
        } else if (k == P_BULLET) {
            CreateFxBullet(0, s.x, s.y, s.z);
            DeleteCurSoul();
        } else {
            Explode(k, &s, 1, SpareOf(s.owner));
        }
        return 0;
    }
    // The lifetime has already been lowered in this move. From 248 the ninth move is the first to
    // see 239, below 240, so the first eight leave no smoke. The puffs are placed before the
    // rocket flies on, which puts them behind it.
    if (k == P_ROCKET && a->lifetime < g_loaded[k].lifetime - 8) {
        RocketTrail(s, *a);
    }
    FlyBy(s, a->vx, a->vy, a->vz);
    // At the ceiling every kind disappears without an effect, the explosive ones too.
    if (s.z >= SKY_CEILING) {
        DeleteCurSoul();
        return 0;
    }
    // From 2 the word reaches zero on every second move, so each flame picture lasts two moves.
    if (k == P_FLAME && --a->word <= 0) {
        s.phase = uint8_t((s.phase + 1) % kFlamePhases);
        a->word = 2;
    }
    return kKinds[k].moves;
}

// A bullet that hit something harder than a plant may fly on, turned back by 120 to 240 degrees.
int BulletRicochet(SoulObject& s, ProjArea& a, int hit) {
    PlaySoundAt(g_bulletHitMetal, 104, s.x, s.y, s.z);
    // At most three ricochets, and each has a chance of 75 in 100. Either way the caller gets 1.
    if (a.word >= kRicochets || Random() % 100 >= 75) {
        DeleteCurSoul();
        return 1;
    }
    // Adds 1365 to 2730 of 4096 steps to the heading. With heading 0 and a remainder of 683 the
    // new one is 2047, almost straight back. The pitch is drawn within 341 steps, about 30
    // degrees, up or down, and the mask turns a negative one into its equal in the range.
    s.heading = (s.heading + 2730 - Random() % 1366) & ANGLE_MASK;
    const int pitch = (341 - Random() % 683) & ANGLE_MASK;
    ShotVelocity(g_loaded[P_BULLET].speed, s.heading, pitch, a.vx, a.vy, a.vz);
    // The object just hit becomes the owner. The lifetime is not renewed, so a ricochet doesn't
    // extend the bullet's total flight.
    s.owner = uint8_t(hit);
    a.word++;
    return 1;
}

int ProjectileHit(int k) {
    SoulObject& s = CurSoul();
    const int hit = CurObjIndex;
    // When the hit isn't accepted the shot stays alive and flies on, and no effect is made.
    if (!HitObjectWith(hit, ShotDamage(kKinds[k].type, hit))) {
        return 0;
    }
    if (k == P_PLASMA) {
        CreateFxPlasma(s.x, s.y, s.z);
        DeleteCurSoul();
        return 1;
    }
    if (k != P_BULLET) {
        // The object struck has already taken the direct damage above, so it is passed as the one
        // to spare in the blast.
        Explode(k, &s, 0, hit);
        return 1;
    }
    CreateFxBullet(1, s.x, s.y, s.z);
    // Armour class 2 stops the bullet without the metal sound or a ricochet.
    if (ArmourClassOf(hit) == 2) {
        DeleteCurSoul();
        return 1;
    }
    return BulletRicochet(s, *SoulArea<ProjArea>(&s), hit);
}

// Marks the types this kind creates in flight and at its end. A kind that starts to create another
// type needs it in its marks, which are filled up with -1.
void ProjectileRelations(int k) {
    for (int t : kKinds[k].marks) {
        if (t >= 0) {
            MarkUsedSoulObjType(t);
        }
    }
}

int ProjectileInitPhases(int k) {
    // Only CreateFromNet plays this sound, so it is loaded for network games alone; the metal
    // sound below is needed in every game.
    g_loaded[k].netSound = NetworkStates() ? WorldSvc.loadSoundByName(kKinds[k].netSound) : 0;
    if (k == P_BULLET) {
        g_bulletHitMetal = WorldSvc.loadSoundByName("BulletHitMetal");
    }
    if (k == P_FLAME) {
        WorldSvc.multAddObjectPhaseByName(kKinds[k].phase, 0, kFlamePhases - 1);
    } else {
        WorldSvc.addObjectPhaseByName(kKinds[k].phase);
    }
    return 1;
}

int ProjectileInitPhases2(int k) {
    ProjLoaded& L = g_loaded[k];
    // The flame's table entry is a name pattern and not a picture, so its first picture is named
    // here to take the sizes from.
    L.z = ShotSizesOf(k == P_FLAME ? "Napal000" : kKinds[k].phase, kKinds[k].sizeCm);
    L.speed = kKinds[k].speed;
    L.lifetime = kKinds[k].lifetime;
    // The rocket's table row holds zeros, which these two values replace.
    if (k == P_ROCKET) {
        L.speed = kRocketSpeed;
        L.lifetime = kRocketRange / kRocketSpeed;
    }
    if (k == P_FLAME) {
        for (int p = 0; p < kFlamePhases; p++) {
            // Relies on the eight flame pictures following one another from the type's phase base.
            WorldSvc.markPhaseTranslucent(SoulObjTypes[ST_FLAME].phaseBase + p);
        }
    }
    return 1;
}

} // namespace

// These five take the angles as given, with no spread and no announcement to the other players.
int Create_Plasma_(int shooter, const int32_t from[3], int heading, int pitch) {
    return CreateProjectile(P_PLASMA, shooter, from, heading, pitch);
}
int Create_Bullet_(int shooter, const int32_t from[3], int heading, int pitch) {
    return CreateProjectile(P_BULLET, shooter, from, heading, pitch);
}
int Create_Shell_(int shooter, const int32_t from[3], int heading, int pitch) {
    return CreateProjectile(P_SHELL, shooter, from, heading, pitch);
}
int Create_Rocket_(int shooter, const int32_t from[3], int heading, int pitch) {
    return CreateProjectile(P_ROCKET, shooter, from, heading, pitch);
}
int Create_Flame_(int shooter, const int32_t from[3], int heading, int pitch) {
    return CreateProjectile(P_FLAME, shooter, from, heading, pitch);
}

// These five aim at a point and go through CreateAimed, so the shot is spread and announced.
int CreatePlasma(int shooter, int heading, const int32_t from[3], const int32_t to[3]) {
    return CreateAimed(P_PLASMA, shooter, heading, from, to);
}
int CreateBullet(int shooter, int heading, const int32_t from[3], const int32_t to[3]) {
    return CreateAimed(P_BULLET, shooter, heading, from, to);
}
int CreateShell(int shooter, int heading, const int32_t from[3], const int32_t to[3]) {
    return CreateAimed(P_SHELL, shooter, heading, from, to);
}
int CreateRocket(int shooter, int heading, const int32_t from[3], const int32_t to[3]) {
    return CreateAimed(P_ROCKET, shooter, heading, from, to);
}
int CreateFlame(int shooter, int heading, const int32_t from[3], const int32_t to[3]) {
    return CreateAimed(P_FLAME, shooter, heading, from, to);
}

// The entries of the creator table in netshot.cpp, which checks a received shot before calling
// them.
int CreatePlasmaFromNet(int slot, const NetShot& shot) {
    return CreateFromNet(P_PLASMA, slot, shot);
}
int CreateBulletFromNet(int slot, const NetShot& shot) {
    return CreateFromNet(P_BULLET, slot, shot);
}
int CreateShellFromNet(int slot, const NetShot& shot) {
    return CreateFromNet(P_SHELL, slot, shot);
}
int CreateRocketFromNet(int slot, const NetShot& shot) {
    return CreateFromNet(P_ROCKET, slot, shot);
}
int CreateFlameFromNet(int slot, const NetShot& shot) {
    return CreateFromNet(P_FLAME, slot, shot);
}

// Travel times use the speeds set by ProjectileInitPhases2, so they have a meaning only after
// loading.
int32_t Plasma_TravelTime(const int32_t from[3], const int32_t to[3]) {
    return TravelTicks(from, to, g_loaded[P_PLASMA].speed);
}
int32_t Bullet_TravelTime(const int32_t from[3], const int32_t to[3]) {
    // A bullet makes two moves a tick, so it covers 2 x 193008 = 386016 per tick; the shell below
    // is doubled for the same reason. These factors must follow the moves column of kKinds.
    return TravelTicks(from, to, 2 * g_loaded[P_BULLET].speed);
}
int32_t Shell_TravelTime(const int32_t from[3], const int32_t to[3]) {
    return TravelTicks(from, to, 2 * g_loaded[P_SHELL].speed);
}
int32_t Rocket_TravelTime(const int32_t from[3], const int32_t to[3]) {
    return TravelTicks(from, to, g_loaded[P_ROCKET].speed);
}
int32_t Flame_TravelTime(const int32_t from[3], const int32_t to[3]) {
    return TravelTicks(from, to, g_loaded[P_FLAME].speed);
}

// These three give a shot's end to callers outside. Like Explode, they delete the current soul,
// whatever p points to.
void ExplodeShell(SoulObject* p, int ground, int spare) {
    Explode(P_SHELL, p, ground, spare);
}
void ExplodeRocket(SoulObject* p, int ground, int spare) {
    Explode(P_ROCKET, p, ground, spare);
}
void ExplodeFlame(SoulObject* p, int ground, int spare) {
    Explode(P_FLAME, p, ground, spare);
}

// The handlers from here to the rocket's only bind a kind to the shared functions, because the
// type table's Move and Hit take no arguments to tell them which kind is running.
int PlasmaMove() {
    return ProjectileMove(P_PLASMA);
}
int PlasmaHit() {
    return ProjectileHit(P_PLASMA);
}
void PlasmaRelations(int) {
    ProjectileRelations(P_PLASMA);
}
int PlasmaInitPhases(int) {
    return ProjectileInitPhases(P_PLASMA);
}
int PlasmaInitPhases2(int) {
    return ProjectileInitPhases2(P_PLASMA);
}

int BulletMove() {
    return ProjectileMove(P_BULLET);
}
int BulletHit() {
    return ProjectileHit(P_BULLET);
}
void BulletRelations(int) {
    ProjectileRelations(P_BULLET);
}
int BulletInitPhases(int) {
    return ProjectileInitPhases(P_BULLET);
}
int BulletInitPhases2(int) {
    return ProjectileInitPhases2(P_BULLET);
}

int FlameMove() {
    return ProjectileMove(P_FLAME);
}
int FlameHit() {
    return ProjectileHit(P_FLAME);
}
void FlameRelations(int) {
    ProjectileRelations(P_FLAME);
}
int FlameInitPhases(int) {
    return ProjectileInitPhases(P_FLAME);
}
int FlameInitPhases2(int) {
    return ProjectileInitPhases2(P_FLAME);
}

int ShellMove() {
    return ProjectileMove(P_SHELL);
}
int ShellHit() {
    return ProjectileHit(P_SHELL);
}
void ShellRelations(int) {
    ProjectileRelations(P_SHELL);
}
int ShellInitPhases(int) {
    return ProjectileInitPhases(P_SHELL);
}
int ShellInitPhases2(int) {
    return ProjectileInitPhases2(P_SHELL);
}

int RocketMove() {
    return ProjectileMove(P_ROCKET);
}
int RocketHit() {
    return ProjectileHit(P_ROCKET);
}
void RocketRelations(int) {
    ProjectileRelations(P_ROCKET);
}
int RocketInitPhases(int) {
    return ProjectileInitPhases(P_ROCKET);
}
int RocketInitPhases2(int) {
    return ProjectileInitPhases2(P_ROCKET);
}

// The harpoon: no gun fires it, but its type works. Under water it runs on at its own speed.
namespace {

constexpr int32_t kHarpoonWaterSpeed = 228608;

// savedVz is kept apart from vz so that it can replace the vertical speed at the surface.
struct HarpoonArea {
    int32_t vx, vy, vz;
    int32_t savedVz;  // the vertical speed it takes up again at the water's surface
    int16_t lifetime; // moves left
    uint8_t inWater;
};

} // namespace

int HarpoonMove() {
    SoulObject& s = CurSoul();
    HarpoonArea* a = SoulArea<HarpoonArea>(&s);
    const int16_t left = a->lifetime;
    a->lifetime = int16_t(left - 1);
    // The lifetime is tested with its value from before this move. The ground test compares with
    // the bare land height and adds no clearance.
    if (left <= 0 || s.z <= LandHeightAt(s.x, s.y)) {
        DeleteCurSoul();
        return 0;
    }
    FlyBy(s, a->vx, a->vy, a->vz);
    if (s.z >= SKY_CEILING) {
        DeleteCurSoul();
        return 0;
    }
    const uint8_t inWater = s.z <= WaterLevel;
    // True only on the move that crosses the surface, in either direction. The horizontal speed is
    // then set anew along the heading, not scaled from the old one, and the saved vertical speed
    // returns.
    if (inWater != a->inWater) {
        a->inWater = inWater;
        a->vx = FixMul(kHarpoonWaterSpeed, Cos(s.heading));
        a->vy = FixMul(kHarpoonWaterSpeed, Sin(s.heading));
        a->vz = a->savedVz;
    }
    return 1;
}

int HarpoonHit() {
    const int hit = CurObjIndex;
    // An object without a hit handler stops the harpoon and takes no damage. One that has a
    // handler stops it only if it accepts the hit; otherwise the harpoon flies on.
    if (ObjectHasHit(hit) && !HitObjectWith(hit, ShotDamage(ST_HARPOON, hit))) {
        return 0;
    }
    DeleteCurSoul();
    return 1;
}

void HarpoonRelations(int) {
    MarkUsedSoulObjType(ST_FXBULLET);
}
int HarpoonInitPhases(int) {
    WorldSvc.addObjectPhaseByName("Harpn");
    return 1;
}
int HarpoonInitPhases2(int) {
    return 1;
}
