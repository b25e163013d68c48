// The GL subset demo: its headless frames, read back through glReadPixels, show the scene with a fog
// gradient, match the stand-in's frame buffer, and go to a PPM image intact.
#include "tools/gldemo/gldemo.h"

#include "platform/directx/ddrawctl.h"
#include "tests/support/kuvtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Median distance of the pixels of a band of rows from the fog colour (the median looks past the
// pillars, which stand near the eye).
int FogDistance(const GlDemoFrame& f, int y0, int y1) {
    std::vector<int> d;
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < f.width; ++x) {
            const uint8_t* p = &f.rgb[static_cast<size_t>(y * f.width + x) * 3];
            int sum = 0;
            for (int k = 0; k < 3; ++k) {
                sum += std::abs(p[k] - static_cast<int>(std::lround(kGlDemoFog[k] * 255.0f)));
            }
            d.push_back(sum);
        }
    }
    std::nth_element(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(d.size() / 2), d.end());
    return d[d.size() / 2];
}

TEST(GlDemo, HeadlessFramesShowAFoggedSceneAndMatchTheFrameBuffer) {
    ScratchDir dir;
    GlDemoFrame f = GlDemo_Run(640, 480, 3);
    ASSERT_EQ(f.width, 640);
    ASSERT_EQ(f.height, 480);
    EXPECT_EQ(DX_LiveObjects(), 0) << "the demo released its context";

    size_t black = 0;
    for (size_t i = 0; i < f.rgb.size(); i += 3) {
        black += (f.rgb[i] | f.rgb[i + 1] | f.rgb[i + 2]) == 0 ? 1 : 0;
    }
    EXPECT_LT(black, f.rgb.size() / 3 / 100) << "black pixels";

    // The floor fades into the fog from the bottom rows (near the eye) up to the horizon in the middle.
    const int bands[4][2] = {{440, 480}, {300, 320}, {262, 276}, {254, 262}};
    int previous = 1000;
    for (const auto& band : bands) {
        int d = FogDistance(f, band[0], band[1]);
        EXPECT_LT(d, previous) << "rows " << band[0] << ".." << band[1] << " are not nearer the fog colour";
        previous = d;
    }
    EXPECT_GT(FogDistance(f, 440, 480), 100) << "the near floor shows its texture";
    EXPECT_LT(previous, 30) << "the far floor is almost all fog";

    std::vector<uint32_t> front;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(DX_ReadFrontBuffer(front, w, h));
    ASSERT_EQ(w * h, front.size());
    for (size_t i = 0; i < front.size(); ++i) {
        uint32_t c = (f.rgb[i * 3] << 16) | (f.rgb[i * 3 + 1] << 8) | f.rgb[i * 3 + 2];
        ASSERT_EQ(c, front[i]) << "pixel " << i % 640 << "," << i / 640;
    }

    ASSERT_TRUE(GlDemo_WritePpm("frame.ppm", f));
    std::ifstream in("frame.ppm", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string header = "P6\n640 480\n255\n";
    ASSERT_EQ(bytes.size(), header.size() + f.rgb.size());
    EXPECT_EQ(bytes.substr(0, header.size()), header);
    EXPECT_EQ(0, std::memcmp(bytes.data() + header.size(), f.rgb.data(), f.rgb.size()));
}

// The picture is saved as the game saves its files: a link at its name is replaced by the picture,
// and what the link names keeps its bytes.
TEST(GlDemo, APictureReplacesALinkAtItsNameAndWritesNothingThroughIt) {
    ScratchDir dir;
    dir.Write("victim.txt", std::string("kept"));
    std::filesystem::create_symlink(dir.Path() / "victim.txt", dir.Path() / "frame.ppm");
    const GlDemoFrame frame{.width = 2, .height = 1, .rgb = {1, 2, 3, 4, 5, 6}};
    ASSERT_TRUE(GlDemo_WritePpm("frame.ppm", frame));
    const std::vector<uint8_t> victim = dir.Read("victim.txt");
    EXPECT_EQ(std::string(victim.begin(), victim.end()), "kept");
    ASSERT_FALSE(std::filesystem::is_symlink(dir.Path() / "frame.ppm"));
    const std::vector<uint8_t> ppm = dir.Read("frame.ppm");
    EXPECT_EQ(std::string(ppm.begin(), ppm.end()), std::string("P6\n2 1\n255\n\1\2\3\4\5\6"));
}

} // namespace
