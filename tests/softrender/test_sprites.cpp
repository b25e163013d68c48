// Software sprites: projection, clipping, mirroring and the drawer chosen; rain splashes and the
// rain marks on the water texture.
#include "common/bytes.h"
#include "render/shared/coders.h"
#include "softrender/softsprites.h"
#include "tools/mkdata/mkdata.h"
#include "world/core/camera.h"
#include "world/core/land.h"
#include "world/core/targeting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int VW = 64, VH = 40;

// A 64 x 40 view with 8 pixels per unit across and down at depth 4 units: spreads 2.0 and 1.25.
struct SpriteTest : ::testing::Test {
    std::vector<std::vector<uint8_t>> rowData;
    std::vector<uint8_t*> rows;
    std::vector<uint8_t> item;
    SoftPicture pic{};

    void SetUp() override {
        rowData.assign(VH, std::vector<uint8_t>(2 * VW));
        for (auto& r : rowData) {
            for (int x = 0; x < VW; x++) {
                r[2 * x] = 0;
                r[2 * x + 1] = 255;
            }
            rows.push_back(r.data());
        }
        SoftSprView = SoftSpriteView{VW, VH, rows.data(), 0x20000, 0x14000, 0, 250};
        // 8 x 8 picture: pixel (c, r) = 1 + 8r + c, except row 0 holding only columns 3 and 4.
        std::vector<uint8_t> pixels(64);
        for (int r = 0; r < 8; r++) {
            for (int c = 0; c < 8; c++) {
                pixels[size_t(r * 8 + c)] = uint8_t(1 + 8 * r + c);
            }
        }
        for (int c : {0, 1, 2, 5, 6, 7}) {
            pixels[size_t(c)] = 0;
        }
        std::vector<uint8_t> palette(768, 0);
        item = Mk_PlainPicture(8, 8, pixels, palette);
        pic = SoftPicture{GetI32(&item[0]), GetI32(&item[4]), 0x8000, 0x10000,
                          std::span<const uint8_t>(item).subspan(16, item.size() - 16 - 768)};
        SoftDepthCoder = nullptr;
    }
    void Draw(int32_t scale, int32_t x, int32_t y, int mirror, int translucent = 0) {
        SoftSprObject = SoftSpriteObject{&pic, scale, 0x40000, x, y, mirror};
        Soft_DrawSprite(translucent);
    }
    int Colour(int x, int y) const { return rowData[size_t(y)][size_t(2 * x)]; }
    int Depth(int x, int y) const { return rowData[size_t(y)][size_t(2 * x + 1)]; }
    int Changed() const {
        int n = 0;
        for (int y = 0; y < VH; y++) {
            for (int x = 0; x < VW; x++) {
                n += Depth(x, y) != 255;
            }
        }
        return n;
    }
};

// Scale 1/8: one screen pixel per picture pixel. The anchor (half the width, the bottom) stands at
// the view's centre: columns 28..35, rows 12..19; mirrored, from column 36 leftward. Scale 1/16 gives
// a 4 x 4 sprite (c0 = 32 - 2, r0 = 20 - 4) sampling every second column and row from 1.
TEST_F(SpriteTest, PlacesEveryPixelPlainMirroredAndScaled) {
    struct Case {
        int32_t scale;
        int32_t x;
        int mirror;
        int c0, r0, n, dir, firstSpan;
    };
    const Case cases[] = {
        {0x2000, 0, 0, 28, 12, 8, 1, 2},
        {0x2000, 0, 1, 36, 12, 8, -1, 2},
        {0x2000, 0x10000, 0, 20, 12, 8, 1, 2}, // one unit to the left: 8 columns
        {0x1000, 0, 0, 30, 16, 4, 1, 4},
    };
    const int depth = DepthCodeOf(0x40000);
    for (const Case& k : cases) {
        SetUp();
        Draw(k.scale, k.x, 0, k.mirror);
        const int step = 8 * 65536 / k.n;
        int expectChanged = 0;
        for (int j = 0; j < k.n; j++) {
            for (int i = 0; i < k.n; i++) {
                const int pc = (step / 2 + i * step) >> 16, pr = (step / 2 + j * step) >> 16;
                const int want = pr == 0 && pc != 3 && pc != 4 ? 0 : 1 + 8 * pr + pc;
                const int x = k.c0 + k.dir * i, y = k.r0 + j;
                SCOPED_TRACE(testing::Message()
                             << "scale " << k.scale << " mirror " << k.mirror << " i " << i << " j " << j);
                EXPECT_EQ(Colour(x, y), want);
                EXPECT_EQ(Depth(x, y), want == 0 ? 255 : depth);
                expectChanged += want != 0;
            }
        }
        EXPECT_EQ(Changed(), expectChanged);
        const SoftSpriteResult& r = Soft_LastSprite();
        ASSERT_EQ(r.spans, k.n);
        EXPECT_EQ(r.step, uint32_t(step));
        EXPECT_EQ(r.fog, 0);
    }
}

// A row whose run holds only the middle columns gives a span of just those screen pixels.
TEST_F(SpriteTest, RunOfTheMiddleColumnsOnly) {
    // Row table of 8 rows; row 0 stores columns 3..4 only, the others nothing.
    std::vector<uint8_t> packed(32 + 2);
    for (int r = 0; r < 8; r++) {
        PutU16(&packed[size_t(4 * r)], 34);
    }
    PutU16(&packed[0], uint16_t(32 - 3));
    packed[2] = 2;
    packed[3] = 3;
    packed[32] = 50;
    packed[33] = 51;
    pic.packed = packed;
    Draw(0x2000, 0, 0, 0);
    const SoftSpriteResult& r = Soft_LastSprite();
    ASSERT_EQ(r.spans, 1);
    EXPECT_EQ(r.records[0].count, 2);
    EXPECT_EQ(r.records[0].dst, rows[12] + 2 * 31);
    EXPECT_EQ(Colour(31, 12), 50);
    EXPECT_EQ(Colour(32, 12), 51);
    EXPECT_EQ(Changed(), 2);
}

TEST_F(SpriteTest, OneColumnSpriteSamplesTheMiddle) {
    // Scale 1/64: n = m = 1, the anchor 1/16 unit right of and 1/8 unit below the centre.
    Draw(0x400, 0, 0, 0);
    EXPECT_EQ(Colour(32, 19), 1 + 8 * 4 + 4);
    EXPECT_EQ(Changed(), 1);
    EXPECT_EQ(Soft_LastSprite().step, 0u);
}

TEST_F(SpriteTest, LeftClipAdvancesTheSource) {
    // Half a unit left: c0 = 32 - 8 x 1 = 24, unclipped.
    Draw(0x2000, 0x8000, 0, 0);
    EXPECT_EQ(Colour(24, 13), 1 + 8 + 0);
    // Four units left: c0 = -4, so screen column 0 shows picture column 4.
    SetUp();
    Draw(0x2000, 0x40000, 0, 0);
    const SoftSpriteResult& r = Soft_LastSprite();
    ASSERT_EQ(r.spans, 8);
    for (int j = 1; j < 8; j++) {
        EXPECT_EQ(r.records[j].count, 4);
        EXPECT_EQ(r.records[j].pos & 0xFFFF, 4u) << "source column 4 first";
        EXPECT_EQ(r.records[j].dst, rows[size_t(12 + j)]);
        for (int c = 0; c < 4; c++) {
            EXPECT_EQ(Colour(c, 12 + j), 1 + 8 * j + 4 + c);
        }
    }
    EXPECT_EQ(Colour(4, 13), 0);
    // Entirely left of the view: nothing.
    SetUp();
    Draw(0x2000, 0x80000, 0, 0);
    EXPECT_EQ(Soft_LastSprite().spans, 0);
    EXPECT_EQ(Changed(), 0);
}

TEST_F(SpriteTest, MirroredSpriteClippedAtTheRightAndRowsAbove) {
    // Mirrored, three units to the right: c0 = 32 + 8 x 3.5 = 60, picture column c at 60 - c.
    Draw(0x2000, -0x30000, 0, 1);
    for (int c = 0; c < 8; c++) {
        EXPECT_EQ(Colour(60 - c, 13), 1 + 8 + c);
    }
    // Four units right: c0 = 68, five columns beyond 63 are cut: column 63 shows picture column 5.
    SetUp();
    Draw(0x2000, -0x40000, 0, 1);
    EXPECT_EQ(Colour(63, 13), 1 + 8 + 5);
    EXPECT_EQ(Colour(61, 13), 1 + 8 + 7);
    EXPECT_EQ(Colour(60, 13), 0);
    EXPECT_EQ(Soft_LastSprite().records[1].pos & 0xFFFF, 5u);
    // Four units left: c0 = 32 - 8 x 3.5 = 4, columns 4 down to 0 show picture columns 0..4.
    SetUp();
    Draw(0x2000, 0x40000, 0, 1);
    for (int c = 0; c < 5; c++) {
        EXPECT_EQ(Colour(4 - c, 13), 1 + 8 + c);
    }
    EXPECT_EQ(Soft_LastSprite().records[1].count, 5);
    // The reference point two units above the camera: r0 = 20 - 24 = -4, row 0 shows picture row 4.
    SetUp();
    Draw(0x2000, 0, 0x20000, 0);
    EXPECT_EQ(Colour(28, 0), 1 + 8 * 4);
    EXPECT_EQ(Colour(28, 3), 1 + 8 * 7);
    EXPECT_EQ(Soft_LastSprite().spans, 4);
    // Two units below: r0 = 28, rows 28..35.
    SetUp();
    Draw(0x2000, 0, -0x20000, 0);
    EXPECT_EQ(Colour(28, 29), 1 + 8);
    EXPECT_EQ(Colour(28, 35), 1 + 8 * 7);
    // Looking up by tan 1/2: the sprite sits 8 x 4 x 1/2 = 16 rows lower.
    SetUp();
    SoftSprView.pitchTan = 0x8000;
    Draw(0x2000, 0, 0, 0);
    EXPECT_EQ(Colour(28, 29), 1 + 8);
}

TEST_F(SpriteTest, FogAndTranslucentDrawersFromTheDepth) {
    std::vector<uint8_t> coder(256 * 256);
    for (int d = 0; d < 256; d++) {
        for (int c = 0; c < 256; c++) {
            coder[size_t(d * 256 + c)] = uint8_t(c + 100);
        }
    }
    SoftDepthCoder = coder.data();
    const int depth = DepthCodeOf(0x40000);
    struct Case {
        int fogStart, translucent, fog;
    };
    for (const Case k :
         {Case{depth + 1, 0, 0}, Case{depth, 0, 1}, Case{depth, 1, 1}, Case{depth + 1, 1, 0}}) {
        SetUp();
        SoftDepthCoder = coder.data();
        SoftSprView.fogStart = k.fogStart;
        for (auto& r : rowData) {
            r[2 * 30] = 7;
        }
        const uint8_t saved = TrSpCoder[11][7];
        TrSpCoder[11][7] = 42;
        Draw(0x2000, 0, 0, 0, k.translucent);
        TrSpCoder[11][7] = saved;
        EXPECT_EQ(Soft_LastSprite().fog, k.fog);
        // Pixel (30, 13) is picture (2, 1) = 11 over colour 7.
        const int plain = k.translucent ? 42 : 11;
        EXPECT_EQ(Colour(30, 13), k.fog ? plain + 100 : plain) << k.fogStart << " " << k.translucent;
        EXPECT_EQ(Depth(30, 13), k.translucent ? 255 : depth);
    }
}

TEST_F(SpriteTest, BadRowsAndSizesDrawNothing) {
    // A row table pointing past the packed data is skipped; a zero depth or scale draws nothing.
    PutU16(&item[16 + 4 * 3], 0xFFF0);
    Draw(0x2000, 0, 0, 0);
    EXPECT_EQ(Colour(29, 15), 0);
    EXPECT_EQ(Colour(29, 16), 1 + 8 * 4 + 1);
    SetUp();
    SoftSprObject = SoftSpriteObject{&pic, 0x2000, 0, 0, 0, 0};
    Soft_DrawSprite(0);
    SoftSprObject.z = 0x40000;
    SoftSprObject.scale = 0;
    Soft_DrawSprite(0);
    pic.height = 511;
    SoftSprObject.scale = 0x2000;
    Soft_DrawSprite(0);
    EXPECT_EQ(Changed(), 0);
}

// ---- splashes ----

struct SplashTest : ::testing::Test {
    static constexpr int W = 16, H = 20;
    std::vector<std::vector<uint8_t>> rowData;
    std::vector<uint8_t*> rows;
    std::array<uint8_t, 256> tint{}, depthRow{};
    RainView view{};

    // Sky (255) above the ground row, the ground one level behind the slice, something nearer below.
    void Build(int groundRow, int d) {
        rowData.assign(H, std::vector<uint8_t>(2 * W));
        rows.clear();
        for (int y = 0; y < H; y++) {
            for (int x = 0; x < W; x++) {
                rowData[size_t(y)][size_t(2 * x)] = 7;
                rowData[size_t(y)][size_t(2 * x + 1)] = uint8_t(y < groundRow    ? 255
                                                                : y == groundRow ? d + 1
                                                                                 : d - 5);
            }
            rows.push_back(rowData[size_t(y)].data());
        }
        for (int c = 0; c < 256; c++) {
            tint[size_t(c)] = uint8_t(c + 1);
            depthRow[size_t(c)] = uint8_t(c + 100);
        }
        view = RainView{};
        view.width = W;
        view.height = H;
        view.rows = rows.data();
    }
    std::set<std::pair<int, int>> Tinted() const {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < H; y++) {
            for (int x = 0; x < W; x++) {
                if (rowData[size_t(y)][size_t(2 * x)] != 7) {
                    EXPECT_EQ(rowData[size_t(y)][size_t(2 * x)], 108);
                    out.insert({x, y});
                }
            }
        }
        return out;
    }
};

TEST_F(SplashTest, SplashesWhereTheDropMetTheGround) {
    using P = std::set<std::pair<int, int>>;
    struct Case {
        const char* what;
        int ground, d, column, top, previous;
        P want;
    };
    const P plain = {{6, 10}, {10, 10}, {7, 11}, {9, 11}, {8, 12}};
    const Case cases[] = {
        {"plain", 10, 10, 8, 12, 6, plain},
        {"depth 49", 10, 49, 8, 12, 6, plain},
        {"depth 50", 10, 50, 8, 12, 6, {}},
        {"column 0 clipped", 10, 10, 0, 12, 6, {{2, 10}, {1, 11}, {0, 12}}},
        {"column 1 clipped", 10, 10, 1, 12, 6, {{3, 10}, {0, 11}, {2, 11}, {1, 12}}},
        {"last column clipped", 10, 10, 15, 12, 6, {{13, 10}, {14, 11}, {15, 12}}},
        {"top visible", 10, 10, 8, 9, 6, {}},
        {"previous not above", 10, 10, 8, 12, 12, {}},
        {"previous outside", 10, 10, 8, 12, -1, {}},
        {"previous hidden", 10, 10, 8, 12, 11, {}},
        {"walk stops above the top", 10, 10, 8, 10, 6, {}},
        {"last four rows", 16, 10, 8, 18, 12, {}},
        {"above the last four", 15, 10, 8, 18, 12, {{6, 15}, {10, 15}, {7, 16}, {9, 16}, {8, 17}}},
    };
    for (const Case& k : cases) {
        Build(k.ground, k.d);
        if (std::string(k.what) == "walk stops above the top") {
            // The top (row 10) is hidden and the ground lies just below it: the walk covers rows 6..9.
            for (int x = 0; x < W; x++) {
                rowData[10][size_t(2 * x + 1)] = 5;
                rowData[11][size_t(2 * x + 1)] = 11;
            }
        }
        Soft_RainSplash(view, RainDrop{k.d, k.column, k.top, k.previous, depthRow.data(), tint.data()});
        EXPECT_EQ(Tinted(), k.want) << k.what;
    }
}

// ---- marks on the water ----

struct MarkTest : ::testing::Test {
    void SetUp() override {
        Rain_Init(RAIN_MAP_CELLS, 10, RAIN_RAIN, 32);
        WaterLevel = 100 * HEIGHT_CODE_STEP + 5;
        CamUnderWater = 0;
        Soft_ResetRainMarks();
    }
    void TearDown() override {
        Rain_SetDrawHooks(nullptr, nullptr);
        Rain_Done();
        WaterLevel = 0;
        CamUnderWater = 0;
    }
};

TEST_F(MarkTest, CellsJustBelowTheWaterMarkFourTexels) {
    Rain_SetDrawHooks(Soft_ListRainMarks, nullptr);
    Rain_PrepareDraw(0);
    std::multiset<int> want;
    const RainState& r = Rain_State();
    int listed = 0;
    for (int cell = 0; cell < RAIN_MAP_CELLS; cell++) {
        const int v = r.map[cell];
        if (v > 80 && v < 100) {
            const int c = cell % 64, row = cell / 64;
            // (c, r), (c + 64, r), (c + 64, r + 64), (c, r + 64) as (column, row) of the texture.
            for (auto [tx, ty] : {std::pair{c, row}, {c + 64, row}, {c + 64, row + 64}, {c, row + 64}}) {
                want.insert(ty * 128 + tx);
            }
            listed++;
        }
    }
    ASSERT_GT(listed, 0);
    const auto marks = Soft_RainMarks();
    EXPECT_EQ(std::multiset<int>(marks.begin(), marks.end()), want);
    // Cell (5, 7) would mark texels (5, 7), (69, 7), (69, 71), (5, 71): index arithmetic checked once.
    EXPECT_EQ(std::set<int>({7 * 128 + 5, 7 * 128 + 69, 71 * 128 + 69, 71 * 128 + 5}).size(), 4u);

    // Splashes look back one preparation: rain falls 98304 / 2048 = 48 a tick.
    Rain_PrepareDraw(7);
    EXPECT_EQ(Rain_State().previousFall, 0u);
    EXPECT_EQ(Rain_State().fall, 7u * 48);
    CamUnderWater = 1;
    Rain_PrepareDraw(10);
    EXPECT_EQ(Rain_State().previousFall, 7u * 48);
    EXPECT_TRUE(Soft_RainMarks().empty());
    CamUnderWater = 0;
    WaterLevel = 0;
    Rain_PrepareDraw(20);
    EXPECT_TRUE(Soft_RainMarks().empty());
}

TEST_F(MarkTest, DarkestWaterColourAfterARainStartsAndTexelsComeBack) {
    std::vector<uint8_t> tex(128 * 128);
    for (size_t i = 0; i < tex.size(); i++) {
        tex[i] = uint8_t(i % 3 == 0 ? 10 : i % 3 == 1 ? 20 : 30);
    }
    Palette pal{};
    pal[10] = RGB{100, 0, 0}; // 31
    pal[20] = RGB{0, 0, 250}; // 25
    pal[30] = RGB{0, 43, 0};  // 25 (2537 / 100): ties with 20, which wins by its lower index
    pal[5] = RGB{0, 0, 0};    // darkest of all, but not in the texture
    const std::vector<uint8_t> original = tex;
    Rain_Init(RAIN_MAP_CELLS, 10, RAIN_RAIN, 32); // a rain starts
    Soft_ListRainMarks();
    ASSERT_FALSE(Soft_RainMarks().empty());
    Soft_MarkRainOnWater(tex, pal);
    EXPECT_EQ(Soft_RainMarkColour(), 20);
    EXPECT_EQ(tex, original) << "the frame that picks the colour marks nothing";
    Soft_ListRainMarks();
    const std::vector<uint16_t> marks(Soft_RainMarks().begin(), Soft_RainMarks().end());
    Soft_MarkRainOnWater(tex, pal);
    for (size_t i = 0; i < tex.size(); i++) {
        const bool marked = std::find(marks.begin(), marks.end(), uint16_t(i)) != marks.end();
        EXPECT_EQ(tex[i], marked ? 20 : original[i]);
    }
    Soft_UnmarkRainOnWater(tex);
    EXPECT_EQ(tex, original);
    EXPECT_TRUE(Soft_RainMarks().empty());
}

} // namespace
