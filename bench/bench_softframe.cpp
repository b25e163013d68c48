// One whole game frame of the DOS builds: the first sample campaign mission loaded by the game's own
// mission loading, seen from the hero's place at birth towards the exit, the headquarters and the
// trees, drawn through the renderer's slots (lighting, then the scene: sky, land, water, sprites, the
// border and the packing) by KuvMMX's renderer and by Kuv's plain one, on a 320x200 and a 640x480
// screen with the window filling it, at landscape detail 4 and 5. Per setting it prints both builds'
// frames per second, landscape alone (timed around the renderer's landscape call) and whole frame,
// and KuvMMX's ratio to Kuv.
//
// Each build runs in a process of its own that keeps its mission loaded, both on the processor the
// benchmark was started on, and they take turns measurement by measurement (which goes first swapping
// every round), so that a busy machine slows both sides alike and switching costs nothing. Each
// figure is the median over the rounds, the ratio the median of the rounds' ratios; times are the
// thread's processor time, which leaves out the time other programs hold the processor.
//   bench_softframe [rounds] [seconds per measurement] [mmx|plain|both] [setting 0-3|all]
// The last two narrow the run to one build or one setting, for a profiler's sake; the others print 0.
#include "softrender/softland.h"
#include "tools/mkdata/mkdata.h"
#include "tools/sceneframe/sceneframe.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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
constexpr int kWarmFrames = 8;   // the first frames at a setting set the landscape's block skip up
constexpr int kRewarmFrames = 2; // before each measurement: the other build has had the caches

struct Setting {
    int width, height, detail;
};
constexpr std::array<Setting, 4> kSettings{{{320, 200, 4}, {320, 200, 5}, {640, 480, 4}, {640, 480, 5}}};

// Frames per second of one measurement.
struct Figures {
    double land = 0, frame = 0;
};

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

// The sample data set, written once before the builds' processes start.
struct Sample {
    fs::path dir = fs::temp_directory_path() / ("kuv-bench-softframe-" + std::to_string(::getpid()));
    Sample() {
        Quiet quiet;
        Mk_Run(dir.string(), [](const std::string&) {});
        fs::current_path(dir);
    }
    ~Sample() {
        std::error_code ec;
        fs::current_path(dir.parent_path(), ec);
        fs::remove_all(dir, ec);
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

Figures Measure(double seconds, int32_t& step) {
    for (int f = 0; f < kRewarmFrames; f++) {
        SceneFrame_Draw(step++);
    }
    g_land = LandRenderer;
    LandRenderer = TimedLand;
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

// What the benchmark asks of a build's process: a measurement at a setting, or the end (setting -1).
struct Request {
    int setting;
    double seconds;
};

bool ReadAll(int fd, void* data, size_t size) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::read(fd, p, size);
        if (got <= 0) {
            return false;
        }
        p += got;
        size -= size_t(got);
    }
    return true;
}

bool WriteAll(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = ::write(fd, p, size);
        if (put <= 0) {
            return false;
        }
        p += put;
        size -= size_t(put);
    }
    return true;
}

// One build's process: its mission loaded once, then measurements as they are asked for.
struct Build {
    pid_t pid = -1;
    int ask = -1, answer = -1;

    void Start(int plain) {
        int toChild[2], toParent[2];
        if (::pipe(toChild) != 0 || ::pipe(toParent) != 0) {
            std::perror("bench_softframe: pipe");
            std::exit(1);
        }
        std::fflush(stdout);
        pid = ::fork();
        if (pid < 0) {
            std::perror("bench_softframe: fork");
            std::exit(1);
        }
        if (pid == 0) {
            ::close(toChild[1]);
            ::close(toParent[0]);
            Serve(plain, toChild[0], toParent[1]);
            std::_Exit(0);
        }
        ::close(toChild[0]);
        ::close(toParent[1]);
        ask = toChild[1];
        answer = toParent[0];
    }

    static void Serve(int plain, int in, int out) {
        {
            Quiet quiet;
            SceneFrame_Load(plain != 0, kMission);
        }
        int32_t step = 100; // the clouds, waves and rain move by the step
        int current = -1;
        Request r{};
        while (ReadAll(in, &r, sizeof r) && r.setting >= 0) {
            if (r.setting != current) {
                const Setting& s = kSettings[size_t(r.setting)];
                SceneFrame_SetScreen(s.width, s.height, kScale, s.detail, kHeroView);
                for (int f = 0; f < kWarmFrames; f++) {
                    SceneFrame_Draw(step++);
                }
                current = r.setting;
            }
            const Figures f = Measure(r.seconds, step);
            if (!WriteAll(out, &f, sizeof f)) {
                break;
            }
        }
        SceneFrame_Done();
    }

    Figures Ask(int setting, double seconds) const {
        const Request r{setting, seconds};
        Figures f{};
        if (!WriteAll(ask, &r, sizeof r) || !ReadAll(answer, &f, sizeof f)) {
            std::fprintf(stderr, "bench_softframe: a build's process stopped\n");
            std::exit(1);
        }
        return f;
    }

    void Stop() {
        if (pid < 0) {
            return;
        }
        const Request end{-1, 0};
        WriteAll(ask, &end, sizeof end);
        ::close(ask);
        ::close(answer);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
    }
};

double Median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    const size_t h = v.size() / 2;
    return v.size() % 2 != 0 ? v[h] : (v[h - 1] + v[h]) / 2;
}

// [setting][0 KuvMMX, 1 Kuv]: every round's figures.
std::array<std::array<std::vector<Figures>, 2>, kSettings.size()> g_rounds{};

void Print(int rounds) {
    std::printf("median of %d, frames/s: KuvMMX / Kuv = ratio\n", rounds);
    std::printf("%-10s %-6s | %-28s | %-28s\n", "screen", "detail", "landscape alone", "whole frame");
    for (size_t k = 0; k < kSettings.size(); k++) {
        const Setting& s = kSettings[k];
        const std::vector<Figures>& mmx = g_rounds[k][0];
        const std::vector<Figures>& plain = g_rounds[k][1];
        std::vector<double> land[2], frame[2], landRatio, frameRatio;
        for (int b = 0; b < 2; b++) {
            for (const Figures& f : g_rounds[k][size_t(b)]) {
                land[b].push_back(f.land);
                frame[b].push_back(f.frame);
            }
        }
        for (size_t r = 0; r < std::min(mmx.size(), plain.size()); r++) {
            landRatio.push_back(mmx[r].land / plain[r].land);
            frameRatio.push_back(mmx[r].frame / plain[r].frame);
        }
        const std::string screen = std::to_string(s.width) + "x" + std::to_string(s.height);
        std::printf("%-10s %-6d | %8.0f / %8.0f = %5.2f | %8.0f / %8.0f = %5.2f\n", screen.c_str(), s.detail,
                    Median(land[0]), Median(land[1]), Median(landRatio), Median(frame[0]), Median(frame[1]),
                    Median(frameRatio));
    }
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const double seconds = argc > 2 ? std::max(0.01, std::atof(argv[2])) : 0.3;
    const std::string builds = argc > 3 ? argv[3] : "both";
    const std::string only = argc > 4 ? argv[4] : "all";
    const size_t firstSetting = only == "all" ? 0 : std::min<size_t>(size_t(std::atoi(only.c_str())), 3);
    const size_t endSetting = only == "all" ? kSettings.size() : firstSetting + 1;
    Sample sample;
    std::array<Build, 2> build{};
    for (const int plain : {0, 1}) {
        if ((builds == "mmx" && plain != 0) || (builds == "plain" && plain == 0)) {
            continue;
        }
        build[size_t(plain)].Start(plain);
    }
    for (size_t k = firstSetting; k < endSetting; k++) {
        for (int r = 0; r < rounds; r++) {
            // Each build goes first every second round.
            for (const int plain : {r & 1, 1 - (r & 1)}) {
                if (build[size_t(plain)].pid >= 0) {
                    g_rounds[k][size_t(plain)].push_back(build[size_t(plain)].Ask(int(k), seconds));
                }
            }
        }
    }
    for (Build& b : build) {
        b.Stop();
    }
    Print(rounds);
    return 0;
}
