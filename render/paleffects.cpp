// Palette effects: the current palette, pain and bonus flashes, the flash sequence, mixing and fades.
#include "render/paleffects.h"

#include "common/angles.h"
#include "platform/sys/clock.h"
#include "render/screen.h"
#include "render/services.h"
#include "shell/base/timerwin.h"

#include <algorithm>

PalFlashState PalFlash;
uint32_t PaletteState = 0;
Palette CurrentPalette;

namespace {

using LevelRoutine = int (*)(int t, int duration, int amplitude);
// In the order of LevelFunc.
constexpr LevelRoutine kLevelRoutines[] = {lSin, lConst, lInvSin};
static_assert(std::size(kLevelRoutines) == size_t(LevelFunc::Count));

constexpr RGB kBonus1Color{204, 246, 228};
constexpr RGB kBonus2Color{235, 255, 255};
constexpr RGB kPainColor{255, 20, 10};
constexpr int kMaxPainShown = 28; // the pain field of the state word holds at most 28

uint32_t g_changedMark = 0;

void ClearFlashes() {
    PalFlash = PalFlashState{};
    g_changedMark = PALSTATE_CHANGED;
}

void StopSequence() {
    PalFlash.seqIndex = -1;
    PalFlash.seqStamp = 1;
}

int Decay(int level, uint32_t stamp, uint32_t now, int rate) {
    if (level <= 0 || stamp == 0) {
        return level;
    }
    const int64_t elapsed = std::max<int64_t>(0, int64_t(now) - int64_t(stamp));
    return int(std::max<int64_t>(0, level - rate * elapsed));
}

void StepSequence(uint32_t now) {
    PalFlashState& s = PalFlash;
    if (s.seqIndex < 0) {
        return;
    }
    if (s.seqStamp != 0 && now >= s.seqStamp) {
        s.seqElapsed += int(now - s.seqStamp);
        while (s.seqElapsed >= FlashSequence[s.seqIndex].duration) {
            s.seqElapsed -= FlashSequence[s.seqIndex].duration;
            s.seqIndex++;
            if (s.seqIndex >= FLASH_STEPS) {
                StopSequence();
                return;
            }
            if (FlashSequence[s.seqIndex].restart) {
                s.seqElapsed = 0;
            }
        }
    }
    s.seqStamp = now;
}

int SequenceLevel() {
    if (PalFlash.seqIndex < 0) {
        return 0;
    }
    const FlashStep& step = FlashSequence[PalFlash.seqIndex];
    const int level = kLevelRoutines[int(step.level)](PalFlash.seqElapsed, step.duration, step.amplitude);
    return std::max(0, level);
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

const std::array<FlashStep, FLASH_STEPS> FlashSequence = {{
    {0, 7, 28, {255, 255, 255}, LevelFunc::Sin},
    {1, 1, 28, {255, 255, 255}, LevelFunc::Const},
    {0, 4, 28, {255, 255, 255}, LevelFunc::InvSin},
    {0, 4, 25, {0, 0, 0}, LevelFunc::Sin},
    {0, 68, 26, {0, 0, 0}, LevelFunc::Const},
    {0, 25, 25, {0, 0, 0}, LevelFunc::InvSin},
}};

int lSin(int t, int duration, int amplitude) {
    // A one-tick step has no rise: it stands at full strength (the formula would divide by 0).
    if (duration <= 1) {
        return amplitude;
    }
    const int index = (t * 1024 + (duration - 1) / 2) / (duration - 1);
    return int((int64_t(SinTab[index & ANGLE_MASK]) * amplitude + 32768) >> 16);
}

int lConst(int, int, int amplitude) {
    return amplitude;
}

int lInvSin(int t, int duration, int amplitude) {
    return amplitude - lSin(t, duration, amplitude);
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

void RegisterPalette_Pain(int strength) {
    if (strength <= 0) {
        return;
    }
    const int p = strength + 25;
    if (PalFlash.pain < p) {
        PalFlash.pain = p;
        PalFlash.painStamp = 0;
    }
}

void RegisterPalette_Bonus(int flags) {
    if (flags & 1) {
        PalFlash.bonus1 = 16;
        PalFlash.bonus1Stamp = 0;
    }
    if (flags & 2) {
        PalFlash.bonus2 = 22;
        PalFlash.bonus2Stamp = 0;
    }
}

void RegisterPalette_Blind(int) {}

void RegisterPalette(int dead, int underWater, int skyFade) {
    PalFlashState& s = PalFlash;
    const uint32_t now = CurrentTick();
    if (dead) {
        s.pain = s.bonus1 = s.bonus2 = 0;
        StopSequence();
    } else if (RenderSvc.exitState() != 0) { // the hero is leaving: no pain
        s.pain = 0;
        StopSequence();
    }
    s.pain = Decay(s.pain, s.painStamp, now, s.pain > 28 ? 2 : 1);
    s.bonus1 = Decay(s.bonus1, s.bonus1Stamp, now, 4);
    s.bonus2 = Decay(s.bonus2, s.bonus2Stamp, now, 2);
    s.painStamp = s.bonus1Stamp = s.bonus2Stamp = now;
    StepSequence(now);

    const int pain = std::min(s.pain, kMaxPainShown);
    const int seqLevel = SequenceLevel();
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

void BuildMixPalette(Palette& dst, const Palette& src, const Palette& target, int a) {
    for (int i = 1; i <= 254; i++) {
        const RGB s = src[i];
        const RGB t = target[i];
        dst[i] = RGB{uint8_t(s.R + (t.R - s.R) * a / 32), uint8_t(s.G + (t.G - s.G) * a / 32),
                     uint8_t(s.B + (t.B - s.B) * a / 32)};
    }
    dst[0] = RGB{0, 0, 0};
    dst[255] = RGB{255, 255, 255};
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
