// Fire flowers: animated plants that now and then spit a cracker. Shot to nothing, a flower
// collapses, shrinking while its animation runs backward, stays gone for a while and grows again
// from a sixteenth of its size.
#include "world/statics/flower.h"
#include "common/random.h"
#include "world/core/cellmap.h"
#include "world/shots/mine.h"
#include "world/shots/shots.h"
#include "world/statics/statics.h"
#include "world/worldsvc.h"

#include <array>

namespace {

// Runs each flower through a cycle of four states, with FlowerMove calling one handler per tick.
// FlowerHit drains the energy, and StandingMove notices the zero and starts the collapse. Full and
// small sizes are kept per subtype in g_kinds, which FlowerInitPhases2 must fill before
// FlowerPlace copies from it; SizeBetween blends the two while a flower shrinks or grows. The
// state and its timers live in the object's area, together with the base offset that moves z as
// the size changes.
constexpr int kSubtypes = OT_FLOWERB - OT_FLOWERA + 1;
constexpr int32_t kSizeCm16 = 190 << 16;
constexpr int32_t kCracker1 = 170 << 16, kCracker2 = 247 << 16, kCracker3 = 212 << 16;
constexpr int kFrames = 13;
constexpr int kStandPeriod = 4;
constexpr int kChangePeriod = 2;
constexpr int32_t kGrowTime = 40;
constexpr int32_t kCollapseTime = 14;
constexpr std::array<const char*, kSubtypes> kPatterns = {"FlowA%03i", "FlowB%03i"};
constexpr std::array<const char*, kSubtypes> kFirstPhases = {"FlowA000", "FlowB000"};

enum FlowerState : int32_t {
    FLOWER_STANDING = 0,
    FLOWER_COLLAPSING = 1,
    FLOWER_GONE = 2,
    FLOWER_GROWING = 3
};

// frameTimer paces the animation, but while the flower is gone it counts the wait until regrowth.
// countdown holds the ticks left of a collapse or growth. crackerTimer runs only while the flower
// stands and keeps its value through the other states.
struct FlowerArea {
    int32_t subtype;
    int32_t cell;
    int32_t base; // the current base offset
    int32_t frameTimer;
    int32_t crackerTimer;
    int32_t countdown;
    int32_t state;
};

struct FlowerKind {
    StaticSizes full;
    int32_t smallScale, smallTop, smallBase;
};
std::array<FlowerKind, kSubtypes> g_kinds;
int32_t g_fireExplode, g_treeBorn;

FlowerArea* Area(Object* o) {
    return ObjArea<FlowerArea>(o);
}

// The sizes of a flower part way between small and full: step of steps.
void SizeBetween(Object* o, FlowerArea* a, int32_t step, int32_t steps) {
    const FlowerKind& k = g_kinds[size_t(a->subtype)];
    auto between = [&](int32_t small, int32_t full) {
        // With small 100 and full 1600, step 7 of 14 gives 100 + 7 * 1500 / 14 = 850. The product
        // is taken in 64 bits because the sizes may be large fixed-point values.
        return small + int32_t(int64_t(step) * (full - small) / steps);
    };
    o->top = between(k.smallTop, k.full.top);
    a->base = between(k.smallBase, k.full.base);
    o->scale = between(k.smallScale, k.full.scale);
    // The light scales from zero, not from a sixteenth. Radius and bottom aren't touched and keep
    // their full values.
    o->light = uint8_t(k.full.shadow * step / steps);
}

void StandingMove(Object* o, FlowerArea* a) {
    // Tested before the timers, so a flower shot empty spits no further cracker.
    if (o->energy == 0) {
        a->state = FLOWER_COLLAPSING;
        a->countdown = kCollapseTime;
        PlaySoundAt(g_fireExplode, 104, o->x, o->y, o->z);
        return;
    }
    if (--a->frameTimer <= 0) {
        a->frameTimer = kStandPeriod;
        o->phase = uint8_t(o->phase + 1 < kFrames ? o->phase + 1 : 0);
    }
    if (--a->crackerTimer <= 0) {
        // The next cracker follows in 252 to 899 ticks.
        a->crackerTimer = Random() % 648 + 252;
        CreateCracker(CurObjIndex, kCracker1, kCracker2, kCracker3, o->x, o->y);
    }
}

void CollapsingMove(Object* o, FlowerArea* a) {
    if (--a->frameTimer <= 0) {
        o->phase = uint8_t(o->phase == 0 ? kFrames - 1 : o->phase - 1);
        a->frameTimer = kChangePeriod;
    }
    // Starting at 14, thirteen calls shrink the flower and the fourteenth makes it vanish.
    const int32_t n = --a->countdown;
    if (n > 0) {
        SizeBetween(o, a, n, kCollapseTime);
        return;
    }
    a->state = FLOWER_GONE;
    o->phase = NO_PHASE;
    o->light = 0;
    // The timer changes its role here: it now holds the 94 to 525 ticks the flower stays away.
    a->frameTimer = Random() % 432 + 94;
    // OF_NOCLIP mirrors being out of the cell map. Testing it keeps the object from being removed
    // twice, and GoneMove clears it again when it puts the object back.
    if (!(o->flags & OF_NOCLIP)) {
        MapRemoveObject(CurObjIndex);
        o->flags |= OF_NOCLIP;
    }
}

void GoneMove(Object* o, FlowerArea* a) {
    if (--a->frameTimer > 0) {
        return;
    }
    const FlowerKind& k = g_kinds[size_t(a->subtype)];
    a->state = FLOWER_GROWING;
    o->phase = uint8_t(Random() % kFrames);
    a->frameTimer = kChangePeriod;
    a->countdown = kGrowTime;
    // Energy returns at the start of the growth, so FlowerHit accepts hits on a flower that is
    // still small.
    o->energy = uint8_t(ObjTypeMaxEnergy(o->type));
    o->top = k.smallTop;
    a->base = k.smallBase;
    o->scale = k.smallScale;
    o->light = 0;
    if (o->flags & OF_NOCLIP) {
        o->flags &= uint8_t(~OF_NOCLIP);
        MapInsertObject(CurObjIndex);
    }
    PlaySoundAt(g_treeBorn, 104, o->x, o->y, o->z);
}

// The frame timer is tested before it drops, so a frame lasts three ticks here against two in the
// collapse. Energy isn't looked at: a flower shot empty while growing reaches full size first and
// collapses on its next standing tick.
void GrowingMove(Object* o, FlowerArea* a) {
    if (a->frameTimer-- <= 0) {
        o->phase = uint8_t(o->phase + 1 < kFrames ? o->phase + 1 : 0);
        a->frameTimer = kChangePeriod;
    }
    const int32_t n = --a->countdown;
    if (n > 0) {
        // n runs down from 39 to 1, so the step runs up from 1 to 39. The last call skips the
        // blend and sets the full sizes exactly.
        SizeBetween(o, a, kGrowTime - n, kGrowTime);
        return;
    }
    const FlowerKind& k = g_kinds[size_t(a->subtype)];
    a->state = FLOWER_STANDING;
    o->top = k.full.top;
    a->base = k.full.base;
    o->scale = k.full.scale;
    o->light = uint8_t(k.full.shadow);
}

} // namespace

void FlowerRelations(int) {
    MarkUsedSoulObjType(ST_CRACKER);
}

int FlowerInitPhases(int type) {
    const int subtype = type - OT_FLOWERA;
    if (subtype < 0 || subtype >= kSubtypes) {
        return 1;
    }
    g_fireExplode = WorldSvc.loadSoundByName("FireExplode");
    g_treeBorn = WorldSvc.loadSoundByName("TreeBorn");
    // Loads frames 0 to 12, for the first subtype FlowA000 to FlowA012.
    WorldSvc.multAddObjectPhaseByName(kPatterns[size_t(subtype)], 0, kFrames - 1);
    return 1;
}

int FlowerInitPhases2(int type) {
    const int subtype = type - OT_FLOWERA;
    FlowerKind& k = g_kinds[size_t(subtype)];
    // The sizes are measured on frame 0 and used for the whole animation.
    k.full = Static_SizesOf(kFirstPhases[size_t(subtype)], kSizeCm16);
    k.smallScale = k.full.scale / 16;
    k.smallTop = k.full.top / 16;
    k.smallBase = k.full.base / 16;
    return 1;
}

int FlowerPlace(Object* o, ObjectPlace* place) {
    const int subtype = place->type - OT_FLOWERA;
    const FlowerKind& k = g_kinds[size_t(subtype)];
    FlowerArea* a = Area(o);
    o->army = NO_ARMY;
    o->type = place->type;
    o->flags = uint8_t((place->flag ? OF_MISSION : 0) | OF_DELETED);
    a->subtype = subtype;
    o->x = int32_t(uint32_t(place->x) << 16);
    o->y = int32_t(uint32_t(place->y) << 16);
    o->heading = Static_Heading(place) & 4095;
    o->energy = uint8_t(ObjTypeMaxEnergy(place->type));
    o->target = NO_OBJECT;
    // Random phase and timers keep flowers placed together from moving and spitting in step. The
    // first cracker wait is halved, to 126 to 449 ticks.
    o->phase = uint8_t(Random() % kFrames);
    a->frameTimer = Random() % 4;
    a->crackerTimer = (Random() % 648 + 252) / 2;
    a->countdown = 0;
    a->state = FLOWER_STANDING;
    o->scale = k.full.scale;
    o->light = uint8_t(k.full.shadow);
    o->radius = k.full.radius;
    o->top = k.full.top;
    o->bottom = k.full.bottom;
    a->base = k.full.base;
    a->cell = Static_LandCell(o->x, o->y);
    return 1;
}

int FlowerPlace2(Object* o, int pass) {
    if (pass != 1) {
        return 1;
    }
    const FlowerArea* a = Area(o);
    o->z = Static_CellHeight(a->cell) + a->base;
    o->underWater = Static_UnderWater(o->z, o->top);
    return 1;
}

void FlowerMove() {
    Object* o = &ObjectsArray[CurObjIndex];
    FlowerArea* a = Area(o);
    // Worked out on each tick because base changes with the size and the cell's height may change
    // too. It precedes the state handler, so a size set in this tick reaches z on the next.
    o->z = Static_CellHeight(a->cell) + a->base;
    o->underWater = Static_UnderWater(o->z, o->top);
    switch (a->state) {
    case FLOWER_STANDING:
        StandingMove(o, a);
        break;
    case FLOWER_COLLAPSING:
        CollapsingMove(o, a);
        break;
    case FLOWER_GONE:
        GoneMove(o, a);
        break;
    case FLOWER_GROWING:
        GrowingMove(o, a);
        break;
    default:
        break;
    }
}

int FlowerHit() {
    Object* o = &ObjectsArray[CurObjIndex];
    const FlowerArea* a = Area(o);
    // Refuses hits while collapsing or gone, and also once the energy is spent, so the last
    // shooter stays recorded as the target.
    if ((a->state != FLOWER_STANDING && a->state != FLOWER_GROWING) || o->energy == 0) {
        return 0;
    }
    const int32_t d = HitDamage;
    o->energy = d < o->energy ? uint8_t(o->energy - d) : 0;
    o->target = uint8_t(Static_HitShooter());
    return 1;
}
