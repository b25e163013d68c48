// The sample set's five fonts: glyph bitmaps from a Debian console font (PSF, gzip-compressed)
// with Cyrillic glyphs, or drawn boxes when none is installed, and drawn slider pieces, turned
// into shade-class runs and an alpha texture. The letters are set close, each as wide as its
// body and shadow, so that the setup screens' longest rows fit a 320-pixel screen.
#include "common/bytes.h"
#include "common/cp866.h"
#include "tools/mkdata/mkdata.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>
#include <string>

namespace {

// One glyph bitmap: rows of up to 8 pixels, bit 7 the leftmost.
using Bitmap = std::vector<uint8_t>;

struct ConsoleFont {
    int rows = 0;
    std::map<uint32_t, Bitmap> glyphs; // by Unicode code point
};

struct FontSpec {
    int first, count, height, baseline, defWidth;
    int texW, texH;
    const char* source; // console font file (none: drawn)
    int scale;          // source pixels are scale x scale
    int top;            // first glyph row of the source's top row
    int style;          // 0 text with a shadow, 1 large digits with an outline, 2 small digits
    bool sliders;       // codes 240..243 hold the slider pieces instead of the code page's letters
};

// The small font's source has 12 rows for its 10: the top row (above the accents) and the lowest
// (the ends of the descenders) are left out. The weapon digits are drawn (SmallGlyph). The menus draw
// their sliders in font 1 and the fonts of the status display hold none: font 0 has the code page's
// letters at 240..243 (Ё, ё, Є, є), fonts 1 and 2 the slider pieces.
constexpr std::array<FontSpec, 5> kFonts = {{
    {33, 222, 17, 17, 7, 256, 128, "CyrSlav-VGA16.psf.gz", 1, 0, 0, false},
    {24, 230, 16, 16, 5, 128, 128, "CyrSlav-Terminus14.psf.gz", 1, 1, 0, true},
    {24, 231, 10, 10, 4, 128, 128, "CyrSlav-Terminus12x6.psf.gz", 1, -1, 0, true},
    {48, 10, 34, 34, 10, 256, 64, "CyrSlav-VGA16.psf.gz", 2, 6, 1, false},
    {48, 11, 12, 12, 6, 128, 32, nullptr, 1, 0, 2, false},
}};

std::vector<uint8_t> Gunzip(const std::string& path) {
    std::vector<uint8_t> out;
    gzFile f = gzopen(path.c_str(), "rb");
    if (f == nullptr) {
        return out;
    }
    std::array<uint8_t, 65536> chunk{};
    for (;;) {
        const int n = gzread(f, chunk.data(), unsigned(chunk.size()));
        if (n <= 0) {
            break;
        }
        out.insert(out.end(), chunk.begin(), chunk.begin() + n);
    }
    gzclose(f);
    return out;
}

// PSF version 1: 8 pixels wide, rows of one byte; the Unicode table holds 16-bit code points, with
// FFFE before the sequences and FFFF after each glyph's entry.
ConsoleFont ReadPsf1(const std::vector<uint8_t>& d) {
    ConsoleFont font;
    if ((d[2] & 0x02) == 0) {
        return font;
    }
    const int count = (d[2] & 0x01) != 0 ? 512 : 256;
    const int rows = d[3];
    size_t at = 4 + size_t(count) * size_t(rows);
    if (rows == 0 || at > d.size()) {
        return font;
    }
    font.rows = rows;
    for (int g = 0; g < count && at + 1 < d.size(); g++) {
        bool sequence = false;
        while (at + 1 < d.size()) {
            const uint16_t u = GetU16(d.data() + at);
            at += 2;
            if (u == 0xFFFF) {
                break;
            }
            if (u == 0xFFFE) {
                sequence = true;
            }
            if (!sequence && !font.glyphs.contains(u)) {
                const uint8_t* src = d.data() + 4 + size_t(g) * size_t(rows);
                font.glyphs[u] = Bitmap(src, src + rows);
            }
        }
    }
    return font;
}

// One UTF-8 code point at d[at], at moved past it; 0 for a broken one.
uint32_t NextUtf8(const std::vector<uint8_t>& d, size_t& at) {
    const uint8_t b = d[at++];
    const int more = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (more < 0) {
        return 0;
    }
    uint32_t u = more == 0 ? b : uint32_t(b & (0x3F >> more));
    for (int i = 0; i < more; i++) {
        if (at >= d.size() || (d[at] & 0xC0) != 0x80) {
            return 0;
        }
        u = (u << 6) | (d[at++] & 0x3Fu);
    }
    return u;
}

// PSF version 2 of up to 8 pixels wide: a header of 32-bit words (magic, version, header size,
// flags, glyph count, bytes per glyph, height, width); the Unicode table holds UTF-8, with FE before
// the sequences and FF after each glyph's entry.
ConsoleFont ReadPsf2(const std::vector<uint8_t>& d) {
    ConsoleFont font;
    if (d.size() < 32) {
        return font;
    }
    const uint32_t header = GetU32(d.data() + 8), flags = GetU32(d.data() + 12);
    const uint32_t count = GetU32(d.data() + 16), bytes = GetU32(d.data() + 20);
    const uint32_t rows = GetU32(d.data() + 24), width = GetU32(d.data() + 28);
    if ((flags & 1) == 0 || width == 0 || width > 8 || rows == 0 || rows > 64 || bytes != rows ||
        count > 1024 || header > d.size() || size_t(count) * bytes > d.size() - header) {
        return font;
    }
    font.rows = int(rows);
    size_t at = header + size_t(count) * bytes;
    for (uint32_t g = 0; g < count && at < d.size(); g++) {
        bool sequence = false;
        while (at < d.size()) {
            if (d[at] == 0xFF) {
                at++;
                break;
            }
            if (d[at] == 0xFE) {
                at++;
                sequence = true;
                continue;
            }
            const uint32_t u = NextUtf8(d, at);
            if (!sequence && u != 0 && !font.glyphs.contains(u)) {
                const uint8_t* src = d.data() + header + size_t(g) * bytes;
                font.glyphs[u] = Bitmap(src, src + rows);
            }
        }
    }
    return font;
}

// A console font with its Unicode table; empty when absent or not of a form read here.
ConsoleFont ReadConsoleFont(const char* name) {
    if (name == nullptr) {
        return ConsoleFont{};
    }
    const std::vector<uint8_t> d = Gunzip(std::string("/usr/share/consolefonts/") + name);
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        return ReadPsf1(d);
    }
    if (d.size() >= 4 && GetU32(d.data()) == 0x864AB572) {
        return ReadPsf2(d);
    }
    return ConsoleFont{};
}

uint32_t CodePoint(int code) {
    static constexpr std::array<uint16_t, 4> kArrows = {0x2191, 0x2193, 0x2192, 0x2190};
    if (code >= 24 && code <= 27) {
        return kArrows[size_t(code - 24)];
    }
    return code < 0x80 ? uint32_t(code) : cp866::kHigh[size_t(code - 0x80)];
}

// The codes the game's texts use: printable ASCII, the arrows, Cyrillic letters and the
// degree, bullet and number signs; not the box-drawing block.
bool WantGlyph(int code) {
    return (code >= 24 && code <= 27) || (code > 32 && code < 127) || (code >= 0x80 && code < 0xB0) ||
           (code >= 0xE0 && code <= 0xFE);
}

// The menus build sliders from four codes: 242 the left end, 240 a piece of the track, 241 the
// knob on the track, 243 the right end. In the fonts that carry sliders they are drawn in place of
// the letters the code page puts there (Ё, ё, Є, є), eight columns wide so that track pieces join;
// texts shown in those fonts write "е" for "ё".
constexpr int kSliderTrack = 240, kSliderKnob = 241, kSliderLeft = 242, kSliderRight = 243;
constexpr int kSliderWidth = 8;

bool IsSliderPiece(int code) {
    return code >= kSliderTrack && code <= kSliderRight;
}

Bitmap SliderGlyph(int rows, int code) {
    Bitmap b(size_t(rows), 0);
    const int mid = rows / 2;
    const int half = std::max(rows / 4, 2);
    for (int r = std::max(mid - half, 0); r < std::min(mid + half, rows); r++) {
        const bool track = r == mid - 1 || r == mid;
        switch (code) {
        case kSliderKnob:
            b[size_t(r)] = track ? 0xFF : 0x7E;
            break;
        case kSliderLeft:
            b[size_t(r)] = track ? 0x7F : 0x40;
            break;
        case kSliderRight:
            b[size_t(r)] = track ? 0xFE : 0x02;
            break;
        default:
            b[size_t(r)] = track ? 0xFF : 0x00;
            break;
        }
    }
    return b;
}

// The campaign list's difficulty marks, which the console fonts lack: 249 a mission not completed at
// that difficulty (a small square dot), 251 one completed (a check mark). Both sit on the letters'
// middle rows so that the three marks of a row line up.
constexpr int kMarkOpen = 249, kMarkDone = 251;

bool IsMark(int code) {
    return code == kMarkOpen || code == kMarkDone;
}

Bitmap MarkGlyph(int rows, int code) {
    Bitmap b(size_t(rows), 0);
    const int mid = rows / 2;
    if (code == kMarkOpen) {
        b[size_t(mid - 1)] = b[size_t(mid)] = 0x30;
        return b;
    }
    // six columns wide, as the narrowest font's cells: the short stroke down to the right, the long
    // one up to the right
    static constexpr std::array<uint8_t, 5> kCheck = {0x04, 0x04, 0x88, 0x50, 0x20};
    for (size_t k = 0; k < kCheck.size(); k++) {
        b[size_t(mid - 3) + k] = kCheck[k];
    }
    return b;
}

// The status display's weapon digits, 3 x 5, and the marker (':') above the current one, in a cell of
// 12 rows standing on the baseline. The status display puts the marker's baseline five rows above the
// digits' and both on the screen's last dozen rows, below the campaign list's footer lines: the digits
// take the cell's rows 6..10 and their shadow row 11, the marker row 9 (so five rows higher on the
// screen) and its shadow row 10.
constexpr std::array<std::array<uint8_t, 5>, 10> kSmallDigits = {{
    {0xE0, 0xA0, 0xA0, 0xA0, 0xE0},
    {0x40, 0xC0, 0x40, 0x40, 0xE0},
    {0xE0, 0x20, 0xE0, 0x80, 0xE0},
    {0xE0, 0x20, 0x60, 0x20, 0xE0},
    {0xA0, 0xA0, 0xE0, 0x20, 0x20},
    {0xE0, 0x80, 0xE0, 0x20, 0xE0},
    {0xE0, 0x80, 0xE0, 0xA0, 0xE0},
    {0xE0, 0x20, 0x20, 0x40, 0x40},
    {0xE0, 0xA0, 0xE0, 0xA0, 0xE0},
    {0xE0, 0xA0, 0xE0, 0x20, 0xE0},
}};

constexpr int kSmallRows = 12, kSmallDigitTop = 6, kSmallMarkerRow = 9;

Bitmap SmallGlyph(int code) {
    Bitmap b(kSmallRows, 0);
    if (code == ':') {
        b[kSmallMarkerRow] = 0xE0;
    } else if (code >= '0' && code <= '9') {
        std::copy(kSmallDigits[size_t(code - '0')].begin(), kSmallDigits[size_t(code - '0')].end(),
                  b.begin() + kSmallDigitTop);
    }
    return b;
}

// A hollow box with a diagonal: the drawn stand-in when no console font is installed.
Bitmap DrawnGlyph(int rows, int code) {
    Bitmap b(size_t(rows), 0);
    for (int r = 1; r < rows - 1; r++) {
        b[size_t(r)] = (r == 1 || r == rows - 2) ? 0x7C : uint8_t(0x44 | (0x40 >> ((r + code) % 5)));
    }
    return b;
}

// Ё and ё where the console font lacks them: Е and е with two dots over their top row.
constexpr int kCapitalE = 0x85, kSmallE = 0xA5, kCapitalYo = 0xF0, kSmallYo = 0xF1;
constexpr uint8_t kDiaeresis = 0x28;

Bitmap LetterGlyph(const ConsoleFont& console, int rows, int code);

Bitmap WithDiaeresis(const ConsoleFont& console, int rows, int code) {
    Bitmap b = LetterGlyph(console, rows, code == kCapitalYo ? kCapitalE : kSmallE);
    const auto top = std::find_if(b.begin(), b.end(), [](uint8_t row) { return row != 0; });
    if (top != b.end() && top != b.begin()) {
        *(top - 1) = kDiaeresis;
    }
    return b;
}

// A letter of the text fonts: the console font's glyph, else the drawn one.
Bitmap LetterGlyph(const ConsoleFont& console, int rows, int code) {
    const auto it = console.glyphs.find(CodePoint(code));
    if (it != console.glyphs.end()) {
        return it->second;
    }
    if (IsMark(code)) {
        return MarkGlyph(rows, code);
    }
    if (code == kCapitalYo || code == kSmallYo) {
        return WithDiaeresis(console, rows, code);
    }
    return DrawnGlyph(rows, code);
}

using Grid = std::vector<std::vector<uint8_t>>; // [row][column] shade class, 0 none

bool At(const Grid& g, int r, int c) {
    return r >= 0 && c >= 0 && r < int(g.size()) && c < int(g[0].size()) && g[size_t(r)][size_t(c)] != 0;
}

// The glyph's shade classes: the body, and a shadow or an outline in the other colour.
Grid Shade(const FontSpec& s, const Bitmap& b) {
    const int width = 8 * s.scale + 3;
    Grid body(size_t(s.height), std::vector<uint8_t>(size_t(width), 0));
    const int left = s.style == 1 ? 1 : 0;
    for (int r = 0; r < int(b.size()) * s.scale; r++) {
        const int gr = r + s.top;
        for (int c = 0; c < 8 * s.scale; c++) {
            if (gr >= 0 && gr < s.height && (b[size_t(r / s.scale)] & (0x80 >> (c / s.scale))) != 0) {
                body[size_t(gr)][size_t(c + left)] = 1;
            }
        }
    }
    const uint8_t bodyClass = s.style == 0 ? 6 : s.style == 1 ? 3 : 1;
    const uint8_t edgeClass = s.style == 0 ? 2 : s.style == 1 ? 1 : 3;
    Grid out(body.size(), std::vector<uint8_t>(size_t(width), 0));
    for (int r = 0; r < s.height; r++) {
        for (int c = 0; c < width; c++) {
            if (At(body, r, c)) {
                out[size_t(r)][size_t(c)] = bodyClass;
            } else if (s.style == 1 ? (At(body, r - 1, c) || At(body, r + 1, c) || At(body, r, c - 1) ||
                                       At(body, r, c + 1))
                                    : At(body, r - 1, c - 1)) {
                out[size_t(r)][size_t(c)] = edgeClass;
            } else if (s.style == 1 && (At(body, r - 2, c) || At(body, r + 2, c) || At(body, r, c - 2) ||
                                        At(body, r, c + 2))) {
                out[size_t(r)][size_t(c)] = 2; // the glow of a highlighted number
            }
        }
    }
    return out;
}

void PutRuns(std::vector<uint8_t>& rec, const Grid& g) {
    for (const auto& row : g) {
        int skip = 0;
        size_t c = 0;
        while (c < row.size()) {
            if (row[c] == 0) {
                skip++;
                c++;
                continue;
            }
            size_t e = c;
            while (e < row.size() && row[e] != 0) {
                e++;
            }
            rec.push_back(uint8_t(skip));
            rec.push_back(uint8_t(e - c));
            rec.insert(rec.end(), row.begin() + ptrdiff_t(c), row.begin() + ptrdiff_t(e));
            skip = 0;
            c = e;
        }
        rec.push_back(255);
    }
}

// A letter starts at its first drawn column: the blank columns left of it in the source's cell go.
void TrimLeft(Grid& g) {
    size_t left = g.empty() ? 0 : g[0].size();
    for (const auto& row : g) {
        for (size_t c = 0; c < left; c++) {
            if (row[c] != 0) {
                left = c;
                break;
            }
        }
    }
    if (left == 0 || left == g[0].size()) {
        return;
    }
    for (auto& row : g) {
        row.erase(row.begin(), row.begin() + ptrdiff_t(left));
        row.resize(row.size() + left, 0);
    }
}

// A letter advances by its body and shadow: the shadow column is the gap to the next letter.
int Advance(const FontSpec& s, const Grid& g) {
    if (s.style == 2) {
        return 4; // the small digits' three columns and their shadow
    }
    if (s.style != 0) {
        return 8 * s.scale + 2; // digits share one cell width
    }
    int right = 0;
    for (const auto& row : g) {
        for (size_t c = 0; c < row.size(); c++) {
            if (row[c] != 0) {
                right = std::max(right, int(c) + 1);
            }
        }
    }
    return std::max(right, 2);
}

// Places glyphs on shelves of the alpha texture, row by row.
struct Packer {
    int w, h;
    int x = 0, y = 0, shelf = 0;
    bool Place(int gw, int gh, int& px, int& py) {
        if (x + gw > w) {
            x = 0;
            y += shelf + 1;
            shelf = 0;
        }
        if (y + gh > h) {
            return false;
        }
        px = x;
        py = y;
        x += gw + 1;
        shelf = std::max(shelf, gh);
        return true;
    }
};

void PutTexture(std::vector<uint8_t>& gl, Packer& pack, int g, const Grid& grid, uint8_t bodyClass) {
    int top = -1, bottom = -1, right = -1;
    for (int r = 0; r < int(grid.size()); r++) {
        for (int c = 0; c < int(grid[0].size()); c++) {
            if (grid[size_t(r)][size_t(c)] == bodyClass) {
                top = top < 0 ? r : top;
                bottom = r;
                right = std::max(right, c);
            }
        }
    }
    // Quads start at the glyph's left edge, so the texture keeps the glyph from its column 0.
    const int gw = right + 1;
    int px = 0, py = 0;
    if (top < 0 || !pack.Place(gw, bottom - top + 1, px, py)) {
        return;
    }
    uint8_t* e = gl.data() + 2 + size_t(g) * 5;
    e[0] = uint8_t(px);
    e[1] = uint8_t(py);
    e[2] = uint8_t(std::min(gw, pack.w - px));
    e[3] = uint8_t(bottom - top + 1);
    e[4] = uint8_t(top);
    for (int r = top; r <= bottom; r++) {
        for (int c = 0; c < e[2]; c++) {
            if (grid[size_t(r)][size_t(c)] == bodyClass) {
                gl[2 + 256 * 5 + size_t(py + r - top) * size_t(pack.w) + size_t(px + c)] = 255;
            }
        }
    }
}

} // namespace

MkFont Mk_Font(int n) {
    const FontSpec& s = kFonts.at(size_t(n));
    const ConsoleFont console = ReadConsoleFont(s.source);
    const int srcRows = console.rows > 0 ? console.rows : (s.scale * 8 <= 8 ? 8 : 16);
    MkFont f;
    f.soft = {uint8_t(s.count),
              uint8_t(s.first),
              uint8_t(s.height),
              uint8_t(s.defWidth),
              0,
              0,
              0,
              0,
              uint8_t(s.baseline),
              0};
    f.soft.resize(10 + size_t(s.count) * 5, 0);
    f.gl.assign(2 + 256 * 5 + size_t(s.texW) * size_t(s.texH), 0);
    f.gl[0] = uint8_t(s.texW - 1);
    f.gl[1] = uint8_t(s.texH - 1);
    Packer pack{.w = s.texW, .h = s.texH};
    const uint8_t bodyClass = s.style == 0 ? 6 : s.style == 1 ? 3 : 1;
    for (int g = 0; g < s.count; g++) {
        const int code = s.first + g;
        if (s.style == 0 && !WantGlyph(code)) {
            continue;
        }
        const bool slider = s.sliders && IsSliderPiece(code);
        const Bitmap b = s.style == 2 ? SmallGlyph(code)
                         : slider     ? SliderGlyph(srcRows, code)
                                      : LetterGlyph(console, srcRows, code);
        Grid grid = Shade(s, b);
        if (s.style == 0 && !slider) {
            TrimLeft(grid);
        }
        f.soft[10 + size_t(g)] = uint8_t(slider ? kSliderWidth : Advance(s, grid));
        PutU32(f.soft.data() + 10 + s.count + 4 * g, uint32_t(f.soft.size()));
        PutRuns(f.soft, grid);
        PutTexture(f.gl, pack, g, grid, bodyClass);
    }
    return f;
}

void Mk_Fonts(MkData& data) {
    for (int n = 0; n < 5; n++) {
        const MkFont f = Mk_Font(n);
        Mk_AddBytes(data, "KUV0.SFS", "Font" + std::to_string(n) + ".fnt", f.soft);
        Mk_AddBytes(data, "KUV0.SFS", "Font" + std::to_string(n) + ".glf", f.gl);
    }
}
