// Whole frames of the sample shore mission (sky, land, water, trees and their shadows, rain, the
// border) loaded through the game's mission loading and drawn by each DOS build's renderer into a
// 640 x 480 screen: each equals its stored golden picture pixel by pixel, KuvMMX's through its SSE2
// and through its AVX2 routines alike. KUV_GOLDEN_UPDATE=1
// writes the golden pictures anew; KUV_SCENEFRAMES_KEEP=DIR keeps each frame there as a PNG.
#include "tests/e2e/goldenframe.h"
#include "tests/support/sampleset.h"
#include "softrender/mmxops.h"
#include "tests/support/kuvtest.h"
#include "tools/mkdata/missions.h"
#include "tools/sceneframe/sceneframe.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>


namespace fs = std::filesystem;

namespace {

constexpr int kW = SCENE_SCREEN_WIDTH, kH = SCENE_SCREEN_HEIGHT;

// ---- golden pictures: "KGLD", width, height (u16 each), then the deflated R, G, B rows ----

fs::path GoldenPath(const std::string& name) {
    return fs::path(KUV_GOLDEN_DIR) / (name + ".kgld");
}

fs::path g_previous, g_dir;

struct Build {
    const char* name;
    const char* golden;
    bool plain;
    const MMXRoutines* routines; // KuvMMX's packed routines in force
};

class SceneFrames : public ::testing::TestWithParam<Build> {
  protected:
    // The sample set beside the program, made once for each build of it and shared by the test
    // processes; a lock keeps two from making it at once.
    static void SetUpTestSuite() {
        g_previous = fs::current_path();
        g_dir = SampleSet_Shared();
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::current_path(g_previous, ec);
    }
    void SetUp() override { fs::current_path(g_dir); }
    void TearDown() override {
        SceneFrame_Done();
        fs::current_path(g_previous);
    }
};

TEST_P(SceneFrames, ShoreInTheRainEqualsItsGoldenPicture) {
    const Build& b = GetParam();
    if (b.routines == &MMXWideRoutines && !__builtin_cpu_supports("avx2")) {
        GTEST_SKIP() << "no AVX2 on this processor";
    }
    SceneFrame_Load(b.plain, Mk_ShoreMission().name);
    if (b.routines != nullptr) {
        MMXOps = b.routines;
    }
    // on the north-east shore, looking over the trees to the sea
    SceneFrame_SetView(5, 4, SceneFrameCamera{600, 240, 28, 3630, -120});
    SceneFrame_Draw(100);
    const std::vector<uint8_t> frame = SceneFrame_Rgb();
    ASSERT_EQ(frame.size(), size_t(kW) * kH * 3);
    const std::string name = std::string("Shore-") + b.golden;
    if (const char* keep = std::getenv("KUV_SCENEFRAMES_KEEP")) {
        EXPECT_TRUE(SceneFrame_WritePng((fs::path(keep) / (name + ".png")).string(), frame, kW, kH));
    }
    const fs::path path = GoldenPath(name);
    if (std::getenv("KUV_GOLDEN_UPDATE") != nullptr) {
        ASSERT_TRUE(Golden_Write(path, kW, kH, frame)) << path;
        return;
    }
    std::vector<uint8_t> golden;
    ASSERT_TRUE(Golden_Read(path, kW, kH, golden))
        << "no golden picture " << path << ": run test_sceneframes with KUV_GOLDEN_UPDATE=1 to make it";
    int differing = 0, firstX = -1, firstY = -1;
    for (size_t p = 0; p < frame.size(); p += 3) {
        if (std::memcmp(&frame[p], &golden[p], 3) != 0 && differing++ == 0) {
            firstX = int(p / 3) % kW;
            firstY = int(p / 3) / kW;
        }
    }
    EXPECT_EQ(differing, 0) << name << ": " << differing << " pixels differ, the first at (" << firstX << ", "
                            << firstY << ")";
}

INSTANTIATE_TEST_SUITE_P(EveryBuild, SceneFrames,
                         ::testing::Values(Build{"mmx_sse2", "mmx", false, &MMXPackedRoutines},
                                           Build{"mmx_avx2", "mmx", false, &MMXWideRoutines},
                                           Build{"plain", "plain", true, nullptr}),
                         [](const ::testing::TestParamInfo<Build>& p) { return std::string(p.param.name); });

} // namespace
