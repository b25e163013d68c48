// The screen's routines the colour modules call: the view buffer, the video mode's palette and
// the frame's flash colour. Placeholders until the screen, video-mode and frame modules exist.
#include "render/screen.h"

#include <algorithm>

uint8_t* ViewBuf = nullptr;
Palette V_LastPal;
BlendColor ScreenBlend{};
int HeroExitState = 0;

// Placeholder: the real routine also hands the palette to the mode's set-palette operation.
void V_SetPal(const Palette& palette) {
    V_LastPal = palette;
}

void V_SetBlackPal() {
    Palette black{};
    black[255] = RGB{255, 255, 255};
    V_SetPal(black);
}

// Placeholder: the real routine belongs to the frame and is applied when the frame ends.
void zGL_BlendScreen(int r, int g, int b, int a) {
    auto store = [](int v) { return uint8_t(std::clamp(v, 0, 255)); };
    ScreenBlend = BlendColor{store(r), store(g), store(b), store(a)};
}
