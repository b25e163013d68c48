// Ground textures: one 64 x 64 texture per 64 x 64-cell block of the land, coloured by the relief
// light and the mission palette and rebuilt block by block when the ground changes; the eight
// luminance detail textures and the ground classes of the palette colours that choose among them.
#pragma once
#include "render/shared/palette.h"
#include "render/texnames.h"

#include <array>
#include <cstdint>
#include <span>

inline constexpr int GROUND_BLOCKS = 16; // blocks along each side of the land
inline constexpr int GROUND_BLOCK_CELLS = 64;
inline constexpr int DETAIL_SIDE = 128;
inline constexpr int DETAIL_BYTES = DETAIL_SIDE * DETAIL_SIDE;
inline constexpr int GROUND_NAMES = 8; // two sets of four, one per ground class
inline constexpr int GROUND_NAME_MAX = 8;

// Packed colours of the mission palette: red in the low byte, then green and blue, every channel
// with its lowest bit cleared so that two colours average in one integer operation.
extern std::array<uint32_t, 256> GroundColor;
// Block textures, block (bx, by) at by x 16 + bx.
extern std::array<TexID, GROUND_BLOCKS * GROUND_BLOCKS> GroundBlockTex;
// 1 = the block must be rebuilt; the renderer's round-robin scan stopped at GroundScanPos last.
extern std::array<int32_t, GROUND_BLOCKS * GROUND_BLOCKS> GroundChanged;
extern int32_t GroundScanPos;
// Detail textures (first set 0..3, second set 4..7, by ground class) and their offsets, the
// negated mean texel value / 255.
extern std::array<TexID, GROUND_NAMES> DetailTex;
extern std::array<float, GROUND_NAMES> DetailOffset;
// The names the detail textures were loaded from.
extern std::array<std::array<char, GROUND_NAME_MAX + 1>, GROUND_NAMES> GroundNames;
// The ground class 0..3 of each palette colour.
extern std::array<uint8_t, 256> GroundClass;
// The overview map's texture (named with the ground).
extern TexID MapTex;

void UpdateGroundPal();
// The texel of land cell (x, y), wrapping: its colour under its relief light.
uint32_t GroundTexel(int x, int y);
// The 64 x 64 texels of block (bx, by), rows of 64: border texels averaged with the neighbours
// across the block edge.
void KUV2_BuildQuadTexels(int bx, int by, std::span<uint32_t, GROUND_BLOCK_CELLS * GROUND_BLOCK_CELLS> out);
void KUV2_UpdateQuad(int bx, int by);
void KUV2_InitGND();
// Marks the blocks that a change of land cells x, y, width, height (plus 4 cells of averaged
// border) touches for rebuilding.
void KUV2_MapChanges_Color(int x, int y, int width, int height);
void LoadGround();

void ColorWithMaxSaturation(int luminance, RGB& out);
int ColorDistance(const RGB& a, const RGB& b);
void BuildGroundCoder(const Palette& palette, std::span<uint8_t, 256> classes);
