// Lightning: a thunderstorm over the whole map. From time to time a bolt strikes a random point with
// an area blast at ground level and a crack of thunder, and stays in the draw lists for seven ticks.
// Move only chooses the point; the draw lists start the strike when they next take the object up.
#include "world/shots/lightning.h"

#include "base/error.h"
#include "common/random.h"
#include "world/core/camera.h"
#include "world/core/cellmap.h"
#include "world/core/drawlist.h"
#include "world/core/land.h"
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
        return; // the strike waits for the draw lists
    }
}

int LightningHit() {
    return 0;
}

void Lightning_StartShow(Object* o) {
    LightningArea* a = ObjArea<LightningArea>(o);
    a->boltState = BOLT_SHOWING;
    a->seed = int32_t(RandomSeed());
    a->strikeTimer = kShowTicks;
    a->baseHeight = LandHeightAt(o->x, o->y);
    CreateAction_Damage(NO_OBJECT, NO_OBJECT, 0, kDamage, kRadiusCm, o->x, o->y, a->baseHeight);
    WorldSvc.soundFX(g_thunder, kThunderVolume, o->x, o->y, o->z);
    a->seed = int32_t(RandomSeed());
}

// Taken up on every preparation of the draw lists, whether or not the point is in view: a chosen
// strike point strikes now.
void Lightning_AddDraw(Object* o) {
    LightningArea* a = ObjArea<LightningArea>(o);
    if (a->boltState == BOLT_WAITING) {
        return;
    }
    if (a->boltState == BOLT_CHOSEN) {
        Lightning_StartShow(o);
    }
    int32_t depth = 0;
    int32_t lateral = 0;
    DepthAndLateral(FrameCam, o->x, o->y, depth, lateral);
    if (depth > DRAW_NEAREST && depth <= CamViewFar && std::abs(int64_t(lateral)) <= depth) {
        DrawList_AddBolt(o, depth, lateral);
    }
}
