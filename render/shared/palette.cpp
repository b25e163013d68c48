// Palettes: the median-cut palette builder, the colour cube, nearest colours and palette arithmetic.
#include "render/shared/palette.h"

#include "base/error.h"
#include "common/untraced.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <vector>

// Reduces many colours to a palette and finds the palette entries nearest to given colours.
// InitPaletteBuilder, AddColorsToGlobalPal and BuildPalette work in that order on the shared
// PalBuilder, whose list holds the fixed colours first and the candidates behind them. Nearest
// colours come from a full scan, from an order sorted by component sum that gives the same answer
// faster, or from the shared CCube, which must have been filled from the same palette. The
// arithmetic functions at the end keep no state.
PaletteBuilder PalBuilder;
ColorCube CCube;

namespace {

// The sum of the component differences runs from 0 to 765, which is why the searches start with a
// best distance of 766: the first entry compared is then accepted.
int Distance(RGB a, RGB b) {
    return std::abs(a.R - b.R) + std::abs(a.G - b.G) + std::abs(a.B - b.B);
}

int Sum(RGB c) {
    return c.R + c.G + c.B;
}

// The first entry of order whose sum is at least sum, or the end.
KUV_UNTRACED size_t FirstWithSumAtLeast(std::span<const uint32_t> order, int sum) {
    // With the index bits zero, the key is not above any entry of the same sum, so the search
    // stops at the first of them.
    const uint32_t key = uint32_t(sum) << 8;
    size_t lo = 0, hi = order.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (order[mid] < key) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// The nearest entry to color, the lowest index among equally near ones, given the entries as
// (sum << 8 | index) in increasing order. Two colours whose sums differ by g are at least g apart:
// the walk goes out from the colour's own sum, nearer sum first, until both ways exceed the best.
// A whole table runs it for every colour, and its branches follow only the colours' arithmetic,
// always within the order: tracing them told a search nothing and took most of a table's time.
KUV_UNTRACED int NearestBySum(const RGB* palette, std::span<const uint32_t> order, RGB color) {
    constexpr int kPast = 1 << 20; // the gap beyond either end
    const int sum = Sum(color);
    size_t up = FirstWithSumAtLeast(order, sum);
    size_t down = up;
    int best = 0;
    int bestDistance = 766;
    for (;;) {
        // A side that has run out reports a gap larger than any distance. When both have run out
        // the loop ends, and an empty order gives 0.
        const int upGap = up < order.size() ? int(order[up] >> 8) - sum : kPast;
        const int downGap = down > 0 ? sum - int(order[down - 1] >> 8) : kPast;
        // The test is strict because an entry whose gap equals the best distance may still tie
        // with it and have a lower index. With sum 300 and best distance 10, entries with sums 290
        // and 310 are still examined.
        if (std::min(upGap, downGap) > bestDistance) {
            return best;
        }
        const uint32_t entry = upGap <= downGap ? order[up++] : order[--down];
        const int idx = int(entry & 0xFF);
        const int d = Distance(palette[idx], color);
        if (d < bestDistance || (d == bestDistance && idx < best)) {
            best = idx;
            bestDistance = d;
        }
    }
}

uint8_t Component(RGB c, int axis) {
    return axis == 0 ? c.R : (axis == 1 ? c.G : c.B);
}

// Cell coordinate of a component value, by v >> 4.
constexpr uint8_t kCubeMap[16] = {0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3};
// The overlapping component ranges of the four cells of an axis.
constexpr int kCellLo[4] = {0, 48, 80, 128};
// A cell lists more than the values that look it up, so that neighbours across its border are
// found. Component 100 maps to cell 1, whose own values are 80..127 but whose list covers 48..175.
// These ranges and kCubeMap must be changed together.
constexpr int kCellHi[4] = {127, 175, 207, 255};

// Only the top is limited, so callers pass values that are not negative. They add 0.5 beforehand,
// which turns the truncation into rounding.
uint8_t ClampByte(double x) {
    return x >= 255.0 ? 255 : uint8_t(std::trunc(x));
}

} // namespace

// ---- palette builder ----

uint8_t* GetAddrOfPalUsageTbl() {
    return PalBuilder.usage.data();
}

// Counts the slots by usage and starts the list with the fixed colours, so that the first nFixed
// places belong to them. The palette is kept by pointer and must live until BuildPalette has
// written to it.
void InitPaletteBuilder(Palette& palette) {
    PaletteBuilder& b = PalBuilder;
    b.target = &palette;
    b.nColors = 0;
    b.nFree = 0;
    b.nFixed = 0;
    b.nBoxes = 0;
    for (int slot = 0; slot < 256; slot++) {
        switch (b.usage[slot]) {
        case 0:
            b.nFree++;
            break;
        case 1:
            b.nFixed++;
            b.colors[b.nColors++] = palette[slot];
            break;
        // A reserved slot is neither counted as free nor used as a colour, and BuildPalette leaves
        // its entry alone.
        case 2:
            break;
        default:
            InternalERROR("palusg");
        }
    }
    if (b.nFree == 0) {
        InternalERROR("No gen colors");
    }
}

void MarkDoubledAndBlackPalEntries(const RGB* colors, int n, uint8_t* mark) {
    for (int i = 0; i < n; i++) {
        mark[i] = colors[i] == RGB{} ? 1 : 0;
        // Looking only at later entries is what keeps the last of a group: for A, B, A the first A
        // is marked and the second stays.
        for (int j = i + 1; j < n && mark[i] == 0; j++) {
            if (colors[j] == colors[i]) {
                mark[i] = 1;
            }
        }
    }
}

void AddColorsToGlobalPal(const RGB* colors, int n) {
    if (n <= 0) {
        InternalERROR("Add colors <=0");
    }
    if (n > 256) {
        InternalERROR("Add colors >256");
    }
    PaletteBuilder& b = PalBuilder;
    uint8_t mark[256];
    MarkDoubledAndBlackPalEntries(colors, n, mark);
    const int before = b.nColors;
    for (int i = 0; i < n; i++) {
        if (mark[i]) {
            continue;
        }
        // Only the part of the list from before this call is searched, since repeats within the
        // call are already marked. That part includes the fixed colours, so a candidate equal to
        // one of them is dropped.
        if (std::find(b.colors.begin(), b.colors.begin() + before, colors[i]) != b.colors.begin() + before) {
            continue;
        }
        if (b.nColors >= PAL_MAX_COLORS) {
            InternalERROR("Global Pal OVER");
        }
        b.colors[b.nColors++] = colors[i];
    }
}

void RecomputeBox(int box) {
    PaletteBuilder& b = PalBuilder;
    ColorBox& x = b.boxes[box];
    // Starting from inverted bounds lets the first colour set both ends. A box without colours
    // keeps 255 .. 0, so users of the bounds check count first.
    x.minR = x.minG = x.minB = 255;
    x.maxR = x.maxG = x.maxB = 0;
    for (int i = x.first; i < x.first + x.count; i++) {
        const RGB c = b.colors[i];
        x.minR = std::min(x.minR, c.R);
        x.maxR = std::max(x.maxR, c.R);
        x.minG = std::min(x.minG, c.G);
        x.maxG = std::max(x.maxG, c.G);
        x.minB = std::min(x.minB, c.B);
        x.maxB = std::max(x.maxB, c.B);
    }
}

int FindBiggestBox_BySide(int& axis, int& side) {
    const PaletteBuilder& b = PalBuilder;
    int best = -1;
    int bestSide = 0;
    int bestAxis = 0;
    for (int k = 0; k < b.nBoxes; k++) {
        const ColorBox& x = b.boxes[k];
        // An empty box has no side: its bounds (255 .. 0) are not a span of colours.
        if (x.count <= 0) {
            continue;
        }
        const int sides[3] = {x.maxR - x.minR, x.maxG - x.minG, x.maxB - x.minB};
        for (int a = 0; a < 3; a++) {
            // The strict comparison keeps the earlier box, and within a box the order red, green,
            // blue, when sides are equal. A result of -1 means that no box holds two different
            // colours, so nothing is left to split.
            if (sides[a] > bestSide) {
                bestSide = sides[a];
                bestAxis = a;
                best = k;
            }
        }
    }
    axis = bestAxis;
    side = bestSide;
    return bestSide == 0 ? -1 : best;
}

// Divides a box at the middle of one axis, with the lower part staying in place and the upper part
// becoming a new box at the end. The bounds must be exact and the side at least 1; then neither
// part is empty. For 10..11 the middle is 10, which puts 10 in the lower part and 11 in the upper.
void SplitBox(int box, int axis) {
    PaletteBuilder& b = PalBuilder;
    const int fresh = b.nBoxes;
    b.boxes[fresh] = b.boxes[box];
    ColorBox& x = b.boxes[box];
    const uint8_t lo[3] = {x.minR, x.minG, x.minB};
    const uint8_t hi[3] = {x.maxR, x.maxG, x.maxB};
    const int mid = (lo[axis] + hi[axis]) >> 1;
    int i = x.first;
    int j = x.first + x.count;
    while (i < j) {
        if (Component(b.colors[i], axis) > mid) {
            // The colour swapped in from the end has not been tested yet, so i stays where it is.
            std::swap(b.colors[i], b.colors[j - 1]);
            j--;
        } else {
            i++;
        }
    }
    // The end is worked out before x.count is cut down, as the new box's count depends on the old
    // one.
    const int end = x.first + x.count;
    x.count = i - x.first;
    b.boxes[fresh].first = i;
    b.boxes[fresh].count = end - i;
    b.nBoxes++;
    RecomputeBox(box);
    RecomputeBox(fresh);
}

static void RemoveNearFixedColors(int tolerance) {
    PaletteBuilder& b = PalBuilder;
    // Each component may differ by half the tolerance: 10 removes candidates within 5 of a fixed
    // colour, while 0 and 1 remove only exact matches. The search's lowest value, -1, also halves
    // to 0.
    const int half = tolerance / 2;
    for (int f = 0; f < b.nFixed; f++) {
        const RGB F = b.colors[f];
        int i = b.nFixed;
        while (i < b.nColors) {
            const RGB C = b.colors[i];
            const bool near =
                std::abs(C.R - F.R) <= half && std::abs(C.G - F.G) <= half && std::abs(C.B - F.B) <= half;
            if (near) {
                // The last candidate fills the gap, so the order of the list is not kept, and the
                // moved colour is tested before i advances.
                b.colors[i] = b.colors[--b.nColors];
            } else {
                i++;
            }
        }
    }
}

// Makes one trial cut: drops the candidates near fixed colours, splits the rest until there is a
// box for each free slot or nothing more to split, and returns the longest side left. That side
// tells BuildPalette how coarse the result is for this tolerance.
int GenerateColorBoxes(int tolerance, int keepList) {
    PaletteBuilder& b = PalBuilder;
    if (keepList) {
        // Removing, moving and splitting all disturb the list, so a trial that will be followed by
        // another needs this copy. b.saved must point to room for the whole list.
        std::memcpy(b.saved, b.colors.data(), size_t(b.nColors) * sizeof(RGB));
    }
    const int count = b.nColors;
    RemoveNearFixedColors(tolerance);
    // The fixed slots keep their own colours: only the others are cut into boxes.
    std::memmove(b.colors.data(), b.colors.data() + b.nFixed, size_t(b.nColors - b.nFixed) * sizeof(RGB));
    b.nColors -= b.nFixed;
    b.boxes[0] = ColorBox{};
    b.boxes[0].count = b.nColors;
    b.nBoxes = 1;
    RecomputeBox(0);
    int axis = 0;
    int side = 0;
    while (b.nBoxes < b.nFree) {
        const int box = FindBiggestBox_BySide(axis, side);
        if (box < 0) {
            break;
        }
        SplitBox(box, axis);
    }
    // The side is measured again because the value from the loop was taken before the last split.
    FindBiggestBox_BySide(axis, side);
    b.nColors = count;
    if (keepList) {
        std::memcpy(b.colors.data(), b.saved, size_t(count) * sizeof(RGB));
    }
    return side;
}

// Searches by halving for the tolerance at which the longest box side stops exceeding it, then
// cuts once more with that value and writes the box centres to the free slots. The list is not
// restored after the last cut, so another build has to start from InitPaletteBuilder.
void BuildPalette() {
    PaletteBuilder& b = PalBuilder;
    std::vector<RGB> saved;
    try {
        saved.resize(PAL_MAX_COLORS);
    } catch (const std::bad_alloc&) {
        NoMemoryERROR("SavedColors");
    }
    b.saved = saved.data();
    int lo = -1;
    int hi = 256;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        // A side longer than the tolerance means the boxes are still coarser than the distance
        // kept from fixed colours, so a larger tolerance is tried. The first try is 127; a longest
        // side of 40 there lowers hi to 127, and the next try is 63.
        if (mid < GenerateColorBoxes(mid, 1)) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    // The last trial may have used another tolerance than lo, so the boxes are made again. No
    // later pass needs the list, hence no copy.
    GenerateColorBoxes(lo, 0);
    // The vector's memory goes away on return, so the pointer must not outlast it.
    b.saved = nullptr;
    int k = 0;
    for (int slot = 0; slot < 256; slot++) {
        if (b.usage[slot] != 0) {
            continue;
        }
        RGB c{};
        // An empty box (nothing was added) gives black like a slot without a box.
        if (k < b.nBoxes && b.boxes[k].count > 0) {
            const ColorBox& x = b.boxes[k];
            // The entry is the middle of the box's bounds, not the average of its colours, with
            // halves rounded up: 10..13 gives 12.
            c = RGB{uint8_t((x.minR + x.maxR + 1) >> 1), uint8_t((x.minG + x.maxG + 1) >> 1),
                    uint8_t((x.minB + x.maxB + 1) >> 1)};
        }
        // Counts free slots, including those without a box, so box k belongs to the k-th free
        // slot. There are never more boxes than free slots.
        k++;
        (*b.target)[slot] = c;
    }
}

// ---- colour cube ----

void BuildCCubeLists(const Palette& palette) {
    for (auto& cell : CCube) {
        cell[0] = 0;
    }
    // Entries 0 and 255 are left out of cube searches. The 254 others just fit a cell even if all
    // fall into it: the count at 0, indices at 1..254 and the closing 0 at 255.
    for (int idx = 1; idx <= 254; idx++) {
        const RGB c = palette[idx];
        for (int r = 0; r < 4; r++) {
            // The ranges overlap, so an entry may go into up to three cells per axis and 27 in
            // all. A red of 100 fits cells 0, 1 and 2.
            if (c.R < kCellLo[r] || c.R > kCellHi[r]) {
                continue;
            }
            for (int g = 0; g < 4; g++) {
                if (c.G < kCellLo[g] || c.G > kCellHi[g]) {
                    continue;
                }
                for (int bb = 0; bb < 4; bb++) {
                    if (c.B < kCellLo[bb] || c.B > kCellHi[bb]) {
                        continue;
                    }
                    auto& cell = CCube[16 * r + 4 * g + bb];
                    cell[1 + cell[0]++] = uint8_t(idx);
                }
            }
        }
    }
    for (auto& cell : CCube) {
        cell[1 + cell[0]] = 0;
    }
}

int GetNearestColorIndexByCCube(const Palette& palette, RGB color) {
    const auto& cell =
        CCube[16 * kCubeMap[color.R >> 4] + 4 * kCubeMap[color.G >> 4] + kCubeMap[color.B >> 4]];
    int best = 0;
    int bestDistance = 766;
    // With no entry listed for this part of the cube, the search goes over the palette itself,
    // again without 0 and 255.
    if (cell[0] == 0) {
        for (int idx = 1; idx <= 254; idx++) {
            const int d = Distance(palette[idx], color);
            if (d < bestDistance) {
                best = idx;
                bestDistance = d;
            }
        }
        return best;
    }
    // Only the cell's list is compared, so speed is gained at the cost of exactness. Red 79 looks
    // in cell 0, which ends at 127: an entry of red 10 at distance 69 is found there, while one of
    // red 128 at distance 49 is not listed.
    for (int k = 1; k <= cell[0]; k++) {
        const int d = Distance(palette[cell[k]], color);
        if (d < bestDistance) {
            best = cell[k];
            bestDistance = d;
        }
    }
    return best;
}

// Clamping lets callers pass the raw results of colour arithmetic: 300 is looked up as 255 and -5
// as 0.
int GetNearestColorIndexByCCube(const Palette& palette, int r, int g, int b) {
    return GetNearestColorIndexByCCube(
        palette,
        RGB{uint8_t(std::clamp(r, 0, 255)), uint8_t(std::clamp(g, 0, 255)), uint8_t(std::clamp(b, 0, 255))});
}

void BuildConvertPaletteCCube(const Palette& palette, const RGB* colors, int n, uint8_t* out) {
    for (int i = 0; i < n; i++) {
        out[i] = uint8_t(GetNearestColorIndexByCCube(palette, colors[i]));
    }
}

int GetNearestColorIndex(const RGB* palette, int paletteCount, RGB color) {
    int best = 0;
    int bestDistance = 766;
    for (int idx = 0; idx < paletteCount; idx++) {
        const int d = Distance(palette[idx], color);
        if (d < bestDistance) {
            best = idx;
            bestDistance = d;
        }
    }
    return best;
}

void PaletteOrder_Build(PaletteOrder& order, const RGB* palette, int paletteCount) {
    // A whole table costs a full scan per colour; the entries in order of their component sums cut
    // it to a few near the colour's own sum, for the same answer. Of equal entries only the first
    // can be the answer, so the others are left out of the order.
    const int count = std::clamp(paletteCount, 0, 256);
    std::array<uint64_t, 256> byColour{};
    for (int idx = 0; idx < count; idx++) {
        const RGB c = palette[idx];
        // The key sorts by sum, then colour, then index, which puts equal colours side by side
        // with their lowest index first.
        byColour[size_t(idx)] = uint64_t(Sum(c)) << 32 | uint64_t(c.R) << 24 | uint64_t(c.G) << 16 |
                                uint64_t(c.B) << 8 | uint64_t(idx);
    }
    std::sort(byColour.begin(), byColour.begin() + count);
    order.palette = palette;
    order.count = 0;
    for (int k = 0; k < count; k++) {
        const uint64_t key = byColour[size_t(k)];
        // Shifting out the index compares sum and colour only, so a repeat of the previous colour
        // is skipped.
        if (k == 0 || (key >> 8) != (byColour[size_t(k - 1)] >> 8)) {
            // Entry 5 with colour (1, 2, 3) is stored as 6 << 8 | 5. Entries of one sum stand in
            // colour order, not index order; the search needs only the sums to rise, and
            // NearestBySum settles ties by index itself.
            order.bySum[size_t(order.count++)] = uint32_t(key >> 32) << 8 | uint32_t(key & 0xFF);
        }
    }
}

// A table's colours repeat (a darkened or tinted palette turns many entries into one colour), so
// the answers of a table are kept by colour, the last one of each hash. Its branches follow the
// colours alone, as NearestBySum's do.
KUV_UNTRACED void PaletteOrder_Convert(const PaletteOrder& order, const RGB* colors, int colorCount, int base,
                                       uint8_t* out) {
    const std::span<const uint32_t> bySum(order.bySum.data(), size_t(order.count));
    std::array<uint32_t, 256> seenColour{}; // colour as 0xRRGGBB + 1, 0 none
    std::array<uint8_t, 256> seenNearest{};
    for (int i = 0; i < colorCount; i++) {
        const RGB c = colors[i];
        const uint32_t colour = uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | uint32_t(c.B);
        // The multiplication spreads the colour over 32 bits, and the top eight choose one of the
        // 256 slots. Two colours that meet in a slot replace each other, which costs a new search
        // but does not change the answer.
        const size_t slot = (colour * 0x9E3779B1u) >> 24;
        // Storing the colour plus 1 lets black, kept as 1, differ from an empty slot.
        if (seenColour[slot] != colour + 1) {
            seenColour[slot] = colour + 1;
            seenNearest[slot] = uint8_t(NearestBySum(order.palette, bySum, c));
        }
        // The sum is cut to a byte, so base plus the largest index has to stay within 255.
        out[i] = uint8_t(base + seenNearest[slot]);
    }
}

void BuildConvertPalette(const RGB* palette, int paletteCount, const RGB* colors, int colorCount, int base,
                         uint8_t* out) {
    PaletteOrder order;
    PaletteOrder_Build(order, palette, paletteCount);
    PaletteOrder_Convert(order, colors, colorCount, base, out);
}

// ---- palette arithmetic ----

void MulPalette(RGB* dst, const RGB* src, double factor, int n) {
    if (n <= 0) {
        return;
    }
    if (factor <= 0) {
        std::memset(static_cast<void*>(dst), 0, size_t(n) * sizeof(RGB));
        return;
    }
    // A factor of 1 is a plain copy, and memmove permits dst and src to be the same array, as the
    // in-place version passes them.
    if (factor == 1.0) {
        std::memmove(static_cast<void*>(dst), src, size_t(n) * sizeof(RGB));
        return;
    }
    for (int i = 0; i < n; i++) {
        const RGB s = src[i];
        // Rounds to nearest and stops at 255: 101 at 0.75 gives 76.25 and is stored as 76, while
        // 200 at 1.5 gives 255.
        dst[i] =
            RGB{ClampByte(s.R * factor + 0.5), ClampByte(s.G * factor + 0.5), ClampByte(s.B * factor + 0.5)};
    }
}

void MulPalette(RGB* palette, double factor, int n) {
    MulPalette(palette, palette, factor, n);
}

void BlendPalette(RGB* dst, const RGB* src, RGB color, double weight, int n) {
    if (n <= 0) {
        return;
    }
    if (weight <= 0) {
        std::memmove(static_cast<void*>(dst), src, size_t(n) * sizeof(RGB));
        return;
    }
    if (weight >= 1.0) {
        std::fill(dst, dst + n, color);
        return;
    }
    // The weight is the share of the single colour: 100 blended towards 200 at 0.25 gives 75 + 50
    // = 125. The cases above handle weights outside 0..1, so neither share is negative here.
    const double keep = 1.0 - weight;
    for (int i = 0; i < n; i++) {
        const RGB s = src[i];
        dst[i] = RGB{ClampByte(keep * s.R + (weight * color.R + 0.5)),
                     ClampByte(keep * s.G + (weight * color.G + 0.5)),
                     ClampByte(keep * s.B + (weight * color.B + 0.5))};
    }
}

void MixPalettes(RGB* dst, const RGB* a, const RGB* b, double weight, int n) {
    if (n <= 0) {
        return;
    }
    if (weight <= 0) {
        std::memmove(static_cast<void*>(dst), b, size_t(n) * sizeof(RGB));
        return;
    }
    if (weight >= 1.0) {
        std::memmove(static_cast<void*>(dst), a, size_t(n) * sizeof(RGB));
        return;
    }
    // The weight is the share of a, so 0 gives b and 1 gives a. An entry is computed in full
    // before it is stored, so dst may be either source.
    const double other = 1.0 - weight;
    for (int i = 0; i < n; i++) {
        dst[i] = RGB{ClampByte(weight * a[i].R + other * b[i].R + 0.5),
                     ClampByte(weight * a[i].G + other * b[i].G + 0.5),
                     ClampByte(weight * a[i].B + other * b[i].B + 0.5)};
    }
}

void ConvertPaletteToBW(const Palette& src, Palette& dst) {
    for (int i = 0; i < 256; i++) {
        const RGB c = src[i];
        // The weights 79, 151 and 26 add up to 256, so the shift brings the result back to 0..255
        // and white stays 255. Adding 128 rounds to nearest.
        const uint8_t grey = uint8_t((79 * c.R + 151 * c.G + 26 * c.B + 128) >> 8);
        dst[i] = RGB{grey, grey, grey};
    }
}

void FillByInterpolatedColors(RGB* from, RGB* to) {
    const int n = int(to - from) + 1;
    // Both ends are read before the loop, because its range k = 1..n-1 reaches `to` as well.
    const RGB f = *from;
    const RGB t = *to;
    for (int k = 1; k < n; k++) {
        from[k] =
            RGB{uint8_t(f.R + (k * (t.R - f.R) + n / 2) / n), uint8_t(f.G + (k * (t.G - f.G) + n / 2) / n),
                uint8_t(f.B + (k * (t.B - f.B) + n / 2) / n)};
    }
}

void ExpandColorLine(const RGB* keys, int nKeys, RGB* out, int nOut) {
    if (nKeys < 2 || nOut < 2 || nOut < nKeys) {
        InternalERROR("ExpandColorLine");
    }
    if (nKeys == nOut) {
        std::memmove(static_cast<void*>(out), keys, size_t(nKeys) * sizeof(RGB));
        return;
    }
    out[0] = keys[0];
    int previous = 0;
    for (int i = 1; i < nKeys; i++) {
        // Spreads the keys evenly with the last one at nOut - 1: three keys over nine entries land
        // at 0, 4 and 8. As nOut is larger than nKeys here, no two keys share a place.
        const int p = (i * (nOut - 1)) / (nKeys - 1);
        out[p] = keys[i];
        // The key must already stand at out[p], since the interpolation reads its far end from
        // there.
        FillByInterpolatedColors(&out[previous], &out[p]);
        previous = p;
    }
}
