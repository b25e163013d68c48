// The mission's environment as loading leaves it (see environ.h).
#include "world/environ.h"

// Holds the mission-wide settings, lighting, tide, fog, coder tables and picture buffers as
// globals, with the values they have before anything sets them.
List* MissionList = nullptr;
int32_t MisPaletteKind = PALKIND_PICTURE;
MissionLighting MisLight;
int32_t MisIconsColor = ICONS_RED;
int32_t MisLandType = LANDTYPE_GROUND;
int32_t MisWaterType = WATERTYPE_WATER;
int32_t MisPainValue = 0;
int32_t MisPainType = PAIN_NONE;
int32_t MisGravity = 0;
int32_t MisFallAccel = 0;
int32_t MisJumpValue = 0;
int32_t MisSkySpeed = 0;
WaterTide Tide;
std::array<FogRecord, 2> MisFog;
std::array<uint8_t, 256> UniformCoder{};
std::array<uint8_t, 81> UniformInfoCoder{};
std::array<uint8_t, 16> NetPlayerCoder{};
DemoStream Demo;
std::array<uint8_t, 320 * 200> StaticPicture{};
std::array<uint8_t, 640 * 480> StaticPictureLarge{};

// Returns the pointer's current value, null at first, so a result kept earlier does not follow a
// later change.
List* pMissionList() {
    return MissionList;
}
