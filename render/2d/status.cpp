// The in-game status display drawn over the finished frame: it reads the hero, the screen and the
// game state and changes none of them.
#include "render/2d/status.h"

#include "base/gamestate.h"
#include "base/timerwin.h"
#include "render/2d/fonts.h"
#include "render/2d/layer2d.h"
#include "render/2d/rendsvc.h"
#include "render/shared/view.h"
#include "world/hero/hero.h"

#include <algorithm>
#include <cstdio>

namespace {

// (a x k) >> 16 on the product, shifted arithmetically.
int Frac16(int a, int k) {
    return int((int64_t(a) * k) >> 16);
}

// Draws a triangle pointing down, its tip a fifth of h above y. Width and height fall back to the
// minimums together when either is too small, so a wide but low box does not get a flat arrow. At
// 640 x 480 the minimums are 11 and 6; w 20 and h 50 give 11 rows, from y - 21 to the tip at y -
// 11.
void MarkArrow(int x, int y, int w, int h, int colour) {
    const int mw = ((Scr.width * 5 + 160) / 320) | 1;
    const int mh = (Scr.height * 3 + 120) / 240;
    int a = Frac16(h, 15671);
    if (mw > w || a < mh) {
        w = mw;
        a = mh;
    }
    // An odd width puts x in the middle column: the base of w pixels from x - half then ends at x
    // + half, where the right edge starts.
    w |= 1;
    const int ty = y - Frac16(h, 13392) - 1;
    const int r = ty - a + 1;
    const int half = w / 2;
    DrawLineOp(ScreenBuf, x - half, r, x, ty, colour);
    DrawLineOp(ScreenBuf, x + half, r, x, ty, colour);
    DrawLineHOp(ScreenBuf, x - half, r, w, colour);
}

void MarkStrip(int x, int y, int w, int h, int colour) {
    // Just the width has a minimum here. The thickness n follows the screen height, 3 rows at 480,
    // and the rows are stacked upwards from top, away from the box.
    w = std::max(w, (Scr.width * 6 + 160) / 320);
    const int n = (Scr.height * 2 + 180) / 360;
    const int top = y - Frac16(h, 16770) - 1;
    for (int i = 0; i < n; i++) {
        DrawLineHOp(ScreenBuf, x - w / 2, top - i, w, colour);
    }
}

void MarkFrame(int x, int y, int w, int h, int colour) {
    w = std::max(w, (Scr.width * 7 + 160) / 320);
    // The height is enlarged before the offset is taken from it, so a small box grows both above
    // and below y. With h 40 the frame starts 10 rows above y.
    h = std::max(h, (Scr.height * 8 + 120) / 240);
    DrawBox(ScreenBuf, x - w / 2, y - Frac16(h, 16770), w, h, colour);
}

} // namespace

void StatusBigNumSpec(int highlight, int32_t (&spec)[12]) {
    // The highlight changes just entries 2 and 3: 4 and 8 with it, -1 and 0 without.
    const int32_t s[12] = {10, 0, highlight ? 4 : -1, highlight ? 8 : 0, 10, 15, 4, 8, -1, -1, -1, -1};
    std::copy(std::begin(s), std::end(s), spec);
}

void StatusDigitSpec(int owned, int32_t (&spec)[12]) {
    const int32_t l = owned ? 10 : 1;
    const int32_t s[12] = {l, 15, -1, 0, l, 0, -1, 0, -1, -1, -1, -1};
    std::copy(std::begin(s), std::end(s), spec);
}

// A negative x gives the right edge instead of the left: three digits of width d with two gaps
// take 3d + 2 pixels. With d 10, x -637 becomes 605 and the last digit ends just before 637. Font
// 3 stays selected on return.
void DrawBigNum(int x, int y, int value, int highlight) {
    int32_t spec[12];
    StatusBigNumSpec(highlight, spec);
    SelectFont(3);
    const int d = WidthC('0');
    if (x < 0) {
        x = -x - (3 * d + 2);
    }
    // Values beyond three characters keep only their first three, as the display has room for.
    char text[16];
    std::snprintf(text, sizeof(text), "%3i", value);
    for (int i = 0; i < 3; i++) {
        if (text[i] != ' ') {
            const char one[2] = {text[i], 0};
            ShowTextTransluSpec(ScreenBuf, x, y, one, spec);
        }
        // Blanks advance too, so a short number keeps its place at the right of the three cells.
        x += d + 1;
    }
}

// Draws in the font the caller has selected; it selects none itself, unlike DrawBigNum.
void DrawSpecDig(int x, int y, int code, int owned) {
    int32_t spec[12];
    StatusDigitSpec(owned, spec);
    const char one[2] = {char(code), 0};
    ShowTextTransluSpec(ScreenBuf, x, y, one, spec);
}

void DrawStatusBar() {
    const int w = Scr.width;
    const int h = Scr.height;
    if (RenderSvc.exitState() == 2) {
        return;
    }
    int e = HeroData.energy;
    if (RenderSvc.gameState() == GS_CAMPAIGN && HeroImmortal != 0) {
        // Just the local copy is changed; the hero's own energy stays as it is.
        e = 999;
    }
    if (e <= 0) {
        DrawImageOfSoul(ScreenBuf);
        return;
    }
    DrawBigNum(3, h - 1, e, e <= 25);
    const int weapon = HeroData.weapon;
    // A gun number outside the ten slots shows no ammunition or marker rather than reading past them.
    const bool armed = weapon >= 0 && weapon < 10;
    if (armed) {
        DrawBigNum(-(w - 3), h - 1, HeroData.guns[size_t(weapon)].ammo, 0);
    }
    // Must follow the large numbers, which leave font 3 selected; WidthC and the row below need
    // font 4.
    SelectFont(4);
    const int d = WidthC('0');
    // Centres ten digits with nine gaps of 3 pixels, hence 10d + 27. With d 8 on a 640 screen the
    // row starts at 266.
    const int x0 = (w - (10 * d + 27)) / 2;
    if (armed) {
        DrawSpecDig(x0 + weapon * (d + 3), h - 8, ':', 1);
    }
    for (int i = 0; i < 10; i++) {
        // Slots 0 to 8 are labelled 1 to 9 and slot 9 is labelled 0.
        const int code = i < 9 ? '1' + i : '0';
        DrawSpecDig(x0 + i * (d + 3), h - 3, code, HeroData.guns[size_t(i)].state == 3);
    }
}

void ShowTargCross() {
    if (RenderSvc.autoTarget() != 0 || RenderSvc.gameState() == GS_DEMO || HeroData.energy <= 0) {
        return;
    }
    const int t = int(CurrentTick() & 63);
    // A triangle wave: the tint climbs from 0 to 15 over 32 ticks and falls back over the next 32,
    // so there is no jump where the tick count wraps.
    const int p = (t < 32 ? t : 63 - t) / 2;
    const int s = (Scr.width * 3 + 160) / 320;
    const int cx = Scr.viewLeft + Scr.viewWidth / 2;
    const int cy = Scr.viewTop + Scr.viewHeight / 2 + 1 + (Scr.tall != 0 ? 1 : 0);
    uint8_t* buf = ScreenBuf;
    if (Scr.tall == 0) {
        DrawLineVTr(buf, cx, cy - 2 * s, s, 13, p);
        DrawLineVTr(buf, cx, cy + s + 1, s, 13, p);
        DrawLineHTr(buf, cx - 2 * s, cy, s, 13, p);
        DrawLineHTr(buf, cx + s + 1, cy, s, 13, p);
        return;
    }
    // The tall form doubles the vertical lengths and gaps and draws the horizontal arms two rows
    // thick, cy and cy + 1. The lower arm therefore starts at 2s + 2, leaving 2s free rows on both
    // sides of the centre.
    DrawLineVTr(buf, cx, cy - 4 * s, 2 * s, 13, p);
    DrawLineVTr(buf, cx, cy + 2 * s + 2, 2 * s, 13, p);
    for (int r = 0; r < 2; r++) {
        DrawLineHTr(buf, cx - 2 * s, cy + r, s, 13, p);
        DrawLineHTr(buf, cx + s + 1, cy + r, s, 13, p);
    }
}

// Kinds other than 1, 2 and 3 draw nothing.
void ShowMarkVisibleNetPlayer(int x, int y, int w, int h, int colour, int kind) {
    switch (kind) {
    case 1:
        MarkArrow(x, y, w, h, colour);
        break;
    case 2:
        MarkStrip(x, y, w, h, colour);
        break;
    case 3:
        MarkFrame(x, y, w, h, colour);
        break;
    default:
        break;
    }
}
