// KuvMMX's map levels: the full build as block means, the flush's 2 x 2 steps over aligned blocks
// with wrapping, the queue that flushes itself when full, the light updates and the one-light fill.
#include "softrender/landmmx.h"
#include "softrender/maplevels.h"
#include "softrender/softland.h"
#include "world/core/land.h"
#include "world/core/light.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct MapLevelTest : ::testing::Test {
    void SetUp() override {
        // Palette colour i is (i, 2i, 255 - i).
        for (uint32_t i = 0; i < 256; i++) {
            MMXPaletteColours[i] = (i << 16) | (((2 * i) & 255) << 8) | (255 - i);
        }
        LandMap.fill(0);
        LightMap.fill(0);
        MapLevelCells.fill(0);
        MapChangeCount = 0;
        LightFlatCode = -1;
    }
    void TearDown() override {
        LandMap.fill(0);
        LightMap.fill(0);
        MapLevelCells.fill(0);
        MapChangeCount = 0;
        LightFlatCode = -1;
        LandLightMap = LightMap.data();
    }
    static void SetCell(int x, int y, uint8_t height, uint8_t colour) {
        const size_t cell = (size_t(y & LAND_MASK) << 10) | size_t(x & LAND_MASK);
        LandMap[2 * cell] = height;
        LandMap[2 * cell + 1] = colour;
    }
};

uint32_t Pack15(uint32_t r, uint32_t g, uint32_t b) {
    return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
}

// What a record holds: height, 15-bit colour, light.
struct Rec {
    uint32_t height, colour15, light;
};
Rec Read(int level, int x, int y) {
    const uint32_t v = MapLevelAt(level, x, y);
    return Rec{v & 255, (v >> 8) & 0xFFFF, v >> 24};
}

TEST_F(MapLevelTest, FullBuildTakesTheMeanOfEachBlock) {
    // Level 1 record (3, 2) covers cells x 6..7, y 4..5: heights 10, 20, 30, 41 -> 101 >> 2 = 25;
    // colours 0, 8, 16, 100: red (0 + 8 + 16 + 100) >> 2 = 31, green (0 + 16 + 32 + 200) >> 2 = 62,
    // blue (255 + 247 + 239 + 155) >> 2 = 224.
    SetCell(6, 4, 10, 0);
    SetCell(7, 4, 20, 8);
    SetCell(6, 5, 30, 16);
    SetCell(7, 5, 41, 100);
    MapLevelAt(1, 3, 2) = 0x2A000000; // the light byte is left alone
    Soft_BuildMapLevels(1);
    EXPECT_EQ(MMXMaterial[100], 0x0064C89Bu);
    Rec r = Read(1, 3, 2);
    EXPECT_EQ(r.height, 25u);
    EXPECT_EQ(r.colour15, Pack15(31, 62, 224));
    EXPECT_EQ(r.light, 42u);
    // Level 3 record (0, 0): 64 cells, height sum 101 >> 6 = 1; red 124 >> 6 = 1, green 248 >> 6 = 3,
    // blue (60 x 255 + 896) >> 6 = 253.
    r = Read(3, 0, 0);
    EXPECT_EQ(r.height, 1u);
    EXPECT_EQ(r.colour15, Pack15(1, 3, 253));
    // Elsewhere all cells are colour 0 at height 0.
    EXPECT_EQ(Read(2, 200, 17).colour15, Pack15(0, 0, 255));
    EXPECT_EQ(Read(2, 200, 17).height, 0u);
    // Other forms build nothing.
    MapLevelCells.fill(0);
    Soft_BuildMapLevels(0);
    EXPECT_EQ(MapLevelAt(1, 3, 2), 0u);
}

// The flush averages 2 x 2 level by level, so a far level can differ from the block mean: level 2's
// record over four level-1 heights 0, 0, 0, 1 (sums 3, 3, 3, 7 of cells) is 0, the mean of the 16
// cells 1.
TEST_F(MapLevelTest, FlushStepsLevelByLevelOverAlignedBlocks) {
    Soft_BuildMapLevels(1);
    const struct {
        int x, y;
        uint8_t h;
    } cells[] = {{0, 0, 3}, {2, 0, 3}, {0, 2, 3}, {2, 2, 7}};
    for (const auto& c : cells) {
        SetCell(c.x, c.y, c.h, 0);
    }
    Soft_MapChangesHeight(5, 5, 1, 1); // inside the block at 0..7
    EXPECT_EQ(MapChangeCount, 1);
    EXPECT_EQ(Read(1, 0, 0).height, 0u) << "queued, not yet applied";
    Soft_FlushMapChanges();
    EXPECT_EQ(MapChangeCount, 0);
    EXPECT_EQ(Read(1, 0, 0).height, 0u); // 3 >> 2
    EXPECT_EQ(Read(1, 1, 1).height, 1u); // 7 >> 2
    EXPECT_EQ(Read(2, 0, 0).height, 0u); // (0 + 0 + 0 + 1) >> 2
    Soft_BuildMapLevels(1);
    EXPECT_EQ(Read(2, 0, 0).height, 1u); // 16 >> 4
}

// Which records a zone rebuilds: aligned down to 8 and grown to whole blocks, wrapping at the edge.
TEST_F(MapLevelTest, ZonesCoverWholeBlocksAndWrap) {
    const struct {
        const char* name;
        int x, y, w, h;
        int firstX, lastX, firstY, lastY; // land cells rebuilt, inclusive, before wrapping
    } cases[] = {
        {"width 1 at x = 5", 5, 9, 1, 1, 0, 7, 8, 15},
        {"across a block border", 6, 0, 4, 3, 0, 15, 0, 7},
        {"at the map edge", 1020, 1021, 8, 8, 1016, 1031, 1016, 1031},
        {"negative corner", -3, -3, 4, 4, -8, 7, -8, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MapLevelCells.fill(0);
        // Every cell height 64: a rebuilt record of any level holds 64.
        for (size_t cell = 0; cell < size_t(LAND_CELLS); cell++) {
            LandMap[2 * cell] = 64;
        }
        Soft_MapChangesColor(c.x, c.y, c.w, c.h);
        Soft_FlushMapChanges();
        for (int level = 1; level <= MAP_LEVELS; level++) {
            const int side = MapLevelSide(level);
            int rebuilt = 0;
            for (int y = 0; y < side; y++) {
                for (int x = 0; x < side; x++) {
                    rebuilt += Read(level, x, y).height == 64;
                }
            }
            const int wantW = (c.lastX - c.firstX + 1) >> level, wantH = (c.lastY - c.firstY + 1) >> level;
            EXPECT_EQ(rebuilt, wantW * wantH) << "level " << level;
            EXPECT_EQ(Read(level, c.firstX >> level, c.firstY >> level).height, 64u) << "level " << level;
            EXPECT_EQ(Read(level, c.lastX >> level, c.lastY >> level).height, 64u) << "level " << level;
        }
    }
    // The queue entry keeps the larger side: a zone 2 wide and 20 high covers 24 x 24 from (0, 0).
    MapLevelCells.fill(0);
    Soft_MapChangesHeight(0, 0, 2, 20);
    EXPECT_EQ(MapChangeQueue[0].size, 20);
    EXPECT_EQ(MapChangeQueue[0].kind, MAP_CHANGE_HEIGHT);
    Soft_FlushMapChanges();
    EXPECT_EQ(Read(1, 11, 11).height, 64u);
    EXPECT_EQ(Read(1, 12, 0).height, 0u);
}

TEST_F(MapLevelTest, TheHundredAndFirstChangeFlushesTheQueueFirst) {
    for (size_t cell = 0; cell < size_t(LAND_CELLS); cell++) {
        LandMap[2 * cell] = 64;
    }
    for (int i = 0; i < MAP_CHANGES_MAX; i++) {
        Soft_MapChangesHeight(8 * i, 0, 1, 1);
    }
    EXPECT_EQ(MapChangeCount, 100);
    EXPECT_EQ(Read(1, 4 * 99, 0).height, 0u);
    Soft_MapChangesColor(0, 512, 1, 1);
    EXPECT_EQ(MapChangeCount, 1);
    EXPECT_EQ(MapChangeQueue[0].y, 512);
    EXPECT_EQ(MapChangeQueue[0].kind, MAP_CHANGE_COLOR);
    for (int i = 0; i < MAP_CHANGES_MAX; i++) {
        EXPECT_EQ(Read(1, 4 * i, 0).height, 64u) << "zone " << i;
    }
    EXPECT_EQ(Read(1, 0, 256).height, 0u) << "the new zone waits for the next flush";
    Soft_DrawLandMMX(); // a landscape frame flushes first, even one with nothing to draw into
    EXPECT_EQ(MapChangeCount, 0);
    EXPECT_EQ(Read(1, 0, 256).height, 64u);
}

TEST_F(MapLevelTest, LightFollowsTheLightMapAndTheOneLightFill) {
    // Light codes 0, 4, 8, 13 in the level-1 record (10, 20)'s cells.
    LightMap[(40u << 10) | 20] = 0;
    LightMap[(40u << 10) | 21] = 4;
    LightMap[(41u << 10) | 20] = 8;
    LightMap[(41u << 10) | 21] = 13;
    MapLevelAt(1, 10, 20) = 0x00123456;
    Soft_MapChangesLight(0, 40, 1024, 2);
    EXPECT_EQ(MapLevelAt(1, 10, 20), 0x06123456u); // (0 + 4 + 8 + 13) >> 2 = 6, the rest kept
    EXPECT_EQ(Read(2, 5, 10).light, 1u);           // (6 + 0 + 0 + 0) >> 2
    // Nothing outside the rows' blocks (40..47).
    LightMap[(48u << 10) | 20] = 63;
    Soft_MapChangesLight(0, 40, 1024, 2);
    EXPECT_EQ(Read(1, 10, 24).light, 0u);

    LightFlatCode = 37;
    Soft_FillLevelLight(0, 0, 1024, 1024);
    for (int level = 1; level <= MAP_LEVELS; level++) {
        EXPECT_EQ(Read(level, 0, 0).light, 37u);
        EXPECT_EQ(Read(level, MapLevelSide(level) - 1, MapLevelSide(level) - 1).light, 37u);
    }
    EXPECT_EQ(MapLevelAt(1, 10, 20) & 0xFFFFFF, 0x123456u);
    LightFlatCode = 5;
    Soft_FillLevelLight(1016, 8, 1, 1);
    EXPECT_EQ(Read(1, 508, 4).light, 5u);
    EXPECT_EQ(Read(1, 507, 4).light, 37u);
    EXPECT_EQ(Read(3, 127, 1).light, 5u);
}

} // namespace
