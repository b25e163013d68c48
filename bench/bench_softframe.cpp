// One whole game frame of the DOS builds: the first sample campaign mission loaded by the game's own
// mission loading, seen from the hero's place at birth towards the exit, the headquarters and the
// trees, drawn through the renderer's slots (lighting, then the scene: sky, land, water, sprites, the
// border and the packing) by KuvMMX's renderer and by Kuv's plain one, on a 320x200 and a 640x480
// screen with the window filling it, at landscape detail 4 and 5. Per setting it prints both builds'
// frames per second, landscape alone (timed around the renderer's landscape call) and whole frame,
// and KuvMMX's ratio to Kuv. The two builds take turns, repetition by repetition, and each figure is
// the best of the repetitions, so that a busy machine slows both sides alike; times are the thread's
// processor time, which leaves out the time other programs hold the processor.
//   bench_softframe [repetitions] [seconds per measurement] [mmx|plain|both] [setting 0-3|all]
// The last two narrow the run to one build or one setting, for a profiler's sake; the others print 0.
#include "softrender/land.h"
#include "tools/mkdata/mkdata.h"
#include "tools/sceneframe/sceneframe.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The thread's processor time in seconds.
double Now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

constexpr const char* kMission = "Sng01";
// The hero's birth place (540, 470) facing the exit ahead; the game's default window.
constexpr SceneFrameCamera kHeroView{540, 470, -1, 1024, 0};
constexpr int kScale = 6;
constexpr int kWarmFrames = 8; // the first frames set the landscape's block skip up

struct Setting {
    int width, height, detail;
};
constexpr std::array<Setting, 4> kSettings{{{320, 200, 4}, {320, 200, 5}, {640, 480, 4}, {640, 480, 5}}};

// Best frames per second of one build at one setting.
struct Figures {
    double land = 0, frame = 0;
};
// [setting][0 KuvMMX, 1 Kuv]
std::array<std::array<Figures, 2>, kSettings.size()> g_best{};

// Output of the sample writer and of the loading goes to /dev/null, so that only figures are printed.
struct Quiet {
    int out = ::dup(1);
    Quiet() {
        std::fflush(stdout);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(null);
    }
    ~Quiet() {
        std::fflush(stdout);
        ::dup2(out, 1);
        ::close(out);
    }
};

struct Sample {
    fs::path dir = fs::temp_directory_path() / ("kuv-bench-softframe-" + std::to_string(::getpid()));
    int loaded = -1; // the build whose renderer holds the mission: 0 KuvMMX, 1 Kuv
    Sample() {
        Quiet quiet;
        Mk_Run(dir.string(), [](const std::string&) {});
        fs::current_path(dir);
    }
    ~Sample() {
        if (loaded >= 0) {
            SceneFrame_Done();
        }
        std::error_code ec;
        fs::current_path(dir.parent_path(), ec);
        fs::remove_all(dir, ec);
    }
    void Use(int plain) {
        if (loaded == plain) {
            return;
        }
        Quiet quiet;
        if (loaded >= 0) {
            SceneFrame_Done();
        }
        SceneFrame_Load(plain != 0, kMission);
        loaded = plain;
    }
};

// The landscape renderer in force, called through a wrapper that adds up its time.
void (*g_land)() = nullptr;
double g_landTime = 0;

void TimedLand() {
    const double start = Now();
    g_land();
    g_landTime += Now() - start;
}

Figures Measure(const Setting& s, double seconds, int32_t& step) {
    SceneFrame_SetScreen(s.width, s.height, kScale, s.detail, kHeroView);
    g_land = LandRenderer;
    LandRenderer = TimedLand;
    for (int f = 0; f < kWarmFrames; f++) {
        SceneFrame_Draw(step++);
    }
    g_landTime = 0;
    int frames = 0;
    const double start = Now();
    double elapsed = 0;
    do {
        SceneFrame_Draw(step++);
        frames++;
        elapsed = Now() - start;
    } while (elapsed < seconds);
    LandRenderer = g_land;
    return Figures{frames / std::max(g_landTime, 1e-9), frames / elapsed};
}

void Print(int repetitions) {
    std::printf("best of %d, frames/s: KuvMMX / Kuv = ratio\n", repetitions);
    std::printf("%-10s %-6s | %-28s | %-28s\n", "screen", "detail", "landscape alone", "whole frame");
    for (size_t k = 0; k < kSettings.size(); k++) {
        const Setting& s = kSettings[k];
        const Figures& mmx = g_best[k][0];
        const Figures& plain = g_best[k][1];
        const std::string screen = std::to_string(s.width) + "x" + std::to_string(s.height);
        std::printf("%-10s %-6d | %8.0f / %8.0f = %5.2f | %8.0f / %8.0f = %5.2f\n", screen.c_str(), s.detail,
                    mmx.land, plain.land, mmx.land / plain.land, mmx.frame, plain.frame,
                    mmx.frame / plain.frame);
    }
}

} // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const double seconds = argc > 2 ? std::max(0.01, std::atof(argv[2])) : 0.3;
    const std::string builds = argc > 3 ? argv[3] : "both";
    const std::string only = argc > 4 ? argv[4] : "all";
    const size_t firstSetting = only == "all" ? 0 : std::min<size_t>(size_t(std::atoi(only.c_str())), 3);
    const size_t endSetting = only == "all" ? kSettings.size() : firstSetting + 1;
    Sample sample;
    int32_t step = 100; // the clouds, waves and rain move by the step
    for (int r = 0; r < repetitions; r++) {
        // Each build goes first every second repetition.
        for (const int plain : {r & 1, 1 - (r & 1)}) {
            if ((builds == "mmx" && plain != 0) || (builds == "plain" && plain == 0)) {
                continue;
            }
            sample.Use(plain);
            for (size_t k = firstSetting; k < endSetting; k++) {
                const Figures f = Measure(kSettings[k], seconds, step);
                Figures& best = g_best[k][size_t(plain)];
                best.land = std::max(best.land, f.land);
                best.frame = std::max(best.frame, f.frame);
            }
        }
    }
    Print(repetitions);
    return 0;
}
