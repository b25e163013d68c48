// The land every mission loads: the map of 1024 x 1024 wrapping cells (a height code and a colour
// each), the solid mask that protects cells from craters, and the procedural-colouring switch.
// Mission loading fills them; the world's land operations, the relief light and the renderers read
// and change them.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr int LAND_SIDE = 1024;
inline constexpr size_t LAND_CELLS = size_t(LAND_SIDE) * LAND_SIDE;

// The land map, 2 MB, one block for the whole run. After loading, cell (x, y) is the two bytes at
// (y * 1024 + x) * 2: the height code (a height of code x 15729 in 16.16) and the colour (a
// mission-palette index). While a mission loads the same block holds the two planes apart, one
// byte per cell: rows 0..1023 of 1024 bytes the heights (the height map that the first placement
// pass levels), rows 1024..2047 the colours; InterleaveMaps turns them into the cells in place.
extern std::array<uint8_t, 2 * LAND_CELLS> LandMap;

// The solid mask: cell (x, y) is bit (x & 7) of byte y * 128 + (x >> 3); a solid cell is never dug.
inline constexpr size_t LAND_SOLID_BYTES = LAND_CELLS / 8;
extern std::array<uint8_t, LAND_SOLID_BYTES> LandSolid;

// 1 when the mission colours its land from the heights and a noise pattern (craters recolour the
// ground then); set by mission loading.
extern int32_t LandProcedural;

// The height plane and the colour plane of a load in progress (before InterleaveMaps).
inline uint8_t* LandHeightPlane() {
    return LandMap.data();
}
inline uint8_t* LandColourPlane() {
    return LandMap.data() + LAND_CELLS;
}
// A loaded cell's height code and colour; coordinates wrap.
inline uint8_t LandHeightCode(int x, int y) {
    return LandMap[2 * (size_t(y & (LAND_SIDE - 1)) * LAND_SIDE + size_t(x & (LAND_SIDE - 1)))];
}
inline uint8_t LandColour(int x, int y) {
    return LandMap[2 * (size_t(y & (LAND_SIDE - 1)) * LAND_SIDE + size_t(x & (LAND_SIDE - 1))) + 1];
}

// Every cell solid / every cell soft.
void LandSolidizeAll();
void LandSoftizeAll();

// Land colours (placeholders in land.cpp until the land colours are written).
// Builds the land palette from n key colours and offers its lit shades to the palette builder.
void CMap_AddLandColors(uint8_t* landPalette, const uint8_t* keys, int n, int reserved, float minLight,
                        float maxLight);
// The land colour coder for the mission palette (256 colours of three bytes).
void CMap_BuildCoder_SumHC2PI(const uint8_t* missionPalette);
// The 128 x 128 noise map that procedural colouring adds to the heights.
uint8_t* CMap_GetAddrOfNoiseMap();
void CMap_BuildNoiseHMap(const uint8_t* raw, int amplitude);
void CMap_ColorizeAllLand();
