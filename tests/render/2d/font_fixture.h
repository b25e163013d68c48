// Fonts for the text tests: the sample set's five fonts, and an independent reading of a
// software font record's glyph runs that the tests compute their expected pictures with.
#pragma once
#include "common/bytes.h"
#include "render/2d/fonts.h"
#include "render/2d/layer2d.h"
#include "render/shared/coders.h"
#include "tools/mkdata/mkdata.h"

#include <array>
#include <functional>
#include <vector>

inline std::array<MkFont, FONT_COUNT>& SampleFonts() {
    static std::array<MkFont, FONT_COUNT> fonts = [] {
        std::array<MkFont, FONT_COUNT> f;
        for (int n = 0; n < FONT_COUNT; n++) {
            f[size_t(n)] = Mk_Font(n);
        }
        return f;
    }();
    return fonts;
}

inline void InstallSampleFonts() {
    for (int n = 0; n < FONT_COUNT; n++) {
        Fonts_Set(n, SampleFonts()[size_t(n)].soft, SampleFonts()[size_t(n)].gl);
    }
}

// The advance of a code in a sample font, read from the record (0: no glyph).
inline int RecWidth(int n, int code) {
    const std::vector<uint8_t>& r = SampleFonts()[size_t(n)].soft;
    const int g = code - r[1];
    return g >= 0 && g < r[0] ? r[size_t(10 + g)] : 0;
}

// Calls pixel(x, y, class) for every pixel of code's glyph in record rec drawn at (x, y).
inline void RefGlyph(const std::vector<uint8_t>& rec, int code, int x, int y,
                     const std::function<void(int, int, int)>& pixel) {
    const int count = rec[0];
    const int g = code - rec[1];
    if (g < 0 || g >= count || rec[size_t(10 + g)] == 0) {
        return;
    }
    size_t at = GetU32(rec.data() + 10 + count + 4 * g);
    const int top = y - (int8_t(rec[8]) + 1);
    for (int r = 0; r < rec[2]; r++) {
        int col = x;
        while (rec[at] != 255) {
            col += rec[at];
            const int n = rec[at + 1];
            for (int k = 0; k < n; k++) {
                pixel(col++, top + r, rec[at + 2 + size_t(k)]);
            }
            at += 2 + size_t(n);
        }
        at++;
    }
}

// Translucent rows that write a value telling level and tint apart: row r maps p to p ^ (r + 1)
// for r < 255; each row differs from every other one on every pixel value.
inline void DistinctTrBWRows() {
    for (int r = 0; r < TRBW_ROWS; r++) {
        for (int p = 0; p < 256; p++) {
            TrBWCoder[size_t(r)][size_t(p)] = uint8_t(p ^ ((r + 1) & 255));
        }
    }
}
inline uint8_t TrOf(int level, int tint, uint8_t p) {
    return TrBWCoder[size_t((level & 15) * 16 + (tint & 15))][p];
}
