// The mission exit: the failure test, the teleport's opening once the targets are done, its flicker,
// sparks and reminder, its descent toward the approaching hero and the start of the teleport out.
#include "world/statics/exit.h"

#include "common/cp866.h"
#include "common/geometry.h"
#include "common/random.h"
#include "world/core/camera.h"
#include "world/core/cellmap.h"

#include "world/core/land.h"
#include "world/hero/hero.h"
#include "world/shots/shots.h"
#include "world/shots/spark.h"
#include "world/statics/statics.h"
#include "world/worldsvc.h"
#include <cstddef>

#include <cstdlib>

// Drives the end of a single-player mission from ExitMove. Each tick first settles whether the
// mission has failed, then closes or opens the teleport, and only an open one goes on to animate,
// spark and move. LOOP_RESTART and LOOP_EXIT_STATE are the values shared with the main loop: the
// first is set here on failure, and either of them being set closes the exit. ExitData holds the
// open flag and the notice, while the object's area holds its sound, timers and wanted height.
ExitRecord ExitData;

namespace {

constexpr int kType = OT_EXIT;
constexpr int32_t kSizeCm16 = 480 << 16;
constexpr int32_t kTop = 255 * HEIGHT_CODE_STEP; // the top of the land range
constexpr int32_t kFar = 140 << 16;
constexpr int32_t kNear = 30 << 16;
// Must equal kFar - kNear, so that the height fraction in Approach runs from 0 to a full 1.0.
constexpr int32_t kSpan = 110 << 16;
constexpr int32_t kTeleport = 3 << 16;
constexpr int32_t kSinkRate = 1400;
constexpr int32_t kSparkPeriod = 54;
// Half the step between two of the seven sparks (4096 / 7 is about 585), so alternate rings fill
// each other's gaps.
constexpr int32_t kSparkTurn = 292;
constexpr int kSparks = 7;

// sound must stay the second word, at byte 4, to match the offset in the family table.
struct ExitArea {
    int32_t wantedHeight;
    int32_t sound;
    int32_t sparkTimer;
    int32_t frameTimer;
};
static_assert(offsetof(ExitArea, sound) == EXIT_SOUND_WORD);

int32_t g_scale;
int32_t g_leaveSound;
int32_t g_teleportSound;

ExitArea* Area(Object* o) {
    return ObjArea<ExitArea>(o);
}

int Loop(int which) {
    return WorldSvc.loopValue(which);
}

uint8_t UnderWater(const Object* o) {
    return o->z + o->top < WaterLevel ? 1 : 0;
}

// Once the restart value is set the test is skipped, so the notice is started only once per
// failure. Requiring protectCreated >= 1 keeps a mission with nothing to protect from failing on
// its zero protectLeft.
void FailureTest() {
    if (Loop(LOOP_RESTART) != 0) {
        return;
    }
    const MissionStats& s = MisStat;
    if ((s.protectCreated >= 1 && s.protectLeft <= 0) || s.carrierEscaped != 0) {
        WorldSvc.setLoopValue(LOOP_RESTART, 1);
        ExitData.failureNotice = 1;
        ExitData.blinkTimer = EXIT_BLINK;
    }
}

// Toggles the notice each time the timer runs out, and hides it when no restart is pending or the
// hero has no energy.
void Blink() {
    if (Loop(LOOP_RESTART) == 0 || HeroData.energy <= 0) {
        ExitData.failureNotice = 0;
        return;
    }
    if (--ExitData.blinkTimer <= 0) {
        ExitData.failureNotice = ExitData.failureNotice != 0 ? 0 : 1;
        ExitData.blinkTimer = EXIT_BLINK;
    }
}

// Hides the object without removing it, so ExitMove keeps running. The leaving sound plays only
// for a teleport out, not for a failure.
void Close(Object* o, ExitArea* a, bool teleporting) {
    o->phase = NO_PHASE;
    o->light = 0;
    ExitData.open = 0;
    WorldSvc.delCyclicSoundFX(a->sound);
    a->sound = 0;
    if (teleporting) {
        WorldSvc.soundFXmono(g_leaveSound);
    }
}

// Puts z straight at the high position, so the descent starts from above. The zeroed reminder and
// spark timers make the message and the first ring appear in this same tick.
void Open(Object* o, ExitArea* a) {
    a->sparkTimer = 0;
    o->phase = uint8_t(Random() % 3);
    o->light = 255;
    a->frameTimer = Random() % 3;
    ExitData.open = 1;
    a->wantedHeight = kTop + EXIT_HIGH_OFFSET;
    o->z = a->wantedHeight;
    ExitData.reminderTimer = 0;
    a->sound = WorldSvc.addCyclicSoundFX(g_teleportSound, &o->x);
}

void Sparks(ExitArea* a) {
    // The test comes before the decrement, so a timer of 54 returns 54 times and the next ring
    // comes on the 55th call.
    if (a->sparkTimer-- > 0) {
        return;
    }
    a->sparkTimer = kSparkPeriod;
    const int32_t offset = ExitData.sparkTurn != 0 ? kSparkTurn : 0;
    ExitData.sparkTurn = ExitData.sparkTurn != 0 ? 0 : 1;
    for (int k = 0; k < kSparks; k++) {
        // Angles are 0, 585, 1170 and so on up to 3510, or the same shifted by 292 on every second
        // ring.
        CreateSparkEx(CurObjIndex, (offset + k * 4096 / kSparks) & 4095);
    }
}

// Sets the wanted height from the hero's distance: high at 140 units or more, low at 30 or less,
// linear between. At 85 units f is 32768, which is halfway.
void Approach(Object* o, ExitArea* a) {
    const int32_t high = kTop + EXIT_HIGH_OFFSET;
    const int32_t d = ExitDistance(Wrap26(int32_t(uint32_t(HeroData.x) - uint32_t(o->x))),
                                   Wrap26(int32_t(uint32_t(HeroData.y) - uint32_t(o->y))));
    if (HeroData.energy <= 0 || d >= kFar) {
        a->wantedHeight = high;
        return;
    }
    int64_t f = 0;
    if (d > kNear) {
        // The shifted difference exceeds 32 bits, hence the 64-bit arithmetic.
        f = (int64_t(d - kNear) << 16) / kSpan;
    }
    const int32_t low = LandHeightAt(o->x, o->y) + EXIT_LOW_OFFSET;
    a->wantedHeight = int32_t(low + ((int64_t(high - low) * f) >> 16));
    if (d <= kTeleport) {
        SinglePlayerInitiateTeleporting();
    }
}

} // namespace

int ExitFailureNotice() {
    return ExitData.failureNotice;
}

// Avoids a square root by adding about 0.336 of the shorter side to the longer one: sides 3 and 4
// give about 5.008. It is exact along an axis and about 5.5% short on a diagonal.
int32_t ExitDistance(int32_t dx, int32_t dy) {
    const int32_t ax = std::abs(dx);
    const int32_t ay = std::abs(dy);
    const int32_t a = ax > ay ? ax : ay;
    const int32_t b = ax > ay ? ay : ax;
    return a + (b >> 1) - (b >> 3) - (b >> 5) - (b >> 7);
}

void ExitRelations(int) {
    MarkUsedSoulObjType(ST_SPARKEX);
}

int ExitInitPhases(int) {
    g_leaveSound = WorldSvc.loadSoundByName("PlrExit");
    g_teleportSound = WorldSvc.loadCyclicSoundFX("TELEPORT");
    return WorldSvc.multAddObjectPhaseByName("SpkEx%03i", 0, 2);
}

int ExitInitPhases2(int) {
    g_scale = Static_SizesOf("SpkEx000", kSizeCm16).scale;
    return 1;
}

// Places the exit closed: no phase, no light, no size. ExitInitPhases2 must have set g_scale
// before.
int ExitPlace(Object* o, ObjectPlace* place) {
    ExitArea* a = Area(o);
    o->army = 0;
    o->flags = OF_DELETED | OF_NOCLIP;
    o->type = kType;
    // Coordinates are kept to 26 bits, so a place x of 1025 wraps to 1.
    o->x = int32_t((uint32_t(place->x) << 16) & 0x3FFFFFF);
    o->y = int32_t((uint32_t(place->y) << 16) & 0x3FFFFFF);
    o->heading = 0;
    o->energy = 0;
    o->phase = NO_PHASE;
    a->frameTimer = 0;
    a->sparkTimer = 0;
    a->sound = 0;
    o->light = 0;
    o->radius = o->top = o->bottom = 0;
    o->scale = g_scale;
    ExitData.failureNotice = 0;
    ExitData.open = 0;
    return 1;
}

int ExitPlace2(Object* o, int pass) {
    if (pass != 1) {
        return 1;
    }
    o->z = kTop + EXIT_HIGH_OFFSET;
    Area(o)->wantedHeight = o->z;
    o->underWater = UnderWater(o);
    return 1;
}

int ExitHit() {
    return 0;
}

// The failure test comes before the restart value is read, so a failure closes an open exit in the
// same tick.
void ExitMove() {
    Object* o = &ObjectsArray[CurObjIndex];
    ExitArea* a = Area(o);
    FailureTest();
    Blink();
    const bool failed = Loop(LOOP_RESTART) != 0;
    const bool teleporting = Loop(LOOP_EXIT_STATE) != 0;
    const bool alive = HeroData.energy > 0;
    if (ExitData.open != 0 && (failed || teleporting)) {
        Close(o, a, teleporting);
    }
    // With no targets to destroy the comparison is 0 >= 0, so the exit can open on the first tick.
    if (!teleporting && !failed && ExitData.open == 0 && alive &&
        MisStat.destroyDestroyed >= MisStat.destroyCreated && MisStat.ownCarrier != 1) {
        Open(o, a);
    }
    if (ExitData.open == 0) {
        return;
    }
    if (!teleporting && alive && --ExitData.reminderTimer <= 0) {
        WorldSvc.msgParamsForNextMessage(-1, 1);
        WorldSvc.showMsg("%s", CP866("МИССИЯ ВЫПОЛНЕНА. ИДИТЕ В ТЕЛЕПОРТ."));
        ExitData.reminderTimer = EXIT_REMINDER;
    }
    if (--a->frameTimer <= 0) {
        o->phase = uint8_t(o->phase >= 2 ? 0 : o->phase + 1);
        a->frameTimer = 3;
    }
    Sparks(a);
    Approach(o, a);
    // Covers about 2.1% of the remaining gap each tick (1400 / 65536), so the motion slows as it
    // nears the wanted height. The shift rounds down: a descent reaches the height exactly, a rise
    // stops up to 46 units short.
    o->z = int32_t(o->z + ((int64_t(a->wantedHeight) - o->z) * kSinkRate >> 16));
    o->underWater = UnderWater(o);
}
