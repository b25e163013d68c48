// One landscape frame of the DOS builds' plain renderers at 640x480, at each landscape detail:
// the largest sample mission's land seen from the middle of the map, frames per second.
#include "softrender/land.h"
#include "tools/landview/landview.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/missions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Sample {
    fs::path dir = fs::temp_directory_path() / ("kuv-bench-softland-" + std::to_string(::getpid()));
    Sample() {
        const int out = ::dup(1);
        const int null = ::open("/dev/null", O_WRONLY);
        std::fflush(stdout);
        ::dup2(null, 1);
        Mk_Run(dir.string(), [](const std::string&) {});
        fs::current_path(dir);
        std::vector<MkMission> all = Mk_SampleMissions();
        const MkMission largest =
            *std::max_element(all.begin(), all.end(), [](const MkMission& a, const MkMission& b) {
                return a.objects.size() + a.souls.size() < b.objects.size() + b.souls.size();
            });
        LandView_Load(largest.name);
        std::fflush(stdout);
        ::dup2(out, 1);
        ::close(out);
        ::close(null);
        LandView_SetView(640, 480, LandViewCamera{512, 512, -1, 300, -60});
    }
    ~Sample() {
        std::error_code ec;
        fs::current_path(dir.parent_path(), ec);
        fs::remove_all(dir, ec);
    }
};

void BM_LandFrame640x480(benchmark::State& state) {
    static Sample sample;
    const int detail = int(state.range(0));
    SetLandRenderer(detail);
    LandSkip = LandSkipState{};
    for (int f = 0; f < 7; f++) {
        LandRenderer(); // the block skip joins from the seventh frame
    }
    for (auto _ : state) {
        LandRenderer();
        benchmark::ClobberMemory();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(detail % 3 == 2 ? "full" : detail % 3 == 1 ? "half" : "quarter");
}
BENCHMARK(BM_LandFrame640x480)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
