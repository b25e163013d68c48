// The land: the height and colour map of 1024 x 1024 wrapping cells, the solid mask that keeps
// craters off cells, the levelling under placed buildings, and the procedural land colours.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr int LAND_SIDE = 1024;
inline constexpr int LAND_MASK = LAND_SIDE - 1;
inline constexpr int LAND_CELLS = LAND_SIDE * LAND_SIDE;
// The height of one height code step: 0.24 units (16.16).
inline constexpr int32_t HEIGHT_CODE_STEP = 15729;

// The land map. While a mission loads, its first LAND_CELLS bytes are the height plane (one height
// code per cell, row-major: LandElevate works there) and mission loading interleaves heights and
// colours afterwards; from then on cell (x, y) is the two bytes at (y x 1024 + x) x 2: height
// code, colour (a mission-palette index).
extern std::array<uint8_t, 2 * LAND_CELLS> LandMap;
// LandMap starts on this boundary, so every row of it does: loops over whole rows work in aligned words.
inline constexpr size_t LAND_MAP_ALIGN = 16;
// The solid mask: bit (x & 7) of byte y x 128 + (x >> 3) set = the cell is never dug.
extern std::array<uint8_t, LAND_CELLS / 8> LandSolid;

// The height code of cell (x, y) of the interleaved map, whole cells, wrapping.
inline uint8_t LandCode(int x, int y) {
    return LandMap[2 * ((size_t(y & LAND_MASK) << 10) | size_t(x & LAND_MASK))];
}
// The ground height (16.16) under a point given in 16.16 world units.
inline int32_t LandHeightAt(int32_t x, int32_t y) {
    return int32_t(LandCode(x >> 16, y >> 16)) * HEIGHT_CODE_STEP;
}
// The colour of cell (x, y) of the interleaved map, whole cells, wrapping.
inline uint8_t LandCellColor(int x, int y) {
    return LandMap[2 * ((size_t(y & LAND_MASK) << 10) | size_t(x & LAND_MASK)) + 1];
}
// The two planes of a load in progress, one byte per cell: the heights, then the colours.
inline uint8_t* LandHeightPlane() {
    return LandMap.data();
}
inline uint8_t* LandColorPlane() {
    return LandMap.data() + LAND_CELLS;
}
inline bool LandCellSolid(int x, int y) {
    return (LandSolid[size_t((y & LAND_MASK) << 7) + size_t((x & LAND_MASK) >> 3)] >> (x & 7)) & 1;
}

// Levelling and the solid mask. Positions are 16.16 world units; sizes are centimetres.
void LandElevate(int32_t x, int32_t y, int32_t radiusCm);
void LandSolidizeAll();
void LandSoftizeAll();
void LandSolidize(int32_t x, int32_t y, int32_t diameterCm);
void LandSoftizeCircle(int32_t x, int32_t y, int32_t diameterCm);
void LandSoftizeRect(int X, int Y, int width, int height);
// The 63 x 63 disc stamp: 255 in the middle falling to 1 at the rim, 0 outside.
uint8_t LandDiscStamp(int row, int column);
// How much of its height (of 256) levelling leaves a cell, by the cell's stamp value.
uint8_t LandFlattenWeight(int stampValue);

// Procedural land colours: a cell's colour is coder[noise + height code].
inline constexpr int LAND_CODER_SIZE = 510;
inline constexpr int NOISE_SIDE = 128;
// The land colour coder (filled from the mission palette by the palette side, CMap_BuildCoder_SumHC2PI).
extern std::array<uint8_t, LAND_CODER_SIZE> LandColorCoder;
// On while the mission colours its land procedurally (mission loading sets it; craters recolour then).
extern int LandProcedural;

uint8_t* CMap_GetAddrOfNoiseMap();
void CMap_BuildNoiseHMap(const uint8_t* raw, int amplitude);
void CMap_ColorizeAllLand();
void CMap_ColorizeZone(const uint8_t* stamp, int x, int y, int n);
