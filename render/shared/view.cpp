// The screen record, the buffers, the view window's rows and geometry tables, the registered pitch,
// the water floor and the camera position: the part of the screen both renderers share.
#include "render/shared/view.h"

#include "common/angles.h"
#include "common/fixed.h"
#include "world/core/camera.h"
#include "world/hero/arms.h"

#include <algorithm>
#include <memory>
#include <new>

// Holds the screen state and turns the window's size, view angle and pitch into lookup tables for
// drawing. Once the buffers and sizes are set, View_FillRows lays out the rows and View_Recompute
// builds the angle and depth tables, ending with the pitch's own tables. After that SetCamPos
// moves the camera and rebuilds only what a changed pitch affects, while RecomputeScalerIfNeed
// edits HeightScale in place as the water level changes. CodeHeight must be filled before
// View_Recompute, since the height tables are products of it.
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
void (*Scr_SetMsgWindow)(int x, int y, int width, int height, int lines) = nullptr;
void (*Scr_SetListener)(int32_t x, int32_t y, int32_t z, int32_t heading) = nullptr;

namespace {

std::unique_ptr<uint8_t[]> g_view;
std::unique_ptr<uint8_t[]> g_screen;

// No pitch is ever registered as this: the window's tables are always registered again.
constexpr int32_t kNoPitch = INT32_MIN;

int32_t HalfTan(int angle) {
    return Tan(angle / 2);
}

// Columns are evenly spaced in tangent, not in angle, and the right half mirrors the left with the
// sign turned. At width 320 the ratio runs from 319/319 of the half tangent at column 0 to 1/319
// at column 159.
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
        // A 300-row view that spans 3.0 units at this depth gives 100.0 pixels per unit. The
        // divisor is kept at 1 or more and the result is capped to fit 32 bits.
        const int64_t ppu = (int64_t(Scr.viewHeight) << 32) / std::max(DepthUp[size_t(d)], 1);
        DepthPixPerUnit[size_t(d)] = int32_t(std::min<int64_t>(ppu, INT32_MAX));
        for (int k = 0; k < 256; k++) {
            const int64_t p = int64_t(CodeHeight[size_t(k)]) * DepthPixPerUnit[size_t(d)];
            HeightScale[size_t(d)][size_t(k)] = int32_t(((p >> 16) + 2) / 4);
        }
    }
}

// The same quarter scale as HeightScale (shift 16, then 2 more), but rounded down instead of to
// nearest.
int32_t FloorScale(int code, int d) {
    return int32_t((int64_t(CodeHeight[size_t(code)]) * DepthPixPerUnit[size_t(d)]) >> 18);
}

} // namespace

// Both buffers are obtained, zeroed, or neither is: 1 on success, 0 with both pointers null
// otherwise. The old blocks go first, so ViewRow must be filled again by View_FillRows before it
// is used.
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

int GetWinScale() {
    return Scr.winScale;
}

void View_FillRows() {
    for (int i = 0; i < Scr.viewHeight; i++) {
        ViewRow[size_t(i)] = ViewBuf + size_t(2 * Scr.viewWidth) * size_t(i);
        ViewRowOffset[size_t(i)] = Scr.viewTop * Scr.width + Scr.viewLeft + i * Scr.width;
    }
    Scr.viewBytes = Scr.viewWidth * 2 * Scr.viewHeight;
}

void View_Recompute(int32_t hAngle) {
    Scr.hAngle = hAngle;
    // The whole screen counts as 4:3 whatever its pixel counts, so a full-screen window with a
    // half tangent of 1.0 gets 0.75 vertically.
    const int32_t tv = FixDiv(FixMul(HalfTan(Scr.hAngle), FixDiv(3 * Scr.viewHeight, Scr.height)),
                              FixDiv(4 * Scr.viewWidth, Scr.width));
    Scr.vAngle = 2 * AtanRatio(tv);
    ComputeColumnAngles();
    // The spreads and depth tables come before the pitch is registered again: the row angles and
    // the camera's view tops are computed from them. A pitch not set yet is registered too, so that
    // nothing of the previous window stays in the tables.
    Scr.hSpread = 2 * HalfTan(Scr.hAngle);
    Scr.vSpread = 2 * HalfTan(Scr.vAngle);
    ComputeDepthTables();
    const int32_t pitch = Scr.camPitch;
    Scr.camPitch = kNoPitch;
    RegisterCamVAngle(pitch);
    Scr.widthCopy = Scr.width;
    Scr.heightCopy = Scr.height;
    Scr.zero1 = Scr.zero2 = 0;
    // ComputeDepthTables has just rewritten HeightScale without a water floor, and -1 records
    // that, so the next RecomputeScalerIfNeed lays the floor again.
    ScalerLevel = -1;
    // 640 x 480 gives 100 and stays 0; 320 x 400 gives 166 and sets 1.
    Scr.tall = (400 * Scr.height / (3 * Scr.width)) > 140 ? 1 : 0;
    RecomputeArmVisualities(Scr.viewWidth, Scr.viewHeight, Scr.width, Scr.height);
}

void ComputeWinRowAngles() {
    // SetCamPos can register a pitch before any window has a height; the division below needs one.
    if (Scr.viewHeight <= 0) {
        return;
    }
    // The 8 extra fraction bits keep the step's rounding from adding up down the rows: a spread of
    // 98304 over 400 rows would otherwise lose about 304 by the bottom.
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

// Codes up to the water level are flattened to the height of the code 50 below it, or of code 0.
// At level 120, codes 0 to 120 all take code 70's height. Level -1 means no floor: no water, or
// the camera is under it.
void RecomputeScalerIfNeed(int underWater) {
    int level = -1;
    if (WaterLevel >= 0 && !underWater) {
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
    // A fallen level uncovers codes that need their own heights back. From 120 to 100 these are
    // 101 to 121, the last because the step at the end had changed it too.
    if (level < ScalerLevel) {
        const int last = std::min(ScalerLevel + 1, 255);
        for (int d = 0; d < SCALER_DEPTHS; d++) {
            for (int k = level + 1; k <= last; k++) {
                HeightScale[size_t(d)][size_t(k)] = FloorScale(k, d);
            }
        }
    }
    ScalerLevel = level;
    // The first code above the water borrows the next one's height. This comes after the
    // restoring, as code level + 2 may have been part of the old floor.
    if (level >= 0 && level < 254) {
        for (int d = 0; d < SCALER_DEPTHS; d++) {
            HeightScale[size_t(d)][size_t(level + 1)] = HeightScale[size_t(d)][size_t(level + 2)];
        }
    }
}

void ResetCam() {
    Scr.camX = Scr.camY = Scr.camZ = Scr.camHeading = -1;
    // 4096 is a full turn, so it differs from pitch 0 in RegisterCamVAngle's test and a first
    // pitch of 0 still builds the tables.
    Scr.camPitch = 4096;
}

void SetCamPos(int32_t x, int32_t y, int32_t z, int32_t heading, int32_t pitch) {
    Scr.camX = x;
    Scr.camY = y;
    Scr.camZ = z;
    Scr.camHeading = heading;
    RegisterCamVAngle(pitch);
    if (Scr_SetListener != nullptr) {
        Scr_SetListener(x, y, z, heading);
    }
}
