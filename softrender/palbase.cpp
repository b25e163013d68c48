// The base palettes of the DOS builds and the mixing they are made with: kept apart from the DOS
// forms of the shared palette routines, so that the renderer's own routines link beside either form.
#include "softrender/palreg.h"

#include "render/shared/palflash.h"
#include "softrender/softsvc.h"

#include <cstddef>

SoftBasePalettes BasePal;
uint32_t PaletteKey = PALKEY_NONE;

namespace {

// How far the grey palettes are mixed back toward the colours (of 32).
constexpr int kGreyMix = 26;

} // namespace

void MixPaletteToColor(Palette& dst, const Palette& src, int r, int g, int b, int level) {
    for (int i = 1; i <= 254; i++) {
        const RGB s = src[std::size_t(i)];
        dst[std::size_t(i)] =
            RGB{uint8_t(s.R + level * (r - s.R) / 32), uint8_t(s.G + level * (g - s.G) / 32),
                uint8_t(s.B + level * (b - s.B) / 32)};
    }
    dst[0] = RGB{0, 0, 0};
    dst[255] = RGB{255, 255, 255};
}

void Soft_EndLoading() {
    ConvertPaletteToBW(BasePal.main, BasePal.mainGrey);
    ConvertPaletteToBW(BasePal.water, BasePal.waterGrey);
    BuildMixPalette(BasePal.mainGrey, BasePal.mainGrey, BasePal.main, kGreyMix);
    BuildMixPalette(BasePal.waterGrey, BasePal.waterGrey, BasePal.water, kGreyMix);
    // new base palettes: the next frame sets its palette whatever its flashes
    PaletteKey = PALKEY_NONE;
    SoftSvc.massageNet();
}
