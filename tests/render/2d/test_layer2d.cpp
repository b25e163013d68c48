// The 2D layer's software back end pixel by pixel, the accelerated one through the GL calls it
// makes, and the auto-target ray cast over a synthetic land.
#include "common/angles.h"
#include "render/2d/layer2d.h"
#include "render/2d/paleffects.h"
#include "render/2d/screen.h"
#include "render/picsettings.h"
#include "render/shared/coders.h"
#include "render/shared/raycast.h"
#include "tests/render/video_fixture.h"
#include "world/core/camera.h"
#include "world/core/environ.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

// The GL calls of the accelerated back end are recorded (the test links with --wrap), then made:
// the renderer's other tests draw through them.
extern "C" {
void __real_glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void __real_glBegin(GLenum mode);
void __real_glEnd();
void __real_glVertex2i(GLint x, GLint y);
void __real_glEnable(GLenum cap);
void __real_glDisable(GLenum cap);
}
namespace {
struct GLCall {
    std::string what;
    float a, b, c, d;
};
std::vector<GLCall> g_calls;
} // namespace
extern "C" {
void __wrap_glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    g_calls.push_back({"colour", r, g, b, a});
    __real_glColor4f(r, g, b, a);
}
void __wrap_glBegin(GLenum mode) {
    g_calls.push_back({mode == GL_LINES ? "lines" : "quads", 0, 0, 0, 0});
    __real_glBegin(mode);
}
void __wrap_glEnd() {
    g_calls.push_back({"end", 0, 0, 0, 0});
    __real_glEnd();
}
void __wrap_glVertex2i(GLint x, GLint y) {
    g_calls.push_back({"vertex", float(x), float(y), 0, 0});
    __real_glVertex2i(x, y);
}
void __wrap_glEnable(GLenum cap) {
    g_calls.push_back({cap == GL_TEXTURE_2D ? "tex on" : "?", 0, 0, 0, 0});
    __real_glEnable(cap);
}
void __wrap_glDisable(GLenum cap) {
    g_calls.push_back({cap == GL_TEXTURE_2D ? "tex off" : "?", 0, 0, 0, 0});
    __real_glDisable(cap);
}
}

namespace {

constexpr int W = 16, H = 12;

class Layer2D : public ::testing::Test {
  protected:
    void SetUp() override {
        _2D_SetFuncs_Soft();
        _2D_SetScrSize(W, H);
        pic.assign(W * H, 0);
        // Translucent rows: level * 16 + tint written over anything gives a recognisable value.
        for (int r = 0; r < TRBW_ROWS; r++) {
            TrBWCoder[size_t(r)].fill(uint8_t(r));
        }
    }
    uint8_t At(int x, int y) const { return pic[size_t(y * W + x)]; }
    // Every pixel: in the set the expected value, else untouched (0).
    void Expect(const std::function<int(int, int)>& want, const std::string& what) {
        for (int y = 0; y < H; y++) {
            for (int x = 0; x < W; x++) {
                ASSERT_EQ(At(x, y), want(x, y)) << what << ": pixel " << x << "," << y;
            }
        }
    }
    std::vector<uint8_t> pic;
};

TEST_F(Layer2D, RunsClipAtEveryEdge) {
    struct Case {
        const char* what;
        int x, y, len;
        bool vertical;
        int first, last; // the covered range along the run, -1 none
    };
    const Case cases[] = {
        {"left overhang", -5, 3, 10, false, 0, 4}, {"right overhang", 12, 3, 10, false, 12, 15},
        {"row above", 2, -1, 5, false, -1, -1},    {"row below", 2, H, 5, false, -1, -1},
        {"top overhang", 4, -3, 6, true, 0, 2},    {"bottom overhang", 4, 9, 10, true, 9, 11},
        {"column left", -1, 2, 5, true, -1, -1},   {"column right", W, 2, 5, true, -1, -1},
        {"length 1", 7, 7, 1, false, 7, 7},        {"length 0", 7, 7, 0, false, -1, -1},
    };
    for (const Case& c : cases) {
        pic.assign(W * H, 0);
        if (c.vertical) {
            DrawLineVOp(pic.data(), c.x, c.y, c.len, 9);
        } else {
            DrawLineHOp(pic.data(), c.x, c.y, c.len, 9);
        }
        Expect(
            [&](int x, int y) {
                const int along = c.vertical ? y : x, across = c.vertical ? x : y;
                const int line = c.vertical ? c.x : c.y;
                return across == line && along >= c.first && along <= c.last && c.first >= 0 ? 9 : 0;
            },
            c.what);
    }
}

TEST_F(Layer2D, LineEndpointsAndDiagonals) {
    struct Case {
        int x1, y1, x2, y2;
        std::vector<std::pair<int, int>> points;
    };
    const Case cases[] = {
        {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {3, 1, 0, 0, {{3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {5, 5, 5, 5, {{5, 5}}},
        {1, 1, 2, 5, {{1, 1}, {1, 2}, {2, 3}, {2, 4}, {2, 5}}},
        {9, 2, 6, 2, {{6, 2}, {7, 2}, {8, 2}, {9, 2}}},
        {-1, -1, 1, 1, {{0, 0}, {1, 1}}},
    };
    for (const Case& c : cases) {
        pic.assign(W * H, 0);
        DrawLineOp(pic.data(), c.x1, c.y1, c.x2, c.y2, 5);
        const std::string what = "line " + std::to_string(c.x1) + "," + std::to_string(c.y1) + " to " +
                                 std::to_string(c.x2) + "," + std::to_string(c.y2);
        Expect(
            [&](int x, int y) {
                for (auto [px, py] : c.points) {
                    if (px == x && py == y) {
                        return 5;
                    }
                }
                return 0;
            },
            what);
    }
}

// The points of a line by the rule: Bresenham over max(|dx|, |dy|) steps, the error starting at
// 2 min - max, growing by 2 min while negative and by 2 min - 2 max otherwise.
std::vector<std::pair<int, int>> RulePoints(int x1, int y1, int x2, int y2) {
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    const bool xMajor = dx >= dy;
    const int mx = std::max(dx, dy), mn = std::min(dx, dy);
    std::vector<std::pair<int, int>> out;
    int x = x1, y = y1, e = 2 * mn - mx;
    for (int i = 0; i <= mx; i++) {
        out.push_back({x, y});
        if (e < 0) {
            e += 2 * mn;
            (xMajor ? x : y) += xMajor ? sx : sy;
        } else {
            e += 2 * mn - 2 * mx;
            x += sx;
            y += sy;
        }
    }
    return out;
}

// Translucent diagonal lines blend each covered pixel with what lies under it (coder rows that
// differ for every pixel value, over a background that differs from pixel to pixel); the rest
// of the picture stays as it was, also where the line leaves the picture.
TEST_F(Layer2D, TranslucentDiagonalsBlendWhatLiesUnder) {
    for (int r = 0; r < TRBW_ROWS; r++) {
        for (int p = 0; p < 256; p++) {
            TrBWCoder[size_t(r)][size_t(p)] = uint8_t(p ^ (r + 1));
        }
    }
    struct Case {
        int x1, y1, x2, y2, level, tint;
    };
    const Case cases[] = {
        {0, 0, 15, 11, 3, 7}, {15, 0, 0, 11, 15, 15},  {2, 10, 5, 1, 0, 1},
        {14, 9, 1, 4, 9, 2},  {-4, -2, 20, 13, 6, 12}, {13, 11, 13, 11, 1, 1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> under(W * H);
        for (int i = 0; i < W * H; i++) {
            under[size_t(i)] = uint8_t(i * 29 + 7);
        }
        pic = under;
        DrawLineTr(pic.data(), c.x1, c.y1, c.x2, c.y2, c.level, c.tint);
        std::vector<uint8_t> want = under;
        for (auto [x, y] : RulePoints(c.x1, c.y1, c.x2, c.y2)) {
            if (x >= 0 && y >= 0 && x < W && y < H) {
                uint8_t& p = want[size_t(y * W + x)];
                p = uint8_t(p ^ (c.level * 16 + c.tint + 1));
            }
        }
        const std::string what = "line " + std::to_string(c.x1) + "," + std::to_string(c.y1) + " to " +
                                 std::to_string(c.x2) + "," + std::to_string(c.y2);
        Expect([&](int x, int y) { return want[size_t(y * W + x)]; }, what);
    }
}

TEST_F(Layer2D, BarsPanelsBoxesAndBorders) {
    DrawTranslBar(pic.data(), 10, 6, 4, 3, 2, 7, 1, 3);
    Expect(
        [](int x, int y) {
            if (x < 9 || x > 14 || y < 5 || y > 9) {
                return 0;
            }
            const bool inside = x >= 10 && x <= 13 && y >= 6 && y <= 8;
            const bool topLeft = y == 5 || (x == 9 && y <= 9 && y >= 6);
            const int tint = inside ? 7 : topLeft ? 1 : 3;
            return 2 * 16 + tint;
        },
        "panel 4x3 at 10,6");
    pic.assign(W * H, 0);
    DrawBox(pic.data(), 2, 2, 5, 1, 4);
    Expect([](int x, int y) { return y == 2 && x >= 2 && x <= 6 ? 4 : 0; }, "box of height 1");
    pic.assign(W * H, 0);
    DrawBar(pic.data(), -2, 10, 5, 4, 6);
    Expect([](int x, int y) { return x <= 2 && y >= 10 ? 6 : 0; }, "bar over the corner");
    pic.assign(W * H, 0);
    DrawTranslBorder(pic.data(), 4, 3, 5, 4, 0, 1, 2);
    // The outer ring: tint 1 top and left, 2 right and bottom; the inner ring the reverse.
    Expect(
        [](int x, int y) {
            if (x < 3 || x > 9 || y < 2 || y > 7 || (x >= 5 && x <= 7 && y >= 4 && y <= 5)) {
                return 0;
            }
            const bool outer = x == 3 || x == 9 || y == 2 || y == 7;
            const bool outerA = y == 2 || x == 3;
            const bool innerB = y == 3 || x == 4;
            if (outer) {
                return outerA ? 1 : 2;
            }
            return innerB ? 2 : 1;
        },
        "border");
}

TEST_F(Layer2D, SoulImageScaledIntoTheCorner) {
    _2D_SetScrSize(W, H);
    // n = (12 * 32 + 120) / 240 = 2 rows, b = (16 * 32 + 160) / 320 = 2 columns.
    for (int i = 0; i < 4096; i++) {
        SoulImage[size_t(i)] = uint8_t((i / 64) < 32 ? 80 : 0);
    }
    for (int r = 0; r < TRSP_ROWS; r++) {
        TrSpCoder[size_t(r)].fill(uint8_t(200 + r % 50));
    }
    DrawImageOfSoul(pic.data());
    Expect([](int x, int y) { return y == 8 && (x == 2 || x == 3) ? 200 + 80 % 50 : 0; }, "soul");
}

// The accelerated back end: the GL calls of the same operations, their geometry covering the
// pixels the software back end writes, their colours those of the palette and the glass.
TEST_F(Layer2D, AcceleratedBackEndCallsMatchTheSoftwareFootprints) {
    CurrentPalette[5] = RGB{255, 51, 0};
    _2D_SetFuncs_GL();
    g_calls.clear();
    DrawLineHOp(nullptr, 2, 3, 4, 5);
    DrawLineVTr(nullptr, 6, 8, 3, 15, 15);
    DrawTranslBar(nullptr, 10, 6, 4, 3, 0, 0, 0, 0);
    ASSERT_GE(g_calls.size(), 14u);
    auto expect = [&](size_t i, const char* what, float a, float b, float c = 0, float d = 0) {
        EXPECT_EQ(g_calls[i].what, what) << "call " << i;
        EXPECT_NEAR(g_calls[i].a, a, 1e-4) << "call " << i;
        EXPECT_NEAR(g_calls[i].b, b, 1e-4) << "call " << i;
        EXPECT_NEAR(g_calls[i].c, c, 1e-4) << "call " << i;
        EXPECT_NEAR(g_calls[i].d, d, 1e-4) << "call " << i;
    };
    // Horizontal run 2..5 on row 3: the segment reaches x = 6 so that pixel 5 is covered.
    expect(0, "colour", 1.0f, 0.2f, 0, 1);
    expect(1, "tex off", 0, 0);
    expect(2, "lines", 0, 0);
    expect(3, "vertex", 2, 3);
    expect(4, "vertex", 6, 3);
    expect(5, "end", 0, 0);
    expect(6, "tex on", 0, 0);
    // Vertical run 8..10 at level 15, white: alpha 0.69.
    expect(7, "colour", 1, 1, 1, 0.69f);
    expect(9, "lines", 0, 0);
    expect(10, "vertex", 6, 8);
    expect(11, "vertex", 6, 11);
    // The panel: the top edge from (9, 5), six wide, as a quad; alpha 0.08 at level 0.
    expect(14, "colour", 0, 0, 0, 0.08f);
    expect(16, "quads", 0, 0);
    expect(17, "vertex", 9, 5);
    expect(19, "vertex", 15, 6);
    _2D_SetFuncs_Soft();
}

// A synthetic land: flat at height code 10 with a ridge of code 60 across x = 40..49 (wider than
// the gap between the cast depth steps there).
std::vector<uint8_t> RidgeLand() {
    std::vector<uint8_t> land(1024 * 1024 * 2);
    for (int y = 0; y < 1024; y++) {
        for (int x = 0; x < 1024; x++) {
            land[size_t(y * 1024 + x) * 2] = x >= 40 && x <= 49 ? 60 : 10;
        }
    }
    return land;
}

TEST(RayCast, FlatLandFillsFromTheBottomAndARidgeHidesWhatLiesBehind) {
    UseWindowMode(320, 200, false);
    GraphicsCfg.WinScale = 6;
    InitScr(1);
    const std::vector<uint8_t> land = RidgeLand();
    RayCast_LandMap = land.data();
    // Looking along +x from (10, 512), 4 units above the flat land.
    SetCamPos(10 << 16, 512 << 16, 10 * 15729 + (4 << 16), 0, 0);
    std::fill_n(ViewBuf, Scr.viewBufSize, uint8_t(7));
    RayCastLandAutotarget(3, 0);
    EXPECT_EQ(ViewRow[0][1], 7) << "a window narrower than 4 pixels changes nothing";
    const int width = 40, first = ((Scr.viewWidth / 2 - width / 2) & ~3);
    RayCastLandAutotarget(width, first);
    const int n = width / 4;
    for (int j = 0; j < n; j++) {
        int last = 0;
        for (int r = Scr.viewHeight - 1; r >= 0; r--) {
            const int d = ViewRow[size_t(r)][2 * j + 1];
            ASSERT_TRUE(d == 255 || d % 3 == 0) << "column " << j << " row " << r;
            ASSERT_TRUE(d == 255 || d >= last) << "nearer steps lie lower: column " << j << " row " << r;
            if (d != 255) {
                last = d;
            }
        }
        EXPECT_EQ(ViewRow[0][2 * j + 1], 255) << "the sky above the ridge, column " << j;
        EXPECT_NE(ViewRow[size_t(Scr.viewHeight - 1)][2 * j + 1], 255) << "land at the bottom, column " << j;
        EXPECT_EQ(ViewRow[0][2 * n + 2 * j + 1], 7) << "outside the window untouched";
    }
    // The ridge's rows show its depth: the ridge (30 units ahead) is the farthest land seen.
    int farthest = 0;
    for (int r = 0; r < Scr.viewHeight; r++) {
        const int d = ViewRow[size_t(r)][1];
        farthest = d != 255 ? std::max(farthest, d) : farthest;
    }
    EXPECT_LE(DepthStep[size_t(farthest)], 42 << 16) << "nothing behind the ridge is seen";
    EXPECT_GE(DepthStep[size_t(farthest) + 3], 30 << 16) << "the ridge itself is seen";
    RayCast_LandMap = nullptr;
}

// Hills in both directions, so that every heading sees varied land.
std::vector<uint8_t> HillyLand() {
    std::vector<uint8_t> land(1024 * 1024 * 2);
    for (int y = 0; y < 1024; y++) {
        for (int x = 0; x < 1024; x++) {
            const double h =
                60 + 40 * std::sin(x * 0.11) + 35 * std::cos(y * 0.07) + 20 * std::sin((x + y) * 0.23);
            land[size_t(y * 1024 + x) * 2] = uint8_t(std::clamp(int(h), 0, 255));
        }
    }
    return land;
}

// The depth picture by the rules: every third depth step in range, one ray per four columns
// from the left view edge (heading + half the view angle) stepping rightwards (heading - 1024),
// the first ray at the window's first column, the eye's row against each land code's height.
std::vector<uint8_t> RuleDepthPicture(const std::vector<uint8_t>& land, int width, int first) {
    const int n = width / 4, vh = Scr.viewHeight;
    std::vector<uint8_t> pic(size_t(n * vh), 255);
    std::vector<int> top(size_t(n), vh);
    const int a1 = (Scr.camHeading + Scr.hAngle / 2) & 4095, a0 = (Scr.camHeading - 1024) & 4095;
    for (int d = 0; d <= CamViewLast && DepthStep[size_t(d)] < CamViewFar; d += 3) {
        const int64_t sx = int64_t(DepthAcross[size_t(d)]) * Cos(a0) / 65536 / (Scr.viewWidth / 4);
        const int64_t sy = int64_t(DepthAcross[size_t(d)]) * Sin(a0) / 65536 / (Scr.viewWidth / 4);
        int64_t x = Scr.camX + (int64_t(DepthAlongEdge[size_t(d)]) * Cos(a1) >> 16) + (first / 4) * sx;
        int64_t y = Scr.camY + (int64_t(DepthAlongEdge[size_t(d)]) * Sin(a1) >> 16) + (first / 4) * sy;
        const int64_t eye =
            int64_t((Scr.camZ + CamViewTop[size_t(d)]) / 4) * DepthPixPerUnit[size_t(d)] / 65536;
        for (int j = 0; j < n; j++, x += sx, y += sy) {
            const int code = land[size_t((((y >> 16) & 1023) * 1024 + ((x >> 16) & 1023)) * 2)];
            int r = int((eye - HeightScale[size_t(d)][size_t(code)]) >> 14);
            if (r < top[size_t(j)]) {
                r = std::max(r, 0);
                for (int row = r; row < top[size_t(j)]; row++) {
                    pic[size_t(row * n + j)] = uint8_t(d);
                }
                top[size_t(j)] = r;
            }
        }
    }
    return pic;
}

// Any heading, pitch and window: the cast picture equals the one the rules give.
TEST(RayCast, EveryHeadingAndWindowFollowsTheRules) {
    UseWindowMode(320, 200, false);
    GraphicsCfg.WinScale = 6;
    InitScr(1);
    const std::vector<uint8_t> land = HillyLand();
    RayCast_LandMap = land.data();
    struct Case {
        int x, y, heading, pitch;
        int width, first;
    };
    const int vw = Scr.viewWidth;
    const Case cases[] = {
        {300, 500, 0, 0, 40, (vw / 2 - 20) & ~3}, {300, 500, 300, 0, 60, 0},
        {1020, 3, 1024, 4000, 80, vw - 80},       {512, 512, 2125, 100, 20, 100},
        {7, 1019, 3500, 3900, 128, 64},           {640, 90, 4095, 50, vw, 0},
    };
    for (const Case& c : cases) {
        const int32_t z = 120 * 15729 + (3 << 16);
        SetCamPos(c.x << 16, c.y << 16, z, c.heading, c.pitch);
        std::fill_n(ViewBuf, Scr.viewBufSize, uint8_t(7));
        RayCastLandAutotarget(c.width, c.first);
        const std::vector<uint8_t> want = RuleDepthPicture(land, c.width, c.first);
        const int n = c.width / 4;
        int seen = 0;
        for (int r = 0; r < Scr.viewHeight; r++) {
            for (int j = 0; j < n; j++) {
                ASSERT_EQ(ViewRow[size_t(r)][2 * j + 1], want[size_t(r * n + j)])
                    << "heading " << c.heading << " window " << c.first << "+" << c.width << ": column " << j
                    << " row " << r;
                seen += want[size_t(r * n + j)] != 255 ? 1 : 0;
            }
        }
        EXPECT_GT(seen, 0) << "land in view, heading " << c.heading;
    }
    RayCast_LandMap = nullptr;
    SetCamPos(0, 0, 0, 0, 0);
}

TEST(RayCast, WaterFloorIsFiftyCodesBelowTheSurface) {
    UseWindowMode(320, 200, false);
    InitScr(1);
    Tide.level = 100 * 15729;
    Tide.levelIndex = 100;
    RecomputeScalerIfNeed(0);
    const int32_t floor = int32_t((int64_t(50 * 15729) * DepthPixPerUnit[20]) >> 18);
    EXPECT_EQ(HeightScale[20][0], floor);
    EXPECT_EQ(HeightScale[20][100], floor);
    EXPECT_EQ(HeightScale[20][101], HeightScale[20][102]);
    EXPECT_GT(HeightScale[200][0], -1);
    EXPECT_EQ(HeightScale[200][0], 0) << "beyond the first 187 steps the land is not flattened";
    RecomputeScalerIfNeed(1);
    EXPECT_EQ(HeightScale[20][0], 0) << "under water the land is seen as it is";
    EXPECT_EQ(HeightScale[20][100], int32_t((int64_t(100 * 15729) * DepthPixPerUnit[20]) >> 18));
    Tide.level = WATER_LEVEL_NONE;
    RecomputeScalerIfNeed(0);
}

} // namespace
