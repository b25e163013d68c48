// The overview map with its marks, and the weapon in hand.
#include "softrender/automap.h"

#include "common/angles.h"
#include "render/shared/coders.h"
#include "render/shared/mapkind.h"
#include "world/core/land.h"
#include "world/core/objects.h"

#include <algorithm>
#include <array>

// Paints a heading-up map of the land around the camera into an 8-bit screen buffer, and copies a
// weapon picture into a view window. Soft_Map turns each pixel back into a land cell and colours
// it from the water texture or the light table, then hands each mark to Soft_ShowObjOnMap, which
// does the opposite sum from world position to pixel. The two must keep the same scale and camera
// point, or marks drift off the land. MapZoom, changed by Map_StepZoom, is the state they share
// through the chosen map width.
const int32_t MapZoomWidth[MAP_ZOOM_LEVELS] = {770, 642, 535, 446, 372, 310, 258,
                                               215, 179, 149, 124, 103, 86,  72};
int32_t MapZoom = 0;

namespace {

// Rows of {dx, dy, run, gap, [run, gap ...]}: a gap of 0 ends the row, a dx of 127 the shape. The gap
// is the distance from the end of one run to the start of the next.
constexpr int8_t kEnd = 127;
// The origin is the tip: one pixel at the mark's position, then rows of 3, 5 and 7 pixels below
// it.
constexpr int8_t kTriangle[] = {0, 0, 1, 0, -1, 1, 3, 0, -2, 2, 5, 0, -3, 3, 7, 0, kEnd};
constexpr int8_t kCross[] = {-2, -2, 1, 3, 1, 0,  -1, -1, 3, 0, -1, 0,   3,
                             0,  -1, 1, 3, 0, -2, 2,  1,  3, 1, 0,  kEnd};
constexpr int8_t kBlock[] = {-1, -2, 3, 0, -2, -1, 5, 0, -2, 0, 5, 0, -2, 1, 5, 0, -1, 2, 3, 0, kEnd};
constexpr int8_t kDot[] = {0, 0, 1, 0, kEnd};
constexpr int8_t kPlus[] = {0, -1, 1, 0, -1, 0, 3, 0, 0, 1, 1, 0, kEnd};
constexpr int8_t kSmallRing[] = {-1, -1, 3, 0, -1, 0, 1, 1, 1, 0, -1, 1, 3, 0, kEnd};
constexpr int8_t kLargeRing[] = {-1, -2, 3,  0, -2, -1, 1, 3, 1,  0, -2, 0, 1,   3,
                                 1,  0,  -2, 1, 1,  3,  1, 0, -1, 2, 3,  0, kEnd};
// In the order of MapShape.
constexpr const int8_t* kShapes[] = {kTriangle, kCross, kBlock, kDot, kPlus, kSmallRing, kLargeRing};
// Soft_ShowObjOnMap checks a shape against MAP_SHAPES alone before indexing kShapes, so the two
// counts must agree.
static_assert(std::size(kShapes) == MAP_SHAPES, "a shape per mark kind");

// The shape of each kind of mark.
constexpr MapKindRow kKindRows[] = {
    {MAPKIND_NONE, MAP_NONE},      {MAPKIND_ARMY, MAP_CROSS},  {MAPKIND_EXIT, MAP_BLOCK},
    {MAPKIND_SPARK, MAP_DOT},      {MAPKIND_ENERGY, MAP_PLUS}, {MAPKIND_AMMO, MAP_SMALL_RING},
    {MAPKIND_GUN, MAP_LARGE_RING},
};
static_assert(MapKind_RowsInOrder(kKindRows), "a shape for every kind of mark, in MapMarkKind order");
constexpr std::array<int, MAPKIND_KINDS> kKindShapes = MapKind_Marks(kKindRows);

constexpr std::array<int, 3> kMarkColours = {208, 209, 254};

// A 16.16 difference of wrapped world positions (1024 units), taken the short way round.
int32_t WrapDelta(int32_t a, int32_t b) {
    // The unsigned subtraction and mask reduce the difference to 0..1024 units; the upper half
    // then becomes negative. From 1023 to 1 gives 2 units, from 1 to 1023 gives -2, and exactly
    // 512 gives -512.
    const uint32_t d = (uint32_t(a) - uint32_t(b)) & 0x3FFFFFF;
    return d >= 0x2000000 ? int32_t(d) - 0x4000000 : int32_t(d);
}

} // namespace

void Map_StepZoom(int step) {
    if (step <= 0) {
        if (MapZoom > 0) {
            MapZoom--;
        }
        return;
    }
    if (MapZoom < MAP_ZOOM_LEVELS - 1) {
        MapZoom++;
    }
}

// The order of tests matters: the player is settled before the phase is looked at, so NO_PHASE
// does not hide the player's own mark.
int Map_ObjectShape(int isPlayer, int army, int playerArmy, int type, int phase, uint32_t tick) {
    if (army != playerArmy) {
        return MAP_NONE;
    }
    if (isPlayer) {
        // Bits 3 and 4 are both clear for the first 8 of every 32 ticks, so the mark is off for 8
        // and on for 24.
        return (tick & 0x18) != 0 ? MAP_TRIANGLE : MAP_NONE;
    }
    if (phase == NO_PHASE) {
        return MAP_NONE;
    }
    // A kind without a mark yields MAP_NONE, which Soft_ShowObjOnMap turns away. The lookup itself
    // is unchecked, so the kind must lie within the table.
    return kKindShapes[size_t(MapKind_Object(type))];
}

int Map_SoulShape(int type, int active, int noCollision) {
    return kKindShapes[size_t(MapKind_Soul(type, active, noCollision))];
}

int Map_MarkColour(int iconsColor) {
    return kMarkColours[size_t(iconsColor >= 0 && iconsColor < 3 ? iconsColor : 0)];
}

void Soft_ShowObjOnMap(const SoftScreen& s, int32_t m, const MapScene& scene, const MapMark& mark) {
    if (mark.shape < 0 || mark.shape >= MAP_SHAPES || m <= 0) {
        return;
    }
    const int64_t dx = WrapDelta(mark.x, scene.camX);
    const int64_t dy = WrapDelta(mark.y, scene.camY);
    const int64_t c = Cos(scene.camHeading & ANGLE_MASK);
    const int64_t sn = Sin(scene.camHeading & ANGLE_MASK);
    // Turns the offset into the camera's axes; the table's sines are 16.16, so the shift brings
    // the products back to 16.16 units.
    const int64_t forward = (dx * c + dy * sn) >> 16;
    const int64_t left = (dy * c - dx * sn) >> 16;
    const int64_t column = s.width / 2 - (left * s.width) / (int64_t(m) << 16);
    // The inverse of Soft_Map's row sum. With height 200 and m 770, a mark 231 units ahead lies
    // 231 * 800 / 2310 = 80 rows above row 150, at row 70.
    const int64_t row = (3 * s.height) / 4 - (forward * 4 * s.height) / (int64_t(3 * m) << 16);
    if (column <= 1 || column >= s.width - 2) {
        return;
    }
    const int rowsPer = s.tall ? 2 : 1;
    for (const int8_t* p = kShapes[mark.shape]; p[0] != kEnd;) {
        const int64_t y = row + int64_t(p[1]) * rowsPer;
        // Rows run downward, so a shape whose first row is above the screen is dropped whole,
        // while one crossing the bottom keeps the rows already drawn.
        if (y < 0 || y + rowsPer > s.height) {
            return;
        }
        int64_t x = column + p[0];
        p += 2;
        for (;;) {
            const int run = p[0];
            const int gap = p[1];
            p += 2;
            // The widest shapes reach 3 columns out: runs are kept on the screen's own row.
            const int64_t from = std::max<int64_t>(x, 0);
            const int64_t to = std::min<int64_t>(x + run, s.width);
            for (int k = 0; k < rowsPer && from < to; k++) {
                std::fill(s.pixels + (y + k) * s.width + from, s.pixels + (y + k) * s.width + to,
                          uint8_t(scene.markColour));
            }
            if (gap == 0) {
                break;
            }
            // From the start of one run to the start of the next: the cross's first row goes from
            // -2 by 1 + 3 to +2.
            x += run + gap;
        }
    }
}

void Soft_Map(const SoftScreen& s, const MapScene& scene) {
    if (s.pixels == nullptr || s.width <= 0 || s.height <= 0 || scene.land == nullptr ||
        scene.light == nullptr) {
        return;
    }
    // MapZoom can be set from outside, so the index is clamped here as well as in Map_StepZoom.
    const int64_t m = MapZoomWidth[std::clamp(MapZoom, 0, MAP_ZOOM_LEVELS - 1)];
    const int64_t c = Cos(scene.camHeading & ANGLE_MASK);
    const int64_t sn = Sin(scene.camHeading & ANGLE_MASK);
    const bool water = scene.water != nullptr && scene.waterLevel > 0 && !scene.underWater;
    const int64_t eyeRow = (3 * int64_t(s.height)) / 4;
    for (int sy = 0; sy < s.height; sy++) {
        // Units ahead of the camera (16.16): the screen's height spans three quarters of the width.
        const int64_t forward = ((eyeRow - sy) * 3 * m << 16) / (4 * int64_t(s.height));
        uint8_t* out = s.pixels + int64_t(sy) * s.width;
        for (int sx = 0; sx < s.width; sx++) {
            const int64_t right = ((int64_t(sx) - s.width / 2) * m << 16) / s.width;
            const int64_t wx = scene.camX + ((forward * c + right * sn) >> 16);
            const int64_t wy = scene.camY + ((forward * sn - right * c) >> 16);
            // The mask wraps positions beyond the world's edge, negative ones too, so the land
            // repeats without a seam.
            const int cx = int(wx >> 16) & LAND_MASK;
            const int cy = int(wy >> 16) & LAND_MASK;
            const size_t cell = size_t(cy) * LAND_SIDE + size_t(cx);
            const uint8_t code = scene.land[2 * cell];
            if (water && int64_t(code) * HEIGHT_CODE_STEP <= scene.waterLevel) {
                // Two texels to a cell, so the texture repeats every 64 cells; x selects the
                // texture's row and y the byte in it.
                out[sx] = scene.water[size_t((2 * cx) % 128) * 128 + size_t((2 * cy) % 128)];
                continue;
            }
            out[sx] = LtCoder[scene.light[cell] & (LT_ROWS - 1)][scene.land[2 * cell + 1]];
        }
    }
    for (const MapMark& mark : scene.marks) {
        Soft_ShowObjOnMap(s, int32_t(m), scene, mark);
    }
}

void Soft_DrawGunImage(int32_t x, int32_t lowered, const GunPicture* p, const SoftScreen& s,
                       const GunWindow& w) {
    if (p == nullptr || p->width <= 0 || p->height <= 0 || s.pixels == nullptr ||
        p->pixels.size() < size_t(p->width) * size_t(p->height) || lowered >= p->height) {
        return;
    }
    // The window is kept on the screen and the picture inside the window.
    const int64_t winLeft = std::max(w.left, 0);
    const int64_t winRight = std::min<int64_t>(int64_t(w.left) + w.width, s.width);
    const int64_t winTop = std::max(w.top, 0);
    const int64_t winBottom = std::min<int64_t>(int64_t(w.top) + w.height, s.height);
    // With a window of height 168 at top 0, a picture 100 high and lowered 20, the top is row 88
    // and the upper 80 picture rows show.
    const int64_t top = int64_t(w.top) + w.height - p->height + lowered;
    const int64_t left = int64_t(x) + p->offset;
    const int64_t firstCol = std::max(left, winLeft);
    const int64_t endCol = std::min(left + p->width, winRight);
    for (int64_t row = std::max(top, winTop); row < winBottom; row++) {
        const int64_t pictureRow = row - top;
        // A negative lowered lifts the picture off the window's bottom; the loop must then stop
        // before reading past its last row.
        if (pictureRow >= p->height) {
            break;
        }
        const uint8_t* src = p->pixels.data() + pictureRow * p->width;
        uint8_t* dst = s.pixels + row * s.width;
        for (int64_t col = firstCol; col < endCol; col++) {
            const uint8_t v = src[col - left];
            if (v != 0) {
                dst[col] = v;
            }
        }
    }
}
