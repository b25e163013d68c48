// Lightning: the thunderstorm object and its bolt.
#pragma once
#include "world/core/drawlist.h"
#include "world/core/objects.h"

#include <cstdint>

enum LightningBolt : int32_t { BOLT_WAITING = 0, BOLT_CHOSEN = 1, BOLT_SHOWING = 2 };

// The module area of a Lightning object.
struct LightningArea {
    int32_t boltState;   // LightningBolt
    int32_t strikeTimer; // ticks left while waiting or showing
    int32_t period;      // strike period, ticks
    int32_t baseHeight;  // land height at the strike point: the foot of the bolt
    int32_t seed;        // the random generator's state when the strike started
    int32_t brightness;  // 16.16
    int32_t decay;       // 16.16 per tick
};

// Strikes every storm whose point the last tick chose; the number of strikes. The first thing in
// every tick.
int Lightning_StrikeChosen();

// The Lightning family's handlers, entered through the object type table.
void LightningMove();
int LightningHit();
void LightningRelations(int type);
int LightningInitPhases(int type);
int LightningInitPhases2(int type);
int LightningPlace(Object* o, ObjectPlace* place);
int LightningPlace2(Object* o, int pass);
inline constexpr ObjFamily LightningFamily = {
    .AddDraw = Lightning_AddDraw,
    .Move = LightningMove,
    .Hit = LightningHit,
    .Relations = LightningRelations,
    .InitPhases = LightningInitPhases,
    .InitPhases2 = LightningInitPhases2,
    .Place = LightningPlace,
    .Place2 = LightningPlace2,
};
