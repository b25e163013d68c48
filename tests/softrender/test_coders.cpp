// The DOS builds' colour tables against a brute-force nearest-colour search: the fast G-coder,
// the Hi2Pal coder and the fog coders; the fog coder's fatal cases; the corner cases on a
// palette spanning all colours; the packing of 32-bit colours into Hi2Pal indices.
#include "common/depthstep.h"
#include "softrender/softcoders.h"
#include "softrender/softsvc.h"
#include "tests/support/kuvtest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Colours 1..254 inside 80..127 on every axis, black and white at the ends. Every colour lies in
// each colour-cube cell whose ranges meet that box, and no other cell holds any, so the cube's
// answer is the true nearest colour for every query and a full scan can stand for it.
Palette BoxPalette() {
    std::mt19937 rng(4711);
    std::uniform_int_distribution<int> c(80, 127);
    Palette p;
    for (int i = 1; i <= 254; i++) {
        p[size_t(i)] = RGB{uint8_t(c(rng)), uint8_t(c(rng)), uint8_t(c(rng))};
    }
    p[0] = RGB{0, 0, 0};
    p[255] = RGB{255, 255, 255};
    return p;
}

// A palette over the whole colour range: a 6 x 6 x 7 cube in 1..252, then two colours whose
// components are multiples of 8.
Palette CubePalette() {
    Palette p;
    for (int i = 1; i <= 252; i++) {
        p[size_t(i)] =
            RGB{uint8_t((i - 1) / 42 * 51), uint8_t((i - 1) / 7 % 6 * 51), uint8_t((i - 1) % 7 * 42)};
    }
    p[253] = RGB{128, 128, 128};
    p[254] = RGB{200, 96, 48};
    p[0] = RGB{0, 0, 0};
    p[255] = RGB{255, 255, 255};
    return p;
}

// Colours 1..254 with the smallest sum of absolute differences, the first on ties; the target
// clamped to 0..255.
int BruteNearest(const Palette& p, int r, int g, int b) {
    r = std::clamp(r, 0, 255);
    g = std::clamp(g, 0, 255);
    b = std::clamp(b, 0, 255);
    int best = 0;
    int bestDistance = 1 << 30;
    for (int i = 1; i <= 254; i++) {
        const RGB c = p[size_t(i)];
        const int d = std::abs(c.R - r) + std::abs(c.G - g) + std::abs(c.B - b);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// 0.4 x + 0.6 y + 0.5, truncated.
int Part(int x, int y) {
    return int(std::trunc(0.4 * x + 0.6 * y + 0.5));
}

class SoftCoders : public ::testing::Test {
  protected:
    void TearDown() override {
        SoftMMX = SoftMMXRoutines{};
        ProcessBar_AllowPrint(0);
    }
};

TEST_F(SoftCoders, GCoderRampsAgainstBruteForce) {
    const Palette p = BoxPalette();
    Build_SetPalette(p);
    GCoderFastBuilt = 0;
    Build_GCoderFast();
    EXPECT_EQ(GCoderFastBuilt, 1);
    EXPECT_EQ(GCoderPending, 0); // never refined: byte 0 stays the column colour itself
    const uint8_t* bytes = &GCoder[0][0][0];
    auto check = [&](int a, int b) {
        const RGB A = p[size_t(a)], B = p[size_t(b)];
        const int m1 = BruteNearest(p, Part(A.R, B.R), Part(A.G, B.G), Part(A.B, B.B));
        const int m2 = BruteNearest(p, Part(B.R, A.R), Part(B.G, A.G), Part(B.B, A.B));
        const uint8_t ab[4] = {uint8_t(b), uint8_t(m1), uint8_t(m2), uint8_t(a)};
        const uint8_t ba[4] = {uint8_t(a), uint8_t(m2), uint8_t(m1), uint8_t(b)};
        for (int k = 0; k < 4; k++) {
            ASSERT_EQ(bytes[a * 1024 + b * 4 + k], ab[k]) << "entry (" << a << ", " << b << ") byte " << k;
            ASSERT_EQ(bytes[b * 1024 + a * 4 + k], ba[k]) << "entry (" << b << ", " << a << ") byte " << k;
        }
    };
    for (int a = 0; a < 256; a++) {
        check(a, a);
        check(a, 255);
        check(0, a);
    }
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> index(0, 255);
    for (int n = 0; n < 4000; n++) {
        const int a = index(rng), b = index(rng);
        check(std::min(a, b), std::max(a, b));
    }
}

TEST_F(SoftCoders, Hi2PalAgainstBruteForce) {
    const Palette p = BoxPalette();
    Build_SetPalette(p);
    Build_Hi2PalCoder(Hi2Pal8, Hi2Pal16);
    int paired = 0, missAt50 = 0, missAt51 = 0;
    for (int r = 0; r < 32; r++) {
        for (int g = 0; g < 32; g++) {
            for (int b = 0; b < 32; b++) {
                const int first = BruteNearest(p, 8 * r, 8 * g, 8 * b);
                const RGB P = p[size_t(first)];
                const int candidate = BruteNearest(p, 16 * r - P.R, 16 * g - P.G, 16 * b - P.B);
                const RGB Q = p[size_t(candidate)];
                const int miss = std::abs(8 * r - Q.R) + std::abs(8 * g - Q.G) + std::abs(8 * b - Q.B);
                const int second = miss <= 50 ? candidate : first;
                const size_t i = size_t((r << 10) | (g << 5) | b);
                ASSERT_EQ(Hi2Pal8[i], first) << "colour " << r << "," << g << "," << b;
                ASSERT_EQ(Hi2Pal16[i], second * 256 + first) << "colour " << r << "," << g << "," << b;
                paired += second != first;
                missAt50 += miss == 50 && candidate != first;
                missAt51 += miss == 51 && candidate != first;
            }
        }
    }
    // The comparison reaches both sides of the limit.
    EXPECT_GT(paired, 100);
    EXPECT_GT(missAt50, 0);
    EXPECT_GT(missAt51, 0);
}

struct FogCase {
    float start, end, power;
};

// The fog coder as the rules give it, level by level; counts how each level was decided.
struct FogReference {
    std::array<int, 5> decided{}; // at or below start, at or above end, t small, t large, blended
    void Check(const FogCoder& coder, const Palette& p, FogCase f, int fogIndex, RGB fog) {
        for (int j = 0; j < FOG_LEVELS; j++) {
            const double r = DepthStep[size_t(j)] / 31440281.0;
            double t = 0;
            int how = 0;
            if (r <= f.start) {
                how = 0;
            } else if (r >= f.end) {
                how = 1, t = 1;
            } else {
                t = std::pow((r - double(f.start)) / (double(f.end) - double(f.start)), double(f.power));
                how = t <= 0.005 ? 2 : t >= 0.995 ? 3 : 4;
                t = how == 2 ? 0 : how == 3 ? 1 : t;
            }
            decided[size_t(how)]++;
            for (int c = 0; c < 256; c++) {
                int want = c;
                if (t == 1) {
                    want = fogIndex;
                } else if (t > 0) {
                    const RGB s = p[size_t(c)];
                    auto blend = [&](int x, int y) {
                        return std::min(255, int(std::trunc((1 - t) * x + (t * y + 0.5))));
                    };
                    want = BruteNearest(p, blend(s.R, fog.R), blend(s.G, fog.G), blend(s.B, fog.B));
                }
                ASSERT_EQ(coder[size_t(j)][size_t(c)], want) << "level " << j << " colour " << c;
            }
        }
        for (int j = FOG_LEVELS; j < 255; j++) {
            for (int c = 0; c < 256; c++) {
                ASSERT_EQ(coder[size_t(j)][size_t(c)], fogIndex) << "level " << j << " colour " << c;
            }
        }
        for (int c = 0; c < 256; c++) {
            ASSERT_EQ(coder[255][size_t(c)], c) << "level 255 colour " << c;
        }
    }
};

// What KuvMMX's light-and-fog tables are told, level by level.
struct FogCall {
    int water;
    int level;
    float amount;
    RGB fog;
};
std::vector<FogCall> g_mmxFog;

TEST_F(SoftCoders, FogCodersAgainstBruteForce) {
    const Palette p = BoxPalette();
    Build_SetPalette(p);
    SoftMMX.BuildFogTablesMMX = [](int water, int level, float amount, RGB fog) {
        g_mmxFog.push_back(FogCall{water, level, amount, fog});
    };
    FogReference ref;
    struct Fog {
        FogCase f;
        int index;
        RGB colour;
        int water;
    };
    for (const Fog fog :
         {Fog{{0.1f, 0.8f, 1.5f}, 16, {100, 110, 120}, 0}, Fog{{0.05f, 0.5f, 3.0f}, 200, {90, 127, 85}, 1}}) {
        g_mmxFog.clear();
        FogCoder& coder = fog.water ? FogCoderWater : FogCoderAir;
        Build_FogCoder(coder, fog.index, fog.f.start, fog.f.end, fog.f.power, fog.colour, fog.water);
        ref.Check(coder, p, fog.f, fog.index, fog.colour);
        ASSERT_EQ(g_mmxFog.size(), size_t(FOG_LEVELS));
        for (int j = 0; j < FOG_LEVELS; j++) {
            const FogCall& m = g_mmxFog[size_t(j)];
            EXPECT_EQ(m.level, j);
            EXPECT_EQ(m.water, fog.water);
            EXPECT_EQ(m.fog, fog.colour);
            const double r = DepthStep[size_t(j)] / 31440281.0;
            if (r <= fog.f.start) {
                EXPECT_EQ(m.amount, 0.0f) << "level " << j;
            } else if (r >= fog.f.end) {
                EXPECT_EQ(m.amount, 1.0f) << "level " << j;
            } else {
                EXPECT_GE(m.amount, 0.0f) << "level " << j;
                EXPECT_LE(m.amount, 1.0f) << "level " << j;
            }
        }
    }
    // Every way a level can be decided was met.
    for (int how = 0; how < 5; how++) {
        EXPECT_GT(ref.decided[size_t(how)], 0) << "case " << how;
    }
}

std::string FogFatal(FogCase f) {
    try {
        Build_FogCoder(FogCoderAir, 9, f.start, f.end, f.power, RGB{1, 2, 3}, 0);
    } catch (const FatalReport& r) {
        EXPECT_EQ(r.kind, FatalKind::Internal);
        return r.text;
    }
    return "no report";
}

TEST_F(SoftCoders, FogCoderFatalCasesAndLimits) {
    Build_SetPalette(BoxPalette());
    struct Case {
        FogCase f;
        const char* report;
    };
    const Case cases[] = {
        {{0.3f, 0.3f, 1.0f}, "Fog dist"},      {{0.5f, 0.2f, 1.0f}, "Fog dist"},
        {{0.3f, 0.6f, 0.0f}, "c: Fog power"},  {{0.3f, 0.6f, 0.009f}, "c: Fog power"},
        {{0.3f, 0.6f, 10.5f}, "c: Fog power"}, {{1.5f, 0.3f, 0.0f}, "c: Fog power"},
        {{1.5f, 0.3f, 1.0f}, "no report"},     {{-0.5f, 0.0f, 1.0f}, "no report"},
        {{0.3f, -2.0f, 10.0f}, "no report"},   {{0.3f, 1.7f, 0.01f}, "no report"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FogFatal(c.f), c.report) << c.f.start << " " << c.f.end << " " << c.f.power;
    }
}

TEST_F(SoftCoders, FogStartBeyondTheViewGivesNoFogAnywhere) {
    const Palette p = BoxPalette();
    Build_SetPalette(p);
    FogCoderAir[3].fill(0);
    Build_FogCoder(FogCoderAir, 9, 1.5f, 0.3f, 1.0f, RGB{1, 2, 3}, 0);
    FogReference ref;
    ref.Check(FogCoderAir, p, FogCase{1.5f, 0.3f, 1.0f}, 9, RGB{1, 2, 3});
    EXPECT_EQ(ref.decided[0], FOG_LEVELS);
    // An end out of range counts as the farthest distance, a start below 0 as 0.
    FogCoder a, b;
    Build_FogCoder(a, 9, 0.2f, 1.7f, 2.0f, RGB{1, 2, 3}, 0);
    Build_FogCoder(b, 9, 0.2f, 1.0f, 2.0f, RGB{1, 2, 3}, 0);
    EXPECT_EQ(a, b);
    Build_FogCoder(a, 9, -0.4f, -1.0f, 2.0f, RGB{1, 2, 3}, 0);
    Build_FogCoder(b, 9, 0.0f, 1.0f, 2.0f, RGB{1, 2, 3}, 0);
    EXPECT_EQ(a, b);
}

TEST_F(SoftCoders, EdgeCasesOnAFullRangePalette) {
    const Palette p = CubePalette();
    Build_SetPalette(p);
    Build_GCoderFast();
    // (a, a) is [a, a', a'', a], a' and a'' the colours nearest to A itself: a for a colour the
    // palette holds once, the first black for 0, the nearest to white for 255.
    for (int a = 1; a <= 254; a++) {
        EXPECT_EQ(GCoder[size_t(a)][size_t(a)],
                  (std::array<uint8_t, 4>{uint8_t(a), uint8_t(a), uint8_t(a), uint8_t(a)}))
            << "colour " << a;
    }
    EXPECT_EQ(GCoder[0][0], (std::array<uint8_t, 4>{0, 1, 1, 0}));
    const uint8_t white = uint8_t(GetNearestColorIndexByCCube(p, RGB{255, 255, 255}));
    EXPECT_EQ(white, 252);
    EXPECT_EQ(GCoder[255][255], (std::array<uint8_t, 4>{255, white, white, 255}));

    // A target the palette holds exactly pairs with itself.
    Build_Hi2PalCoder(Hi2Pal8, Hi2Pal16);
    struct Exact {
        int r5, g5, b5, index;
    };
    for (const Exact e : {Exact{0, 0, 0, 1}, Exact{16, 16, 16, 253}, Exact{25, 12, 6, 254}}) {
        const size_t i = size_t(e.r5 * 1024 + e.g5 * 32 + e.b5);
        EXPECT_EQ(Hi2Pal8[i], e.index) << "colour " << i;
        EXPECT_EQ(Hi2Pal16[i], e.index * 257) << "colour " << i;
    }
}

TEST_F(SoftCoders, ProgressBarsNameTheirTablesAndReachTheEnd) {
    Build_SetPalette(CubePalette());
    ProcessBar_AllowPrint(1);
    struct Bar {
        std::function<void()> build;
        std::string caption;
    };
    const Bar bars[] = {
        {[] { Build_GCoderFast(); }, "Build G-Coder Fast: "},
        {[] { Build_Hi2PalCoder(Hi2Pal8, Hi2Pal16); }, "Build Hi2Pal Coder: "},
        {[] {
             Build_FogCoder(FogCoderAir, 16, 0.1f, 0.9f, 1.0f, RGB{9, 9, 9}, 0);
         },
         "Build Fog Coder: "},
    };
    for (const Bar& bar : bars) {
        testing::internal::CaptureStdout();
        bar.build();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind("\r\n" + bar.caption + "  0%", 0), 0u) << out.substr(0, 40);
        EXPECT_EQ(out.substr(out.size() - 4), "100%") << bar.caption;
    }
}

TEST_F(SoftCoders, PackHiColorKeepsTheTopFiveBitsOfEachChannel) {
    struct Case {
        uint32_t colour, index;
    };
    const Case cases[] = {
        {0x00FFFFFF, 32767}, {0x00080808, 1057}, {0x00F80000, 31744}, {0x12345678, 6479},
        {0x00070707, 0},     {0xFF0000F8, 31},   {0x0000F800, 992},
    };
    std::vector<uint32_t> in, out(std::size(cases) + 1, 0xDEADBEEF);
    for (const Case& c : cases) {
        in.push_back(c.colour);
    }
    Soft_PackHiColor(in.data(), out.data(), int(in.size()), 1);
    for (size_t i = 0; i < in.size(); i++) {
        EXPECT_EQ(out[i], cases[i].index) << std::hex << cases[i].colour;
    }
    EXPECT_EQ(out.back(), 0xDEADBEEFu); // nothing past width x height
    // In place, as a block of rows.
    Soft_PackHiColor(in.data(), in.data(), 1, int(in.size()));
    for (size_t i = 0; i < in.size(); i++) {
        EXPECT_EQ(in[i], cases[i].index) << std::hex << cases[i].colour;
    }
}

} // namespace
