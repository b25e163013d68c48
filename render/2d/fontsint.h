// What the fonts' back ends share with the font records: the text walkers over the current font,
// the accelerated records and the baseline.
#pragma once
#include <cstdint>

inline constexpr int FONT_GL_ENTRY = 5;
inline constexpr int FONT_GL_HEADER = 2 + 256 * FONT_GL_ENTRY;

// Walks a text (or n copies of one code) with the current font, calling showC for every glyph.
void Fonts_ShowS(void (*showC)(int g, int x, int y), int x, int y, const char* text);
void Fonts_ShowSame(void (*showC)(int g, int x, int y), int x, int y, int code, int n);
// Font n's accelerated record, null when it is not loaded.
const uint8_t* Fonts_GLRecord(int n);
// The current font's baseline.
int Fonts_Baseline();
