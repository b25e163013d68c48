// sceneframe's loading, screen set-up, drawing and PNG output.
#include "tools/sceneframe/sceneframe.h"

#include "base/files.h"
#include "base/gamestate.h"
#include "base/timerwin.h"
#include "common/random.h"
#include "render/2d/modetable.h"
#include "render/frame.h"
#include "render/shared/mispal.h"
#include "render/shared/view.h"
#include "render/sprites.h"
#include "shell/shared/gameloop.h"
#include "shell/shared/library.h"
#include "shell/shared/mission.h"
#include "shell/shared/services.h"
#include "softrender/landmmx.h"
#include "softrender/picload.h"
#include "softrender/settings.h"
#include "softrender/slots.h"
#include "softrender/softland.h"
#include "softrender/softscreen.h"
#include "softrender/softsvc.h"
#include "softrender/worldview.h"
#include "tools/pngfile/pngfile.h"
#include "world/core/camera.h"
#include "world/core/camshow.h"
#include "world/core/drawlist.h"
#include "world/core/land.h"
#include "world/rendslots.h"
#include "world/worldsvc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int32_t kUnit = 65536;
int32_t g_steps = 0;
bool g_plain = false;

} // namespace

void SceneFrame_Load(bool plain, const std::string& mission) {
    g_plain = plain;
    V_Window = VideoWindow{SCENE_SCREEN_WIDTH, SCENE_SCREEN_HEIGHT, 16};
    V_AddWindowMode("");
    V_SetVideoMode(1);
    FS_Init();
    // The DOS builds read the plain picture library with their own picture loader.
    LibFileName = [] { return "KUV.LBR"; };
    LibPictureLoader = Soft_PicLoad;
    LibPrepareToWork();
    Services_Start();
    // the world's renderer slots as the DOS programs fill them over the shared ones (the automatic
    // aim's land ray cast among those); a still frame turns no view by a head tracker
    Soft_FillWorldSlots();
    SoftRenderServices svc{};
    svc.gameState = [] { return int(GameState); };
    svc.stepCounter = [] { return g_steps; };
    svc.libFindPicture = LibFindPicture;
    svc.libRead = LibRead;
    svc.libReadMore = LibReadMore;
    SoftRender_SetServices(&svc);
    const SoftBuild& build = plain ? SoftBuildPlain : SoftBuildMMX;
    if (build.StartUp() != 0) {
        std::exit(1);
    }
    Soft_InitRend(build);
    SoftGraphicsCfg = SoftGraphicsSettings{};
    GameState = GS_MENUS;
    StaticScreenLoading();
    GameState = mission.rfind("Sng", 0) == 0 ? GS_CAMPAIGN : GS_BATTLE;
    SetMissionFileName(mission.c_str());
    // The rain's particles and anything else drawn at random come out the same on every run.
    InitRandom(1);
    for (const MissionLoadStep& step : MissionLoadSteps()) {
        step.Run();
    }
}

void SceneFrame_SetView(int scale, int detail, const SceneFrameCamera& camera) {
    SceneFrame_SetScreen(SCENE_SCREEN_WIDTH, SCENE_SCREEN_HEIGHT, scale, detail, camera);
}

void SceneFrame_SetScreen(int width, int height, int scale, int detail, const SceneFrameCamera& camera) {
    Scr = ScrRecord{};
    Scr.mode = 0;
    Scr.winScale = std::clamp(scale, 0, WIN_SCALE_MAX);
    Scr.width = std::clamp(width, SCENE_SCREEN_MIN_WIDTH, SCENE_SCREEN_WIDTH) & ~7;
    Scr.height = std::clamp(height, SCENE_SCREEN_MIN_HEIGHT, SCENE_SCREEN_HEIGHT) & ~1;
    Scr.pixels = Scr.width * Scr.height;
    for (int i = 0; i < Scr.height; i++) {
        ScrRowOffset[size_t(i)] = i * Scr.width;
    }
    // The window is (4 + scale) tenths of the screen, its width a multiple of 8, centred.
    Scr.viewWidth = (Scr.width * (4 + Scr.winScale) / 10) & ~7;
    Scr.viewHeight = Scr.height * (4 + Scr.winScale) / 10;
    Scr.viewLeft = ((Scr.width - Scr.viewWidth) / 2) & ~3;
    Scr.viewTop = (Scr.height - Scr.viewHeight) / 2;
    if (!AllocMemory_VideoBuffers(2 * Scr.viewWidth * Scr.viewHeight, Scr.pixels)) {
        std::fprintf(stderr, "sceneframe: no memory for the screen\n");
        std::exit(1);
    }
    for (int i = 0; i < 256; i++) {
        CodeHeight[size_t(i)] = i * HEIGHT_CODE_STEP;
    }
    ResetCam();
    View_FillRows();
    View_Recompute(SOFT_VIEW_ANGLE);
    if (!g_plain) {
        Soft_AllocMMXBuffers(Scr.width, Scr.height);
    }
    LandDetail = std::clamp(detail, 0, LAND_DETAILS - 1);
    Soft_SetLandRenderer(LandDetail);
    const int32_t x = int32_t(std::lround(camera.x * kUnit)), y = int32_t(std::lround(camera.y * kUnit));
    int32_t z = int32_t(std::lround(camera.z * kUnit));
    if (camera.z < 0) {
        z = std::max(LandHeightAt(x, y), WaterLevel) + 3 * kUnit;
    }
    CamUnderWater = WaterLevel >= 0 && z < WaterLevel ? 1 : 0;
    SetCamPos(x, y, z, camera.heading & 4095, camera.pitch);
    RecomputeScalerIfNeed(CamUnderWater);
}

void SceneFrame_Draw(int32_t steps) {
    g_steps = steps;
    // The rain falls by the tick counter; a fixed one draws the same frame every time.
    TickCounter = uint32_t(steps) * 2;
    FrameCam = WorldCamera{Scr.camX, Scr.camY, Scr.camZ, Scr.camHeading, Scr.camPitch};
    RenderWorld(0);
}

std::vector<uint8_t> SceneFrame_Rgb() {
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(Scr.pixels) * 3);
    for (int i = 0; i < Scr.pixels; i++) {
        const RGB& c = MisPalette[ScreenBuf[i]];
        rgb.insert(rgb.end(), {c.R, c.G, c.B});
    }
    return rgb;
}

int SceneFrame_WritePng(const std::string& path, const std::vector<uint8_t>& rgb, int w, int h) {
    return Png_WriteRgb(path, rgb, w, h);
}

void SceneFrame_Done() {
    GamePlayUnloading();
    RendFuncs = RendSlots{};
    LibFileName = LibraryFName;
    LibPictureLoader = PicLoad;
    SoftRender_SetServices(nullptr);
    Soft_FreeMMXBuffers();
    FreeMemory_VideoBuffers();
    LibDoneWork();
    FS_Done();
}
