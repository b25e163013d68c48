// Mines and crackers: they deal their damage only through a blast when they burst.
#include "world/shots/mine.h"

#include "common/angles.h"
#include "common/fixed.h"
#include "common/geometry.h"
#include "common/random.h"
#include "world/core/camera.h"
#include "world/core/cellmap.h"
#include "world/core/land.h"
#include "world/core/targeting.h"
#include "world/shots/crater.h"
#include "world/shots/debris.h"
#include "world/shots/effects.h"
#include "world/shots/netshot.h"
#include "world/shots/shots.h"
#include "world/worldsvc.h"

#include <algorithm>

namespace {

// Distances are in 16.16 world units, with 1311 to the centimetre: 42 x 1311 = 55062 for the lift,
// 640 x 1311 = 839040 for the armed radius. This speed is per move, since MineMove adds the
// velocity made from it once a move.
constexpr int32_t kMineSpeed = 45520;
constexpr int32_t kMineLift = 55062;          // 42 cm above its picture's clearance
constexpr int32_t kArmedRadius = 839040;      // 640 cm
constexpr int32_t kArmedHalfHeight = 1311000; // 1000 cm
constexpr int32_t kBob = 11799;               // 0.18 units
constexpr int kBobStep = 50;
// These three count moves: 72 until the first look at whether the mine has landed, 324 armed, 14
// from the beep to the blast. A mine that is down by its first look and is never touched explodes
// on move 72 + 324 + 14 = 410.
constexpr int32_t kFirstLook = 72;
constexpr int32_t kArmed = 324;
constexpr int32_t kFuse = 14;

enum MineState : uint8_t { MINE_WAITING = 0, MINE_ARMED = 1, MINE_TRIGGERED = 2 };

// Filled at load by MineInitPhases2. Create_Mine_ copies the sizes into each new mine, but
// MineMove reads the clearance from here on every move.
struct MineSizes {
    int32_t scale, halfHeight, radius, clearance;
    uint8_t shadow;
};
MineSizes g_mine;
int32_t g_netGunMine, g_splash, g_mineBeep;

struct MineArea {
    int32_t vx, vy, vz;
    int32_t baseZ; // the flight height; z bobs around it once landed
    int32_t timer;
    int32_t bob;
    uint8_t state;
    // Set at the first ground contact and never cleared. It starts the bobbing, lets the mine arm,
    // and decides whether the blast leaves a crater.
    uint8_t landed;
};

// Crackers: hit only through their burst; their trigger box is large.
constexpr int32_t kCrackerBox = 589950; // 450 cm
// Phases 0 to 3 are the flicker and 4 to 19 the burst. The count must match the 20 pictures,
// Crack005 to Crack024, that CrackerInitPhases adds.
constexpr int kCrackerPhases = 20;
constexpr int kCrackerStep = 29;
int32_t g_crackerFull, g_crackerSmall;
int32_t g_flowerCrack;

enum CrackerState : uint8_t { CRACKER_RISING = 0, CRACKER_HOVERING = 1, CRACKER_BURSTING = 2 };

struct CrackerArea {
    int32_t riseCentre, riseAmplitude;   // height above the ground: centre + amplitude x cos(angle)
    int32_t hoverCentre, hoverAmplitude; //
    int32_t angle;
    int32_t countdown;
    int16_t life;
    uint8_t state;
};

void Beep(const SoulObject& s) {
    PlaySoundAt(g_mineBeep, 102, s.x, s.y, s.z);
}

// A mine triggered in flight may still be in the air here, and then it gets the other shell effect
// and no crater. The record is deleted last because every step before it reads s.
void MineExplode(SoulObject& s, const MineArea& a) {
    CreateFxShell(a.landed ? 0 : 1, s.x, s.y, s.z);
    CreateAction_Damage(NO_OBJECT, 0, &s);
    if (a.landed) {
        CreateAction_Crater(s.shooter, 2, 13, s.x, s.y);
    }
    Piece_SetSpeedKoef(98304);
    CreateManyPieces(4, 5, 0, 50, NO_OBJECT, s.shooter, &s);
    Piece_SetSpeedKoef(98304);
    CreateManyPieces(5, 6, 1, 50, NO_OBJECT, s.shooter, &s);
    DeleteCurSoul();
}

// The mine's timer ran out: look for the ground, arm, beep, explode. 0 when it exploded.
int MineTimer(SoulObject& s, MineArea& a) {
    switch (a.state) {
    case MINE_WAITING:
        if (!a.landed) {
            // Still falling: with one move on the timer, the mine looks again on each move until
            // it has landed.
            a.timer = 1;
            return 1;
        }
        a.state = MINE_ARMED;
        a.timer = kArmed;
        // Arming swaps the small body for a large trigger box, so that MineHit is entered for
        // objects that merely come near.
        s.radius = kArmedRadius;
        s.halfHeight = kArmedHalfHeight;
        return 1;
    case MINE_ARMED:
        a.state = MINE_TRIGGERED;
        Beep(s);
        a.timer = kFuse;
        return 1;
    default:
        MineExplode(s, a);
        return 0;
    }
}

// Shows the next of the four flicker phases every six moves. Rising and hovering share the
// countdown, so the rhythm carries over from one state to the other.
void CrackerPhase(SoulObject& s, CrackerArea& a) {
    if (--a.countdown <= 0) {
        s.phase = uint8_t((s.phase + 1) % 4);
        a.countdown = 6;
    }
}

int32_t Swing(int32_t centre, int32_t amplitude, int angle) {
    return centre + FixMul(amplitude, Cos(angle));
}

} // namespace

int Create_Mine_(int layer, const int32_t from[3], int heading, int pitch) {
    if (!SoulObjTypeUsed(ST_MINE)) {
        return 0; // the mission loaded no mines
    }
    const int i = AddWeapon();
    if (i < 0) {
        return 0;
    }
    SoulObject& s = SoulArray[i];
    MineArea* a = SoulArea<MineArea>(&s);
    s.type = ST_MINE;
    s.owner = NO_OBJECT;
    s.shooter = uint8_t(layer);
    s.phase = 0;
    s.heading = heading & ANGLE_MASK;
    s.x = WrapCoord(from[0]);
    s.y = WrapCoord(from[1]);
    // Both heights start equal. In flight they move together; once landed, baseZ holds the rest
    // height and z swings around it.
    s.z = a->baseZ = from[2];
    ShotVelocity(kMineSpeed, s.heading, pitch, a->vx, a->vy, a->vz);
    a->timer = kFirstLook;
    a->bob = 2048;
    a->state = MINE_WAITING;
    a->landed = 0;
    s.scale = g_mine.scale;
    s.light = g_mine.shadow;
    s.radius = g_mine.radius;
    s.halfHeight = g_mine.halfHeight;
    return 1;
}

int CreateMine(int layer, int heading, int pitch, const int32_t from[3]) {
    // The spread angles replace the arguments, so the mine and its announcement use the same
    // values. CreateMineFromNet adds no spread of its own, which keeps the other players' copy on
    // the same course.
    pitch = Spread(pitch, 6);
    heading = Spread(heading, 6);
    if (!Create_Mine_(layer, from, heading, pitch)) {
        return 0;
    }
    AnnounceShot(ST_MINE, heading, pitch, from);
    return 1;
}

int CreateMineFromNet(int slot, const NetShot& shot) {
    const int32_t from[3] = {shot.x, shot.y, shot.z};
    if (!Create_Mine_(slot, from, shot.heading, shot.pitch)) {
        return 0;
    }
    PlaySoundAt(g_netGunMine, 103, shot.x, shot.y, shot.z);
    return 1;
}

int MineMove() {
    SoulObject& s = CurSoul();
    MineArea* a = SoulArea<MineArea>(&s);
    // Taken before the move, so that the splash sounds only on the move that crosses the surface
    // from above.
    const bool under = s.z <= WaterLevel;
    FlyBy(s, a->vx, a->vy, a->vz);
    a->baseZ += a->vz;
    a->vz -= MissionGravity;
    if (!a->landed && !under && a->baseZ <= WaterLevel) {
        PlaySoundAt(g_splash, 7, s.x, s.y, s.z);
    }
    const int32_t ground = LandHeightAt(s.x, s.y);
    // This runs on every move, also after landing. A resting mine gains one step of gravity above
    // and loses it again here; if the land under it sinks, the test fails and the mine falls to
    // the new ground. The sum is 64-bit so that it cannot overflow.
    if (int64_t(ground) + g_mine.clearance >= a->baseZ) {
        a->landed = 1;
        a->vx = a->vy = a->vz = 0;
        a->baseZ = ground + g_mine.clearance;
    }
    if (a->landed) {
        // With 50 of 4096 steps a move, one bob takes about 82 moves.
        a->bob = (a->bob + kBobStep) & ANGLE_MASK;
        s.z = a->baseZ + FixMul(kBob, Sin(a->bob));
    }
    if (--a->timer > 0) {
        return 1;
    }
    return MineTimer(s, *a);
}

// Contact brakes the mine and lights its fuse; it is never consumed by it.
int MineHit() {
    SoulObject& s = CurSoul();
    MineArea* a = SoulArea<MineArea>(&s);
    const int h = CurObjIndex;
    // The shooter can't set off its own mine before it is armed; from then on it counts like any
    // other object.
    if (a->state == MINE_WAITING && h == s.shooter) {
        return 0;
    }
    a->vx >>= 2;
    a->vy >>= 2;
    // Only a rising mine is slowed vertically; a falling one keeps its speed and still reaches the
    // ground.
    if (a->vz > 0) {
        a->vz >>= 2;
    }
    // The braking above applies even to these objects. A mine already triggered keeps its running
    // fuse, so repeated contact can't put off the blast.
    if ((ObjectsArray[h].flags & (OF_DELETED | OF_NOCLIP)) || a->state == MINE_TRIGGERED) {
        return 0;
    }
    a->state = MINE_TRIGGERED;
    a->timer = kFuse;
    Beep(s);
    return 0;
}

void MineRelations(int) {
    MarkUsedSoulObjType(ST_PIECE);
    MarkUsedSoulObjType(ST_ACTION);
    MarkUsedSoulObjType(ST_FXSHELL);
}
int MineInitPhases(int) {
    // Only CreateMineFromNet plays this sound, so a game without a network skips loading it.
    g_netGunMine = NetworkStates() ? WorldSvc.loadSoundByName("NetGunMine") : 0;
    g_splash = WaterLevel > 0 ? WorldSvc.loadSoundByName("Splash") : 0;
    g_mineBeep = WorldSvc.loadSoundByName("MineBeep");
    WorldSvc.addObjectPhaseByName("Mine");
    return 1;
}
int MineInitPhases2(int) {
    const PhaseSizes6 p = ReadPhaseSizes("Mine");
    MineSizes m{};
    m.scale = SpriteScale(120, p.s[0]);
    // The shift by 17 gives half the 16.16 product, and the clamp keeps it within 0 to 127 before
    // it is narrowed to a byte.
    m.shadow = uint8_t(std::clamp<int64_t>((int64_t(m.scale) * p.s[1]) >> 17, 0, 127));
    m.halfHeight = HalfSize(m.scale, p.s[3]);
    m.radius = HalfSize(m.scale, p.s[5]);
    m.clearance = HalfSize(m.scale, p.s[4]) + kMineLift;
    g_mine = m;
    return 1;
}

int CreateCracker(int flower, int32_t h1, int32_t h2, int32_t h3, int32_t x, int32_t y) {
    if (!SoulObjTypeUsed(ST_CRACKER)) {
        return 0; // the mission loaded no crackers
    }
    const int i = AddWeapon();
    if (i < 0) {
        return 0;
    }
    // Turns 16.16 centimetres into 16.16 units: 100 cm is 6553600, and x 1311 >> 16 gives 131100,
    // about 2 units. The product needs 64 bits.
    auto units = [](int32_t cm) { return int32_t((int64_t(cm) * 1311) >> 16); };
    const int32_t u1 = units(h1), u2 = units(h2), u3 = units(h3);
    SoulObject& s = SoulArray[i];
    CrackerArea* a = SoulArea<CrackerArea>(&s);
    s.type = ST_CRACKER;
    s.owner = s.shooter = uint8_t(flower);
    // Random phase, countdown and life keep the crackers of one flower from flickering and
    // bursting in step.
    s.phase = uint8_t(Random() % 4);
    a->countdown = Random() % 6;
    a->life = int16_t(Random() % 162 + 90);
    a->state = CRACKER_RISING;
    s.x = WrapCoord(x);
    s.y = WrapCoord(y);
    s.z = u1;
    s.heading = 0;
    a->angle = 2048;
    s.light = 0;
    s.scale = g_crackerSmall;
    s.radius = s.halfHeight = kCrackerBox;
    // Chosen so that the rise ends where the hover begins. With u1 = 0, u2 = 30, u3 = 20 the
    // amplitude is 20 and the centre 20: the rise goes from 0 to 40, and the hover swings around
    // 30 by 10, between 40 and 20.
    const int32_t amplitude = (2 * u2 - u3 - u1) / 2;
    a->riseAmplitude = amplitude;
    a->riseCentre = u1 + amplitude;
    a->hoverCentre = u2;
    a->hoverAmplitude = u2 - u3;
    return 1;
}

int CrackerMove() {
    SoulObject& s = CurSoul();
    CrackerArea* a = SoulArea<CrackerArea>(&s);
    const int32_t ground = LandHeightAt(s.x, s.y);
    if (a->state == CRACKER_RISING) {
        CrackerPhase(s, *a);
        a->angle += kCrackerStep;
        // From 2048 in steps of 29 this is reached on move 71. Angle 0 has the same cosine as
        // 4096, so the height doesn't jump at the change to hovering.
        if (a->angle >= 4096) {
            a->angle = 0;
            a->state = CRACKER_HOVERING;
            s.light = 158;
            s.scale = g_crackerFull;
        } else {
            // The part of the rise done, 0 to 1 in 16.16. It takes the light from 128 to 157, just
            // under the hovering 158, and the scale from a sixteenth to full size.
            const int32_t f = ((a->angle - 2048) * 65536) / 2048;
            s.light = uint8_t(128 + ((60 * f) >> 17));
            s.scale = g_crackerSmall + FixMul(g_crackerFull - g_crackerSmall, f);
        }
        s.z = ground + Swing(a->riseCentre, a->riseAmplitude, a->angle);
        return 1;
    }
    if (a->state == CRACKER_HOVERING) {
        // Life runs only while hovering. The blast is made here, at the single change to bursting,
        // so it happens once.
        if (--a->life <= 0) {
            a->state = CRACKER_BURSTING;
            s.phase = 4;
            a->countdown = 1;
            s.light = 198;
            a->life = 16;
            CreateAction_Damage(s.owner, 2, &s);
            PlaySoundAt(g_flowerCrack, 102, s.x, s.y, s.z);
            return 1;
        }
        CrackerPhase(s, *a);
        a->angle = (a->angle + kCrackerStep) % 4096;
        s.z = ground + Swing(a->hoverCentre, a->hoverAmplitude, a->angle);
        return 1;
    }
    // The burst shows a new phase on every move and deletes the cracker on the move after phase
    // 19.
    if (--a->countdown <= 0) {
        a->countdown = 1;
        if (s.phase + 1 >= kCrackerPhases) {
            DeleteCurSoul();
            return 0;
        }
        s.phase++;
    }
    return 1;
}

// A touch while hovering bursts it in its next Move; it is never consumed by it.
int CrackerHit() {
    SoulObject& s = CurSoul();
    CrackerArea* a = SoulArea<CrackerArea>(&s);
    const int h = CurObjIndex;
    if (a->state == CRACKER_HOVERING && !(ObjectsArray[h].flags & (OF_DELETED | OF_NOCLIP)) &&
        ObjectHasHit(h)) {
        // Move counts down before it tests, so zero is enough to burst it, and several touches in
        // one tick still give one blast.
        a->life = 0;
    }
    return 0;
}

void CrackerRelations(int) {
    MarkUsedSoulObjType(ST_ACTION);
}
int CrackerInitPhases(int) {
    g_flowerCrack = WorldSvc.loadSoundByName("FlowerCrack");
    WorldSvc.multAddObjectPhaseByName("Crack%03i", 5, 24);
    return 1;
}
int CrackerInitPhases2(int) {
    g_crackerFull = SpriteScale(112, ReadPhaseSizes("Crack005").s[0]);
    g_crackerSmall = g_crackerFull / 16;
    return 1;
}
