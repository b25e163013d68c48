// Sky, clouds, water and fog of the accelerated renderer: the sky and water pictures as textures
// and their average colours, the mission's fog distances, the fog of each frame (air or water)
// and the sky dome with its drifting clouds.
#pragma once
#include "render/texnames.h"

#include <array>
#include <cstdint>

inline constexpr int SKY_SIDE = 128; // texels of the sky and water textures
inline constexpr int SKY_PIP_SIDE = 256;
inline constexpr int SKY_PIP_COLOURS = 17;
inline constexpr int WATER_PIXELS = SKY_SIDE * SKY_SIDE;

// The average colours (0..1) of the sky (the clear and air fog colour, tinted by the sun once the
// scene is set up) and of the water, and the water's fog colour.
extern std::array<float, 3> KUV2_SkyColor;
extern std::array<float, 3> KUV2_WaterColor;
extern std::array<float, 3> KUV2_WaterFogColor;
// The fog last handed to GL (renderer units); other passes scale it for a while.
extern float KUV2_FogStart;
extern float KUV2_FogEnd;
// The mission's fog distances of the air and of the water.
extern float KUV2_AirFogStart, KUV2_AirFogEnd;
extern float KUV2_WaterFogStart, KUV2_WaterFogEnd;
// This frame: 1 when the eye is under (or within 0.35 units above) the water, and the eye's depth value.
extern int KUV2_UnderWater;
extern float KUV2_EyeDepth;
// The cloud scroll offsets (texture units, below 1), advanced by the landscape pass.
extern std::array<float, 2> KUV2_CloudScroll;
extern TexID SkyTex;
extern TexID WaterTex;
// The sky's name as slot 2 gave it (the sun pictures are found by it).
extern std::array<char, 64> KUV2_SkyName;
// The water picture's colour indices.
extern std::array<uint8_t, WATER_PIXELS> WaterIndices;

// Slots 2 and 3.
void GL_SetSky(const char* name);
void GL_SetWater(const char* name);
// The fog distances of the water (1) or of the air (0) from the mission.
void _GL_BuildFogCoder(int water);
void KUV2_SetFog();
void KUV2_RestoreFog();
void KUV2_FrameFog();
void KUV2_DrawClouds();
// The texels of the sky and water pictures (red, green, blue, an unused byte), 128 x 128, read from
// "sky\%s" or "water\%s" (.raw, else .pip).
void LoadSkyTexels(const char* name, std::array<uint8_t, 4 * WATER_PIXELS>& texels);
void LoadWaterTexels(const char* name, std::array<uint8_t, 4 * WATER_PIXELS>& texels);
