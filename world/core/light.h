// Relief lighting: the sun's light on every land cell (slopes and the shadows of higher ground),
// re-lit a few rows at a time after craters; and the dynamic light of each frame, the shadow discs
// and light flashes of objects.
#pragma once
#include <array>
#include <cstdint>

// The mission's light values ([Lighting], filled by mission loading): shadow, sun, maximum and flat
// light (flat negative: relief lighting), and the sun's elevation in degrees.
struct MissionLight {
    float shadow = 0.2f;
    float sun = 1.0f;
    float max = 1.0f;
    float flat = -1.0f;
    int32_t elevation = 15;
};
extern MissionLight MisLight;

inline constexpr int LIGHT_CODES = 64;
inline constexpr int LIGHT_ZONES_MAX = 512;

// Light codes (0..63) from the mission's values; flat code -1 means relief lighting.
extern int32_t LightShadowCode, LightMaxCode, LightSunCode, LightFlatCode;
// The relief light map: one light code per land cell, row-major like the land map.
extern std::array<uint8_t, 1024 * 1024> LightMap;
// Light codes by the height difference between a cell and the next along x, + 255.
extern std::array<uint8_t, 511> LightSlope;
// The drop of a shadow line per cell along x, in height codes (16.16).
extern int32_t LightShadowStep;

// Rows waiting to be lit again.
struct LightZone {
    int32_t first;
    int32_t count;
};
extern std::array<LightZone, LIGHT_ZONES_MAX> LightZones;
extern int32_t LightZoneCount;
extern std::array<int16_t, 1024> LightRowZone; // the zone holding each row, -1 none
extern int32_t LightCountdown;                 // ticks before the next zone step

void Light_BuildLightCodesByValues();
void Light_ComputeReliefLightALL(int elevation);
void L_ComputeStaticLight(uint8_t* light, const uint8_t* land, int rows);
void L_ComputeReliefLight(int firstRow, int count);
void Light_ReliefWasChanged(int row, int count);
void L_AddLightZone(int row, int count);
void Light_SomeTimePassed(int ticks);
void Light_TryToComputeReliefLight();

struct Object;
struct SoulObject;
void LightDyna_AddLighting();
void LightDyna_ObjectAddShadow(const Object* o, int size);
void LightDyna_ObjectAddShadow(const SoulObject* s, int size);
void LightDyna_ObjectAddFlash(const Object* o, int strength);
void LightDyna_ObjectAddFlash(const SoulObject* s, int strength);
