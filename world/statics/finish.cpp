// The finish object: once set off (by blasts taking its hit points, or by the exit opening) it makes
// the land soft and then bombards an area with shell blasts and napalm, or lets eighteen streams of
// magma roam the whole map for the rest of the mission.
#include "world/statics/finish.h"

#include "common/angles.h"
#include "common/random.h"
#include "world/core/camera.h"
#include "world/core/cellmap.h"
#include "world/core/detect.h"
#include "world/core/land.h"
#include "world/core/light.h"
#include "world/enemies/enemy.h"
#include "world/rendslots.h"
#include "world/shots/crater.h"
#include "world/shots/effects.h"
#include "world/shots/grenade.h"
#include "world/shots/shots.h"
#include "world/statics/exit.h"
#include "world/statics/statics.h"
#include "world/statics/volcano.h"
#include "world/worldsvc.h"

#include <algorithm>

// Waits as a placed object until FinishMove sees its trigger, then runs one of two endings chosen
// by rx. FinishPlace turns the placement into a FinishArea, and FinishHit lowers hitPoints until a
// later FinishMove acts on the zero. SetOff softens the land and flips the state, after which each
// move goes to AreaStep, which ends by deleting the object, or to MagmaStep, which has no end of
// its own. The magma streams are module globals rather than object data, so FinishInitPhases
// clears MagmaStarted and Finish_StopMagma releases the sounds.
std::array<MagmaStream, MAGMA_STREAMS> MagmaStreams;
int32_t MagmaStarted = 0;
int32_t MagmaForkTimer = 0;

namespace {

constexpr int32_t kWholeMap = 1020;
constexpr int32_t kMaxRadius = 256;
constexpr int32_t kStreamStep = 6 << 16;
constexpr int32_t kForkPeriod = 11;
constexpr int32_t kBlastDamage = 22;
constexpr int32_t kBlastRadiusCm = 1600;
constexpr int32_t kNapalmLift = 196650;
constexpr int32_t kAboveGround = 4096;

struct FinishArea {
    int32_t hitPoints; // -1 none, 0 set off
    int32_t rx;        // 0: the whole map
    int32_t ry;        // -1: a disc
    int32_t state;     // 0 waiting, 1 running
    int32_t strikeTimer;
    int32_t strikesLeft;
    int16_t targetTimer;
    int16_t lookTimer;
    uint8_t alert;
};

int32_t g_magmaSound;

FinishArea* Area(Object* o) {
    return ObjArea<FinishArea>(o);
}

// Keeps the low 26 bits, a 16.16 coordinate on a map 1024 cells wide, so positions wrap at the
// edges. Cell -1 is -65536, which becomes 0x3FF0000, cell 1023. The sum arrives in 64 bits so that
// it can't overflow before the mask.
int32_t Wrap(int64_t v) {
    return int32_t(uint32_t(v) & 0x3FFFFFFu);
}

void Rest(Object* o) {
    o->z = LandHeightAt(o->x, o->y) + kAboveGround;
    o->underWater = o->z + o->top < WaterLevel ? 1 : 0;
}

// The sound is given the address of s.x, so the record must stay in place while it plays. Whatever
// handle s.sound holds is deleted first, so it must be this stream's own or 0.
void AddCycSound(int stream) {
    MagmaStream& s = MagmaStreams[size_t(stream)];
    WorldSvc.delCyclicSoundFX(s.sound);
    s.sound = WorldSvc.addCyclicSoundFX(g_magmaSound, &s.x);
}

int32_t StepTime() {
    return Random() % 7 + 4;
}

// Takes back the count and the detection entry made by FinishPlace, which also skips both for
// NO_ARMY. It uses CurObjIndex, so o must be the current object.
void Lost(Object* o) {
    if (o->army != NO_ARMY) {
        Statistics(o->flags, o->army, -1);
        Detect_DelObj(o->army, CurObjIndex);
    }
}

// Runs once, as state 1 keeps FinishMove from coming back here. A whole-map finish isn't deleted
// afterwards, so it leaves the statistics now; an area finish stays counted until its last strike.
void SetOff(Object* o, FinishArea* a) {
    a->state = 1;
    a->strikeTimer = 0;
    if (a->rx == 0) {
        Lost(o);
        LandSoftizeAll();
    } else if (a->ry <= 0) {
        LandSoftizeCircle(o->x, o->y, 100 * a->rx + 300);
    } else {
        // The rectangle reaches 6 cells past the strike area on each side: with rx 20 it starts 26
        // cells before the centre and is 52 wide.
        LandSoftizeRect((o->x >> 16) - a->rx - 6, (o->y >> 16) - a->ry - 6, 2 * a->rx + 12, 2 * a->ry + 12);
    }
}

void Strike(Object* o, FinishArea* a) {
    const int32_t rx = a->rx;
    const int32_t dx = rx - Random() % (2 * rx + 1);
    int32_t dy = 0;
    if (a->ry <= 0) {
        dy = rx - Random() % (2 * rx + 1);
        // The square draw can land in a corner outside the circle: with rx 10, dx 8 and dy 7 give
        // 113 against 100. Then dy is drawn once more, as rx times the cosine of a random angle,
        // instead of looping.
        if (dx * dx + dy * dy > rx * rx) {
            dy = int32_t((int64_t(Cos(Random() % 4096)) * rx) >> 16);
        }
    } else {
        dy = a->ry - Random() % (2 * a->ry + 1);
    }
    const int32_t px = Wrap(int64_t(o->x) + (int64_t(dx) << 16));
    const int32_t py = Wrap(int64_t(o->y) + (int64_t(dy) << 16));
    const int32_t g = LandHeightAt(px, py);
    // Values 76 to 99 pass, so about 24 strikes in 100 are napalm.
    if (Random() % 100 > 75) {
        const int heading = Random() & 4095;
        const int32_t from[3] = {px, py, g + kNapalmLift};
        CreateNapalm(NO_OBJECT, heading, -1024, from);
    } else {
        CreateFxShell(0, px, py, g);
        CreateAction_Damage(NO_OBJECT, NO_OBJECT, 0, kBlastDamage, kBlastRadiusCm, px, py, g);
        CreateAction_Crater(NO_OBJECT, 2, 1, px, py);
        CreateAction_Crater(NO_OBJECT, 2, 5, px, py);
    }
    // About 87 strikes in 100 also smooth the land. The square starts 7 cells back, which puts the
    // strike in its middle, and the mask wraps it over the map edge. The heights change first; the
    // renderer, if it has the hook, and the light are told afterwards.
    if (Random() % 100 > 12) {
        const int x0 = ((px >> 16) - 7) & LAND_MASK;
        const int y0 = ((py >> 16) - 7) & LAND_MASK;
        BlurHeightMapInterleaved(x0, y0, 15, 15);
        if (RendFuncs.MapChanges_Height != nullptr) {
            RendFuncs.MapChanges_Height(x0, y0, 15, 15);
        }
        Light_ReliefWasChanged(y0, 15);
    }
}

// The timer is tested before it drops, so 3 gives three idle ticks and a strike on the fourth.
// strikesLeft is tested the same way: a start value of 45 gives 46 strikes, and the object goes
// with the last.
void AreaStep(Object* o, FinishArea* a) {
    if (a->strikeTimer-- > 0) {
        return;
    }
    Strike(o, a);
    a->strikeTimer = Random() % 4;
    if (a->strikesLeft-- <= 0) {
        Lost(o);
        Static_DeleteCurrent();
    }
}

void StartStreams() {
    for (int i = 0; i < MAGMA_STREAMS; i++) {
        MagmaStream& s = MagmaStreams[size_t(i)];
        s.x = (Random() & LAND_MASK) << 16;
        s.y = (Random() & LAND_MASK) << 16;
        s.z = 0;
        s.heading = Random() & 4095;
        s.stepTimer = StepTime();
        s.sound = 0;
        AddCycSound(i);
    }
    MagmaForkTimer = kForkPeriod;
    MagmaStarted = 1;
}

// Moves a stream 6 cells once every 4 to 10 calls. The heading turns by -255 to 256 out of 4096,
// at most a sixteenth of a turn, so the path bends gently.
void StreamStep(MagmaStream& s) {
    if (--s.stepTimer > 0) {
        return;
    }
    s.stepTimer = StepTime();
    s.heading = (s.heading + 256 - Random() % 512) & 4095;
    s.x = Wrap(int64_t(s.x) + ((int64_t(kStreamStep) * Cos(s.heading)) >> 16));
    s.y = Wrap(int64_t(s.y) + ((int64_t(kStreamStep) * Sin(s.heading)) >> 16));
    CreateAction_Crater(NO_OBJECT, 1, 3, s.x, s.y);
    CreateAction_Crater(NO_OBJECT, 0, 3, s.x, s.y);
    CreateAction_Crater(NO_OBJECT, 0, 5, s.x, s.y);
    if ((Random() & 1023) < 100) {
        CreateAction_Crater(NO_OBJECT, 1, 8, s.x, s.y);
    }
}

// Every 11th call copies a random stream over its neighbour, the last over the first, so one path
// splits in two while the number of streams stays the same.
void Fork() {
    if (--MagmaForkTimer > 0) {
        return;
    }
    MagmaForkTimer = kForkPeriod;
    const int i = Random() % MAGMA_STREAMS;
    const int j = i + 1 < MAGMA_STREAMS ? i + 1 : 0;
    MagmaStream& from = MagmaStreams[size_t(i)];
    MagmaStream& to = MagmaStreams[size_t(j)];
    WorldSvc.delCyclicSoundFX(to.sound);
    to = from;
    // The copy must take its heading before the source turns. From heading 100 the copy gets 3684
    // and the source 612, an eighth of a turn to either side, so they part at a right angle.
    to.heading = (from.heading - 512) & 4095;
    from.heading = (from.heading + 512) & 4095;
    to.stepTimer = StepTime();
    // The struct copy brought the source's sound handle along; without this reset AddCycSound
    // would delete the sound that still belongs to the source.
    to.sound = 0;
    AddCycSound(j);
}

void MagmaStep() {
    if (MagmaStarted == 0) {
        StartStreams();
    }
    for (MagmaStream& s : MagmaStreams) {
        StreamStep(s);
    }
    Fork();
}

} // namespace

void Finish_StopMagma() {
    for (MagmaStream& s : MagmaStreams) {
        if (s.sound != 0) {
            WorldSvc.delCyclicSoundFX(s.sound);
        }
        s.sound = 0;
    }
    MagmaStarted = 0;
}

void FinishRelations(int) {
    MarkUsedSoulObjType(ST_ACTION);
    MarkUsedSoulObjType(ST_FXSHELL);
    MarkUsedSoulObjType(ST_NAPALM);
}

int FinishInitPhases(int) {
    g_magmaSound = WorldSvc.loadCyclicSoundFX("Magma02");
    MagmaStarted = 0;
    return 1;
}

int FinishInitPhases2(int) {
    return 1;
}

int FinishPlace(Object* o, ObjectPlace* place) {
    FinishArea* a = Area(o);
    o->flags = 0;
    o->heading = 0;
    o->phase = NO_PHASE;
    o->scale = 0;
    o->radius = o->top = o->bottom = 0;
    o->light = 0;
    o->type = OT_FINISH;
    o->x = int32_t((uint32_t(place->x) << 16) & 0x3FFFFFF);
    o->y = int32_t((uint32_t(place->y) << 16) & 0x3FFFFFF);
    o->z = 0;
    int32_t angle = place->angle;
    int32_t v1 = place->extra1;
    int32_t v2 = place->extra2;
    int32_t count = place->extra3;
    if (v2 == 0) {
        // the older form: the angle is the diameter, the strike count half the first value
        count = v1 / 2;
        // Halves the diameter, rounding up: 25 gives radius 13. Outside 1 to 1019 it means the
        // whole map. The angle is cleared below, which leaves the older form without hit points,
        // so only the exit sets it off.
        if (angle >= 1 && angle <= kWholeMap - 1) {
            v1 = v2 = (angle + 1) / 2;
        } else {
            v1 = v2 = kWholeMap;
            count = 0;
        }
        angle = 0;
    }
    *a = FinishArea{};
    if (v1 <= 0 || v1 >= kWholeMap) {
        a->rx = 0;
    } else {
        a->rx = std::min(v1, kMaxRadius);
        // A negative second value marks a disc, and one above the largest radius falls back to rx.
        a->ry = v2 < 0 ? -1 : (v2 == 0 || v2 > kMaxRadius ? a->rx : v2);
        const int32_t area = a->ry < 0 ? a->rx * a->rx : a->rx * a->ry;
        // Without a given count the strikes grow with the area: rx 20 and ry 20 give 1600 / 40 + 5
        // = 45.
        a->strikesLeft = count > 0 ? count : (4 * area) / 40 + 5;
    }
    uint8_t army = place->army;
    if (angle > 0) {
        a->hitPoints = angle;
    } else {
        a->hitPoints = -1;
        army = NO_ARMY;
    }
    a->targetTimer = int16_t(Random() % 20);
    a->lookTimer = int16_t(Random() % 20);
    a->strikeTimer = 0;
    o->target = NO_OBJECT;
    a->alert = 0;
    o->army = army;
    if (army == NO_ARMY) {
        o->flags |= OF_DELETED;
    }
    o->flags |= OF_NOCLIP;
    o->energy = army != NO_ARMY ? 1 : 0;
    if (army != NO_ARMY) {
        Statistics(o->flags, army, 1);
        Detect_AddObj(army, int(o - ObjectsArray), 1);
    }
    return 1;
}

int FinishPlace2(Object* o, int pass) {
    if (pass == 1) {
        Rest(o);
    }
    return 1;
}

void FinishMove() {
    Object* o = &ObjectsArray[CurObjIndex];
    FinishArea* a = Area(o);
    if (a->state == 0) {
        const bool exitDone = ExitData.open != 0 || WorldSvc.loopValue(LOOP_EXIT_STATE) != 0;
        // An object with hit points left ignores the exit; only one placed without them reacts to
        // it. Setting off uses up this tick, so the strikes or the magma begin on the next.
        if (a->hitPoints == 0 || (a->hitPoints == -1 && exitDone)) {
            SetOff(o, a);
        } else {
            Rest(o);
        }
        return;
    }
    if (a->rx > 0) {
        AreaStep(o, a);
    } else {
        MagmaStep();
    }
}

int FinishHit() {
    const int self = CurObjIndex;
    Object* o = &ObjectsArray[self];
    FinishArea* a = Area(o);
    // Stops both -1 and 0, so an object without hit points, or one already set off, takes no
    // damage.
    if (a->hitPoints < 1) {
        return 0;
    }
    const int shooter = Enemy_HitShooter();
    // From 50 hit points, two hits of 22 leave 28 and then 6, and the third stores the exact 0
    // that FinishMove waits for.
    if (HitDamage >= a->hitPoints) {
        o->energy = 0;
        a->hitPoints = 0;
        o->flags |= OF_DELETED;
        o->target = uint8_t(shooter);
        return 1;
    }
    a->hitPoints -= HitDamage;
    if (o->army != NO_ARMY && shooter != NO_OBJECT && Enemy_DetectState(o->army, shooter) != DET_NOT_LISTED) {
        Detect_ObjectsWithPainContact(self, shooter);
        // The first listed shooter is taken as the target at once; later ones replace it in 67 of
        // 128 cases.
        if (a->alert == 0 || (a->alert == 1 && (Random() & 127) > 60)) {
            o->target = uint8_t(shooter);
            a->alert = 1;
            a->targetTimer = int16_t(std::max<int32_t>(a->targetTimer, TargetHoldBase));
            a->lookTimer = int16_t(a->lookTimer / 2);
        }
    }
    return 1;
}
