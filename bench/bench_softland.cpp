// One landscape frame of the DOS builds at 640x480, at each landscape detail: Kuv's plain
// renderers, and KuvMMX's path through its packed routines and through their reference forms; the
// largest sample mission's land seen from the middle of the map, frames per second.
#include "render/shared/coders.h"
#include "render/shared/mispal.h"
#include "softrender/landmmx.h"
#include "softrender/maplevels.h"
#include "softrender/softcoders.h"
#include "softrender/softland.h"
#include "tools/landview/landview.h"
#include "tools/mkdata/missions.h"
#include "tools/mkdata/mkdata.h"
#include "world/core/light.h"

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
        LandView_SetView(640, 480, LandViewCamera{512, 512, -1, 300, -60});
        // KuvMMX's tables for the same land: colours, Hi2Pal, map levels, light and fog.
        MMX_BuildTables();
        MMX_BuildColourTables(MisPalette);
        Build_Hi2PalCoder(Hi2Pal8, Hi2Pal16);
        Soft_BuildMapLevels(1);
        Soft_MapChangesLight(0, 0, 1024, 1024);
        for (int s = 0; s < FOG_LEVELS; s++) {
            Soft_BuildFogTablesMMX(0, s, 0.0f, RGB{128, 128, 160});
            Soft_BuildFogTablesMMX(1, s, 0.0f, RGB{40, 60, 90});
        }
        Soft_AllocMMXBuffers(640, 480);
        std::fflush(stdout);
        ::dup2(out, 1);
        ::close(out);
        ::close(null);
    }
    ~Sample() {
        std::error_code ec;
        fs::current_path(dir.parent_path(), ec);
        fs::remove_all(dir, ec);
    }
};

Sample& TheSample() {
    static Sample sample;
    return sample;
}

void BM_LandFrame640x480(benchmark::State& state) {
    TheSample();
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

// KuvMMX's frame; range(1) 2 through the AVX2 routines, 1 the SSE2 ones, 0 their reference forms.
void BM_LandFrameMMX640x480(benchmark::State& state) {
    TheSample();
    const int detail = int(state.range(0));
    const MMXRoutines* tables[] = {&MMXPlainRoutines, &MMXPackedRoutines, &MMXWideRoutines};
    MMXOps = tables[state.range(1)];
    Soft_SetLandDetail(detail);
    for (auto _ : state) {
        Soft_DrawLandMMX();
        benchmark::ClobberMemory();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    const char* names[] = {"reference", "SSE2", "AVX2"};
    state.SetLabel(names[state.range(1)]);
}
BENCHMARK(BM_LandFrameMMX640x480)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {2, 1, 0}})
    ->Unit(benchmark::kMillisecond);

// The end of a 640x480 frame alone: every column converted from the top row; range(0) the table as above,
// range(1) the form.
void BM_ConvertColumns640x480(benchmark::State& state) {
    const MMXRoutines* tables[] = {&MMXPlainRoutines, &MMXPackedRoutines, &MMXWideRoutines};
    const MMXRoutines* ops = tables[state.range(0)];
    const int form = int(state.range(1));
    const int columns = form == MMX_CONVERT_1X1 ? 640 : 320, rows = form == MMX_CONVERT_2X2 ? 240 : 480;
    std::vector<uint32_t> pixels(size_t(columns) * size_t(rows));
    // Smooth colours down and across, as the landscape leaves them, with a little noise.
    uint32_t seed = 1;
    for (int c = 0; c < columns; c++) {
        for (int y = 0; y < rows; y++) {
            seed = seed * 1664525u + 1013904223u;
            const uint32_t r = uint32_t(c / 3 + y / 5) & 255, g = uint32_t(2 * c + y) / 7 & 255,
                           b = 90 + (seed >> 29);
            pixels[size_t(c) * size_t(rows) + size_t(y)] = uint32_t(y / 4) << 24 | r << 16 | g << 8 | b;
        }
    }
    const std::vector<int16_t> tops(size_t(columns), 0);
    std::vector<uint8_t> view(640 * 480 * 2);
    for (auto _ : state) {
        ops->ConvertColumns(pixels.data(), rows, tops.data(), columns, rows, view.data(), 1280, form);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ConvertColumns640x480)->ArgsProduct({{0, 1, 2}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
