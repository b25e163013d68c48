// Shared helpers against the values their rules give.
#include "common/angles.h"
#include "common/bytes.h"
#include "common/cp866.h"
#include "common/depthstep.h"
#include "common/fixed.h"
#include "common/geometry.h"
#include "common/random.h"
#include "common/text.h"

#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

// Checks the shared number, byte and text helpers against fixed expected values, one test case per
// helper group. The cases share no fixture, and the random ones set the seed before drawing, so
// they don't depend on the order in which the tests run. Most expectations sit on edges: wrap
// points, rounding, saturation, sign and reads past the end.
TEST(Random, SeedsAndSequence) {
    InitRandom(1);
    EXPECT_EQ(RandomSeed(), 12345u);
    // seed = seed * 22695477 + 1, value = (seed >> 16) & 0x7FFF, worked out by hand from 12345.
    EXPECT_EQ(Random(), 15301);
    EXPECT_EQ(Random(), 24996);
    EXPECT_EQ(Random(), 10921);
    InitRandom(0);
    EXPECT_EQ(RandomSeed(), 21678u);
    EXPECT_EQ(Random(), 3338);
}

TEST(Random, SameSeedSameDraws) {
    // The seed is the generator's whole state: setting it again must replay the same fifty draws,
    // whatever was drawn in between.
    SetRandomSeed(0xDEADBEEF);
    int first[50];
    for (int& v : first) {
        v = Random();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
    SetRandomSeed(0xDEADBEEF);
    for (int i = 0; i < 50; i++) {
        EXPECT_EQ(Random(), first[i]) << "draw " << i;
    }
}

TEST(Angles, TableEntries) {
    struct Case {
        int angle;
        int32_t sin, cos;
    };
    // A turn is 4096 units and 65536 stands for 1.0. Entries are rounded, not cut: the sine of 1
    // is about 100.53 and must give 101. The last case goes past a full turn and must match angle
    // 512.
    const Case cases[] = {{0, 0, 65536},       {1, 101, 65536},     {100, 10014, 64766},
                          {512, 46341, 46341}, {1000, 65492, 2412}, {1024, 65536, 0},
                          {2048, 0, -65536},   {3072, -65536, 0},   {4096 + 512, 46341, 46341}};
    for (const Case& c : cases) {
        EXPECT_EQ(Sin(c.angle), c.sin) << "sin of " << c.angle;
        EXPECT_EQ(Cos(c.angle), c.cos) << "cos of " << c.angle;
    }
    EXPECT_EQ(Tan(0), 0);
    EXPECT_EQ(Tan(512), 65536);
    EXPECT_EQ(Tan(3584), -65536);
    EXPECT_EQ(Tan(1024), INT32_MAX) << "the pole saturates";
}

TEST(Angles, Arctangent) {
    EXPECT_EQ(AtanTab[0], 0);
    EXPECT_EQ(AtanTab[1024], 512); // atan(1) = 1/8 turn
    EXPECT_EQ(AtanRatio(0), 0);
    EXPECT_EQ(AtanRatio(65536), 512);
    EXPECT_EQ(AtanRatio(-65536), -512);
    // The last ratio below the cut-off: (196608 - 64) >> 6 = 3071.
    EXPECT_EQ(AtanRatio(3 * 65536 - 64), AtanTab[3071]);
    EXPECT_EQ(AtanRatio(3 * 65536), 1024) << "ratios of 3.0 and above give a quarter turn";
    // INT32_MIN has no positive counterpart in 32 bits, so a plain negation would overflow here.
    EXPECT_EQ(AtanRatio(INT32_MIN), -1024);
    EXPECT_EQ(AtanRatio(63), 0) << "index is ratio >> 6";
}

TEST(Geometry, Wrap26AndDistance) {
    EXPECT_EQ(Wrap26(5), 5);
    EXPECT_EQ(Wrap26((1 << 26) - 1), -1);
    // The result range is half open, -(1 << 25) to (1 << 25) - 1, so exactly half the span comes
    // out negative.
    EXPECT_EQ(Wrap26(1 << 25), -(1 << 25));
    EXPECT_EQ(Wrap26((1 << 25) - 1), (1 << 25) - 1);
    EXPECT_EQ(Wrap26(-((1 << 26) - 5)), 5);
    EXPECT_EQ(WrapCoord(-1), (1 << 26) - 1);

    EXPECT_EQ(ApproxDist2D(100, 0), 100);
    EXPECT_EQ(ApproxDist2D(0, -100), 100);
    // 135 stands for a true length of about 141; the fractions of the shorter side are cut to
    // whole numbers one by one.
    EXPECT_EQ(ApproxDist2D(-100, 100), 100 + 50 - 12 - 3 - 0);
    EXPECT_EQ(ApproxDist2D(3, 1000), 1000 + 1);
    EXPECT_EQ(ApproxDist3D(100, 0, 100), 135);
    // The approximation stays within a few percent of the true length.
    EXPECT_NEAR(ApproxDist2D(30000, 40000), 50000, 50000 * 0.04);
}

TEST(Fixed, ProductsAndQuotients) {
    EXPECT_EQ(FixMul(3 * 65536 / 2, 2 * 65536), 3 * 65536);
    // Dividing the product by 65536 would give 0 here; the shift rounds down to -1.
    EXPECT_EQ(FixMul(-1, 1), -1) << "arithmetic shift of the product";
    EXPECT_EQ(FixMul(0x7FFFFFFF, 0x10000), 0x7FFFFFFF) << "64-bit intermediate";
    EXPECT_EQ(FixDiv(-65536, 3 * 65536), -21845) << "quotients truncate toward zero";
    EXPECT_EQ(FixDiv(65536, 3 * 65536), 21845);
    EXPECT_EQ(CmToFix(50), 65550);
}

TEST(DepthStep, GeometricFromNearestToFarthest) {
    EXPECT_EQ(DepthStep[0], 52000);
    EXPECT_EQ(DepthStep[249], 31440280);
    // The middle entry tells geometric from even spacing, which would put about 15.8 million here.
    EXPECT_EQ(DepthStep[125], 1295180);
    for (int i = 1; i < DEPTH_STEPS; i++) {
        EXPECT_GT(DepthStep[i], DepthStep[i - 1]) << "step " << i;
    }
}

TEST(Bytes, LittleEndianAndBoundedReader) {
    uint8_t b[8];
    PutU32(b, 0x11223344);
    PutI16(b + 4, -2);
    EXPECT_EQ(b[0], 0x44);
    EXPECT_EQ(b[3], 0x11);
    EXPECT_EQ(GetU32(b), 0x11223344u);
    EXPECT_EQ(GetI16(b + 4), -2);

    // The reader gets six of the eight bytes, so the U8 read below fails on the span's limit, not
    // the array's.
    ByteReader r{std::span<const uint8_t>(b, 6)};
    EXPECT_EQ(r.U32(), 0x11223344u);
    EXPECT_EQ(r.I16(), -2);
    EXPECT_FALSE(r.bad);
    EXPECT_EQ(r.U8(), 0) << "past the end yields zero";
    EXPECT_TRUE(r.bad);
}

TEST(Cp866, LiteralsAndConversions) {
    EXPECT_STREQ(CP866("Привет"), "\x8F\xE0\xA8\xA2\xA5\xE2");
    EXPECT_STREQ(CP866("Ёё Я я"), "\xF0\xF1 \x9F \xEF");
    EXPECT_STREQ(CP866("Plain"), "Plain");
    EXPECT_EQ(Cp866_FromUtf8("Мир €"), "\x8C\xA8\xE0 ?");
    // A round trip through UTF-8 proves that no two bytes of the upper half share a character.
    for (int c = 0x80; c < 0x100; c++) {
        std::string one(1, char(c));
        EXPECT_EQ(Cp866_FromUtf8(Cp866_ToUtf8(one)), one) << "byte " << c;
    }
}

TEST(Text, CaseFoldingIsAsciiOnly) {
    EXPECT_TRUE(StrIEq("Kuv0.sfs", "KUV0.SFS"));
    EXPECT_FALSE(StrIEq("\xA0", "\x80")) << "Cyrillic letters are not folded";
    EXPECT_LT(StrICmp("abc", "ABD"), 0);
    EXPECT_GT(StrICmp("abcd", "ABC"), 0);
    char dst[4];
    // The size counts the closing zero: four bytes hold three letters.
    EXPECT_STREQ(StrCopyN(dst, "longer", sizeof dst), "lon");
}
