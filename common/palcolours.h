// The colour triple of every palette, and the colours each mission palette keeps at fixed places:
// the game builds its palettes with them and the data maker draws its sample pictures in them.
#pragma once
#include <array>
#include <cstdint>

struct RGB {
    uint8_t R = 0;
    uint8_t G = 0;
    uint8_t B = 0;
    friend bool operator==(const RGB&, const RGB&) = default;
};
static_assert(sizeof(RGB) == 3, "colour arrays are packed triples");

// The network players' colours, in player order.
inline constexpr std::array<RGB, 16> NetPlayerColors = {{{255, 0, 0},
                                                         {0, 255, 0},
                                                         {0, 0, 255},
                                                         {255, 255, 0},
                                                         {160, 0, 0},
                                                         {0, 136, 60},
                                                         {84, 52, 168},
                                                         {252, 128, 0},
                                                         {0, 220, 252},
                                                         {128, 104, 0},
                                                         {252, 128, 128},
                                                         {0, 252, 192},
                                                         {128, 0, 140},
                                                         {252, 220, 132},
                                                         {252, 0, 252},
                                                         {252, 252, 252}}};
// The fire ramp of entries 17..24.
inline constexpr std::array<RGB, 8> FireRampColors = {{{152, 64, 32},
                                                       {208, 96, 12},
                                                       {244, 120, 24},
                                                       {252, 148, 40},
                                                       {252, 172, 64},
                                                       {252, 200, 88},
                                                       {252, 220, 132},
                                                       {252, 252, 156}}};
