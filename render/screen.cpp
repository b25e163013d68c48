// The screen set-up of the Windows builds: InitScr, SetVideoMode and the view window for the
// video-mode table's modes; the shared record and tables are render/shared/view.cpp's.
#include "render/2d/screen.h"

#include "base/error.h"
#include "render/picsettings.h"
#include "world/core/camera.h"

#include <algorithm>

BlendColor ScreenBlend{};

namespace {

constexpr std::array<int, WIN_SCALE_MAX + 1> kScaleTenths = {4, 5, 6, 7, 8, 9, 10};

// Tells SetVideoMode why a mode could not be used.
enum class ModeTry { Ok, NoMemory, NoStart };

ModeTry TryMode(int mode) {
    int w = 0, h = 0, size = 0;
    V_GetVideoModeInfo(mode, &w, &h, &size);
    // The row and column tables bound the screen; a larger mode is treated as one that cannot start.
    if (w <= 0 || h <= 0 || w > SCR_COLUMNS_MAX || h > SCR_ROWS_MAX || size < w * h) {
        return ModeTry::NoStart;
    }
    Scr.width = w;
    Scr.height = h;
    Scr.pixels = w * h;
    Scr.scrBufSize = size;
    Scr.viewBufSize = 2 * Scr.pixels;
    if (!AllocMemory_VideoBuffers(Scr.viewBufSize, Scr.scrBufSize)) {
        return ModeTry::NoMemory;
    }
    Scr.mode = mode;
    for (int i = 0; i < h; i++) {
        ScrRowOffset[size_t(i)] = i * w;
    }
    ReComputeCamWin();
    const Palette palette = V_LastPal;
    if (!V_SetVideoMode(mode)) {
        return ModeTry::NoStart;
    }
    V_SetPal(palette);
    if (Scr_SetMsgWindow != nullptr) {
        Scr_SetMsgWindow(0, 0, Scr.viewWidth, Scr.viewHeight, -1);
    }
    return ModeTry::Ok;
}

} // namespace

int InitScr(int mode) {
    Scr = ScrRecord{};
    FreeMemory_VideoBuffers();
    for (int i = 0; i < 256; i++) {
        V_LastPal[size_t(i)] = RGB{uint8_t(i), uint8_t(i), uint8_t(i)};
        CodeHeight[size_t(i)] = i * 15729;
    }
    Scr.mode = -1;
    Scr.winScale = std::clamp(GraphicsCfg.WinScale, 0, WIN_SCALE_MAX);
    ScalerLevel = -1;
    ResetCam();
    return SetVideoMode(mode);
}

int SetVideoMode(int mode) {
    if (mode < 0 || mode >= V_GetNVideoModes()) {
        mode = 1;
    }
    if (mode == Scr.mode) {
        return mode;
    }
    for (;;) {
        const ModeTry result = TryMode(mode);
        if (result == ModeTry::Ok) {
            return mode;
        }
        if (mode != 1) {
            mode = 1;
            continue;
        }
        // Mode 1 is the last resort: when it cannot be used either, stop rather than retry forever.
        Scr.mode = -1;
        V_TextMode();
        if (result == ModeTry::NoMemory) {
            NoMemoryERROR("screen bufs");
        }
        ERROR("Can't set video mode %i", mode);
    }
}

int SetWinScale(int scale) {
    Scr.winScale = std::clamp(scale, 0, WIN_SCALE_MAX);
    GraphicsCfg.WinScale = Scr.winScale;
    ReComputeCamWin();
    return Scr.winScale;
}

int ChangeWinScale(int direction) {
    const int scale = std::clamp(Scr.winScale + (direction < 0 ? -1 : 1), 0, WIN_SCALE_MAX);
    if (scale != Scr.winScale) {
        SetWinScale(scale);
        if (WaterLevel >= 0) {
            RecomputeScalerIfNeed(CamUnderWater);
        }
    }
    return Scr.winScale;
}

void ReComputeCamWin() {
    if (Scr.width <= 0 || Scr.height <= 0 || ViewBuf == nullptr) {
        return;
    }
    const int f = kScaleTenths[size_t(std::clamp(Scr.winScale, 0, WIN_SCALE_MAX))];
    Scr.viewWidth = (Scr.width * f / 10) & ~7;
    Scr.viewHeight = (Scr.height * f / 10) & ~1;
    Scr.viewLeft = ((Scr.width - Scr.viewWidth) / 2) & ~3;
    Scr.viewTop = (Scr.height - Scr.viewHeight) / 2;
    View_FillRows();
    View_Recompute((90 * 4096 + 180) / 360);
}

// The real routine belongs to the frame and is applied when the frame ends.
void zGL_BlendScreen(int r, int g, int b, int a) {
    auto store = [](int v) { return uint8_t(std::clamp(v, 0, 255)); };
    ScreenBlend = BlendColor{store(r), store(g), store(b), store(a)};
}
