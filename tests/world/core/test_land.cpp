// Land deformation and land colours: levelling under buildings, the solid mask, the disc stamp,
// the noise map and procedural colours.
#include "tests/world/world_test.h"

#include "world/core/land.h"

#include <cmath>

namespace {

class Land : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        LandMap.fill(0);
        LandSoftizeAll();
    }
    // The one-byte height plane of loading.
    static uint8_t& H(int x, int y) { return LandMap[size_t(y & 1023) * 1024 + size_t(x & 1023)]; }
    static int SolidCount() {
        int n = 0;
        for (uint8_t b : LandSolid) {
            n += __builtin_popcount(b);
        }
        return n;
    }
};

} // namespace

TEST_F(Land, TheDiscStampFallsLinearlyFromTheMiddle) {
    const int row[] = {1, 9, 17, 26};
    for (int j = 0; j < 4; j++) {
        EXPECT_EQ(LandDiscStamp(31, j), row[j]) << j;
        EXPECT_EQ(LandDiscStamp(31, 62 - j), row[j]) << 62 - j;
        EXPECT_EQ(LandDiscStamp(j, 31), row[j]) << "column " << j;
    }
    EXPECT_EQ(LandDiscStamp(31, 30), 247);
    EXPECT_EQ(LandDiscStamp(31, 31), 255);
    EXPECT_EQ(LandDiscStamp(0, 0), 0); // corners lie outside the disc
    EXPECT_EQ(LandDiscStamp(5, 5), 0);
}

TEST_F(Land, FlatteningWeightsFallSmoothlyToNothingAt128) {
    const int anchors[] = {255, 195, 143, 99, 63, 35, 16, 4, 0};
    for (int k = 0; k < 9; k++) {
        EXPECT_EQ(LandFlattenWeight(16 * k), anchors[k]) << 16 * k;
    }
    for (int s = 1; s < 256; s++) {
        EXPECT_LE(LandFlattenWeight(s), LandFlattenWeight(s - 1)) << s;
    }
    EXPECT_EQ(LandFlattenWeight(200), 0);
    EXPECT_EQ(LandFlattenWeight(255), 0);
}

TEST_F(Land, LevellingFlattensADiscToTheDiagonalsAverage) {
    // A bowl h = 50 + dx^2 + dy^2 around (200, 300): the diagonal neighbours are 52, so the level
    // is (4 x 52 + 2) / 4 = 52.
    for (int y = 290; y < 310; y++) {
        for (int x = 190; x < 210; x++) {
            H(x, y) = uint8_t(50 + (x - 200) * (x - 200) + (y - 300) * (y - 300));
        }
    }
    const auto before = LandMap;
    LandElevate(200 * U + 5000, 300 * U, 24); // rounds to a radius of 0
    EXPECT_EQ(LandMap, before);
    LandElevate(200 * U + 5000, 300 * U + 65000, 100); // radius 2: a 5 x 5 block at most
    const int level = 52;
    EXPECT_EQ(H(200, 300), level);
    int changed = 0;
    for (int y = 290; y < 310; y++) {
        for (int x = 190; x < 210; x++) {
            if (H(x, y) != before[size_t(y) * 1024 + size_t(x)]) {
                changed++;
                EXPECT_LE(std::abs(x - 200), 2) << x << "," << y;
                EXPECT_LE(std::abs(y - 300), 2) << x << "," << y;
                // Every changed cell moved toward the level, never past it.
                const int old = before[size_t(y) * 1024 + size_t(x)];
                EXPECT_LE(std::abs(H(x, y) - level), std::abs(old - level)) << x << "," << y;
            }
        }
    }
    EXPECT_GT(changed, 4);
}

TEST_F(Land, LevellingWrapsAroundTheMapCorner) {
    for (int y = -8; y < 8; y++) {
        for (int x = -8; x < 8; x++) {
            H(x, y) = 100;
        }
    }
    H(1, 1) = 200;
    H(1023, 1023) = 10;
    H(5, 1023) = 228;
    LandElevate(1023 * U, 1023 * U, 300); // radius 6, around the corner; the diagonals are all 100
    EXPECT_EQ(H(1023, 1023), 100);
    // (1, 1) samples the stamp 10 cells from its middle (value 139): fully levelled.
    EXPECT_EQ(H(1, 1), 100);
    // Near the rim a cell keeps most of its height.
    EXPECT_GT(H(5, 1023), 164);
    EXPECT_LT(H(5, 1023), 228);
    EXPECT_EQ(H(10, 10), 0); // outside the disc
}

TEST_F(Land, SolidDiscsAndRectangles) {
    LandSolidize(500 * U, 500 * U, 300); // radius 3
    EXPECT_TRUE(LandCellSolid(500, 500));
    EXPECT_TRUE(LandCellSolid(503, 500));
    EXPECT_TRUE(LandCellSolid(500, 497));
    EXPECT_FALSE(LandCellSolid(504, 500));
    EXPECT_FALSE(LandCellSolid(503, 503)); // a corner of the square, outside the disc
    // A 7 x 7 square samples the stamp 9 cells apart (offsets 0, 9, 18, 27 from its middle): the
    // samples within 31 of it are 7 + 2 x 7 + 2 x 5 + 2 x 3 = 37.
    EXPECT_EQ(SolidCount(), 37);
    LandSoftizeCircle(500 * U, 500 * U, 300);
    EXPECT_EQ(SolidCount(), 0);
    LandSolidize(500 * U, 500 * U, 40); // rounds to radius 0: nothing
    EXPECT_EQ(SolidCount(), 0);
    // Across the wrap.
    LandSolidize(0, 1023 * U, 200);
    EXPECT_TRUE(LandCellSolid(1023, 1023));
    EXPECT_TRUE(LandCellSolid(1, 0));
    LandSolidizeAll();
    EXPECT_EQ(SolidCount(), 1024 * 1024);
    LandSoftizeRect(1020, 1022, 8, 4); // x 1020..3, y 1022..1
    EXPECT_EQ(SolidCount(), 1024 * 1024 - 32);
    EXPECT_FALSE(LandCellSolid(3, 1));
    EXPECT_FALSE(LandCellSolid(1020, 1022));
    EXPECT_TRUE(LandCellSolid(4, 1));
    EXPECT_TRUE(LandCellSolid(3, 2));
}

TEST_F(Land, ProceduralColoursFromNoiseAndHeight) {
    // The coder maps noise + height to conversion[clamp(k - 127, 0, 255)]; here conversion[i] = i / 2 + 1.
    for (int k = 0; k < LAND_CODER_SIZE; k++) {
        LandColorCoder[size_t(k)] = uint8_t(std::clamp(k - 127, 0, 255) / 2 + 1);
    }
    std::vector<uint8_t> raw(128 * 128, 125);
    raw[1] = 0;
    raw[2] = 250;
    raw[3] = 251;
    raw[4] = 255;
    CMap_BuildNoiseHMap(raw.data(), 100);
    const uint8_t* noise = CMap_GetAddrOfNoiseMap();
    EXPECT_EQ(noise[0], 127);                           // byte 125: the middle
    EXPECT_EQ(noise[1], int(127 + 0.008 * 100 * -125)); // 27
    EXPECT_EQ(noise[2], int(127 + 0.008 * 100 * 125));  // 227
    EXPECT_EQ(noise[3], noise[2]);                      // past the table: its last entry
    EXPECT_EQ(noise[4], noise[2]);
    CMap_BuildNoiseHMap(raw.data(), 1000); // capped at 127
    EXPECT_EQ(noise[2], int(127 + 0.008 * 127 * 125));

    CMap_BuildNoiseHMap(raw.data(), 100);
    for (int y = 0; y < 1024; y++) {
        for (int x = 0; x < 1024; x++) {
            LandMap[2 * (size_t(y) * 1024 + size_t(x))] = uint8_t((x + 3 * y) & 255);
        }
    }
    CMap_ColorizeAllLand();
    auto colour = [](int x, int y) { return LandMap[2 * (size_t(y) * 1024 + size_t(x)) + 1]; };
    EXPECT_EQ(colour(0, 0), 0 / 2 + 1);     // noise 127 + height 0: conversion[0]
    EXPECT_EQ(colour(128, 0), 128 / 2 + 1); // noise 127 (tiled) + height 128
    EXPECT_EQ(colour(1, 0), 1);             // noise 27 + height 1: below the ramp
    EXPECT_EQ(colour(2 + 128, 0), std::clamp(227 + 130 - 127, 0, 255) / 2 + 1);
    // every cell: its own height plus the noise of its place in the tiled pattern, heights untouched
    int wrong = 0;
    for (int y = 0; y < 1024; y++) {
        for (int x = 0; x < 1024; x++) {
            const int height = (x + 3 * y) & 255;
            const int want = std::clamp(noise[(y % 128) * 128 + x % 128] + height - 127, 0, 255) / 2 + 1;
            wrong += colour(x, y) != want || LandMap[2 * (size_t(y) * 1024 + size_t(x))] != height ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
    // A zone is recoloured after the heights under it changed, wrapping, and nothing else.
    LandMap[2 * (size_t(1023) * 1024 + 1023)] = 200;
    LandMap[2 * (size_t(0) * 1024 + 0)] = 100;
    LandMap[2 * (size_t(5) * 1024 + 5)] = 100;
    CMap_ColorizeZone(nullptr, 1023, 1023, 2);
    EXPECT_EQ(colour(1023, 1023), 200 / 2 + 1);
    EXPECT_EQ(colour(0, 0), 100 / 2 + 1);
    EXPECT_EQ(colour(5, 5), ((5 + 15) & 255) / 2 + 1);
}
