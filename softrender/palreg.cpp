// The frame's palette in the DOS builds: base palette, flash levels, altitude and the key that
// spares setting an unchanged palette; the DOS forms of the shared palette routines.
#include "softrender/palreg.h"

#include "base/timerwin.h"
#include "dos/videomodes.h"
#include "render/shared/palflash.h"
#include "softrender/softsvc.h"

#include <algorithm>
#include <span>

namespace {

constexpr RGB kBonusColor{204, 246, 228};
constexpr RGB kBlindColor{235, 255, 255};
constexpr RGB kPainColor{255, 20, 10};
constexpr int kMaxPainShown = 28;

VideoPalette Bytes(const Palette& palette) {
    return VideoPalette(reinterpret_cast<const uint8_t*>(palette.data()), PALETTE_BYTES);
}

uint32_t Field(int value, int shift) {
    return (uint32_t(value) & 31u) << shift;
}

int FieldLevel(uint32_t key, int shift) {
    return int((key >> shift) & 31u);
}

void Mix(Palette& p, RGB c, int level) {
    if (level != 0) {
        MixPaletteToColor(p, p, c.R, c.G, c.B, level);
    }
}

} // namespace

void RegisterPalette(int dead, int underWater, int altitude) {
    PalFlash_Step(CurrentTick(), dead, dead ? 0 : SoftSvc.heroStatus() != 0);
    const PalFlashState& s = PalFlash;
    const int seqLevel = PalFlash_SequenceLevel();
    const bool sequence = s.seqIndex >= 0 && seqLevel > 0;
    const uint32_t key = (dead ? 1u : 0u) | (underWater ? 2u : 0u) |
                         Field(std::min(s.pain, kMaxPainShown), 2) | Field(s.bonus1, 7) |
                         Field(s.bonus2, 12) | Field(altitude, 17) |
                         (sequence ? Field(seqLevel, 22) | (uint32_t(s.seqIndex) & 7u) << 27 : 0u);
    if (key == PaletteKey) {
        return;
    }
    static const Palette* const kBase[4] = {&BasePal.main, &BasePal.mainGrey, &BasePal.water,
                                            &BasePal.waterGrey};
    Palette p = *kBase[key & 3];
    Mix(p, BasePal.main[1], FieldLevel(key, 17));
    Mix(p, kBonusColor, FieldLevel(key, 7));
    Mix(p, kBlindColor, FieldLevel(key, 12));
    Mix(p, sequence ? FlashSequence[size_t(s.seqIndex)].color : RGB{}, FieldLevel(key, 22));
    Mix(p, kPainColor, FieldLevel(key, 2));
    V_SetPalBytes(Bytes(p));
    PaletteKey = key;
}

// The last frame of a mission stays on the screen through the unloading and the loading bars of
// the next one: with its flashes it would stay tinted until another palette is set.
void EndPaletteEffects() {
    if (PaletteKey != PALKEY_NONE) {
        ForceReSetPalette();
        return;
    }
    PalFlash = PalFlashState{};
}

void SetNewPalette(const Palette& palette) {
    CurrentPalette = palette;
    ForceReSetPalette();
}

// Another palette is on the screen: the flashes start afresh and the next frame registers its own.
void ForceReSetPalette() {
    V_SetPalBytes(Bytes(CurrentPalette));
    PalFlash = PalFlashState{};
    PaletteKey = PALKEY_NONE;
}
