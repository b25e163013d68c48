// One whole game frame of the DOS builds: the first sample campaign mission loaded by the game's own
// mission loading, seen from the hero's place at birth towards the exit, the headquarters and the
// trees, drawn through the renderer's slots (lighting, then the scene: sky, land, water, sprites, the
// border and the packing) by KuvMMX's renderer and by Kuv's plain one, on a 320x200 and a
// 640x480 screen with the window filling it; frames per second for each of the four.
#include "tools/mkdata/mkdata.h"
#include "tools/sceneframe/sceneframe.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kMission = "Sng01";
// The hero's birth place (540, 470) facing the exit ahead; the game's default window and detail.
constexpr SceneFrameCamera kHeroView{540, 470, -1, 1024, 0};
constexpr int kScale = 6, kDetail = 4;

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

Sample& TheSample() {
    static Sample sample;
    return sample;
}

// range(0): 0 KuvMMX, 1 Kuv; range(1), range(2): the screen.
void BM_GameFrame(benchmark::State& state) {
    const int plain = int(state.range(0)), w = int(state.range(1)), h = int(state.range(2));
    TheSample().Use(plain);
    SceneFrame_SetScreen(w, h, kScale, kDetail, kHeroView);
    // The first frames set the landscape's block skip up; the clouds, waves and rain move by the step.
    int32_t step = 100;
    for (int f = 0; f < 8; f++) {
        SceneFrame_Draw(step++);
    }
    for (auto _ : state) {
        SceneFrame_Draw(step++);
        benchmark::ClobberMemory();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(std::string(plain ? "Kuv" : "KuvMMX") + " " + std::to_string(w) + "x" + std::to_string(h));
}
BENCHMARK(BM_GameFrame)
    ->ArgNames({"plain", "w", "h"})
    ->Args({0, 320, 200})
    ->Args({0, 640, 480})
    ->Args({1, 320, 200})
    ->Args({1, 640, 480})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
