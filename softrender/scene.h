// The scene of the DOS builds: each frame the view is built back to front in ViewBuf by depth test
// (the sky rows or the under-water fog, the landscape, the opaque objects, the water plane, the
// translucent objects), framed with the border tile, packed into the 8-bit screen, and the gun in
// hand drawn over it. KuvMMX's form and Kuv's differ in the background rows below the sky, the
// water rows and the fog pass.
#pragma once
#include "softrender/automap.h"

#include <array>
#include <cstdint>

// The background pixel: the atmosphere's fog colour at the farthest depth.
inline constexpr uint8_t SOFT_BACK_COLOUR = 16;
inline constexpr uint8_t SOFT_FAR_DEPTH = 255;

// The sky plane: a line of sight at elevation a (1/4096 turn) meets it at a horizontal distance of
// 2600 x sin(b) x cos(a) / sin(a + b) units, b = 114/4096 turn: 2600 at the horizon, 0 at the zenith.
inline constexpr int32_t SKY_FAR_UNITS = 2600;
inline constexpr int32_t SKY_NEAR_UNITS = 600; // nearer than this, colour row 0
inline constexpr int32_t SKY_TILT = 114;
// The sky distance (16.16) of an elevation 0..1024.
int64_t Soft_SkyDistance(int32_t elevation);
// The sky colour row (0..63) of a sky distance below 2600 units.
int Soft_SkyColourRow(int64_t distance);

// The wave displacements of the water texture coordinates, by the top byte of a coordinate plus the
// step counter; in the water rows' coordinates, where one texel is 1 << 25.
extern const std::array<int32_t, 256> WaveTable;

// Draws the sky rows from the top of the view down and returns the first row they leave open: the
// landscape covers the rest. Textured with the Clouds setting on, else one colour a row.
int Soft_DrawSkyRows();

// Soft_DrawWaterRows flags.
enum : int {
    WATER_BELOW = 1, // the camera is below the water surface
    WATER_WAVES = 2, // the Water setting
    WATER_FAST = 4,  // the fast sampling may be used
    WATER_MARKS = 8, // the rain marks go on the water texture first and come off after
};
// The water plane's rows, height difference = |camera height - water level| (16.16): KuvMMX's form
// writes each texel through the depth coder.
void Soft_DrawWaterRows(int32_t heightDifference, int flags);
// Kuv's water rows: the texel itself, the depth not capped under water, and with the Water setting
// off the texture drifts by 1/16 unit a step; no rain marks. The fog pass comes after.
void Soft_DrawWaterRowsPlain(int32_t heightDifference, int flags);

// Fills a screen rectangle with the border tile (MisTile): x is rounded down to a multiple of 4 and
// the width widened so that the right edge stays; pixel (px, py) takes tile pixel (px mod 64,
// py mod 64). Nothing for a width or height of 0 or below; the rectangle is kept on the screen.
void Soft_TileFill(int x, int y, int width, int height, const SoftScreen& screen);

// Slot 16: the scene for eye 0 (a normal view) or -1 and +1 (the two pictures of a stereo mode).
void Soft_DrawScene(int eye);
void Soft_DrawScenePlain(int eye);
