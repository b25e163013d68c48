// KuvMMX's map levels: three reduced copies of the land maps (512, 256 and 128 records a side)
// that the landscape's far slices read, built when the land is ready and kept in step with craters
// and moving land (a queue flushed before every landscape frame) and with the light.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr int MAP_LEVELS = 3;
inline constexpr int MAP_CHANGES_MAX = 100;
inline constexpr int MAP_LEVEL_CELLS = 512 * 512 + 256 * 256 + 128 * 128;

// A level record, 4 bytes: byte 0 the mean height code, bytes 1 and 2 the colour as 15 bits
// 0bRRRRRGGGGGBBBBB (low byte first), byte 3 the mean light code.
using LevelCell = uint32_t;
extern std::array<LevelCell, MAP_LEVEL_CELLS> MapLevelCells;
// The first record of levels 1..3 (entry 0 unused); level j is (1024 >> j) records a side.
inline constexpr std::array<int32_t, MAP_LEVELS + 1> MapLevelFirst = {0, 0, 512 * 512, 512 * 512 + 256 * 256};

inline int MapLevelSide(int level) {
    return 1024 >> level;
}
// The record of level 1..3 at column x, row y of that level, wrapping.
inline LevelCell& MapLevelAt(int level, int x, int y) {
    const int mask = MapLevelSide(level) - 1;
    return MapLevelCells[size_t(MapLevelFirst[size_t(level)] + ((y & mask) << (10 - level)) + (x & mask))];
}

// The colours 0x00RRGGBB the levels and the nearest slices read, per palette index: the palette
// colour table of the MMX colour tables, copied when the levels are built.
extern std::array<uint32_t, 256> MMXMaterial;

// Pending height and colour changes: x, y, the larger of width and height, and the kind (1
// heights, 4 colours; a flush rebuilds both whatever the kind).
enum : int32_t { MAP_CHANGE_HEIGHT = 1, MAP_CHANGE_COLOR = 4 };
struct MapChange {
    int32_t x, y, size, kind;
};
extern std::array<MapChange, MAP_CHANGES_MAX> MapChangeQueue;
extern int32_t MapChangeCount;

// Builds all three levels from the land maps (form 1, 15-bit colours, the only form): the
// palette colours become the material colours first; the light bytes are left as they are.
void Soft_BuildMapLevels(int form);
// The renderer slots of changed land: queue the zone, flushing first when the queue is full.
void Soft_MapChangesHeight(int x, int y, int width, int height);
void Soft_MapChangesColor(int x, int y, int width, int height);
// Rebuilds the heights and colours of every queued zone, last queued first, and empties the queue.
void Soft_FlushMapChanges();
// Rebuilds the light bytes over the zone at once, from the light map the landscape reads.
void Soft_MapChangesLight(int x, int y, int width, int height);
// Every record over the zone takes the mission's one light code (a uniformly lit land).
void Soft_FillLevelLight(int x, int y, int width, int height);
