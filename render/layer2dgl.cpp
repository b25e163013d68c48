// The 2D layer's accelerated back end: lines, bars, panels and the soul image drawn through GL
// onto the frame.
#include "render/2d/layer2d.h"

#include "render/2d/fonts.h"
#include "render/2d/layer2dpanel.h"
#include "render/guntex.h"
#include "render/shared/palflash.h"

#include <GL/gl.h>

namespace {

// Opaque colours are those of the game palette in force.
void GL_ColourOpaque(int c) {
    // Masking keeps the index within the 256 palette entries whatever the caller passes: 256 picks
    // entry 0 and -1 picks entry 255.
    const RGB& p = CurrentPalette[size_t(c & 255)];
    glColor4f(float(p.R) / 255.0f, float(p.G) / 255.0f, float(p.B) / 255.0f, 1.0f);
}

// Tint 0 to 15 becomes a grey from 0.0 to 1.0. Level 0 to 15 becomes an alpha from 0.08 to 0.69,
// so even level 0 leaves a faint trace and level 15 still lets the frame show through.
void GL_ColourTranslucent(int level, int tint) {
    const float grey = float(tint) * (1.0f / 15.0f);
    glColor4f(grey, grey, grey, float(level) * 0.61f * (1.0f / 15.0f) + 0.08f);
}

// Horizontal and vertical lines reach one pixel further, so that their last pixel is covered.
void GL_DrawLine(int x1, int y1, int x2, int y2) {
    if (x1 == x2) {
        // When both ends coincide this branch runs with y1 == y2, so y2 drops by one and a single
        // point still becomes a line one pixel long. Slanted lines keep their ends.
        y2 += y1 < y2 ? 1 : -1;
    } else if (y1 == y2) {
        x2 += x1 < x2 ? 1 : -1;
    }
    // With texturing on, the bound texture would tint the line. It is turned back on afterwards
    // because the textured drawing expects to find it enabled.
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_LINES);
    glVertex2i(x1, y1);
    glVertex2i(x2, y2);
    glEnd();
    glEnable(GL_TEXTURE_2D);
}

// The colour must be set beforehand. The far edges x + w and y + h are exclusive, so a height of 1
// gives a bar one pixel thick.
void GL_DrawBar(int x, int y, int w, int h) {
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glVertex2i(x, y);
    glVertex2i(x + w, y);
    glVertex2i(x + w, y + h);
    glVertex2i(x, y + h);
    glEnd();
    glEnable(GL_TEXTURE_2D);
}

constexpr _2D_FuncTable kGLFuncs = {
    .DrawLineOp = GL_DrawLineOp,
    .DrawLineTr = GL_DrawLineTr,
    .DrawBarOp = GL_DrawBarOp,
    .DrawBarTr = GL_DrawBarTr,
    .DrawImageOfSoul = GL_DrawImageOfSoul,
    .ShowText = GL_ShowText,
    .ShowNSameChars = GL_ShowNSameChars,
    .ShowTextGrid = GL_ShowTextGrid,
    .ShowTextTransluSpec = GL_ShowTextTransluSpec,
};

} // namespace

// The buffer pointer is there to fit the function table; the GL versions ignore it and draw into
// the current GL frame.
void GL_DrawLineOp(uint8_t*, int x1, int y1, int x2, int y2, int colour) {
    GL_ColourOpaque(colour);
    GL_DrawLine(x1, y1, x2, y2);
}

void GL_DrawLineTr(uint8_t*, int x1, int y1, int x2, int y2, int level, int tint) {
    GL_ColourTranslucent(level, tint);
    GL_DrawLine(x1, y1, x2, y2);
}

void GL_DrawBarOp(uint8_t*, int x, int y, int w, int h, int colour) {
    GL_ColourOpaque(colour);
    GL_DrawBar(x, y, w, h);
}

void GL_DrawBarTr(uint8_t*, int x, int y, int w, int h, int level, int fillTint, int topLeftTint,
                  int bottomRightTint) {
    // Each piece sets its own colour because the tints differ while the level is shared. Edges are
    // bars one pixel thick, not GL_DrawLine calls, so their length is exactly len.
    auto hline = [&](int hx, int hy, int len, int tint) {
        GL_ColourTranslucent(level, tint);
        GL_DrawBar(hx, hy, len, 1);
    };
    auto vline = [&](int vx, int vy, int len, int tint) {
        GL_ColourTranslucent(level, tint);
        GL_DrawBar(vx, vy, 1, len);
    };
    auto fill = [&](int fx, int fy, int fw, int fh, int tint) {
        GL_ColourTranslucent(level, tint);
        GL_DrawBar(fx, fy, fw, fh);
    };
    PanelGeometry(x, y, w, h, fillTint, topLeftTint, bottomRightTint, hline, vline, fill);
}

void GL_DrawImageOfSoul(uint8_t*) {
    const int a = _2D_SoulHeight();
    const int b = _2D_SoulWidth();
    int w = 0;
    int h = 0;
    _2D_GetScrSize(w, h);
    // The image sits two pixels from the left and bottom edges: on a screen 480 high with an image
    // height of 64, its top is at 414.
    gzDrawSoulImage(2, h - a - 2, b, a);
}

void _2D_SetFuncs_GL() {
    _2D_SetFuncs(kGLFuncs);
}
