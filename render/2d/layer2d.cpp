// The 2D layer: the operation table, the software back end (palette indices into an 8-bit picture),
// the front ends and the soul image. The accelerated back end is in layer2dgl.cpp.
#include "render/2d/layer2d.h"

#include "render/2d/fonts.h"
#include "render/2d/layer2dpanel.h"
#include "render/shared/coders.h"

#include <algorithm>
#include <cstdlib>

// Draws lines, bars, panels and a small overlay image into an 8-bit picture, through a replaceable
// table of operations. The public drawing calls go through the installed table, and the software
// entries there end in runs or single points clipped to the picture, the overlay excepted. Both
// the table and the picture size are shared state that has to be set before the first drawing
// call. Boxes and borders are composed from the public line calls, so they follow whichever table
// is installed.
std::array<uint8_t, 4096> SoulImage{};

namespace {

// Holds null pointers until _2D_SetFuncs runs, and the drawing calls use its slots without
// checking them.
_2D_FuncTable g_funcs{};
// The width is also the distance in bytes between picture rows, so a buffer passed to the software
// back end needs g_width * g_height bytes with no padding.
int g_width = 0;
int g_height = 0;

// ---- software back end ----

void PointOp(uint8_t* buf, int x, int y, int colour) {
    if (x >= 0 && x < g_width && y >= 0 && y < g_height) {
        buf[size_t(y) * size_t(g_width) + size_t(x)] = uint8_t(colour);
    }
}

void PointTr(uint8_t* buf, int x, int y, int row) {
    if (x >= 0 && x < g_width && y >= 0 && y < g_height) {
        uint8_t& p = buf[size_t(y) * size_t(g_width) + size_t(x)];
        p = TrBWCoder[size_t(row)][p];
    }
}

int TrRow(int level, int tint) {
    // Sixteen tints per level: level 2 with tint 5 gives row 37. The masks wrap larger or negative
    // arguments, keeping the result in 0..255.
    return (level & 15) * 16 + (tint & 15);
}

// A run is clipped as a whole: the overhang before the picture is cut off, and so is the part
// past its far edge. Returns false when nothing is left.
bool ClipRun(int& start, int& len, int limit) {
    // With a limit of 320, start -3 and length 10 become 0 and 7, while start 316 and length 10
    // keep 4 pixels. A start at or past the limit leaves a length of zero or less.
    if (start < 0) {
        len += start;
        start = 0;
    }
    len = std::min(len, limit - start);
    return len > 0;
}

// The row argument is a TrBWCoder row for a translucent run and the palette index itself for an
// opaque one.
void HRun(uint8_t* buf, int x, int y, int len, int row, bool translucent) {
    if (y < 0 || y >= g_height || !ClipRun(x, len, g_width)) {
        return;
    }
    uint8_t* p = buf + size_t(y) * size_t(g_width) + size_t(x);
    for (int i = 0; i < len; i++) {
        p[i] = translucent ? TrBWCoder[size_t(row)][p[i]] : uint8_t(row);
    }
}

void VRun(uint8_t* buf, int x, int y, int len, int row, bool translucent) {
    if (x < 0 || x >= g_width || !ClipRun(y, len, g_height)) {
        return;
    }
    uint8_t* p = buf + size_t(y) * size_t(g_width) + size_t(x);
    for (int i = 0; i < len; i++, p += g_width) {
        *p = translucent ? TrBWCoder[size_t(row)][*p] : uint8_t(row);
    }
}

using PointFunc = void (*)(uint8_t* buf, int x, int y, int value);

// Integer error stepping along the longer axis, with both ends drawn. From (0,0) to (4,2) e starts
// at 0 and the points are (0,0), (1,1), (2,1), (3,2), (4,2). Clipping is left to the point
// function, so the steps outside the picture are still walked and the slope does not change at an
// edge.
void Soft_DrawLineArbitrary(uint8_t* buf, int x1, int y1, int x2, int y2, PointFunc point, int value) {
    const int dx = std::abs(x2 - x1);
    const int dy = std::abs(y2 - y1);
    const int sx = x2 >= x1 ? 1 : -1;
    const int sy = y2 >= y1 ? 1 : -1;
    const bool xMajor = dx >= dy;
    const int mx = xMajor ? dx : dy;
    const int mn = xMajor ? dy : dx;
    int e = 2 * mn - mx;
    int x = x1;
    int y = y1;
    for (int i = 0; i <= mx; i++) {
        point(buf, x, y, value);
        if (e < 0) {
            e += 2 * mn;
        } else {
            e += 2 * mn - 2 * mx;
            x += xMajor ? 0 : sx;
            y += xMajor ? sy : 0;
        }
        x += xMajor ? sx : 0;
        y += xMajor ? 0 : sy;
    }
}

void SoftLine(uint8_t* buf, int x1, int y1, int x2, int y2, int value, bool translucent) {
    // Runs go from the smaller coordinate and include both ends: x from 5 to 2 becomes start 2,
    // length 4. A single point also takes this branch, as a run of length 1.
    if (y1 == y2) {
        HRun(buf, std::min(x1, x2), y1, std::abs(x2 - x1) + 1, value, translucent);
    } else if (x1 == x2) {
        VRun(buf, x1, std::min(y1, y2), std::abs(y2 - y1) + 1, value, translucent);
    } else {
        Soft_DrawLineArbitrary(buf, x1, y1, x2, y2, translucent ? PointTr : PointOp, value);
    }
}

constexpr _2D_FuncTable kSoftFuncs = {
    .DrawLineOp = Soft_DrawLineOp,
    .DrawLineTr = Soft_DrawLineTr,
    .DrawBarOp = Soft_DrawBarOp,
    .DrawBarTr = Soft_DrawBarTr,
    .DrawImageOfSoul = Soft_DrawImageOfSoul,
    .ShowText = Soft_ShowText,
    .ShowNSameChars = Soft_ShowNSameChars,
    .ShowTextGrid = Soft_ShowTextGrid,
    .ShowTextTransluSpec = Soft_ShowTextTransluSpec,
};

} // namespace

int _2D_SoulHeight() {
    return (g_height * 32 + 120) / 240;
}

int _2D_SoulWidth() {
    return (g_width * 32 + 160) / 320;
}

void Soft_DrawLineOp(uint8_t* buf, int x1, int y1, int x2, int y2, int colour) {
    SoftLine(buf, x1, y1, x2, y2, colour & 255, false);
}

void Soft_DrawLineTr(uint8_t* buf, int x1, int y1, int x2, int y2, int level, int tint) {
    SoftLine(buf, x1, y1, x2, y2, TrRow(level, tint), true);
}

void Soft_DrawBarOp(uint8_t* buf, int x, int y, int w, int h, int colour) {
    for (int r = 0; r < h; r++) {
        HRun(buf, x, y + r, w, colour & 255, false);
    }
}

void Soft_DrawBarTr(uint8_t* buf, int x, int y, int w, int h, int level, int fillTint, int topLeftTint,
                    int bottomRightTint) {
    // These bind the buffer and level, leaving PanelGeometry to supply positions, lengths and
    // tints. They capture by reference, so they are valid only during this call.
    auto hline = [&](int hx, int hy, int len, int tint) { HRun(buf, hx, hy, len, TrRow(level, tint), true); };
    auto vline = [&](int vx, int vy, int len, int tint) { VRun(buf, vx, vy, len, TrRow(level, tint), true); };
    auto fill = [&](int fx, int fy, int fw, int fh, int tint) {
        for (int r = 0; r < fh; r++) {
            HRun(buf, fx, fy + r, fw, TrRow(level, tint), true);
        }
    };
    PanelGeometry(x, y, w, h, fillTint, topLeftTint, bottomRightTint, hline, vline, fill);
}

// The image always lies inside the screen, so it is not clipped.
void Soft_DrawImageOfSoul(uint8_t* buf) {
    const int n = _2D_SoulHeight();
    const int b = _2D_SoulWidth();
    if (n <= 0 || b <= 0) {
        return;
    }
    // Steps through the 64 by 64 source in fixed point with 13 fraction bits, 0x80000 being 64 <<
    // 13. Starting half a step in samples the middle of each cell and keeps the index below 64:
    // for n = 32 the step is 16384 and the source rows are 1, 3, 5 up to 63.
    const uint32_t rowStep = 0x80000u / uint32_t(n);
    const uint32_t colStep = 0x80000u / uint32_t(b);
    const int top = g_height - n - 2;
    uint32_t sr = rowStep / 2;
    for (int r = 0; r < n; r++, sr += rowStep) {
        uint8_t* p = buf + size_t(top + r) * size_t(g_width) + 2;
        const uint8_t* src = SoulImage.data() + size_t(sr >> 13) * 64;
        uint32_t sc = colStep / 2;
        for (int c = 0; c < b; c++, sc += colStep) {
            const uint8_t s = src[sc >> 13];
            // Zero and values from TRSP_ROWS up leave the picture pixel unchanged.
            if (s != 0 && s < TRSP_ROWS) {
                p[c] = TrSpCoder[s][p[c]];
            }
        }
    }
}

void _2D_SetFuncs(const _2D_FuncTable& table) {
    g_funcs = table;
}

void _2D_GetFuncs(_2D_FuncTable& dst) {
    dst = g_funcs;
}

void _2D_SetFuncs_Soft() {
    _2D_SetFuncs(kSoftFuncs);
}

void _2D_SetScrSize(int w, int h) {
    g_width = w;
    g_height = h;
}

void _2D_GetScrSize(int& w, int& h) {
    w = g_width;
    h = g_height;
}

void DrawLineOp(uint8_t* buf, int x1, int y1, int x2, int y2, int colour) {
    g_funcs.DrawLineOp(buf, x1, y1, x2, y2, colour);
}

void DrawLineHOp(uint8_t* buf, int x, int y, int len, int colour) {
    // The table takes inclusive end points, so x 10 with length 5 ends at 14. Without this test a
    // length of 0 would end at x - 1 and the software line would paint two pixels.
    if (len > 0) {
        g_funcs.DrawLineOp(buf, x, y, x + len - 1, y, colour);
    }
}

void DrawLineVOp(uint8_t* buf, int x, int y, int len, int colour) {
    if (len > 0) {
        g_funcs.DrawLineOp(buf, x, y, x, y + len - 1, colour);
    }
}

void DrawLineTr(uint8_t* buf, int x1, int y1, int x2, int y2, int level, int tint) {
    g_funcs.DrawLineTr(buf, x1, y1, x2, y2, level, tint);
}

void DrawLineHTr(uint8_t* buf, int x, int y, int len, int level, int tint) {
    if (len > 0) {
        g_funcs.DrawLineTr(buf, x, y, x + len - 1, y, level, tint);
    }
}

void DrawLineVTr(uint8_t* buf, int x, int y, int len, int level, int tint) {
    if (len > 0) {
        g_funcs.DrawLineTr(buf, x, y, x, y + len - 1, level, tint);
    }
}

void DrawBar(uint8_t* buf, int x, int y, int w, int h, int colour) {
    g_funcs.DrawBarOp(buf, x, y, w, h, colour);
}

void DrawTranslBar(uint8_t* buf, int x, int y, int w, int h, int level, int fillTint, int topLeftTint,
                   int bottomRightTint) {
    g_funcs.DrawBarTr(buf, x, y, w, h, level, fillTint, topLeftTint, bottomRightTint);
}

void DrawBox(uint8_t* buf, int x, int y, int w, int h, int colour) {
    DrawLineHOp(buf, x, y, w, colour);
    DrawLineHOp(buf, x, y + h - 1, w, colour);
    // The sides skip the first and last rows, which the horizontal lines have already painted.
    DrawLineVOp(buf, x, y + 1, h - 2, colour);
    DrawLineVOp(buf, x + w - 1, y + 1, h - 2, colour);
}

void DrawTranslBorder(uint8_t* buf, int x, int y, int w, int h, int level, int tintA, int tintB) {
    // Two nested one-pixel rings, the outer just outside the rectangle and the inner on its edge
    // with the tints swapped. The uneven lengths give each corner to one line, since a pixel
    // covered twice would be blended twice. For w = 4 and h = 3 the outer lines cover 6 + 4 + 3 +
    // 5 = 18 pixels, and the inner ones 4 + 2 + 1 + 3 = 10, exactly the two perimeters.
    DrawLineHTr(buf, x - 1, y - 1, w + 2, level, tintA);
    DrawLineVTr(buf, x - 1, y, h + 1, level, tintA);
    DrawLineVTr(buf, x + w, y, h, level, tintB);
    DrawLineHTr(buf, x, y + h, w + 1, level, tintB);
    DrawLineHTr(buf, x, y, w, level, tintB);
    DrawLineVTr(buf, x, y + 1, h - 1, level, tintB);
    DrawLineVTr(buf, x + w - 1, y + 1, h - 2, level, tintA);
    DrawLineHTr(buf, x + 1, y + h - 1, w - 1, level, tintA);
}

void DrawImageOfSoul(uint8_t* buf) {
    g_funcs.DrawImageOfSoul(buf);
}
