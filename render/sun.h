// The sun of the accelerated renderer: its pictures (sun disc, glare, the light and shadow spots
// of the ground), its colour and the sky's tint by it, and the sun drawn in the sky and as a
// glitter on the water.
#pragma once
#include "render/texnames.h"

#include <array>
#include <cstdint>

inline constexpr int SUN_SIDE = 64;
inline constexpr int SHINE_SIDE = 128;
inline constexpr int SHINE_BYTES = SHINE_SIDE * SHINE_SIDE;

extern std::array<float, 3> KUV2_SunColor;
extern TexID SunTex, GlareTex, LightSpotTex, ShadowSpotTex;
// 1 when the sky has a sun picture of its own (the night glare is used).
extern int KUV2_SunNight;

// The sun's geometry for a direction in world axes (x, y, up): the centre at 1.4 along the
// normalised direction and the four corners of its square, as GL points (x, up, y).
struct SunGeometry {
    std::array<std::array<float, 3>, 5> points; // centre, then the four corners
};
SunGeometry SunBuildGeometry(const std::array<float, 3>& direction);

// The sun colour of a 64 x 64 picture of red, green, blue, alpha bytes.
std::array<float, 3> SunColourOf(const uint8_t* rgba);
// The sky colour tinted by the sun colour.
std::array<float, 3> SunTintSky(const std::array<float, 3>& sky, const std::array<float, 3>& sun);

void KUV2_SetSurf();
// 0: the sun in the sky; 1: its glitter on the water.
void SunShine(int mode);
