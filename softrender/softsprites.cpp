// Software sprites, rain splashes and rain marks on the water.
#include "softrender/softsprites.h"

#include "common/bytes.h"
#include "render/shared/view.h"
#include "world/core/camera.h"
#include "world/core/land.h"
#include "world/core/targeting.h"

#include <algorithm>
#include <array>

// Projects a picture into the view, clips it and hands one span per visible row to a drawer chosen
// by fog, translucency and mirroring; the caller fills SoftSprView and SoftSprObject first. Rain
// is handled apart: a splash tints a few pixels where a drop has just gone behind the ground.
// Water marks go through three steps in order: Soft_ListRainMarks lists texels,
// Soft_MarkRainOnWater saves and overwrites them, and Soft_UnmarkRainOnWater restores them. The
// list must not be rebuilt between marking and unmarking, as the saved texels are matched to it by
// position.
SoftSpriteView SoftSprView{};
SoftSpriteObject SoftSprObject{};

namespace {

using Wide = __int128;

// One slot per view row, hence the view height check in Soft_DrawSprite. The records returned by
// Soft_LastSprite point here and are overwritten by the next sprite.
std::array<SpanRec, SCR_ROWS_MAX> g_spans;
SoftSpriteResult g_last{};

// (a x b + 0x7FFF0000) >> 32 with a, b in 16.16 and b already multiplied by a whole count: the
// projected size, rounded; clamped so that huge close-ups stay countable.
int64_t ProjectedSize(int64_t perUnit, int64_t units) {
    // The added term is slightly under half, so exactly 1.5 pixels gives 1. The product needs 128
    // bits because both factors may be large.
    const Wide v = (Wide(perUnit) * units + 0x7FFF0000) >> 32;
    return v > Wide(INT32_MAX) ? INT32_MAX : int64_t(v);
}

int64_t Shift32(int64_t perUnit, int64_t units) {
    // Unlike ProjectedSize this rounds down, also below zero: -0.25 becomes -1.
    const Wide v = (Wide(perUnit) * units) >> 32;
    return std::clamp<Wide>(v, -Wide(INT32_MAX), Wide(INT32_MAX));
}

uint32_t SwapHalves(uint32_t v) {
    // Puts the whole source column in the low half and the fraction in the high half: 0x00038000
    // (3.5) becomes 0x80000003.
    return (v << 16) | (v >> 16);
}

// The first k >= 0 with start + k x step >= limit (step > 0).
int64_t FirstAtLeast(int64_t start, int64_t step, int64_t limit) {
    if (start >= limit) {
        return 0;
    }
    // Division rounded up: start 5, step 10, limit 30 gives 3, since 25 falls short and 35 does
    // not.
    return (limit - start + step - 1) / step;
}

using Drawer = void (*)(int, const SpanRec*, uint32_t);
// [fog][translucent][mirrored]
constexpr Drawer kDrawers[2][2][2] = {
    {{Soft_DrawSpansOp, Soft_DrawSpansOpRev}, {Soft_DrawSpansTr, Soft_DrawSpansTrRev}},
    {{Soft_DrawSpansOpFog, Soft_DrawSpansOpFogRev}, {Soft_DrawSpansTrFog, Soft_DrawSpansTrFogRev}},
};

bool PictureUsable(const SoftPicture* p) {
    return p != nullptr && p->width > 0 && p->width <= SOFT_PIC_WIDTH_MAX && p->height > 0 &&
           p->height <= SOFT_PIC_HEIGHT_MAX && p->packed.size() >= size_t(p->height) * 4;
}

} // namespace

const SoftSpriteResult& Soft_LastSprite() {
    return g_last;
}

void Soft_DrawSprite(int translucent) {
    g_last = SoftSpriteResult{};
    const SoftSpriteView& v = SoftSprView;
    const SoftSpriteObject& o = SoftSprObject;
    const SoftPicture* p = o.picture;
    if (!PictureUsable(p) || v.rows == nullptr || v.width <= 0 || v.height <= 0 || v.height > SCR_ROWS_MAX ||
        o.z <= 0 || o.scale <= 0 || v.hSpread <= 0 || v.vSpread <= 0) {
        return;
    }
    const int64_t W = p->width;
    const int64_t H = p->height;
    const int depth = DepthCodeOf(o.z);

    // Pixels per world unit across and down at this depth, 16.16.
    const int64_t zx = std::max<int64_t>((int64_t(o.z) * v.hSpread) >> 16, 1);
    // A tiny depth times the spread could shift down to 0; the floor of 1 keeps the divisions
    // below valid.
    const int64_t zy = std::max<int64_t>((int64_t(o.z) * v.vSpread) >> 16, 1);
    // At depth 10 with a spread of 2.0 the view is 20 units wide, so 640 pixels give 32 per unit.
    const int64_t px = (int64_t(v.width) << 32) / zx;
    const int64_t py = (int64_t(v.height) << 32) / zy;

    const int64_t n = ProjectedSize(px, int64_t(o.scale) * W);
    const int64_t m = ProjectedSize(py, int64_t(o.scale) * H);
    if (n <= 0 || m <= 0) {
        return;
    }
    const int64_t anchorX = (int64_t(o.scale) * W * p->anchorX) >> 16;
    const int64_t anchorY = (int64_t(o.scale) * H * p->anchorY) >> 16;
    const int64_t lookDrop = (int64_t(o.z) * v.pitchTan) >> 16;
    // x counts to the left, so it is subtracted. Mirroring negates the anchor and makes c0 the
    // right end, from which columns run leftward.
    int64_t c0 = v.width / 2 - Shift32(px, (o.mirror ? -anchorX : anchorX) + o.x);
    int64_t r0 = v.height / 2 - Shift32(py, anchorY + o.y - lookDrop);

    // Samples at pixel centres: 64 source columns over 128 pixels step by 0.5 from 0.25. A single
    // pixel takes the middle column with step 0.
    const int64_t xStep = n == 1 ? 0 : (W << 16) / n;
    int64_t xStart = n == 1 ? (W / 2) << 16 : xStep / 2;
    const int64_t yStep = m == 1 ? 0 : (H << 16) / m;
    int64_t yPos = m == 1 ? (H / 2) << 16 : yStep / 2;

    // Rows.
    int64_t rows = m;
    if (r0 < 0) {
        // Rows above the view are skipped in the source as well, or the picture would slide down
        // instead of being cut.
        yPos += -r0 * yStep;
        rows += r0;
        r0 = 0;
    }
    rows = std::min<int64_t>(rows, v.height - r0);
    if (rows <= 0) {
        return;
    }
    // Columns: c0 is the first drawn column, the picture runs rightward (leftward when mirrored).
    int64_t cols = n;
    if (!o.mirror) {
        if (c0 < 0) {
            xStart += -c0 * xStep;
            cols += c0;
            c0 = 0;
        }
        cols = std::min<int64_t>(cols, v.width - c0);
    } else {
        if (c0 > v.width - 1) {
            xStart += (c0 - (v.width - 1)) * xStep;
            cols -= c0 - (v.width - 1);
            c0 = v.width - 1;
        }
        // A mirrored picture has only columns c0 down to 0 to fill; a c0 left of the view gives no
        // columns and ends the draw.
        cols = std::min<int64_t>(cols, c0 + 1);
    }
    if (cols <= 0) {
        return;
    }

    const uint8_t* packed = p->packed.data();
    int count = 0;
    for (int64_t i = 0; i < rows; i++, yPos += yStep) {
        const int64_t sourceRow = yPos >> 16;
        if (sourceRow >= H) {
            break;
        }
        const uint8_t* entry = packed + sourceRow * 4;
        // A row table entry is a 16-bit offset, the run length and its first column. The offset
        // stands for column 0, so the run's own bytes begin at offset + left.
        const uint32_t offset = GetU16(entry);
        const int64_t length = entry[2];
        const int64_t left = entry[3];
        // A run outside the packed data is skipped rather than read.
        if (length == 0 || uint64_t(offset + left + length) > p->packed.size()) {
            continue;
        }
        int64_t first = 0;
        int64_t last = cols - 1;
        // Every pixel shows the same source column here, so the row is drawn whole or not at all.
        // FirstAtLeast would divide by zero; the step also truncates to 0 in extreme enlargements.
        if (xStep == 0) {
            const int64_t c = xStart >> 16;
            if (c < left || c > left + length - 1) {
                continue;
            }
        } else {
            // For a run of columns 3..6 with step 0.5 from 0.25, pixel 6 samples 3.25 and pixel 13
            // samples 6.75, so first is 6 and last 13.
            first = FirstAtLeast(xStart, xStep, left << 16);
            last = std::min(last, FirstAtLeast(xStart, xStep, (left + length) << 16) - 1);
        }
        if (first > last) {
            continue;
        }
        const int64_t column = o.mirror ? c0 - first : c0 + first;
        SpanRec& s = g_spans[size_t(count++)];
        s.count = int32_t(last - first + 1);
        s.src = packed + offset;
        s.pos = SwapHalves(uint32_t(xStart + first * xStep));
        s.dst = v.rows[r0 + i] + 2 * column;
    }
    if (count == 0) {
        return;
    }
    const int fog = depth >= v.fogStart ? 1 : 0;
    // The drawers take no depth argument, so this must be set before the call.
    SoftSpriteDepth = uint8_t(depth);
    kDrawers[fog][translucent ? 1 : 0][o.mirror ? 1 : 0](count, g_spans.data(), uint32_t(xStep));
    g_last = SoftSpriteResult{count, uint32_t(xStep), depth, fog, g_spans.data()};
}

// ---- rain splashes ----

namespace {

constexpr int kSplashDepthLimit = 50;
constexpr int kSplashBottomRows = 4;

// Clips each pixel itself, since the splash pattern may reach past the view edges. Only the colour
// byte changes; the depth byte stays.
void Tint(const RainView& v, const RainDrop& drop, int x, int y) {
    if (x < 0 || x >= v.width || y < 0 || y >= v.height) {
        return;
    }
    uint8_t* pixel = v.rows[y] + 2 * x;
    pixel[0] = drop.depthCoderRow[drop.tintRow[pixel[0]]];
}

} // namespace

void Soft_RainSplash(const RainView& v, const RainDrop& drop) {
    const int d = drop.depthRow;
    const int x = drop.column;
    if (d >= kSplashDepthLimit || x < 0 || x >= v.width || drop.top < 0 || drop.top >= v.height) {
        return;
    }
    // Only a drop whose streak top is hidden has reached the ground.
    if (v.rows[drop.top][2 * x + 1] > d) {
        return;
    }
    const int start = drop.previousTop;
    // The previous top must lie higher up and still be in the open, so the drop became hidden on
    // the way between the two.
    if (start < 0 || start >= v.height || start >= drop.top || v.rows[start][2 * x + 1] <= d) {
        return;
    }
    const int end = std::min(drop.top, v.height);
    for (int y = start; y < end; y++) {
        // Looks for the surface exactly one depth level behind the drop; if the path holds none,
        // there is no splash.
        if (v.rows[y][2 * x + 1] != d + 1) {
            continue;
        }
        if (y >= v.height - kSplashBottomRows) {
            return;
        }
        // Five pixels form a small V, two rows deep, with its tip at the bottom.
        Tint(v, drop, x - 2, y);
        Tint(v, drop, x + 2, y);
        Tint(v, drop, x - 1, y + 1);
        Tint(v, drop, x + 1, y + 1);
        Tint(v, drop, x, y + 2);
        return;
    }
}

// ---- rain marks on the water ----

namespace {

std::array<uint16_t, RAIN_MARKS_MAX> g_marks;
std::array<uint8_t, RAIN_MARKS_MAX> g_saved;
int g_markCount;
int g_savedCount;
int g_markColour;
uint32_t g_startsSeen;

int Luminance(const RGB& c) {
    return (31 * c.R + 59 * c.G + 10 * c.B) / 100;
}

} // namespace

void Soft_ResetRainMarks() {
    g_markCount = 0;
    g_savedCount = 0;
    g_markColour = 0;
    // Counts the current rain as seen, so the mark colour is picked when the start count next
    // changes.
    g_startsSeen = Rain_State().starts;
}

std::span<const uint16_t> Soft_RainMarks() {
    return {g_marks.data(), size_t(g_markCount)};
}

int Soft_RainMarkColour() {
    return g_markColour;
}

void Soft_ListRainMarks() {
    g_markCount = 0;
    const RainState& r = Rain_State();
    // Under water the rain is not prepared at all, and the surface is seen from below.
    if (!r.enabled || WaterLevel <= 0 || CamUnderWater) {
        return;
    }
    const int32_t h = WaterLevel / HEIGHT_CODE_STEP;
    for (int cell = 0; cell < RAIN_MAP_CELLS; cell++) {
        const int value = r.map[cell];
        // Keeps heights up to 19 codes below the surface: with h = 100, values 81..99 pass.
        if (value == 0 || value <= h - 20 || value >= h) {
            continue;
        }
        const int c = cell % 64;
        const int row = cell / 64;
        // The 64-wide map repeats twice each way across the 128-wide texture: cell 65 (row 1,
        // column 1) marks texels 129, 193, 8385 and 8321.
        const int texels[4] = {row * 128 + c, row * 128 + c + 64, (row + 64) * 128 + c + 64,
                               (row + 64) * 128 + c};
        for (int t : texels) {
            g_marks[size_t(g_markCount++)] = uint16_t(t);
        }
    }
}

void Soft_MarkRainOnWater(std::span<uint8_t> tex, const Palette& main) {
    g_savedCount = 0;
    if (tex.size() < size_t(WATER_TEX_SIDE * WATER_TEX_SIDE)) {
        return;
    }
    // On a new rain the darkest colour the texture uses becomes the mark colour, the lowest index
    // winning a tie. No marks go on in this call, and the list is dropped.
    if (Rain_State().starts != g_startsSeen) {
        g_startsSeen = Rain_State().starts;
        std::array<bool, 256> used{};
        for (size_t i = 0; i < size_t(WATER_TEX_SIDE * WATER_TEX_SIDE); i++) {
            used[tex[i]] = true;
        }
        int best = -1;
        for (int c = 0; c < 256; c++) {
            if (used[size_t(c)] && (best < 0 || Luminance(main[size_t(c)]) < Luminance(main[size_t(best)]))) {
                best = c;
            }
        }
        g_markColour = best;
        g_markCount = 0;
        return;
    }
    for (int i = 0; i < g_markCount; i++) {
        g_saved[size_t(i)] = tex[g_marks[size_t(i)]];
        tex[g_marks[size_t(i)]] = uint8_t(g_markColour);
    }
    g_savedCount = g_markCount;
}

void Soft_UnmarkRainOnWater(std::span<uint8_t> tex) {
    if (tex.size() >= size_t(WATER_TEX_SIDE * WATER_TEX_SIDE)) {
        // Back in reverse order: a texel listed twice ends with its first saved value.
        for (int i = g_savedCount - 1; i >= 0; i--) {
            tex[g_marks[size_t(i)]] = g_saved[size_t(i)];
        }
    }
    g_savedCount = 0;
    // The list is used up too: another marking needs a fresh Soft_ListRainMarks first.
    g_markCount = 0;
}
