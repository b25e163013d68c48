// Dynamic lights and shadows of the accelerated renderer: the flashes and shadows the simulation
// hands over each frame, faded with the fog distance, and their spots on each landscape level.
#pragma once
#include <array>
#include <cstdint>

inline constexpr int LIGHTS_MAX = 512;
inline constexpr int SPOTS_MAX = 2048;
inline constexpr int TUV_SIZE = 200;

// A flash or shadow: x, y relative to the light origin (world 16.16, wrapped into 26 bits), the
// radius (16.16) and the strength.
struct DynLight {
    int32_t x, y;
    int32_t radius;
    float strength;
};
// A spot on one quad of a landscape level.
enum : int32_t { SPOT_FLASH = 0, SPOT_SHADOW = 1 };
struct LightSpot {
    float left, top, right, bottom;
    float strength;
    int32_t kind;
    int32_t column, row;
};

struct DynLights {
    int32_t originX = 0, originY = 0; // the eye at the frame's reset, world 16.16
    float fogRange = 0;
    std::array<DynLight, LIGHTS_MAX> flashes{};
    int32_t flashCount = 0;
    std::array<DynLight, LIGHTS_MAX> shadows{};
    int32_t shadowCount = 0;
    std::array<LightSpot, SPOTS_MAX> spots{};
    int32_t spotCount = 0;
};
extern DynLights KUV2_Lights;
// Spot sizes: entry 0 = 1024, entry i = 128 / i.
extern const std::array<float, TUV_SIZE> TUV;

// Slots 10, 11 and 12.
void KUV2_ResetLight();
void KUV2_AddShadow(int32_t x, int32_t y, int32_t radius);
void KUV2_AddFlash(int32_t x, int32_t y, int32_t radius, int32_t intensity);
// The spots of the current landscape grid whose first and last vertices lie at (x0, y0) and
// (x1, y1), renderer units relative to the eye; quad visibility comes from the landscape's grid.
void KUV2_MakeLightTable(int level, float x0, float y0, float x1, float y1);
void DrawLights(int level);
