// The screen set-up of the DOS builds: the buffers for a mode of the video-mode registry, the
// switch with its fall-back to mode 1, and the view window placed in the screen.
#include "softrender/softscreen.h"

#include "base/error.h"
#include "dos/videomodes.h"
#include "softrender/settings.h"
#include "softrender/softsvc.h"

#include <algorithm>

OverlayWindow OverlayWin{};

namespace {

// The mode every failure falls back to: plain VGA 320 x 200.
constexpr int kSafeMode = 1;

// Tells SetVideoMode why a mode could not be used.
enum class ModeTry { Ok, NoMemory, NoStart };

using PaletteBytes = std::array<uint8_t, PALETTE_BYTES>;

ModeTry TryMode(int mode, const PaletteBytes& palette) {
    int w = 0, h = 0, size = 0;
    V_GetVideoModeInfo(mode, &w, &h, &size);
    // The row and column tables bound the screen; a larger mode, or one whose buffer would not
    // hold its picture, is treated as one that cannot start.
    if (w <= 0 || h <= 0 || w > SCR_COLUMNS_MAX || h > SCR_ROWS_MAX || size < w * h) {
        return ModeTry::NoStart;
    }
    Scr.width = w;
    Scr.height = h;
    Scr.pixels = w * h;
    Scr.scrBufSize = size;
    Scr.viewBufSize = 2 * Scr.pixels; // enough for the largest window
    if (!AllocMemory_VideoBuffers(Scr.viewBufSize, Scr.scrBufSize)) {
        return ModeTry::NoMemory;
    }
    Scr.mode = mode;
    for (int i = 0; i < h; i++) {
        ScrRowOffset[size_t(i)] = i * w;
    }
    ReComputeCamWin();
    if (!V_SetVideoMode(mode)) {
        return ModeTry::NoStart;
    }
    V_SetPalBytes(palette);
    if (SoftMMX.AllocMMXBuffers != nullptr) {
        SoftMMX.AllocMMXBuffers(w, h);
    }
    if (Scr_SetMsgWindow != nullptr) {
        Scr_SetMsgWindow(0, 0, Scr.viewWidth, Scr.viewHeight, -1);
    }
    return ModeTry::Ok;
}

} // namespace

int InitScr(int mode) {
    Scr = ScrRecord{};
    FreeMemory_VideoBuffers();
    std::array<uint8_t, PALETTE_BYTES>& palette = V_LastPalette();
    for (int i = 0; i < 256; i++) {
        palette[size_t(3 * i)] = palette[size_t(3 * i + 1)] = palette[size_t(3 * i + 2)] = uint8_t(i);
        CodeHeight[size_t(i)] = i * 15729;
    }
    Scr.mode = -1;
    Scr.winScale = std::clamp(SoftGraphicsCfg.ScreenSize, 0, WIN_SCALE_MAX);
    ScalerLevel = -1;
    ResetCam();
    return SetVideoMode(mode);
}

int SetVideoMode(int mode) {
    if (mode < 0 || mode >= V_GetNVideoModes()) {
        mode = kSafeMode;
    }
    if (mode == Scr.mode) {
        return mode;
    }
    // The registry blacks the palette out when it sets a mode, and again when it goes back to the
    // mode it had after a refused one: the palette in force now is the one every try sets.
    const PaletteBytes palette = V_LastPalette();
    for (;;) {
        const ModeTry result = TryMode(mode, palette);
        if (result == ModeTry::Ok) {
            return mode;
        }
        if (mode != kSafeMode) {
            mode = kSafeMode;
            continue;
        }
        // Mode 1 is the last resort: when it cannot be used either, stop rather than retry forever.
        FreeMemory_VideoBuffers();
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
    SoftGraphicsCfg.ScreenSize = Scr.winScale;
    ReComputeCamWin();
    return Scr.winScale;
}

void ReComputeCamWin() {
    if (Scr.width <= 0 || Scr.height <= 0 || ViewBuf == nullptr) {
        return;
    }
    const int f = 4 + std::clamp(Scr.winScale, 0, WIN_SCALE_MAX);
    const int fullWidth = Scr.width * f / 10;
    Scr.viewWidth = fullWidth & ~7;
    Scr.viewHeight = (Scr.height * f / 10) & ~1;
    // The left edge comes from the width before its rounding, kept on a 4-pixel boundary so that
    // the packed view rows are written a word at a time.
    Scr.viewLeft = ((Scr.width - fullWidth) / 2) & ~3;
    Scr.viewTop = (Scr.height - Scr.viewHeight) / 2;
    View_FillRows();
    View_Recompute(SOFT_VIEW_ANGLE);
    OverlayWin = OverlayWindow{0, 0, Scr.width, Scr.height};
    if (SoftMMX.ResetColumnTable != nullptr) {
        SoftMMX.ResetColumnTable();
    }
}
