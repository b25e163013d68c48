// The loading mission's land: solid mask, height and colour maps, and their interleaving.
#include "shell/shared/misland.h"

#include "base/error.h"
#include "base/files.h"
#include "common/text.h"
#include "common/untraced.h"
#include "render/shared/coders.h"
#include "render/shared/landpal.h"
#include "render/shared/mispal.h"
#include "world/core/elemlist.h"
#include "world/core/environ.h"
#include "world/core/land.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include <emmintrin.h>

namespace {

constexpr int ROW = LAND_SIDE; // bytes of a plane's row
// Every row of the planes and the land map starts on this boundary (LandMap and the buffers here are
// aligned to it), so the row loops read and write it in aligned 16-byte blocks.
constexpr size_t kRowAlign = LAND_MAP_ALIGN;
static_assert(kRowAlign % 16 == 0 && ROW % kRowAlign == 0, "rows start on 16-byte boundaries");

// The colour plane of a load, kept beside the land map: with the colours out of it, the heights
// interleave in place (InterleavePlanes) without moving rows about.
alignas(kRowAlign) std::array<uint8_t, LAND_CELLS> g_colours;
// A conversion table for two colours at once: entry (second << 8 | first) holds both converted, the
// same way round. Half the look-ups of one colour at a time, for a million cells a load.
alignas(kRowAlign) std::array<uint16_t, 256 * 256> g_pairs;

// Sixteen bytes of a row (its place aligned to kRowAlign).
KUV_UNTRACED __m128i Load16(const uint8_t* p) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}

// Sixteen cells from sixteen heights and sixteen colours: height, colour, height, colour...
KUV_UNTRACED void PutCells(__m128i heights, __m128i colours, uint8_t* out) {
    _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(heights, colours));
    _mm_store_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi8(heights, colours));
}

// Rows of cells, sixteen a step in aligned blocks: the load of every mission goes through here a
// million cells at a time, and each block read or written costs the sanitizers one look at its
// shadow where a byte at a time would cost sixteen.
KUV_UNTRACED void InterleaveRow(const uint8_t* heights, const uint8_t* colours, uint8_t* out) {
    for (size_t x = 0; x < ROW; x += 16) {
        PutCells(Load16(heights + x), Load16(colours + x), out + 2 * x);
    }
}

// Colour 0 in every cell.
KUV_UNTRACED void SpreadRow(const uint8_t* heights, uint8_t* out) {
    for (size_t x = 0; x < ROW; x += 16) {
        PutCells(Load16(heights + x), _mm_setzero_si128(), out + 2 * x);
    }
}

// Each colour taken through the pair table, two at a time (written out: the sanitizer build
// inlines no helper here).
KUV_UNTRACED void InterleaveRowConverted(const uint8_t* heights, const uint8_t* colours, uint8_t* out) {
    const uint16_t* pairs = g_pairs.data();
    for (size_t x = 0; x < ROW; x += 16) {
        const __m128i c = Load16(colours + x);
        const uint64_t low = uint64_t(_mm_cvtsi128_si64(c));
        const uint64_t high = uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(c, c)));
        const uint64_t lowConverted =
            uint64_t(pairs[low & 0xFFFF]) | uint64_t(pairs[(low >> 16) & 0xFFFF]) << 16 |
            uint64_t(pairs[(low >> 32) & 0xFFFF]) << 32 | uint64_t(pairs[low >> 48]) << 48;
        const uint64_t highConverted =
            uint64_t(pairs[high & 0xFFFF]) | uint64_t(pairs[(high >> 16) & 0xFFFF]) << 16 |
            uint64_t(pairs[(high >> 32) & 0xFFFF]) << 32 | uint64_t(pairs[high >> 48]) << 48;
        PutCells(Load16(heights + x), _mm_set_epi64x(int64_t(highConverted), int64_t(lowConverted)),
                 out + 2 * x);
    }
}

// The pair table of a conversion: each row of 256 entries is the converted firsts in the low
// bytes (made once) with the row's converted second in the high bytes, four entries a word.
KUV_UNTRACED void BuildPairs(const CoderRow& convert) {
    const uint8_t* to = convert.data();
    std::array<uint64_t, 64> firsts;
    uint64_t* first = firsts.data();
    for (size_t k = 0; k < firsts.size(); k++) {
        first[k] = uint64_t(to[4 * k]) | uint64_t(to[4 * k + 1]) << 16 | uint64_t(to[4 * k + 2]) << 32 |
                   uint64_t(to[4 * k + 3]) << 48;
    }
    for (size_t second = 0; second < 256; second++) {
        const uint64_t high = uint64_t(to[second]) * 0x0100010001000100ull;
        uint16_t* row = std::assume_aligned<8>(g_pairs.data() + second * 256);
        for (size_t k = 0; k < firsts.size(); k++) {
            const uint64_t four = first[k] | high;
            std::memcpy(row + 4 * k, &four, sizeof four);
        }
    }
}

enum class RowColours { Plain, Converted, None };

void InterleaveOne(const uint8_t* heights, const uint8_t* colours, RowColours how, uint8_t* out) {
    switch (how) {
    case RowColours::Plain:
        InterleaveRow(heights, colours, out);
        return;
    case RowColours::Converted:
        InterleaveRowConverted(heights, colours, out);
        return;
    case RowColours::None:
        SpreadRow(heights, out);
        return;
    }
}

// Turns the height plane into cells with the colours of g_colours (taken as they are, through the
// pair table, or none: 0). From the last row back, row y's cells (bytes 2048y..) cover height rows
// 2y and 2y + 1, already used for y > 0; row 0's cells cover its own heights, copied aside first.
void InterleavePlanes(RowColours how) {
    for (int y = LAND_SIDE - 1; y > 0; y--) {
        InterleaveOne(LandHeightPlane() + size_t(y) * ROW, g_colours.data() + size_t(y) * ROW, how,
                      LandMap.data() + size_t(y) * 2 * ROW);
    }
    alignas(kRowAlign) std::array<uint8_t, ROW> first;
    std::memcpy(first.data(), LandHeightPlane(), ROW);
    InterleaveOne(first.data(), g_colours.data(), how, LandMap.data());
}

// The n-th value of [Maps] "Colors" (its count was checked when the palette kind was set).
const char* ColorsValue(int n) {
    return GetParam(MissionElement("[Maps]", "Colors"), n);
}

} // namespace

void LoadSolidMap() {
    const char* solids = MissionText("[Maps]", "Solids");
    if (StrIEq(solids, "AllSoft") || StrIEq(solids, "Empty")) {
        LandSoftizeAll();
    } else if (StrIEq(solids, "AllHard")) {
        LandSolidizeAll();
    } else {
        ReadDataFromFile(BuildFileName("%s.sol", solids), LandSolid.data(), 0, uint32_t(LandSolid.size()));
    }
}

void LoadHeightMap() {
    ReadDataFromFile(BuildFileName("%s.pip", MissionText("[Maps]", "Heights")), LandHeightPlane(), 8,
                     LAND_CELLS);
}

void LoadColourMap() {
    if (MisPaletteKind != PALKIND_PROCEDURAL) {
        Palette pal;
        ReadData2FromFile(BuildFileName("%s.pip", ColorsValue(0)), 8, g_colours.data(), LAND_CELLS,
                          pal.data(), sizeof pal);
        BuildConvertPalette(MisPalette, pal, 256);
        BuildPairs(ConvertPal);
        InterleavePlanes(RowColours::Converted);
        LandProcedural = 0;
        return;
    }
    // the colours are computed below; until then they are 0, so nothing of an earlier mission shows
    InterleavePlanes(RowColours::None);
    CMap_BuildCoder_SumHC2PI(MisPalette.data());
    ReadDataFromFile(BuildFileName("pattern\\%s.pip", ColorsValue(1)), CMap_GetAddrOfNoiseMap(), 8,
                     128 * 128);
    CMap_BuildNoiseHMap(CMap_GetAddrOfNoiseMap(), ParamToInt(ColorsValue(2)));
    CMap_ColorizeAllLand();
    LandProcedural = 1;
}

void InterleaveMaps() {
    std::memcpy(g_colours.data(), LandColorPlane(), LAND_CELLS);
    InterleavePlanes(RowColours::Plain);
}
