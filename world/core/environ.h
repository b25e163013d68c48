// The mission's environment as loading leaves it for the world and the renderers: the mission's
// element list while it loads, its palette kind, land and water kinds, pain, gravity,
// sky speed, tide and fog (its light values are the relief light's, world/core/light.h), the camouflage and
// player colour tables and the static menu pictures. Mission loading (the shell) fills them; nothing here is
// allocated per tick.
#pragma once
#include <array>
#include <cstdint>

struct Elem;
struct List;

// The mission's element list while a mission loads (null between loads).
extern List* MissionList;
List* pMissionList();

// Readers of the mission list; a missing list, section or key is fatal. Sections are named with
// their brackets ("[Water]").
// Every value of an element, each followed by a blank, in one shared text valid until the next call.
const char* ConcatenateParams(const Elem* e);
// ConcatenateParams of an element of the mission list.
const char* GetMissionStrMust(const char* section, const char* key);
Elem* MissionElement(const char* section, const char* key);
// The first value of a key: as text, as a decimal integer (saturating), as a decimal number (a
// value that is not finite counts as 0).
const char* MissionText(const char* section, const char* key);
int32_t MissionInt(const char* section, const char* key);
double MissionReal(const char* section, const char* key);
// A parameter as a decimal number, by the same rule.
double ParamToReal(const char* text);
// 1 when the mission has water ([Water] "WaterImage" is not "NONE", in any case).
int MissionHasWater();

// Palette kind, from the number of values of [Maps] "Colors" (1, 2 or 3).
enum : int32_t {
    PALKIND_PICTURE = 0,    // the colour map's own palette
    PALKIND_SHADED = 1,     // the colour map's palette with its lit shades
    PALKIND_PROCEDURAL = 2, // land colours from the heights, a palette file and a noise pattern
};
extern int32_t MisPaletteKind;

// Map icon colour ([Maps] "IconsColor"), for the overview map.
enum : int32_t { ICONS_RED = 0, ICONS_GREEN = 1, ICONS_WHITE = 2 };
extern int32_t MisIconsColor;
// The values of [Atmosphere] "LandType", [Water] "WaterType" and [Water] "PainType" (mission loading
// leaves them in the hero's MissionLandType, MissionWaterType and MissionWaterPainKind, world/hero/hero.h).
enum : int32_t { LANDTYPE_GROUND = 0, LANDTYPE_ICE = 1, LANDTYPE_SAND = 2 };
enum : int32_t { WATERTYPE_WATER = 0, WATERTYPE_SWAMP = 1, WATERTYPE_LAVA = 2 };
enum : int32_t { PAIN_NONE = 0, PAIN_ACID = 1, PAIN_LAVA = 2 };
// Gravity g (16.16, 2.0..50.0) as the mission gives it; the falling acceleration made from it,
// 100 g / 64800, is the world's MissionGravity (world/core/targeting.h).
extern int32_t MisGravity;
// The sky's drift speed, 0..5.
extern int32_t MisSkySpeed;

// The tide of the water level; the camera runs it each tick (WaterUpDown).
enum : int32_t { TIDE_STILL = 0, TIDE_WAIT_LOW = 1, TIDE_WAIT_HIGH = 2, TIDE_RISING = 3, TIDE_FALLING = 4 };
// The level of a mission without water: -1000.0.
inline constexpr int32_t WATER_LEVEL_NONE = int32_t(0xFC180000u);
struct WaterTide {
    int32_t state = TIDE_STILL;
    int32_t level = WATER_LEVEL_NONE; // the present water level (16.16)
    int32_t levelIndex = 0;           // the level back in mission units (level x 65536 / 15729 >> 16)
    int32_t waitCounter = 0;          // ticks left at the present end
    int32_t low = 0;                  // the two levels (16.16)
    int32_t high = 0;
    int32_t waitLow = 0; // ticks at each end
    int32_t waitHigh = 0;
    int32_t riseStep = 0; // level change per tick (16.16), at least 50
    int32_t fallStep = 0;
};
extern WaterTide Tide;

// The fog of each medium (air, water): depth codes of the camera's 250 rows.
enum : int32_t { FOG_AIR = 0, FOG_WATER = 1 };
// A record of no fog (a mission without water keeps it for the water).
inline constexpr int32_t FOG_CLIP_MAX = 20316160;
struct FogRecord {
    int32_t first = 250;              // first depth code with visible fog
    int32_t last = 249;               // last depth code not yet fully fogged
    int32_t endDepth = 31440280;      // the camera's row depth of last (16.16)
    int32_t clipDepth = FOG_CLIP_MAX; // endDepth, at most 20316160
};
extern std::array<FogRecord, 2> MisFog;

// Colour tables of the mission palette: a uniform picture's pixel (grey ramp 1..64, red 65, green
// 66, camouflage 224..239, fire 248..255) to a palette index; its 81-entry companion for the weapon
// information pictures (grey 1..64, camouflage 65..80); each network player's colour.
extern std::array<uint8_t, 256> UniformCoder;
extern std::array<uint8_t, 81> UniformInfoCoder;
extern std::array<uint8_t, 16> NetPlayerCoder;

// The mission's 64 x 64 tile ([Tile] "TileImage"), in mission-palette indices.
extern std::array<uint8_t, 64 * 64> MisTile;

// The static menu background in its two stored sizes (palette indices, rows top first).
extern std::array<uint8_t, 320 * 200> StaticPicture;
extern std::array<uint8_t, 640 * 480> StaticPictureLarge;
