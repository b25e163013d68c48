// The tornado. The soul array is packed, so a record moves when an earlier one is deleted: the
// looping sound follows a position record of this module, found through the loop number the tornado
// carries in its own record and brought up to date by each of its moves.
#include "world/shots/tornado.h"

#include "common/angles.h"
#include "common/fixed.h"
#include "common/geometry.h"
#include "common/random.h"
#include "world/core/cellmap.h"
#include "world/core/land.h"
#include "world/core/targeting.h"
#include "world/shots/crater.h"
#include "world/shots/netshot.h"
#include "world/shots/shots.h"
#include "world/worldsvc.h"

#include <array>

namespace {

constexpr int32_t kThrowSpeed = 109249;
// A third of the throwing speed.
constexpr int32_t kDriftSpeed = 36416;
constexpr int kPulses = 13;
// Ticks of raging before the first strike. With 14 between strikes, the thirteenth comes on tick
// 175 and the dying starts on tick 189.
constexpr int32_t kFirstPulse = 7;
constexpr int32_t kPulseEvery = 14;

// Phases: 0..4 the flying ball, 5..9 forming (dying backwards), 10..14 the whirlwind.
constexpr int kFormFirst = 5;
constexpr int kWhirlFirst = 10;
// One past the last whirlwind frame.
constexpr int kWhirlEnd = 15;

enum TornadoState : uint8_t { T_FLYING = 0, T_FORMING = 1, T_RAGING = 2, T_DYING = 3 };

ShotSizes g_tornado;
int32_t g_moveSound;
int32_t g_netGunTornado;

// Looping sounds by loop number - 1: the position each follows and its sound object.
struct TornadoLoop {
    // The sound layer is given the address of this array, so a slot must stay where it is while
    // its sound plays. The fixed array g_loops ensures that.
    std::array<int32_t, 3> position;
    int32_t sound;
    bool used;
};
constexpr int kLoops = 64;
std::array<TornadoLoop, kLoops> g_loops;

struct TornadoArea {
    int32_t vx, vy, vz;
    int32_t countdown;
    int32_t pulseTimer;
    int32_t loop; // loop number, 0 none
    int8_t pulses;
    uint8_t state;
};

// Null for a tornado without a sound: number 0, a number out of range, or a slot already released.
// Callers can therefore use it in any state.
TornadoLoop* LoopOf(const TornadoArea& a) {
    if (a.loop < 1 || a.loop > kLoops || !g_loops[size_t(a.loop - 1)].used) {
        return nullptr;
    }
    return &g_loops[size_t(a.loop - 1)];
}

// Takes the first free slot. With all 64 in use, or no sound object returned, the loop number
// stays 0 and the tornado goes on silently.
void StartLoop(const SoulObject& s, TornadoArea& a) {
    a.loop = 0;
    for (int i = 0; i < kLoops; i++) {
        TornadoLoop& l = g_loops[size_t(i)];
        if (l.used) {
            continue;
        }
        // The position is filled in before the sound is started, since the sound reads it through
        // the pointer.
        l.position = {s.x, s.y, s.z};
        l.sound = WorldSvc.addCyclicSoundFX(g_moveSound, l.position.data());
        if (l.sound == 0) {
            return; // no sound to follow the tornado
        }
        l.used = true;
        a.loop = i + 1;
        return;
    }
}

void FollowLoop(const SoulObject& s, const TornadoArea& a) {
    if (TornadoLoop* l = LoopOf(a)) {
        l->position = {s.x, s.y, s.z};
    }
}

// Frees the slot for other tornadoes and clears the number, so a second call does nothing.
void StopLoop(TornadoArea& a) {
    if (TornadoLoop* l = LoopOf(a)) {
        WorldSvc.delCyclicSoundFX(l->sound);
        *l = TornadoLoop{};
    }
    a.loop = 0;
}

void Land(SoulObject& s, TornadoArea& a, int32_t floor) {
    s.z = floor;
    a.state = T_FORMING;
    // The drift is computed afresh from the heading, so a tornado slowed by contacts in the air
    // still drifts at full speed.
    a.vx = FixMul(kDriftSpeed, Cos(s.heading));
    a.vy = FixMul(kDriftSpeed, Sin(s.heading));
    s.phase = kFormFirst;
    a.countdown = 4;
    // Comes after the height is set, because the loop copies the position.
    StartLoop(s, a);
}

// The whirlwind's phases cycle; every 14 ticks it strikes, and after the last strike it dies away.
void Rage(SoulObject& s, TornadoArea& a) {
    if (a.countdown <= 0) {
        // The frame after 14 is 15 - 5, or 10, the first of the whirlwind.
        s.phase = uint8_t(s.phase + 1 >= kWhirlEnd ? s.phase + 1 - 5 : s.phase + 1);
        a.countdown = 2;
    }
    if (--a.pulseTimer > 0) {
        return;
    }
    a.pulses--;
    a.pulseTimer = kPulseEvery;
    // The count drops before the test: the strike that brings 13 down to 0 in the end still
    // happens, and the next pulse starts the dying instead.
    if (a.pulses < 0) {
        a.state = T_DYING;
        // The dying plays the forming frames backwards, from 9 down to 5.
        s.phase = kWhirlFirst - 1;
        a.countdown = 3;
        return;
    }
    CreateAction_Damage(NO_OBJECT, 0, &s);
    CreateAction_Crater(s.shooter, 0, 15, s.x, s.y);
}

} // namespace

int Create_Tornado_(int thrower, const int32_t from[3], int heading, int pitch) {
    if (!SoulObjTypeUsed(ST_TORNADO)) {
        return 0; // the mission loaded no tornadoes
    }
    const int i = AddWeapon();
    if (i < 0) {
        return 0;
    }
    SoulObject& s = SoulArray[i];
    TornadoArea* a = SoulArea<TornadoArea>(&s);
    s.type = ST_TORNADO;
    s.flags = 0;
    s.owner = s.shooter = uint8_t(thrower);
    s.phase = uint8_t(Random() % 5);
    a->countdown = 2;
    s.heading = heading & ANGLE_MASK;
    s.x = WrapCoord(from[0]);
    s.y = WrapCoord(from[1]);
    s.z = from[2];
    ShotVelocity(kThrowSpeed, s.heading, pitch, a->vx, a->vy, a->vz);
    a->state = T_FLYING;
    // The flying ball has no loop; Land starts it. The pulse fields are likewise set only when the
    // raging begins.
    a->loop = 0;
    s.light = 192;
    s.scale = g_tornado.scale;
    s.radius = g_tornado.radius;
    s.halfHeight = g_tornado.halfHeight;
    return 1;
}

int CreateTornado(int thrower, int heading, int pitch, const int32_t from[3]) {
    pitch = Spread(pitch, 5);
    heading = Spread(heading, 5);
    if (!Create_Tornado_(thrower, from, heading, pitch)) {
        return 0;
    }
    // Carries the values after the spread, and CreateTornadoFromNet uses them without another.
    AnnounceShot(ST_TORNADO, heading, pitch, from);
    return 1;
}

int CreateTornadoFromNet(int slot, const NetShot& shot) {
    const int32_t from[3] = {shot.x, shot.y, shot.z};
    if (!Create_Tornado_(slot, from, shot.heading, shot.pitch)) {
        return 0;
    }
    PlaySoundAt(g_netGunTornado, 103, shot.x, shot.y, shot.z);
    return 1;
}

// Clears the records' loop numbers along with the slots. A number left behind could later match a
// slot given to another tornado, whose sound would then be moved or stopped.
void Tornado_StopSounds() {
    for (TornadoLoop& l : g_loops) {
        if (l.used) {
            WorldSvc.delCyclicSoundFX(l.sound);
        }
        l = TornadoLoop{};
    }
    for (int i = 0; i < SoulCount; i++) {
        if (SoulArray[i].type == ST_TORNADO) {
            SoulArea<TornadoArea>(&SoulArray[i])->loop = 0;
        }
    }
}

int TornadoMove() {
    SoulObject& s = CurSoul();
    TornadoArea* a = SoulArea<TornadoArea>(&s);
    FlyBy(s, a->vx, a->vy, 0);
    // Taken after the horizontal step, so the height belongs to the new place. From the landing
    // on, the tornado is set to this height on each move and follows the slopes.
    const int32_t floor = LandHeightAt(s.x, s.y) + g_tornado.clearance;
    if (a->state == T_FLYING) {
        s.z += a->vz;
        a->vz -= MissionGravity;
        if (floor >= s.z) {
            Land(s, *a, floor);
        }
    } else {
        s.z = floor;
    }
    // Must run after the position is final and before the switch, which may delete the record.
    FollowLoop(s, *a);
    // One countdown serves all states. On the landing move the 4 set by Land drops to 3 here, so
    // the first forming frame gets three full ticks more.
    --a->countdown;
    switch (a->state) {
    case T_FLYING:
        if (a->countdown <= 0) {
            s.phase = uint8_t((s.phase + 1) % 5);
            a->countdown = 2;
        }
        break;
    case T_FORMING:
        if (a->countdown <= 0) {
            s.phase++;
            a->countdown = 3;
            // Reached 15 moves after the landing, when frames 5 to 9 have had their turn. The
            // whirlwind then starts on a random one of its five frames.
            if (s.phase == kWhirlFirst) {
                a->state = T_RAGING;
                a->countdown = 2;
                a->pulses = kPulses;
                a->pulseTimer = kFirstPulse;
                s.phase = uint8_t(Random() % 5 + kWhirlFirst);
            }
        }
        break;
    case T_RAGING:
        Rage(s, *a);
        break;
    default:
        if (a->countdown <= 0) {
            s.phase--;
            a->countdown = 3;
            if (s.phase < kFormFirst) {
                // The sound is stopped while the record still holds its loop number; after the
                // deletion nothing would lead to the slot.
                StopLoop(*a);
                DeleteCurSoul();
            }
        }
        break;
    }
    return 0;
}

// Contact only brakes a flying tornado; it is never consumed by it.
int TornadoHit() {
    TornadoArea* a = SoulArea<TornadoArea>(&CurSoul());
    if (a->state == T_FLYING) {
        // Each contact leaves a quarter of the horizontal speed: 109249 becomes 27312, then 6828.
        a->vx >>= 2;
        a->vy >>= 2;
        // Only a rise is braked; a falling tornado keeps its downward speed.
        if (a->vz > 0) {
            a->vz >>= 2;
        }
    }
    return 0;
}

void TornadoRelations(int) {
    // The strikes are created as actions, so that type must be marked with this one.
    MarkUsedSoulObjType(ST_ACTION);
}
int TornadoInitPhases(int) {
    g_loops.fill(TornadoLoop{}); // the sound layer let go of the last mission's loops
    g_moveSound = WorldSvc.loadSoundByName("TornadoMove");
    g_netGunTornado = NetworkStates() ? WorldSvc.loadSoundByName("NetGunTornado") : 0;
    WorldSvc.multAddObjectPhaseByName("Torna%03i", 0, 14);
    return 1;
}
int TornadoInitPhases2(int) {
    g_tornado = ShotSizesOf("Torna000", 920);
    return 1;
}
