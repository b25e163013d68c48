// The plain landscape renderers of Kuv: one body, instantiated for one, two and four screen
// columns per landscape column and for the two axes along which cell changes are watched; the
// choice between them by landscape detail, and the completion pass of the cheaper two.
#include "common/angles.h"
#include "render/shared/coders.h"
#include "render/shared/view.h"
#include "softrender/softland.h"
#include "world/core/camera.h"
#include "world/core/environ.h"
#include "world/core/land.h"
#include "world/core/light.h"

#include <algorithm>
#include <cstdlib>

namespace {

// One column's sample of a slice: its view row, and while sampling a cell index, then its colour
// (-1 for a far column the block test skipped).
struct LandSample {
    int32_t y;
    int32_t v;
};

// Room for the widest view and the columns the near sampler looks past its end.
constexpr int kSamplesMax = LAND_COLUMNS_MAX + 8;
constexpr int kRampRowsMax = 3000; // longer ramps are drawn in the nearer colour alone
constexpr int64_t kCellUnit = 65536;

std::array<LandSample, kSamplesMax> g_first{}, g_second{};
std::array<uint32_t, kSamplesMax> g_cells{};

// The values of one slice the samplers and the column drawing read.
struct Slice {
    uint32_t x0, y0; // the left end of the slice line (16.16)
    int32_t dx, dy;  // per column
    int64_t eye;     // A: rows come out as (A - projected height) >> 14
    const int32_t* heights;
};

inline uint32_t CellIndex(uint32_t x, uint32_t y) {
    return (((y >> 16) & LAND_MASK) << 10) | ((x >> 16) & LAND_MASK);
}

template <bool XMajor> inline uint32_t MajorCell(uint32_t x, uint32_t y) {
    return ((XMajor ? x : y) >> 16) & LAND_MASK;
}

// The unshifted row value and the lit colour of a cell.
inline void SampleCell(const Slice& sl, uint32_t cell, int64_t& q, int32_t& colour) {
    const uint8_t* word = LandMap.data() + 2 * size_t(cell);
    colour = LtCoder[LandLightMap[cell] & (LIGHT_CODES - 1)][word[1]];
    q = sl.eye - sl.heights[word[0]];
}

inline LandSample Sample(const Slice& sl, uint32_t x, uint32_t y) {
    int64_t q = 0;
    int32_t c = 0;
    SampleCell(sl, CellIndex(x, y), q, c);
    return LandSample{int32_t(q >> 14), c};
}

inline const std::array<uint8_t, 4>& Ramp(int32_t to, int32_t from) {
    return GCoder[size_t(to)][size_t(from)];
}

// A slice narrower than one cell: every column takes the sample at its left end.
void SampleConstant(const Slice& sl, LandSample* out, int n) {
    const LandSample s = Sample(sl, sl.x0, sl.y0);
    std::fill_n(out, n, s);
}

// Several columns to a cell: sample where the major cell changes, and interpolate rows linearly
// and colours along the six-step ramp between two crossings.
template <bool XMajor> void SampleDense(const Slice& sl, int step, LandSample* out, int n) {
    uint32_t x = sl.x0, y = sl.y0;
    const uint32_t jumpX = uint32_t(step) * uint32_t(sl.dx), jumpY = uint32_t(step) * uint32_t(sl.dy);
    uint32_t cell = MajorCell<XMajor>(x, y);
    int64_t q0 = 0;
    int32_t c0 = 0;
    SampleCell(sl, CellIndex(x, y), q0, c0);
    int col = 0;
    while (col < n) {
        int e = step;
        x += jumpX;
        y += jumpY;
        // Back to the first column of the next cell.
        while (MajorCell<XMajor>(x - uint32_t(sl.dx), y - uint32_t(sl.dy)) != cell) {
            x -= uint32_t(sl.dx);
            y -= uint32_t(sl.dy);
            e--;
        }
        bool last = false;
        if (col + e > n) {
            const int over = col + e - n;
            e -= over;
            if (over > step / 2) {
                std::fill_n(out + col, e, LandSample{int32_t(q0 >> 14), c0});
                return;
            }
            last = true;
        }
        int64_t q1 = 0;
        int32_t c1 = 0;
        SampleCell(sl, CellIndex(x, y), q1, c1);
        const std::array<uint8_t, 4>& r = Ramp(c1, c0);
        const std::array<int32_t, 6> ramp{c0, r[0], r[1], r[2], r[3], c1};
        const int64_t dq = (q1 - q0) / e;
        const int32_t recip = LandRecip[size_t(e)];
        for (int k = 0; k < e; k++) {
            out[col + k] = LandSample{int32_t((q0 + k * dq) >> 14), ramp[size_t((k * recip) >> 8)]};
        }
        q0 = q1;
        c0 = c1;
        col += e;
        cell = MajorCell<XMajor>(x, y);
        if (last) {
            return;
        }
    }
}

// One to three columns to a cell: neighbours in one cell share its sample's neighbourhood, the
// middle ones taking the rows and ramp colours between the samples around them.
template <bool XMajor> void SampleNear(const Slice& sl, LandSample* out, int n) {
    for (int i = 0; i < n + 4; i++) {
        g_cells[size_t(i)] =
            MajorCell<XMajor>(sl.x0 + uint32_t(i) * uint32_t(sl.dx), sl.y0 + uint32_t(i) * uint32_t(sl.dy));
    }
    auto at = [&](int i) {
        return Sample(sl, sl.x0 + uint32_t(i) * uint32_t(sl.dx), sl.y0 + uint32_t(i) * uint32_t(sl.dy));
    };
    out[0] = at(0);
    int i = 0;
    while (i < n) {
        int run = 1;
        while (run < 3 && g_cells[size_t(i + run)] == g_cells[size_t(i)]) {
            run++;
        }
        out[i + run] = at(i + run);
        const LandSample a = out[i], b = out[i + run];
        if (run == 2) {
            out[i + 1] = LandSample{(a.y + b.y) / 2, Ramp(b.v, a.v)[1]};
        } else if (run == 3) {
            const int32_t quarter = (b.y - a.y) / 4;
            out[i + 1] = LandSample{a.y + quarter, Ramp(b.v, a.v)[1]};
            out[i + 2] = LandSample{b.y - quarter, Ramp(b.v, a.v)[2]};
        }
        i += run;
    }
}

// Less than a column to a cell: every column its own cell; with the block skip on, columns whose
// whole block lies below what they already show are marked and not sampled.
void SampleFar(const Slice& sl, LandSample* out, int n) {
    for (int i = 0; i < n; i++) {
        g_cells[size_t(i)] =
            CellIndex(sl.x0 + uint32_t(i) * uint32_t(sl.dx), sl.y0 + uint32_t(i) * uint32_t(sl.dy));
        out[i].v = 0;
    }
    if (LandSkip.on) {
        int32_t block = -1;
        int64_t top = 0;
        for (int i = 0; i < n; i++) {
            const uint32_t cell = g_cells[size_t(i)];
            const int32_t b = int32_t(((cell >> 14) << 6) | ((cell & LAND_MASK) >> 4));
            if (b != block) {
                block = b;
                top = (sl.eye - sl.heights[LandBlockMax[size_t(b)]]) >> 14;
            }
            if (top >= ColumnTop[size_t(i)]) {
                out[i] = LandSample{LAND_ROW_HIDDEN, -1};
                LandStats.skipped++;
            }
        }
    }
    for (int i = 0; i < n; i++) {
        if (out[i].v < 0) {
            continue;
        }
        int64_t q = 0;
        int32_t c = 0;
        SampleCell(sl, g_cells[size_t(i)], q, c);
        out[i] = LandSample{int32_t(q >> 14), c};
    }
}

template <int G> inline void Put(int row, int column, int32_t colour, uint8_t depth, bool whole) {
    uint8_t* p = ViewRow[size_t(row)] + 2 * G * column;
    p[0] = uint8_t(colour);
    p[1] = depth;
    if constexpr (G > 1) {
        if (whole) {
            for (int k = 1; k < G; k++) {
                p[2 * k] = uint8_t(colour);
                p[2 * k + 1] = depth;
            }
        }
    }
}

// Rows first .. first + count - 1 of a column: the ramp from this slice's colour toward the
// previous one's, starting acc and stepping by the reciprocal of the span d, or flat when the span
// is too long (or the previous sample was skipped).
template <int G>
void FillColumn(int column, int first, int count, int32_t acc, int32_t d, int32_t colour, int32_t previous,
                uint8_t depth, bool whole) {
    if (d <= 0 || d >= kRampRowsMax || previous < 0) {
        for (int r = first; r < first + count; r++) {
            Put<G>(r, column, colour, depth, whole);
        }
        return;
    }
    const std::array<uint8_t, 4>& m = Ramp(previous, colour);
    const std::array<int32_t, 6> ramp{colour, m[0], m[1], m[2], m[3], previous};
    const int32_t step = LandRecip[size_t(d)];
    for (int r = first; r < first + count; r++, acc += step) {
        Put<G>(r, column, ramp[size_t(acc >> 8)], depth, whole);
    }
}

template <int G>
void DrawColumns(const LandSample* cur, const LandSample* prev, int n, uint8_t depth, bool whole) {
    for (int i = 0; i < n; i++) {
        const int32_t l = cur[i].y;
        int32_t& top = ColumnTop[size_t(i)];
        if (l >= top) {
            continue;
        }
        const int32_t d = prev[i].y - l;
        if (l < 0) {
            const int32_t acc = (d > 0 && d < kRampRowsMax) ? LandRecip[size_t(d)] * -l : 0;
            FillColumn<G>(i, 0, std::max(top, 0), acc, d, cur[i].v, prev[i].v, depth, whole);
            top = LAND_TOP_FULL;
            continue;
        }
        const int32_t count = top - l;
        top = l;
        FillColumn<G>(i, l, count, 0, count == 1 ? 0 : d, cur[i].v, prev[i].v, depth, whole);
    }
}

void AdaptBlockSkip(int n) {
    LandSkipState& k = LandSkip;
    const LandFrameStats& st = LandStats;
    if (k.on) {
        const int32_t span = st.firstFar - st.firstNear;
        if (st.firstFar != 0 && span > 0 && span * n / 4 > st.skipped) {
            k.on = 0;
        }
        return;
    }
    if (k.counter == 5) {
        k.on = 1;
        k.counter = 0;
    } else {
        k.counter++;
    }
}

template <int G, bool XMajor> void DrawSlices(int n, int h) {
    const int32_t a0 = (Scr.camHeading + Scr.hAngle / 2) & ANGLE_MASK;
    const int32_t b = (Scr.camHeading - 1024) & ANGLE_MASK;
    const int last = std::min(CamViewLast, SCALER_DEPTHS - 1);
    const int32_t fogSlice = MisFog[size_t(CamUnderWater ? FOG_WATER : FOG_AIR)].first;
    const int step = LandSliceStep == 2 ? 2 : 1;
    LandSample* cur = g_first.data();
    LandSample* prev = g_second.data();
    LandFrameStats& st = LandStats;
    int s = 0;
    for (; s <= last; s += step) {
        if (s >= fogSlice && LandFogRows < 0) {
            LandFogRows = std::max(*std::max_element(ColumnTop.begin(), ColumnTop.begin() + n), 0);
        }
        const int64_t along = DepthAlongEdge[size_t(s)], across = DepthAcross[size_t(s)];
        Slice sl;
        sl.x0 = uint32_t(Scr.camX) + uint32_t((along * Cos(a0)) >> 16);
        sl.y0 = uint32_t(Scr.camY) + uint32_t((along * Sin(a0)) >> 16);
        sl.dx = int32_t(across * Cos(b) / (int64_t(n) << 16));
        sl.dy = int32_t(across * Sin(b) / (int64_t(n) << 16));
        const int64_t e = int64_t(Scr.camZ) + CamViewTop[size_t(s)];
        sl.eye = ((e >> 2) * DepthPixPerUnit[size_t(s)]) >> 16;
        sl.heights = HeightScale[size_t(s)].data();
        const int32_t lateral = XMajor ? sl.dx : sl.dy;
        bool sampled = false;
        if (st.state == 0) {
            // A lateral step of 0 never leaves its cell: the whole slice is one sample.
            const int64_t columnsPerCell =
                lateral == 0 ? INT32_MAX : std::llabs((int64_t(1) << 32) / lateral) >> 16;
            const int64_t perCell = columnsPerCell + 1;
            if (perCell > 3) {
                if (perCell >= n) {
                    SampleConstant(sl, cur, n);
                } else {
                    SampleDense<XMajor>(sl, int(perCell), cur, n);
                }
                sampled = true;
            } else {
                st.state = 1;
                st.firstNear = s;
                std::copy_n(ColumnTop.begin(), n, LandNearTop.begin());
            }
        }
        if (!sampled && st.state == 1) {
            if (std::abs(int64_t(lateral)) < kCellUnit) {
                SampleNear<XMajor>(sl, cur, n);
                sampled = true;
            } else {
                st.state = 2;
                st.firstFar = s;
            }
        }
        if (!sampled) {
            SampleFar(sl, cur, n);
        }
        if (s == 0) {
            for (int i = 0; i < n; i++) {
                prev[i] = LandSample{h, cur[i].v};
            }
        }
        DrawColumns<G>(cur, prev, n, uint8_t(s), G > 1 && (st.state == 0 || !LandSingleView));
        std::swap(cur, prev);
    }
    st.sliceEnd = s;
}

template <int G> void DrawLand() {
    const int n = std::min(Scr.viewWidth / G, LAND_COLUMNS_MAX);
    const int h = Scr.viewHeight;
    if (n <= 0 || h <= 0 || ViewBuf == nullptr) {
        return;
    }
    std::fill_n(ColumnTop.begin(), n, h);
    std::fill_n(LandNearTop.begin(), n, h);
    LandStats = LandFrameStats{};
    LandFogRows = -1;
    if ((Scr.camHeading + 512) & 1024) {
        DrawSlices<G, true>(n, h);
    } else {
        DrawSlices<G, false>(n, h);
    }
    if constexpr (G > 1) {
        if (LandStats.state != 0 && LandSingleView) {
            Land_CompletionPass(G);
        }
    }
    AdaptBlockSkip(n);
    LandSkip.frames++;
    LandFogRows = std::max(LandFogRows, 0);
}

} // namespace

void Soft_DrawLandFull() {
    DrawLand<1>();
}

void Soft_DrawLandHalf() {
    DrawLand<2>();
}

void Soft_DrawLandQuarter() {
    DrawLand<4>();
}

void SetLandRenderer(int detail) {
    static constexpr std::array<void (*)(), 3> kRenderers{Soft_DrawLandQuarter, Soft_DrawLandHalf,
                                                          Soft_DrawLandFull};
    if (detail < 0 || detail >= LAND_DETAILS) {
        return;
    }
    LandRenderer = kRenderers[size_t(detail % 3)];
    LandSliceStep = detail < 3 ? 2 : 1;
}

namespace {

inline uint8_t* Pixel(int row, int column) {
    return ViewRow[size_t(row)] + 2 * column;
}

inline void CopyPixel(uint8_t* to, const uint8_t* from) {
    to[0] = from[0];
    to[1] = from[1];
}

// The other pixels of landscape column i's group at a row take its first pixel.
void CopyFirst(int g, int i, int row) {
    uint8_t* p = Pixel(row, g * i);
    for (int k = 1; k < g; k++) {
        CopyPixel(p + 2 * k, p);
    }
}

// The top row of a column higher than its left neighbour moves right by half a group.
void ShiftTopRight(int g, int i, int row) {
    uint8_t* p = Pixel(row, g * i);
    if (g == 2) {
        CopyPixel(p + 2, p);
        CopyPixel(p, p - 2);
        return;
    }
    CopyPixel(p + 4, p);
    CopyPixel(p + 6, p);
    CopyPixel(p, p - 4);
    CopyPixel(p + 2, p - 2);
}

// The top row of a column higher than its right neighbour only takes its open pixels from it.
void TakeTopFromRight(int g, int i, int row) {
    uint8_t* p = Pixel(row, g * i);
    if (g == 2) {
        CopyPixel(p + 2, p + 4);
        return;
    }
    CopyPixel(p + 2, p);
    CopyPixel(p + 4, p + 8);
    CopyPixel(p + 6, p + 10);
}

// Rows first .. end - 1 of landscape column i blended toward the next group's first pixel, the
// middle ramp colours alternating row by row.
void BlendRows(int g, int i, int first, int end) {
    int phase = (i + first) & 1;
    for (int r = first; r < end; r++, phase ^= 1) {
        uint8_t* p = Pixel(r, g * i);
        const uint8_t* q = p + 2 * g;
        const int dl = p[1], dr = q[1];
        const int m = (dl + dr) >> 1;
        if (g == 2) {
            p[2] = GCoder[p[0]][q[0]][size_t(1 + phase)];
            p[3] = uint8_t(m);
            continue;
        }
        const std::array<uint8_t, 4>& e = GCoder[q[0]][p[0]];
        p[2] = e[0];
        p[3] = uint8_t((dl + m) >> 1);
        p[4] = e[size_t(1 + phase)];
        p[5] = uint8_t(m);
        p[6] = e[3];
        p[7] = uint8_t((dr + m) >> 1);
    }
}

std::array<int32_t, LAND_COLUMNS_MAX> g_farStart{};

} // namespace

void Land_CompletionPass(int g) {
    const int n = (g == 2 || g == 4) ? std::min(Scr.viewWidth / g, LAND_COLUMNS_MAX) : 0;
    if (n < 2 || ViewBuf == nullptr) {
        return;
    }
    int32_t nearest = 0;
    for (int i = 0; i < n; i++) {
        ColumnTop[size_t(i)] = std::max(ColumnTop[size_t(i)], 0);
        LandNearTop[size_t(i)] = std::max(LandNearTop[size_t(i)], 0);
        nearest = std::max(nearest, LandNearTop[size_t(i)]);
    }
    for (const int i : {0, n - 1}) {
        g_farStart[size_t(i)] = ColumnTop[size_t(i)];
        for (int r = ColumnTop[size_t(i)]; r < LandNearTop[size_t(i)]; r++) {
            CopyFirst(g, i, r);
        }
    }
    int32_t farthest = INT32_MAX;
    for (int i = 1; i < n - 1; i++) {
        const int32_t t = ColumnTop[size_t(i)];
        const int32_t right = ColumnTop[size_t(i + 1)];
        int32_t start = t;
        if (t < ColumnTop[size_t(i - 1)] || t < right) {
            if (t < ColumnTop[size_t(i - 1)]) {
                ShiftTopRight(g, i, t);
            } else {
                TakeTopFromRight(g, i, t);
            }
            for (start = t + 1; start < right; start++) {
                CopyFirst(g, i, start);
            }
        }
        g_farStart[size_t(i)] = start;
        farthest = std::min(farthest, start);
    }
    if (farthest >= nearest) {
        return;
    }
    for (int i = 0; i < n - 1; i++) {
        BlendRows(g, i, g_farStart[size_t(i)], LandNearTop[size_t(i)]);
    }
}
