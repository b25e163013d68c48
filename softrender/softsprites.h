// Software sprites: a library picture projected, clipped and cut into one span per view row for the
// span drawers; and what the DOS builds add to the rain: splashes where a drop meets the ground and
// dark marks on the water texture under the falling rain.
#pragma once
#include "render/shared/palette.h"
#include "render/shared/spans.h"
#include "softrender/loading.h"
#include "world/shots/rain.h"

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr int32_t SOFT_PIC_HEIGHT_MAX = 510;
inline constexpr int32_t SOFT_PIC_WIDTH_MAX = 65535; // a source column must fit the 16-bit half

// A loaded picture of the plain library: its header and its row-packed pixels (row table first).
struct SoftPicture {
    int32_t width, height;
    int32_t anchorX, anchorY; // 16.16 fractions of the width and the height
    std::span<const uint8_t> packed;
};

// The view the sprites are drawn into and the camera values the projection needs.
struct SoftSpriteView {
    int32_t width, height; // view pixels
    uint8_t* const* rows;  // per view row: colour, depth byte per pixel
    int32_t hSpread;       // 2 x tan of the half horizontal view angle, 16.16
    int32_t vSpread;       // likewise vertical
    int32_t pitchTan;      // tan of the camera's vertical look angle, 16.16
    int32_t fogStart;      // the first depth level at which the depth coder changes colours
};

// The object being drawn, as the draw lists leave it.
struct SoftSpriteObject {
    const SoftPicture* picture;
    int32_t scale;  // world units per picture pixel, 16.16
    int32_t z;      // depth along the view direction, 16.16
    int32_t x;      // lateral offset, positive to the left, 16.16
    int32_t y;      // height of the reference point relative to the camera, 16.16
    int32_t mirror; // non-zero: the first picture column is drawn at the right end
};

// What the last Soft_DrawSprite handed to a drawer, for the scene's statistics and for tests.
struct SoftSpriteResult {
    int32_t spans;          // 0: nothing drawn
    uint32_t step;          // the source advance per screen pixel, plain 16.16
    int32_t depth;          // the depth byte
    int32_t fog;            // 1: a fog drawer
    const SpanRec* records; // the spans
};

extern SoftSpriteView SoftSprView;
extern SoftSpriteObject SoftSprObject;

// Draws SoftSprObject into SoftSprView; translucent 1 uses the translucent drawers.
void Soft_DrawSprite(int translucent);
const SoftSpriteResult& Soft_LastSprite();

// The splash of one rain drop after its streak is drawn (the rain layer calls it for rain only).
void Soft_RainSplash(const RainView& view, const RainDrop& drop);

// The rain marks on the water texture (128 x 128, row-major), KuvMMX only. The list is made when the
// rain is prepared (Soft_ListRainMarks is the layer's prepare hook); the water rows put the marks on
// before they are drawn and take them off after.
inline constexpr int RAIN_MARKS_MAX = 4 * RAIN_MAP_CELLS;
void Soft_ListRainMarks();
void Soft_MarkRainOnWater(std::span<uint8_t> waterTexture, const Palette& mainPalette);
void Soft_UnmarkRainOnWater(std::span<uint8_t> waterTexture);
// The listed texels (texel index y x 128 + x) and the colour of the marks.
std::span<const uint16_t> Soft_RainMarks();
int Soft_RainMarkColour();
// Forgets the list, the saved texels and the rain seen (a new mission).
void Soft_ResetRainMarks();
