// Palette effects of the Windows builds: the palette handed to the video mode, the state word, the
// frame's flash tint and the fades.
#include "render/2d/paleffects.h"

#include "base/timerwin.h"
#include "platform/sys/clock.h"
#include "render/2d/rendsvc.h"
#include "render/2d/screen.h"

#include <algorithm>

uint32_t PaletteState = 0;

namespace {

constexpr RGB kBonus1Color{204, 246, 228};
constexpr RGB kBonus2Color{235, 255, 255};
constexpr RGB kPainColor{255, 20, 10};
constexpr int kMaxPainShown = 28; // the pain field of the state word holds at most 28

uint32_t g_changedMark = 0;

void ClearFlashes() {
    EndPaletteEffects();
    g_changedMark = PALSTATE_CHANGED;
}

uint32_t Field(int value, int shift) {
    return (uint32_t(value) & 31u) << shift;
}

// Lays one layer of colour c and opacity a over the colour and opacity composed so far.
void Compose(int (&C)[3], int& A, RGB c, int level) {
    if (level == 0) {
        return;
    }
    const int a = 8 * level;
    const int A2 = 256 - (256 - A) * (256 - a) / 256;
    const int comp[3] = {c.R, c.G, c.B};
    for (int k = 0; k < 3; k++) {
        C[k] = A2 == 0 ? 0 : ((C[k] * A * (256 - a)) / 65536 + comp[k] * a / 256) * 256 / A2;
    }
    A = A2;
}

} // namespace

// The tint outlives the flashes unless it goes with them: every picture presented before the next
// registered frame (the briefing, the loading screens, the menus) would be laid under it.
void EndPaletteEffects() {
    PalFlash = PalFlashState{};
    zGL_BlendScreen(0, 0, 0, 0);
}

void SetNewPalette(const Palette& palette) {
    CurrentPalette = palette;
    V_SetPal(CurrentPalette);
    ClearFlashes();
}

void ForceReSetPalette() {
    V_SetPal(CurrentPalette);
    ClearFlashes();
}

void RegisterPalette(int dead, int underWater, int skyFade) {
    PalFlashState& s = PalFlash;
    // the hero who is leaving the mission feels no pain
    PalFlash_Step(CurrentTick(), dead, dead ? 0 : RenderSvc.exitState() != 0);

    const int pain = std::min(s.pain, kMaxPainShown);
    const int seqLevel = PalFlash_SequenceLevel();
    PaletteState = (dead ? 1u : 0u) | (underWater ? 2u : 0u) | Field(pain, 2) | Field(s.bonus1, 7) |
                   Field(s.bonus2, 12) | Field(skyFade, 17) | Field(seqLevel, 22) |
                   ((uint32_t(s.seqIndex) & 7u) << 27) | g_changedMark;
    g_changedMark = 0;

    int C[3] = {0, 0, 0};
    int A = 0;
    Compose(C, A, kBonus1Color, s.bonus1);
    Compose(C, A, kBonus2Color, s.bonus2);
    Compose(C, A, s.seqIndex >= 0 ? FlashSequence[s.seqIndex].color : RGB{}, seqLevel);
    Compose(C, A, kPainColor, pain);
    zGL_BlendScreen(C[0], C[1], C[2], A);
}

static Palette Scaled(const Palette& palette, int n) {
    Palette out;
    for (int i = 0; i < 256; i++) {
        const RGB c = palette[i];
        out[i] =
            RGB{uint8_t((n * c.R + 16) / 32), uint8_t((n * c.G + 16) / 32), uint8_t((n * c.B + 16) / 32)};
    }
    return out;
}

void FadePalUp(const Palette& palette, int delay) {
    if (delay <= 0) {
        V_SetPal(palette);
        return;
    }
    for (int i = 1; i <= 32; i++) {
        Sys_Sleep(uint32_t(delay));
        V_SetPal(Scaled(palette, i));
    }
}

void FadePalDown(int delay) {
    if (delay <= 0) {
        V_SetBlackPal();
        return;
    }
    const Palette last = V_LastPal;
    for (int n = 32; n >= 0; n--) {
        V_SetPal(Scaled(last, n));
        Sys_Sleep(uint32_t(delay));
    }
}
