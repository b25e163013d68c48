// The scene of the DOS builds: the under-water fill and the background rows of each build, the sky
// rows (odd rows copied on tall screens, flat colours and their dithered changes), the water rows
// up to the horizon with their depths, Kuv's drift, the border tile, the stereo eyes, the builds'
// start on a machine without MMX, and the DOS picture loader.
#include "tests/softrender/soft_fixture.h"

#include "base/gamestate.h"
#include "base/lbrformat.h"
#include "common/angles.h"
#include "common/bytes.h"
#include "render/shared/mispal.h"
#include "render/shared/spans.h"
#include "softrender/landmmx.h"
#include "softrender/loading.h"
#include "softrender/mmxops.h"
#include "softrender/picload.h"
#include "softrender/scene.h"
#include "softrender/slots.h"
#include "softrender/softland.h"
#include "softrender/softscreen.h"
#include "softrender/softsprites.h"
#include "tools/mkdata/mkdata.h"
#include "world/core/camera.h"
#include "world/core/environ.h"
#include "world/core/objects.h"
#include "world/core/targeting.h"
#include "world/hero/hero.h"

#include "platform/vdos/vdostest.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// A screen size with the view window inside it, all in pixels; left and top place the window on
// the screen. View() copies the six numbers straight into Scr, so a case can describe windows that
// the registry's modes would not give.
struct ViewSpec {
    int screenW, screenH, viewW, viewH, left, top;
};

// Every scene test works on process-wide state, so SetUp puts the globals it relies on to known
// values and TearDown takes back what would reach into a later test. A test first calls View() to
// build buffers and tables, then FillView() to lay down a known colour and depth, then draws and
// compares against rules worked out here on their own.
class SoftSceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SoftRender_SetServices(nullptr);
        SoftGraphicsCfg = SoftGraphicsSettings{};
        ObjCount = 0;
        SoulCount = 0;
        HeroData.energy = 0; // no gun in hand
        LandRenderer = nullptr;
        Tide.level = -U;
        CamUnderWater = 0;
        MisFog = {FogRecord{}, FogRecord{}};
        MisSkySpeed = 0;
        MMXOps = &MMXPlainRoutines;
        // 61 does not divide 64, so neighbouring rows start at different values: entry 1 is 101,
        // entry 64 is 103. A swapped row and column would show. The values run from 100 to 160 and
        // so cannot be mistaken for the fills 1 and 77 used below.
        for (int i = 0; i < 64 * 64; i++) {
            MisTile[size_t(i)] = uint8_t(100 + i % 61);
        }
        // The fixed seed gives the same cloud texture on each run. Shades stay in 0 to 15.
        std::mt19937 rng(7);
        for (uint8_t& t : SkyTexture) {
            t = uint8_t(rng() % 16);
        }
    }
    void TearDown() override {
        FreeMemory_VideoBuffers();
        Scr = ScrRecord{};
        SoftRender_SetServices(nullptr);
        // Tests point this at a table owned by a vector local to their body, which is already
        // destroyed when TearDown runs, so the pointer must not outlive it.
        SoftDepthCoder = nullptr;
        Tide.level = WATER_LEVEL_NONE;
        CamUnderWater = 0;
    }
    // Builds a view without going through a mode switch. Scr is filled first because the buffer
    // sizes come from it, then the rows and angle tables are made, and the camera is set last. It
    // has to return void for ASSERT_TRUE, and a failure there leaves only this helper, not the
    // calling test.
    static void View(const ViewSpec& v, int32_t z, int32_t heading, int32_t pitch) {
        Scr = ScrRecord{};
        Scr.width = v.screenW;
        Scr.height = v.screenH;
        Scr.pixels = v.screenW * v.screenH;
        Scr.viewWidth = v.viewW;
        Scr.viewHeight = v.viewH;
        Scr.viewLeft = v.left;
        Scr.viewTop = v.top;
        // A view pixel takes two bytes, colour then depth, while a screen pixel takes one: a
        // 320x200 window on a 320x200 screen asks for 128000 and 64000 bytes.
        ASSERT_TRUE(AllocMemory_VideoBuffers(2 * v.viewW * v.viewH, Scr.pixels));
        ResetCam();
        View_FillRows();
        View_Recompute(SOFT_VIEW_ANGLE);
        // The stereo test measures the eyes' offsets from this fixed 500, 500 position, so the two
        // must change together.
        SetCamPos(500 * U, 500 * U, z, heading, pitch);
    }
    // Gives each view pixel a known colour and depth, so that a pixel still holding the pair
    // afterwards is one the drawing left alone.
    static void FillView(uint8_t colour, uint8_t depth) {
        for (int r = 0; r < Scr.viewHeight; r++) {
            for (int c = 0; c < Scr.viewWidth; c++) {
                ViewRow[size_t(r)][2 * c] = colour;
                ViewRow[size_t(r)][2 * c + 1] = depth;
            }
        }
    }
    // Points at the pixel's pair: [0] is the colour, [1] the depth.
    static const uint8_t* Px(int r, int c) { return ViewRow[size_t(r)] + 2 * c; }
};

// Angles count 4096 to the full turn and Sin gives 16.16 values, so S(1024) is 1.0.
double S(int a) {
    return Sin(a) / 65536.0;
}
double C(int a) {
    return Cos(a) / 65536.0;
}

// The sky distance of a row in units, by the plane's rule; negative: no sky row.
double SkyUnits(int row) {
    // With a as the row's angle above the horizon, the distance falls as the row looks higher: at
    // a = 0 the formula gives 2600, which is already no sky row, and at a = 910 the divisor is
    // sin(1024) = 1, leaving about 79 units.
    const int a = RowAngle[size_t(row)];
    if (a < 0) {
        return -1;
    }
    const double h = 2600.0 * S(114) * C(a) / S(a + 114);
    return h >= 2600.0 ? -1 : h;
}

TEST_F(SoftSceneTest, UnderWaterTheViewStartsAsFogAndTheBorderFramesIt) {
    // Both builds' scene functions must give the same fill and border, so each pass sets the whole
    // state up again.
    for (bool plain : {false, true}) {
        View({96, 64, 64, 40, 16, 12}, 10 * U, 300, 0);
        Tide.level = 0; // the fill alone: no water rows
        CamUnderWater = 1;
        WaterFogIndex = 77;
        // An impossible row, so the check for 40 below passes only if the drawing sets the value
        // itself. 40 is the window's height: no row is left open.
        FirstOpenRow = -5;
        std::memset(ScreenBuf, 1, size_t(Scr.pixels));
        FillView(3, 9);
        (plain ? Soft_DrawScenePlain : Soft_DrawScene)(0);
        int wrong = 0;
        for (int r = 0; r < 40; r++) {
            for (int c = 0; c < 64; c++) {
                wrong += Px(r, c)[0] != 77 || Px(r, c)[1] != 255;
            }
        }
        EXPECT_EQ(wrong, 0) << (plain ? "Kuv" : "KuvMMX");
        if (!plain) {
            EXPECT_EQ(FirstOpenRow, 40);
        }
        for (int y = 0; y < 64; y++) {
            for (int x = 0; x < 96; x++) {
                const bool inView = x >= 16 && x < 80 && y >= 12 && y < 52;
                // The tile's phase counts from the screen's corner, not from the window: at x 80,
                // y 12 the entry is 12 * 64 + 16 = 784, which holds 100 + 784 % 61 = 152.
                const uint8_t want = inView ? 77 : MisTile[size_t((y % 64) * 64 + x % 64)];
                ASSERT_EQ(ScreenBuf[y * 96 + x], want) << x << "," << y << (plain ? " Kuv" : " KuvMMX");
            }
        }
    }
}

TEST_F(SoftSceneTest, BelowTheSkyKuvFillsTheBackgroundAndKuvMMXLeavesItToTheLand) {
    SoftGraphicsCfg.Clouds = 0;
    for (bool plain : {false, true}) {
        View({320, 200, 320, 200, 0, 0}, 10 * U, 0, 0);
        FillView(3, 9);
        (plain ? Soft_DrawScenePlain : Soft_DrawScene)(0);
        int open = 0;
        // Counts the sky rows from the top by the plane's rule, independently of the code under
        // test. The first row without sky is where the two builds part.
        while (open < 200 && SkyUnits(open) >= 0) {
            open++;
        }
        // The view must hold both sky and open rows, or the loop below would compare nothing.
        ASSERT_GT(open, 20);
        ASSERT_LT(open, 200);
        if (!plain) {
            EXPECT_EQ(FirstOpenRow, open);
        }
        for (int r = open; r < 200; r++) {
            // Kuv must have painted the row in the back colour at the farthest depth; KuvMMX must
            // have left the 3 and 9 of FillView.
            const uint8_t want[2] = {uint8_t(plain ? SOFT_BACK_COLOUR : 3), uint8_t(plain ? 255 : 9)};
            ASSERT_EQ(Px(r, 7)[0], want[0]) << r;
            ASSERT_EQ(Px(r, 7)[1], want[1]) << r;
        }
        EXPECT_EQ(Px(open - 1, 7)[1], 255);
    }
}

TEST_F(SoftSceneTest, FlatSkyRowsTakeTheirDistancesColourAndDitherWhereItChanges) {
    SoftGraphicsCfg.Clouds = 0;
    View({320, 200, 320, 200, 0, 0}, 10 * U, 0, 300);
    FillView(3, 9);
    const int open = Soft_DrawSkyRows();
    int previous = 0, pendingA = 0, pendingB = 0, dithered = 0, r = 0;
    for (; r < 200 && SkyUnits(r) >= 0; r++) {
        const double h = SkyUnits(r);
        // Up to 600 units the first colour row is used; beyond it the remaining 2000 units are
        // split into 64 steps of 31.25. A distance of 1600 gives 64 * 1000 / 2000 = 32, and min
        // holds the result at the last row, 63.
        const int k = h <= 600 ? 0 : std::min(63, int(std::floor(64 * (h - 600) / 2000)));
        const int colour = SkyColourRows[size_t(k)][3];
        int a = colour, b = colour;
        // A colour change is spread over two rows as a checkerboard. Going from 5 to 6, the first
        // row has 6 in even columns and 5 in odd ones, and the next row swaps them. That second
        // row takes the pending pair whatever its own colour is; 0 marks that no pair is pending.
        if (pendingA != 0) {
            a = pendingB;
            b = pendingA;
            pendingA = pendingB = 0;
        } else if (colour != previous && previous > 0) {
            b = previous;
            pendingA = a;
            pendingB = b;
            dithered++;
        }
        // Updated on the swapped row too, so a change that falls on that row is absorbed and gets
        // no checkerboard of its own.
        previous = colour;
        for (int c = 0; c < 320; c++) {
            ASSERT_EQ(Px(r, c)[0], (c & 1) ? b : a) << "row " << r << " column " << c;
            ASSERT_EQ(Px(r, c)[1], 255);
        }
    }
    EXPECT_EQ(open, r);
    // Makes sure the chosen pitch crosses enough colour changes for the dither rule to be
    // exercised at all.
    EXPECT_GE(dithered, 3);
    EXPECT_EQ(Px(r, 0)[0], 3); // below the last sky row nothing is drawn
}

TEST_F(SoftSceneTest, TallScreensCopyTheirOddSkyRows) {
    struct Case {
        ViewSpec view;
        bool copies;
    };
    const Case cases[] = {
        {{640, 480, 640, 480, 0, 0}, true},
        {{640, 480, 320, 240, 160, 120}, true}, // the screen's height decides, not the window's
        {{320, 200, 320, 200, 0, 0}, false},
        {{360, 348, 360, 344, 0, 2}, false},
    };
    for (const Case& k : cases) {
        View(k.view, 10 * U, 0, 500);
        FillView(3, 9);
        const int open = Soft_DrawSkyRows();
        // More than ten sky rows means at least five odd ones, so odd / 4 below is at least 1 and
        // the limit can be met.
        ASSERT_GT(open, 10);
        int same = 0, odd = 0;
        for (int r = 1; r < open; r += 2) {
            odd++;
            same += std::memcmp(ViewRow[size_t(r)], ViewRow[size_t(r - 1)], size_t(2 * Scr.viewWidth)) == 0;
        }
        if (k.copies) {
            EXPECT_EQ(same, odd) << k.view.screenH;
        } else {
            // On the lower screens each row is drawn for itself. A few neighbours may still come
            // out equal, so the check allows some: with 5 odd rows none may match, with 40 up to 9
            // may.
            EXPECT_LT(same, odd / 4) << k.view.screenH;
        }
        for (int c = 0; c < Scr.viewWidth; c++) {
            ASSERT_EQ(Px(open - 1, c)[1], 255);
            ASSERT_GE(Px(open - 1, c)[0], 1);
            ASSERT_LE(Px(open - 1, c)[0], 16);
        }
    }
}

TEST_F(SoftSceneTest, CloudsDriftByTheSkySpeed) {
    // shade = texture column & 15; the top row looks steeply up, so its colour row is 0 (shade + 1)
    for (int y = 0; y < 256; y++) {
        for (int x = 0; x < 256; x++) {
            SkyTexture[size_t(y * 256 + x)] = uint8_t(x & 15);
        }
    }
    // Static, because the service is a plain function pointer: a lambda that captured a local
    // could not be converted to one, but a static needs no capture.
    static int32_t steps = 0;
    SoftRenderServices svc{};
    svc.stepCounter = [] { return steps; };
    SoftRender_SetServices(&svc);
    struct Case {
        int speed;
        // For speed 3 the step is 2^16, exactly one texel, and for speed 4 it is 2^17, two texels.
        // With speed 0 both steps must show the same texel.
        int texels; // per step: 2^(speed + 13) in 16.16 units
    };
    for (const Case& k : {Case{3, 1}, Case{4, 2}, Case{0, 0}}) {
        MisSkySpeed = k.speed;
        int colour[2] = {0, 0};
        for (int i = 0; i < 2; i++) {
            steps = 40 + i;
            View({320, 200, 320, 200, 0, 0}, 10 * U, 0, 800);
            // Within 600 units the first colour row applies, so the colour minus 1 is the texture
            // shade, which the comparison below depends on.
            ASSERT_LT(SkyUnits(0), 600);
            Soft_DrawSkyRows();
            colour[i] = Px(0, 160)[0];
        }
        // Shades repeat every 16 columns, hence the mask: colour 16 is shade 15, and one texel on
        // it becomes shade 0, colour 1.
        EXPECT_EQ(colour[1] - 1, (colour[0] - 1 + k.texels) & 15) << "speed " << k.speed;
    }
}

// A depth coder whose level d adds d to the colour: the written colours tell the depth used.
std::vector<uint8_t> AddingCoder() {
    // One block of 256 colours for each depth level, indexed by level * 256 + colour. The sum
    // wraps at 256, so colour 200 at level 100 becomes 44.
    std::vector<uint8_t> coder(256 * 256);
    for (int d = 0; d < 256; d++) {
        for (int c = 0; c < 256; c++) {
            coder[size_t(d) * 256 + size_t(c)] = uint8_t(c + d);
        }
    }
    return coder;
}

TEST_F(SoftSceneTest, WaterRowsRunUpToTheHorizonAtTheirDepths) {
    const std::vector<uint8_t> coder = AddingCoder();
    WaterTexture.fill(5);
    struct Case {
        int32_t pitch;
        int32_t height; // units above the water
        int32_t last;   // the mission's largest fog level
        int32_t far;    // its largest fog distance, units
    };
    // Each case ends the water differently. From 10 units up, the distance passes 480 units at an
    // angle of 13, so the fog distance stops it. From 3 units up that would take an angle of about
    // 4, so the limit of 8 near the horizon comes first, and level 60 also tests the cap. The last
    // case brings the fog in to 120 units.
    const Case cases[] = {{0, 10, 249, 480}, {-120, 3, 60, 480}, {40, 25, 249, 120}};
    for (const Case& k : cases) {
        View({320, 200, 320, 200, 0, 0}, 50 * U, 700, k.pitch);
        MisFog[FOG_AIR].last = k.last;
        MisFog[FOG_AIR].endDepth = k.far * U;
        SoftDepthCoder = coder.data();
        FillView(200, 255);
        uint8_t* nearPixel = ViewRow[199] + 2 * 5;
        nearPixel[0] = 9;
        nearPixel[1] = 0; // nearer than any water
        // as near as the water of its row: kept too
        const int a199 = -RowAngle[199];
        // The water's distance is height * cos / sin of the angle below the horizon: 10 units up
        // and looking down by 512, an eighth of a turn, it is 10 units. Two levels are added to
        // its depth code, and the result is capped at the mission's largest level.
        const int d199 = std::min(DepthCodeOf(int32_t(k.height * C(a199) / S(a199) * U)) + 2, k.last);
        uint8_t* samePixel = ViewRow[199] + 2 * 6;
        samePixel[0] = 8;
        samePixel[1] = uint8_t(d199);
        // The first argument alone sets the height above the water for the expected depths; the
        // camera's own z stays at 50 units in each case.
        Soft_DrawWaterRows(k.height * U, WATER_FAST);
        int drawn = 0;
        bool stopped = false;
        for (int r = 199; r >= 0; r--) {
            const int a = -RowAngle[size_t(r)];
            // At angles of 8 or less the row is treated as horizon, which also keeps the division
            // away from a sine of zero.
            const double e = a > 8 ? k.height * C(a) / S(a) : 0;
            // Once set, this stays set: walking up from the bottom row, the first row too close to
            // the horizon or past the fog distance ends the water, and the rows above it must
            // still hold the 200 and 255 of the fill.
            stopped = stopped || a <= 8 || e * U > k.far * U;
            if (stopped) {
                for (int c = 0; c < 320; c += 29) {
                    ASSERT_EQ(Px(r, c)[0], 200) << "row " << r;
                    ASSERT_EQ(Px(r, c)[1], 255) << "row " << r;
                }
                continue;
            }
            drawn++;
            const int d = std::min(DepthCodeOf(int32_t(e * U)) + 2, k.last);
            for (int c = 0; c < 320; c += 29) {
                if (r == 199 && (c == 5 || c == 6)) {
                    continue;
                }
                ASSERT_EQ(Px(r, c)[1], d) << "row " << r;
                // The texture is 5 throughout and the coder adds its level, so the colour proves
                // that shading used the same level as the one stored in the depth byte.
                ASSERT_EQ(Px(r, c)[0], uint8_t(5 + d)) << "row " << r;
            }
        }
        // Guards both branches above: some rows must have been drawn and some left open.
        EXPECT_GT(drawn, 5) << k.pitch;
        EXPECT_LT(drawn, 200) << k.pitch;
        EXPECT_EQ(nearPixel[0], 9);
        EXPECT_EQ(nearPixel[1], 0);
        // The water would have written 5 + d199 here. Keeping 8 shows that equal depth does not
        // overwrite; only a nearer surface does.
        EXPECT_EQ(samePixel[0], 8);
        EXPECT_EQ(samePixel[1], d199);
    }
}

TEST_F(SoftSceneTest, KuvWaterDriftsWithTheWaterSettingOffAndKuvMMXWaterStandsStill) {
    // texel (column x, row y) = x: the colour tells the texture column
    for (int y = 0; y < 128; y++) {
        for (int x = 0; x < 128; x++) {
            WaterTexture[size_t(y * 128 + x)] = uint8_t(x);
        }
    }
    // Each level maps a colour to itself, so shading cannot disturb the texture column that the
    // colour carries.
    std::vector<uint8_t> identity(256 * 256);
    for (size_t i = 0; i < identity.size(); i++) {
        identity[i] = uint8_t(i & 255);
    }
    static int32_t steps = 0;
    SoftRenderServices svc{};
    svc.stepCounter = [] { return steps; };
    SoftRender_SetServices(&svc);
    struct Case {
        bool plain;
        int shift; // texture columns moved by 16 steps: 16 x 1/16 unit, two texels a unit
    };
    for (const Case& k : {Case{true, 2}, Case{false, 0}}) {
        std::vector<uint8_t> at[2];
        for (int i = 0; i < 2; i++) {
            steps = 100 + 16 * i;
            View({160, 100, 160, 100, 0, 0}, 20 * U, 0, 0);
            SoftDepthCoder = identity.data();
            FillView(200, 255);
            (k.plain ? Soft_DrawWaterRowsPlain : Soft_DrawWaterRows)(8 * U, WATER_FAST);
            // Copied out, since the second pass builds the view anew and refills it before the two
            // rows are compared.
            at[i].assign(ViewRow[99], ViewRow[99] + 2 * 160);
        }
        // A depth other than the fill's 255 shows that water was really drawn in the bottom row;
        // otherwise the case without drift would pass on two untouched rows.
        ASSERT_NE(at[0][1], 255);
        for (int c = 0; c < 160; c++) {
            // The texture is 128 columns wide, so the shift wraps: column 127 moved by 2 becomes
            // column 1.
            ASSERT_EQ(at[1][size_t(2 * c)], (at[0][size_t(2 * c)] + k.shift) % 128)
                << c << (k.plain ? " Kuv" : " KuvMMX");
        }
    }
}

TEST_F(SoftSceneTest, TileFillRoundsTheLeftEdgeDownAndStaysOnTheScreen) {
    // A width of 70 is past the tile's 64 columns, so the fill's repeat is tested as well: column
    // 64 must show tile column 0 again.
    std::vector<uint8_t> pixels(70 * 5);
    const SoftScreen screen{pixels.data(), 70, 5, 0};
    struct Case {
        int x, y, w, h;
        int firstColumn, endColumn, firstRow, endRow; // the filled rectangle, or an empty one
    };
    const Case cases[] = {
        {5, 1, 10, 2, 4, 15, 1, 3},   // from column 4, the right edge kept at 15
        {8, 0, 4, 5, 8, 12, 0, 5},    // already on a multiple of 4
        {66, 3, 10, 9, 64, 70, 3, 5}, // cut at the screen's right and bottom
        {-3, -2, 6, 4, 0, 3, 0, 2},   // cut at the left and top
        {10, 1, 0, 3, 0, 0, 0, 0},    // no width
        {10, 1, 3, -1, 0, 0, 0, 0},   // no height
    };
    for (const Case& k : cases) {
        std::fill(pixels.begin(), pixels.end(), uint8_t(1));
        Soft_TileFill(k.x, k.y, k.w, k.h, screen);
        for (int y = 0; y < 5; y++) {
            for (int x = 0; x < 70; x++) {
                // Only the left edge is rounded, before the cut to the screen: x -3 with width 6
                // still ends at column 3, and x 5 with width 10 covers 11 columns, 4 to 14. The
                // empty cases use 0 to 0, which no pixel satisfies.
                const bool in = x >= k.firstColumn && x < k.endColumn && y >= k.firstRow && y < k.endRow;
                ASSERT_EQ(pixels[size_t(y * 70 + x)], in ? MisTile[size_t((y % 64) * 64 + x % 64)] : 1)
                    << "case x " << k.x << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(SoftSceneTest, StereoEyesSeeFromHalfTheSeparationToEachSideTurnedInward) {
    SoftRenderServices svc{};
    svc.stereoView = [](int32_t* interaxial, int32_t* convergence) {
        *interaxial = 20 * U;
        *convergence = 6;
    };
    SoftRender_SetServices(&svc);
    struct Case {
        int eye;
        int32_t heading;
        int32_t dx, dy; // units
        int32_t turn;
    };
    // heading 0 looks along +x, so left (heading + 1024) is +y; heading 1024 looks along +y
    const Case cases[] = {{-1, 0, 0, 10, -6}, {1, 0, 0, -10, 6}, {-1, 1024, -10, 0, -6}, {0, 1024, 0, 0, 0}};
    for (const Case& k : cases) {
        // Drawing an eye leaves Scr's camera moved and turned, as the checks below read it, so
        // each case has to place the camera again.
        View({64, 40, 64, 40, 0, 0}, 10 * U, k.heading, 0);
        Soft_DrawScene(k.eye);
        EXPECT_EQ(Scr.camX, 500 * U + k.dx * U) << k.eye << " " << k.heading;
        EXPECT_EQ(Scr.camY, 500 * U + k.dy * U) << k.eye << " " << k.heading;
        // The mask keeps the heading within one turn: the left eye at heading 0 turns by -6 and
        // ends at 4090. As left is heading + 1024, a negative turn for the left eye points it
        // inward.
        EXPECT_EQ(Scr.camHeading, (k.heading + k.turn) & 4095);
        EXPECT_EQ(LandSingleView, k.eye == 0 ? 1 : 0);
    }
}

// StartUp returns 1 to refuse and 0 when the build can run. The routine table is emptied first, so
// finding it still empty at the end shows that Kuv's start fills in none of KuvMMX's hooks.
TEST(SoftStartUp, WithoutMMXKuvMMXRefusesAndKuvStarts) {
    vdos::test::SetCpuHasMMX(0);
    SoftMMX = SoftMMXRoutines{};
    MMXOps = &MMXPlainRoutines;
    testing::internal::CaptureStdout();
    EXPECT_EQ(SoftBuildMMX.StartUp(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nPentium(R) processor with MMX(TM) technology not found\n");
    // Google Test allows one stdout capture at a time, so the first has to be read out before this
    // one begins.
    testing::internal::CaptureStdout();
    EXPECT_EQ(SoftBuildPlain.StartUp(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(MMXOps, &MMXPlainRoutines);
    EXPECT_EQ(SoftMMX.AllocMMXBuffers, nullptr);
    vdos::test::SetCpuHasMMX(-1);
}

// ---- the DOS picture loader ----

struct FakeLibrary {
    // Stands for the library file: one item in memory and a read position. It is used through a
    // global because the services are plain function pointers and carry no context.
    std::vector<uint8_t> item;
    size_t at = 0;
    int finds = 0;
};
FakeLibrary g_lib;

// Knows one name, which must match in case as well; others give -1 and leave the offset and size
// unset.
int FindPicture(const char* name, uint32_t* offset, uint32_t* size) {
    g_lib.finds++;
    if (std::strcmp(name, "TREE") != 0) {
        return -1;
    }
    *offset = 0;
    *size = uint32_t(g_lib.item.size());
    return 3;
}
void Copy(void* buffer, uint32_t size) {
    // Checked before copying, so a loader that reads beyond the item ends in a report instead of
    // touching memory past the vector.
    if (g_lib.at + size > g_lib.item.size()) {
        ERROR("Library reading (read)");
    }
    std::memcpy(buffer, g_lib.item.data() + g_lib.at, size);
    g_lib.at += size;
}
// Moves the position to the offset first; ReadMore then carries on from where the last read
// stopped, so the order of the loader's calls matters.
int Read(uint32_t offset, void* buffer, uint32_t size) {
    g_lib.at = offset;
    Copy(buffer, size);
    return 1;
}
int ReadMore(void* buffer, uint32_t size) {
    Copy(buffer, size);
    return 1;
}

class PicLoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SoftRenderServices svc{};
        svc.libFindPicture = FindPicture;
        svc.libRead = Read;
        svc.libReadMore = ReadMore;
        SoftRender_SetServices(&svc);
        Soft_PicturesReset();
        BasePal.main.fill(RGB{0, 0, 0});
        for (int i = 1; i < 256; i++) {
            BasePal.main[size_t(i)] = RGB{uint8_t(i), 128, 128}; // far from the picture's colours
        }
        // Entries 40 and 41 are planted as clear winners: 40 misses (200, 10, 10) by only 2, 2 and
        // 1, and 41 misses the camouflage colour (10, 200, 10) by 2, 2 and 0. The other camouflage
        // colours are blue, so picking the wrong one shows.
        BasePal.main[40] = RGB{198, 12, 9};
        BasePal.main[41] = RGB{12, 198, 10};
        CamouflageColors.fill(RGB{0, 0, 250});
        CamouflageColors[6] = RGB{10, 200, 10};
    }
    void TearDown() override {
        Soft_PicturesReset();
        SoftRender_SetServices(nullptr);
    }
    static std::vector<uint8_t> Item(int32_t w, int32_t h, std::span<const uint8_t> pixels,
                                     bool translucent) {
        // 256 entries of three bytes. The first byte of entry 0 doubles as the translucent mark,
        // and colour 1 starts at byte 3.
        std::vector<uint8_t> palette(768, 0);
        palette[0] = translucent ? PIC_TRANSLUCENT_MARK : 0;
        palette[3] = 200, palette[4] = 10, palette[5] = 10; // colour 1
        return Mk_PlainPicture(w, h, pixels, palette);
    }
    // Unpacks a loaded picture to one byte per pixel. It returns a value, so it can only use
    // EXPECT: the ASSERT macros need a void function.
    static std::vector<uint8_t> Pixels(const SoftPicture& p) {
        std::vector<uint8_t> out(size_t(p.width) * size_t(p.height));
        EXPECT_EQ(Sprite_Unpack(p.packed, p.width, p.height, out), SpriteError::None);
        return out;
    }
};

TEST_F(PicLoadTest, ColoursGoToTheScreenPaletteOnceAndReferencesAreKept) {
    const std::vector<uint8_t> pixels = {1, 65, 66, 250, 0, 230, 255, 248, 1, 1, 66, 0};
    struct Case {
        bool translucent;
        std::vector<uint8_t> want;
    };
    // The fixed colours 248 to 255 move down by 231, so 250 becomes 19 and 255 becomes 24. Colour
    // 0 stays 0, and a translucent picture keeps all its pixel values.
    const Case cases[] = {
        // 1 nearest to (200, 10, 10); red and green to 208, 209; the fixed colours to 17..24; the
        // camouflage entry 230 takes the mission's colour 6, nearest to 41
        {false, {40, 208, 209, 19, 0, 41, 24, 17, 40, 40, 209, 0}},
        {true, pixels},
    };
    for (const Case& k : cases) {
        Soft_PicturesReset();
        g_lib.item = Item(6, 2, pixels, k.translucent);
        uint8_t slot[8] = {'T', 'R', 'E', 'E', 0, 0, 0, 0};
        const int32_t ref = Soft_PicLoad(slot);
        ASSERT_EQ(ref, 1);
        // The load replaces the name in the slot's first four bytes with the reference, so a slot
        // cannot be used for its name a second time.
        EXPECT_EQ(GetI32(slot), 1);
        const SoftPicture* p = Soft_Picture(ref);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->width, 6);
        EXPECT_EQ(p->height, 2);
        EXPECT_EQ(Pixels(*p), k.want) << (k.translucent ? "translucent" : "ordinary");
        uint8_t again[8] = {'t', 'r', 'e', 'e', 0, 0, 0, 0};
        std::memcpy(again, "TREE", 4);
        // A fresh slot with the same name gets the reference already given, and the count stays at
        // 1: nothing is loaded twice.
        EXPECT_EQ(Soft_PicLoad(again), 1);
        EXPECT_EQ(Soft_PictureCount(), 1);
    }
    // A zero first byte means no name, whatever follows it. The slot must still be overwritten
    // with reference 0.
    uint8_t empty[8] = {0, 'X', 'Y', 'Z', 1, 2, 3, 4};
    EXPECT_EQ(Soft_PicLoad(empty), 0);
    EXPECT_EQ(GetI32(empty), 0);
    uint8_t missing[8] = {'N', 'O', 'N', 'E', 0, 0, 0, 0};
    EXPECT_EQ(Soft_PicLoad(missing), 0);
    // References start at 1, so with one picture loaded both 0 and 2 lie outside the range and
    // must give null.
    EXPECT_EQ(Soft_Picture(0), nullptr);
    EXPECT_EQ(Soft_Picture(2), nullptr);
}

TEST_F(PicLoadTest, BadItemsAreFatalAndLoadNothing) {
    const std::vector<uint8_t> pixels(8, 1);
    std::vector<uint8_t> good = Item(4, 2, pixels, false);
    struct Case {
        const char* what;
        std::vector<uint8_t> item;
    };
    std::vector<uint8_t> tall = good, wide = good, cut = good, badRow = good, overTable = good;
    // Width is the item's first 32-bit value and height the second, so these two edits spoil one
    // dimension each and leave the rest of the item valid.
    PutI32(tall.data() + 4, 511);
    PutI32(wide.data(), 0);
    // The expected report is the loader's own size check, not the library's read error, so the
    // length has to be tested before the reads run past the end.
    cut.resize(PIC_PLAIN_EXTRA - 1);
    PutU16(badRow.data() + PIC_HEADER_SIZE + 4, 60000); // row 1's offset past the data
    // Row entries are four bytes apart, so the table for two rows takes 8 bytes and an offset of 4
    // falls inside it.
    PutU16(overTable.data() + PIC_HEADER_SIZE, 4);      // row 0's run over row 1's entry
    const Case cases[] = {
        {"Bad picture TREE (picture size)", tall},
        {"Bad picture TREE (picture size)", wide},
        {"Bad picture TREE (size)", cut},
        {"Bad picture TREE (packed rows)", badRow},
        {"Bad picture TREE (packed rows)", overTable},
    };
    for (const Case& k : cases) {
        g_lib.item = k.item;
        uint8_t slot[8] = {'T', 'R', 'E', 'E', 0, 0, 0, 0};
        // Stays in place if nothing is thrown, so an item that loads by mistake fails with a
        // readable message.
        std::string text = "no report";
        try {
            Soft_PicLoad(slot);
        } catch (const FatalReport& r) {
            text = r.text;
        }
        EXPECT_EQ(text, k.what);
        // The store is not reset between cases; each one relies on the failed load before it
        // having left nothing behind.
        EXPECT_EQ(Soft_PictureCount(), 0);
    }
}

} // namespace
