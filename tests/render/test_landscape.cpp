// The landscape renderer: ground blocks marked after land changes and their averaged borders, the
// grids' quads per level and their visibility, the fog's clamps and the water's thresholds, the
// sky and water pictures, the flashes and shadows and their spots, the sun's colour and square and
// the sky's tint, the ground classes, and the overview map's texture and icons.
#include "base/sfs.h"
#include "common/geometry.h"
#include "render/2d/rendsvc.h"
#include "render/frame.h"
#include "render/landscape.h"
#include "render/overmap.h"
#include "render/picsettings.h"
#include "render/shared/coders.h"
#include "tests/render/scene_fixture.h"
#include "tests/support/kuvtest.h"
#include "tests/support/mapmarks.h"
#include "tools/mkdata/missions.h"
#include "tools/mkdata/mklandscape.h"
#include "world/core/elemlist.h"
#include "world/core/environ.h"
#include "world/core/land.h"
#include "world/core/light.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Shared by the whole suite: the missionPalette service set in SetUp returns a reference to this
// object, so a test changes the renderer's palette by writing entries here.
Palette g_palette{};

// World 16.16 of a number of cells.
int32_t W26(double cells) {
    // The cast cuts the fraction toward zero. The world is 1024 cells round, which is 1 << 26 in
    // this scale, so a coordinate near the far edge still fits the signed 32 bits.
    return int32_t(cells * 65536);
}

// The renderer's services of these tests: no rendering context, the test's palette.
class Landscape : public ::testing::Test {
  protected:
    // The services and the graphics settings are globals that outlive a test, so both are copied
    // before anything is replaced, and TearDown puts the copies back. The other globals are
    // brought to zero here because the tests compare absolute contents.
    void SetUp() override {
        saved = RenderSvc;
        savedGraphics = GraphicsCfg;
        RenderSvc.glReady = [] { return 0; };
        // The return type has to be spelled out: a plain lambda would deduce Palette by value, and
        // the caller would then hold a copy instead of a reference to g_palette.
        RenderSvc.missionPalette = []() -> const Palette& { return g_palette; };
        g_palette = Palette{};
        KUV2_Frame = FrameState{};
        GroundChanged.fill(0);
        SFS_Begin();
    }
    // MissionList points at a member of this fixture, so it is cleared before the fixture is
    // destroyed. The land and light maps are zeroed because tests write single cells and count on
    // the rest being 0.
    void TearDown() override {
        SFS_End();
        MissionList = nullptr;
        RenderSvc = saved;
        GraphicsCfg = savedGraphics;
        LandMap.fill(0);
        LightMap.fill(0);
        KUV2_Frame = FrameState{};
    }
    // A mission list of the test's own sections, in force for the mission readers.
    void UseMission(const std::vector<MkSection>& sections) {
        // The list goes through a real file in the scratch folder and is then parsed into the
        // mission member. A test may call this several times: the same file is written anew and
        // the same list is filled again.
        dir.Write("test.mis", Mk_ElementList(sections));
        Fill(mission, "test.mis", "test.mis");
        MissionList = &mission;
    }
    // Gives the marked blocks as indices of row * GROUND_BLOCKS + column. A set compares without
    // regard to order, so a wrapped span can be expected as {15, 0}.
    std::set<int> Marked() const {
        std::set<int> out;
        for (int i = 0; i < GROUND_BLOCKS * GROUND_BLOCKS; i++) {
            if (GroundChanged[size_t(i)]) {
                out.insert(i);
            }
        }
        return out;
    }

    ScratchDir dir;
    List mission;
    RenderServices saved{};
    GraphicsSettings savedGraphics{};
};

// ---- ground blocks ----

struct MarkCase {
    // The rectangle is in cells, while columns and rows are block numbers. The expected marks are
    // all pairings of the two lists, so a case describes one rectangle of blocks, possibly
    // wrapped.
    const char* what;
    int x, y, w, h;
    std::vector<int> columns, rows;
};

// A block is 64 cells wide, 16 to a side. The border of 4 cells counts past the far end: x = 60
// with width 1 reaches cell 64, in block 1. It isn't added before the start: y = 130 marks row 2
// alone, though 126 would lie in row 1.
TEST_F(Landscape, ChangesMarkTheBlocksTheyTouchWrappingOverTheEdges) {
    const MarkCase cases[] = {
        {"inside one block", 10, 10, 5, 5, {0}, {0}},
        {"the 4 border cells reach the next block", 60, 10, 1, 1, {0, 1}, {0}},
        {"x = 1020 with width 8 wraps to column 0", 1020, 200, 8, 1, {15, 0}, {3}},
        {"a negative x wraps to the last column", -3, 0, 2, 2, {15, 0}, {0}},
        {"rows wrap over the bottom edge", 500, 1000, 1, 100, {7}, {15, 0, 1}},
        {"a light band as wide as the map marks every column",
         0,
         130,
         1024,
         3,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         {2}},
        {"a span from mid-block that wraps round to its start marks every column",
         10,
         0,
         1016,
         1,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         {0}},
    };
    for (const MarkCase& c : cases) {
        // Marks add up until they are cleared, so without this a case would also show the blocks
        // of the cases before it.
        GroundChanged.fill(0);
        KUV2_MapChanges_Color(c.x, c.y, c.w, c.h);
        std::set<int> expected;
        for (int r : c.rows) {
            for (int col : c.columns) {
                expected.insert(r * GROUND_BLOCKS + col);
            }
        }
        EXPECT_EQ(Marked(), expected) << c.what;
    }
}

// Goes through the function table that Init_Rend fills instead of calling the renderer directly.
// The order matters: changes sent between LandReady and StaticLightReady leave no mark, and the
// same light call marks blocks once StaticLightReady has run.
TEST_F(Landscape, SlotsEightAndNineMarkNothingWhileTheLandLoads) {
    Init_Rend();
    RendFuncs.LandReady();
    RendFuncs.MapChanges_Color(100, 100, 10, 10);
    RendFuncs.MapChanges_Light(0, 100, 1024, 4);
    EXPECT_TRUE(Marked().empty());
    RendFuncs.StaticLightReady();
    RendFuncs.MapChanges_Light(0, 100, 1024, 4);
    // Rows 100 to 103 lie inside block row 1, cells 64 to 127, even with the 4 border cells. The
    // full width of 1024 then gives 16 blocks.
    EXPECT_EQ(Marked().size(), 16u) << "a band of rows marks its whole block row";
}

// Cell (x, y) gets colour index (x + 3y) & 255 under light 5; light 5 maps index i to 255 - i, and
// palette entry i is (i, 2i+1, 255-i): the texel of a cell is then known from the rules alone.
uint32_t ExpectedTexel(int x, int y) {
    // Masking with 1023 lets a caller name a neighbour over the edge. For cell (7, 5) the colour
    // is 7 + 15 = 22, so the lit index is 255 - 22 = 233.
    const int index = 255 - (((x & 1023) + 3 * (y & 1023)) & 255);
    // The lowest bit of each channel is dropped, which the averaging of packed texels depends on.
    // Index 233 gives red 232, green 467 & 255 = 211 and so 210, and blue 22.
    const int r = index & 254, g = ((2 * index + 1) & 255) & 254, b = (255 - index) & 254;
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
}

TEST_F(Landscape, BlockBordersAverageWithTheCellsAcrossTheEdge) {
    for (int y = 0; y < LAND_SIDE; y++) {
        for (int x = 0; x < LAND_SIDE; x++) {
            // A land cell takes two bytes: the height code at the even offset and the colour index
            // at the odd one. The heights stay 0 here because the texels don't depend on them.
            LandMap[size_t(2 * (y * LAND_SIDE + x) + 1)] = uint8_t((x + 3 * y) & 255);
            LightMap[size_t(y * LAND_SIDE + x)] = 5;
        }
    }
    for (int i = 0; i < 256; i++) {
        LtCoder[5][size_t(i)] = uint8_t(255 - i);
        g_palette[size_t(i)] = RGB{uint8_t(i), uint8_t(2 * i + 1), uint8_t(255 - i)};
    }
    // Called after the palette entries are written; the texels below are expected to show the new
    // colours.
    UpdateGroundPal();
    std::array<uint32_t, 4096> a{}, b{};
    // Averages three packed channels at once. As all channels are even, a sum such as 200 + 100 =
    // 300 carries into the next channel's empty low bit, and the halving brings that bit back:
    // 150, with nothing spilled over.
    auto avg = [](uint32_t p, uint32_t q) { return (p + q) / 2; };
    // block (0, 0): its top row and left column average with row 1023 and column 1023
    KUV2_BuildQuadTexels(0, 0, a);
    EXPECT_EQ(a[size_t(5 * 64 + 7)], ExpectedTexel(7, 5)) << "an inner texel is its cell";
    EXPECT_EQ(a[7], avg(ExpectedTexel(7, 0), ExpectedTexel(7, 1023))) << "row 0 across the wrap";
    EXPECT_EQ(a[size_t(5 * 64)], avg(ExpectedTexel(0, 5), ExpectedTexel(1023, 5)))
        << "column 0 across the wrap";
    EXPECT_EQ(a[0], avg(ExpectedTexel(0, 0), ExpectedTexel(0, 1023)))
        << "a corner averages only across the row edge";
    // The far corner follows the same rule as the near one: it mixes with the row below, cell (63,
    // 64), and takes nothing from column 64.
    EXPECT_EQ(a[size_t(63 * 64 + 63)], avg(ExpectedTexel(63, 63), ExpectedTexel(63, 64)));
    // the edge between blocks (0, 0) and (1, 0) shows the same texels from both sides
    KUV2_BuildQuadTexels(1, 0, b);
    // Rows 0 and 63 are left out because corners average across the row edge. There block (0, 0)
    // mixes cells of column 63 and block (1, 0) mixes cells of column 64, so the two sides needn't
    // agree.
    for (int r = 1; r < 63; r++) {
        EXPECT_EQ(a[size_t(r * 64 + 63)], b[size_t(r * 64)]) << "row " << r;
    }
    // the last block wraps onto the first
    KUV2_BuildQuadTexels(15, 15, b);
    // Block 15 starts at cell 960, so texel 10 is cell 970. Its bottom row mixes with row 0 and
    // its right column with column 0.
    EXPECT_EQ(b[size_t(63 * 64 + 10)], avg(ExpectedTexel(970, 1023), ExpectedTexel(970, 0)));
    EXPECT_EQ(b[size_t(10 * 64 + 63)], avg(ExpectedTexel(1023, 970), ExpectedTexel(0, 970)));
}

TEST_F(Landscape, GroundClassesFollowSaturationAndGreenness) {
    RGB c;
    ColorWithMaxSaturation(100, c);
    EXPECT_EQ(c, (RGB{0, 169, 0}));
    ColorWithMaxSaturation(200, c);
    EXPECT_EQ(c, (RGB{255, 255, 255}));
    // The distance is the Euclidean one: 9 + 16 + 144 = 169, whose root is 13.
    EXPECT_EQ(ColorDistance(RGB{0, 0, 0}, RGB{3, 4, 12}), 13);
    // Entries not set below stay black, which is the case checked through index 0.
    Palette p{};
    p[1] = {128, 128, 128}; // grey
    p[2] = {30, 200, 40};   // saturated green
    p[3] = {220, 30, 30};   // saturated red
    p[4] = {150, 100, 60};  // brown: saturation 95
    p[5] = {120, 100, 80};  // dull: saturation 45
    std::array<uint8_t, 256> classes{};
    // Writes one class per palette index. Weakly saturated colours fall into class 0 whatever
    // their hue, so entry 5 at saturation 45 joins grey and black, while entry 4 at 95 gets a
    // class of its own.
    BuildGroundCoder(p, classes);
    EXPECT_EQ(classes[0], 0) << "black";
    EXPECT_EQ(classes[1], 0);
    EXPECT_EQ(classes[2], 1);
    EXPECT_EQ(classes[3], 2);
    EXPECT_EQ(classes[4], 3);
    EXPECT_EQ(classes[5], 0);
}

// Steps up through the three sources. An eight-value Ground key in the mission beats ground.txt,
// which in turn replaces built-in names from the first slot on, as far as it can be read.
TEST_F(Landscape, DetailNamesComeFromTheMissionTheGroundListOrTheBuiltInList) {
    // Joins the slots in order, with a space after each name, the last included. The expected
    // strings therefore end in a space as well.
    auto names = [] {
        std::string s;
        for (const auto& n : GroundNames) {
            s += std::string(n.data()) + " ";
        }
        return s;
    };
    const std::string builtIn = "asfalt0 grass0 foam0 sand0 asfalt0 grass1 asfalt0 sand1 ";
    UseMission({{"[Maps]", {"Colors = x"}}});
    LoadGround();
    EXPECT_EQ(names(), builtIn) << "no list, no mission names";

    // The fourth name is too long to be stored, so reading ends there: e1 isn't taken although it
    // would fit, and slots 3 to 7 keep their built-in names.
    dir.Write("ground/ground.txt", Mk_GroundList({"a1", "b1", "c1", "toolongname", "e1"}));
    LoadGround();
    EXPECT_EQ(names(), "a1 b1 c1 sand0 asfalt0 grass1 asfalt0 sand1 ")
        << "a name of 9 characters stops the list";

    // The key needs all eight values. With seven it is dropped as a whole, not used in part, and
    // the result is again that of ground.txt.
    UseMission({{"[Maps]", {"Ground = m0 n0 m1 n1 m2 n2 m3"}}});
    LoadGround();
    EXPECT_EQ(names(), "a1 b1 c1 sand0 asfalt0 grass1 asfalt0 sand1 ") << "seven values are ignored";

    // The values come as pairs: the first of pair k goes to slot k and the second to slot k + 4,
    // so n0, second in the line, lands in slot 4.
    UseMission({{"[Maps]", {"Ground = m0 n0 m1 n1 m2 n2 m3 n3"}}});
    // The only detail picture written in this test. Its mean gives -51 / 255 = -0.2 for slot 1,
    // while slot 0 has no file behind it.
    dir.Write("ground/m1.raw", std::vector<uint8_t>(DETAIL_BYTES, 51));
    LoadGround();
    EXPECT_EQ(names(), "m0 m1 m2 m3 n0 n1 n2 n3 ") << "pairs per class: first set, then second set";
    EXPECT_FLOAT_EQ(DetailOffset[1], -0.2f) << "the mean byte 51 of m1";
    EXPECT_FLOAT_EQ(DetailOffset[0], -1.0f) << "a missing file is all 255";
}

TEST_F(Landscape, DetailOffsetsAreTheNegatedWholeMeanOfEveryByte) {
    // The order undoes the pairing, so that name dN lands in slot N: d0 and d4 form the first pair
    // and go to slots 0 and 4.
    UseMission({{"[Maps]", {"Ground = d0 d4 d1 d5 d2 d6 d3 d7"}}});
    // The mean is taken in whole bytes, rounded down, before it is scaled.
    std::vector<uint8_t> nearly101(DETAIL_BYTES, 101);
    nearly101.back() = 0; // 16383 x 101 / 16384 = 100.99
    std::vector<uint8_t> lastCounts(DETAIL_BYTES, 0);
    lastCounts.back() = 255;
    // Together with the 63 bytes set below, 65 bytes are 255. Skipping any one of them leaves 64 x
    // 255 = 16320, less than 16384, and the mean would drop to 0.
    lastCounts[DETAIL_BYTES - 2] = 255;
    for (size_t i = 0; i < 63; i++) {
        lastCounts[i * 256] = 255; // 65 x 255 = 16575: a mean of 1 only with the first and the last
    }
    std::vector<uint8_t> noise(DETAIL_BYTES);
    // A fixed seed gives the same bytes on every run, so the expected mean never changes.
    std::mt19937 rng(1207);
    int64_t noiseSum = 0;
    for (uint8_t& b : noise) {
        b = uint8_t(rng() >> 24);
        noiseSum += b;
    }
    std::vector<uint8_t> longer(DETAIL_BYTES, 3);
    // If the 100 extra bytes were summed too, the total would be 49152 + 25500 = 74652 and the
    // mean 4 instead of 3.
    longer.resize(DETAIL_BYTES + 100, 255);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int mean;
    };
    const Case cases[] = {
        {"d0", std::vector<uint8_t>(DETAIL_BYTES, 0), 0},
        {"d1", std::vector<uint8_t>(DETAIL_BYTES, 1), 1},
        {"d2", nearly101, 100},
        {"d3", lastCounts, 1},
        {"d4", noise, int(noiseSum / DETAIL_BYTES)},
        {"d5", std::vector<uint8_t>(DETAIL_BYTES, 254), 254},
        // d6 is missing: all 255; d7 is longer than a picture: its first 16384 bytes count
        {"d7", longer, 3},
    };
    // The pictures must be on disk before LoadGround, which reads them and works out the offsets
    // in the same call.
    for (const Case& c : cases) {
        dir.Write(std::string("ground/") + c.name + ".raw", c.bytes);
    }
    LoadGround();
    for (const Case& c : cases) {
        const int slot = c.name[1] - '0';
        // Compared exactly, not within a tolerance: the offset must come from the whole mean. For
        // d2 that is -100 / 255, where an unrounded mean would give about -100.99 / 255.
        EXPECT_EQ(DetailOffset[size_t(slot)], -float(c.mean) / 255.0f) << c.name << " in slot " << slot;
    }
    EXPECT_EQ(DetailOffset[6], -1.0f) << "d6 is missing";
    // Guards the test data: had the noise summed to a multiple of 16384, the d4 case would say
    // nothing about rounding.
    EXPECT_GT(noiseSum % DETAIL_BYTES, 0) << "the noise's mean is not whole";
}

// ---- grids ----

TEST_F(Landscape, GridsNestAroundTheSnappedEyeAcrossTheWrap) {
    // an eye at cell 5 (2.5 units) snaps to cell 0: level 0 starts at 1024 - 256
    EXPECT_EQ(KUV2_LevelOrigin(2.5f, 0), 768);
    // From level to level the step halves, from 16 cells at level 0 to 2 at level 3, and a grid
    // starts 16 steps before the snapped eye. For an eye snapped to 0 that gives -256, -128 and
    // -32, taken round 1024.
    EXPECT_EQ(KUV2_LevelOrigin(2.5f, 1), 1024 - 128);
    EXPECT_EQ(KUV2_LevelOrigin(2.5f, 3), 1024 - 32);
    EXPECT_EQ(KUV2_LevelOrigin(7.9f, 0), 768) << "less than 16 cells keeps the grid";
    // 8.0 units are exactly 16 cells, so the snapped eye moves on one step: 16 - 256 = -240, which
    // wraps to 784. At 7.9 units, 15.8 cells, it still counted as 0.
    EXPECT_EQ(KUV2_LevelOrigin(8.0f, 0), 784);
    for (int level = 0; level < 3; level++) {
        const GridLevel& L = KUV2_Levels[size_t(level)];
        // The eye at 300 units is cell 600, snapped to 592. Level 0 starts at 336 and its vertex 8
        // is cell 464, which equals 592 - 128, the start of level 1.
        EXPECT_EQ((KUV2_LevelOrigin(300.0f, level) + 8 * L.cellStep) & LAND_MASK,
                  KUV2_LevelOrigin(300.0f, level + 1))
            << "level " << level + 1 << " starts at vertex 8 of level " << level;
    }
    // positions and heights relative to the eye, ground blocks wrapping with the cells
    LandMap[size_t(2 * (1023 * LAND_SIDE + 768))] = 100; // cell (768, 1023)
    // Block column 12 is 768 / 64 and block row 15 covers cells 960 to 1023. The made-up texture
    // name 77 lets the quad's lookup be recognised below.
    GroundBlockTex[size_t(15 * 16 + 12)] = 77;
    KUV2_Frame.eyeX = 2.5f;
    KUV2_Frame.eyeY = 2.5f;
    KUV2_Frame.eyeZ = 3.0f;
    FrameViewMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    KUV2_FillGrid(3);
    // level 3 starts at cell 992 and steps 2 cells: vertex (c, r) = cell (992 + 2c, 992 + 2r)
    const float* p = KUV2_GridPosition(0, 0);
    EXPECT_FLOAT_EQ(p[0], 0.0f - 2.5f - 16.0f);
    // A position holds world x, height and world y in that order, which is why the second world
    // axis is found at index 2. Vertex row 0 lies 32 cells, or 16 units, before the origin, and
    // the eye's 2.5 units are taken off.
    EXPECT_FLOAT_EQ(p[2], -18.5f);
    KUV2_FillGrid(0);
    // vertex (0, 15) of level 0 is cell (768, 1008); (0, 16) is cell (768, 0)
    EXPECT_FLOAT_EQ(KUV2_GridPosition(0, 15)[1], -3.0f);
    EXPECT_EQ(KUV2_Grid.quadTex[size_t(15 * 32)], 77u) << "cell (768, 1008) lies in block (12, 15)";
    // Texture coordinates run over one ground block: row 1008 is 48 cells into the block that
    // starts at 960.
    EXPECT_FLOAT_EQ(KUV2_Grid.tex[size_t(15 * 32)][1], 48.0f / 64.0f);
    LandMap.fill(0);
    // The height now sits on a cell that is sampled, so the same vertex rises to 100 x 0.12 = 12
    // units, 9 above the eye. The land is cleared first to leave this as the single raised cell.
    LandMap[size_t(2 * (1008 * LAND_SIDE + 768))] = 100;
    KUV2_FillGrid(0);
    EXPECT_NEAR(KUV2_GridPosition(0, 15)[1], 100 * 0.12f - 3.0f, 1e-5)
        << "heights are code x 0.12 minus the eye";
}

TEST_F(Landscape, NeedleJoinsTheBorderToTheCoarserGrid) {
    for (int r = 0; r < GRID_SIDE; r++) {
        for (int c = 0; c < GRID_SIDE; c++) {
            // The height encodes the place, ten times the column plus the row, so any value read
            // back tells which vertices it came from: 306 is column 30, row 6.
            KUV2_Grid.pos[size_t(r * 32 + c)] = {0, float(c * 10 + r), 0};
        }
    }
    // A coarser grid has vertices only at the even positions, so an odd border vertex must lie on
    // the straight line between its neighbours or a gap would open. The argument is how far the
    // border is raised.
    Needle(0.05f);
    auto h = [](int c, int r) { return KUV2_GridPosition(c, r)[1]; };
    EXPECT_FLOAT_EQ(h(3, 0), (20 + 40) * 0.5f + 0.05f)
        << "odd vertices of row 0 between their even neighbours";
    EXPECT_FLOAT_EQ(h(0, 3), (2 + 4) * 0.5f + 0.05f) << "odd vertices of column 0";
    EXPECT_FLOAT_EQ(h(30, 7), (306 + 308) * 0.5f + 0.05f);
    EXPECT_FLOAT_EQ(h(4, 0), 40 + 0.05f) << "even border vertices are raised once";
    // Both the row pass and the column pass reach a corner, so it gets the raise of 0.05 twice.
    EXPECT_FLOAT_EQ(h(0, 0), 0 + 0.1f) << "corners lie on two borders";
    EXPECT_FLOAT_EQ(h(30, 30), 330 + 0.1f);
    EXPECT_FLOAT_EQ(h(5, 5), 55) << "inside untouched";
    EXPECT_FLOAT_EQ(h(31, 3), 313) << "vertex 31 is not used";
}

// A vertex counts as seen when it lies in front of the eye, within 45 degrees to either side and
// no deeper than 128. The seen set then grows by one neighbour in each of two rounds, so quads
// partly in view aren't lost.
TEST_F(Landscape, ClipSeesAWedgeAndGrowsTwoRoundsFromRows1To30) {
    // identity view: horizontal eye coordinate x, depth -y
    FrameViewMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (auto& p : KUV2_Grid.pos) {
        p = {0, 0, 1}; // behind the eye
    }
    // The height of 50 plays no part in the test of the wedge: at x = 0 and depth 5 this vertex is
    // seen, and it is the one that grows.
    KUV2_Grid.pos[size_t(10 * 32 + 10)] = {0, 50, -5};    // in front, any height
    // Seen in its own right, as 3 is less than the depth of 5, but growth starts from rows and
    // columns 1 to 30, so this vertex stays alone.
    KUV2_Grid.pos[size_t(20 * 32 + 0)] = {-3, 0, -5};     // in the wedge, but on column 0
    // Sideways 6 against a depth of 5 lies just beyond the 45 degrees.
    KUV2_Grid.pos[size_t(25 * 32 + 25)] = {6, 0, -5};     // outside the 90 degree wedge
    KUV2_Grid.pos[size_t(3 * 32 + 25)] = {0, 0, -128.5f}; // beyond 128
    Clip();
    int count = 0;
    for (int r = 0; r < GRID_SIDE; r++) {
        for (int c = 0; c < GRID_SIDE; c++) {
            // Two rounds of growth turn one vertex into a square reaching 2 to each side, 5 x 5 =
            // 25 vertices. With the lone one on column 0 that makes 26.
            const bool near10 = std::abs(r - 10) <= 2 && std::abs(c - 10) <= 2;
            const bool edge = r == 20 && c == 0;
            EXPECT_EQ(KUV2_Grid.vis[size_t(r * 32 + c)] != 0, near10 || edge)
                << "vertex (" << c << ", " << r << ")";
            // Sums the stored values and not just the number of non-zero ones, so the total also
            // requires that a seen vertex is stored as exactly 1.
            count += KUV2_Grid.vis[size_t(r * 32 + c)];
        }
    }
    EXPECT_EQ(count, 26);
}

// ---- fog, sky and water ----

TEST_F(Landscape, FogDistancesAreClampedAndScaledWithHeight) {
    struct Case {
        double start, end, waterEnd;
        float airStart, airEnd, waterFogEnd;
    };
    // Air distances are halved, then the start is held within 10 to 40 and the end within 100 to
    // 120: 100 and 150 become 50 and 75, and so 40 and 100. The water's end takes the same limits
    // and is halved once more: 400 gives 200, then 120, then 60.
    const Case cases[] = {
        {10, 500, 200, 10, 120, 50},
        {100, 150, 400, 40, 100, 60},
        {60, 210, 200, 30, 105, 50},
        {30, 230, 100, 15, 115, 50},
    };
    for (const Case& c : cases) {
        UseMission(
            {{"[Atmosphere]",
              {"FogStartDist = " + std::to_string(c.start), "FogAbsolDist = " + std::to_string(c.end)}},
             {"[Water]", {"FogStartDist = 5", "FogAbsolDist = " + std::to_string(c.waterEnd)}}});
        _GL_BuildFogCoder(0);
        _GL_BuildFogCoder(1);
        EXPECT_FLOAT_EQ(KUV2_AirFogStart, c.airStart) << c.start;
        EXPECT_FLOAT_EQ(KUV2_AirFogEnd, c.airEnd) << c.end;
        // The water's fog begins at the eye even though the mission names a start of 5.
        EXPECT_FLOAT_EQ(KUV2_WaterFogStart, 0);
        EXPECT_FLOAT_EQ(KUV2_WaterFogEnd, c.waterFogEnd) << c.waterEnd;
    }
    // Set by hand, so that the height scaling is tested apart from the mission's values.
    // KUV2_RestoreFog derives the fog in force from these two and the eye's height.
    KUV2_AirFogStart = 40;
    KUV2_AirFogEnd = 120;
    KUV2_Frame.eyeZ = 50;
    KUV2_RestoreFog();
    EXPECT_FLOAT_EQ(KUV2_FogEnd, 120) << "no scaling up to 61.2 units";
    KUV2_Frame.eyeZ = 100;
    KUV2_RestoreFog();
    // The factor reaches 1 where height x 8.333333 - 480 equals 30, at 61.2 units. At 100 units
    // the term is 353.3 x 0.0005 = 0.177, and the fog shrinks to about 3.4 and 10.2.
    const float f = 0.015f / ((100 * 8.333333f - 480) * 0.0005f);
    EXPECT_NEAR(f, 0.085f, 0.0005f);
    EXPECT_FLOAT_EQ(KUV2_FogStart, 40 * f);
    EXPECT_FLOAT_EQ(KUV2_FogEnd, 120 * f);
}

TEST_F(Landscape, TheEyeCloseAboveTheWaterTakesTheWaterFog) {
    KUV2_AirFogStart = 30;
    KUV2_AirFogEnd = 110;
    KUV2_WaterFogStart = 0;
    KUV2_WaterFogEnd = 40;
    struct Case {
        float level, eye;
        int under;
        float depth, fogEnd;
    };
    // The eye counts as under water while it is still slightly above the surface: 0.3 units is
    // near enough, 0.4 is not. Under water the depth has 0.7 added, so 10.3 over level 10 gives
    // 0.4. A level of 0 or less means no water, and the depth is 0.
    const Case cases[] = {
        {10, 10.3f, 1, 10 - 10.3f + 0.7f, 40},
        {10, 10.4f, 0, 10 - 10.4f, 110},
        {10, 8, 1, 2.7f, 40},
        {10, 30, 0, -20, 110},
        {0, -5, 0, 0, 110},
        {-3, -5, 0, 0, 110},
    };
    for (const Case& c : cases) {
        // The fourth case leaves a depth of -20; cleared here, it can't carry over into the cases
        // that expect 0.
        KUV2_EyeDepth = 0;
        KUV2_Frame.waterLevel = c.level;
        KUV2_Frame.eyeZ = c.eye;
        KUV2_FrameFog();
        EXPECT_EQ(KUV2_UnderWater, c.under) << c.level << " " << c.eye;
        EXPECT_FLOAT_EQ(KUV2_EyeDepth, c.depth) << c.level << " " << c.eye;
        EXPECT_FLOAT_EQ(KUV2_FogEnd, c.fogEnd) << c.level << " " << c.eye;
    }
}

// The picture is 256 pixels square and the texture 128, so texel (r, c) is pixel (2r, 2c). Palette
// entries 0 to 16 keep their colours, and higher indices come out black.
TEST_F(Landscape, SkyPicturesTakeSeventeenColoursAndEveryOtherPixel) {
    std::vector<uint8_t> pixels(256 * 256, 3);
    pixels[0] = 16;          // texel (0, 0)
    pixels[2] = 17;          // texel (0, 1): past the table
    pixels[4] = 255;         // texel (0, 2)
    pixels[1] = 9;           // an odd column is never sampled
    pixels[2 * 256 + 2] = 1; // texel (1, 1)
    std::vector<uint8_t> pal(768, 0);
    for (int i = 0; i < 256; i++) {
        // Red repeats the index, so the first byte of a texel shows directly which palette entry
        // was used.
        pal[size_t(3 * i)] = uint8_t(i);
        pal[size_t(3 * i + 1)] = 100;
        pal[size_t(3 * i + 2)] = uint8_t(255 - i);
    }
    dir.Write("sky/Test.pip", Mk_PipFile(256, 256, pixels, pal));
    std::array<uint8_t, 4 * WATER_PIXELS> t{};
    LoadSkyTexels("Test", t);
    EXPECT_EQ((std::vector<uint8_t>{t[0], t[1], t[2]}), (std::vector<uint8_t>{16, 100, 239}));
    EXPECT_EQ((std::vector<uint8_t>{t[4], t[5], t[6]}), (std::vector<uint8_t>{0, 0, 0}))
        << "index 17 is black";
    EXPECT_EQ((std::vector<uint8_t>{t[8], t[9], t[10]}), (std::vector<uint8_t>{0, 0, 0}))
        << "index 255 is black";
    // One texture row is 128 texels of 4 bytes, so texel (1, 1) has number 129.
    EXPECT_EQ(t[size_t(4 * 129)], 1) << "texel (1, 1) is pixel (2, 2)";
    EXPECT_EQ(t[12], 3);

    // the raw form is preferred, and the average colour is the sky's
    std::vector<uint8_t> raw(4 * WATER_PIXELS);
    for (size_t i = 0; i < raw.size(); i += 4) {
        raw[i] = 51;
        // Green alternates between full and none, so its average of 0.5 can't come from any single
        // texel.
        raw[i + 1] = (i / 4) % 2 ? 255 : 0;
        raw[i + 2] = 0;
        raw[i + 3] = 200; // ignored
    }
    dir.Write("sky/Test.raw", raw);
    UseMission({{"[Atmosphere]", {"FogStartDist = 60", "FogAbsolDist = 220"}}});
    // Test.pip is still in the folder. Had it been taken, red would average near 3 / 255 and not
    // 51 / 255 = 0.2.
    GL_SetSky("Test");
    EXPECT_FLOAT_EQ(KUV2_SkyColor[0], 0.2f);
    EXPECT_FLOAT_EQ(KUV2_SkyColor[1], 0.5f);
    EXPECT_FLOAT_EQ(KUV2_SkyColor[2], 0.0f);
    EXPECT_FLOAT_EQ(KUV2_AirFogStart, 30) << "the sky's fog is read with it";
    EXPECT_STREQ(KUV2_SkyName.data(), "Test");
}

// In contrast to the sky, palette entries past 16 keep their colours: index 255 has to add its own
// colour to the average. A single pixel of it among 16384 is enough to show.
TEST_F(Landscape, WaterPicturesMapEachIndexThroughTheirPalette) {
    std::vector<uint8_t> pixels(WATER_PIXELS, 2);
    pixels[5] = 255;
    std::vector<uint8_t> pal(768, 0);
    // Palette entries are three bytes long: offset 6 starts entry 2 and offset 765 starts entry
    // 255.
    pal[6] = 10, pal[7] = 20, pal[8] = 30;
    pal[765] = 1, pal[766] = 2, pal[767] = 3;
    dir.Write("water/Wet.pip", Mk_PipFile(128, 128, pixels, pal));
    UseMission(
        {{"[Water]",
          {"FogStartDist = 0", "FogAbsolDist = 100", "WaterPalColor = 1 2 3", "WaterPalPower = 0.5"}}});
    GL_SetWater("Wet");
    EXPECT_EQ(WaterIndices[5], 255);
    EXPECT_NEAR(KUV2_WaterColor[0], (10.0 * 16383 + 1) / (16384 * 255.0), 1e-6);
    EXPECT_NEAR(KUV2_WaterColor[2], (30.0 * 16383 + 3) / (16384 * 255.0), 1e-6);
    EXPECT_FLOAT_EQ(KUV2_WaterFogEnd, 50) << "100 / 2 raised to 100, halved";
    // The same mission without WaterPalColor. The picture is still in place, so the missing key
    // alone makes the call fail.
    UseMission({{"[Water]", {"FogStartDist = 0", "FogAbsolDist = 100", "WaterPalPower = 0.5"}}});
    EXPECT_THROW(GL_SetWater("Wet"), FatalReport) << "the water's palette keys must be present";
}

// ---- flashes and shadows ----

class Lights : public Landscape {
  protected:
    // The eye and the fog have to be set before KUV2_ResetLight, which takes the lights' origin
    // and fog range from them: 100 units give an origin of 200 cells, and 60 - 20 a range of 40.
    // The quads are all made visible because hidden ones take no spots.
    void SetUp() override {
        Landscape::SetUp();
        GraphicsCfg.LightAndShadows = 1;
        KUV2_Frame.eyeX = 100; // world 200 cells
        KUV2_Frame.eyeY = 50;
        KUV2_FogStart = 20;
        KUV2_FogEnd = 60;
        KUV2_ResetLight();
        KUV2_Grid.vis.fill(1);
    }
    static int32_t W(double cells) { return int32_t(cells * 65536); }
};

// Strength is the flash's power over 63, times the fade (fogEnd - d) / range, held at 1 inside the
// fog start. A flash below 0.02 isn't stored, so of the five sent here three remain, in the order
// they were added.
TEST_F(Lights, FlashesFadeWithTheFogAndMergeOnlyPastTwenty) {
    const DynLights& d = KUV2_Lights;
    EXPECT_EQ(d.originX, W(200));
    EXPECT_FLOAT_EQ(d.fogRange, 40);
    // d = (max + min / 2) / 2 renderer units of whole cells
    KUV2_AddFlash(W(200 + 30), W(100 + 20), W(2), 63 * 65536); // d = (30 + 10) / 2 = 20: at the fog start
    KUV2_AddFlash(W(200 - 39.9), W(100), W(2), 63 * 65536);    // 39 cells: d = 19.5
    // The larger offset is 80 and half the smaller 20, so d = 100 / 2 = 50 and a quarter of the
    // strength is left.
    KUV2_AddFlash(W(200 + 80), W(100 - 40), W(2), 63 * 65536); // d = 50
    KUV2_AddFlash(W(200 + 120), W(100), W(2), 63 * 65536);     // d = 60: beyond
    KUV2_AddFlash(W(200), W(100), W(2), 65536);                // 1/63: below 0.02
    ASSERT_EQ(d.flashCount, 3);
    EXPECT_FLOAT_EQ(d.flashes[0].strength, 1.0f);
    EXPECT_EQ(d.flashes[0].x, W(30));
    EXPECT_FLOAT_EQ(d.flashes[1].strength, 1.0f) << "nearer than the fog start";
    EXPECT_FLOAT_EQ(d.flashes[2].strength, (60 - 50) / 40.0f);
    KUV2_AddShadow(W(200 + 80), W(100 - 40), W(2));
    KUV2_AddShadow(W(200 + 120), W(100), W(2));
    ASSERT_EQ(d.shadowCount, 1);
    // A shadow fades by the same rule from a full strength of 0.3: 0.3 x 0.25 = 0.075.
    EXPECT_FLOAT_EQ(d.shadows[0].strength, 0.3f * 0.25f);

    // positions relative to the origin wrap round the world
    KUV2_ResetLight();
    KUV2_Frame.eyeX = 1;
    KUV2_ResetLight();
    // The flash stands at cell 1022 and the origin at cell 2. The plain difference of 1020 cells
    // is brought to the short way round, -4.
    KUV2_AddFlash(int32_t(uint32_t(1) << 26) - W(2), W(100), W(4), 63 * 65536);
    ASSERT_EQ(d.flashCount, 1);
    EXPECT_EQ(d.flashes[0].x, W(-4));

    // twenty flashes on one spot are kept; from the 22nd on, one on the spot of the last is merged
    KUV2_ResetLight();
    for (int i = 0; i < 21; i++) {
        KUV2_AddFlash(W(2), W(100), W(4), 63 * 65536);
    }
    EXPECT_EQ(d.flashCount, 21);
    // From here on a newcomer is compared with the last flash stored. At the same spot the larger
    // of the two stays, so the count holds at 21 and the radius grows to 6.
    KUV2_AddFlash(W(2), W(100), W(6), 63 * 65536); // larger: replaces the 21st
    EXPECT_EQ(d.flashCount, 21);
    EXPECT_EQ(d.flashes[20].radius, W(6));
    KUV2_AddFlash(W(2.9), W(100), W(2), 63 * 65536); // smaller, within radius / 2: dropped
    EXPECT_EQ(d.flashCount, 21);
    EXPECT_EQ(d.flashes[20].radius, W(6));
    // The limit is half the new flash's radius, not half of the stored one: 1.1 cells away is
    // beyond 2 / 2 = 1, though well within 6 / 2 = 3.
    KUV2_AddFlash(W(3.1), W(100), W(2), 63 * 65536); // just beyond radius / 2 of its own radius
    EXPECT_EQ(d.flashCount, 22);
    for (int i = d.flashCount; i < LIGHTS_MAX + 5; i++) {
        // Neighbouring calls are at least 8 cells apart with a radius of 1, so none is merged and
        // the list runs full. The five calls too many must be dropped without going past
        // LIGHTS_MAX.
        KUV2_AddFlash(W(2 + 8 * (i % 4)), W(100), W(1), 63 * 65536);
    }
    EXPECT_EQ(d.flashCount, LIGHTS_MAX);
}

// KUV2_MakeLightTable turns the stored flashes and shadows into spots, one for each visible quad a
// disc touches. The list starts afresh with every call, so the counts below belong to the last
// level built.
TEST_F(Lights, SpotsCoverTheQuadsUnderTheDiscOutsideTheHole) {
    KUV2_Frame.eyeX = 0;
    KUV2_Frame.eyeY = 0;
    KUV2_ResetLight();
    KUV2_AddFlash(0, 0, W(1), 63 * 65536);
    // level 3: the grid from -15 units: the disc (half = 1.5 cells) covers quads 14 and 15
    KUV2_MakeLightTable(3, -15, -15, 15, 15);
    const DynLights& d = KUV2_Lights;
    ASSERT_EQ(d.spotCount, 4);
    EXPECT_EQ(d.spots[0].column, 14);
    EXPECT_EQ(d.spots[0].row, 14);
    // The edges are texture coordinates, with 0.5 at the disc's centre. Here a quad spans 2, and
    // the centre lies on the line between quads 14 and 15, so quad 14 runs from -1.5 to 0.5.
    EXPECT_FLOAT_EQ(d.spots[0].left, -1.5f) << "0.5 - (15 - 14) x 2";
    EXPECT_FLOAT_EQ(d.spots[0].right, 0.5f);
    EXPECT_FLOAT_EQ(d.spots[3].left, 0.5f);
    EXPECT_EQ(d.spots[3].column, 15);
    EXPECT_EQ(d.spots[3].kind, SPOT_FLASH);
    // level 2 has its hole around the eye
    KUV2_MakeLightTable(2, -30, -30, 30, 30);
    EXPECT_EQ(d.spotCount, 0);
    // a disc across the hole's edge on level 2 keeps only the quads outside
    KUV2_ResetLight();
    // Half the disc is 1.5 cells, 0.375 of a quad on this level. It reaches from 7.525 to 8.275
    // across and from 11.625 to 12.375 down, touching two columns and two rows.
    KUV2_AddShadow(W(2 * (-30 + 2 * 7.9)), W(2 * (-30 + 2 * 12)), W(1)); // x at quad 7.9, y at quad 12
    KUV2_MakeLightTable(2, -30, -30, 30, 30);
    ASSERT_EQ(d.spotCount, 2) << "columns 7 and 8 of rows 11 and 12: column 8 lies in the hole";
    EXPECT_EQ(d.spots[0].column, 7);
    EXPECT_EQ(d.spots[0].row, 11);
    EXPECT_EQ(d.spots[1].column, 7);
    EXPECT_EQ(d.spots[1].row, 12);
    EXPECT_EQ(d.spots[0].kind, SPOT_SHADOW);
    // a radius above 199 x 8192 takes the last size
    KUV2_ResetLight();
    KUV2_AddFlash(0, 0, 250 * 8192, 63 * 65536);
    KUV2_MakeLightTable(3, -15, -15, 15, 15);
    ASSERT_GT(d.spotCount, 0);
    // A quad's span is 128 / size / 8 with the size in steps of 8192. A radius of one cell is size
    // 8 and gave 2 above; size 250 is held at 199 and gives about 0.08.
    EXPECT_FLOAT_EQ(d.spots[0].right - d.spots[0].left, 128.0f / 199 / 8);
    // invisible quads and a switched-off setting take none
    KUV2_Grid.vis.fill(0);
    KUV2_MakeLightTable(3, -15, -15, 15, 15);
    EXPECT_EQ(d.spotCount, 0);
    KUV2_Grid.vis.fill(1);
    // The setting is looked at when spots are made, not when lights are added, so switching it off
    // empties the spots and leaves the flash in its list.
    GraphicsCfg.LightAndShadows = 0;
    KUV2_MakeLightTable(3, -15, -15, 15, 15);
    EXPECT_EQ(d.spotCount, 0);
    EXPECT_EQ(d.flashCount, 1) << "the lists are filled all the same";
}

// ---- the sun ----

TEST_F(Landscape, SunColourAndSkyTint) {
    std::vector<uint8_t> sun(64 * 64 * 4, 0);
    for (size_t i = 0; i < sun.size(); i += 4) {
        sun[i] = 255, sun[i + 1] = 128, sun[i + 2] = 7;
    }
    auto c = SunColourOf(sun.data());
    // The divisor is the alpha sum plus 1, so a fully transparent picture gives 0 / 1 and not a
    // division by zero.
    EXPECT_EQ(c, (std::array<float, 3>{0, 0, 0})) << "all alpha 0: black";
    for (size_t i = 0; i < sun.size(); i += 4) {
        sun[i + 3] = (i / 4) % 2 ? 255 : 0;
    }
    c = SunColourOf(sun.data());
    // Half of the 4096 texels are opaque, so the alpha sum is 2048 x 255; the added 1 keeps red
    // just short of a full 1.
    const double alpha = 2048.0 * 255 + 1;
    EXPECT_NEAR(c[0], 2048.0 * 255 / alpha, 1e-6);
    EXPECT_NEAR(c[1], 2048.0 * 128 / alpha, 1e-6);
    EXPECT_NEAR(c[2], 2048.0 * 7 / alpha, 1e-6);

    struct Tint {
        std::array<float, 3> sky, sun, out;
    };
    // A sky whose 0.33 x (r + g + b) is over a half becomes (0.7 x sky + 0.3) x sun, so 0.4 under
    // a sun of 0.5 gives 0.58 x 0.5 = 0.29. A darker one becomes 0.9 x sky + 0.1 x sun: 0.36 +
    // 0.05 = 0.41.
    const Tint tints[] = {
        {{0.8f, 0.8f, 0.8f}, {1, 1, 1}, {0.86f, 0.86f, 0.86f}},
        {{0.2f, 0.2f, 0.2f}, {1, 1, 0}, {0.28f, 0.28f, 0.18f}},
        {{0.6f, 0.4f, 0.52f}, {1, 0.5f, 0}, {0.72f, 0.29f, 0}},    // 0.33 x 1.52 = 0.5016: bright
        {{0.6f, 0.4f, 0.5f}, {1, 0.5f, 0}, {0.64f, 0.41f, 0.45f}}, // 0.33 x 1.5 = 0.495: dark
    };
    for (const Tint& t : tints) {
        const auto out = SunTintSky(t.sky, t.sun);
        for (size_t i = 0; i < 3; i++) {
            EXPECT_NEAR(out[i], t.out[i], 1e-5) << t.sky[0] << " channel " << i;
        }
    }
}

// The sun's colour: every texel's colour weighted by its alpha, summed in texel order in doubles.
TEST_F(Landscape, SunColourWeighsEveryTexelByItsAlpha) {
    // A plain reference for SunColourOf. The results are compared bit for bit, so the order of
    // summing, the factor 1 / 255 applied at the end and the late step to float are all part of
    // what is expected.
    auto plain = [](const std::vector<uint8_t>& rgba) {
        double r = 0, g = 0, b = 0, alpha = 0;
        for (size_t i = 0; i < rgba.size(); i += 4) {
            r += double(rgba[i]) * rgba[i + 3];
            g += double(rgba[i + 1]) * rgba[i + 3];
            b += double(rgba[i + 2]) * rgba[i + 3];
            alpha += rgba[i + 3];
        }
        const double k = 1.0 / 255.0;
        return std::array<float, 3>{float(r * k / (alpha + 1)), float(g * k / (alpha + 1)),
                                    float(b * k / (alpha + 1))};
    };
    std::mt19937 rng(4099);
    std::vector<std::vector<uint8_t>> pictures;
    // The generator runs on from picture to picture, so the four differ. In the last, alpha is 0
    // or 1, which makes the added 1 in the divisor weigh more.
    for (int seed = 0; seed < 4; seed++) {
        std::vector<uint8_t> p(4 * SUN_SIDE * SUN_SIDE);
        for (uint8_t& v : p) {
            v = uint8_t(rng() >> (seed == 3 ? 31 : 24)); // the last one only 0 and 1
        }
        pictures.push_back(p);
    }
    std::vector<uint8_t> lastOnly(4 * SUN_SIDE * SUN_SIDE, 0);
    // Only the last texel has colour and alpha, so a loop that ends one texel early would give
    // black.
    lastOnly[lastOnly.size() - 4] = 200;
    lastOnly[lastOnly.size() - 2] = 100;
    lastOnly[lastOnly.size() - 1] = 255;
    pictures.push_back(lastOnly);
    pictures.push_back(Mk_SunPicture({250, 180, 40}, 30));
    for (size_t k = 0; k < pictures.size(); k++) {
        const auto want = plain(pictures[k]);
        const auto got = SunColourOf(pictures[k].data());
        for (size_t c = 0; c < 3; c++) {
            EXPECT_EQ(got[c], want[c]) << "picture " << k << " channel " << c;
        }
    }
    const auto last = SunColourOf(lastOnly.data());
    // The alpha of 255 cancels the factor 1 / 255, leaving 200 over the alpha sum plus 1.
    EXPECT_NEAR(last[0], 200.0 / 256.0, 1e-6) << "the last texel alone counts";
    EXPECT_EQ(last[1], 0.0f);
    EXPECT_NEAR(last[2], 100.0 / 256.0, 1e-6);
}

TEST_F(Landscape, TheSunSquareStandsAcrossItsDirectionEvenStraightUp) {
    // The directions have different lengths, so normalising is tested too. Straight up leaves no
    // horizontal part to build the square's sides from, and the zero vector has no direction at
    // all; both must still give a finite square.
    for (const std::array<float, 3>& dir3 : {std::array<float, 3>{-1, 0, 2}, std::array<float, 3>{0, 0, 1},
                                             std::array<float, 3>{0, 0, 0}, std::array<float, 3>{3, -4, 0}}) {
        const SunGeometry g = SunBuildGeometry(dir3);
        const auto& m = g.points[0];
        const float len = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
        EXPECT_NEAR(len, 1.4f, 1e-5) << "the centre 1.4 along the direction";
        for (size_t i = 1; i < 5; i++) {
            float d2 = 0, dot = 0;
            for (size_t a = 0; a < 3; a++) {
                // The offset from the centre to a corner. Its squared length must be 1, and its
                // product with the centre's vector 0, which puts the square at right angles to the
                // direction.
                const float e = g.points[i][a] - m[a];
                ASSERT_TRUE(std::isfinite(g.points[i][a]));
                d2 += e * e;
                dot += e * m[a];
            }
            EXPECT_NEAR(d2, 1.0f, 1e-4) << "corner " << i << " one unit from the centre";
            EXPECT_NEAR(dot, 0.0f, 1e-4) << "corner " << i << " across the direction";
        }
    }
    const SunGeometry up = SunBuildGeometry({0, 0, 1});
    EXPECT_NEAR(up.points[0][1], 1.4f, 1e-6) << "world up is GL y";
}

TEST_F(Landscape, ASkyWithASunOfItsOwnIsANightSky) {
    UseMission({{"[Maps]", {"Colors = x"}}});
    dir.Write("sun/sun.raw", Mk_SunPicture({255, 255, 255}, 30));
    // The sky is set by name alone, without GL_SetSky, as KUV2_SetSurf looks for the sun's picture
    // under this name. The short name leaves room for the closing zeros that strncpy adds.
    std::strncpy(KUV2_SkyName.data(), "Night", KUV2_SkyName.size());
    dir.Write("sun/Night.raw", Mk_SunPicture({0, 0, 255}, 20));
    KUV2_SkyColor = {0.2f, 0.2f, 0.2f};
    KUV2_SetSurf();
    EXPECT_EQ(KUV2_SunNight, 1);
    EXPECT_EQ(KUV2_SunColor[0], 0.0f) << "the sky's own (blue) sun";
    EXPECT_GT(KUV2_SunColor[2], 0.9f);
    // 0.33 x 0.6 = 0.198 is a dark sky, so the mix is nine parts sky to one part sun.
    EXPECT_NEAR(KUV2_SkyColor[2], 0.2f * 0.9f + KUV2_SunColor[2] * 0.1f, 1e-6) << "the sky is tinted";
    std::strncpy(KUV2_SkyName.data(), "Day", KUV2_SkyName.size());
    // There is no picture named Day in the sun folder, so the common sun.raw is used and the night
    // flag goes back to 0.
    KUV2_SetSurf();
    EXPECT_EQ(KUV2_SunNight, 0);
    EXPECT_GT(KUV2_SunColor[0], 0.9f) << "the common sun";
}

// ---- the overview map ----

TEST_F(Landscape, TheMapBlendsTheWaterIntoCellsAtOrBelowItsLevel) {
    g_palette[7] = {201, 100, 51};
    g_palette[9] = {11, 250, 133};
    LtCoder[0][7] = 7;
    LtCoder[0][9] = 9;
    UpdateGroundPal();
    // Points at a cell's two bytes, height first and then colour index.
    auto cell = [](int x, int y) -> uint8_t* { return &LandMap[size_t(2 * (y * LAND_SIDE + x))]; };
    // The map takes one cell in four each way, so cell (8, 4) is row 1, column 2. Height code 50 x
    // 0.12 is exactly the water level of 6, which still counts as under water.
    cell(8, 4)[0] = 50, cell(8, 4)[1] = 7;   // texel (1, 2): 6 units high
    cell(12, 4)[0] = 51, cell(12, 4)[1] = 7; // texel (1, 3): 6.12 units
    cell(9, 4)[1] = 9;                       // not sampled
    KUV2_Frame.waterLevel = 6.0f;
    KUV2_WaterColor = {0.5f, 1.0f, 0.2f}; // packed (127, 255, 51)
    KUV2_InitMAP();
    const uint32_t t = 200 | 100 << 8 | 50 << 16;
    const uint32_t w = 127 | 255 << 8 | 51 << 16;
    // Clearing the low bits before halving keeps a channel's odd bit from sliding into the channel
    // below it. Red is 200 / 2 + 126 / 2 = 163.
    EXPECT_EQ(MapTexels[size_t(1 * 256 + 2)], (t & 0xFEFEFEu) / 2 + (w & 0xFEFEFEu) / 2);
    EXPECT_EQ(MapTexels[size_t(1 * 256 + 2)], uint32_t(163 | 177 << 8 | 50 << 16));
    EXPECT_EQ(MapTexels[size_t(1 * 256 + 3)], t) << "above the water";
}

TEST(OverviewMap, EachTypeGetsTheIconOfItsKind) {
    // Both lookups, one for objects and one for souls, are checked against a single table of
    // kinds, so a type can't be given different icons by mistake unnoticed.
    ExpectEveryTypeMarked(KUV2_MapObjectIcon, KUV2_MapSoulIcon,
                          MapKindMarks{MAP_ICON_NONE, MAP_ICON_SPARK, MAP_ICON_ENERGY, MAP_ICON_AMMO,
                                       MAP_ICON_GUN, MAP_ICON_ARMY1, MAP_ICON_ARMY});
}

TEST_F(Landscape, MapIconsSitRelativeToTheCentreAcrossTheWrap) {
    Scr.height = 480;
    Scr.viewWidth = 640;
    Scr.viewHeight = 480;
    KUV2_Frame.yaw = 0;
    KUV2_MapState.centreX = W26(5);
    KUV2_MapState.centreY = W26(1000);
    // The object is at cell 1019 and the centre at cell 5. The short way round the world is -10
    // cells, not 1014.
    ShowObjOnMap(int32_t(uint32_t(1) << 26) - W26(5), W26(1000 + 20), MAP_ICON_PLAYER, 0xFF);
    // -10 cells and +20 cells: map units of 0.5 / 512 per cell, times 2 x 480 pixels
    EXPECT_EQ(KUV2_MapState.iconX, -9);
    EXPECT_EQ(KUV2_MapState.iconY, 18);
    // A quarter turn moves an offset along world x onto the map's vertical axis: 20 cells to the
    // side now give the 18 pixels in iconY.
    KUV2_Frame.yaw = 3.14159265f / 2;
    ShowObjOnMap(W26(5 + 20), W26(1000), MAP_ICON_PLAYER, 0xFF);
    EXPECT_EQ(KUV2_MapState.iconX, 0);
    EXPECT_EQ(KUV2_MapState.iconY, 18) << "turned by the yaw";
}

} // namespace
