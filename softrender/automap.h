// The overview map and the weapon in hand: both drawn straight into the 8-bit screen buffer.
#pragma once
#include <cstdint>
#include <span>

inline constexpr int MAP_ZOOM_LEVELS = 14;
// Map units (land cells) across the screen at each zoom level.
extern const int32_t MapZoomWidth[MAP_ZOOM_LEVELS];
extern int32_t MapZoom;

// The screen the map or the weapon is drawn into: rows of width palette indices.
struct SoftScreen {
    uint8_t* pixels;
    int32_t width, height;
    int32_t tall; // tall pixels: map marks are drawn with doubled rows
};

enum MapShape : int32_t {
    MAP_NONE = -1,
    MAP_TRIANGLE = 0, // the player, blinking
    MAP_CROSS,        // the player's army
    MAP_BLOCK,        // exits of the player's army
    MAP_DOT,          // an active teleport spark
    MAP_PLUS,         // energy bonus
    MAP_SMALL_RING,   // ammunition bonuses
    MAP_LARGE_RING,   // gun bonuses
    MAP_SHAPES
};

// The shape of an object of the visible list: the player blinks (drawn while tick bit 3 or 4 is
// set); other objects of the player's army show unless their phase is 255.
int Map_ObjectShape(int isPlayer, int army, int playerArmy, int type, int phase, uint32_t tick);
// The shape of a soul object.
int Map_SoulShape(int type, int active, int noCollision);
// The screen colour of marks for the mission's icon colour 0, 1 or 2 (others count as 0).
int Map_MarkColour(int iconsColor);

// One mark to draw: a map position (16.16 world units) and its shape.
struct MapMark {
    int32_t x, y;
    int32_t shape;
};

// What the map is drawn from: the camera and the world's maps.
struct MapScene {
    int32_t camX, camY;   // 16.16
    int32_t camHeading;   // 1/4096 turn
    const uint8_t* land;  // 1024 x 1024 cells of (height code, colour)
    const uint8_t* light; // 1024 x 1024 static light codes (0..63)
    const uint8_t* water; // the 128 x 128 water texture, or null
    int32_t waterLevel;   // 16.16; 0 or below: no water
    int32_t underWater;   // the camera is under water
    int32_t markColour;   // screen colour of the marks
    std::span<const MapMark> marks;
};

// A positive step raises the zoom by one below 13; any other lowers it by one above 0.
void Map_StepZoom(int step);
// Draws the map over the whole screen, then the marks in their order.
void Soft_Map(const SoftScreen& screen, const MapScene& scene);
// Draws one mark at a map position (map width m in map units across the screen).
void Soft_ShowObjOnMap(const SoftScreen& screen, int32_t m, const MapScene& scene, const MapMark& mark);

// A weapon picture: width x height bytes row-major, colour 0 transparent, drawn at the column
// given plus its horizontal offset.
struct GunPicture {
    int32_t width, height;
    int32_t offset;
    std::span<const uint8_t> pixels;
};
// The view window on the screen.
struct GunWindow {
    int32_t left, top, width, height;
};
// Draws the picture standing on the view window's bottom, pushed down by lowered rows.
void Soft_DrawGunImage(int32_t x, int32_t lowered, const GunPicture* picture, const SoftScreen& screen,
                       const GunWindow& window);
