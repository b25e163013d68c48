// The packed routines of KuvMMX's landscape: cell sampling, colour blending, light and fog, the
// expansion of slice records to columns, column preparation, vertical colour ramps, the conversion
// of true-colour columns to palette pixels, column fills and view-row packing. Each has a plain
// reference form and a packed form that gives the same bytes; the landscape calls whichever table
// is in force, and the tables and tests compare the two.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// One sample of a slice: its screen column, view row, colour 0x00RRGGBB (bits 25..30 carry the
// light code while the record is built) and its light-and-fog multipliers (blue, green, red in
// 1/128, fourth byte 0).
struct LandRecord {
    int32_t column;
    int32_t row;
    uint32_t colour;
    uint32_t mult;
};
static_assert(sizeof(LandRecord) == 16, "records step 16 bytes");

// A vertical colour ramp in the column buffer: the top and bottom pixels (colour and depth byte),
// the ramp length d and the pixels drawn, and the first pixel's offset in the buffer.
struct GouraudSpan {
    uint32_t top;
    uint32_t bottom;
    int32_t d;
    int32_t count;
    uint32_t offset;
};

inline constexpr int MMX_RECIP_ENTRIES = 1280;
// Ramps and runs use 1/i from the 16-bit table up to this length, 8/i (scaled back) beyond.
inline constexpr int MMX_RECIP_SHORT = 16;
// A column's fill this many rows or more is drawn as eight ramps (or flat), not one.
inline constexpr int MMX_RAMP_PIECES = 64;
// Ramps this short are drawn as the columns rise, without being listed.
inline constexpr int MMX_SHORT_RAMP = 16;

// Built once by MMX_Init: 16-bit reciprocals 0x10000 / i (entries 0, 1, 2: 0, all ones, 0x7FFF),
// 0x80000 / i from 17 on, and per byte value i the spread (i << 24) | (i << 8) and four copies.
struct MMXTableSet {
    std::array<uint16_t, MMX_RECIP_ENTRIES> recip{};
    std::array<uint16_t, MMX_RECIP_ENTRIES> recip8{};
    std::array<uint32_t, 256> byteSpread{};
    std::array<uint32_t, 256> byteQuad{};
};
extern MMXTableSet MMXTables;
void MMX_BuildTables();

// The per-channel step of a ramp of length len between two channel values given as
// (to - from) << 7: what the packed multiply gives, 8.7 fixed point.
int32_t MMX_ChannelStep(int32_t diff7, int32_t len);

// How a pair of buffer columns becomes view pixels: one pixel, two across, or a 2 x 2 block.
enum : int32_t { MMX_CONVERT_1X1 = 0, MMX_CONVERT_2X1 = 1, MMX_CONVERT_2X2 = 2 };

struct MMXRoutines {
    // n cell indices of a level of side 1 << sideLog2 at (x + i dx, y + i dy), 16.16 cell units.
    void (*SampleCells)(uint32_t* cells, int n, uint32_t x, uint32_t y, int32_t dx, int32_t dy, int sideLog2);
    // out[i] = a[i] + ((b[i] - a[i]) x f[i]) >> 15 per byte, f 0..32767.
    void (*BlendCells)(uint32_t* out, const uint32_t* a, const uint32_t* b, const uint16_t* f, int n);
    // Each record's colour := per channel min(255, colour x multiplier / 128 + fog).
    void (*LightAndFog)(LandRecord* records, int n, uint32_t fog);
    // Rows and colours of columns 0 .. columns - 1 from records in column order: each record's own
    // column, the mean between two records one column apart, linear runs across longer gaps.
    void (*ExpandRecords)(const LandRecord* records, int n, int32_t* rows, uint32_t* colours, int columns);
    // Per column: the row saturated to 16 bits and the colour with the slice in its depth byte. Which
    // columns rise is RiseColumns' to find.
    void (*PrepareColumns)(const int32_t* rows, const uint32_t* colours, int16_t* curRows,
                           uint32_t* curColours, int n, int slice);
    // Per column i < n whose row lies above its top (tops[i]), the row at 0 or below: one or two
    // pixels above the top take the column's colour (from buffer + columnTable[i] on); up to
    // MMX_SHORT_RAMP pixels, the previous row less than MMX_RAMP_PIECES below the row, take the ramp
    // DrawGouraudSpans draws from the colour to the previous colour (with the same room past it);
    // either way the row becomes the top. The other rising columns are listed in others, their count
    // returned.
    int (*RiseColumns)(const int16_t* rows, const uint32_t* colours, const int16_t* previousRows,
                       const uint32_t* previousColours, int16_t* tops, const int32_t* columnTable,
                       uint32_t* buffer, int32_t* others, int n);
    // The ramps into the column buffer, which goes on for at least 8 pixels past every ramp (the
    // frame's buffer has ten rows more than the screen): the packed forms may read and write back
    // what lies there.
    void (*DrawGouraudSpans)(const GouraudSpan* spans, int n, uint32_t* buffer);
    // Adjacent buffer columns to view pixels, column c from pixels + c x step and from its own top
    // (tops[c]; at rows or below: none of it) down to buffer row rows - 1, each with error diffusion
    // down the column starting anew at its top; view is the first column's pixel on view row 0 (pitch
    // bytes a view row). What lies above a column's top is left as it is. The 2 x 1 form exchanges a
    // row's two pixels where rows - row is odd, the 2 x 2 form on the lower of its two view rows.
    void (*ConvertColumns)(const uint32_t* pixels, int32_t step, const int16_t* tops, int columns, int rows,
                           uint8_t* view, ptrdiff_t pitch, int form);
    // bytes / 4 copies of the value.
    void (*FillColumn)(uint32_t* destination, uint32_t value, int bytes);
    // The colour bytes of count view pixels (count rounded down to a multiple of 8).
    void (*PackSpans)(int count, const uint8_t* source, uint8_t* destination);
};
inline constexpr int MMX_ROUTINES = 10;
static_assert(sizeof(MMXRoutines) == MMX_ROUTINES * sizeof(void (*)()), "ten packed routines");

// The reference forms; the packed forms in SSE2 (the reference again where it is missing) and in
// AVX2, eight pixels or columns an instruction where the SSE2 forms take four.
extern const MMXRoutines MMXPlainRoutines;
extern const MMXRoutines MMXPackedRoutines;
extern const MMXRoutines MMXWideRoutines;
// The packed table this processor runs best: the AVX2 one where the processor has AVX2.
const MMXRoutines& MMX_PackedForThisProcessor();
// The table the landscape calls: the reference until MMX_Init finds the processor's support.
extern const MMXRoutines* MMXOps;

// The 15-bit index of a colour 0x00RRGGBB: the top five bits of red, green and blue.
inline uint32_t MMX_Index15(uint32_t c) {
    return ((c >> 9) & 0x7C00) | ((c >> 6) & 0x3E0) | ((c >> 3) & 0x1F);
}
// Per byte (a + b) >> 1.
inline uint32_t MMX_HalfWay(uint32_t a, uint32_t b) {
    return (a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu);
}
