// Frames of every sample mission, loaded through the game's own mission loading and drawn by its
// renderer from three fixed cameras: the land with its water, sky, sun, fog and a flash and a
// shadow. Built twice from this source: through the GL subset the frames equal the stored golden
// pictures pixel by pixel; through Mesa (an EGL context, under Xvfb in the suite) they agree with
// them within a tolerance. KUV_GOLDEN_UPDATE=1 writes the golden pictures anew (subset build). With
// the world's objects drawn, the open teleport of each mission with an exit shows from afar, also to a
// new player at the first campaign mission's start.
#include "base/files.h"
#include "common/random.h"
#include "render/2d/rendsvc.h"
#include "render/2d/screen.h"
#include "render/frame.h"
#include "render/landscape.h"
#include "render/picsettings.h"
#include "shell/shared/gameloop.h"
#include "shell/shared/library.h"
#include "shell/shared/mission.h"
#include "shell/shared/services.h"
#include "tests/e2e/goldenframe.h"
#include "tests/e2e/teleportview.h"
#include "tests/render/video_fixture.h"
#include "tests/support/kuvtest.h"
#include "tests/support/sampleset.h"
#include "tools/mkdata/missions.h"
#include "tools/mkdata/mkdata.h"
#include "world/core/drawlist.h"
#include "world/core/land.h"
#include "world/rendslots.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef KUV_LANDFRAMES_MESA
#include <EGL/egl.h>
#include <EGL/eglext.h>
#else
#include "glwrap/glcontext.h"
#include "glwrap/glwgl.h"
#include "platform/directx/ddrawctl.h"
#endif

namespace fs = std::filesystem;

namespace {

constexpr int kW = 160, kH = 120;

// ---- the rendering context of each build ----

#ifdef KUV_LANDFRAMES_MESA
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
// The drawn frame as R, G, B bytes, rows from the top.
std::vector<uint8_t> ReadFrame() {
    std::vector<uint8_t> rgba(size_t(kW) * kH * 4), out(size_t(kW) * kH * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (int y = 0; y < kH; y++) {
        for (int x = 0; x < kW; x++) {
            const uint8_t* s = &rgba[size_t(((kH - 1 - y) * kW + x) * 4)];
            std::memcpy(&out[size_t((y * kW + x) * 3)], s, 3);
        }
    }
    return out;
}
#else
HDC g_dc = reinterpret_cast<HDC>(0x2000);

bool OpenContextOnce() {
    DXConfig config = DX_DefaultConfig();
    config.modes.push_back(DXMode{uint32_t(kW), uint32_t(kH), 32});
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
std::vector<uint8_t> ReadFrame() {
    std::vector<uint32_t> px;
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> out(size_t(kW) * kH * 3);
    if (!DX_ReadFrontBuffer(px, w, h) || int(w) != kW || int(h) != kH) {
        return {};
    }
    for (size_t i = 0; i < px.size(); i++) {
        out[3 * i] = uint8_t(px[i] >> 16);
        out[3 * i + 1] = uint8_t(px[i] >> 8);
        out[3 * i + 2] = uint8_t(px[i]);
    }
    return out;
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

// ---- golden pictures: "KGLD", width, height (u16 each), then the deflated R, G, B rows ----

fs::path GoldenPath(const std::string& mission, int camera) {
    return fs::path(KUV_GOLDEN_DIR) / (mission + "-" + std::to_string(camera) + ".kgld");
}

// ---- the sample set and the missions ----

fs::path g_previous, g_dir;

std::vector<std::string> SampleMissionNames() {
    std::vector<std::string> names;
    for (const MkMission& m : Mk_SampleMissions()) {
        names.push_back(m.name);
    }
    names.push_back(Mk_EnemyMission().name);
    return names;
}

// Three cameras in land cells: on the ground, high over the land looking down, low looking up
// towards the sun (which stands to the west, -x).
struct Camera {
    int x, y;
    float above; // units over the ground under the camera
    int heading, pitch;
};
constexpr Camera kCameras[3] = {
    {512, 512, 2.0f, 0, 0},
    {300, 700, 30.0f, 1400, -400},
    {760, 260, 1.0f, 2048, -150},
};

class LandFrames : public ::testing::TestWithParam<std::string> {
  protected:
    // The sample set beside the program, made once for each build of it and shared by the test
    // processes (one per mission); a lock keeps two from making it at once.
    static void SetUpTestSuite() {
        g_previous = fs::current_path();
        g_dir = SampleSet_Shared();
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::current_path(g_previous, ec);
    }
    void SetUp() override {
        ASSERT_TRUE(OpenContext()) << "no rendering context";
        InitialState();
        fs::current_path(g_dir);
        UseWindowMode(kW, kH, true);
        FS_Init();
        ASSERT_EQ(LibPrepareToWork(), 1);
        Services_Start();
        RenderSvc.glReady = [] { return 1; };
        RenderSvc.swapBuffers = Present;
        Init_Rend();
        GraphicsCfg.LandscapeDetail = 4;
        GraphicsCfg.LightAndShadows = 1;
        GraphicsCfg.Clouds = 1;
        GraphicsCfg.Water = 1;
    }
    void TearDown() override {
        GamePlayUnloading();
        RendFuncs = RendSlots{};
        LibDoneWork();
        FS_Done();
        fs::current_path(g_previous);
    }

    // One frame from a camera, as the camera's frame calls the slots, with the world's objects
    // left out (their sprites and meshes have tests of their own) and a flash and a shadow beside
    // the camera.
    std::vector<uint8_t> Shoot(const Camera& c) {
        KUV2_Frame.lift = 0;
        KUV2_Frame.frameTime = 0.05f;
        KUV2_Frame.lastNow = -1;
        KUV2_CloudScroll = {0.25f, 0.5f};
        KUV2_MapState.frames = 0;
        const int32_t ground = int32_t(LandCode(c.x, c.y)) * HEIGHT_CODE_STEP;
        Scr.camX = c.x << 16;
        Scr.camY = c.y << 16;
        Scr.camZ = ground + int32_t(c.above * 2 * 65536);
        Scr.camHeading = c.heading;
        Scr.camPitch = c.pitch;
        // the world's draw lists see from the same place
        FrameCam = WorldCamera{Scr.camX, Scr.camY, Scr.camZ, Scr.camHeading, Scr.camPitch};
        RendFuncs.BeginFrame();
        RendFuncs.ResetLight();
        RendFuncs.AddFlash(Scr.camX + 6 * 65536, Scr.camY + 3 * 65536, 3 * 65536, 50 * 65536);
        RendFuncs.AddShadow(Scr.camX + 4 * 65536, Scr.camY - 4 * 65536, 2 * 65536);
        RendFuncs.DrawScene(0);
        RendFuncs.EndFrame(0);
        return ReadFrame();
    }

    // A campaign mission loaded as the demo states start it (its random choices from the fixed
    // seed), drawn as the battle state's frame (no gun in hand) with the world's objects.
    static void LoadCampaignMissionWithObjects(const std::string& name) {
        GameState = GS_CAMPAIGN;
        SetMissionFileName(name.c_str());
        InitRandom(1);
        ASSERT_EQ(GamePlayLoading(), 1);
        RenderSvc.gameState = [] { return int(GS_BATTLE); };
        KUV2_UseWorldObjects();
    }

    // The frame as a PPM file of that name in the folder KUV_LANDFRAMES_KEEP names, if it names one.
    static void KeepFrame(const std::vector<uint8_t>& frame, const std::string& file) {
        const char* keep = std::getenv("KUV_LANDFRAMES_KEEP");
        if (keep == nullptr) {
            return;
        }
        std::ofstream f(fs::path(keep) / file, std::ios::binary);
        f << "P6\n" << kW << " " << kH << "\n255\n";
        f.write(reinterpret_cast<const char*>(frame.data()), std::streamsize(frame.size()));
    }
};

TEST_P(LandFrames, ThreeCamerasMatchTheGoldenPictures) {
    const std::string name = GetParam();
    ManualClock clock(1000);
    GameState = name.rfind("Sng", 0) == 0 ? GS_CAMPAIGN : GS_BATTLE;
    SetMissionFileName(name.c_str());
    // as the demo states start: a mission's random choices (its sun's elevation) from the fixed seed
    InitRandom(1);
    ASSERT_EQ(GamePlayLoading(), 1);
    // the frame of the battle state: no gun in hand
    RenderSvc.gameState = [] { return int(GS_BATTLE); };
    KUV2_ObjectPasses =
        FrameObjectPasses{.Prepare = nullptr, .ShowOpaque = nullptr, .ShowTranslucent = nullptr};
    const bool update = std::getenv("KUV_GOLDEN_UPDATE") != nullptr;
    for (int i = 0; i < 3; i++) {
        const std::vector<uint8_t> frame = Shoot(kCameras[i]);
        ASSERT_EQ(frame.size(), size_t(kW) * kH * 3);
        const fs::path path = GoldenPath(name, i);
        if (update) {
            ASSERT_TRUE(Golden_Write(path, kW, kH, frame)) << path;
            continue;
        }
        std::vector<uint8_t> golden;
        ASSERT_TRUE(Golden_Read(path, kW, kH, golden))
            << "no golden picture " << path << ": run test_landframes with KUV_GOLDEN_UPDATE=1 to make it";
        double sum = 0;
        int differing = 0, firstX = -1, firstY = -1;
        for (size_t p = 0; p < frame.size(); p++) {
            const int d = std::abs(int(frame[p]) - int(golden[p]));
            sum += d;
            if (d != 0 && differing++ == 0) {
                firstX = int(p / 3) % kW;
                firstY = int(p / 3) / kW;
            }
        }
        const double mean = sum / double(frame.size());
#ifdef KUV_LANDFRAMES_MESA
        EXPECT_LE(mean, KUV_LANDFRAMES_TOLERANCE)
            << name << " camera " << i << ": mean difference per channel, " << differing
            << " bytes differ from (" << firstX << ", " << firstY << ") on";
#else
        EXPECT_EQ(differing, 0) << name << " camera " << i << ": first difference at (" << firstX << ", "
                                << firstY << "), mean per channel " << mean;
#endif
        KeepFrame(frame, name + "-" + std::to_string(i) + ".ppm");
    }
}

INSTANTIATE_TEST_SUITE_P(Every, LandFrames, ::testing::ValuesIn(SampleMissionNames()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

// ---- the teleport seen from afar

using TeleportFrames = LandFrames;

// A player told to go to the teleport finds it in the sky: in every mission with an exit, the open
// teleport hanging at its height, seen from the ground far off with the world's objects drawn, changes
// at least 48 pixels of the 160 x 120 frame against the same frame with the exit closed (on a 640 x 480
// screen a spot of 28 x 28).
TEST_P(TeleportFrames, TheOpenTeleportIsSeenFromAfar) {
    constexpr int kTeleportPixels = 48;
    const std::string name = GetParam();
    ManualClock clock(1000);
    ASSERT_NO_FATAL_FAILURE(LoadCampaignMissionWithObjects(name));
    Object* exit = Teleport_Exit();
    ASSERT_NE(exit, nullptr) << name;
    const TeleportCamera t = Teleport_Camera(*exit);
    // the camera's height over the ground in renderer units (half a unit)
    const Camera camera{t.x, t.y, float(TELEPORT_EYE / 2), t.heading, t.pitch};
    Teleport_Show(*exit, true);
    const std::vector<uint8_t> open = Shoot(camera);
    Teleport_Show(*exit, false);
    const std::vector<uint8_t> closed = Shoot(camera);
    ASSERT_EQ(open.size(), size_t(kW) * kH * 3);
    ASSERT_EQ(closed.size(), open.size());
    EXPECT_GE(Teleport_ChangedPixels(open, closed), kTeleportPixels)
        << name << ": the teleport seen from " << TELEPORT_DISTANCE << " units";
    KeepFrame(open, name + "-teleport.ppm");
}

INSTANTIATE_TEST_SUITE_P(Every, TeleportFrames, ::testing::ValuesIn(Teleport_Missions()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

// The same to a new player at the first campaign mission's start, every object of the mission in its
// place and the gun a step ahead of him, looking level the way his start turns him: the flare's box,
// projected by the view's projection (68 degrees high, as wide as the frame's aspect makes it), lies
// inside the frame, and most of its pixels differ from the frame with the exit shut.
class StartFrames : public LandFrames {};

TEST_F(StartFrames, TheOpenTeleportIsSeenFromTheFirstMissionsStart) {
    constexpr double kTanUp = 0.6745085168; // tan 34 degrees
    ManualClock clock(1000);
    const std::string mission = Teleport_FirstCampaignMission();
    ASSERT_FALSE(mission.empty()) << "the campaign list names no mission";
    ASSERT_NO_FATAL_FAILURE(LoadCampaignMissionWithObjects(mission));
    Object* exit = Teleport_Exit();
    ASSERT_NE(exit, nullptr) << mission;
    ASSERT_GT(BirthPointCount, 0) << mission << " places no hero";
    const TeleportView v = Teleport_StartView();
    const int32_t ground = int32_t(LandCode(int(v.x), int(v.y))) * HEIGHT_CODE_STEP;
    const Camera camera{int(v.x), int(v.y), float((v.z - ground / 65536.0) / 2), v.heading, 0};
    Teleport_Show(*exit, true);
    const std::vector<uint8_t> open = Shoot(camera);
    Teleport_Show(*exit, false);
    const std::vector<uint8_t> closed = Shoot(camera);
    ASSERT_EQ(open.size(), size_t(kW) * kH * 3);
    ASSERT_EQ(closed.size(), open.size());
    const TeleportBox box = Teleport_FlareBox(*exit, v, kW, kH, kTanUp * kW / kH, kTanUp);
    Teleport_ExpectFlareShown(open, closed, kW, kH, box, mission);
    KeepFrame(open, mission + "-start.ppm");
}

} // namespace
