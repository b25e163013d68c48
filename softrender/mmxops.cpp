// The reference forms of KuvMMX's packed landscape routines, one channel and one pixel at a time,
// and the reciprocal and byte tables both forms read.
#include "softrender/mmxops.h"

#include "softrender/softcoders.h"

#include <algorithm>

// Carries landscape slices from sampled cells to palette pixels, working on arrays the caller
// supplies. Lit records become one row and colour per column, and columns that rise above their
// current top are filled in a true-colour buffer, flat or as a ramp. The finished buffer is then
// dithered down each column into pairs of colour and depth bytes. Runs and ramps take their steps
// from the reciprocal tables, so MMX_BuildTables must come first: the tables start out zeroed and
// would give steps of zero.
MMXTableSet MMXTables;
const MMXRoutines* MMXOps = &MMXPlainRoutines;

void MMX_BuildTables() {
    MMXTables.recip[0] = 0;
    // 0x10000 / 1 does not fit in 16 bits, hence all ones. Read as signed this is -1, but the
    // callers here never ask MMX_ChannelStep for a length below 2.
    MMXTables.recip[1] = 0xFFFF;
    // 0x10000 / 2 is 0x8000, which a signed multiply would take as -32768 and so turn the ramp
    // round.
    MMXTables.recip[2] = 0x7FFF;
    for (int i = 3; i < MMX_RECIP_ENTRIES; i++) {
        MMXTables.recip[size_t(i)] = uint16_t(0x10000 / i);
    }
    for (int i = 0; i < MMX_RECIP_ENTRIES; i++) {
        // Entry 17 is 30840 and still positive as a signed 16-bit value; 0x80000 / 16 would be
        // 0x8000 and turn negative, so the table starts just past MMX_RECIP_SHORT.
        MMXTables.recip8[size_t(i)] = i > MMX_RECIP_SHORT ? uint16_t(0x80000 / i) : 0;
    }
    for (uint32_t i = 0; i < 256; i++) {
        MMXTables.byteSpread[i] = (i << 24) | (i << 8);
        MMXTables.byteQuad[i] = i * 0x01010101u;
    }
}

// A rise of 100 over 10 pixels is 12800 x 6553 >> 16 = 1279, just under 10 in 8.7. Both shifts
// round down, so falling ramps step slightly steeper than exact. len indexes the tables and must
// stay below MMX_RECIP_ENTRIES.
int32_t MMX_ChannelStep(int32_t diff7, int32_t len) {
    // The packed multiply keeps the high half of a signed 16 x 16 product.
    if (len <= MMX_RECIP_SHORT) {
        return (diff7 * int32_t(int16_t(MMXTables.recip[size_t(len)]))) >> 16;
    }
    // The eightfold reciprocal keeps three more bits for long ramps, and the last shift takes the
    // factor out again: a rise of 100 over 100 pixels gives 1023 >> 3 = 127.
    return ((diff7 * int32_t(int16_t(MMXTables.recip8[size_t(len)]))) >> 16) >> 3;
}

namespace {

inline uint32_t Byte(uint32_t v, int k) {
    return (v >> (8 * k)) & 255;
}

// A 16-bit lane's accumulator as the packed form leaves it: wrapped to 16 bits, shifted, saturated.
inline uint32_t AccByte(int32_t acc) {
    return uint32_t(std::clamp(int32_t(int16_t(acc)) >> 7, 0, 255));
}

inline uint32_t AddSaturated(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int k = 0; k < 4; k++) {
        out |= std::min(Byte(a, k) + Byte(b, k), 255u) << (8 * k);
    }
    return out;
}

void SampleCells(uint32_t* cells, int n, uint32_t x, uint32_t y, int32_t dx, int32_t dy, int sideLog2) {
    const uint32_t mask = (1u << sideLog2) - 1;
    for (int i = 0; i < n; i++) {
        // Unsigned products wrap modulo 2^32, and the masks below wrap the cell, so negative steps
        // and positions past the edge come round to the other side.
        const uint32_t px = x + uint32_t(i) * uint32_t(dx), py = y + uint32_t(i) * uint32_t(dy);
        cells[i] = (((py >> 16) & mask) << sideLog2) | ((px >> 16) & mask);
    }
}

void BlendCells(uint32_t* out, const uint32_t* a, const uint32_t* b, const uint16_t* f, int n) {
    for (int i = 0; i < n; i++) {
        uint32_t v = 0;
        for (int k = 0; k < 4; k++) {
            const int32_t from = int32_t(Byte(a[i], k)), to = int32_t(Byte(b[i], k));
            // The shift rounds down, so at f = 32767 a byte going from 0 to 255 ends at 254, while
            // one going from 255 to 0 does reach 0.
            v |= uint32_t(from + (((to - from) * int32_t(f[i])) >> 15)) << (8 * k);
        }
        out[i] = v;
    }
}

void LightAndFog(LandRecord* records, int n, uint32_t fog) {
    for (int i = 0; i < n; i++) {
        uint32_t v = 0;
        for (int k = 0; k < 4; k++) {
            // A multiplier of 128 leaves a channel as it is; 200 at 64 with fog 30 gives 130. The
            // fourth multiplier is 0, so the light code in the top byte goes and only the fog's
            // top byte remains.
            const uint32_t lit =
                ((Byte(records[i].colour, k) * Byte(records[i].mult, k)) >> 7) + Byte(fog, k);
            v |= std::min(lit, 255u) << (8 * k);
        }
        records[i].colour = v;
    }
}

// Columns a.column + 1 .. b.column - 1 (those on the view) on the line between two records.
void Run(const LandRecord& a, const LandRecord& b, int32_t* rows, uint32_t* colours, int columns) {
    const int32_t len = std::min(b.column - a.column, MMX_RECIP_ENTRIES - 1);
    const uint32_t rowStep = uint32_t(b.row - a.row) * MMXTables.recip[size_t(len)];
    // The added half rounds to the nearest row: from row 10 to 20 over 4 columns the step is 2.5,
    // giving 13, 15 and 18.
    const uint32_t rowAcc = (uint32_t(a.row) << 16) + 0x8000;
    std::array<int32_t, 4> step{}, acc{};
    for (int k = 0; k < 4; k++) {
        step[size_t(k)] =
            MMX_ChannelStep((int32_t(Byte(b.colour, k)) - int32_t(Byte(a.colour, k))) << 7, len);
        acc[size_t(k)] = int32_t(Byte(a.colour, k) << 7) + 64;
    }
    // Each value is computed from its distance j to the left record, so clipping at the view's
    // edge does not shift the run. With a.column = -5 it starts at j = 5, column 0.
    const int first = std::max(1, -a.column), end = std::min(len, columns - a.column);
    for (int j = first; j < end; j++) {
        rows[a.column + j] = int32_t(rowAcc + uint32_t(j) * rowStep) >> 16;
        uint32_t c = 0;
        for (int k = 0; k < 4; k++) {
            c |= AccByte(acc[size_t(k)] + j * step[size_t(k)]) << (8 * k);
        }
        colours[a.column + j] = c;
    }
}

void ExpandRecords(const LandRecord* records, int n, int32_t* rows, uint32_t* colours, int columns) {
    for (int k = 0; k < n; k++) {
        const LandRecord& b = records[k];
        if (k > 0) {
            const LandRecord& a = records[k - 1];
            const int32_t gap = b.column - a.column;
            const int32_t mid = a.column + 1;
            // Adjacent records need nothing between them, and a gap of 2 takes the plain mean, so
            // Run only sees lengths from 3 up.
            if (gap == 2 && mid >= 0 && mid < columns) {
                rows[mid] = (a.row + b.row) >> 1;
                colours[mid] = MMX_HalfWay(a.colour, b.colour);
            } else if (gap >= 3) {
                Run(a, b, rows, colours, columns);
            }
        }
        if (b.column >= 0 && b.column < columns) {
            rows[b.column] = b.row;
            colours[b.column] = b.colour;
        }
    }
}

void PrepareColumns(const int32_t* rows, const uint32_t* colours, int16_t* curRows, uint32_t* curColours,
                    int n, int slice) {
    for (int i = 0; i < n; i++) {
        curRows[i] = int16_t(std::clamp(rows[i], -32768, 32767));
        // The slice is ORed in, so the colour's top byte must already be 0 or the depth would be
        // wrong.
        curColours[i] = colours[i] | (uint32_t(slice) << 24);
    }
}

void DrawGouraudSpans(const GouraudSpan* spans, int n, uint32_t* buffer);

int RiseColumns(const int16_t* rows, const uint32_t* colours, const int16_t* previousRows,
                const uint32_t* previousColours, int16_t* tops, const int32_t* columnTable, uint32_t* buffer,
                int32_t* others, int n) {
    int listed = 0;
    for (int i = 0; i < n; i++) {
        // Rows count downwards, so a smaller row is higher on the screen; count covers the pixels
        // from row to just above the old top.
        const int32_t row = rows[i], top = tops[i], count = top - row, d = previousRows[i] - row;
        if (row >= top) {
            continue;
        }
        // For a negative row this offset may wrap, but both branches that use it require row >= 0.
        const uint32_t at = uint32_t(columnTable[i] + row);
        if (row >= 0 && count <= 2) {
            std::fill_n(buffer + at, count, colours[i]);
            tops[i] = int16_t(row);
            continue;
        }
        if (row >= 0 && count <= MMX_SHORT_RAMP && d < MMX_RAMP_PIECES) {
            const GouraudSpan span{colours[i], previousColours[i], d, count, at};
            DrawGouraudSpans(&span, 1, buffer);
            tops[i] = int16_t(row);
            continue;
        }
        // A listed column is neither drawn nor given a new top here; that is left to the caller.
        others[listed++] = i;
    }
    return listed;
}

void DrawGouraudSpans(const GouraudSpan* spans, int n, uint32_t* buffer) {
    for (int s = 0; s < n; s++) {
        const GouraudSpan& sp = spans[s];
        if (sp.count <= 0) {
            continue;
        }
        // A ramp longer than the visible part shows only its beginning: d = 40 with count = 10
        // covers a quarter of the way. When d is shorter, count + 1 stretches it so that the
        // colour does not run past the bottom value.
        const int32_t len = std::clamp(std::max(sp.d, sp.count + 1), 2, MMX_RECIP_ENTRIES - 1);
        std::array<int32_t, 4> step{}, acc{};
        // The fourth channel is the depth byte, so depth runs along the ramp together with the
        // colour.
        for (int k = 0; k < 4; k++) {
            step[size_t(k)] =
                MMX_ChannelStep((int32_t(Byte(sp.bottom, k)) - int32_t(Byte(sp.top, k))) << 7, len);
            acc[size_t(k)] = int32_t(Byte(sp.top, k) << 7) + 64;
        }
        uint32_t* p = buffer + sp.offset;
        for (int j = 0; j < sp.count; j++) {
            uint32_t c = 0;
            for (int k = 0; k < 4; k++) {
                c |= AccByte(acc[size_t(k)] + j * step[size_t(k)]) << (8 * k);
            }
            p[j] = c;
        }
    }
}

// One buffer pixel with the error carried down its column; the carry is left for the next row.
inline uint32_t Diffuse(uint32_t pixel, uint32_t& carry) {
    const uint32_t p = AddSaturated(pixel, carry);
    // These are the three low bits per channel that the 15-bit index drops. A steady 13 is shown
    // as 8 and carries 5, then 18 is shown as 16 and carries 2. The depth byte is masked out and
    // never carries.
    carry = p & 0x070707;
    return p;
}

void ConvertColumns(const uint32_t* pixels, int32_t step, const int16_t* tops, int columns, int rows,
                    uint8_t* view, ptrdiff_t pitch, int form) {
    const int w = form == MMX_CONVERT_1X1 ? 1 : 2, r = form == MMX_CONVERT_2X2 ? 2 : 1;
    for (int c = 0; c < columns; c++) {
        const uint32_t* column = pixels + ptrdiff_t(c) * step;
        uint32_t carry = 0;
        for (int y = std::max<int>(tops[c], 0); y < rows; y++) {
            const uint32_t p = Diffuse(column[y], carry);
            const uint8_t depth = uint8_t(p >> 24);
            // A view pixel takes two bytes, colour then depth, hence the factor 2; w and r widen
            // the step for doubled pixels and rows.
            uint8_t* out = view + ptrdiff_t(y) * r * pitch + 2 * w * c;
            if (form == MMX_CONVERT_1X1) {
                out[0] = Hi2Pal8[MMX_Index15(p)];
                out[1] = depth;
                continue;
            }
            const uint16_t q = Hi2Pal16[MMX_Index15(p)];
            for (int half = 0; half < r; half++) {
                // Swapping the pair on alternate rows makes a checkerboard of the two palette
                // colours instead of vertical stripes.
                const bool crossed = r == 2 ? half == 1 : ((rows - y) & 1) != 0;
                uint8_t* row = out + half * pitch;
                row[0] = uint8_t(crossed ? q >> 8 : q);
                row[2] = uint8_t(crossed ? q : q >> 8);
                row[1] = row[3] = depth;
            }
        }
    }
}

void FillColumn(uint32_t* destination, uint32_t value, int bytes) {
    // A negative byte count writes nothing, and a remainder below 4 is dropped: 10 bytes give 2
    // pixels.
    std::fill_n(destination, std::max(bytes, 0) / 4, value);
}

void PackSpans(int count, const uint8_t* source, uint8_t* destination) {
    count &= ~7;
    for (int i = 0; i < count; i++) {
        // Even source bytes are colours; the depth bytes between them are skipped.
        destination[i] = source[2 * i];
    }
}

} // namespace

// Designated initialisers must follow the order of the members in MMXRoutines, so a new routine
// goes in at the same place in both.
const MMXRoutines MMXPlainRoutines = {
    .SampleCells = SampleCells,
    .BlendCells = BlendCells,
    .LightAndFog = LightAndFog,
    .ExpandRecords = ExpandRecords,
    .PrepareColumns = PrepareColumns,
    .RiseColumns = RiseColumns,
    .DrawGouraudSpans = DrawGouraudSpans,
    .ConvertColumns = ConvertColumns,
    .FillColumn = FillColumn,
    .PackSpans = PackSpans,
};
