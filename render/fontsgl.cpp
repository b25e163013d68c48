// The fonts' accelerated back end: one alpha texture per font, glyphs drawn as textured quads with
// a shadow.
#include "render/2d/fonts.h"

#include "render/2d/fontsint.h"
#include "render/shared/palflash.h"
#include "render/texnames.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

// Accelerated magnification filters: the large digits are smoothed.
constexpr std::array<GLint, FONT_COUNT> kMagFilter = {GL_NEAREST, GL_NEAREST, GL_NEAREST, GL_LINEAR,
                                                      GL_NEAREST};

// Each font's texture's lasting name, 0 before the first load end.
std::array<TexID, FONT_COUNT> g_textures{};
// Set by the two GL_FontSetColors functions and read by GL_ShowC for each glyph, so a colour must
// be set before any text is drawn. The alpha also serves the shadow.
std::array<float, 4> g_glColour{1.0f, 1.0f, 1.0f, 1.0f};

void GL_Quad(int x, int y, int w, int h, float l, float t, float r, float b) {
    glBegin(GL_QUADS);
    glTexCoord2f(l, t);
    glVertex2i(x, y);
    glTexCoord2f(r, t);
    glVertex2i(x + w, y);
    glTexCoord2f(r, b);
    glVertex2i(x + w, y + h);
    glTexCoord2f(l, b);
    glVertex2i(x, y + h);
    glEnd();
}

// Texturing is on in the 2D overlay (the untextured operations turn it off and on again).
void GL_Begin() {
    GL_AckSelectFont();
}

} // namespace

void GL_InitFonts() {
    for (int n = 0; n < FONT_COUNT; n++) {
        const uint8_t* gl = Fonts_GLRecord(n);
        if (gl == nullptr) {
            continue;
        }
        TexID& texture = g_textures[size_t(n)];
        NextID(texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, kMagFilter[size_t(n)]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        // The record's first two bytes hold the texture's sides less one, so that 255 stands for
        // 256 texels. An alpha texture carries only coverage; the colour comes from glColor4f.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, gl[0] + 1, gl[1] + 1, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                     gl + FONT_GL_HEADER);
    }
}

// A negative font number unbinds the texture instead of indexing g_textures.
void GL_AckSelectFont() {
    const int n = CurrentFontNumber();
    glBindTexture(GL_TEXTURE_2D, n >= 0 ? g_textures[size_t(n)] : 0);
}

void GL_FontSetColorsOpaque(int c1) {
    const RGB& p = CurrentPalette[size_t(c1 & 255)];
    g_glColour = {float(p.R) / 255.0f, float(p.G) / 255.0f, float(p.B) / 255.0f, 1.0f};
}

void GL_FontSetColorsTranslu(int level, int tint) {
    const float grey = float(std::min(std::abs(tint), 15)) * (1.0f / 15.0f);
    g_glColour = {grey, grey, grey, float(level) * 0.61f * (1.0f / 15.0f) + 0.08f};
}

// A glyph entry holds its texel position (bytes 0 and 1), its size (2 and 3) and its vertical
// offset (4). Dividing by the texture's sides turns texels into texture coordinates.
void GL_ShowC(int g, int x, int y) {
    const uint8_t* font = Fonts_GLRecord(CurrentFontNumber());
    const uint8_t* e = font + 2 + size_t(g) * FONT_GL_ENTRY;
    const float tw = float(font[0] + 1);
    const float th = float(font[1] + 1);
    // With a baseline of 12, y = 100 and an offset of 3, the top is 100 + 3 - 13 = 90.
    const int top = y + e[4] - (Fonts_Baseline() + 1);
    const float l = float(e[0]) / tw;
    const float t = float(e[1]) / th;
    const float r = float(e[0] + e[2]) / tw;
    const float b = float(e[1] + e[3]) / th;
    // The shadow goes first, one pixel right and down, so that the glyph covers it. It shares the
    // glyph's alpha and fades with it.
    glColor4f(0.0f, 0.0f, 0.0f, g_glColour[3]);
    GL_Quad(x + 1, top + 1, e[2], e[3], l, t, r, b);
    glColor4f(g_glColour[0], g_glColour[1], g_glColour[2], g_glColour[3]);
    GL_Quad(x, top, e[2], e[3], l, t, r, b);
}

// A negative level means opaque text, with c1 a palette index; otherwise c1 is the grey tint.
void GL_ShowText(uint8_t*, int x, int y, const char* text, int level, int c1, int) {
    if (level < 0) {
        GL_FontSetColorsOpaque(c1);
    } else {
        GL_FontSetColorsTranslu(level, c1);
    }
    GL_Begin();
    Fonts_ShowS(GL_ShowC, x, y, text);
}

void GL_ShowNSameChars(uint8_t*, int x, int y, int code, int n, int level, int c1, int) {
    if (n <= 0) {
        return;
    }
    if (level < 0) {
        GL_FontSetColorsOpaque(c1);
    } else {
        GL_FontSetColorsTranslu(level, c1);
    }
    GL_Begin();
    Fonts_ShowSame(GL_ShowC, x, y, code, n);
}

void GL_ShowTextGrid(uint8_t*, int x, int y, const char* text, int level, int c1, int) {
    GL_FontSetColorsTranslu(level, c1);
    // Half the usual alpha: level 15 gives 0.345 instead of 0.69.
    g_glColour[3] *= 0.5f;
    GL_Begin();
    Fonts_ShowS(GL_ShowC, x, y, text);
}

void GL_ShowTextTransluSpec(uint8_t*, int x, int y, const char* text, const int32_t* spec) {
    GL_FontSetColorsTranslu(spec[4], 15);
    // Doubled alpha, held at 1: level 15 would give 1.38.
    g_glColour[3] = std::min(g_glColour[3] * 2.0f, 1.0f);
    GL_Begin();
    Fonts_ShowS(GL_ShowC, x, y, text);
}
