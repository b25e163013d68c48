// The palette side of the procedural land colours.
#include "render/shared/landpal.h"

#include "base/error.h"
#include "world/core/land.h"

#include <algorithm>

namespace {
Palette g_origLandPal{};
constexpr int kLandShades = 6; // blends between the brightest and the darkest shade
} // namespace

RGB* CMap_GetAddrOfOrigLandPal() {
    return g_origLandPal.data();
}

void CMap_AddLandColors(RGB* out, const RGB* keys, int n, int, double minL, double maxL) {
    if (n < 2 || n > 256) {
        ERROR("CM: # colors");
    }
    if (!(minL >= 0.1 && minL < 1.0)) {
        ERROR("CM: minL");
    }
    if (!(maxL >= minL)) {
        ERROR("CM: maxL");
    }
    ExpandColorLine(keys, n, out, 256);
    AddColorsToGlobalPal(out, 256);
    Palette bright{};
    Palette dark{};
    MulPalette(bright.data(), out, maxL, 256);
    AddColorsToGlobalPal(bright.data(), 256);
    MulPalette(dark.data(), out, minL, 256);
    AddColorsToGlobalPal(dark.data(), 256);
    for (int i = 1; i <= kLandShades; i++) {
        Palette mix{};
        MixPalettes(mix.data(), bright.data(), dark.data(), i / 7.0, 256);
        AddColorsToGlobalPal(mix.data(), 256);
    }
}

void CMap_BuildCoder_SumHC2PI(const RGB* missionPalette) {
    // The land takes its colours from entries 1..254 of the mission palette.
    std::array<uint8_t, 256> conversion{};
    BuildConvertPalette(missionPalette + 1, 254, g_origLandPal.data(), 256, 1, conversion.data());
    for (int k = 0; k < LAND_CODER_SIZE; k++) {
        LandColorCoder[size_t(k)] = conversion[size_t(std::clamp(k - 127, 0, 255))];
    }
}
