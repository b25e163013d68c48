// Whole frames of the sample shore mission (sky, land, water, trees and their shadows, rain, the
// border) loaded through the game's mission loading and drawn by each DOS build's renderer into a
// 640 x 480 screen: each equals its stored golden picture pixel by pixel. KUV_GOLDEN_UPDATE=1
// writes the golden pictures anew; KUV_SCENEFRAMES_KEEP=DIR keeps each frame there as a PNG.
#include "tests/support/kuvtest.h"
#include "tools/mkdata/missions.h"
#include "tools/mkdata/mkdata.h"
#include "tools/sceneframe/sceneframe.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kW = SCENE_SCREEN_WIDTH, kH = SCENE_SCREEN_HEIGHT;

// ---- golden pictures: "KGLD", width, height (u16 each), then the deflated R, G, B rows ----

fs::path GoldenPath(const std::string& name) {
    return fs::path(KUV_GOLDEN_DIR) / (name + ".kgld");
}

void WriteGolden(const fs::path& path, const std::vector<uint8_t>& rgb) {
    uLongf packed = compressBound(uLong(rgb.size()));
    std::vector<uint8_t> out(8 + packed);
    std::memcpy(out.data(), "KGLD", 4);
    out[4] = uint8_t(kW), out[5] = uint8_t(kW >> 8), out[6] = uint8_t(kH), out[7] = uint8_t(kH >> 8);
    ASSERT_EQ(compress2(out.data() + 8, &packed, rgb.data(), uLong(rgb.size()), 9), Z_OK);
    out.resize(8 + packed);
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

bool ReadGolden(const fs::path& path, std::vector<uint8_t>& rgb) {
    std::ifstream f(path, std::ios::binary);
    const std::vector<uint8_t> in((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (in.size() < 8 || std::memcmp(in.data(), "KGLD", 4) != 0 || (in[4] | in[5] << 8) != kW ||
        (in[6] | in[7] << 8) != kH) {
        return false;
    }
    rgb.assign(size_t(kW) * kH * 3, 0);
    uLongf size = uLongf(rgb.size());
    return uncompress(rgb.data(), &size, in.data() + 8, uLong(in.size() - 8)) == Z_OK && size == rgb.size();
}

fs::path g_previous, g_dir;

struct Build {
    const char* name;
    bool plain;
};

class SceneFrames : public ::testing::TestWithParam<Build> {
  protected:
    // The sample set beside the program, made once for each build of it and shared by the test
    // processes; a lock keeps two from making it at once.
    static void SetUpTestSuite() {
        g_previous = fs::current_path();
        const fs::path exe = fs::read_symlink("/proc/self/exe");
        g_dir = exe.parent_path() / (exe.filename().string() + "-sample");
        const int lock = ::open((g_dir.string() + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
        ::flock(lock, LOCK_EX);
        std::error_code ec;
        if (!fs::exists(g_dir / "done") || fs::last_write_time(g_dir / "done") < fs::last_write_time(exe)) {
            fs::remove_all(g_dir, ec);
            std::fflush(stdout);
            const int out = ::dup(1), null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1); // the converter reports every picture
            Mk_Run(g_dir.string(), [](const std::string&) {});
            std::fflush(stdout);
            ::dup2(out, 1);
            ::close(out);
            ::close(null);
            std::ofstream(g_dir / "done") << "made\n";
        }
        ::flock(lock, LOCK_UN);
        ::close(lock);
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
    SceneFrame_Load(b.plain, Mk_ShoreMission().name);
    // on the north-east shore, looking over the trees to the sea
    SceneFrame_SetView(5, 4, SceneFrameCamera{600, 240, 28, 3630, -120});
    SceneFrame_Draw(100);
    const std::vector<uint8_t> frame = SceneFrame_Rgb();
    ASSERT_EQ(frame.size(), size_t(kW) * kH * 3);
    const std::string name = std::string("Shore-") + b.name;
    if (const char* keep = std::getenv("KUV_SCENEFRAMES_KEEP")) {
        EXPECT_TRUE(SceneFrame_WritePng((fs::path(keep) / (name + ".png")).string(), frame, kW, kH));
    }
    const fs::path path = GoldenPath(name);
    if (std::getenv("KUV_GOLDEN_UPDATE") != nullptr) {
        WriteGolden(path, frame);
        return;
    }
    std::vector<uint8_t> golden;
    ASSERT_TRUE(ReadGolden(path, golden))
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
                         ::testing::Values(Build{"mmx", false}, Build{"plain", true}),
                         [](const ::testing::TestParamInfo<Build>& p) { return std::string(p.param.name); });

} // namespace
