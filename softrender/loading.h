// The loading slots of the DOS builds: the mission palette and the colour tables built from it,
// the sky and water pictures with their fog coders, and the map preparation of each build.
#pragma once
#include <array>
#include <cstdint>

inline constexpr int SKY_TEX_SIDE = 256;
inline constexpr int SKY_SHADES = 16;
inline constexpr int SKY_ROWS = 64;
inline constexpr int WATER_TEX_SIDE = 128;
// The largest view distance in map units (31440280 in 16.16): fog distances are fractions of it.
inline constexpr double SOFT_FAR_DISTANCE = 31440280.0 / 65536.0;

// One shade 0..15 per texel.
extern std::array<uint8_t, SKY_TEX_SIDE * SKY_TEX_SIDE> SkyTexture;
// Row k maps a sky shade to its palette colour at the k-th distance step: colours 1..16 are the
// sky's, 16 the fog colour, and the farther the row the nearer every shade comes to the fog.
extern const std::array<std::array<uint8_t, SKY_SHADES>, SKY_ROWS> SkyColourRows;
// Screen palette indices.
extern std::array<uint8_t, WATER_TEX_SIDE * WATER_TEX_SIDE> WaterTexture;
// The screen palette colour nearest to the water's fog colour.
extern int32_t WaterFogIndex;

// Slot 1: negative for a screen without a mission (nothing happens); else the mission palette,
// and for a mission not loaded last time (0) the colour tables of the build.
void Soft_BeginLoading(int kind);
void Soft_BeginLoadingPlain(int kind);
// Slots 2 and 3: "sky\<name>.pip" and "water\<name>.pip" and their fog coders.
void Soft_SetSky(const char* name);
void Soft_SetWater(const char* name);
// The air (0) or water (1) fog coder from the mission's [Atmosphere] or [Water] keys.
void Soft_BuildFogCoder(int water);
// Slot 4: KuvMMX's map levels, Kuv's block maxima.
void Soft_LandReady();
void Soft_LandReadyPlain();
