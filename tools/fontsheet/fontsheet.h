// The font sheet: a Russian and a Latin line in each of the five fonts of the sample set, drawn
// by the software text back end into a picture, for looking at the fonts.
#pragma once
#include <cstdint>
#include <vector>

inline constexpr int SHEET_WIDTH = 640;
inline constexpr int SHEET_HEIGHT = 240;

// The sheet as palette indices: 0 background, 255 glyph bodies, 1 their shadows.
std::vector<uint8_t> FontSheet_Draw();
// The sheet as a binary PPM (P6) picture.
std::vector<uint8_t> FontSheet_Ppm(const std::vector<uint8_t>& indices);
