// The rain and snow layer: the Droppings object, the cut lists of views of several sizes, and the
// drawing of cuts into a small software view buffer.
#include "common/depthstep.h"
#include "tests/world/statics_fixture.h"
#include "world/core/drawlist.h"
#include "world/core/environ.h"
#include "world/shots/rain.h"

#include <algorithm>

namespace {

// A software view as the renderer's tables describe it: 90 degrees across, square pixels, level.
struct TestView {
    int width = 0, height = 0;
    // Each pixel takes two bytes, its colour and then its depth row, hence 2 * w bytes a row.
    // DrawOnScene fills both and later reads the colours back.
    std::vector<std::vector<uint8_t>> rows;
    // These point into the buffers held by rows, so they must be rebuilt whenever rows is
    // reassigned, as Make does.
    std::vector<uint8_t*> rowPointers;
    std::array<int32_t, DEPTH_STEPS> ppu{}, along{}, across{}, top{};
    std::vector<uint8_t> depthCoder, trsp;
    // When false, ViewSource hands out a null depth coder while the other tables stay filled.
    bool coders = true;
    int32_t camZ = 10 * U;

    // Sizes the buffer and derives the projection tables from the distance of each depth row in
    // 16.16 fixed point. For 64 x 48, vSpread is 131072 * 48 / 64 = 98304, or 1.5: a row 10 units
    // away sees 15 units of height and 20 of width, at 48 / 15 = 3.2 pixels a unit, and its edge
    // ray is 14.14 units long. Both sizes must be above zero, since each ends up in a divisor.
    void Make(int w, int h) {
        width = w;
        height = h;
        rows.assign(size_t(h), std::vector<uint8_t>(size_t(2 * w), 0));
        rowPointers.clear();
        for (auto& r : rows) {
            rowPointers.push_back(r.data());
        }
        const int64_t hSpread = 131072; // 2 tan 45 degrees
        const int64_t vSpread = hSpread * h / w;
        for (int d = 0; d < DEPTH_STEPS; d++) {
            const int64_t dist = DepthStep[size_t(d)];
            const int64_t up = dist * vSpread >> 16;
            ppu[size_t(d)] = int32_t((int64_t(h) << 32) / up);
            along[size_t(d)] = int32_t(dist * 92682 >> 16); // / cos 45 degrees
            across[size_t(d)] = int32_t(dist * hSpread >> 16);
            top[size_t(d)] = int32_t(up / 2);
        }
        // The translucent rows give their own number; the depth coder adds 100: a drawn pixel
        // shows 180 + the cut's intensity.
        trsp.assign(RAIN_CODER_ROWS * 256, 0);
        // A row ignores the colour beneath it, so the value written tells which translucent row
        // was used, whatever the scene held: intensity 9 takes row 89, and the depth coder turns
        // that into 189.
        for (int r = 0; r < RAIN_CODER_ROWS; r++) {
            std::fill_n(trsp.begin() + r * 256, 256, uint8_t(r));
        }
        depthCoder.assign(DEPTH_STEPS * 256, 0);
        for (int d = 0; d < DEPTH_STEPS; d++) {
            for (int c = 0; c < 256; c++) {
                depthCoder[size_t(d) * 256 + size_t(c)] = uint8_t(c + 100);
            }
        }
    }
};
TestView g_view;

// The layer gets its view through this callback. The struct holds pointers into g_view, not copies
// of the tables, so they are good only until the next Make.
int ViewSource(RainView* out) {
    TestView& v = g_view;
    *out = RainView{.width = v.width,
                    .height = v.height,
                    .rows = v.rowPointers.data(),
                    .camX = 500 * U,
                    .camY = 500 * U,
                    .camZ = v.camZ,
                    .camHeading = 300,
                    .hAngle = 1024,
                    .pixPerUnit = v.ppu.data(),
                    .alongEdge = v.along.data(),
                    .across = v.across.data(),
                    .rowOffset = v.top.data(),
                    .depthCoder = v.coders ? v.depthCoder.data() : nullptr,
                    .trspCoder = v.trsp.data()};
    return 1;
}

// One cut as its four packed bytes: depth row, intensity, width and length. Rain has width 0; for
// snow the last two are the flake's width and height.
struct Cut {
    int d, s, w, L;
    bool operator==(const Cut&) const = default;
};

// Empties the draw list, lets the layer add its cuts for this time and unpacks them. Translucent
// entries are filled downwards from DRAW_LAST, so walking down to just above DrawTransIndex gives
// them in the order they were added.
std::vector<Cut> Cuts(uint32_t ticks) {
    DrawOpaqueCount = 0;
    DrawTransIndex = DRAW_LAST;
    Rain_PrepareDraw(ticks);
    std::vector<Cut> cuts;
    for (int i = DRAW_LAST; i > DrawTransIndex; i--) {
        if (DrawKinds[size_t(i)] == DK_RAIN) {
            // Unsigned, so that the top byte comes out without sign extension. The cut {16, 10, 0,
            // 13} is packed as 13 << 24 | 10 << 8 | 16.
            const uint32_t u = uint32_t(DrawList[size_t(i)].lateral);
            cuts.push_back({int(u & 255), int(u >> 8 & 255), int(u >> 16 & 255), int(u >> 24)});
            EXPECT_EQ(DrawList[size_t(i)].depth, DepthStep[u & 255]) << "a cut sits at its row's depth";
        }
    }
    return cuts;
}

// The streak height of a row (the projected height of 128 height codes, 1/16384 pixels) and the
// row's size e of 32, as the view's tables give them.
int32_t Streak(int d) {
    // The product needs 64 bits before the first shift. Adding 2 before the last shift rounds to
    // the nearest instead of down.
    return int32_t((((int64_t(128) * HEIGHT_CODE_STEP * g_view.ppu[size_t(d)]) >> 16) + 2) >> 2);
}
int32_t SizeOfRow(int d) {
    // Row 16 comes out as 32, a row at twice its distance as about 16, and nearer rows are held at
    // 32. The pixel tables must be filled first, or the divisor is 0.
    return std::min(Streak(d) / (Streak(16) / 32), 32);
}

class Rain : public StaticsTest {
  protected:
    void SetUp() override {
        StaticsTest::SetUp();
        Rain_SetViewSource(ViewSource);
        // Undoes what an earlier test left in the global view, such as cleared coders or zeroed
        // tables, before a small view is built.
        g_view = TestView{};
        g_view.Make(64, 48);
        ASSERT_EQ(Rain_SetFlakePatterns(Mk_FlakePatterns()), 1);
    }
    void TearDown() override {
        // The source is detached before the layer shuts down, and the base fixture goes last
        // because the layer was set up on top of it.
        Rain_SetViewSource(nullptr);
        Rain_Done();
        StaticsTest::TearDown();
    }
};

TEST_F(Rain, CutListsFollowTheViewSize) {
    struct Case {
        int w, h;
        Cut rain16, snow16; // row 16 is the one every row's size is measured by: size 32
    };
    // With e = 32 at 320 x 200, rain is 32 * 32 * 200 / 480 = 426, then 426 / 32 = 13 long, with
    // intensity 32 / 3 = 10. Snow is 320 * 32 / 800 = 12 wide and 200 * 32 / 600 = 10 high. The
    // divisions truncate, so their order matters.
    const Case cases[] = {{320, 200, {16, 10, 0, 13}, {16, 15, 12, 10}},
                          {640, 480, {16, 10, 0, 32}, {16, 15, 25, 25}},
                          {1280, 960, {16, 10, 0, 64}, {16, 15, 51, 51}}};
    for (const Case& c : cases) {
        g_view.Make(c.w, c.h);
        for (int kind : {RAIN_RAIN, RAIN_SNOW}) {
            Rain_Init(RAIN_MAP_CELLS, 200, kind, 32);
            const std::vector<Cut> cuts = Cuts(0);
            std::vector<Cut> want;
            for (int d = 0; d < 200; d++) {
                const int e = SizeOfRow(d);
                if (kind == RAIN_RAIN) {
                    // In the smallest view the length ends the list: e = 5 still gives L = 2, e =
                    // 4 gives 1. In the larger two the intensity does, as e = 2 gives s = 0.
                    const int L = ((32 * e * c.h) / 480) / 32, s = std::min(e / 3, 15);
                    if (L >= 2 && s >= 1) {
                        want.push_back({d, s, 0, L});
                    }
                } else {
                    const int w = c.w * e / 800, h = c.h * e / 600;
                    // At 320 x 200, e = 15 gives 6 x 5 pixels and full intensity, while e = 14
                    // gives 5 x 4, so 20 / 16 = 1 and no cut.
                    const int s = w > 4 && h > 4 ? 15 : std::min(w * h / 16, 15);
                    if (s >= 7) {
                        want.push_back({d, s, w, h});
                    }
                }
            }
            EXPECT_EQ(cuts, want) << c.w << "x" << c.h << " kind " << kind;
            // Guards the index below; cuts[16] is row 16 because the list has no gaps, which the
            // loop at the end checks.
            ASSERT_GT(cuts.size(), 16u);
            EXPECT_EQ(cuts[16], kind == RAIN_RAIN ? c.rain16 : c.snow16) << c.w << "x" << c.h;
            EXPECT_LT(cuts.size(), 200u) << "distant rows get no cut";
            for (size_t i = 0; i < cuts.size(); i++) {
                EXPECT_EQ(cuts[i].d, int(i)) << "the cuts are the nearest rows";
            }
        }
    }
}

TEST_F(Rain, NothingFallsUnderWaterAndAViewWithoutTablesMakesNoCuts) {
    g_view.Make(320, 200);
    Rain_Init(RAIN_MAP_CELLS, 100, RAIN_RAIN, 32);
    // The camera at 10 units is above this water level, so it is the flag together with a level
    // other than 0 that stops the rain, not the camera's height.
    CamUnderWater = 1;
    WaterLevel = 5 * U;
    EXPECT_TRUE(Cuts(0).empty());
    WaterLevel = 0;
    EXPECT_FALSE(Cuts(0).empty()) << "no water: rain falls even with the camera low";
    CamUnderWater = 0;
    g_view.ppu.fill(0); // the renderer's tables are not computed yet: every streak is 0
    EXPECT_TRUE(Cuts(0).empty());
}

TEST_F(Rain, TheDroppingsLineChoosesTheKindAndSetsTheLayerUp) {
    const std::vector<uint8_t> flakes = Mk_FlakePatterns();
    std::ofstream(MK_FLAKE_FILE, std::ios::binary)
        .write(reinterpret_cast<const char*>(flakes.data()), std::streamsize(flakes.size()));
    struct Case {
        int angle, kind;
        int32_t fogEnd; // the air fog's end depth
    };
    const Case cases[] = {{-1, RAIN_SNOW, DEPTH_FARTHEST}, {0, RAIN_RAIN, 2000000}, {30, RAIN_RAIN, 400000}};
    for (const Case& c : cases) {
        // Must be set before the load, which works out the number of rows from it. The lookup
        // rounds down to 1/8 unit, 8192: 400000 becomes 393216.
        MisFog[FOG_AIR].endDepth = c.fogEnd;
        Load(GS_CAMPAIGN, {Line("Droppings", "-", 255, 0, 10, 10, c.angle)});
        const int o = Find(OT_DROPPINGS);
        ASSERT_GE(o, 0);
        // The object has served its purpose once the layer is set up, yet its slot can still be
        // found.
        EXPECT_EQ(ObjectsArray[o].flags, OF_DELETED | OF_NOCLIP);
        EXPECT_EQ(ObjectsArray[o].phase, NO_PHASE);
        const RainState& r = Rain_State();
        EXPECT_EQ(r.kind, c.kind) << c.angle;
        EXPECT_EQ(r.enabled, 1);
        // the rows nearer than the air fog's end, looked up at 1/8 unit
        const int nearer = int(std::count_if(DepthStep.begin(), DepthStep.end(),
                                             [&](int32_t d) { return d <= (c.fogEnd & ~8191); }));
        EXPECT_EQ(r.rows, nearer - 1) << c.fogEnd;
        EXPECT_EQ(r.layerLimit, 695);
        EXPECT_TRUE(std::none_of(r.map, r.map + RAIN_MAP_CELLS, [](uint8_t v) { return v == 0; }));
    }
    MisFog[FOG_AIR] = FogRecord{};
    // Asking for fewer than RAIN_MAP_CELLS drops must leave some cells empty, unlike the full map
    // above.
    Rain_Init(4000, 10, RAIN_RAIN, 32);
    const long empty = std::count(Rain_State().map, Rain_State().map + RAIN_MAP_CELLS, 0);
    EXPECT_GE(empty, 1);
    EXPECT_LE(empty, 96);
}

TEST_F(Rain, FlakeTablesAreCheckedBeforeUse) {
    std::vector<uint8_t> t = Mk_FlakePatterns();
    EXPECT_EQ(Rain_SetFlakePatterns(std::span(t).first(FLAKE_TABLE_SIZE - 1)), 0);
    t[5000] = 96; // past the last rain row
    EXPECT_EQ(Rain_SetFlakePatterns(t), 0);
    // Value 63 is allowed although it lies below the rain rows; it is what shows as 163 in
    // DrawOnScene.
    t[5000] = 63;
    EXPECT_EQ(Rain_SetFlakePatterns(t), 1);
}

// Draws a cut on a scene of sky on the left, a near wall on the right and, between them, a band
// exactly at the cut's depth; returns the pixels changed per column.
std::vector<int> DrawOnScene(const Cut& cut, uint32_t ticks, uint8_t nearDepth) {
    for (int y = 0; y < g_view.height; y++) {
        for (int x = 0; x < g_view.width; x++) {
            g_view.rows[size_t(y)][size_t(2 * x)] = 7;
            g_view.rows[size_t(y)][size_t(2 * x + 1)] = x < 28 ? 255 : x < 32 ? uint8_t(cut.d) : nearDepth;
        }
    }
    Rain_PrepareDraw(ticks);
    const uint8_t bytes[4] = {uint8_t(cut.d), uint8_t(cut.s), uint8_t(cut.w), uint8_t(cut.L)};
    // The cut is passed directly rather than taken from the draw list, so a test can choose a row,
    // intensity and size that the layer would not pair itself.
    Rain_DrawCut(bytes);
    std::vector<int> changed(size_t(g_view.width), 0);
    const bool flake = Rain_State().kind == RAIN_SNOW && cut.s == 15;
    for (int y = 0; y < g_view.height; y++) {
        for (int x = 0; x < g_view.width; x++) {
            const uint8_t c = g_view.rows[size_t(y)][size_t(2 * x)];
            if (c != 7) {
                if (flake) {
                    EXPECT_TRUE(c == 163 || (c >= 180 && c <= 195)) << "a flake's pattern rows";
                } else {
                    EXPECT_EQ(c, 180 + cut.s) << "depth row of the translucent row of the intensity";
                }
                changed[size_t(x)]++;
            }
        }
    }
    return changed;
}

TEST_F(Rain, RainIsDrawnOnlyInFrontOfWhatIsThere) {
    g_view.camZ = 10 * U;
    Rain_Init(RAIN_MAP_CELLS, 200, RAIN_RAIN, 32);
    const Cut cut{150, 9, 0, 6};
    int drawn = 0;
    for (uint32_t ticks = 0; ticks < 4000; ticks += 97) {
        const std::vector<int> changed = DrawOnScene(cut, ticks, 100);
        for (int x = 0; x < g_view.width; x++) {
            // Columns 28 to 31 hold exactly the cut's depth row, so equal depth must hide a drop
            // too, not only a nearer wall.
            if (x >= 28) {
                EXPECT_EQ(changed[size_t(x)], 0) << "column " << x << ": a drop behind a nearer depth";
            }
            // Two layers of streaks at most L pixels long: 12 pixels for this cut. Thin snow below
            // has three layers of one pixel each.
            EXPECT_LE(changed[size_t(x)], 2 * cut.L) << "a column crosses one particle per layer";
            drawn += changed[size_t(x)];
        }
    }
    EXPECT_GT(drawn, 20) << "the sky got rain";
    // Thin snow: single pixels of the cut's intensity, one a particle and layer.
    Rain_Init(RAIN_MAP_CELLS, 200, RAIN_SNOW, 32);
    int pixels = 0;
    for (uint32_t ticks = 0; ticks < 4000; ticks += 97) {
        const std::vector<int> changed = DrawOnScene({150, 10, 4, 4}, ticks, 100);
        for (int x = 0; x < g_view.width; x++) {
            EXPECT_LE(changed[size_t(x)], 3) << "column " << x;
            EXPECT_TRUE(x < 28 || changed[size_t(x)] == 0) << "column " << x;
            pixels += changed[size_t(x)];
        }
    }
    EXPECT_GT(pixels, 5);
    // The accelerated renderers have no depth coder: the cut draws nothing.
    g_view.coders = false;
    // A near depth of 255 opens the right side as well, so no wall can be the reason that nothing
    // is drawn.
    const std::vector<int> none = DrawOnScene(cut, 0, 255);
    EXPECT_EQ(std::count(none.begin(), none.end(), 0), long(none.size()));
}

TEST_F(Rain, FlakesOfLargeViewsKeepToTheLargestBlock) {
    g_view.Make(1280, 960);
    Rain_Init(RAIN_MAP_CELLS, 200, RAIN_SNOW, 32);
    const Cut cut{150, 15, 51, 51}; // 12 x 12 pixels at this size, larger than any block
    int flakes = 0;
    int narrowest = 1 << 30;
    for (uint32_t ticks = 0; ticks < 2000 && flakes < 10; ticks += 131) {
        const std::vector<int> changed = DrawOnScene(cut, ticks, 255);
        for (int x = 0; x < g_view.width; x++) {
            EXPECT_LE(changed[size_t(x)], 8 * 3) << "a flake is at most 8 pixels high";
        }
        // Columns drawn in a run: each flake is 8 wide.
        for (int x = 0; x < g_view.width;) {
            if (changed[size_t(x)] == 0) {
                x++;
                continue;
            }
            int run = 0;
            while (x < g_view.width && changed[size_t(x)] != 0) {
                run++;
                x++;
            }
            // Neighbouring flakes can merge into a longer run, so only the lower bound holds for
            // every run; the narrowest run over all the samples must then be exactly 8.
            EXPECT_GE(run, 8);
            narrowest = std::min(narrowest, run);
            flakes++;
        }
    }
    ASSERT_GT(flakes, 0);
    EXPECT_EQ(narrowest, 8) << "a lone flake is 8 pixels wide";
}

} // namespace
