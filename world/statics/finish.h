// The finish object's magma streams: the module's one set, shared by every whole-map finish.
#pragma once
#include "world/core/objects.h"
#include <array>
#include <cstdint>

inline constexpr int MAGMA_STREAMS = 18;
// A stream: its position record (the looping sound follows x, y, z), heading, step timer and looping
// sound. The records stay in place for the whole mission (a fork copies one stream over the next), so
// each looping sound follows its own stream; the copied-over stream's sound is stopped first.
struct MagmaStream {
    int32_t x, y, z;
    int32_t heading;
    int32_t stepTimer;
    int32_t sound;
};
extern std::array<MagmaStream, MAGMA_STREAMS> MagmaStreams;
// Set once the streams were started in this mission; the ticks to the next fork.
extern int32_t MagmaStarted;
extern int32_t MagmaForkTimer;

// Stops the streams' looping sounds and forgets them, when the mission is unloaded: the sounds follow
// records of this module, and the next mission starts its streams afresh.
void Finish_StopMagma();

// The Finish family's handlers, entered through the object type table.
void FinishMove();
int FinishHit();
void FinishRelations(int type);
int FinishInitPhases(int type);
int FinishInitPhases2(int type);
int FinishPlace(Object* o, ObjectPlace* place);
int FinishPlace2(Object* o, int pass);
inline constexpr ObjFamily FinishFamily = {
    .Move = FinishMove,
    .Hit = FinishHit,
    .Relations = FinishRelations,
    .InitPhases = FinishInitPhases,
    .InitPhases2 = FinishInitPhases2,
    .Place = FinishPlace,
    .Place2 = FinishPlace2,
};
