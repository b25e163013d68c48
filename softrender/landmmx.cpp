// KuvMMX's landscape frame: slice set-up, the walk along cell borders (or one sample a column on
// the coarsest level), the searching phase, light and fog, records to columns with the near-field
// smoothing, the column tops and the ramps, and the end of the frame's conversion to palette
// pixels; the detail table, the buffers sized from the screen, the colour and light-and-fog
// tables, and the processor check.
#include "softrender/landmmx.h"

#include "base/error.h"
#include "common/angles.h"
#include "platform/vdos/vdos.h"
#include "render/shared/view.h"
#include "softrender/maplevels.h"
#include "softrender/softland.h"
#include "softrender/softsvc.h"
#include "world/core/camera.h"
#include "world/core/environ.h"
#include "world/core/land.h"
#include "world/core/light.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

const std::array<MMXDetail, MMX_DETAILS> MMXDetailTable = {{
    {2, 2, 2},
    {2, 2, 1},
    {2, 1, 2},
    {2, 1, 1},
    {1, 1, 2},
    {1, 1, 1},
}};
MMXDetail MMXLand = MMXDetailTable[4];
MMXBufferSet MMXBuffers;
std::array<uint32_t, 256> MMXPaletteColours{};
std::array<uint32_t, 32768> MMXColour15{};
std::array<MMXFogSet, 2> MMXFog{};
int32_t FirstOpenRow = 0;

namespace {

constexpr uint32_t kColourBits = 0x00FFFFFF;
constexpr int kRampFlat = 1024;  // ramps this long or longer are drawn flat
constexpr int kMoveApart = 7;    // end records this far apart are interpolated at the view's edge
constexpr int kSmoothGap = 7;    // near-field gaps wider than this get three more records
constexpr int kSmoothRatio = 32; // a slice with fewer records than columns / 32 is smoothed
constexpr double kLightTop = 1.99;

// Everything a frame works in, sized from the screen's width (the widest view) by
// Soft_AllocMMXBuffers: columns and records of a view as wide as the screen, with the two cells a
// column-sampled slice takes past the right edge.
struct FrameArrays {
    int columns = 0;
    int records = 0;
    std::vector<int16_t> tops, rowA, rowB;
    std::vector<uint32_t> colourA, colourB;
    std::vector<int32_t> others;
    std::vector<int32_t> rows;
    std::vector<uint32_t> colours;
    std::vector<LandRecord> record, smoothed;
    std::vector<uint32_t> cellA, cellB, sampleA, sampleB, blended;
    std::vector<uint16_t> fraction;
};
FrameArrays g;
std::array<double, LIGHT_CODES> g_lightRamp{};

// Per frame.
struct Frame {
    int n = 0;    // landscape columns
    int rows = 0; // buffer rows R
    int height = 0;
    MMXDetail detail{};
    int32_t threshold = 0;
    bool xMajor = false;
    int set = 0; // 0 above water, 1 under
    double cosA0 = 0, sinA0 = 0, cosBN = 0, sinBN = 0;
    int32_t slope16 = 0; // minor per major along the slice line, 16.16
    int32_t fogRows = -1;
    int32_t fogSlice = 0;
    bool first = true;
    int16_t *curRow = nullptr, *prevRow = nullptr;
    uint32_t *curColour = nullptr, *prevColour = nullptr;
};

struct Slice {
    uint32_t x0 = 0, y0 = 0;
    int32_t dx = 0, dy = 0;
    int64_t eye = 0;
    const int32_t* heights = nullptr;
    int level = 0;
    bool perColumn = false;
};

inline int32_t Saturate16(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, -32768, 32767));
}

inline uint32_t Byte(uint32_t v, int k) {
    return (v >> (8 * k)) & 255;
}

// Per byte a + (b - a) x num / den, toward zero, kept to 0..255.
uint32_t ColourAt(uint32_t a, uint32_t b, int64_t num, int64_t den) {
    uint32_t out = 0;
    for (int k = 0; k < 4; k++) {
        const int64_t from = Byte(a, k), to = Byte(b, k);
        out |= uint32_t(std::clamp<int64_t>(from + (to - from) * num / den, 0, 255)) << (8 * k);
    }
    return out;
}

// The record a slice shows at a column outside its records: between the two records there when
// they are far enough apart, else the nearer one's values (the second on a tie).
LandRecord AtColumn(const LandRecord& a, const LandRecord& b, int32_t column) {
    LandRecord out = b;
    const int64_t span = int64_t(b.column) - a.column;
    if (span >= kMoveApart) {
        const int64_t num = int64_t(column) - a.column;
        out.row = Saturate16(a.row + (int64_t(b.row) - a.row) * num / span);
        out.colour = ColourAt(a.colour, b.colour, num, span);
    } else if (std::llabs(int64_t(column) - a.column) < std::llabs(int64_t(b.column) - column)) {
        out = a;
    }
    out.column = column;
    return out;
}

LandRecord MeanRecord(const LandRecord& a, const LandRecord& b) {
    return LandRecord{(a.column + b.column) >> 1, (a.row + b.row) >> 1, MMX_HalfWay(a.colour, b.colour), 0};
}

// Few records to many columns: quarter points in every wide gap, and from the second gap on the
// corner record eased toward the point before it.
int SmoothNearField(const LandRecord* in, int n, LandRecord* out) {
    int m = 0;
    out[m++] = in[0];
    for (int k = 1; k < n; k++) {
        const LandRecord& b = in[k];
        if (b.column - out[m - 1].column > kSmoothGap) {
            if (k >= 2) {
                out[m - 1] = MeanRecord(out[m - 1], out[m - 2]);
            }
            const LandRecord a = out[m - 1];
            const LandRecord mid = MeanRecord(a, b);
            out[m++] = MeanRecord(a, mid);
            out[m++] = mid;
            out[m++] = MeanRecord(mid, b);
        }
        out[m++] = b;
    }
    return m;
}

uint32_t ColumnOffset(int column) {
    return uint32_t(MMXBuffers.columnTable[size_t(column)]);
}

// The ramps waiting to be drawn, a batch at a time.
std::array<GouraudSpan, MMX_SPANS_BATCH + 8> g_spans{};
int g_spanCount = 0;

// The ramp added to the n waiting in g_spans, a full batch drawn: the count waiting after it. The count
// goes from call to call rather than through memory, so that a run of columns keeps it in a register.
inline int AddSpan(int n, uint32_t top, uint32_t bottom, int32_t d, int32_t count, uint32_t offset) {
    if (count <= 0) {
        return n;
    }
    g_spans[size_t(n++)] = GouraudSpan{top, bottom, d, count, offset};
    if (n >= MMX_SPANS_BATCH) {
        MMXOps->DrawGouraudSpans(g_spans.data(), n, MMXBuffers.pixels.data());
        n = 0;
    }
    return n;
}

// A fill of MMX_RAMP_PIECES rows' ramp or more: flat from 1024 rows on, else eight pieces between nine
// colours made by halving, the last one with this slice's depth.
int FillLong(int n, uint32_t* pixels, uint32_t offset, int32_t count, int32_t d, uint32_t colour,
             uint32_t previousColour) {
    if (d >= kRampFlat) {
        MMXOps->FillColumn(pixels + offset, colour, 4 * count);
        return n;
    }
    std::array<uint32_t, 9> c{};
    c[0] = colour;
    c[8] = (previousColour & kColourBits) | (colour & ~kColourBits);
    c[4] = MMX_HalfWay(c[0], c[8]);
    c[2] = MMX_HalfWay(c[0], c[4]);
    c[6] = MMX_HalfWay(c[4], c[8]);
    for (int k = 1; k < 8; k += 2) {
        c[size_t(k)] = MMX_HalfWay(c[size_t(k - 1)], c[size_t(k + 1)]);
    }
    const int32_t piece = count / 8;
    for (int k = 0; k < 8; k++) {
        const int32_t pixelsHere = k < 7 ? piece : count - 7 * piece;
        n = AddSpan(n, c[size_t(k)], c[size_t(k + 1)], d / 8, pixelsHere, offset + uint32_t(k * piece));
    }
    return n;
}

// count (at least 1) pixels of a column from offset on: one or two take the colour, a ramp shorter
// than 64 rows is one span, longer ones FillLong.
inline int Fill(int n, uint32_t* pixels, uint32_t offset, int32_t count, int32_t d, uint32_t colour,
                uint32_t previousColour) {
    if (count <= 2) {
        // Without a branch on the count: the second store falls on the first pixel again for one.
        pixels[offset] = colour;
        pixels[offset + uint32_t(count - 1)] = colour;
        return n;
    }
    if (d < MMX_RAMP_PIECES) {
        return AddSpan(n, colour, previousColour, d, count, offset);
    }
    return FillLong(n, pixels, offset, count, d, colour, previousColour);
}

// A column whose new row lies above the top row: the ramp goes on from its colour at row 0 down to
// the old top, and the column is full.
int FillClipped(int n, uint32_t* pixels, int16_t& top, uint32_t column, int32_t row, int32_t previousRow,
                uint32_t colour, uint32_t previousColour) {
    const int32_t oldTop = top;
    top = int16_t(MMX_TOP_FULL);
    if (oldTop <= 0) {
        return n;
    }
    const int64_t span = int64_t(previousRow) - row;
    if (span > 0) {
        colour = ColourAt(colour, previousColour, -int64_t(row), span);
    }
    return Fill(n, pixels, column, oldTop, previousRow, colour, previousColour);
}

// Soft_DrawLandColumn for the column whose top is top and whose first pixel is at column, n ramps
// waiting before it: the count waiting after it.
inline int DrawColumn(int n, uint32_t* pixels, int16_t& top, uint32_t column, int32_t row,
                      int32_t previousRow, uint32_t colour, uint32_t previousColour) {
    if (row >= top) {
        return n;
    }
    if (row < 0) {
        return FillClipped(n, pixels, top, column, row, previousRow, colour, previousColour);
    }
    const int32_t count = top - row;
    top = int16_t(row);
    return Fill(n, pixels, column + uint32_t(row), count, previousRow - row, colour, previousColour);
}

// ----- slices ---------------------------------------------------------------------------------

Slice SetUpSlice(const Frame& f, int s) {
    Slice sl;
    const double along = DepthAlongEdge[size_t(s)], across = DepthAcross[size_t(s)];
    sl.x0 = uint32_t(std::llround(f.cosA0 * along + double(Scr.camX))) & 0x3FFFFFF;
    sl.y0 = uint32_t(std::llround(f.sinA0 * along + double(Scr.camY))) & 0x3FFFFFF;
    sl.dx = int32_t(std::llround(f.cosBN * across));
    sl.dy = int32_t(std::llround(f.sinBN * across));
    const int64_t e = int64_t(Scr.camZ) + CamViewTop[size_t(s)];
    sl.eye = ((e >> 2) * DepthPixPerUnit[size_t(s)]) >> 16;
    sl.heights = HeightScale[size_t(s)].data();
    while ((std::abs(sl.dx) > f.threshold || std::abs(sl.dy) > f.threshold) && sl.level < MAP_LEVELS) {
        sl.x0 >>= 1;
        sl.y0 >>= 1;
        sl.dx >>= 1;
        sl.dy >>= 1;
        sl.level++;
    }
    return sl;
}

inline int32_t RowOf(const Slice& sl, int height) {
    return Saturate16((sl.eye - sl.heights[height & 255]) >> 14);
}

// A whole-map cell's colour with its light code in bits 25..30.
inline uint32_t MapColour(uint32_t cell) {
    return MMXMaterial[LandMap[2 * size_t(cell) + 1]] | (uint32_t(LandLightMap[cell] & 63) << 25);
}

LandRecord RecordOfCell(const Slice& sl, uint32_t cell, int32_t column) {
    if (sl.level == 0) {
        return LandRecord{column, RowOf(sl, LandMap[2 * size_t(cell)]), MapColour(cell), 0};
    }
    const LevelCell v = MapLevelCells[size_t(MapLevelFirst[size_t(sl.level)]) + cell];
    return LandRecord{column, RowOf(sl, int(v & 255)),
                      MMXColour15[(v >> 8) & 0x7FFF] | (((v >> 24) & 63) << 25), 0};
}

// One record a column: N + 2 cells from the slice's left end.
int SampleColumns(const Frame& f, Slice& sl) {
    const int n = std::min(f.n + 2, g.records);
    MMXOps->SampleCells(g.cellA.data(), n, sl.x0, sl.y0, sl.dx, sl.dy, 10 - sl.level);
    for (int i = 0; i < n; i++) {
        g.record[size_t(i)] = RecordOfCell(sl, g.cellA[size_t(i)], i);
    }
    sl.perColumn = true;
    return n;
}

// Records where the slice line crosses the borders of the major axis, from the border at or
// behind its left end on.
int WalkBorders(const Frame& f, Slice& sl) {
    const int32_t major = f.xMajor ? sl.dx : sl.dy;
    if (major == 0) {
        return SampleColumns(f, sl);
    }
    const uint32_t start = f.xMajor ? sl.x0 : sl.y0, minorStart = f.xMajor ? sl.y0 : sl.x0;
    const int sign = major > 0 ? 1 : -1;
    const uint32_t cellStart = start & ~0xFFFFu;
    const uint32_t border = cellStart + (sign < 0 ? 0x10000u : 0);
    const int64_t delta = int32_t(border - start);
    const int64_t column0 = (delta << 16) / major;
    const int64_t perCell = (int64_t(1) << 32) / std::llabs(int64_t(major));
    const uint32_t minor0 = minorStart + uint32_t(int32_t((delta * f.slope16) >> 16));
    const int32_t minorStep = sign * f.slope16;
    const int64_t crossings = ((int64_t(f.n) << 16) - column0) / perCell;
    const int count = int(std::min<int64_t>(((crossings + 7) & ~int64_t(7)) + 4, g.records));
    const int side = 10 - sl.level;
    const int32_t majorStep = sign * 65536;
    const auto sample = [&](uint32_t* cells, uint32_t minor) {
        if (f.xMajor) {
            MMXOps->SampleCells(cells, count, cellStart, minor, majorStep, minorStep, side);
        } else {
            MMXOps->SampleCells(cells, count, minor, cellStart, minorStep, majorStep, side);
        }
    };
    sample(g.cellA.data(), minor0);
    // The crossings before the one a cell past the right edge.
    const int64_t room = (int64_t(f.n) << 16) + perCell - column0;
    const int n =
        room > 0 ? int(std::max<int64_t>(std::min<int64_t>((room - 1) / perCell + 1, count), 0)) : 0;
    if (sl.level != 0) {
        for (int i = 0; i < n; i++) {
            g.record[size_t(i)] =
                RecordOfCell(sl, g.cellA[size_t(i)], int32_t((column0 + i * perCell) >> 16));
        }
        return n;
    }
    // The whole map: each crossing blends the cell beyond the border with its neighbour across the
    // minor axis by where the line crosses; rows at twice the precision.
    sample(g.cellB.data(), minor0 + 0x10000u);
    // One pass over both cells' map entries (height and material side by side) while their lines are
    // in the cache; the colours are blended after it, all at once.
    for (int i = 0; i < n; i++) {
        const uint32_t cellA = g.cellA[size_t(i)], cellB = g.cellB[size_t(i)];
        const uint32_t fraction = (minor0 + uint32_t(i) * uint32_t(minorStep)) & 0xFFFF;
        g.sampleA[size_t(i)] = MapColour(cellA);
        g.sampleB[size_t(i)] = MapColour(cellB);
        g.fraction[size_t(i)] = uint16_t(fraction >> 1);
        const int64_t a = ((sl.eye - sl.heights[LandMap[2 * size_t(cellA)]]) * 2) >> 14;
        const int64_t b = ((sl.eye - sl.heights[LandMap[2 * size_t(cellB)]]) * 2) >> 14;
        const int64_t row = a + (((b - a) * int64_t(fraction)) >> 16);
        g.record[size_t(i)] = LandRecord{int32_t((column0 + i * perCell) >> 16), Saturate16(row >> 1), 0, 0};
    }
    MMXOps->BlendCells(g.blended.data(), g.sampleA.data(), g.sampleB.data(), g.fraction.data(), n);
    for (int i = 0; i < n; i++) {
        g.record[size_t(i)].colour = g.blended[size_t(i)];
    }
    return n;
}

int MakeRecords(const Frame& f, Slice& sl) {
    if (std::abs(sl.dx) > f.threshold || std::abs(sl.dy) > f.threshold) {
        return SampleColumns(f, sl);
    }
    return WalkBorders(f, sl);
}

void LightRecords(const Frame& f, int n, int s) {
    const MMXFogSet& set = MMXFog[size_t(f.set)];
    for (int i = 0; i < n; i++) {
        LandRecord& r = g.record[size_t(i)];
        r.mult = set.mult[size_t(s)][(r.colour >> 25) & 63];
        r.colour &= kColourBits;
        if (f.detail.r == 2) {
            r.row >>= 1;
        }
    }
    MMXOps->LightAndFog(g.record.data(), n, set.fog[size_t(s)]);
}

void RecordsToColumns(const Frame& f, const Slice& sl, int n) {
    if (sl.perColumn) {
        MMXOps->ExpandRecords(g.record.data(), f.n, g.rows.data(), g.colours.data(), f.n);
        return;
    }
    MMX_RecordsToColumns(g.record.data(), n, f.n, g.rows.data(), g.colours.data());
}

void DrawSlice(Frame& f, const Slice& sl, int n, int s) {
    RecordsToColumns(f, sl, n);
    MMXOps->PrepareColumns(g.rows.data(), g.colours.data(), f.curRow, f.curColour, f.n, s);
    if (f.first) {
        std::fill_n(f.prevRow, f.n, int16_t(f.rows));
        std::copy_n(f.curColour, f.n, f.prevColour);
        f.first = false;
    }
    // Columns rising a pixel or two, or by a short ramp, are drawn at once; the others rising are listed
    // and drawn here.
    int16_t* tops = g.tops.data();
    uint32_t* pixels = MMXBuffers.pixels.data();
    const int32_t* columns = MMXBuffers.columnTable.data();
    const int listed = MMXOps->RiseColumns(f.curRow, f.curColour, f.prevRow, f.prevColour, tops, columns,
                                           pixels, g.others.data(), f.n);
    int pending = g_spanCount;
    for (int k = 0; k < listed; k++) {
        const int i = g.others[size_t(k)];
        pending = DrawColumn(pending, pixels, tops[i], uint32_t(columns[i]), f.curRow[i], f.prevRow[i],
                             f.curColour[i], f.prevColour[i]);
    }
    g_spanCount = pending;
    Soft_DrawPendingSpans();
    if (s >= f.fogSlice && f.fogRows < 0) {
        f.fogRows =
            std::max<int32_t>(*std::max_element(g.tops.begin(), g.tops.begin() + f.n), 0) * f.detail.r;
    }
    std::swap(f.curRow, f.prevRow);
    std::swap(f.curColour, f.prevColour);
}

// ----- the end of the frame -------------------------------------------------------------------

inline uint8_t* ViewPixel(int row, int pixel) {
    return ViewRow[size_t(row)] + 2 * pixel;
}

void FinishFrame(const Frame& f) {
    int32_t highest = 0;
    for (int i = 0; i < f.n; i++) {
        int16_t& t = g.tops[size_t(i)];
        t = std::max<int16_t>(t, 0);
        highest = std::max<int32_t>(highest, t);
    }
    const int fillEnd = std::min((highest + 1) * f.detail.r, f.height);
    // The first background row pixel by pixel, the others copies of it.
    const int firstFill = std::max(FirstOpenRow, 0);
    const size_t rowBytes = 2 * size_t(Scr.viewWidth);
    for (int row = firstFill; row < fillEnd; row++) {
        uint8_t* p = ViewPixel(row, 0);
        if (row > firstFill) {
            std::memcpy(p, ViewPixel(firstFill, 0), rowBytes);
            continue;
        }
        for (size_t k = 0; k < rowBytes; k += 2) {
            p[k] = MMX_BACK_COLOUR;
            p[k + 1] = MMX_BACK_DEPTH;
        }
    }
    // Columns in pairs: an odd last column is left as the view has it.
    const int form = f.detail.w == 1 ? MMX_CONVERT_1X1 : f.detail.r == 1 ? MMX_CONVERT_2X1 : MMX_CONVERT_2X2;
    MMXOps->ConvertColumns(MMXBuffers.pixels.data() + ColumnOffset(0), MMXBuffers.columnStep, g.tops.data(),
                           f.n & ~1, f.rows, ViewPixel(0, 0), 2 * ptrdiff_t(Scr.viewWidth), form);
    if (f.detail.w != 2) {
        return;
    }
    // Where a column stands above a neighbour, its top row takes that side's pixel from the
    // neighbour's pair, so the edge steps one pixel rather than two.
    for (int i = 1; i + 1 < f.n; i++) {
        const int32_t t = g.tops[size_t(i)];
        const int row = t * f.detail.r;
        if (row >= f.height) {
            continue;
        }
        if (g.tops[size_t(i - 1)] > t) {
            std::copy_n(ViewPixel(row, 2 * i - 1), 2, ViewPixel(row, 2 * i));
        }
        if (g.tops[size_t(i + 1)] > t) {
            std::copy_n(ViewPixel(row, 2 * i + 2), 2, ViewPixel(row, 2 * i + 1));
        }
    }
}

bool SetUpFrame(Frame& f) {
    f.detail = MMXLand;
    f.n = Scr.viewWidth / f.detail.w;
    f.height = Scr.viewHeight;
    f.rows = f.height / f.detail.r;
    if (f.n < 4 || f.rows < 1 || ViewBuf == nullptr || f.n > g.columns || f.height > SCR_ROWS_MAX) {
        return false;
    }
    if (MMXBuffers.columnStep != f.rows || int(MMXBuffers.columnTable.size()) < f.n) {
        Soft_BuildColumnTable(Scr.viewWidth, f.rows);
    }
    if (int64_t(f.n) * f.rows > int64_t(MMXBuffers.pixels.size())) {
        return false;
    }
    std::fill_n(g.tops.begin(), f.n, int16_t(f.rows));
    f.threshold = Scr.viewWidth <= MMX_NARROW_VIEW ? MMX_WALK_NARROW : MMX_WALK_WIDE;
    f.set = int64_t(Scr.camZ) - WaterLevel >= 0 ? 0 : 1;
    const int32_t a0 = (Scr.camHeading + Scr.hAngle / 2) & ANGLE_MASK;
    const int32_t b = (Scr.camHeading - 1024) & ANGLE_MASK;
    f.xMajor = ((Scr.camHeading + 512) & 1024) != 0;
    // The angles' sines come from the game's table, so every machine computes the same slices.
    f.cosA0 = Cos(a0) / 65536.0;
    f.sinA0 = Sin(a0) / 65536.0;
    f.cosBN = Cos(b) / 65536.0 / f.n;
    f.sinBN = Sin(b) / 65536.0 / f.n;
    const double major = f.xMajor ? Cos(b) : Sin(b), minor = f.xMajor ? Sin(b) : Cos(b);
    f.slope16 = int32_t(std::lround(65536.0 * minor / major));
    f.fogSlice = MisFog[size_t(f.set == 0 ? FOG_AIR : FOG_WATER)].first;
    f.curRow = g.rowA.data();
    f.prevRow = g.rowB.data();
    f.curColour = g.colourA.data();
    f.prevColour = g.colourB.data();
    return true;
}

} // namespace

// ----- frame ------------------------------------------------------------------------------------

void Soft_DrawLandMMX() {
    Soft_FlushMapChanges();
    Frame f;
    if (!SetUpFrame(f)) {
        return;
    }
    const int last = std::min(CamViewLast, SCALER_DEPTHS - 1);
    bool searching = true;
    int s = 0;
    while (s <= last) {
        Slice sl = SetUpSlice(f, s);
        if (searching && ((sl.eye - sl.heights[255]) >> 14) >= f.height) {
            s++; // even the highest land of this slice lies below the view
            continue;
        }
        const int n = MakeRecords(f, sl);
        if (searching) {
            int32_t lowest = INT32_MAX;
            for (int i = 0; i < n; i++) {
                lowest = std::min(lowest, g.record[size_t(i)].row);
            }
            if (lowest < f.height) {
                // The first slice that reaches the view: draw from a few slices nearer.
                searching = false;
                s = std::max(0, s - 2 * f.detail.f);
            } else {
                s++;
            }
            continue;
        }
        LightRecords(f, n, s);
        DrawSlice(f, sl, n, s);
        if (s < MMX_FAR_SLICE) {
            s++;
        } else {
            s += (sl.level == MAP_LEVELS && f.detail.r == 2) ? 2 * f.detail.f : f.detail.f;
        }
    }
    FinishFrame(f);
    LandFogRows = std::max(f.fogRows, 0);
}

void Soft_DrawLandColumn(int column, int32_t row, int32_t previousRow, uint32_t colour,
                         uint32_t previousColour) {
    g_spanCount = DrawColumn(g_spanCount, MMXBuffers.pixels.data(), g.tops[size_t(column)],
                             ColumnOffset(column), row, previousRow, colour, previousColour);
}

void Soft_DrawPendingSpans() {
    if (g_spanCount > 0) {
        MMXOps->DrawGouraudSpans(g_spans.data(), g_spanCount, MMXBuffers.pixels.data());
        g_spanCount = 0;
    }
}

void MMX_RecordsToColumns(LandRecord* rec, int n, int columns, int32_t* rows, uint32_t* colours) {
    if (n <= 0 || columns <= 0) {
        return;
    }
    if (n < 2) {
        std::fill_n(rows, columns, rec[0].row);
        std::fill_n(colours, columns, rec[0].colour);
        return;
    }
    const LandRecord first = AtColumn(rec[0], rec[1], 0);
    const LandRecord last = AtColumn(rec[n - 2], rec[n - 1], columns - 1);
    rec[0] = first;
    rec[n - 1] = last;
    if (n * kSmoothRatio < columns && 4 * n <= int(g.smoothed.size())) {
        n = SmoothNearField(rec, n, g.smoothed.data());
        rec = g.smoothed.data();
    }
    MMXOps->ExpandRecords(rec, n, rows, colours, columns);
}

void Soft_FinishLandMMX() {
    Frame f;
    f.detail = MMXLand;
    f.n = Scr.viewWidth / f.detail.w;
    f.height = Scr.viewHeight;
    f.rows = f.height / f.detail.r;
    if (f.n < 2 || f.n > g.columns || ViewBuf == nullptr ||
        int64_t(f.n) * f.rows > int64_t(MMXBuffers.pixels.size())) {
        return;
    }
    FinishFrame(f);
}

int16_t* MMX_Tops() {
    return g.tops.data();
}

std::span<const GouraudSpan> MMX_PendingSpans() {
    return {g_spans.data(), size_t(g_spanCount)};
}

// ----- set-up -----------------------------------------------------------------------------------

int MMX_Init() {
    if (!vdos::CpuHasMMX()) {
        return 0;
    }
    static bool built = false;
    if (!built) {
        MMX_BuildTables();
        built = true;
    }
    MMXOps = &MMX_PackedForThisProcessor();
    SoftMMX.AllocMMXBuffers = Soft_AllocMMXBuffers;
    SoftMMX.ResetColumnTable = Soft_ResetColumnTable;
    SoftMMX.BuildFogTablesMMX = Soft_BuildFogTablesMMX;
    return 1;
}

int MMX_CheckProcessor() {
    if (MMX_Init()) {
        return 0;
    }
    std::fputs(MMX_REFUSAL, stdout);
    std::fflush(stdout);
    return 1;
}

void Soft_SetLandDetail(int detail) {
    if (detail >= 0 && detail < MMX_DETAILS) {
        MMXLand = MMXDetailTable[size_t(detail)];
    }
    Soft_ResetColumnTable();
}

void Soft_BuildColumnTable(int count, int step) {
    std::vector<int32_t>& t = MMXBuffers.columnTable;
    count = std::min(count, int(t.size()));
    for (int i = 0; i < count; i++) {
        t[size_t(i)] = i == 0 ? 0 : t[size_t(i - 1)] + step;
    }
    MMXBuffers.columnStep = step;
}

void Soft_ResetColumnTable() {
    Soft_BuildColumnTable(Scr.viewWidth, Scr.viewHeight / std::max(MMXLand.r, 1));
}

void Soft_FreeMMXBuffers() {
    MMXBuffers = MMXBufferSet{};
    g = FrameArrays{};
    g_spanCount = 0;
}

void Soft_AllocMMXBuffers(int width, int height) {
    Soft_FreeMMXBuffers();
    if (width <= 0 || height <= 0) {
        return;
    }
    const int64_t pixels = int64_t(width) * (int64_t(height) + 10);
    try {
        MMXBuffers.pixels.assign(size_t(pixels), 0);
        MMXBuffers.columnTable.assign(size_t(width), 0);
        // Columns of a view as wide as the screen; records for them and the two a column-sampled
        // slice takes past the right edge, with room for the walk's rounding.
        const size_t columns = size_t(width), records = size_t(width) + 16;
        g.columns = width;
        g.records = int(records);
        for (std::vector<int16_t>* v : {&g.tops, &g.rowA, &g.rowB}) {
            v->assign(columns, 0);
        }
        for (std::vector<uint32_t>* v : {&g.colourA, &g.colourB, &g.colours}) {
            v->assign(columns, 0);
        }
        g.others.assign(columns, 0);
        g.rows.assign(columns, 0);
        g.record.assign(records, LandRecord{});
        g.smoothed.assign(records, LandRecord{});
        for (std::vector<uint32_t>* v : {&g.cellA, &g.cellB, &g.sampleA, &g.sampleB, &g.blended}) {
            v->assign(records, 0);
        }
        g.fraction.assign(records, 0);
    } catch (const std::bad_alloc&) {
        Soft_FreeMMXBuffers();
        printfERROR("MMX:%i", int(std::min<int64_t>(4 * pixels, INT32_MAX)));
    }
    MMXBuffers.width = width;
    MMXBuffers.height = height;
    Soft_ResetColumnTable();
}

void MMX_BuildColourTables(const Palette& palette) {
    for (size_t i = 0; i < 256; i++) {
        MMXPaletteColours[i] = (uint32_t(palette[i].R) << 16) | (uint32_t(palette[i].G) << 8) | palette[i].B;
    }
    for (uint32_t i = 0; i < 32768; i++) {
        MMXColour15[i] = ((i >> 10) << 19) | (((i >> 5) & 31) << 11) | ((i & 31) << 3);
    }
}

void Soft_BuildFogTablesMMX(int underWater, int slice, float amount, RGB fog) {
    if (slice < 0 || slice > 255) {
        return;
    }
    MMXFogSet& set = MMXFog[underWater ? 1 : 0];
    if (slice == 0) {
        const double low = MisLight.shadow, high = std::min(double(MisLight.max), kLightTop);
        for (int k = 0; k < LIGHT_CODES; k++) {
            g_lightRamp[size_t(k)] = low + k / 63.0 * (high - low);
        }
        set.fog.fill((uint32_t(fog.R) << 16) | (uint32_t(fog.G) << 8) | fog.B);
        for (std::array<uint32_t, 64>& m : set.mult) {
            m.fill(0);
        }
    }
    const double a = std::clamp(double(amount), 0.0, 1.0);
    const auto channel = [](double v) { return uint32_t(std::clamp<long>(std::lround(v), 0, 255)); };
    set.fog[size_t(slice)] = (channel(fog.R * a) << 16) | (channel(fog.G * a) << 8) | channel(fog.B * a);
    for (int k = 0; k < LIGHT_CODES; k++) {
        const uint32_t m = channel(255.0 * (1.0 - a) * g_lightRamp[size_t(k)] / kLightTop);
        set.mult[size_t(slice)][size_t(k)] = m * 0x010101u;
    }
}
