// The palette side of the land colours: the shades offered to the mission palette, the checks of
// their light values, and the land colour coder.
#include "tests/support/kuvtest.h"

#include "render/shared/landpal.h"
#include "world/core/land.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

template <class F> std::string FatalOf(F f) {
    try {
        f();
    } catch (const FatalReport& r) {
        return std::string(Error_Caption(r.kind)) + ": " + r.text;
    }
    return "no report";
}

} // namespace

TEST(LandPalette, LightValuesAreChecked) {
    Palette pal{};
    PalBuilder.usage.fill(0);
    InitPaletteBuilder(pal);
    RGB keys[2] = {{0, 0, 0}, {200, 100, 50}};
    RGB* out = CMap_GetAddrOfOrigLandPal();
    EXPECT_EQ(FatalOf([&] { CMap_AddLandColors(out, keys, 1, 0, 0.5, 1.0); }), "ERROR: CM: # colors");
    EXPECT_EQ(FatalOf([&] { CMap_AddLandColors(out, keys, 257, 0, 0.5, 1.0); }), "ERROR: CM: # colors");
    EXPECT_EQ(FatalOf([&] { CMap_AddLandColors(out, keys, 2, 0, 0.05, 1.0); }), "ERROR: CM: minL");
    EXPECT_EQ(FatalOf([&] { CMap_AddLandColors(out, keys, 2, 0, 1.0, 1.0); }), "ERROR: CM: minL");
    EXPECT_EQ(FatalOf([&] { CMap_AddLandColors(out, keys, 2, 0, 0.5, 0.4); }), "ERROR: CM: maxL");
}

TEST(LandPalette, TheRampAndItsShadesAreOffered) {
    Palette pal{};
    PalBuilder.usage.fill(0);
    InitPaletteBuilder(pal);
    RGB keys[3] = {{0, 0, 0}, {100, 100, 100}, {200, 160, 40}};
    RGB* out = CMap_GetAddrOfOrigLandPal();
    CMap_AddLandColors(out, keys, 3, 0, 0.5, 0.9);
    Palette ramp{};
    ExpandColorLine(keys, 3, ramp.data(), 256);
    EXPECT_EQ(std::vector<RGB>(out, out + 256), std::vector<RGB>(ramp.begin(), ramp.end()));
    auto offered = [](RGB c) {
        return std::find(PalBuilder.colors.begin(), PalBuilder.colors.begin() + PalBuilder.nColors, c) !=
               PalBuilder.colors.begin() + PalBuilder.nColors;
    };
    // A ramp colour, at maximum (0.9) and minimum (0.5) light, and the six blends between them:
    // bright x i/7 + dark x (7 - i)/7, each rounded.
    const RGB c = out[255];
    auto shade = [](uint8_t v, double f) { return uint8_t(v * f + 0.5); };
    const RGB bright{shade(c.R, 0.9), shade(c.G, 0.9), shade(c.B, 0.9)};
    const RGB dark{shade(c.R, 0.5), shade(c.G, 0.5), shade(c.B, 0.5)};
    EXPECT_TRUE(offered(c));
    EXPECT_TRUE(offered(bright));
    EXPECT_TRUE(offered(dark));
    for (int i = 1; i <= 6; i++) {
        const double w = i / 7.0;
        const RGB mix{uint8_t(bright.R * w + dark.R * (1 - w) + 0.5),
                      uint8_t(bright.G * w + dark.G * (1 - w) + 0.5),
                      uint8_t(bright.B * w + dark.B * (1 - w) + 0.5)};
        EXPECT_TRUE(offered(mix)) << i;
    }
    EXPECT_FALSE(offered(RGB{shade(c.R, 0.45), shade(c.G, 0.45), shade(c.B, 0.45)})); // nothing darker
}

TEST(LandPalette, TheCoderMapsNoiseAndHeightToTheNearestMissionColour) {
    RGB* land = CMap_GetAddrOfOrigLandPal();
    for (int i = 0; i < 256; i++) {
        land[i] = RGB{uint8_t(i), uint8_t(i), uint8_t(i)};
    }
    Palette mission{};
    for (int i = 0; i < 256; i++) {
        mission[size_t(i)] = RGB{uint8_t(255 - i), uint8_t(255 - i), uint8_t(255 - i)}; // reversed greys
    }
    mission[0] = RGB{0, 0, 0}; // entry 0 and 255 are not offered: the nearest to black is 254
    mission[255] = RGB{0, 0, 0};
    CMap_BuildCoder_SumHC2PI(mission.data());
    EXPECT_EQ(LandColorCoder[0], 254);   // below the ramp: conversion[0]
    EXPECT_EQ(LandColorCoder[127], 254); // conversion[0] = grey 0 -> entry 254 (grey 1)
    EXPECT_EQ(LandColorCoder[127 + 100], 155);
    EXPECT_EQ(LandColorCoder[127 + 255], 1); // grey 255 -> entry 1 (grey 254)
    EXPECT_EQ(LandColorCoder[509], 1);
}
