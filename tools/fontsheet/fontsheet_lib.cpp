// The font sheet drawn through the fonts' software back end.
#include "tools/fontsheet/fontsheet.h"

#include "common/cp866.h"
#include "render/2d/fonts.h"
#include "render/2d/layer2d.h"
#include "tools/mkdata/mkdata.h"

#include <string>

// Loads the generated fonts into the game's font table, switches text output to the software
// routines and draws two lines per font into a zeroed 640 by 240 index picture. FontSheet_Ppm then
// turns such a picture into RGB bytes.
std::vector<uint8_t> FontSheet_Draw() {
    for (int n = 0; n < FONT_COUNT; n++) {
        const MkFont f = Mk_Font(n);
        Fonts_Set(n, f.soft, f.gl);
    }
    std::vector<uint8_t> pic(size_t(SHEET_WIDTH) * SHEET_HEIGHT, 0);
    _2D_SetFuncs_Soft();
    _2D_SetScrSize(SHEET_WIDTH, SHEET_HEIGHT);
    const char* kRussian = CP866("Съешь же ещё этих мягких булок, да выпей чаю! ЁЖ");
    static constexpr const char* kLatin = "The quick brown fox jumps over the lazy dog. 0123456789";
    int y = 4;
    for (int n = 0; n < FONT_COUNT; n++) {
        SelectFont(n);
        // Fonts 3 and up get lines of digits only, in place of the sentences.
        const bool digits = n >= 3;
        const char* lines[2] = {digits ? "0123456789" : kRussian, digits ? "12:45 90:36" : kLatin};
        for (const char* line : lines) {
            const int h = n == 3 ? 34 : n == 0 ? 17 : n == 1 ? 16 : n == 2 ? 10 : 12;
            // y moves on before the drawing: the first line goes to 4 + 17 + 2 = 23.
            y += h + 2;
            ShowText(pic.data(), 4, y, line, -1, 255, 1);
        }
    }
    return pic;
}

std::vector<uint8_t> FontSheet_Ppm(const std::vector<uint8_t>& indices) {
    const std::string head =
        "P6\n" + std::to_string(SHEET_WIDTH) + " " + std::to_string(SHEET_HEIGHT) + "\n255\n";
    std::vector<uint8_t> out(head.begin(), head.end());
    for (uint8_t p : indices) {
        const uint8_t rgb[3][3] = {{24, 32, 72}, {0, 0, 0}, {255, 255, 255}};
        // An index other than 255 or 1 gets the background colour.
        const int k = p == 255 ? 2 : p == 1 ? 1 : 0;
        out.insert(out.end(), rgb[k], rgb[k] + 3);
    }
    return out;
}
