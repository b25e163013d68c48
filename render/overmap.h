// The overview map of the accelerated renderer: a top view of the whole land made from every
// fourth cell with the water blended in, turned with the player's heading, with line icons for the
// player, the player's army and the bonuses lying around.
#pragma once
#include <array>
#include <cstdint>

inline constexpr int MAP_SIDE = 256;

struct OverviewMap {
    int32_t frames = 0;               // map frames since the last scene frame
    int32_t centreX = 0, centreY = 0; // world 16.16
    int32_t iconX = 0, iconY = 0;     // pixels
};
extern OverviewMap KUV2_MapState;
// The map texture's texels (red in the low byte), texel (i, j) = land cell (4j, 4i).
extern std::array<uint32_t, MAP_SIDE * MAP_SIDE> MapTexels;
// The icon colours by the mission's icon colour: red, green, white (red in the low byte).
extern const std::array<uint32_t, 3> MapIconColours;

// A segment of an icon, in small units of view width / 320 and view height / 240.
struct MapSegment {
    int8_t x0, y0, x1, y1;
};
enum : int {
    MAP_ICON_NONE = 0,
    MAP_ICON_PLAYER,
    MAP_ICON_ARMY,
    MAP_ICON_GUN,
    MAP_ICON_AMMO,
    MAP_ICON_ENERGY,
    MAP_ICON_ARMY1,
    MAP_ICON_SPARK
};

void KUV2_Map();
// The icon of an object of the player's army other than the player by its type (ObjTypeId), and of a
// soul object by its type (SoulTypeId): a spark ball only while active (sparkActive), a bonus only
// while it can be picked up (noCollision 0), nothing for shots and effects.
int KUV2_MapObjectIcon(int type);
int KUV2_MapSoulIcon(int type, int sparkActive, int noCollision);
void KUV2_InitMAP();
// One icon for a record at world x, y (16.16) in a packed colour.
void ShowObjOnMap(int32_t x, int32_t y, int style, uint32_t colour);
void GL_DrawMapIcon(int style);
void DrawLineOnMap(int x0, int y0, int x1, int y1);
