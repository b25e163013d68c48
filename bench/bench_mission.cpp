// Loading the largest sample mission as the game loads it (after the menus, so every table is
// built), in milliseconds, with the time of each loading step as a counter.
#include "base/files.h"
#include "render/2d/modetable.h"
#include "render/shared/mispal.h"
#include "shell/shared/gameloop.h"
#include "shell/shared/library.h"
#include "shell/shared/mission.h"
#include "shell/shared/services.h"
#include "tools/mkdata/missions.h"
#include "tools/mkdata/mkdata.h"
#include "world/core/objects.h"
#include "world/rendslots.h"
#include "world/worldsvc.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The renderer's part a load waits for: the mission palette is built in its BeginLoading slot.
void BeginLoading(int kind) {
    if (kind >= 0) {
        BuildMissionPalette();
    }
}

// Until the object families ask for their own, every type asks for one phase of the sample library.
int OnePhase(int) {
    return WorldSvc.addObjectPhaseByName("Dot_A");
}

// The mission with the most placed lines.
MkMission Largest() {
    std::vector<MkMission> all = Mk_SampleMissions();
    return *std::max_element(all.begin(), all.end(), [](const MkMission& a, const MkMission& b) {
        return a.objects.size() + a.souls.size() < b.objects.size() + b.souls.size();
    });
}

struct Sample {
    fs::path dir = fs::temp_directory_path() / ("kuv-bench-missions-" + std::to_string(::getpid()));
    Sample() {
        const int out = ::dup(1);
        const int null = ::open("/dev/null", O_WRONLY);
        std::fflush(stdout);
        ::dup2(null, 1);
        Mk_Run(dir.string(), [](const std::string&) {});
        std::fflush(stdout);
        ::dup2(out, 1);
        ::close(out);
        ::close(null);
        fs::current_path(dir);
        V_Window = VideoWindow{640, 480, 16};
        V_AddWindowMode("");
        V_SetVideoMode(1);
        FS_Init();
        LibPrepareToWork();
        Services_Start();
        RendFuncs.BeginLoading = BeginLoading;
        for (ObjType& t : ObjTypes) {
            t.InitPhases = OnePhase;
        }
    }
    ~Sample() {
        std::error_code ec;
        fs::current_path(dir.parent_path(), ec);
        fs::remove_all(dir, ec);
    }
};

void BM_LoadLargestMission(benchmark::State& state) {
    static Sample sample;
    const MkMission mission = Largest();
    const bool campaign = mission.name.rfind("Sng", 0) == 0;
    std::map<std::string, double> stepMs;
    for (auto _ : state) {
        state.PauseTiming();
        GamePlayUnloading();
        GameState = GS_MENUS;
        StaticScreenLoading(); // so the load builds its coders and tile again
        GameState = campaign ? GS_CAMPAIGN : GS_BATTLE;
        SetMissionFileName(mission.name.c_str());
        state.ResumeTiming();
        for (const MissionLoadStep& step : MissionLoadSteps()) {
            const auto t0 = std::chrono::steady_clock::now();
            step.Run();
            MassageNet();
            stepMs[step.name] +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        }
    }
    state.SetLabel(mission.name);
    for (const auto& [name, ms] : stepMs) {
        state.counters[name] = benchmark::Counter(ms / double(state.iterations()));
    }
}
BENCHMARK(BM_LoadLargestMission)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
