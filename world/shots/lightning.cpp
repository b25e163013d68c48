// Lightning: a thunderstorm over the whole map. From time to time a bolt strikes a random point with
// an area blast at ground level and a crack of thunder, and stays in the draw lists for seven ticks.
// Move only chooses the point; the strike comes first thing in the next tick (Lightning_StrikeChosen),
// and the draw lists only show the bolt.
#include "world/shots/lightning.h"

#include "base/error.h"
#include "common/random.h"
#include "world/core/camera.h"
#include "world/core/cellmap.h"
#include "world/core/drawlist.h"
#include "world/core/land.h"
#include "world/core/objtypes.h"
#include "world/shots/crater.h"
#include "world/shots/shots.h"
#include "world/worldsvc.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int32_t kShowTicks = 6; // counted down to -1: seven ticks
// The strike flashes at strength 100 and fades by 4.2 a tick.
constexpr int32_t kBrightness = 200 << 16;
constexpr int32_t kDecay = 550502;
// The blast of a grenade: 22 points within 16 m, sparing nobody, credited to nobody.
constexpr int32_t kDamage = 22;
constexpr int32_t kRadiusCm = 1600;
constexpr int32_t kThunderVolume = 103;

int32_t g_thunder;

void Fade(Object& o, LightningArea& a) {
    a.brightness = std::max(a.brightness - a.decay, 0);
    o.light = uint8_t((a.brightness >> 17) | 0x80);
}

// The strike at the chosen point: the bolt shown, the blast at the land there, the thunder.
void StartShow(Object* o) {
    LightningArea* a = ObjArea<LightningArea>(o);
    a->boltState = BOLT_SHOWING;
    a->seed = int32_t(RandomSeed());
    a->strikeTimer = kShowTicks;
    a->baseHeight = LandHeightAt(o->x, o->y);
    CreateAction_Damage(NO_OBJECT, NO_OBJECT, 0, kDamage, kRadiusCm, o->x, o->y, a->baseHeight);
    WorldSvc.soundFX(g_thunder, kThunderVolume, o->x, o->y, o->z);
    a->seed = int32_t(RandomSeed());
}

} // namespace

void LightningRelations(int) {
    MarkUsedSoulObjType(ST_ACTION);
}

int LightningInitPhases(int) {
    g_thunder = WorldSvc.loadSoundByName("CARSHOT");
    return 1;
}

int LightningInitPhases2(int) {
    return 1;
}

// The period is 36 ticks per unit of the line's angle; a line without a positive period has no
// storm to make and is refused.
int LightningPlace(Object* o, ObjectPlace* place) {
    const int32_t period = (place->angle * 360 + 5) / 10;
    if (period <= 0) {
        ERROR("Lightning at %i, %i: angle %i gives no strike period", int(place->x), int(place->y),
              int(place->angle));
    }
    *o = Object{};
    LightningArea& a = *ObjArea<LightningArea>(o);
    o->type = place->type;
    o->flags = OF_DELETED | OF_NOCLIP;
    o->phase = NO_PHASE;
    o->army = NO_ARMY;
    o->target = NO_OBJECT;
    a.period = period;
    a.strikeTimer = Random() % period;
    a.boltState = BOLT_WAITING;
    o->light = 0;
    return 1;
}

int LightningPlace2(Object*, int) {
    return 1;
}

void LightningMove() {
    Object& o = ObjectsArray[CurObjIndex];
    LightningArea& a = *ObjArea<LightningArea>(&o);
    switch (a.boltState) {
    case BOLT_WAITING:
        Fade(o, a);
        if (a.strikeTimer-- > 0) {
            return;
        }
        o.x = (Random() % LAND_SIDE) << 16;
        o.y = (Random() % LAND_SIDE) << 16;
        a.boltState = BOLT_CHOSEN;
        a.brightness = kBrightness;
        a.decay = kDecay;
        o.light = uint8_t((a.brightness >> 17) | 0x80);
        return;
    case BOLT_SHOWING:
        Fade(o, a);
        if (a.strikeTimer-- > 0) {
            return;
        }
        a.boltState = BOLT_WAITING;
        o.light = 0;
        a.strikeTimer = Random() % a.period + a.period / 2;
        return;
    default:
        return; // the strike comes at the start of the next tick
    }
}

int LightningHit() {
    return 0;
}

// The storms whose point the last tick chose strike now, in live-list order. The game loop runs this
// first in a tick, before the water, the AI service and any record move: the point between two ticks
// where a frame after every tick would see the point chosen. So the generator's state read into the
// seed and the blast going off with the tick's soul objects are those of that order of events, while
// the frames drawn (how many ticks each covers, a map shown in place of the view) cannot move the
// strike to another tick.
int Lightning_StrikeChosen() {
    int strikes = 0;
    for (int p = 0; p < ObjCount; p++) {
        Object& o = ObjectsArray[ObjList[p]];
        if (o.type == OT_LIGHTNING && ObjArea<LightningArea>(&o)->boltState == BOLT_CHOSEN) {
            StartShow(&o);
            strikes++;
        }
    }
    return strikes;
}

// The bolt is shown from the frame after its point was chosen (the strike opens the next tick) to the
// last of its seven ticks: seven frames when a frame follows every tick. Drawing it changes nothing.
void Lightning_AddDraw(Object* o) {
    const LightningArea* a = ObjArea<LightningArea>(o);
    if (a->boltState == BOLT_WAITING) {
        return;
    }
    int32_t depth = 0;
    int32_t lateral = 0;
    DepthAndLateral(FrameCam, o->x, o->y, depth, lateral);
    if (depth > DRAW_NEAREST && depth <= CamViewFar && std::abs(int64_t(lateral)) <= depth) {
        DrawList_AddBolt(o, depth, lateral);
    }
}
