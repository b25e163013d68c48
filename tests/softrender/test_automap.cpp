// The overview map (zoom, land and water colours, mark shapes and their rules, the player's blink)
// and the weapon in hand.
#include "render/shared/coders.h"
#include "softrender/automap.h"
#include "tests/support/mapmarks.h"
#include "world/core/land.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

TEST(AutomapTest, ZoomStepsStayInRange) {
    struct Case {
        int from, step, to;
    };
    for (const Case k : {Case{0, 0, 0}, Case{0, -5, 0}, Case{0, 1, 1}, Case{5, 3, 6}, Case{5, -1, 4},
                         Case{5, 0, 4}, Case{13, 1, 13}, Case{13, -1, 12}}) {
        MapZoom = k.from;
        Map_StepZoom(k.step);
        EXPECT_EQ(MapZoom, k.to) << k.from << " " << k.step;
    }
    MapZoom = 0;
    // Each width about 5/6 of the one before.
    for (int i = 1; i < MAP_ZOOM_LEVELS; i++) {
        EXPECT_NEAR(MapZoomWidth[i], MapZoomWidth[i - 1] * 5.0 / 6.0, 1.0) << i;
    }
}

TEST(AutomapTest, WhichObjectsGetWhichMarks) {
    // The player blinks: drawn in 24 of every 32 ticks, off while ticks bits 3 and 4 are both clear.
    int shown = 0;
    for (uint32_t t = 0; t < 32; t++) {
        const int s = Map_ObjectShape(1, 2, 2, 5, 0, t + 64);
        EXPECT_EQ(s, t < 8 ? MAP_NONE : MAP_TRIANGLE) << t;
        shown += s == MAP_TRIANGLE;
    }
    EXPECT_EQ(shown, 24);
    // Only the player's army shows; a record without a phase (255) is not on the map.
    struct Obj {
        int army, type, phase, want;
    };
    for (const Obj o :
         {Obj{2, OT_SUB_A, 0, MAP_CROSS}, Obj{2, OT_EXIT, 0, MAP_BLOCK}, Obj{2, OT_EXIT, 255, MAP_NONE},
          Obj{3, OT_SUB_A, 0, MAP_NONE}, Obj{3, OT_EXIT, 0, MAP_NONE}}) {
        EXPECT_EQ(Map_ObjectShape(0, o.army, 2, o.type, o.phase, 0), o.want) << o.army << " " << o.type;
    }
    // Every type of the tables, by its name.
    ExpectEveryTypeMarked(
        [](int type) { return Map_ObjectShape(0, 2, 2, type, 0, 0); }, Map_SoulShape,
        MapKindMarks{MAP_NONE, MAP_DOT, MAP_PLUS, MAP_SMALL_RING, MAP_LARGE_RING, MAP_BLOCK, MAP_CROSS});
    EXPECT_EQ(Map_MarkColour(0), 208);
    EXPECT_EQ(Map_MarkColour(1), 209);
    EXPECT_EQ(Map_MarkColour(2), 254);
}

using Pixels = std::set<std::pair<int, int>>;

Pixels Marked(const std::vector<uint8_t>& screen, int w) {
    Pixels out;
    for (size_t i = 0; i < screen.size(); i++) {
        if (screen[i] == 99) {
            out.insert({int(i % size_t(w)), int(i / size_t(w))});
        }
    }
    return out;
}

// Pixels of runs (dx, dy, length) around (0, 0).
Pixels Shape(std::initializer_list<std::array<int, 3>> runs, int cx, int cy, int rowsPer) {
    Pixels out;
    for (const auto& r : runs) {
        for (int i = 0; i < r[2]; i++) {
            for (int k = 0; k < rowsPer; k++) {
                if (cx + r[0] + i >= 0 && cx + r[0] + i < 80) {
                    out.insert({cx + r[0] + i, cy + r[1] * rowsPer + k});
                }
            }
        }
    }
    return out;
}

TEST(AutomapTest, MarkShapesAtTheirMapPlace) {
    const std::initializer_list<std::array<int, 3>> shapes[MAP_SHAPES] = {
        {{0, 0, 1}, {-1, 1, 3}, {-2, 2, 5}, {-3, 3, 7}},
        {{-2, -2, 1}, {2, -2, 1}, {-1, -1, 3}, {-1, 0, 3}, {-1, 1, 3}, {-2, 2, 1}, {2, 2, 1}},
        {{-1, -2, 3}, {-2, -1, 5}, {-2, 0, 5}, {-2, 1, 5}, {-1, 2, 3}},
        {{0, 0, 1}},
        {{0, -1, 1}, {-1, 0, 3}, {0, 1, 1}},
        {{-1, -1, 3}, {-1, 0, 1}, {1, 0, 1}, {-1, 1, 3}},
        {{-1, -2, 3}, {-2, -1, 1}, {2, -1, 1}, {-2, 0, 1}, {2, 0, 1}, {-2, 1, 1}, {2, 1, 1}, {-1, 2, 3}},
    };
    constexpr int W = 80, H = 60;
    // Heading 0 looks along +x; the left is +y. At zoom width 80 one unit is one column across
    // and 60 / 60 = one row down.
    MapScene scene{};
    scene.camX = 100 << 16;
    scene.camY = 200 << 16;
    scene.markColour = 99;
    struct Place {
        int32_t dx, dy; // units from the camera
        int col, row;   // expected place, -1: not drawn
        int tall;
    };
    const Place places[] = {
        {0, 0, 40, 45, 0}, {10, 0, 40, 35, 0},   {0, 5, 35, 45, 0},   {-5, -20, 60, 50, 0},
        {0, 38, 2, 45, 0}, {0, 39, -1, 0, 0},    {0, -37, 77, 45, 0}, {0, -38, -1, 0, 0},
        {0, 0, 40, 45, 1}, {1028, 0, 40, 41, 0}, // wraps the short way round
    };
    for (int shape = 0; shape < MAP_SHAPES; shape++) {
        for (const Place& p : places) {
            std::vector<uint8_t> screen(W * H, 0);
            const SoftScreen s{screen.data(), W, H, p.tall};
            const MapMark mark{scene.camX + (p.dx << 16), scene.camY + (p.dy << 16), shape};
            Soft_ShowObjOnMap(s, 80, scene, mark);
            SCOPED_TRACE(testing::Message() << "shape " << shape << " at " << p.dx << "," << p.dy);
            EXPECT_EQ(Marked(screen, W),
                      p.col < 0 ? Pixels{} : Shape(shapes[shape], p.col, p.row, p.tall ? 2 : 1));
        }
    }
    // A mark row off the screen ends the shape: the triangle 2 rows above the bottom keeps 2 rows.
    std::vector<uint8_t> screen(W * H, 0);
    Soft_ShowObjOnMap(SoftScreen{screen.data(), W, H, 0}, 80, scene,
                      MapMark{scene.camX - (13 << 16), scene.camY, 0});
    EXPECT_EQ(Marked(screen, W), Shape({{0, 0, 1}, {-1, 1, 3}}, 40, 58, 1));
}

TEST(AutomapTest, MapShowsLitLandAndWaterAroundTheCamera) {
    std::vector<uint8_t> land(2 * LAND_CELLS), light(LAND_CELLS), water(128 * 128);
    for (int y = 0; y < LAND_SIDE; y++) {
        for (int x = 0; x < LAND_SIDE; x++) {
            const size_t c = size_t(y) * LAND_SIDE + size_t(x);
            land[2 * c] = uint8_t(x < 600 ? 21 : 20); // land at the water level beyond x = 600
            land[2 * c + 1] = uint8_t(x);
            light[c] = uint8_t(y & 63);
        }
    }
    for (size_t i = 0; i < water.size(); i++) {
        water[i] = uint8_t(i * 7 + 3);
    }
    const auto savedCoder = LtCoder;
    for (int l = 0; l < LT_ROWS; l++) {
        for (int c = 0; c < 256; c++) {
            LtCoder[size_t(l)][size_t(c)] = uint8_t(c + 3 * l);
        }
    }
    // Zoom 0: 770 units over 77 columns (10 a column), 577.5 units over 60 rows (9.625 a row).
    constexpr int W = 77, H = 60;
    std::vector<uint8_t> screen(W * H);
    MapScene scene{};
    scene.camX = (500 << 16) + 0x8000;
    scene.camY = (300 << 16) + 0x8000;
    scene.land = land.data();
    scene.light = light.data();
    scene.water = water.data();
    scene.waterLevel = 20 * HEIGHT_CODE_STEP;
    MapZoom = 0;
    Soft_Map(SoftScreen{screen.data(), W, H, 0}, scene);
    // The centre column 38 (W / 2) lies on the line ahead; column 0 is 380 units left (+y).
    for (int row = 0; row < H; row++) {
        const double ahead = (45 - row) * 9.625;
        const int cx = int(std::floor(500.5 + ahead)) & LAND_MASK;
        const int cy = 300;
        const int want = cx >= 600 ? water[size_t((2 * cx) % 128) * 128 + size_t((2 * cy) % 128)]
                                   : uint8_t(cx + 3 * (cy & 63));
        EXPECT_EQ(screen[size_t(row * W + 38)], want) << row;
        const int cyLeft = 300 + 380;
        const int wantLeft = cx >= 600 ? water[size_t((2 * cx) % 128) * 128 + size_t((2 * cyLeft) % 128)]
                                       : uint8_t(cx + 3 * (cyLeft & 63));
        EXPECT_EQ(screen[size_t(row * W)], wantLeft) << row;
    }
    // Under water the land shows.
    scene.underWater = 1;
    Soft_Map(SoftScreen{screen.data(), W, H, 0}, scene);
    EXPECT_EQ(screen[38], uint8_t(((500 + int(45 * 9.625)) & 255) + 3 * (300 & 63)));
    // Heading a quarter turn: ahead is +y, the right is +x.
    scene.underWater = 0;
    scene.camHeading = 1024;
    Soft_Map(SoftScreen{screen.data(), W, H, 0}, scene);
    const int cxRight = 500 + (76 - 38) * 10; // 880: low land under water
    EXPECT_EQ(screen[size_t(45 * W + 76)],
              water[size_t((2 * cxRight) % 128) * 128 + size_t((2 * 300) % 128)]);
    LtCoder = savedCoder;
}

TEST(AutomapTest, GunStandsOnTheWindowBottomLoweredOrNot) {
    // A 4 x 3 picture, offset 2, colour 0 in its middle.
    const std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 0, 0, 8, 9, 10, 11, 12};
    const GunPicture gun{4, 3, 2, pixels};
    const GunWindow window{10, 5, 20, 10}; // view rows 5..14 of a 40 x 20 screen
    struct Case {
        int x, lowered;
        int topRow; // screen row of picture row 0, or where its first drawn row would be
        int firstPicRow;
    };
    for (const Case k : {Case{12, 0, 12, 0}, Case{12, 1, 13, 0}, Case{12, 2, 14, 0}, Case{12, 3, -1, 0},
                         Case{12, 7, -1, 0}}) {
        std::vector<uint8_t> screen(40 * 20, 200);
        Soft_DrawGunImage(k.x, k.lowered, &gun, SoftScreen{screen.data(), 40, 20, 0}, window);
        std::vector<uint8_t> want(40 * 20, 200);
        if (k.topRow >= 0) {
            for (int r = 0; r < 3 && k.topRow + r < 15; r++) {
                for (int c = 0; c < 4; c++) {
                    const uint8_t v = pixels[size_t(r * 4 + c)];
                    if (v != 0) {
                        want[size_t((k.topRow + r) * 40 + k.x + 2 + c)] = v;
                    }
                }
            }
        }
        EXPECT_EQ(screen, want) << "lowered " << k.lowered;
    }
    // Past the window's right edge the picture is cut.
    std::vector<uint8_t> screen(40 * 20, 200);
    Soft_DrawGunImage(26, 0, &gun, SoftScreen{screen.data(), 40, 20, 0}, window);
    EXPECT_EQ(screen[size_t(12 * 40 + 28)], 1);
    EXPECT_EQ(screen[size_t(12 * 40 + 29)], 2);
    EXPECT_EQ(screen[size_t(12 * 40 + 30)], 200);
    // No picture, or an empty one: nothing.
    Soft_DrawGunImage(12, 0, nullptr, SoftScreen{screen.data(), 40, 20, 0}, window);
    const GunPicture empty{0, 3, 0, pixels};
    Soft_DrawGunImage(2, 0, &empty, SoftScreen{screen.data(), 40, 20, 0}, window);
    EXPECT_EQ(std::count(screen.begin(), screen.end(), 200), 40 * 20 - 5);
}

} // namespace
