// The object cell map (four staggered 64 x 64 grids of object lists) and the tick loops
// of objects and soul objects with their hit tests and the handlers' current globals.
#pragma once
#include <cstdint>

inline constexpr int CELL_GRIDS = 4;
inline constexpr int CELLS_PER_GRID = 64 * 64;

// Per grid: the object at the head of each cell's list, 255 for an empty cell.
extern uint8_t ObjCellMap[CELL_GRIDS][CELLS_PER_GRID];

// The hit context, valid inside the tick loops only.
extern int32_t CurObjIndex;      // the object whose Move runs, or the object a soul object hit
extern int32_t CurObjListPos;    // the current object's live-list position during MoveObjects
extern int32_t CurSoulIndex;     // the soul object MoveWeapons is processing
extern int32_t BlockingObjIndex; // the object the last successful AnybodyHere found
extern int32_t HitDamage;        // damage of the hit in progress (set by the damage actions)

int CellNumbW(int32_t X, int32_t Y, int32_t dx, int32_t dy);
void MapInsertObject(int index);
void MapRemoveObject(int index);
void FillMaps();
int AnybodyHere(int32_t x, int32_t y, int32_t z, int index);
int ChangePosition(int32_t x, int32_t y, int32_t z, int index);
void MoveObjects();
void MoveWeapons();
