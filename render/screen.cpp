// The screen (placeholders until the screen, video-mode and frame modules land): every mode
// is granted, palettes are only stored, the flash colour only kept.
#include "render/screen.h"

#include <algorithm>

uint8_t* ViewBuf = nullptr;
Palette V_LastPal;
BlendColor ScreenBlend{};
int HeroExitState = 0;

namespace {
int g_mode = -1;
}

int InitScr(int mode) { return SetVideoMode(mode); }

int SetVideoMode(int mode) {
    g_mode = mode;
    return g_mode;
}

int GetCurrentVideoMode() { return g_mode; }

// The real routine also hands the palette to the mode's set-palette operation.
void V_SetPal(const Palette& palette) { V_LastPal = palette; }

void V_SetBlackPal() {
    Palette black{};
    black[255] = RGB{255, 255, 255};
    V_SetPal(black);
}

// The real routine belongs to the frame and is applied when the frame ends.
void zGL_BlendScreen(int r, int g, int b, int a) {
    auto store = [](int v) { return uint8_t(std::clamp(v, 0, 255)); };
    ScreenBlend = BlendColor{store(r), store(g), store(b), store(a)};
}
