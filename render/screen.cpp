// The screen record, the buffers, the view window and its geometry tables, the camera position.
#include "render/screen.h"

#include "common/angles.h"
#include "common/fixed.h"
#include "render/picsettings.h"
#include "shell/base/error.h"
#include "world/camera.h"
#include "world/environ.h"

#include <algorithm>
#include <memory>
#include <new>

ScrRecord Scr{};
uint8_t* ScreenBuf = nullptr;
uint8_t* ViewBuf = nullptr;
std::array<uint8_t*, SCR_ROWS_MAX> ViewRow{};
std::array<int32_t, SCR_ROWS_MAX> ViewRowOffset{};
std::array<int32_t, SCR_ROWS_MAX> ScrRowOffset{};
std::array<int32_t, SCR_COLUMNS_MAX> ColumnAngle{};
std::array<int32_t, SCR_ROWS_MAX> RowAngle{};
std::array<int32_t, DEPTH_STEPS> DepthAlongEdge{}, DepthAcross{}, DepthUp{}, DepthPixPerUnit{};
std::array<std::array<int32_t, 256>, DEPTH_STEPS> HeightScale{};
int32_t ScalerLevel = -1;
std::array<int32_t, 256> CodeHeight{};
std::array<int32_t, DEPTH_STEPS> CamViewTop{};
BlendColor ScreenBlend{};
void (*Scr_SetMsgWindow)(int x, int y, int width, int height, int lines) = nullptr;

namespace {

std::unique_ptr<uint8_t[]> g_view;
std::unique_ptr<uint8_t[]> g_screen;

constexpr std::array<int, WIN_SCALE_MAX + 1> kScaleTenths = {4, 5, 6, 7, 8, 9, 10};

// Tells SetVideoMode why a mode could not be used.
enum class ModeTry { Ok, NoMemory, NoStart };

ModeTry TryMode(int mode) {
    int w = 0, h = 0, size = 0;
    V_GetVideoModeInfo(mode, w, h, size);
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

int32_t HalfTan(int angle) {
    return Tan(angle / 2);
}

void ComputeColumnAngles() {
    const int vw = Scr.viewWidth;
    const int64_t t = HalfTan(Scr.hAngle);
    for (int i = 0; i < vw / 2; i++) {
        const int32_t ratio = int32_t(t * (vw - 1 - 2 * i) / (vw - 1));
        ColumnAngle[size_t(i)] = AtanRatio(ratio);
        ColumnAngle[size_t(vw - 1 - i)] = -ColumnAngle[size_t(i)];
    }
}

void ComputeDepthTables() {
    for (int d = 0; d < DEPTH_STEPS; d++) {
        const int32_t dist = DepthStep[size_t(d)];
        DepthAlongEdge[size_t(d)] = FixDiv(dist, Cos(Scr.hAngle / 2));
        DepthAcross[size_t(d)] = FixMul(dist, Scr.hSpread);
        DepthUp[size_t(d)] = FixMul(dist, Scr.vSpread);
        const int64_t ppu = (int64_t(Scr.viewHeight) << 32) / std::max(DepthUp[size_t(d)], 1);
        DepthPixPerUnit[size_t(d)] = int32_t(std::min<int64_t>(ppu, INT32_MAX));
        for (int k = 0; k < 256; k++) {
            const int64_t p = int64_t(CodeHeight[size_t(k)]) * DepthPixPerUnit[size_t(d)];
            HeightScale[size_t(d)][size_t(k)] = int32_t(((p >> 16) + 2) / 4);
        }
    }
}

int32_t FloorScale(int code, int d) {
    return int32_t((int64_t(CodeHeight[size_t(code)]) * DepthPixPerUnit[size_t(d)]) >> 18);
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

int AllocMemory_VideoBuffers(int32_t viewBytes, int32_t screenBytes) {
    FreeMemory_VideoBuffers();
    if (viewBytes <= 0 || screenBytes <= 0) {
        return 0;
    }
    g_view.reset(new (std::nothrow) uint8_t[size_t(viewBytes)]());
    g_screen.reset(new (std::nothrow) uint8_t[size_t(screenBytes)]());
    if (!g_view || !g_screen) {
        FreeMemory_VideoBuffers();
        return 0;
    }
    ViewBuf = g_view.get();
    ScreenBuf = g_screen.get();
    return 1;
}

void FreeMemory_VideoBuffers() {
    g_view.reset();
    g_screen.reset();
    ViewBuf = nullptr;
    ScreenBuf = nullptr;
}

int GetVideoMode() {
    return Scr.mode;
}

int GetCurrentVideoMode() {
    return Scr.mode;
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

int GetWinScale() {
    return Scr.winScale;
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
        if (Tide.level >= 0) {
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
    for (int i = 0; i < Scr.viewHeight; i++) {
        ViewRow[size_t(i)] = ViewBuf + size_t(2 * Scr.viewWidth) * size_t(i);
        ViewRowOffset[size_t(i)] = Scr.viewTop * Scr.width + Scr.viewLeft + i * Scr.width;
    }
    Scr.viewBytes = Scr.viewWidth * 2 * Scr.viewHeight;
    Scr.hAngle = (90 * 4096 + 180) / 360;
    const int32_t tv = FixDiv(FixMul(HalfTan(Scr.hAngle), FixDiv(3 * Scr.viewHeight, Scr.height)),
                              FixDiv(4 * Scr.viewWidth, Scr.width));
    Scr.vAngle = 2 * AtanRatio(tv);
    ComputeColumnAngles();
    // The spreads and depth tables come before the pitch is registered again: the row angles and
    // the camera's view tops are computed from them.
    Scr.hSpread = 2 * HalfTan(Scr.hAngle);
    Scr.vSpread = 2 * HalfTan(Scr.vAngle);
    ComputeDepthTables();
    const int32_t pitch = Scr.camPitch;
    Scr.camPitch = 4096;
    if (pitch == 4096) {
        ComputeWinRowAngles();
    } else {
        RegisterCamVAngle(pitch);
    }
    Scr.widthCopy = Scr.width;
    Scr.heightCopy = Scr.height;
    Scr.zero1 = Scr.zero2 = 0;
    ScalerLevel = -1;
    Scr.tall = (400 * Scr.height / (3 * Scr.width)) > 140 ? 1 : 0;
}

void ComputeWinRowAngles() {
    if (Scr.viewHeight <= 0) {
        return;
    }
    int64_t t = (int64_t(Tan(Scr.camPitch)) + Scr.vSpread / 2) * 256;
    const int64_t step = int64_t(Scr.vSpread) * 256 / Scr.viewHeight;
    for (int i = 0; i < Scr.viewHeight; i++, t -= step) {
        const int64_t ratio = std::clamp<int64_t>(t / 256, -INT32_MAX, INT32_MAX);
        RowAngle[size_t(i)] = AtanRatio(int32_t(ratio));
    }
}

// The pitch's tables live with the view they are computed from; the camera hands its pitch here
// (through SetCamPos) and the view window registers it again whenever its geometry changes.
void RegisterCamVAngle(int32_t pitch) {
    if (pitch == Scr.camPitch) {
        return;
    }
    Scr.camPitch = pitch;
    for (int i = 0; i < DEPTH_STEPS; i++) {
        CamViewTop[size_t(i)] = FixMul(DepthStep[size_t(i)], Tan(pitch)) + DepthUp[size_t(i)] / 2;
    }
    ComputeWinRowAngles();
}

void RecomputeScalerIfNeed(int underWater) {
    int level = -1;
    if (Tide.level >= 0 && !underWater) {
        level = std::min(Tide.levelIndex, 255);
    }
    if (level == ScalerLevel) {
        return;
    }
    if (level >= 0) {
        const int64_t a = CodeHeight[size_t(std::max(level - 50, 0))];
        for (int d = 0; d < SCALER_DEPTHS; d++) {
            const int32_t floor = int32_t((a * DepthPixPerUnit[size_t(d)]) >> 18);
            std::fill_n(HeightScale[size_t(d)].begin(), level + 1, floor);
        }
    }
    if (level < ScalerLevel) {
        const int last = std::min(ScalerLevel + 1, 255);
        for (int d = 0; d < SCALER_DEPTHS; d++) {
            for (int k = level + 1; k <= last; k++) {
                HeightScale[size_t(d)][size_t(k)] = FloorScale(k, d);
            }
        }
    }
    ScalerLevel = level;
    if (level >= 0 && level < 254) {
        for (int d = 0; d < SCALER_DEPTHS; d++) {
            HeightScale[size_t(d)][size_t(level + 1)] = HeightScale[size_t(d)][size_t(level + 2)];
        }
    }
}

void ResetCam() {
    Scr.camX = Scr.camY = Scr.camZ = Scr.camHeading = -1;
    Scr.camPitch = 4096;
}

void SetCamPos(int32_t x, int32_t y, int32_t z, int32_t heading, int32_t pitch) {
    Scr.camX = x;
    Scr.camY = y;
    Scr.camZ = z;
    Scr.camHeading = heading;
    RegisterCamVAngle(pitch);
}

// The real routine belongs to the frame and is applied when the frame ends.
void zGL_BlendScreen(int r, int g, int b, int a) {
    auto store = [](int v) { return uint8_t(std::clamp(v, 0, 255)); };
    ScreenBlend = BlendColor{store(r), store(g), store(b), store(a)};
}
