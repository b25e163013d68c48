// The five bitmap fonts: records, selection, measuring, the text front ends with the software back
// end, and the word-wrapping layout of text blocks and of the briefing scroller.
#include "render/2d/fonts.h"
#include "render/2d/fontsint.h"

#include "base/error.h"
#include "base/files.h"
#include "common/bytes.h"
#include "common/untraced.h"
#include "render/2d/layer2d.h"
#include "render/shared/coders.h"
#include "render/shared/palette.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int SHADES = 6;

// Opaque text paints a glyph row as pixel masks of two 8-pixel words of the picture row, a mask
// for the shade classes 1..3 and one for 4..6, each painted in its colour.
constexpr int MASK_WORDS = 2;
constexpr int MASKS_PER_ROW = 2 * MASK_WORDS; // word 0 low, high, word 1 low, high

struct FontRec {
    std::vector<uint8_t> soft; // the software record
    std::vector<uint8_t> gl;   // the accelerated record
    // Per glyph, the words its runs reach (0: more than MASK_WORDS, or no glyph), and its rows'
    // masks ((glyph * height + row) * MASKS_PER_ROW).
    std::vector<uint8_t> maskWords;
    std::vector<uint64_t> masks;
};

std::array<FontRec, FONT_COUNT> g_fonts;

// The current font.
int g_number = -1;
const uint8_t* g_font = nullptr;
int g_count = 0, g_first = 0, g_height = 0, g_defWidth = 0, g_baseline = 0, g_spacing = 0;
const uint8_t* g_widths = nullptr;
const uint8_t* g_offsets = nullptr;

const uint8_t* g_maskWords = nullptr;
const uint64_t* g_masks = nullptr;

int g_penX = 0;
void (*g_showC)(int g, int x, int y) = nullptr;

// Software colour: per shade class 1..6 a coder row, or an opaque colour when the row is null;
// `keep` marks a class that leaves the pixel unchanged.
struct Shade {
    const uint8_t* row = nullptr;
    uint8_t colour = 0;
    bool keep = false;
};
std::array<Shade, SHADES> g_shades{};
// The shades are those of opaque text: classes 1..3 in one colour, 4..6 in another.
bool g_opaque = false;
uint8_t* g_dest = nullptr;

static_assert(std::endian::native == std::endian::little, "pixel c of a word is its byte c");

const uint8_t* TrBWRow(int level, int tint) {
    return TrBWCoder[size_t((level & 15) * 16 + (tint & 15))].data();
}

// The glyph index of a code, or -1 when the current font has no glyph for it.
int GlyphOf(int code) {
    const int g = (code & 255) - g_first;
    if (g < 0 || g >= g_count || g_widths[g] == 0) {
        return -1;
    }
    return g;
}

int GlyphOffset(int g) {
    return int(GetU32(g_offsets + size_t(g) * 4));
}

// The common string walker of every back end. n < 0: up to the terminating zero.
void ShowS(int x, int y, const char* text, int n = -1) {
    if (x == -1) {
        int w = 0;
        int h = 0;
        _2D_GetScrSize(w, h);
        x = (w - WidthS(text, n)) >> 1;
    }
    for (int i = 0; n < 0 ? text[i] != 0 : i < n; i++) {
        const int c = uint8_t(text[i]);
        const int g = GlyphOf(c);
        if (c == 255) {
            x += 1;
        } else if (g >= 0) {
            g_penX = x;
            g_showC(g, x, y);
            x = g_penX + g_widths[g] + g_spacing;
        } else {
            x += g_defWidth;
        }
    }
    g_penX = x;
}

void ShowSame(int x, int y, int code, int n) {
    if (n <= 0) {
        return;
    }
    const char one[2] = {char(code), 0};
    ShowS(x, y, one, 1);
    for (int i = 1; i < n; i++) {
        ShowS(g_penX, y, one, 1);
    }
}

// ---- checking the records ----

[[noreturn]] void BadFont(int n, const char* what) {
    ERROR("Bad font %i: %s", n, what);
}

// Every run of every glyph row lies inside the record; a row ends with 255.
void CheckGlyph(int n, std::span<const uint8_t> rec, size_t at, int height) {
    for (int r = 0; r < height; r++) {
        for (;;) {
            if (at >= rec.size()) {
                BadFont(n, "glyph runs past the record");
            }
            if (rec[at] == 255) {
                at++;
                break;
            }
            if (at + 1 >= rec.size() || at + 2 + rec[at + 1] > rec.size()) {
                BadFont(n, "glyph runs past the record");
            }
            for (size_t k = 0; k < rec[at + 1]; k++) {
                if (rec[at + 2 + k] < 1 || rec[at + 2 + k] > SHADES) {
                    BadFont(n, "shade class outside 1..6");
                }
            }
            at += 2 + rec[at + 1];
        }
    }
}

void CheckSoft(int n, std::span<const uint8_t> rec) {
    if (rec.size() < FONT_HEADER) {
        BadFont(n, "short record");
    }
    const int count = rec[0];
    const int first = rec[1];
    if (count == 0 || first + count > 256 || rec[2] == 0) {
        BadFont(n, "bad header");
    }
    if (rec.size() < size_t(FONT_HEADER + 5 * count)) {
        BadFont(n, "short tables");
    }
    for (int g = 0; g < count; g++) {
        if (rec[FONT_HEADER + g] == 0) {
            continue;
        }
        const uint32_t off = GetU32(rec.data() + FONT_HEADER + count + 4 * g);
        CheckGlyph(n, rec, off, rec[2]);
    }
}

void CheckGL(int n, std::span<const uint8_t> rec) {
    if (rec.size() < FONT_GL_HEADER) {
        BadFont(n, "short accelerated record");
    }
    const int w = rec[0] + 1;
    const int h = rec[1] + 1;
    if (rec.size() < size_t(FONT_GL_HEADER + w * h)) {
        BadFont(n, "short accelerated texture");
    }
    for (int g = 0; g < 256; g++) {
        const uint8_t* e = rec.data() + 2 + g * FONT_GL_ENTRY;
        if (e[0] + e[2] > w || e[1] + e[3] > h) {
            BadFont(n, "glyph outside the texture");
        }
    }
}

// The row masks of a checked record's glyphs.
void BuildMasks(FontRec& font) {
    const std::vector<uint8_t>& rec = font.soft;
    const int count = rec[0];
    const int height = rec[2];
    font.maskWords.assign(size_t(count), 0);
    font.masks.assign(size_t(count) * size_t(height) * MASKS_PER_ROW, 0);
    for (int g = 0; g < count; g++) {
        if (rec[FONT_HEADER + g] == 0) {
            continue;
        }
        size_t at = GetU32(rec.data() + FONT_HEADER + count + 4 * g);
        int reach = 0;
        for (int r = 0; r < height; r++) {
            uint64_t* m = font.masks.data() + (size_t(g) * size_t(height) + size_t(r)) * MASKS_PER_ROW;
            int col = 0;
            for (; rec[at] != 255; at += 2 + rec[at + 1]) {
                col += rec[at];
                for (int k = 0; k < rec[at + 1]; k++, col++) {
                    if (col < 8 * MASK_WORDS) {
                        const int high = rec[at + 2 + size_t(k)] >= 4 ? 1 : 0;
                        m[col / 8 * 2 + high] |= uint64_t(0xFF) << (col % 8 * 8);
                    }
                }
                reach = std::max(reach, col);
            }
            at++;
        }
        font.maskWords[size_t(g)] = reach <= 8 * MASK_WORDS ? uint8_t((reach + 7) / 8) : 0;
    }
}

// ---- software back end ----

// n pixels of a glyph's run from column sx of a picture row, all inside the picture. Its branches
// follow the font's shade classes alone: a search learns nothing from tracing them per pixel.
KUV_UNTRACED void SoftRun(const uint8_t* classes, int n, uint8_t* row, int sx, int sy, bool grid) {
    for (int k = 0; k < n; k++) {
        int cls = classes[k];
        if (grid && cls >= 4 && (((sx + k) ^ sy) & 1) != 0) {
            cls -= 3;
        }
        const Shade& s = g_shades[size_t(cls - 1)];
        if (s.keep) {
            continue;
        }
        uint8_t& px = row[sx + k];
        px = s.row != nullptr ? s.row[px] : s.colour;
    }
}

// A glyph's runs painted at (x, y), each cut to the picture. Its branches follow the font record
// and the picture's edges: tracing them tells a search next to nothing and took most of the time of
// drawing text, so the fuzz searches leave it untraced too (the sanitizers check every pixel).
KUV_UNTRACED void SoftGlyph(int g, int x, int y, bool grid) {
    int w = 0;
    int h = 0;
    _2D_GetScrSize(w, h);
    const uint8_t* p = g_font + GlyphOffset(g);
    const int top = y - (g_baseline + 1);
    // Text laid out from data files may reach past the picture: each run is cut to it.
    for (int r = 0; r < g_height; r++) {
        const int sy = top + r;
        int sx = x;
        while (*p != 255) {
            sx += p[0];
            const int n = p[1];
            p += 2;
            const int from = std::max(0, -sx);
            const int to = std::min(n, w - sx);
            if (sy >= 0 && sy < h && from < to) {
                SoftRun(p + from, to - from, g_dest + size_t(sy) * size_t(w), sx + from, sy, grid);
            }
            sx += n;
            p += n;
        }
        p++;
    }
}

// An opaque glyph wholly inside the picture's columns, painted a row mask at a time; false leaves
// the glyph to SoftGlyph. Its branches follow the picture's edges alone, as SoftGlyph's do.
KUV_UNTRACED bool SoftGlyphMasked(int g, int x, int y) {
    int w = 0;
    int h = 0;
    _2D_GetScrSize(w, h);
    const int words = g_maskWords[g];
    if (!g_opaque || words == 0 || x < 0 || x > w - 8 * words) {
        return false;
    }
    // locals: the pixel writes may alias any global
    const uint64_t low = 0x0101010101010101u * g_shades[0].colour;
    const uint64_t high = 0x0101010101010101u * g_shades[3].colour;
    const int height = g_height;
    const uint64_t* const masks = g_masks + size_t(g) * size_t(height) * MASKS_PER_ROW;
    uint8_t* const dest = g_dest + size_t(x);
    const size_t stride = size_t(w);
    const int top = y - (g_baseline + 1);
    const int from = std::max(0, -top);
    const int to = std::min(height, h - top);
    for (int r = from; r < to; r++) {
        const uint64_t* const m = masks + size_t(r) * MASKS_PER_ROW;
        uint8_t* const row = dest + size_t(top + r) * stride;
        for (int k = 0; k < words; k++) {
            const uint64_t lo = m[2 * k];
            const uint64_t hi = m[2 * k + 1];
            if ((lo | hi) == 0) {
                continue;
            }
            uint64_t px = 0;
            std::memcpy(&px, row + 8 * k, sizeof px);
            px = (px & ~(lo | hi)) | (low & lo) | (high & hi);
            std::memcpy(row + 8 * k, &px, sizeof px);
        }
    }
    return true;
}

} // namespace

const char* FontFileName(int n) {
    static constexpr std::array<const char*, FONT_COUNT> kNames = {"Font0.fnt", "Font1.fnt", "Font2.fnt",
                                                                   "Font3.fnt", "Font4.fnt"};
    return kNames[size_t(n)];
}

const char* GLFontFileName(int n) {
    static constexpr std::array<const char*, FONT_COUNT> kNames = {"Font0.glf", "Font1.glf", "Font2.glf",
                                                                   "Font3.glf", "Font4.glf"};
    return kNames[size_t(n)];
}

void Fonts_Set(int n, std::span<const uint8_t> soft, std::span<const uint8_t> gl) {
    if (n < 0 || n >= FONT_COUNT) {
        ERROR("Wrong font: %i", n);
    }
    CheckSoft(n, soft);
    CheckGL(n, gl);
    g_fonts[size_t(n)].soft.assign(soft.begin(), soft.end());
    g_fonts[size_t(n)].gl.assign(gl.begin(), gl.end());
    BuildMasks(g_fonts[size_t(n)]);
    if (g_number == n) {
        g_number = -1;
        g_font = nullptr;
    }
}

void Fonts_Load() {
    constexpr uint32_t kMax = 1u << 20;
    std::vector<uint8_t> soft(kMax);
    std::vector<uint8_t> gl(kMax);
    for (int n = 0; n < FONT_COUNT; n++) {
        const int32_t s = LoadAFile(FontFileName(n), soft.data(), FONT_HEADER, kMax);
        const int32_t g = LoadAFile(GLFontFileName(n), gl.data(), FONT_GL_HEADER, kMax);
        Fonts_Set(n, std::span(soft.data(), size_t(s)), std::span(gl.data(), size_t(g)));
    }
}

void SelectFont(int n) {
    if (n < 0 || n >= FONT_COUNT) {
        ERROR("Wrong font: %i", n);
    }
    _2D_FuncTable f{};
    _2D_GetFuncs(f);
    int w = 0;
    int h = 0;
    _2D_GetScrSize(w, h);
    if (f.ShowText == nullptr || w <= 0) {
        ERROR("SelectFont: no init");
    }
    FontRec& rec = g_fonts[size_t(n)];
    if (rec.soft.empty()) {
        ERROR("SelectFont: font %i not loaded", n);
    }
    g_number = n;
    g_font = rec.soft.data();
    g_count = g_font[0];
    g_first = g_font[1];
    g_height = g_font[2];
    g_defWidth = g_font[3];
    g_baseline = int8_t(g_font[8]);
    g_spacing = 0;
    g_widths = g_font + FONT_HEADER;
    g_offsets = g_widths + g_count;
    g_maskWords = rec.maskWords.data();
    g_masks = rec.masks.data();
}

int CurrentFontNumber() {
    return g_number;
}

void SetFontSpacing(int spacing) {
    g_spacing = spacing;
}

int FontSpacing() {
    return g_spacing;
}

int WidthC(int code) {
    const int g = GlyphOf(code);
    return g >= 0 ? g_widths[g] : g_defWidth;
}

// The measures run over every character of a text with the decisions of the walker that draws it
// (ShowS, traced): tracing them again told a search nothing and took a good part of a layout.
KUV_UNTRACED int WidthS(const char* text, int n) {
    int w = 0;
    for (int i = 0; n < 0 ? text[i] != 0 : i < n; i++) {
        const int c = uint8_t(text[i]);
        const int g = GlyphOf(c);
        const bool last = n < 0 ? text[i + 1] == 0 : i == n - 1;
        if (c == 255) {
            w += 1;
        } else if (g >= 0) {
            w += g_widths[g] + (last ? 0 : g_spacing);
        } else {
            w += g_defWidth;
        }
    }
    return w;
}

KUV_UNTRACED int WidthFitS(const char* text, int n, int room) {
    // One pass over the widths of all the beginnings, where cutting a word by one character at a
    // time would measure it again each time.
    int w = 0;
    int fit = 0;
    for (int i = 0; i < n; i++) {
        const int c = uint8_t(text[i]);
        const int g = GlyphOf(c);
        const int alone = c == 255 ? 1 : g >= 0 ? g_widths[g] : g_defWidth; // as the last character
        if (w + alone <= room) {
            fit = i + 1;
        }
        w += c == 255 || g < 0 ? alone : alone + g_spacing;
    }
    return fit;
}

int WidthNSC(int code, int n) {
    if (n <= 0) {
        return 0;
    }
    if ((code & 255) == 255) {
        return n;
    }
    const int g = GlyphOf(code);
    if (g >= 0) {
        return n * g_widths[g] + (n - 1) * g_spacing;
    }
    return n * g_defWidth;
}

void Fonts_ShowS(void (*showC)(int g, int x, int y), int x, int y, const char* text) {
    g_showC = showC;
    ShowS(x, y, text);
}

void Fonts_ShowSame(void (*showC)(int g, int x, int y), int x, int y, int code, int n) {
    g_showC = showC;
    ShowSame(x, y, code, n);
}

const uint8_t* Fonts_GLRecord(int n) {
    if (n < 0 || n >= FONT_COUNT || g_fonts[size_t(n)].gl.empty()) {
        return nullptr;
    }
    return g_fonts[size_t(n)].gl.data();
}

int Fonts_Baseline() {
    return g_baseline;
}

int GetPosX() {
    return g_penX;
}

// ---- front ends ----

void ShowText(uint8_t* buf, int x, int y, const char* text, int level, int c1, int c2) {
    _2D_FuncTable f{};
    _2D_GetFuncs(f);
    f.ShowText(buf, x, y, text, level, c1, c2);
}

void ShowNSameChars(uint8_t* buf, int x, int y, int code, int n, int level, int c1, int c2) {
    _2D_FuncTable f{};
    _2D_GetFuncs(f);
    f.ShowNSameChars(buf, x, y, code, n, level, c1, c2);
}

void ShowTextGrid(uint8_t* buf, int x, int y, const char* text, int level, int c1, int c2) {
    _2D_FuncTable f{};
    _2D_GetFuncs(f);
    f.ShowTextGrid(buf, x, y, text, level, c1, c2);
}

void ShowTextTransluSpec(uint8_t* buf, int x, int y, const char* text, const int32_t* spec) {
    _2D_FuncTable f{};
    _2D_GetFuncs(f);
    f.ShowTextTransluSpec(buf, x, y, text, spec);
}

// ---- software back end ----

void Soft_FontSetColorsOpaque(int c1, int c2) {
    for (int i = 0; i < SHADES; i++) {
        g_shades[size_t(i)] = Shade{nullptr, uint8_t(i < 3 ? c2 : c1), false};
    }
    g_opaque = true;
}

void Soft_FontSetColorsTranslu(int level, int c1, int c2) {
    g_opaque = false;
    for (int half = 0; half < 2; half++) {
        const int t = half == 0 ? c2 : c1;
        for (int k = 0; k < 3; k++) {
            int tint = t;
            if (t < 0) {
                tint = std::clamp(-t, 1, 14) - 1 + k;
            }
            g_shades[size_t(half * 3 + k)] = Shade{TrBWRow(level, tint), 0, false};
        }
    }
}

void Soft_ShowC_Opaque(int g, int x, int y) {
    if (!SoftGlyphMasked(g, x, y)) {
        SoftGlyph(g, x, y, false);
    }
}

void Soft_ShowC_Translu(int g, int x, int y) {
    SoftGlyph(g, x, y, false);
}

void Soft_ShowC_TransluGrid(int g, int x, int y) {
    SoftGlyph(g, x, y, true);
}

void Soft_ShowText(uint8_t* buf, int x, int y, const char* text, int level, int c1, int c2) {
    g_dest = buf;
    if (level < 0) {
        Soft_FontSetColorsOpaque(c1, c2);
        g_showC = Soft_ShowC_Opaque;
    } else {
        Soft_FontSetColorsTranslu(level, c1, c2);
        g_showC = Soft_ShowC_Translu;
    }
    ShowS(x, y, text);
}

void Soft_ShowNSameChars(uint8_t* buf, int x, int y, int code, int n, int level, int c1, int c2) {
    if (n <= 0) {
        return;
    }
    g_dest = buf;
    if (level < 0) {
        Soft_FontSetColorsOpaque(c1, c2);
        g_showC = Soft_ShowC_Opaque;
    } else {
        Soft_FontSetColorsTranslu(level, c1, c2);
        g_showC = Soft_ShowC_Translu;
    }
    ShowSame(x, y, code, n);
}

void Soft_ShowTextGrid(uint8_t* buf, int x, int y, const char* text, int level, int c1, int c2) {
    g_dest = buf;
    Soft_FontSetColorsTranslu(std::max(level, 0), c1, c2);
    g_showC = Soft_ShowC_TransluGrid;
    ShowS(x, y, text);
}

void Soft_ShowTextTransluSpec(uint8_t* buf, int x, int y, const char* text, const int32_t* spec) {
    g_dest = buf;
    g_opaque = false;
    for (int i = 0; i < SHADES; i++) {
        const int32_t level = spec[2 * i];
        const int32_t tint = spec[2 * i + 1];
        if (level < 0 && tint < 0) {
            break;
        }
        g_shades[size_t(i)] = level < 0 ? Shade{nullptr, 0, true} : Shade{TrBWRow(level, tint), 0, false};
    }
    g_showC = Soft_ShowC_Translu;
    ShowS(x, y, text);
}

// ---- layout ----

namespace {

bool IsBreak(char c) {
    return c == ' ' || c == '\n' || c == '^' || c == '~' || c == 0;
}

// Lays out text; with pictureFn, words starting with '{' name pictures first.
int Layout(const char* text, int width, TxtWordFn wordFn, TxtPictureFn pictureFn, bool scroll) {
    const int space = WidthC(' ');
    int x = 0;
    int row = 0;
    int highlight = 0;
    const char* p = text;
    while (*p != 0) {
        const char c = *p;
        if (c == '\n' || c == '^') {
            row += 3;
            x = 0;
            p++;
            continue;
        }
        if (c == ' ') {
            x += space;
            p++;
            continue;
        }
        if (c == '~') {
            highlight = 1 - highlight;
            p++;
            continue;
        }
        while (scroll && *p == '{') {
            const char* close = std::strchr(p + 1, '}');
            const ptrdiff_t len = close == nullptr ? 0 : close - (p + 1);
            if (len < 1 || len > 8) {
                ERROR("Bad picture name in scroll (%s)", p);
            }
            char name[9]{};
            std::memcpy(name, p + 1, size_t(len));
            if (pictureFn != nullptr) {
                pictureFn(row, name);
            }
            row = 0;
            x = 0;
            p = close + 1;
        }
        const char* end = p;
        while (!IsBreak(*end)) {
            end++;
        }
        if (end == p) {
            continue;
        }
        const int len = int(end - p);
        const int w = WidthS(p, len);
        if (x + w > width) {
            row += 2;
            x = 0;
        }
        if (wordFn != nullptr) {
            wordFn(x, row, p, len, highlight);
        }
        x += w;
        p = end;
    }
    return row;
}

} // namespace

int TxtGab_Process(const char* text, int width, TxtWordFn wordFn) {
    return Layout(text, width, wordFn, nullptr, false);
}

int TxtGab_ComputeNRows(const char* text, int width) {
    return TxtGab_Process(text, width, nullptr) + 1;
}

void TxtGab_Put(const char* text, int width, TxtWordFn wordFn) {
    TxtGab_Process(text, width, wordFn);
}

void Scroll_Process(const char* text, int width, TxtWordFn wordFn, TxtPictureFn pictureFn) {
    Layout(text, width, wordFn, pictureFn, true);
}
