// One full game frame of a sample mission (640x480 unless --size=WxH says otherwise; the subset draws with
// --threads=N threads, 0 for one per processor, 1 by default): the mission loaded by the game's own loading,
// the camera on the land looking over water towards the sun, the world's objects and their lights,
// drawn by the accelerated renderer. Built twice from this one source: with the GL subset on the
// software stand-in (bench_landscape, as KuvWinD3 draws) and with Mesa's libGL through an
// off-screen EGL context (bench_landscape_mesa, as KuvWinGL draws); scripts/bench-landscape runs both.
#include "base/files.h"
#include "render/2d/rendsvc.h"
#include "render/2d/screen.h"
#include "render/frame.h"
#include "render/landscape.h"
#include "render/picsettings.h"
#include "shell/shared/gameloop.h"
#include "shell/shared/library.h"
#include "shell/shared/mission.h"
#include "shell/shared/services.h"
#include "tests/render/video_fixture.h"
#include "tools/mkdata/mkdata.h"
#include "world/core/land.h"
#include "world/core/light.h"
#include "world/rendslots.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

#ifdef KUV_BENCH_MESA
#include <EGL/egl.h>
#include <EGL/eglext.h>
#else
#include "glwrap/glcontext.h"
#include "glwrap/glwgl.h"
#include "platform/directx/ddrawctl.h"
#endif

namespace fs = std::filesystem;

namespace {

int kW = 640, kH = 480;
uint32_t g_threads = 1;

#ifdef KUV_BENCH_MESA
EGLDisplay g_display = EGL_NO_DISPLAY;

bool OpenContextOnce() {
    // the X display when there is one (Xvfb in the suite), else Mesa's surfaceless platform
    g_display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint major = 0, minor = 0;
    if (g_display == EGL_NO_DISPLAY || !eglInitialize(g_display, &major, &minor)) {
        auto platform =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        g_display =
            platform ? platform(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr) : EGL_NO_DISPLAY;
        if (g_display == EGL_NO_DISPLAY || !eglInitialize(g_display, &major, &minor)) {
            return false;
        }
    }
    const EGLint attrs[] = {EGL_SURFACE_TYPE,
                            EGL_PBUFFER_BIT,
                            EGL_RED_SIZE,
                            8,
                            EGL_GREEN_SIZE,
                            8,
                            EGL_BLUE_SIZE,
                            8,
                            EGL_DEPTH_SIZE,
                            16,
                            EGL_RENDERABLE_TYPE,
                            EGL_OPENGL_BIT,
                            EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    if (!eglChooseConfig(g_display, attrs, &config, 1, &count) || count < 1 || !eglBindAPI(EGL_OPENGL_API)) {
        return false;
    }
    const EGLint size[] = {EGL_WIDTH, kW, EGL_HEIGHT, kH, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(g_display, config, size);
    EGLContext context = eglCreateContext(g_display, config, EGL_NO_CONTEXT, nullptr);
    return surface != EGL_NO_SURFACE && context != EGL_NO_CONTEXT &&
           eglMakeCurrent(g_display, surface, surface, context);
}
void Present() {
    glFinish();
}
#else
HDC g_dc = reinterpret_cast<HDC>(0x2000);

bool OpenContextOnce() {
    DXConfig config = DX_DefaultConfig();
    config.modes.push_back(DXMode{uint32_t(kW), uint32_t(kH), 32});
    config.rasterThreads = g_threads;
    GLW_SetWindowServices(nullptr);
    GLW_SetHeadlessWindowSize(kW, kH);
    if (!DX_Configure(config)) {
        return false;
    }
    PIXELFORMATDESCRIPTOR p{};
    p.nSize = sizeof(p);
    p.nVersion = 1;
    p.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    p.iPixelType = PFD_TYPE_RGBA;
    p.cColorBits = 32;
    p.cDepthBits = 16;
    const int n = ChoosePixelFormat(g_dc, &p);
    return n > 0 && SetPixelFormat(g_dc, n, &p) && wglCreateContext(g_dc) == GLW_Handle(1) &&
           wglMakeCurrent(g_dc, GLW_Handle(1));
}
void Present() {
    SwapBuffers(g_dc);
}
#endif

bool OpenContext() {
    static const bool open = OpenContextOnce();
    return open;
}

// The program entry's GL state: the perspective projection of 68 degrees vertically, near 0.25.
void InitialState() {
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glDepthFunc(GL_LEQUAL);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glViewport(0, 0, kW, kH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double zn = 0.25, hh = zn * 0.6745085168, hw = hh * double(kW) / double(kH);
    glFrustum(-hw, hw, -hh, hh, zn, 117.76);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// The sample set in a folder of its own, the game's services, the mission loaded.
bool LoadMission(const char* name) {
    const fs::path dir = fs::temp_directory_path() / ("kuv-bench-landscape-" + std::to_string(::getpid()));
    std::fflush(stdout);
    const int out = ::dup(1);
    std::freopen("/dev/null", "w", stdout); // the converter reports every picture
    Mk_Run(dir.string(), [](const std::string&) {});
    std::fflush(stdout);
    ::dup2(out, 1);
    fs::current_path(dir);
    UseWindowMode(kW, kH, true);
    FS_Init();
    if (LibPrepareToWork() != 1) {
        return false;
    }
    Services_Start();
    RenderSvc.glReady = [] { return 1; };
    RenderSvc.swapBuffers = Present;
    Init_Rend();
    GraphicsCfg.LandscapeDetail = 4;
    GraphicsCfg.LightAndShadows = 1;
    GraphicsCfg.Clouds = 1;
    GraphicsCfg.Water = 1;
    GameState = GS_BATTLE;
    SetMissionFileName(name);
    return GamePlayLoading() == 1;
}

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Each thread's time on a processor and waiting for one, in ns, by thread id (the scheduler's own
// counts; empty where the system keeps none).
struct ThreadTime {
    uint64_t run = 0, wait = 0;
};
std::map<std::string, ThreadTime> ThreadTimes() {
    std::map<std::string, ThreadTime> out;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator("/proc/self/task", ec)) {
        std::FILE* f = std::fopen((e.path() / "schedstat").c_str(), "r");
        if (!f) {
            continue;
        }
        unsigned long long run = 0, wait = 0;
        if (std::fscanf(f, "%llu %llu", &run, &wait) == 2) {
            out[e.path().filename().string()] = ThreadTime{run, wait};
        }
        std::fclose(f);
    }
    return out;
}

// A frame's time on the busiest thread (what the frame would take with a processor for each thread,
// waking aside) and every thread's time spent waiting for a processor.
void ThreadCounters(benchmark::State& state, const std::map<std::string, ThreadTime>& before) {
    uint64_t busiest = 0, waited = 0;
    for (const auto& [id, t] : ThreadTimes()) {
        auto b = before.find(id);
        ThreadTime start = b == before.end() ? ThreadTime{} : b->second;
        busiest = std::max(busiest, t.run - start.run);
        waited += t.wait - start.wait;
    }
    const double frames = double(state.iterations());
    state.counters["busiest_thread_ms"] = benchmark::Counter(double(busiest) / 1e6 / frames);
    state.counters["run_queue_ms"] = benchmark::Counter(double(waited) / 1e6 / frames);
}

// One frame as the camera draws it: begin, the dynamic lights, the scene with the objects, end.
void GameFrame() {
    RendFuncs.BeginFrame();
    LightDyna_AddLighting();
    RendFuncs.DrawScene(0);
    RendFuncs.EndFrame(0);
    Present();
}

void BM_GameFrame(benchmark::State& state) {
    if (!OpenContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    InitialState();
    static const bool loaded = LoadMission("Net01");
    if (!loaded) {
        state.SkipWithError("the mission did not load");
        return;
    }
    // on the shore of the sea, the sun ahead
    Scr.camX = 200 << 16;
    Scr.camY = 300 << 16;
    Scr.camZ = int32_t(LandCode(200, 300)) * HEIGHT_CODE_STEP + 3 * 131072;
    Scr.camHeading = 2048;
    Scr.camPitch = 0;
    int quads = 0;
    const double cpu0 = ProcessCpuMs();
    const auto threads0 = ThreadTimes();
    for (auto _ : state) {
        GameFrame();
    }
    ThreadCounters(state, threads0);
    // every thread's processor time: on a busy machine the frame waits for processors it did not get
    state.counters["cpu_all_ms"] = benchmark::Counter((ProcessCpuMs() - cpu0) / double(state.iterations()));
    for (int q : KUV2_BaseQuads) {
        quads += q;
    }
    state.counters["quads"] = quads;
#ifdef KUV_BENCH_MESA
    state.SetLabel(std::to_string(kW) + "x" + std::to_string(kH) + " Mesa");
#else
    state.SetLabel(std::to_string(kW) + "x" + std::to_string(kH) + " subset");
#endif
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// Takes this benchmark's own options out of the list before the library sees it.
bool TakeOptions(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strncmp(a, "--size=", 7) == 0) {
            if (std::sscanf(a + 7, "%dx%d", &kW, &kH) != 2 || kW < 16 || kH < 16 || kW > 4096 || kH > 4096) {
                std::fprintf(stderr, "bad %s: --size=WxH\n", a);
                return false;
            }
        } else if (std::strncmp(a, "--threads=", 10) == 0) {
            g_threads = uint32_t(std::strtoul(a + 10, nullptr, 10));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (!TakeOptions(argc, argv)) {
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
