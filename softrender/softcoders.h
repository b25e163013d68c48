// The colour tables of the DOS builds beside the shared coders: the fast G-coder (four-step
// colour ramps between any two palette colours), the Hi2Pal coder (15-bit colour to palette
// index, with a second colour for dithering) and the fog coders (colour by depth level); and the
// packing of 32-bit colours into Hi2Pal indices. All are built against the coder palette.
#pragma once
#include "render/shared/coders.h"

#include <array>
#include <cstdint>
#include <span>

inline constexpr int HI2PAL_COLORS = 32768;
inline constexpr int FOG_LEVELS = 250; // computed levels; 250..254 are fog, 255 the colour itself

// Row d maps a colour to the colour it shows at depth level d.
using FogCoder = std::array<CoderRow, 256>;
extern FogCoder FogCoderAir;
extern FogCoder FogCoderWater;

// The fast G-coder is the shared GCoder table (entry (a, b) at byte a x 1024 + b x 4, a ramp from
// colour b to colour a), filled without the refinement the accelerated renderer runs over frames.
extern int GCoderFastBuilt;
void Build_GCoderFast();

// Indexed by (R >> 3) x 1024 + (G >> 3) x 32 + (B >> 3): the nearest colour, and (second colour
// x 256 + nearest colour).
extern std::array<uint8_t, HI2PAL_COLORS> Hi2Pal8;
extern std::array<uint16_t, HI2PAL_COLORS> Hi2Pal16;
void Build_Hi2PalCoder(std::span<uint8_t, HI2PAL_COLORS> table8, std::span<uint16_t, HI2PAL_COLORS> table16);

// start and end: fractions of the largest view distance; power: the fog curve's exponent (0.01
// to 10); water: builds KuvMMX's under-water light-and-fog set rather than the above-water one.
void Build_FogCoder(FogCoder& coder, int fogIndex, float start, float end, float power, RGB fog, int water);

// width x height colours 0x00RRGGBB into their Hi2Pal indices (source and destination may be
// the same block).
void Soft_PackHiColor(const uint32_t* source, uint32_t* destination, int width, int height);
