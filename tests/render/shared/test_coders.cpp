// The colour lookup tables: translucency, light, soot, Gouraud steps, fog ranges and conversion.
#include "render/shared/coders.h"
#include "tests/render/render_fixture.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// A mission-like palette: random colours plus a grey ramp, so that greys have near matches.
Palette CoderTestPalette() {
    Palette p = RandomPalette(21);
    // The greys run 4, 12, 20 and so on up to 252 (31 * 8 + 4) in entries 200 to 231, so a grey
    // query lies within 4 of a ramp entry in each component.
    for (int i = 0; i < 32; i++) {
        const uint8_t g = uint8_t(i * 8 + 4);
        p[200 + i] = RGB{g, g, g};
    }
    return p;
}

class Coders : public ::testing::Test {
  protected:
    // The table builders the tests call take no palette argument, so the palette has to be set
    // here before they run.
    void SetUp() override {
        pal = CoderTestPalette();
        Build_SetPalette(pal);
    }
    // Expected indices come from the cube search itself, so the tests check which colour a table
    // asks for, not how the search finds it.
    int Near(int r, int g, int b) const { return GetNearestColorIndexByCCube(pal, r, g, b); }
    Palette pal;
};

TEST_F(Coders, TranslucentSpriteRows) {
    Build_TranslucencySpriteCoder();
    for (int c = 0; c < 256; c++) {
        ASSERT_EQ(TrSpCoder[0][c], c) << "row 0 column " << c;
        // The search returns entries 1 to 254, so row 1 does not hold index 0 although entry 0 is
        // black. Rows 1, 32 and 63 do not depend on the column.
        ASSERT_EQ(TrSpCoder[1][c], Near(0, 0, 0)) << "row 1 column " << c;
        ASSERT_EQ(TrSpCoder[32][c], Near(127, 127, 127)) << "row 32 column " << c;
        ASSERT_EQ(TrSpCoder[63][c], Near(255, 255, 255)) << "row 63 column " << c;
        for (int r = 96; r < 104; r++) {
            ASSERT_EQ(TrSpCoder[r][c], r - 79) << "row " << r << " column " << c;
        }
        // Darkening at weight 0.1 and lightening at weight 0.83.
        const RGB s = pal[c];
        // A component of 100 darkens to 90 (90.5 truncated) and lightens to 229 (17 + 212.15
        // truncated).
        auto dark = [](int v) { return int(std::trunc(0.9 * v + 0.5)); };
        auto light = [](int v) { return int(std::trunc((1 - 0.83) * v + (0.83 * 255 + 0.5))); };
        ASSERT_EQ(TrSpCoder[64][c], Near(dark(s.R), dark(s.G), dark(s.B))) << "row 64 column " << c;
        ASSERT_EQ(TrSpCoder[95][c], Near(light(s.R), light(s.G), light(s.B))) << "row 95 column " << c;
    }
}

TEST_F(Coders, TranslucencyBWLevelsAndTints) {
    Build_TranslucencyBWCoder();
    struct Case {
        int level, tint;
    };
    for (const Case k : {Case{0, 0}, Case{0, 15}, Case{15, 15}, Case{7, 3}}) {
        // The weight of the tint runs from 0.08 at level 0 to 0.69 at level 15. Level 7 with tint
        // 3 gives w of about 0.365 and t = 51, so grey 100 becomes 82 (82.63 truncated).
        const double w = k.level * 0.61 / 15 + 0.08;
        const int t = int(std::trunc(255.0 * k.tint / 15 + 0.5));
        for (int c = 0; c < 256; c++) {
            const RGB s = pal[c];
            // The weights add up to 256, so white stays 255, and the 128 rounds to nearest.
            const int grey = (79 * s.R + 151 * s.G + 26 * s.B + 128) >> 8;
            const int v = int(std::trunc((1 - w) * grey + (w * t + 0.5)));
            ASSERT_EQ(TrBWCoder[k.level * 16 + k.tint][c], Near(v, v, v))
                << "level " << k.level << " tint " << k.tint << " column " << c;
        }
    }
}

TEST_F(Coders, LightAndSootRows) {
    const float fMin = 0.3f, fMax = 1.7f;
    Build_LightCoder(fMin, fMax);
    Build_SootCoder(0.9f, 0.2f);
    auto scaled = [&](int c, double f) {
        // The cap matters for factors above 1: 200 * 1.7 is 340 and must become 255, not wrap
        // around in a byte.
        auto m = [f](int v) { return std::min(255, int(std::trunc(v * f + 0.5))); };
        return Near(m(pal[c].R), m(pal[c].G), m(pal[c].B));
    };
    // Columns 0 and 255 keep their own index whatever the factor, which is why the scaled
    // comparison below covers columns 1 to 254.
    for (int r = 0; r < 64; r++) {
        EXPECT_EQ(LtCoder[r][0], 0) << "light row " << r;
        EXPECT_EQ(LtCoder[r][255], 255) << "light row " << r;
    }
    for (int r = 1; r < 32; r++) {
        EXPECT_EQ(SootCoder[r][0], 0) << "soot row " << r;
        EXPECT_EQ(SootCoder[r][255], 255) << "soot row " << r;
    }
    for (int c = 1; c < 255; c++) {
        ASSERT_EQ(LtCoder[63][c], scaled(c, fMax)) << "light row 63 column " << c;
        ASSERT_EQ(LtCoder[0][c], scaled(c, fMin)) << "light row 0 column " << c;
        ASSERT_EQ(SootCoder[0][c], c) << "soot row 0 column " << c;
        ASSERT_EQ(SootCoder[31][c], scaled(c, 0.2f)) << "soot row 31 column " << c;
        // Soot row 0 changes nothing, and the factors start at row 1, one step below 0.9: 30 * 0.7
        // / 31 + 0.2 is about 0.877. Row 31 reaches 0.2.
        ASSERT_EQ(SootCoder[1][c], scaled(c, 30 * (0.9f - 0.2f) / 31 + 0.2f)) << "soot row 1 column " << c;
    }
}

// Every middle light row k scales by fMin + k (fMax - fMin) / 63: the steps are even, the
// rounding of each component trunc(v f + 0.5), capped at 255.
TEST_F(Coders, LightRowsBetweenTheEnds) {
    struct Range {
        float fMin, fMax;
    };
    // The third range falls from 1.2 to 0.4, so the builder must accept a first factor larger than
    // the last.
    for (const Range r : {Range{0.3f, 1.7f}, Range{0.05f, 1.0f}, Range{1.2f, 0.4f}}) {
        Build_LightCoder(r.fMin, r.fMax);
        for (int k = 1; k < 63; k++) {
            // The factor is worked out in float and widened afterwards, because a sum done in
            // double could fall on the other side of a rounding boundary. Row 9 of the first range
            // gives about 0.5 (0.3 + 9 * 1.4 / 63).
            const double f = double(r.fMin + float(k) * (r.fMax - r.fMin) / 63.0f);
            auto m = [f](int v) { return std::min(255, int(std::trunc(v * f + 0.5))); };
            for (int c = 1; c < 255; c++) {
                ASSERT_EQ(LtCoder[k][c], Near(m(pal[c].R), m(pal[c].G), m(pal[c].B)))
                    << "range " << r.fMin << ".." << r.fMax << " row " << k << " column " << c;
            }
        }
    }
}

TEST_F(Coders, GouraudCoarseFillAndRefinement) {
    Build_GuroCoderFast();
    EXPECT_EQ(GCoderPending, 1);
    auto mix = [&](int i, int j, double wi) {
        auto m = [wi](int a, int b) { return int(std::trunc(wi * a + (1 - wi) * b + 0.5)); };
        return Near(m(pal[i].R, pal[j].R), m(pal[i].G, pal[j].G), m(pal[i].B, pal[j].B));
    };
    const int pairs[][2] = {{0, 1}, {3, 200}, {17, 255}, {254, 255}, {9, 9}};
    for (auto [i, j] : pairs) {
        // The coarse fill puts the pure indices at both ends and mixes with 0.4 and 0.6 of i
        // between them. The mirrored pair holds the same four bytes in reverse order.
        const auto& a = GCoder[i][j];
        const auto& b = GCoder[j][i];
        EXPECT_EQ(a[0], j);
        EXPECT_EQ(a[3], i);
        EXPECT_EQ(a[1], mix(i, j, 0.4)) << i << "," << j;
        EXPECT_EQ(a[2], mix(i, j, 0.6)) << i << "," << j;
        EXPECT_EQ(b[0], i);
        EXPECT_EQ(b[1], a[2]);
        EXPECT_EQ(b[2], a[1]);
        EXPECT_EQ(b[3], j);
    }
    // The refinement is still pending after 256 calls; the next call finds nothing left and clears
    // the flag.
    for (int frame = 0; frame < 256; frame++) {
        Compute_GuroCoderStep_MorePrecisely();
        ASSERT_EQ(GCoderPending, 1) << "frame " << frame;
    }
    Compute_GuroCoderStep_MorePrecisely();
    EXPECT_EQ(GCoderPending, 0) << "ends by itself after 256 rows";
    for (auto [i, j] : pairs) {
        if (i == j) {
            EXPECT_EQ(GCoder[i][i][0], i) << "the diagonal stays";
            continue;
        }
        // Refinement replaces the pure ends by mixes with 0.2 and 0.8 of i, so the four bytes then
        // step evenly through 0.2, 0.4, 0.6 and 0.8.
        EXPECT_EQ(GCoder[i][j][0], mix(i, j, 0.2)) << i << "," << j;
        EXPECT_EQ(GCoder[i][j][3], mix(i, j, 0.8)) << i << "," << j;
        EXPECT_EQ(GCoder[j][i][0], GCoder[i][j][3]);
        EXPECT_EQ(GCoder[j][i][3], GCoder[i][j][0]);
        EXPECT_EQ(GCoder[i][j][1], mix(i, j, 0.4)) << "bytes 1 and 2 stay";
    }
}

TEST(FogRanges, DepthCodeRanges) {
    // Expected codes from the depth-step rule D[i] = round(52000 * (31440280 / 52000)^(i / 249)).
    struct Case {
        float start, end, power;
        int first, last;
    };
    // The rule gives 52000 at code 0 and 31440280 at code 249. D[222] is about 15.70 million and
    // D[223] about 16.11 million, on either side of half the far depth, which agrees with first =
    // 223 for a start of 0.5. The pair 250, 249 is an empty range, expected where the fog starts
    // at 1 or beyond.
    const Case cases[] = {
        {0.5f, 1.0f, 1.0f, 223, 248},     {0.0f, 0.5f, 1.0f, 17, 221},  {0.25f, 0.75f, 2.0f, 201, 237},
        {0.125f, 0.875f, 0.5f, 169, 243}, {-1.0f, 2.0f, 1.0f, 44, 248}, {0.0f, 0.0f, 1.0f, 44, 248},
        {0.0f, 0.5f, 10.0f, 202, 222},    {0.0f, 0.5f, 0.01f, 0, 202},  {1.0f, 0.5f, 1.0f, 250, 249},
        {3.0f, -4.0f, 5.0f, 250, 249},
    };
    for (const Case& c : cases) {
        // The value -7 is no valid code, so an output left unwritten fails the comparison.
        int first = -7, last = -7;
        Compute_FogRanges(first, last, c.start, c.end, c.power);
        EXPECT_EQ(first, c.first) << "fog " << c.start << ".." << c.end << " ^" << c.power;
        EXPECT_EQ(last, c.last) << "fog " << c.start << ".." << c.end << " ^" << c.power;
    }
}

TEST(FogRanges, Errors) {
    struct Case {
        float start, end, power;
        const char* text;
    };
    // The second case has a bad power and bad distances, and must report the power, so that check
    // comes first. In the last one the fog ends at about 31440 (0.001 * 31440280), nearer than the
    // first depth step of 52000.
    const Case cases[] = {
        {0.0f, 1.0f, 0.005f, "r: Fog power"},
        {2.0f, 1.0f, 11.0f, "r: Fog power"},
        {0.5f, 0.25f, 1.0f, "Fog dist"},
        {0.0f, 0.001f, 1.0f, "Too havy fog"},
    };
    for (const Case& c : cases) {
        int first = 0, last = 0;
        const FatalReport r = CatchReport([&] { Compute_FogRanges(first, last, c.start, c.end, c.power); });
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.kind, FatalKind::Internal) << c.text;
    }
}

TEST(ConvertTable, NearestByFullScanAndUntouchedTail) {
    Palette target{}, source{};
    target[1] = RGB{10, 10, 10};
    target[2] = RGB{20, 10, 10};
    target[3] = RGB{10, 10, 10}; // same as 1: ties go to the lower index
    target[255] = RGB{250, 250, 250};
    // The green component equals the entry number, so the expected index can be read off a query:
    // {128, 40, 1} is 1 away from entry 40.
    for (int j = 4; j < 255; j++) {
        target[j] = RGB{128, uint8_t(j), 0};
    }
    source[1] = RGB{15, 10, 10};
    source[2] = RGB{11, 9, 10};
    source[3] = RGB{255, 255, 255};
    source[99] = RGB{128, 40, 1};
    source[100] = RGB{128, 41, 0};
    // The filler 77 shows which entries were written. Source 100 would match entry 41, but a count
    // of 100 ends at entry 99, so it must stay 77.
    ConvertPal.fill(77);
    BuildConvertPalette(target, source, 100);
    const uint8_t expected[][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 255}, {99, 40}, {100, 77}, {255, 77}};
    for (auto [i, v] : expected) {
        EXPECT_EQ(ConvertPal[i], v) << "entry " << int(i);
    }
    uint8_t copy[4] = {9, 9, 9, 9};
    GetConvertPalette(copy, 3);
    EXPECT_EQ(copy[2], 1);
    EXPECT_EQ(copy[3], 9) << "only n bytes are copied";
    uint8_t pixels[5] = {3, 0, 99, 200, 2};
    // The count of 4 leaves the fifth pixel at 2, although the table maps 2 to 1.
    ConvertColors(pixels, 4);
    const uint8_t converted[5] = {255, 0, 40, 77, 2};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(pixels[i], converted[i]) << "pixel " << i;
    }
    // every pixel of a longer run through the table, each byte of a word in its own place
    for (int i = 0; i < 256; i++) {
        ConvertPal[size_t(i)] = uint8_t(255 - i);
    }
    std::array<uint8_t, 29> run{};
    for (size_t i = 0; i < run.size(); i++) {
        run[i] = uint8_t(i * 37 + 5);
    }
    // The run starts one byte in and its length is no multiple of 4, so loose bytes occur around
    // any word-wise part. Bytes 0 and 28 are guards that must stay as they were.
    ConvertColors(run.data() + 1, 27);
    for (size_t i = 0; i < run.size(); i++) {
        const bool converted = i >= 1 && i < 28;
        EXPECT_EQ(run[i], converted ? 255 - uint8_t(i * 37 + 5) : uint8_t(i * 37 + 5)) << "pixel " << i;
    }
}

TEST(ProcessBar, PrintsOnlyWhenAllowed) {
    testing::internal::CaptureStdout();
    ProcessBar_Start("Build Lt Coder: ", 4);
    ProcessBar_Show(1);
    ProcessBar_AllowPrint(1);
    // With a total of 4, step 1 prints 50% and step 3 prints 100%, so a step counts as done when
    // shown: (1 + 1) / 4. The four backspaces move back over the four-character percentage.
    ProcessBar_Start("Build Lt Coder: ", 4);
    ProcessBar_Show(1);
    ProcessBar_Show(3);
    ProcessBar_AllowPrint(0);
    ProcessBar_Show(2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\r\nBuild Lt Coder:   0%\b\b\b\b 50%\b\b\b\b100%");
}

} // namespace
