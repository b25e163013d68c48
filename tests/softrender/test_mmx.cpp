// KuvMMX's landscape: every packed routine against its reference on random inputs; the reciprocal,
// byte and colour tables; ramps by hand; how a column's fill is split into direct pixels, flat
// runs, one ramp or eight; the conversion of column pairs with error diffusion in the three forms;
// whole frames of synthetic land byte for byte through both routine tables at every detail; a flat
// land's picture; the far slices reading the map levels; the fog rows; the processor refusal.
#include "common/angles.h"
#include "platform/vdos/vdostest.h"
#include "render/shared/view.h"
#include "softrender/landmmx.h"
#include "softrender/maplevels.h"
#include "softrender/softcoders.h"
#include "softrender/softland.h"
#include "softrender/softscreen.h"
#include "softrender/softsvc.h"
#include "tests/support/kuvtest.h"
#include "world/core/camera.h"
#include "world/core/environ.h"
#include "world/core/land.h"
#include "world/core/light.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Hi2Pal tables whose entries tell the index they came from: first colour index % 251, second
// index % 241.
void FillTellingHi2Pal() {
    for (uint32_t i = 0; i < 32768; i++) {
        Hi2Pal8[i] = uint8_t(i % 251);
        Hi2Pal16[i] = uint16_t(((i % 241) << 8) | (i % 251));
    }
}

struct MMXTest : ::testing::Test {
    void SetUp() override {
        MMX_BuildTables();
        MMXOps = &MMXPlainRoutines;
        FillTellingHi2Pal();
    }
    void TearDown() override {
        Soft_FreeMMXBuffers();
        FreeMemory_VideoBuffers();
        Scr = ScrRecord{};
        MMXOps = &MMXPlainRoutines;
        MMXLand = MMXDetailTable[4];
        SoftMMX = SoftMMXRoutines{};
        vdos::test::SetCpuHasMMX(-1);
        LandMap.fill(0);
        LightMap.fill(0);
        MapLevelCells.fill(0);
        MapChangeCount = 0;
        MisFog = {FogRecord{}, FogRecord{}};
        CamViewLast = DEPTH_STEPS - 1;
        FirstOpenRow = 0;
        Tide = WaterTide{};
    }
};

// ---------------------------------------------------------------------------------------------
// The packed routines give the reference's bytes.

struct Inputs {
    std::mt19937 rng{12345};
    uint32_t U32() { return rng(); }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
};

using Check = void (*)(Inputs&);

// The packed tables this processor can run (the AVX2 one only where it has AVX2), and the one the
// checks compare with the reference.
struct PackedTable {
    const char* name;
    const MMXRoutines* ops;
};
std::vector<PackedTable> PackedTables() {
    std::vector<PackedTable> tables = {{"SSE2", &MMXPackedRoutines}};
    if (__builtin_cpu_supports("avx2")) {
        tables.push_back({"AVX2", &MMXWideRoutines});
    }
    return tables;
}
const MMXRoutines* g_packed = &MMXPackedRoutines;
const MMXRoutines& Packed() {
    return *g_packed;
}

void CheckSampleCells(Inputs& in) {
    const int n = in.Int(0, 61), side = in.Int(7, 10);
    const uint32_t x = in.U32(), y = in.U32();
    const int32_t dx = int32_t(in.U32()) >> in.Int(0, 16), dy = int32_t(in.U32()) >> in.Int(0, 16);
    std::vector<uint32_t> a(64, 7), b(64, 7);
    MMXPlainRoutines.SampleCells(a.data(), n, x, y, dx, dy, side);
    Packed().SampleCells(b.data(), n, x, y, dx, dy, side);
    ASSERT_EQ(a, b) << "n " << n << " side " << side;
}

void CheckBlendCells(Inputs& in) {
    const int n = in.Int(0, 33);
    std::vector<uint32_t> a(n), b(n), outA(40, 1), outB(40, 1);
    std::vector<uint16_t> f(n);
    for (int i = 0; i < n; i++) {
        a[i] = in.U32();
        b[i] = in.U32();
        f[i] = uint16_t(in.Int(0, 32767));
    }
    MMXPlainRoutines.BlendCells(outA.data(), a.data(), b.data(), f.data(), n);
    Packed().BlendCells(outB.data(), a.data(), b.data(), f.data(), n);
    ASSERT_EQ(outA, outB) << "n " << n;
}

void CheckLightAndFog(Inputs& in) {
    const int n = in.Int(0, 33);
    std::vector<LandRecord> a(n);
    for (LandRecord& r : a) {
        r = LandRecord{in.Int(-9, 900), in.Int(-500, 500), in.U32() & 0xFFFFFF, in.U32() & 0xFFFFFF};
    }
    std::vector<LandRecord> b = a;
    const uint32_t fog = in.U32() & 0xFFFFFF;
    MMXPlainRoutines.LightAndFog(a.data(), n, fog);
    Packed().LightAndFog(b.data(), n, fog);
    for (int i = 0; i < n; i++) {
        ASSERT_EQ(a[i].colour, b[i].colour) << "record " << i;
        ASSERT_EQ(b[i].mult, a[i].mult);
    }
}

void CheckExpandRecords(Inputs& in) {
    const int columns = 4 * in.Int(1, 100);
    const int n = in.Int(1, 40);
    std::vector<LandRecord> r(n);
    int col = in.Int(-30, 5);
    for (LandRecord& x : r) {
        x = LandRecord{col, in.Int(-32768, 32767), in.U32() & 0xFFFFFF, 0};
        // runs of one record a column, and gaps of every width
        col += in.Int(0, 2) == 0 ? in.Int(0, 60) : 1;
    }
    // eight entries past the columns, which no form may touch
    std::vector<int32_t> rowsA(size_t(columns) + 8, -1), rowsB = rowsA;
    std::vector<uint32_t> colA(size_t(columns) + 8, 1), colB = colA;
    MMXPlainRoutines.ExpandRecords(r.data(), n, rowsA.data(), colA.data(), columns);
    Packed().ExpandRecords(r.data(), n, rowsB.data(), colB.data(), columns);
    ASSERT_EQ(rowsA, rowsB);
    ASSERT_EQ(colA, colB);
}

void CheckPrepareColumns(Inputs& in) {
    const int n = in.Int(0, 45);
    std::vector<int32_t> rows(n);
    std::vector<uint32_t> colours(n);
    std::vector<int16_t> rA(n + 1, 9), rB(n + 1, 9);
    std::vector<uint32_t> cA(n + 1, 9), cB(n + 1, 9);
    for (int i = 0; i < n; i++) {
        rows[i] = in.Int(0, 3) == 0 ? int32_t(in.U32()) : in.Int(-600, 600);
        colours[i] = in.U32() & 0xFFFFFF;
    }
    const int slice = in.Int(0, 186);
    MMXPlainRoutines.PrepareColumns(rows.data(), colours.data(), rA.data(), cA.data(), n, slice);
    Packed().PrepareColumns(rows.data(), colours.data(), rB.data(), cB.data(), n, slice);
    ASSERT_EQ(rA, rB);
    ASSERT_EQ(cA, cB);
}

void CheckRiseColumns(Inputs& in) {
    const int n = in.Int(0, 45), rows = 24;
    const size_t columns = static_cast<size_t>(n);
    std::vector<int16_t> curRows(columns), previousRows(columns), topsA(columns);
    std::vector<uint32_t> colours(columns), previousColours(columns);
    std::vector<int32_t> table(columns);
    for (int i = 0; i < n; i++) {
        // rows a few pixels around the top, some above the view; tops full, empty or between
        topsA[size_t(i)] = int16_t(in.Int(0, 5) == 0 ? -30000 : in.Int(0, rows));
        curRows[size_t(i)] = int16_t(std::clamp(topsA[size_t(i)] - in.Int(-2, 20), -32768, 32767));
        if (in.Int(0, 6) == 0) {
            curRows[size_t(i)] = int16_t(in.Int(-40, -1));
        }
        // previous rows near the ramp-piece bound, at the row, or far above or below the view
        const int pick = in.Int(0, 5);
        previousRows[size_t(i)] =
            int16_t(pick == 0   ? -32768
                    : pick == 1 ? 32767
                                : std::clamp(curRows[size_t(i)] + in.Int(-3, 70), -32768, 32767));
        colours[size_t(i)] = in.U32();
        previousColours[size_t(i)] = in.U32();
        table[size_t(i)] = i * rows;
    }
    std::vector<int16_t> topsB = topsA;
    std::vector<uint32_t> a(size_t(n * rows + 8), 0x5A5A5A5A), b = a;
    std::vector<int32_t> othersA(columns + 1, -7), othersB = othersA;
    const int listedA = MMXPlainRoutines.RiseColumns(curRows.data(), colours.data(), previousRows.data(),
                                                     previousColours.data(), topsA.data(), table.data(),
                                                     a.data(), othersA.data(), n);
    const int listedB =
        Packed().RiseColumns(curRows.data(), colours.data(), previousRows.data(), previousColours.data(),
                             topsB.data(), table.data(), b.data(), othersB.data(), n);
    ASSERT_EQ(a, b);
    ASSERT_EQ(topsA, topsB);
    ASSERT_EQ(listedA, listedB);
    ASSERT_EQ(std::vector<int32_t>(othersA.begin(), othersA.begin() + listedA),
              std::vector<int32_t>(othersB.begin(), othersB.begin() + listedB));
}

void CheckDrawGouraudSpans(Inputs& in) {
    const int n = in.Int(0, 12);
    std::vector<GouraudSpan> spans;
    uint32_t offset = 0;
    for (int i = 0; i < n; i++) {
        const int count = in.Int(0, 90);
        spans.push_back(GouraudSpan{in.U32(), in.U32(), in.Int(-5, 1100), count, offset});
        offset += uint32_t(count) + uint32_t(in.Int(0, 3));
    }
    // eight pixels past the last ramp, as the frame's buffer has
    std::vector<uint32_t> a(offset + 8, 0xABCDEF01), b(offset + 8, 0xABCDEF01);
    MMXPlainRoutines.DrawGouraudSpans(spans.data(), n, a.data());
    Packed().DrawGouraudSpans(spans.data(), n, b.data());
    ASSERT_EQ(a, b);
}

void CheckConvertColumns(Inputs& in) {
    const int columns = in.Int(0, 21), rows = in.Int(0, 40), form = in.Int(0, 2), step = rows + in.Int(0, 3);
    std::vector<uint32_t> pixels(size_t(columns * step + 4));
    for (uint32_t& p : pixels) {
        // some near white, whose indices are the tables' last entries
        p = in.Int(0, 7) == 0 ? in.U32() | 0x00FCFCFC : in.U32();
    }
    // tops: all alike, or each its own (above the first row, below the last, anywhere between)
    std::vector<int16_t> tops(size_t(columns), int16_t(in.Int(-2, rows + 1)));
    if (in.Int(0, 1) == 0) {
        for (int16_t& t : tops) {
            t = int16_t(in.Int(0, 5) == 0 ? -30000 : in.Int(-2, rows + 1));
        }
    }
    const ptrdiff_t pitch = 4 * columns + 6;
    std::vector<uint8_t> va(size_t(pitch * (2 * rows + 1)), 3);
    for (uint8_t& v : va) {
        v = uint8_t(in.U32());
    }
    std::vector<uint8_t> vb = va;
    MMXPlainRoutines.ConvertColumns(pixels.data(), step, tops.data(), columns, rows, va.data() + 2, pitch,
                                    form);
    Packed().ConvertColumns(pixels.data(), step, tops.data(), columns, rows, vb.data() + 2, pitch, form);
    ASSERT_EQ(va, vb) << "form " << form << " columns " << columns << " rows " << rows;
}

void CheckFillColumn(Inputs& in) {
    const int bytes = 4 * in.Int(0, 40);
    std::vector<uint32_t> a(44, 5), b(44, 5);
    const uint32_t v = in.U32();
    MMXPlainRoutines.FillColumn(a.data(), v, bytes);
    Packed().FillColumn(b.data(), v, bytes);
    ASSERT_EQ(a, b);
}

void CheckPackSpans(Inputs& in) {
    const int count = in.Int(0, 70);
    std::vector<uint8_t> src(2 * 72);
    for (uint8_t& s : src) {
        s = uint8_t(in.U32());
    }
    std::vector<uint8_t> a(72, 1), b(72, 1);
    MMXPlainRoutines.PackSpans(count, src.data(), a.data());
    Packed().PackSpans(count, src.data(), b.data());
    ASSERT_EQ(a, b) << "count " << count;
}

TEST_F(MMXTest, EveryPackedRoutineGivesTheReferenceBytes) {
    const std::vector<std::pair<const char*, Check>> checks = {
        {"SampleCells", CheckSampleCells},
        {"BlendCells", CheckBlendCells},
        {"LightAndFog", CheckLightAndFog},
        {"ExpandRecords", CheckExpandRecords},
        {"PrepareColumns", CheckPrepareColumns},
        {"RiseColumns", CheckRiseColumns},
        {"DrawGouraudSpans", CheckDrawGouraudSpans},
        {"ConvertColumns", CheckConvertColumns},
        {"FillColumn", CheckFillColumn},
        {"PackSpans", CheckPackSpans},
    };
    static_assert(MMX_ROUTINES == 10);
    for (const PackedTable& table : PackedTables()) {
        SCOPED_TRACE(table.name);
        g_packed = table.ops;
        for (const auto& [name, check] : checks) {
            SCOPED_TRACE(name);
            Inputs in;
            for (int trial = 0; trial < 400; trial++) {
                check(in);
                if (HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}

// The AVX2 table is the one in force wherever the processor has AVX2, else the SSE2 one.
TEST_F(MMXTest, TheWidestPackedTableThisProcessorRuns) {
    ASSERT_NE(&MMXPackedRoutines, &MMXPlainRoutines);
    ASSERT_NE(&MMXWideRoutines, &MMXPackedRoutines);
    EXPECT_EQ(&MMX_PackedForThisProcessor(),
              __builtin_cpu_supports("avx2") ? &MMXWideRoutines : &MMXPackedRoutines);
}

// ---------------------------------------------------------------------------------------------
// Tables.

TEST_F(MMXTest, ReciprocalByteAndColourTables) {
    const struct {
        int i;
        uint16_t recip, recip8;
    } cases[] = {
        {0, 0, 0},     {1, 0xFFFF, 0},    {2, 0x7FFF, 0},   {3, 21845, 0},
        {16, 4096, 0}, {17, 3855, 30840}, {100, 655, 5242}, {1279, 51, 409},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MMXTables.recip[size_t(c.i)], c.recip) << c.i;
        EXPECT_EQ(MMXTables.recip8[size_t(c.i)], c.recip8) << c.i;
    }
    EXPECT_EQ(MMXTables.byteSpread[0xAB], 0xAB00AB00u);
    EXPECT_EQ(MMXTables.byteQuad[0x3C], 0x3C3C3C3Cu);

    Palette p{};
    p[0] = RGB{1, 2, 3};
    p[200] = RGB{255, 128, 7};
    MMX_BuildColourTables(p);
    EXPECT_EQ(MMXPaletteColours[0], 0x00010203u);
    EXPECT_EQ(MMXPaletteColours[200], 0x00FF8007u);
    // index (R5 << 10) | (G5 << 5) | B5 gives (R5 << 19) | (G5 << 11) | (B5 << 3)
    EXPECT_EQ(MMXColour15[(31u << 10) | (16u << 5) | 0u], 0x00F88000u);
    EXPECT_EQ(MMXColour15[(1u << 10) | (2u << 5) | 3u], 0x00081018u);
    EXPECT_EQ(MMX_Index15(0x00FF8007u), (31u << 10) | (16u << 5) | 0u);
}

TEST_F(MMXTest, FogTablesFromTheMissionLight) {
    MisLight.shadow = 0.5f;
    MisLight.max = 3.0f; // above 1.99: the ramp stops at 1.99
    const RGB fog{200, 100, 50};
    Soft_BuildFogTablesMMX(1, 0, 0.0f, fog);
    Soft_BuildFogTablesMMX(1, 7, 0.25f, fog);
    Soft_BuildFogTablesMMX(1, 8, 1.5f, fog); // clamped to 1
    const MMXFogSet& s = MMXFog[1];
    // slice 0, amount 0: no fog colour, multipliers 255 x L / 1.99 with L from 0.5 to 1.99
    EXPECT_EQ(s.fog[0], 0u);
    EXPECT_EQ(s.mult[0][0], 0x00404040u);  // round(255 x 0.5 / 1.99) = 64
    EXPECT_EQ(s.mult[0][63], 0x00FFFFFFu); // 255
    // slice 7, a quarter: fog 50, 25, 12.5 -> 13 (blue, green, red bytes); 255 x 0.75 x 0.5 / 1.99 = 48.05
    EXPECT_EQ(s.fog[7], 0x0032190Du);
    EXPECT_EQ(s.mult[7][0], 0x00303030u);
    EXPECT_EQ(s.fog[8], 0x00C86432u);
    EXPECT_EQ(s.mult[8][63], 0u);
    // slices never built keep the full fog colour and no light
    EXPECT_EQ(s.fog[100], 0x00C86432u);
    EXPECT_EQ(s.mult[100][30], 0u);
    MisLight = MissionLight{};
}

// Ramps worked out by hand: a span from black to red 255 over 10 rows, 5 drawn: the red step is
// (255 << 7) x 6553 >> 16 = 3263 in 8.7, the accumulator starts at 64.
TEST_F(MMXTest, RampPixelsByHand) {
    std::vector<PackedTable> tables = PackedTables();
    tables.insert(tables.begin(), PackedTable{"reference", &MMXPlainRoutines});
    for (const PackedTable& table : tables) {
        std::vector<uint32_t> buf(36, 0xEEEEEEEE);
        const GouraudSpan spans[] = {
            {0x00000000, 0x00FF0000, 10, 5, 1},
            // falling from 200 to 0 over 100 rows (8/d table: 5242, then >> 3), 3 drawn
            {0x000000C8, 0x00000000, 100, 3, 8},
            // a span drawn longer than its ramp: the divisor is count + 1 = 4
            {0x00000000, 0x00000080, 2, 3, 12},
            // eleven pixels (eight a store and the rest) with the divisor 12: 16384 x 5461 >> 16 = 1365
            {0x00000000, 0x00000080, 2, 11, 16},
        };
        table.ops->DrawGouraudSpans(spans, 4, buf.data());
        const std::vector<uint32_t> want = {
            0xEEEEEEEE, 0x00000000, 0x00190000, 0x00330000, 0x004C0000, 0x00660000, 0xEEEEEEEE, 0xEEEEEEEE,
            // 200 << 7 = 25600; step = ((-25600 x 5242) >> 16) >> 3 = -2048 >> 3 = -256: 200, 198, 196
            0x000000C8, 0x000000C6, 0x000000C4, 0xEEEEEEEE,
            // 128 << 7 = 16384 x 16384 >> 16 = 4096: 0, 32, 64
            0x00000000, 0x00000020, 0x00000040, 0xEEEEEEEE,
            // (64 + 1365 j) >> 7
            0, 11, 21, 32, 43, 53, 64, 75, 85, 96, 107, 0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE,
            0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE};
        EXPECT_EQ(buf, want) << table.name;
    }
}

// Rising columns: a pixel or two take the colour, short near ramps are drawn at once (as the span
// they would have been), the rest are listed. Twelve columns: the packed forms' eight-wide step and tail.
TEST_F(MMXTest, RisingColumnsDrawShortRampsAndListTheRest) {
    enum Way { Ramp, Direct, Listed, Still };
    struct RiseCase {
        int16_t top, row, prevRow;
        Way way;
    };
    const std::array<RiseCase, 12> cases = {{
        {50, 47, 57, Ramp},     // three rows
        {50, 42, 62, Ramp},     // eight rows
        {50, 41, 61, Ramp},     // nine rows: four stores
        {50, 34, 60, Ramp},     // sixteen rows
        {50, 33, 60, Listed},   // seventeen rows
        {50, 45, 108, Ramp},    // the previous row 63 below
        {50, 45, 109, Listed},  // 64 below: eight pieces
        {50, 49, 80, Direct},   // one row
        {5, -1, 20, Listed},    // above the view
        {50, 50, 60, Still},    // not above its top
        {50, 46, -32768, Ramp}, // the previous row far above: the ramp's own length
        {50, 44, 74, Ramp},     // in the packed forms' tail
    }};
    constexpr int kRows = 64, kColumns = int(cases.size());
    std::vector<int16_t> rows, prevRows, topsStart;
    std::vector<uint32_t> colours, prevColours;
    std::vector<int32_t> table;
    std::vector<uint32_t> want(kColumns * kRows + 8, 0x5A5A5A5A);
    std::vector<int16_t> wantTops;
    std::vector<int32_t> wantListed;
    for (int i = 0; i < kColumns; i++) {
        const RiseCase& c = cases[size_t(i)];
        rows.push_back(c.row);
        prevRows.push_back(c.prevRow);
        topsStart.push_back(c.top);
        colours.push_back(0x03102030u + uint32_t(i) * 0x00050301u);
        prevColours.push_back(0x02F0C080u - uint32_t(i) * 0x00030507u);
        table.push_back(i * kRows);
        const uint32_t at = uint32_t(i * kRows + c.row);
        wantTops.push_back(c.way == Listed || c.way == Still ? c.top : c.row);
        if (c.way == Listed) {
            wantListed.push_back(i);
        } else if (c.way == Direct) {
            std::fill_n(want.begin() + at, c.top - c.row, colours.back());
        } else if (c.way == Ramp) {
            const GouraudSpan span{colours.back(), prevColours.back(), int32_t(c.prevRow) - c.row,
                                   c.top - c.row, at};
            MMXPlainRoutines.DrawGouraudSpans(&span, 1, want.data());
        }
    }
    std::vector<PackedTable> tables = PackedTables();
    tables.insert(tables.begin(), PackedTable{"reference", &MMXPlainRoutines});
    for (const PackedTable& t : tables) {
        SCOPED_TRACE(t.name);
        std::vector<uint32_t> buffer(want.size(), 0x5A5A5A5A);
        std::vector<int16_t> tops = topsStart;
        std::vector<int32_t> others(kColumns, -1);
        const int listed =
            t.ops->RiseColumns(rows.data(), colours.data(), prevRows.data(), prevColours.data(), tops.data(),
                               table.data(), buffer.data(), others.data(), kColumns);
        EXPECT_EQ(std::vector<int32_t>(others.begin(), others.begin() + std::max(listed, 0)), wantListed);
        EXPECT_EQ(tops, wantTops);
        EXPECT_EQ(buffer, want);
    }
}

// ---------------------------------------------------------------------------------------------
// A column's fill: direct pixels, a flat run, one ramp, eight ramps.

struct ColumnCase {
    const char* name;
    int32_t top, row, prevRow;
    uint32_t colour, prevColour;
    int32_t newTop;
    std::vector<GouraudSpan> spans;      // offsets from the column's first pixel
    int32_t firstPixel = -1, pixels = 0; // pixels written directly with the colour
    uint32_t direct = 0;
};

TEST_F(MMXTest, ColumnFillsSplitAsTheRampLengthSays) {
    Scr.viewWidth = 64;
    Scr.viewHeight = 200;
    Soft_AllocMMXBuffers(64, 200);
    MMXLand = MMXDetailTable[5];
    Soft_ResetColumnTable();
    const uint32_t cur = 0x05000000, prev = 0x04808080, cur8 = 0x05808080;
    const std::vector<ColumnCase> cases = {
        {"one pixel", 60, 59, 80, cur, prev, 59, {}, 59, 1, cur},
        {"two pixels", 60, 58, 80, cur, prev, 58, {}, 58, 2, cur},
        {"ramp under 64 rows", 60, 50, 80, cur, prev, 50, {{cur, prev, 30, 10, 50}}},
        {"ramp of 63 rows", 60, 17, 80, cur, prev, 17, {{cur, prev, 63, 43, 17}}},
        {"eight pieces",
         50,
         10,
         110,
         cur,
         prev,
         10,
         {{cur, 0x05101010, 12, 5, 10},
          {0x05101010, 0x05202020, 12, 5, 15},
          {0x05202020, 0x05303030, 12, 5, 20},
          {0x05303030, 0x05404040, 12, 5, 25},
          {0x05404040, 0x05505050, 12, 5, 30},
          {0x05505050, 0x05606060, 12, 5, 35},
          {0x05606060, 0x05707070, 12, 5, 40},
          {0x05707070, cur8, 12, 5, 45}}},
        {"eight pieces, the last takes the rest",
         53,
         10,
         74,
         cur,
         prev,
         10,
         {{cur, 0x05101010, 8, 5, 10},
          {0x05101010, 0x05202020, 8, 5, 15},
          {0x05202020, 0x05303030, 8, 5, 20},
          {0x05303030, 0x05404040, 8, 5, 25},
          {0x05404040, 0x05505050, 8, 5, 30},
          {0x05505050, 0x05606060, 8, 5, 35},
          {0x05606060, 0x05707070, 8, 5, 40},
          {0x05707070, cur8, 8, 8, 45}}},
        {"eight pieces of fewer than 8 pixels", 15, 10, 90, cur, prev, 10, {{0x05707070, cur8, 10, 5, 10}}},
        {"1024 rows and more are flat", 60, 10, 1034, cur, prev, 10, {}, 10, 50, cur},
        {"1023 rows are eight pieces", 17, 10, 1033, cur, prev, 10, {{0x05707070, cur8, 127, 7, 10}}},
        // above the view: the colour at row 0 is a quarter of the way (10 of 40 rows) to the previous
        {"clipped at the top", 30, -10, 30, cur, prev, MMX_TOP_FULL, {{0x05202020, prev, 30, 30, 0}}},
        {"clipped with nothing left to draw", 0, -10, 30, cur, prev, MMX_TOP_FULL, {}},
        {"not above the top", 40, 40, 80, cur, prev, 40, {}},
    };
    for (const ColumnCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int column = 5;
        const uint32_t base = uint32_t(MMXBuffers.columnTable[column]);
        ASSERT_EQ(base, uint32_t(5 * 200));
        std::fill(MMXBuffers.pixels.begin(), MMXBuffers.pixels.end(), 0xDDDDDDDDu);
        MMX_Tops()[column] = int16_t(c.top);
        Soft_DrawLandColumn(column, c.row, c.prevRow, c.colour, c.prevColour);
        EXPECT_EQ(MMX_Tops()[column], c.newTop);
        std::vector<GouraudSpan> want = c.spans;
        for (GouraudSpan& s : want) {
            s.offset += base;
        }
        const std::span<const GouraudSpan> got = MMX_PendingSpans();
        ASSERT_EQ(got.size(), want.size());
        for (size_t k = 0; k < want.size(); k++) {
            EXPECT_EQ(got[k].top, want[k].top) << "span " << k;
            EXPECT_EQ(got[k].bottom, want[k].bottom) << "span " << k;
            EXPECT_EQ(got[k].d, want[k].d) << "span " << k;
            EXPECT_EQ(got[k].count, want[k].count) << "span " << k;
            EXPECT_EQ(got[k].offset, want[k].offset) << "span " << k;
        }
        Soft_DrawPendingSpans();
        for (int y = 0; y < 200; y++) {
            const uint32_t px = MMXBuffers.pixels[base + uint32_t(y)];
            const bool direct = y >= c.firstPixel && y < c.firstPixel + c.pixels;
            const bool spanned = std::any_of(want.begin(), want.end(), [&](const GouraudSpan& s) {
                return base + uint32_t(y) >= s.offset && base + uint32_t(y) < s.offset + uint32_t(s.count);
            });
            if (direct) {
                EXPECT_EQ(px, c.direct) << "row " << y;
            } else if (!spanned) {
                EXPECT_EQ(px, 0xDDDDDDDDu) << "row " << y << " untouched";
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Column pairs to view pixels.

TEST_F(MMXTest, ConvertingColumnsDiffusesDownEachColumn) {
    // Column a: the low bits of row 0 (R 6, G 5, B 4) carry into row 1, whose red saturates;
    // column b: colours on the 8-grid carry nothing. They lie one after the other, three rows each.
    const uint32_t pixels[6] = {0x07060504, 0x07FA0A03, 0x08000000, 0x09102030, 0x09081018, 0x0A000000};
    const int16_t tops[2] = {0, 0};
    // a row 1 becomes 0x07FF0F07 (index 31 << 10 | 1 << 5 | 0), carry 7,7,7 into row 2: index 0
    const uint32_t ia[3] = {0, (31u << 10) | (1u << 5), 0};
    const uint32_t ib[3] = {(2u << 10) | (4u << 5) | 6u, (1u << 10) | (2u << 5) | 3u, 0};
    const uint8_t da[3] = {7, 7, 8}, db[3] = {9, 9, 10};
    const auto first = [](uint32_t i) { return uint8_t(i % 251); };
    const auto second = [](uint32_t i) { return uint8_t(i % 241); };
    std::vector<PackedTable> tables = PackedTables();
    tables.insert(tables.begin(), PackedTable{"reference", &MMXPlainRoutines});
    for (const PackedTable& table : tables) {
        SCOPED_TRACE(table.name);
        const MMXRoutines* ops = table.ops;
        const ptrdiff_t pitch = 16;
        {
            std::vector<uint8_t> v(pitch * 3, 0);
            ops->ConvertColumns(pixels, 3, tops, 2, 3, v.data(), pitch, MMX_CONVERT_1X1);
            for (int y = 0; y < 3; y++) {
                const std::vector<uint8_t> want = {first(ia[y]), da[y], first(ib[y]), db[y]};
                EXPECT_EQ(std::vector<uint8_t>(v.begin() + y * pitch, v.begin() + y * pitch + 4), want)
                    << "1x1 row " << y;
            }
        }
        {
            // crossed where 3 - row is odd: rows 0 and 2
            std::vector<uint8_t> v(pitch * 3, 0);
            ops->ConvertColumns(pixels, 3, tops, 2, 3, v.data(), pitch, MMX_CONVERT_2X1);
            for (int y = 0; y < 3; y++) {
                const bool crossed = y != 1;
                const uint8_t a0 = crossed ? second(ia[y]) : first(ia[y]),
                              a1 = crossed ? first(ia[y]) : second(ia[y]);
                const uint8_t b0 = crossed ? second(ib[y]) : first(ib[y]),
                              b1 = crossed ? first(ib[y]) : second(ib[y]);
                const std::vector<uint8_t> want = {a0, da[y], a1, da[y], b0, db[y], b1, db[y]};
                EXPECT_EQ(std::vector<uint8_t>(v.begin() + y * pitch, v.begin() + y * pitch + 8), want)
                    << "2x1 row " << y;
            }
        }
        {
            std::vector<uint8_t> v(pitch * 6, 0);
            ops->ConvertColumns(pixels, 3, tops, 2, 3, v.data(), pitch, MMX_CONVERT_2X2);
            for (int y = 0; y < 6; y++) {
                const int src = y / 2;
                const bool crossed = (y & 1) != 0;
                const uint8_t a0 = crossed ? second(ia[src]) : first(ia[src]),
                              a1 = crossed ? first(ia[src]) : second(ia[src]);
                const uint8_t b0 = crossed ? second(ib[src]) : first(ib[src]),
                              b1 = crossed ? first(ib[src]) : second(ib[src]);
                const std::vector<uint8_t> want = {a0, da[src], a1, da[src], b0, db[src], b1, db[src]};
                EXPECT_EQ(std::vector<uint8_t>(v.begin() + y * pitch, v.begin() + y * pitch + 8), want)
                    << "2x2 row " << y;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Whole frames.

struct SceneTest : MMXTest {
    void SetView(int w, int h) {
        Scr = ScrRecord{};
        Scr.width = Scr.viewWidth = w;
        Scr.height = Scr.viewHeight = h;
        Scr.pixels = w * h;
        Scr.camPitch = 4096;
        ASSERT_EQ(AllocMemory_VideoBuffers(2 * w * h, w * h), 1);
        for (int i = 0; i < 256; i++) {
            CodeHeight[size_t(i)] = i * HEIGHT_CODE_STEP;
        }
        View_FillRows();
        View_Recompute(SOFT_VIEW_ANGLE);
        RecomputeScalerIfNeed(0);
        Soft_AllocMMXBuffers(w, h);
    }
    // Light: every code at every slice lights by 1 (multiplier 128), no fog.
    static void NeutralLight() {
        for (MMXFogSet& set : MMXFog) {
            set.fog.fill(0);
            for (auto& m : set.mult) {
                m.fill(0x00808080);
            }
        }
    }
    static void ClearView() { std::memset(ViewBuf, 0x77, size_t(Scr.viewBytes)); }
    static std::vector<uint8_t> View() { return std::vector<uint8_t>(ViewBuf, ViewBuf + Scr.viewBytes); }
    static uint8_t Colour(int row, int px) { return ViewRow[size_t(row)][2 * px]; }
    static uint8_t Depth(int row, int px) { return ViewRow[size_t(row)][2 * px + 1]; }
};

// Rolling land with hills, colours and light that vary cell by cell.
void RollingLand() {
    std::mt19937 rng(77);
    for (int y = 0; y < LAND_SIDE; y++) {
        for (int x = 0; x < LAND_SIDE; x++) {
            const double h = 60 + 50 * std::sin(x / 23.0) * std::cos(y / 31.0) + 30 * std::sin((x + y) / 9.0);
            const size_t cell = size_t(y) * LAND_SIDE + size_t(x);
            LandMap[2 * cell] = uint8_t(std::clamp(int(h) + int(rng() % 5), 0, 255));
            LandMap[2 * cell + 1] = uint8_t((x / 3 + y / 5) & 255);
            LightMap[cell] = uint8_t((x + 2 * y) % 64);
        }
    }
}

TEST_F(SceneTest, PackedAndReferenceFramesAreByteIdenticalAtEveryDetail) {
    RollingLand();
    Palette p{};
    for (int i = 0; i < 256; i++) {
        p[size_t(i)] = RGB{uint8_t(i), uint8_t(255 - i), uint8_t((i * 7) & 255)};
    }
    MMX_BuildColourTables(p);
    Soft_BuildMapLevels(1);
    MisLight.shadow = 0.3f;
    MisLight.max = 1.5f;
    for (int s = 0; s < FOG_LEVELS; s++) {
        Soft_BuildFogTablesMMX(0, s, s < 120 ? 0.0f : float(s - 120) / 130.0f, RGB{90, 100, 140});
    }
    MisFog[FOG_AIR].first = 120;
    const struct { int w, h; } views[] = {{320, 200}, {640, 480}, {800, 600}, {80, 60}};
    const struct {
        int32_t x, y, z, heading, pitch;
    } cams[] = {{512, 512, 40, 300, -100},  {10, 1015, 50, 1700, -40},  {700, 3, 30, 3500, 0},
                {100, 900, 45, 1024, -300}, {512, 200, 38, 2600, -700}, {300, 620, 5, 900, 100}};
    for (const auto& v : views) {
        SetView(v.w, v.h);
        for (const auto& c : cams) {
            SetCamPos(c.x * U, c.y * U, c.z * U, c.heading, c.pitch);
            for (int detail = 0; detail < MMX_DETAILS; detail++) {
                SCOPED_TRACE(std::to_string(v.w) + "x" + std::to_string(v.h) + " heading " +
                             std::to_string(c.heading) + " detail " + std::to_string(detail));
                Soft_SetLandDetail(detail);
                MMXOps = &MMXPlainRoutines;
                ClearView();
                Soft_DrawLandMMX();
                const std::vector<uint8_t> plain = View();
                const int32_t plainFog = LandFogRows;
                for (const PackedTable& table : PackedTables()) {
                    SCOPED_TRACE(table.name);
                    MMXOps = table.ops;
                    ClearView();
                    Soft_DrawLandMMX();
                    ASSERT_EQ(View(), plain);
                    ASSERT_EQ(LandFogRows, plainFog);
                }
                // the frame drew land over much of the view
                int land = 0;
                for (int row = 0; row < v.h; row++) {
                    for (int px = 0; px < v.w; px++) {
                        land += Depth(row, px) < MMX_BACK_DEPTH;
                    }
                }
                ASSERT_GT(land, v.w * v.h / 4);
            }
        }
    }
    MisLight = MissionLight{};
}

// A flat land of one colour under a neutral light: every pixel of the landscape is that colour's
// palette entry (or pair), the depth grows toward the horizon, and the rows above it are the
// background.
TEST_F(SceneTest, FlatLandShowsItsColourBelowTheHorizonAndBackgroundAbove) {
    SetView(320, 200);
    Palette p{};
    p[7] = RGB{80, 96, 112}; // on the 8-grid: nothing to diffuse
    MMX_BuildColourTables(p);
    for (size_t cell = 0; cell < size_t(LAND_CELLS); cell++) {
        LandMap[2 * cell] = 10;
        LandMap[2 * cell + 1] = 7;
    }
    Soft_BuildMapLevels(1);
    NeutralLight();
    const uint32_t idx = (10u << 10) | (12u << 5) | 14u;
    SetCamPos(500 * U, 500 * U, 20 * U, 700, 0);
    // The plain renderer's rows of land on the same map, for comparison.
    Land_BuildRecip();
    SetLandRenderer(5);
    std::memset(ViewBuf, 0xFF, size_t(Scr.viewBytes));
    Soft_DrawLandFull();
    int plainRows = 0;
    for (int row = 0; row < 200; row++) {
        plainRows += Depth(row, 0) != 255;
    }
    ASSERT_GT(plainRows, 40);
    for (int detail = 0; detail < MMX_DETAILS; detail++) {
        SCOPED_TRACE("detail " + std::to_string(detail));
        Soft_SetLandDetail(detail);
        ClearView();
        Soft_DrawLandMMX();
        const MMXDetail d = MMXDetailTable[size_t(detail)];
        int landRows = 0;
        for (int row = 0; row < 200; row++) {
            const bool land = Depth(row, 0) != MMX_BACK_DEPTH;
            landRows += land;
            for (int px = 0; px < 320; px++) {
                if (!land) {
                    ASSERT_EQ(Colour(row, px), MMX_BACK_COLOUR) << row << "," << px;
                    ASSERT_EQ(Depth(row, px), MMX_BACK_DEPTH) << row << "," << px;
                    continue;
                }
                uint8_t want = uint8_t(idx % 251);
                if (d.w == 2) {
                    // the pair: first colour left on straight rows
                    const int bufferRow = row / d.r;
                    const bool crossed = d.r == 2 ? (row & 1) != 0 : ((200 - bufferRow) & 1) != 0;
                    want = ((px & 1) != 0) != crossed ? uint8_t(idx % 241) : uint8_t(idx % 251);
                }
                ASSERT_EQ(Colour(row, px), want) << row << "," << px;
                ASSERT_EQ(Depth(row, px), Depth(row, 0)) << row << "," << px;
                if (row + 1 < 200) {
                    ASSERT_GE(Depth(row, px), Depth(row + 1, px)) << "depth grows upward at " << row;
                }
            }
        }
        // as many rows as the plain renderer's projection gives, to the buffer's row
        EXPECT_NEAR(landRows, plainRows, d.r);
    }
}

// The far slices read the map levels: land whose levels show another colour shows it toward the
// horizon only.
TEST_F(SceneTest, FarSlicesReadTheMapLevels) {
    SetView(320, 200);
    Palette p{};
    p[7] = RGB{80, 96, 112};
    MMX_BuildColourTables(p);
    for (size_t cell = 0; cell < size_t(LAND_CELLS); cell++) {
        LandMap[2 * cell] = 10;
        LandMap[2 * cell + 1] = 7;
    }
    Soft_BuildMapLevels(1);
    const uint32_t other = (3u << 10) | (29u << 5) | 5u;
    for (int level = 1; level <= MAP_LEVELS; level++) {
        for (int y = 0; y < MapLevelSide(level); y++) {
            for (int x = 0; x < MapLevelSide(level); x++) {
                MapLevelAt(level, x, y) = (MapLevelAt(level, x, y) & 0xFF0000FFu) | (other << 8);
            }
        }
    }
    NeutralLight();
    SetCamPos(500 * U, 500 * U, 20 * U, 2100, 0);
    Soft_SetLandDetail(5);
    ClearView();
    Soft_DrawLandMMX();
    const uint8_t near = uint8_t(((10u << 10) | (12u << 5) | 14u) % 251), far = uint8_t(other % 251);
    int top = 0;
    while (Depth(top, 0) == MMX_BACK_DEPTH) {
        top++;
    }
    EXPECT_EQ(Colour(199, 160), near);
    EXPECT_EQ(Colour(top, 160), far) << "the horizon row " << top;
}

TEST_F(SceneTest, FogRowsInViewRowsAtEveryDetail) {
    SetView(320, 200);
    Palette p{};
    MMX_BuildColourTables(p);
    for (size_t cell = 0; cell < size_t(LAND_CELLS); cell++) {
        LandMap[2 * cell] = 10;
    }
    Soft_BuildMapLevels(1);
    NeutralLight();
    SetCamPos(500 * U, 500 * U, 20 * U, 700, 0);
    for (int detail = 0; detail < MMX_DETAILS; detail++) {
        SCOPED_TRACE("detail " + std::to_string(detail));
        Soft_SetLandDetail(detail);
        // Fog from the first slice: the first drawn slice lies below the view (the search starts
        // drawing two far steps nearer), so the count is the whole buffer, given back in view rows.
        MisFog[FOG_AIR].first = 0;
        Soft_DrawLandMMX();
        EXPECT_EQ(LandFogRows, 200);
        // A fog slice never reached counts 0.
        MisFog[FOG_AIR].first = 250;
        Soft_DrawLandMMX();
        EXPECT_EQ(LandFogRows, 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Detail, column table, start.

TEST_F(SceneTest, DetailTableAndColumnTable) {
    SetView(320, 200);
    const int want[MMX_DETAILS][3] = {{2, 2, 2}, {2, 2, 1}, {2, 1, 2}, {2, 1, 1}, {1, 1, 2}, {1, 1, 1}};
    for (int d = 0; d < MMX_DETAILS; d++) {
        Soft_SetLandDetail(d);
        EXPECT_EQ(MMXLand.w, want[d][0]) << d;
        EXPECT_EQ(MMXLand.r, want[d][1]) << d;
        EXPECT_EQ(MMXLand.f, want[d][2]) << d;
        const int rows = 200 / want[d][1];
        EXPECT_EQ(MMXBuffers.columnTable[0], 0);
        EXPECT_EQ(MMXBuffers.columnTable[1], rows);
        EXPECT_EQ(MMXBuffers.columnTable[319], 319 * rows);
    }
    Soft_SetLandDetail(6);
    Soft_SetLandDetail(-1);
    EXPECT_EQ(MMXLand.w, 1);
    EXPECT_EQ(MMXLand.f, 1);
    EXPECT_EQ(MMXBuffers.pixels.size(), size_t(320 * 210));
}

TEST_F(MMXTest, WithoutMMXTheStartRefuses) {
    vdos::test::SetCpuHasMMX(0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(MMX_CheckProcessor(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nPentium(R) processor with MMX(TM) technology not found\n");
    EXPECT_EQ(MMXOps, &MMXPlainRoutines);
    EXPECT_EQ(SoftMMX.AllocMMXBuffers, nullptr);

    vdos::test::SetCpuHasMMX(1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(MMX_CheckProcessor(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(MMXOps, &MMX_PackedForThisProcessor());
    EXPECT_EQ(SoftMMX.AllocMMXBuffers, Soft_AllocMMXBuffers);
    EXPECT_EQ(SoftMMX.ResetColumnTable, Soft_ResetColumnTable);
    EXPECT_EQ(SoftMMX.BuildFogTablesMMX, Soft_BuildFogTablesMMX);
}

} // namespace

namespace {

// A run whose far record lies just past the view's right edge fills every column up to the edge and
// nothing past it, in every table. By hand: 0 to row 90 and blue 0x90 over 9 columns, 1/9 = 7281:
// rows (0x8000 + j x 90 x 7281) >> 16 = 10 j; blue (64 + j x ((0x90 << 7) x 7281 >> 16)) >> 7 = 16 j.
// Then runs of every short length ending there or just past it, against the reference.
TEST_F(MMXTest, RunsEndingAtTheViewsRightEdgeStayOnTheView) {
    std::vector<PackedTable> tables = PackedTables();
    tables.insert(tables.begin(), PackedTable{"reference", &MMXPlainRoutines});
    constexpr int32_t kPast = 8;
    for (const PackedTable& table : tables) {
        SCOPED_TRACE(table.name);
        for (const int32_t start : {0, 3}) {
            const int32_t columns = start + 9;
            const LandRecord records[] = {{start, 0, 0, 0}, {columns, 90, 0x90, 0}};
            std::vector<int32_t> rows(size_t(columns + kPast), -1);
            std::vector<uint32_t> colours(size_t(columns + kPast), 0xEEEEEEEE);
            table.ops->ExpandRecords(records, 2, rows.data(), colours.data(), columns);
            for (int32_t c = 0; c < columns + kPast; c++) {
                const int32_t j = c - start;
                const bool run = j >= 0 && c < columns;
                EXPECT_EQ(rows[size_t(c)], run ? 10 * j : -1) << "column " << c;
                EXPECT_EQ(colours[size_t(c)], run ? uint32_t(16 * j) : 0xEEEEEEEEu) << "column " << c;
            }
        }
    }
    for (const PackedTable& table : PackedTables()) {
        SCOPED_TRACE(table.name);
        // the far record on the edge, or one or two columns past it
        for (int32_t gap = 2, past = 0; gap <= 20; past = (past + 1) % 3, gap += past == 0 ? 1 : 0) {
            const int32_t columns = 5 + gap - past;
            const LandRecord records[] = {{5, -40, 0x00FF1020, 0}, {5 + gap, 300, 0x0010FFE0, 0}};
            std::vector<int32_t> rowsA(size_t(columns + kPast), -1), rowsB = rowsA;
            std::vector<uint32_t> coloursA(size_t(columns + kPast), 0xEEEEEEEE), coloursB = coloursA;
            MMXPlainRoutines.ExpandRecords(records, 2, rowsA.data(), coloursA.data(), columns);
            table.ops->ExpandRecords(records, 2, rowsB.data(), coloursB.data(), columns);
            EXPECT_EQ(rowsB, rowsA) << "gap " << gap << " past " << past;
            EXPECT_EQ(coloursB, coloursA) << "gap " << gap << " past " << past;
            EXPECT_EQ(rowsB[size_t(columns)], -1) << "gap " << gap << " past " << past;
        }
    }
}

// Records to columns, by hand.
TEST_F(MMXTest, RecordsMoveToTheEdgesAndFewRecordsAreSmoothed) {
    Soft_AllocMMXBuffers(400, 10);
    std::vector<int32_t> rows(400, -1);
    std::vector<uint32_t> colours(400, 1);
    // One record colours every column.
    {
        LandRecord r[] = {{-4, 33, 0x00112233, 0}};
        MMX_RecordsToColumns(r, 1, 8, rows.data(), colours.data());
        EXPECT_EQ(rows[0], 33);
        EXPECT_EQ(rows[7], 33);
        EXPECT_EQ(colours[7], 0x00112233u);
    }
    // Ends 13 columns apart are interpolated at the edges: at column 0, 3/13 of the way from row 0
    // to 130 (30), colour 0 to 130 (30); at column 7, 10/13 (100).
    {
        LandRecord r[] = {{-3, 0, 0x00000000, 0}, {10, 130, 0x00000082, 0}};
        MMX_RecordsToColumns(r, 2, 8, rows.data(), colours.data());
        EXPECT_EQ(rows[0], 30);
        EXPECT_EQ(colours[0], 30u);
        EXPECT_EQ(rows[7], 100);
        EXPECT_EQ(colours[7], 100u);
    }
    // Ends fewer than 7 apart take the nearer record, the second on a tie.
    const struct {
        int32_t a, b, columns;
        int32_t left, right;
    } nearer[] = {{-2, 3, 4, 11, 22}, {-2, 2, 4, 22, 22}, {-1, 5, 6, 11, 22}, {2, 6, 5, 11, 22}};
    for (const auto& c : nearer) {
        LandRecord r[] = {{c.a, 11, 0, 0}, {c.b, 22, 0, 0}};
        MMX_RecordsToColumns(r, 2, c.columns, rows.data(), colours.data());
        EXPECT_EQ(rows[0], c.left) << c.a << " " << c.b;
        EXPECT_EQ(rows[size_t(c.columns - 1)], c.right) << c.a << " " << c.b;
    }
    // Four records over 400 columns (4 x 32 < 400): quarter points by halving in every gap, and
    // from the second gap the corner eased toward the point before it:
    // gap 1 (0,0)-(100,400): (25,100) (50,200) (75,300);
    // gap 2: (100,400) becomes (87,350), then (115,262) (143,175) (171,87) toward (200,0);
    // gap 3: (200,0) becomes (185,43), then (238,32) (292,21) (345,10) toward (399,0).
    LandRecord r[] = {{0, 0, 0, 0}, {100, 400, 0, 0}, {200, 0, 0, 0}, {399, 0, 0, 0}};
    MMX_RecordsToColumns(r, 4, 400, rows.data(), colours.data());
    const int32_t want[][2] = {{0, 0},    {25, 100}, {50, 200}, {75, 300}, {87, 350}, {115, 262}, {143, 175},
                               {171, 87}, {185, 43}, {238, 32}, {292, 21}, {345, 10}, {399, 0}};
    for (const auto& w : want) {
        EXPECT_EQ(rows[size_t(w[0])], w[1]) << "column " << w[0];
    }
    // A gap of 8 columns is smoothed: the next gap's corner (8, 80) eases toward (6, 60) to (7, 70).
    LandRecord eight[] = {{0, 0, 0, 0}, {8, 80, 0, 0}, {399, 0, 0, 0}};
    MMX_RecordsToColumns(eight, 3, 400, rows.data(), colours.data());
    EXPECT_EQ(rows[7], 70);
    EXPECT_EQ(rows[6], 60);
    // Three records over 96 columns are not fewer than a 32nd: not smoothed, a straight run.
    LandRecord few[] = {{0, 0, 0, 0}, {12, 120, 0, 0}, {399, 0, 0, 0}};
    std::fill(rows.begin(), rows.end(), -1);
    MMX_RecordsToColumns(few, 3, 96, rows.data(), colours.data());
    EXPECT_EQ(rows[3], 30) << "straight line from (0,0) to (12,120)";
}

} // namespace

namespace {

// The end of a frame by hand: 8 two-pixel columns over 8 rows (detail 3), tops 8, 3, 4, 5, 2, 8,
// 8, 8. Column c's buffer pixels are colour (c + 1) x 0x111111 with depth 10 + c below its top; above
// it, stale pixels whose low bits would carry into its first row.
TEST_F(SceneTest, FrameEndConvertsPairsAndKeepsWhatLiesAboveEachColumn) {
    SetView(16, 8);
    Soft_SetLandDetail(3);
    ASSERT_EQ(MMXLand.w, 2);
    ASSERT_EQ(MMXLand.r, 1);
    const int16_t tops[8] = {8, 3, 4, 5, 2, 8, 8, 8};
    auto colourOf = [](int c) { return uint32_t(c + 1) * 0x111111u | uint32_t(10 + c) << 24; };
    for (int c = 0; c < 8; c++) {
        MMX_Tops()[c] = tops[c];
        for (int y = 0; y < 8; y++) {
            MMXBuffers.pixels[size_t(MMXBuffers.columnTable[c] + y)] =
                y < tops[c] ? 0x00070707u : colourOf(c);
        }
    }
    ClearView();
    FirstOpenRow = 0;
    Soft_FinishLandMMX();
    // The expected picture, from the rules.
    std::vector<uint8_t> want(16 * 8 * 2);
    auto put = [&](int row, int px, uint8_t colour, uint8_t depth) {
        want[size_t(2 * (row * 16 + px))] = colour;
        want[size_t(2 * (row * 16 + px) + 1)] = depth;
    };
    for (int row = 0; row < 8; row++) {
        for (int c = 0; c < 8; c++) {
            if (row < tops[c]) {
                put(row, 2 * c, MMX_BACK_COLOUR, MMX_BACK_DEPTH);
                put(row, 2 * c + 1, MMX_BACK_COLOUR, MMX_BACK_DEPTH);
                continue;
            }
            // colour (c + 1) x 0x11 per channel, its low three bits carried down from the top
            const uint32_t v = uint32_t(c + 1) * 0x11u;
            uint32_t p = v, carry = 0;
            for (int y = tops[c]; y <= row; y++) {
                p = std::min(v + carry, 255u);
                carry = p & 7;
            }
            const uint32_t idx = ((p >> 3) << 10) | ((p >> 3) << 5) | (p >> 3);
            const bool crossed = ((8 - row) & 1) != 0;
            const uint8_t first = uint8_t(idx % 251), second = uint8_t(idx % 241);
            put(row, 2 * c, crossed ? second : first, uint8_t(10 + c));
            put(row, 2 * c + 1, crossed ? first : second, uint8_t(10 + c));
        }
    }
    // Edges: column 1 (top 3) stands above both neighbours: pixel 2 takes pixel 1, pixel 3 takes
    // pixel 4, both background there; column 2 (top 4) above its right neighbour: pixel 5 takes
    // pixel 6; column 4 (top 2) above both: pixels 8 and 9 take 7 and 10.
    for (const auto& [row, px] : {std::pair{3, 2}, {3, 3}, {4, 5}, {2, 8}, {2, 9}}) {
        put(row, px, MMX_BACK_COLOUR, MMX_BACK_DEPTH);
    }
    EXPECT_EQ(View(), want);
}

} // namespace
