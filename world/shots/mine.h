// Mines and crackers: shots that wait before they blow up. A mine lands, arms itself and explodes when
// something comes near or its time is up; a cracker rises out of a fire flower, hovers and bursts.
#pragma once
#include "world/core/objects.h"

#include <cstdint>

struct NetShot;

int Create_Mine_(int layer, const int32_t from[3], int heading, int pitch);
// The mine launcher's throw with a small random spread, announced to the other players.
int CreateMine(int layer, int heading, int pitch, const int32_t from[3]);
int CreateMineFromNet(int slot, const NetShot& shot);

// A cracker of a flower at (x, y): it rises from h1 to 2 h2 - h3 above the ground, then bobs between
// h3 and 2 h2 - h3 (heights in centimetres, 16.16).
int CreateCracker(int flower, int32_t h1, int32_t h2, int32_t h3, int32_t x, int32_t y);

// The Mine family's handlers, entered through the soul-object type table.
int MineMove();
int MineHit();
void MineRelations(int type);
int MineInitPhases(int type);
int MineInitPhases2(int type);
inline constexpr SoulFamily MineFamily = {
    .Move = MineMove,
    .Hit = MineHit,
    .Relations = MineRelations,
    .InitPhases = MineInitPhases,
    .InitPhases2 = MineInitPhases2,
};

// The Cracker family's handlers, entered through the soul-object type table.
int CrackerMove();
int CrackerHit();
void CrackerRelations(int type);
int CrackerInitPhases(int type);
int CrackerInitPhases2(int type);
inline constexpr SoulFamily CrackerFamily = {
    .Move = CrackerMove,
    .Hit = CrackerHit,
    .Relations = CrackerRelations,
    .InitPhases = CrackerInitPhases,
    .InitPhases2 = CrackerInitPhases2,
};
