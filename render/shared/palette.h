// Palettes: the median-cut palette builder, the colour cube, nearest colours and palette arithmetic.
#pragma once
#include "common/palcolours.h"

#include <array>
#include <cstdint>

using Palette = std::array<RGB, 256>;
static_assert(sizeof(Palette) == 768);

inline constexpr int PAL_MAX_COLORS = 3072; // the builder's colour list
inline constexpr int PAL_MAX_BOXES = 256;

// One box of the median cut: a contiguous range of the colour list and its bounds.
struct ColorBox {
    int32_t first = 0; // index of its first colour in the colour list
    int32_t count = 0; // number of colours
    uint8_t minR = 255, maxR = 0, minG = 255, maxG = 0, minB = 255, maxB = 0;
};

// The builder's single instance, open for tests and tools that inspect a build.
struct PaletteBuilder {
    std::array<uint8_t, 256> usage{}; // 0 free, 1 fixed, 2 reserved
    Palette* target = nullptr;
    std::array<RGB, PAL_MAX_COLORS> colors{};
    int nColors = 0;
    int nFree = 0;
    int nFixed = 0;
    std::array<ColorBox, PAL_MAX_BOXES> boxes{};
    int nBoxes = 0;
    RGB* saved = nullptr; // the list kept across tries of the tolerance search
};
extern PaletteBuilder PalBuilder;

// Palette builder: fill the usage table, init, add colours any number of times, build.
uint8_t* GetAddrOfPalUsageTbl();
void InitPaletteBuilder(Palette& palette);
void AddColorsToGlobalPal(const RGB* colors, int n);
void BuildPalette();
// The steps of BuildPalette.
int GenerateColorBoxes(int tolerance, int keepList);
void RecomputeBox(int box);
int FindBiggestBox_BySide(int& axis, int& side);
void SplitBox(int box, int axis);
// Marks (mark[i] = 1) the black colours and all but the last of equal colours.
void MarkDoubledAndBlackPalEntries(const RGB* colors, int n, uint8_t* mark);

// Colour cube: 64 cells of 256 bytes (count, indices, 0) for fast nearest-colour searches.
using ColorCube = std::array<std::array<uint8_t, 256>, 64>;
extern ColorCube CCube;
void BuildCCubeLists(const Palette& palette);
int GetNearestColorIndexByCCube(const Palette& palette, RGB color);
int GetNearestColorIndexByCCube(const Palette& palette, int r, int g, int b);
void BuildConvertPaletteCCube(const Palette& palette, const RGB* colors, int n, uint8_t* out);
// The nearest of palette[0..paletteCount-1] (the first of equally near ones), by a full scan; for
// a table, out[i] = base + the nearest index of colors[i] (a palette of at most 256 entries).
int GetNearestColorIndex(const RGB* palette, int paletteCount, RGB color);
void BuildConvertPalette(const RGB* palette, int paletteCount, const RGB* colors, int colorCount, int base,
                         uint8_t* out);
// The same table in two steps, for many tables against one palette: the palette's entries put in
// order once, then any number of tables of colours looked up in it. The order keeps a pointer to
// the palette, which must outlive it unchanged.
struct PaletteOrder {
    const RGB* palette = nullptr;
    std::array<uint32_t, 256> bySum{}; // (component sum << 8 | index), increasing
    int32_t count = 0;                 // entries in bySum: the first of each colour only
};
void PaletteOrder_Build(PaletteOrder& order, const RGB* palette, int paletteCount);
void PaletteOrder_Convert(const PaletteOrder& order, const RGB* colors, int colorCount, int base,
                          uint8_t* out);

// Palette arithmetic over n colours.
void MulPalette(RGB* palette, double factor, int n);
void MulPalette(RGB* dst, const RGB* src, double factor, int n);
void BlendPalette(RGB* dst, const RGB* src, RGB color, double weight, int n);
void MixPalettes(RGB* dst, const RGB* a, const RGB* b, double weight, int n);
void ConvertPaletteToBW(const Palette& src, Palette& dst);
void ExpandColorLine(const RGB* keys, int nKeys, RGB* out, int nOut);
void FillByInterpolatedColors(RGB* from, RGB* to);
