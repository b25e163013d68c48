// The lighting slots of the DOS builds: shadows and flashes stamped as precomputed discs into the
// dynamic light map the landscape is drawn with, the zones they touched remembered and restored
// from the static (relief) light map at the start of the next frame's lighting. KuvMMX keeps the
// light of its map levels in step; Kuv's landscape reads the light map alone.
#pragma once
#include <array>
#include <cstdint>

inline constexpr int LIGHT_SIDE = 1024;
inline constexpr int SOFT_LIGHT_ZONES_MAX = 2144;
inline constexpr int CONE_SIDE = 63;
inline constexpr int DISC_SIDE = 32;
inline constexpr int FLASH_DISCS = 64;

// A touched zone in cells: x a multiple of 4 and the width rounded up to cover the stamp; it may
// run past column or row 1023 and then wraps.
struct SoftLightZone {
    int16_t x, y, width, height;
};
extern std::array<SoftLightZone, SOFT_LIGHT_ZONES_MAX> SoftLightZones;
extern int32_t SoftLightZoneCount;

// The map the landscape is drawn with: the static light map (world LightMap, same cell order) or
// the uniform light code, outside the zones touched this frame.
extern std::array<uint8_t, LIGHT_SIDE * LIGHT_SIDE> DynLightMap;

using LightDisc = std::array<std::array<uint8_t, DISC_SIDE>, DISC_SIDE>;
// Cell (dy + 31, dx + 31): 255 at the centre falling to 1 at distance 31, 0 beyond.
extern const std::array<std::array<uint8_t, CONE_SIDE>, CONE_SIDE> LightCone;
// Light decrements by cone value, for the mission's light codes.
extern std::array<uint8_t, 256> ShadowCurve;
extern LightDisc ShadowDisc;
// Light increments of intensities 0..63.
extern std::array<LightDisc, FLASH_DISCS> FlashDiscs;

// Slot 5: the dynamic map starts as the static one (or the uniform code), the zones are emptied,
// the shadow disc is built for the mission's light codes and (once) the flash discs.
void Soft_StaticLightReady();
void Soft_StaticLightReadyPlain();
// Slot 10: every recorded zone gets the static or uniform light back.
void Soft_ResetLight();
void Soft_ResetLightPlain();
// Slots 11 and 12: x, y and size in 16.16 map units; the intensity's integer part modulo 64
// picks the flash disc. A size below one cell does nothing.
void Soft_AddShadow(int32_t x, int32_t y, int32_t size);
void Soft_AddFlash(int32_t x, int32_t y, int32_t size, int32_t intensity);
// Slot 13 (KuvMMX): the map levels take this frame's shadows and flashes.
void Soft_LightDone();
// Slot 9: relief light recomputed over the zone: the dynamic map takes it, and in KuvMMX the map
// levels follow.
void Soft_ReliefLightChanged(int x, int y, int width, int height);
void Soft_ReliefLightChangedPlain(int x, int y, int width, int height);
