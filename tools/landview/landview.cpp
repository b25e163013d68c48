// landview's loading, view set-up, drawing and PNG output.
#include "tools/landview/landview.h"

#include "base/files.h"
#include "base/gamestate.h"
#include "render/2d/modetable.h"
#include "render/shared/coders.h"
#include "render/shared/mispal.h"
#include "render/shared/view.h"
#include "shell/shared/gameloop.h"
#include "shell/shared/library.h"
#include "shell/shared/mission.h"
#include "shell/shared/services.h"
#include "softrender/softcoders.h"
#include "softrender/softland.h"
#include "softrender/softscreen.h"
#include "tools/pngfile/pngfile.h"
#include "world/core/camera.h"
#include "world/core/environ.h"
#include "world/core/land.h"
#include "world/core/light.h"
#include "world/rendslots.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Loads a mission through the game's own loading steps, places a camera over its land, draws the
// land with a software renderer and saves the view as a PNG. The calls go in that order:
// LandView_SetView needs the loaded heights and water level, and LandView_Draw needs the buffers
// and view tables it prepares. Drawing and saving share ViewRow, whose rows hold two bytes a
// pixel, colour then depth.
constexpr int32_t kUnit = 65536;
constexpr uint8_t kBackgroundColour = 16; // the atmosphere's fog colour, at the farthest depth
std::array<uint8_t, LAND_CELLS> g_flatLight{};

// Kuv's loading slots, as far as the landscape needs them: the mission palette and the ramps, the
// block maxima, and a uniformly lit land's one light code everywhere.
void BeginLoading(int kind) {
    // A negative kind builds nothing; the palette is built for every other kind, the ramps for
    // kind 0 only.
    if (kind < 0) {
        return;
    }
    BuildMissionPalette();
    if (kind == 0) {
        Build_GCoderFast();
    }
}

void LandReady() {
    Soft_BuildBlockMax();
}

void StaticLightReady() {
    // A negative LightFlatCode means the light varies, and the computed LightMap is used. The flat
    // array is static because LandLightMap keeps pointing at it after the return.
    if (LightFlatCode >= 0) {
        g_flatLight.fill(uint8_t(LightFlatCode));
        LandLightMap = g_flatLight.data();
    } else {
        LandLightMap = LightMap.data();
    }
}

} // namespace

void LandView_Load(const std::string& mission) {
    V_Window = VideoWindow{640, 480, 16};
    V_AddWindowMode("");
    V_SetVideoMode(1);
    FS_Init();
    LibPrepareToWork();
    Services_Start();
    RendFuncs.BeginLoading = BeginLoading;
    RendFuncs.LandReady = LandReady;
    RendFuncs.StaticLightReady = StaticLightReady;
    // The menus' loading first, as the game reaches a mission: it builds what missions reuse.
    GameState = GS_MENUS;
    StaticScreenLoading();
    // rfind with position 0 tests only the start of the name: "Sng" there selects the campaign.
    GameState = mission.rfind("Sng", 0) == 0 ? GS_CAMPAIGN : GS_BATTLE;
    SetMissionFileName(mission.c_str());
    for (const MissionLoadStep& step : MissionLoadSteps()) {
        step.Run();
    }
    Land_BuildRecip();
}

int LandView_SetView(int width, int height, const LandViewCamera& camera) {
    // Returns 0 before the screen record is touched; the width must also be a multiple of 8.
    if (width < 8 || height < 2 || width > SCR_COLUMNS_MAX || height > SCR_ROWS_MAX || width % 8 != 0) {
        return 0;
    }
    Scr = ScrRecord{};
    Scr.width = Scr.viewWidth = width;
    Scr.height = Scr.viewHeight = height;
    Scr.pixels = width * height;
    if (!AllocMemory_VideoBuffers(2 * Scr.pixels, Scr.pixels)) {
        return 0;
    }
    for (int i = 0; i < 256; i++) {
        CodeHeight[size_t(i)] = i * HEIGHT_CODE_STEP;
    }
    ResetCam();
    View_FillRows();
    View_Recompute(SOFT_VIEW_ANGLE);
    // World units become 16.16 fixed point: 1.5 turns into 98304.
    const int32_t x = int32_t(std::lround(camera.x * kUnit)), y = int32_t(std::lround(camera.y * kUnit));
    int32_t z = int32_t(std::lround(camera.z * kUnit));
    // A negative z asks for an automatic height, 10 units above the land or the water, whichever
    // is higher.
    if (camera.z < 0) {
        z = std::max(LandHeightAt(x, y), WaterLevel) + 10 * kUnit;
    }
    // A negative WaterLevel never counts as under water.
    CamUnderWater = WaterLevel >= 0 && z < WaterLevel ? 1 : 0;
    // The mask wraps the heading into one turn of 4096: -1 becomes 4095. The pitch goes in
    // unwrapped.
    SetCamPos(x, y, z, camera.heading & 4095, camera.pitch);
    RecomputeScalerIfNeed(CamUnderWater);
    return 1;
}

double LandView_Draw(int detail, int frames) {
    SetLandRenderer(detail);
    double ms = 0;
    for (int f = 0; f < frames; f++) {
        for (int r = 0; r < Scr.viewHeight; r++) {
            for (int c = 0; c < Scr.viewWidth; c++) {
                // Every frame starts from the background at depth 255, so nothing of the frame
                // before remains.
                ViewRow[size_t(r)][2 * c] = kBackgroundColour;
                ViewRow[size_t(r)][2 * c + 1] = 255;
            }
        }
        const auto t0 = std::chrono::steady_clock::now();
        LandRenderer();
        // Overwritten each time, so the result is the last frame's time alone, without the
        // clearing; with no frames it is 0.
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    return ms;
}

int LandView_WritePng(const std::string& path) {
    const int w = Scr.viewWidth, h = Scr.viewHeight;
    const Palette& palette = MissionPalette();
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(h) * 3 * size_t(w));
    for (int r = 0; r < h; r++) {
        for (int c = 0; c < w; c++) {
            // Only the even byte, the colour index, is looked up; the depth byte is left out.
            const RGB& p = palette[ViewRow[size_t(r)][2 * c]];
            rgb.insert(rgb.end(), {p.R, p.G, p.B});
        }
    }
    return Png_WriteRgb(path, rgb, w, h);
}
