// Craters and blasts: explosions act on the world a few ticks after they happen, through invisible
// soul objects of type Action. A blast hurts the objects within its radius, less with distance; a
// crater digs the land, recolours or blackens it and throws earth.
#pragma once
#include "world/core/objects.h"

#include <cstdint>

// Crater flags.
inline constexpr int CRATER_DIG = 0x01;
inline constexpr int CRATER_RECOLOUR = 0x02; // from the procedural land colours
inline constexpr int CRATER_SOOT = 0x04;
inline constexpr int CRATER_DEBRIS = 0x08;

enum ActionKind : int32_t { ACTION_CRATER = 0, ACTION_BLAST = 1 };

// Ticks from the explosion to the action.
inline constexpr int32_t CRATER_DELAY = 7;
inline constexpr int32_t BLAST_DELAY = 14;

// The blast in progress, valid while a blast calls Hit handlers: the offsets from the blast's centre
// to the object hit (the player's Hit pushes him that way).
struct BlastContext {
    int32_t active;
    int32_t dx, dy, dz;
};
extern BlastContext Blast;

// An action of a kind with its four parameters, acting after timer ticks; 0 when the soul registry
// is full.
int CreateAction(int shooter, int kind, const int32_t params[4], int32_t timer, int32_t x, int32_t y,
                 int32_t z);
// A crater of size 0..2 at (x, y) with the flags that survive CraterFlagsReduced; nothing is made
// when none does.
int CreateAction_Crater(int shooter, int size, int flags, int32_t x, int32_t y);
// A blast of damage points within radiusCm centimetres, with a multiplier row 0..2, sparing one
// object (255 none); 0 (nothing made) when damage is 0 or less.
int CreateAction_Damage(int spare, int shooter, int row, int32_t damage, int32_t radiusCm, int32_t x,
                        int32_t y, int32_t z);
// The blast of a soul object's type (its damage record) at its position, crediting its shooter.
int CreateAction_Damage(int spare, int row, const SoulObject* soul);

// The crater flags left at (x, y): no recolouring without procedural land colours, no digging or
// debris on solid cells, no digging in a network game and soot there only with "BlackLand" on.
int CraterFlagsReduced(int flags, int32_t x, int32_t y);

// The crater stamps: n x n cells (9, 15, 25 by size) of soot level (a soot-coder row) and dig depth
// (height codes), deepest in the middle.
int CraterStampSide(int size);
void CraterStampCell(int size, int row, int column, int& soot, int& dig);

// The multiplier (of 256) of a blast row against an armour class 0..5.
int32_t BlastMultiplier(int row, int armourClass);

// The Action family's handlers, entered through the soul-object type table.
int ActionMove();
void ActionRelations(int type);
int ActionInitPhases(int type);
int ActionInitPhases2(int type);
inline constexpr SoulFamily ActionFamily = {
    .Move = ActionMove,
    .Relations = ActionRelations,
    .InitPhases = ActionInitPhases,
    .InitPhases2 = ActionInitPhases2,
};
