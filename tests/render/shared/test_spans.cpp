// The software span drawers, view fog and packing on a small view buffer with depths.
#include "render/2d/screen.h"
#include "render/shared/coders.h"
#include "render/shared/spans.h"

#include <array>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Drawer = void (*)(int, const SpanRec*, uint32_t);

constexpr int kWidth = 12;

// Depth coder: row d adds d to the colour, so a fogged colour shows the depth it was seen at.
std::vector<uint8_t> MakeDepthCoder() {
    std::vector<uint8_t> t(256 * 256);
    for (int d = 0; d < 256; d++) {
        for (int c = 0; c < 256; c++) {
            t[d * 256 + c] = uint8_t(c + d);
        }
    }
    return t;
}

class Spans : public ::testing::Test {
  protected:
    void SetUp() override {
        depthCoder = MakeDepthCoder();
        SoftDepthCoder = depthCoder.data();
        // TrSp entry: code s over colour c gives 100 + s + c (distinct for every pair used).
        for (int s = 0; s < TRSP_ROWS; s++) {
            for (int c = 0; c < 256; c++) {
                TrSpCoder[s][c] = uint8_t(100 + s + c);
            }
        }
        // View pixels: colour 10 + x, depths alternating 39 and 40 with one far pixel.
        for (int x = 0; x < kWidth; x++) {
            view[2 * x] = uint8_t(10 + x);
            view[2 * x + 1] = x == 11 ? 255 : (x % 2 ? 39 : 40);
        }
    }
    std::vector<uint8_t> depthCoder;
    std::array<uint8_t, 2 * kWidth> view{};
};

TEST_F(Spans, EveryVariantOnAViewRow) {
    // Source row: columns 0..7; column 3 transparent.
    static const uint8_t src[8] = {1, 2, 3, 0, 5, 6, 7, 8};
    struct Case {
        const char* name;
        Drawer draw;
        bool rev, opaque, fog;
    };
    const Case cases[] = {
        {"Op", Soft_DrawSpansOp, false, true, false},
        {"OpRev", Soft_DrawSpansOpRev, true, true, false},
        {"OpFog", Soft_DrawSpansOpFog, false, true, true},
        {"OpFogRev", Soft_DrawSpansOpFogRev, true, true, true},
        {"Tr", Soft_DrawSpansTr, false, false, false},
        {"TrRev", Soft_DrawSpansTrRev, true, false, false},
        {"TrFog", Soft_DrawSpansTrFog, false, false, true},
        {"TrFogRev", Soft_DrawSpansTrFogRev, true, false, true},
    };
    for (const Case& c : cases) {
        SetUp();
        SoftSpriteDepth = 40;
        // Two runs: 6 pixels from x 1 (or ending there mirrored), one step a pixel; 2 pixels at x 10.
        const int start = c.rev ? 6 : 1;
        SpanRec runs[2] = {
            {6, src, 0, &view[2 * start]},
            {2, src + 4, 0, &view[2 * (c.rev ? 11 : 10)]},
        };
        c.draw(2, runs, 0x10000);
        std::array<int, kWidth> column;
        column.fill(-1);
        for (int i = 0; i < 6; i++) {
            column[c.rev ? start - i : start + i] = i;
        }
        column[c.rev ? 11 : 10] = 4;
        column[c.rev ? 10 : 11] = 5;
        for (int x = 0; x < kWidth; x++) {
            const uint8_t oldColor = uint8_t(10 + x);
            const uint8_t oldDepth = x == 11 ? 255 : (x % 2 ? 39 : 40);
            const int col = column[x];
            const bool drawn = col >= 0 && src[col] != 0 && 40 <= oldDepth;
            uint8_t color = oldColor;
            if (drawn) {
                const uint8_t s = src[col];
                color = c.opaque ? s : uint8_t(100 + s + oldColor);
                color = c.fog ? uint8_t(color + 40) : color;
            }
            EXPECT_EQ(view[2 * x], color) << c.name << " colour at x " << x;
            EXPECT_EQ(view[2 * x + 1], drawn && c.opaque ? 40 : oldDepth) << c.name << " depth at x " << x;
        }
    }
}

// A translucent drawer looks the screen's colour up in the row of the picture's code; a picture byte
// beyond the table's rows (a picture made for another table) has no row and leaves the pixel as it was.
TEST_F(Spans, TranslucentBytesBeyondTheTableDrawNothing) {
    static const uint8_t src[3] = {TRSP_ROWS - 1, TRSP_ROWS, 255};
    struct Case {
        const char* name;
        Drawer draw;
        bool rev, fog;
    };
    const Case cases[] = {
        {"Tr", Soft_DrawSpansTr, false, false},
        {"TrRev", Soft_DrawSpansTrRev, true, false},
        {"TrFog", Soft_DrawSpansTrFog, false, true},
        {"TrFogRev", Soft_DrawSpansTrFogRev, true, true},
    };
    for (const Case& c : cases) {
        SetUp();
        SoftSpriteDepth = 30;
        const std::array<uint8_t, 2 * kWidth> before = view;
        SpanRec run{3, src, 0, &view[2 * 4]};
        c.draw(1, &run, 0x10000);
        const int first = 4;
        const int lastRow = uint8_t(100 + (TRSP_ROWS - 1) + before[2 * first]);
        EXPECT_EQ(view[2 * first], c.fog ? uint8_t(lastRow + 30) : lastRow)
            << c.name << ": the table's last row";
        for (int i = 0; i < 2 * kWidth; i++) {
            if (i != 2 * first) {
                EXPECT_EQ(view[i], before[i]) << c.name << ": byte " << i << " of the view";
            }
        }
    }
}

TEST_F(Spans, SwappedPositionStepsAndCarry) {
    static uint8_t src[16];
    for (int i = 0; i < 16; i++) {
        src[i] = uint8_t(50 + i);
    }
    struct Case {
        uint32_t pos, step;
        std::array<int, 7> columns;
    };
    const Case cases[] = {
        {0x00000000u, 0x8000, {0, 0, 1, 1, 2, 2, 3}},  // step 0.5 repeats each pixel twice
        {0xC0000000u, 0x8000, {0, 1, 1, 2, 2, 3, 3}},  // start fraction 0.75
        {0x00000002u, 0x10000, {2, 3, 4, 5, 6, 7, 8}}, // whole steps from column 2
        {0x80000000u, 0x18000, {0, 2, 3, 5, 6, 8, 9}}, // 1.5 a pixel from 0.5
    };
    for (const Case& c : cases) {
        SetUp();
        for (int x = 0; x < kWidth; x++) {
            view[2 * x + 1] = 200;
        }
        SoftSpriteDepth = 0;
        const int n = 7;
        SpanRec run{n, src, c.pos, &view[0]};
        Soft_DrawSpansOp(1, &run, c.step);
        for (int i = 0; i < n; i++) {
            EXPECT_EQ(view[2 * i], 50 + c.columns[i])
                << "pos " << std::hex << c.pos << " pixel " << std::dec << i;
        }
        EXPECT_EQ(view[2 * n], 10 + n) << "the run ends after its count";
    }
}

TEST_F(Spans, FogViewRowAndPacking) {
    ViewBuf = view.data();
    const std::array<uint8_t, 2 * kWidth> before = view;
    Soft_FogViewRow(0);
    Soft_FogViewRow(-4);
    EXPECT_EQ(view, before);
    Soft_FogViewRow(8);
    for (int x = 0; x < kWidth; x++) {
        const int expected = x < 8 ? (before[2 * x] + before[2 * x + 1]) & 255 : before[2 * x];
        EXPECT_EQ(view[2 * x], expected) << "fog colour at x " << x;
        EXPECT_EQ(view[2 * x + 1], before[2 * x + 1]) << "fog keeps the depth at x " << x;
    }
    ViewBuf = nullptr;

    struct Case {
        int n, copied;
    };
    std::vector<uint8_t> source(2 * 20);
    for (int i = 0; i < 20; i++) {
        source[2 * i] = uint8_t(i + 1);
        source[2 * i + 1] = 0xEE;
    }
    for (const Case& c : {Case{15, 8}, Case{7, 0}, Case{16, 16}, Case{0, 0}, Case{-3, 0}}) {
        std::vector<uint8_t> out(20, 0);
        Soft_PackSpans(c.n, source.data(), out.data());
        for (int i = 0; i < 20; i++) {
            EXPECT_EQ(out[i], i < c.copied ? i + 1 : 0) << "n " << c.n << " byte " << i;
        }
    }
}

} // namespace
