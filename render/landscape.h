// The landscape of the accelerated renderer: relief, ground textures, sky, clouds, water, fog, sun,
// dynamic lights and the overview map, as far as the frame reaches them.
#pragma once
#include <array>
#include <cstdint>

// Sky and water (their pictures' average colours, 0..1), the fog in force and the eye's place against
// the water surface in this frame.
extern std::array<float, 3> KUV2_SkyColor;
extern std::array<float, 3> KUV2_WaterColor;
extern std::array<float, 3> KUV2_WaterFogColor;
extern float KUV2_FogStart;
extern float KUV2_FogEnd;
extern int KUV2_UnderWater;
extern float KUV2_EyeDepth;

// Per frame.
void KUV2_FrameFog();
void KUV2_DrawClouds();
void KUV2_Relief();
// Per mission (initScene) and by the loading slots.
void KUV2_InitGND();
void KUV2_SetSurf();
void KUV2_SetFog();
void KUV2_RestoreFog();
void BuildGroundCoder();
void GL_SetSky(const char* name);
void GL_SetWater(const char* name);
// Slots of the land changes, the dynamic lights and the overview map.
void KUV2_MapChanges_Color(int x, int y, int width, int height);
void KUV2_ResetLight();
void KUV2_AddShadow(int32_t x, int32_t y, int32_t radius);
void KUV2_AddFlash(int32_t x, int32_t y, int32_t radius, int32_t intensity);
void KUV2_Map();
