// The tornado: thrown like a grenade, it forms a whirlwind where it lands that drifts on along its
// heading, strikes thirteen times with a blast and a small crater, and dies away. Its looping sound
// follows it until it dies or the mission unloads.
#pragma once
#include "world/core/objects.h"

#include <cstdint>

struct NetShot;

int Create_Tornado_(int thrower, const int32_t from[3], int heading, int pitch);
// The tornado launcher's throw with a small random spread, announced to the other players.
int CreateTornado(int thrower, int heading, int pitch, const int32_t from[3]);
int CreateTornadoFromNet(int slot, const NetShot& shot);

// Stops every tornado's looping sound (mission unloading).
void Tornado_StopSounds();

// The Tornado family's handlers, entered through the soul-object type table.
int TornadoMove();
int TornadoHit();
void TornadoRelations(int type);
int TornadoInitPhases(int type);
int TornadoInitPhases2(int type);
inline constexpr SoulFamily TornadoFamily = {
    .Move = TornadoMove,
    .Hit = TornadoHit,
    .Relations = TornadoRelations,
    .InitPhases = TornadoInitPhases,
    .InitPhases2 = TornadoInitPhases2,
};
