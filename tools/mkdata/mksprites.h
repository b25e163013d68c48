// The colour codes and the palette of the sample set's ordinary sprite pictures. The accelerated
// renderers colour only greys 1..64, the red and green markers 65 and 66, the sixteen camouflage steps
// 224..239 and the eight fixed colours 248..255 (every other code is transparent there); the DOS
// builds map the same codes through the picture's palette, taking the camouflage from the mission.
// Drawn in these codes alone, a sprite looks alike in all four programs.
#pragma once
#include "base/lbrformat.h"
#include "common/palcolours.h"

#include <algorithm>
#include <array>
#include <cstdint>

inline constexpr uint8_t MK_RED = 65;
inline constexpr uint8_t MK_GREEN = 66;

// Grey level 0 (black) .. 63 (white); levels outside are clamped.
constexpr uint8_t Mk_Grey(int level) {
    return uint8_t(1 + std::clamp(level, 0, 63));
}
// Camouflage step 0 (darkest) .. 15 (lightest); steps outside are clamped.
constexpr uint8_t Mk_Camo(int step) {
    return uint8_t(224 + std::clamp(step, 0, 15));
}
// The fixed colours, the missions' fire ramp: 0 brick, 1 rust, 2 orange, 3 amber, 4 gold, 5 yellow,
// 6 light yellow, 7 cream; others are clamped.
constexpr uint8_t Mk_Fixed(int k) {
    return uint8_t(248 + std::clamp(k, 0, 7));
}
// Names of the fixed colours used for their look.
inline constexpr int MK_BRICK = 0, MK_RUST = 1, MK_ORANGE = 2, MK_AMBER = 3, MK_GOLD = 4, MK_YELLOW = 5,
                     MK_LIGHT = 6, MK_CREAM = 7;

using MkRgb = std::array<uint8_t, 3>;
// A palette colour as the pictures' palettes store it.
constexpr MkRgb Mk_Rgb(RGB c) {
    return {c.R, c.G, c.B};
}
template <size_t N> constexpr std::array<MkRgb, N> Mk_Rgbs(const std::array<RGB, N>& colours) {
    std::array<MkRgb, N> out{};
    for (size_t k = 0; k < N; k++) {
        out[k] = Mk_Rgb(colours[k]);
    }
    return out;
}
// Every mission palette keeps the fire ramp at 17..24; the renderers show codes 248..255 in it.
inline constexpr std::array<MkRgb, 8> MK_FIRE_RAMP = Mk_Rgbs(FireRampColors);

// The menus' camouflage: the static screen's colours 32..47, which the accelerated renderers give
// codes 224..239 in every mission; a ramp from dark olive to light khaki.
std::array<MkRgb, 16> Mk_MenuCamouflage();
// The sixteen network player colours, in player order, as the static screen's colours 208..223:
// the colour chooser of the network screen shows them.
inline constexpr std::array<MkRgb, 16> MK_PLAYER_COLOURS = Mk_Rgbs(NetPlayerColors);

// The palette of an ordinary sprite family: the accelerated renderers' greys at 1..64, the markers,
// the menus' camouflage at 224..239 and the fire ramp at 248..255; every other entry black.
std::array<uint8_t, PIC_PALETTE_SIZE> Mk_SpritePalette();
