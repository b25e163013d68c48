// The status display drawn in software: energy, ammunition and weapon row for a table of hero
// states, the soul image, the aiming cross over its pulse and the network players' markers,
// each against a picture the test paints from the glyph runs and the stated geometry.
#include "base/gamestate.h"
#include "base/timerwin.h"
#include "render/2d/rendsvc.h"
#include "render/2d/screen.h"
#include "render/2d/status.h"
#include "tests/render/2d/font_fixture.h"
#include "world/hero/hero.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The game-session values the status display reads through its services, as each test sets them.
int g_gameState, g_autoTarget, g_statusExitState;

// Every check keeps two pictures that start as the same background: the display draws into pic
// through ScreenBuf, while the test paints what it expects into want. Compare then demands
// equality over the whole screen, so a stray pixel fails as surely as a missing one.
class Status : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallSampleFonts();
        DistinctTrBWRows();
        _2D_SetFuncs_Soft();
        Screen(320, 240);
        saved = Scr;
        // Time comes from TickCounter, so a test picks the pulse phase by storing a number.
        pTicks = &TickCounter;
        TickCounter = 0;
        RenderSvc = RenderServices{};
        // The lambdas capture nothing, so the values they return live at file scope and have to be
        // reset here for each test.
        RenderSvc.gameState = [] { return g_gameState; };
        RenderSvc.exitState = [] { return g_statusExitState; };
        RenderSvc.autoTarget = [] { return g_autoTarget; };
        g_gameState = GS_CAMPAIGN;
        g_autoTarget = 0;
        g_statusExitState = 0;
        HeroImmortal = 0;
        HeroData = HeroRecord{.energy = 50, .weapon = -1, .guns = {}};
    }
    void TearDown() override {
        Scr = saved;
        // pic dies with the fixture, so the global pointer must not outlive it.
        ScreenBuf = nullptr;
        HeroData = HeroRecord{.energy = 0, .weapon = -1, .guns = {}};
    }
    // A screen of w x h over a background that differs from pixel to pixel.
    void Screen(int w, int h) {
        Scr.width = w;
        Scr.height = h;
        // At 320 x 240 this gives a view at (10, 8) of 300 x 180; the cross is centred in this
        // view, not in the screen.
        Scr.viewLeft = w / 32;
        Scr.viewTop = h / 30;
        Scr.viewWidth = w - w / 16;
        Scr.viewHeight = h * 3 / 4;
        Scr.tall = 0;
        _2D_SetScrSize(w, h);
        pic.resize(size_t(w * h));
        // Pixel (x, y) holds x + 3y cut to 8 bits, so neighbours differ by 1 across and 3 down,
        // and a shade blended from the wrong neighbour can show up.
        for (int i = 0; i < w * h; i++) {
            pic[size_t(i)] = uint8_t(i % w + i / w * 3);
        }
        // Taken after the resize, which may move the storage.
        ScreenBuf = pic.data();
        want = pic;
    }
    // Paints one character of a font with a shade spec into the expected picture.
    void Paint(int font, int code, int x, int y, const int32_t (&spec)[12]) {
        // The spec is six pairs of level and tint, and class 1 to 6 picks its pair: class 1 reads
        // entries 0 and 1, class 6 entries 10 and 11. A negative level leaves the pixel alone, and
        // pixels off the screen are dropped.
        RefGlyph(SampleFonts()[size_t(font)].soft, code, x, y, [&](int px, int py, int cls) {
            const int32_t level = spec[2 * (cls - 1)];
            if (level < 0 || px < 0 || py < 0 || px >= Scr.width || py >= Scr.height) {
                return;
            }
            uint8_t& p = want[size_t(py * Scr.width + px)];
            // The shade is mixed with what want already holds, so glyphs that overlap must be
            // painted in the order the display draws them.
            p = TrOf(level, spec[2 * (cls - 1) + 1], p);
        });
    }
    void PaintNumber(int x, int value, int highlight) {
        const int d = RecWidth(3, '0');
        int32_t spec[12];
        StatusBigNumSpec(highlight, spec);
        char text[8];
        // Padding to three characters fixes the columns: 7 becomes two spaces and a 7, which lands
        // in the third place. Only three characters are painted, so values must stay within 999.
        std::snprintf(text, sizeof(text), "%3i", value);
        for (int i = 0; i < 3; i++) {
            Paint(3, text[i], x + i * (d + 1), Scr.height - 1, spec);
        }
    }
    // Unlike Paint this does not clip, so the point must lie on the screen.
    void PaintTr(int x, int y, int level, int tint) {
        uint8_t& p = want[size_t(y * Scr.width + x)];
        p = TrOf(level, tint, p);
    }
    // The assertion leaves only this helper at the first differing pixel; the calling test carries
    // on. Scr.width must still be that of the compared picture.
    void Compare(const std::string& what) {
        for (size_t i = 0; i < pic.size(); i++) {
            ASSERT_EQ(pic[i], want[i])
                << what << ": pixel " << i % size_t(Scr.width) << "," << i / size_t(Scr.width);
        }
    }
    ScrRecord saved{};
    std::vector<uint8_t> pic, want;
};

TEST_F(Status, EnergyAmmunitionAndWeaponRow) {
    struct Case {
        const char* what;
        int energy, immortal, state, weapon, ammo;
        std::vector<int> owned;
        int shown, highlight; // the energy drawn
    };
    // 25 and 26 sit on either side of the highlight limit. Immortality shows a plain 999 in the
    // campaign, but the true, highlighted 10 in a network game.
    const std::vector<Case> cases = {
        {"25 highlighted, gun 2", 25, 0, GS_CAMPAIGN, 2, 40, {0, 2}, 25, 1},
        {"26 plain, no gun", 26, 0, GS_CAMPAIGN, -1, 0, {}, 26, 0},
        {"one digit in the third place", 7, 0, GS_CAMPAIGN, 9, 125, {9}, 7, 1},
        {"immortal in a mission", 10, 1, GS_CAMPAIGN, 0, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 999, 0},
        {"immortality ignored in a network game", 10, 1, GS_NETGAME, -1, 0, {4}, 10, 1},
    };
    for (const Case& c : cases) {
        Screen(320, 240);
        g_gameState = c.state;
        HeroImmortal = c.immortal;
        HeroData = HeroRecord{.energy = c.energy, .weapon = c.weapon, .guns = {}};
        for (int g : c.owned) {
            HeroData.guns[size_t(g)].state = 3;
        }
        // With no guns owned, gun 1 gets state 2, so a display that took any nonzero state for
        // ownership would fail.
        HeroData.guns[1].state = c.owned.empty() ? 2 : HeroData.guns[1].state; // not owned: only 3 is
        // Weapon -1 means none in hand; it must not be used as an index, and no ammunition number
        // is expected.
        if (c.weapon >= 0) {
            HeroData.guns[size_t(c.weapon)].ammo = c.ammo;
        }
        DrawStatusBar();
        PaintNumber(3, c.shown, c.highlight);
        const int d3 = RecWidth(3, '0');
        if (c.weapon >= 0) {
            // Three digits and two one-pixel gaps take 3 * d3 + 2, leaving 3 pixels free at the
            // right edge to mirror the energy at x = 3.
            PaintNumber(320 - 3 - (3 * d3 + 2), c.ammo, 0);
        }
        const int d4 = RecWidth(4, '0');
        // Ten digits with nine gaps of 3 pixels, hence the 27, centred on the screen.
        const int x0 = (320 - (10 * d4 + 27)) / 2;
        int32_t spec[12];
        if (c.weapon >= 0) {
            StatusDigitSpec(1, spec);
            Paint(4, ':', x0 + c.weapon * (d4 + 3), 240 - 8, spec);
        }
        for (int i = 0; i < 10; i++) {
            StatusDigitSpec(HeroData.guns[size_t(i)].state == 3, spec);
            // Guns 0 to 8 show as 1 to 9 and gun 9 as 0, at the end of the row.
            Paint(4, i < 9 ? '1' + i : '0', x0 + i * (d4 + 3), 240 - 3, spec);
        }
        Compare(c.what);
    }
}

TEST_F(Status, SoulWhenDeadAndNothingAfterTheMission) {
    for (int i = 0; i < 4096; i++) {
        SoulImage[size_t(i)] = uint8_t(80 + i % 16);
    }
    // A weapon is in hand, so an ammunition number or weapon row drawn beside the soul would show
    // as a difference.
    HeroData.energy = 0;
    HeroData.weapon = 3;
    DrawStatusBar();
    // The expected soul comes from the renderer's own routine, so this checks when it is drawn,
    // not how it looks.
    Soft_DrawImageOfSoul(want.data());
    Compare("soul instead of the numbers");
    Screen(320, 240);
    // The hero is alive again, so only the exit state can keep the display empty.
    HeroData.energy = 50;
    g_statusExitState = 2;
    DrawStatusBar();
    Compare("mission completed");
}

TEST_F(Status, AimingCrossPulsesAndKeepsItsGap) {
    struct Case {
        int w, h, tick, tall, tint, s;
    };
    // The tints follow a triangle of 64 ticks: tick / 2 going up (17 gives 8), (63 - tick) / 2
    // coming down (34 gives 14, 49 gives 7), and tick 64 starts again at 0.
    const std::vector<Case> cases = {
        {640, 480, 0, 0, 0, 6},  {320, 240, 30, 0, 15, 3}, {320, 240, 33, 0, 15, 3}, {320, 240, 49, 0, 7, 3},
        {320, 240, 63, 0, 0, 3}, {320, 240, 64, 0, 0, 3},  {320, 240, 34, 0, 14, 3}, {320, 400, 17, 1, 8, 3},
    };
    for (const Case& c : cases) {
        Screen(c.w, c.h);
        // Must follow Screen, which clears tall.
        Scr.tall = c.tall;
        TickCounter = uint32_t(c.tick);
        ShowTargCross();
        const int cx = Scr.viewLeft + Scr.viewWidth / 2;
        const int cy = Scr.viewTop + Scr.viewHeight / 2 + 1 + c.tall;
        const int v = c.tall != 0 ? 2 * c.s : c.s; // vertical arm length, and its gap
        // At 320 x 240 the centre is (160, 99): the vertical arms cover rows 93 to 95 and 103 to
        // 105, leaving three clear rows on each side of the centre. With tall set, the centre is
        // two rows thick and the vertical arms and gaps double to 6.
        for (int i = 0; i < v; i++) {
            PaintTr(cx, cy - 2 * v + i, 13, c.tint);
            PaintTr(cx, cy + v + 1 + c.tall + i, 13, c.tint);
        }
        for (int r = 0; r <= c.tall; r++) {
            for (int i = 0; i < c.s; i++) {
                PaintTr(cx - 2 * c.s + i, cy + r, 13, c.tint);
                PaintTr(cx + c.s + 1 + i, cy + r, 13, c.tint);
            }
        }
        Compare("cross " + std::to_string(c.w) + "x" + std::to_string(c.h) + " tick " +
                std::to_string(c.tick));
    }
    // No cross with auto-target, in a demo, or for a dead hero.
    const std::vector<std::function<void()>> off = {[] { g_autoTarget = 1; }, [] { g_gameState = GS_DEMO; },
                                                    [] { HeroData.energy = 0; }};
    for (size_t i = 0; i < off.size(); i++) {
        // Run again by hand because each case leaves its change behind; it also brings a fresh
        // background.
        SetUp();
        off[i]();
        ShowTargCross();
        Compare("no cross, case " + std::to_string(i));
    }
}

TEST_F(Status, PlayerMarkersAtTheirMinimumSizes) {
    Screen(640, 480);
    const int x = 300, y = 200;
    ShowMarkVisibleNetPlayer(x, y, 0, 0, 9, 3); // frame: 14 x 16, top at y - (16 x 16770 >> 16)
    for (int i = 0; i < 14; i++) {
        want[size_t((196) * 640 + x - 7 + i)] = 9;
        want[size_t((196 + 15) * 640 + x - 7 + i)] = 9;
    }
    for (int r = 0; r < 16; r++) {
        want[size_t((196 + r) * 640 + x - 7)] = 9;
        want[size_t((196 + r) * 640 + x + 6)] = 9;
    }
    Compare("frame");
    // Drawn on top of the frame, whose pixels stay in want; the strip's rows 197 to 199 lie inside
    // it.
    ShowMarkVisibleNetPlayer(x, y, 0, 0, 9, 2); // strip: 12 wide, 3 rows above y
    for (int r = 1; r <= 3; r++) {
        for (int i = 0; i < 12; i++) {
            want[size_t((y - r) * 640 + x - 6 + i)] = 9;
        }
    }
    Compare("strip");
    // A fresh screen is needed because the arrow is found by its differences, and pixels already
    // coloured 9 by the frame or strip would hide it.
    Screen(640, 480);
    ShowMarkVisibleNetPlayer(x, y, 0, 0, 9, 1); // arrow: 11 wide, 6 high, tip at (x, y - 1)
    // Starting the bounds inside out makes an arrow that draws nothing fail the checks below.
    int minX = 640, maxX = -1, minY = 480, maxY = -1;
    for (int py = 0; py < 480; py++) {
        for (int px = 0; px < 640; px++) {
            if (pic[size_t(py * 640 + px)] != want[size_t(py * 640 + px)]) {
                EXPECT_EQ(pic[size_t(py * 640 + px)], 9) << "arrow pixel " << px << "," << py;
                minX = std::min(minX, px), maxX = std::max(maxX, px);
                minY = std::min(minY, py), maxY = std::max(maxY, py);
            }
        }
    }
    EXPECT_EQ(minX, x - 5);
    EXPECT_EQ(maxX, x + 5);
    EXPECT_EQ(minY, y - 6);
    EXPECT_EQ(maxY, y - 1);
    EXPECT_EQ(pic[size_t((y - 1) * 640 + x)], 9) << "tip";
    Screen(640, 480);
    ShowMarkVisibleNetPlayer(x, y, 30, 30, 9, 0);
    ShowMarkVisibleNetPlayer(x, y, 30, 30, 9, 4);
    Compare("kinds 0 and 4");
}

// Markers of players at a distance: the caller's height places each marker through its factor
// (frame and strip 16770, arrow tip 13392, arrow height 15671, all >> 16).
TEST_F(Status, PlayerMarkersScaleWithTheirHeight) {
    struct Case {
        int w, h;
    };
    const int x = 300, y = 300, colour = 9;
    for (const Case c : {Case{20, 40}, Case{5, 100}, Case{40, 150}}) {
        const std::string what = std::to_string(c.w) + " x " + std::to_string(c.h);
        // frame
        Screen(640, 480);
        // The minimums scale with the screen and round to nearest: 14 x 16 here. For 5 x 100 only
        // the width is raised, giving 14 x 100 with its top at 300 - 25 = 275.
        const int fw = std::max(c.w, (640 * 7 + 160) / 320), fh = std::max(c.h, (480 * 8 + 120) / 240);
        const int top = y - ((fh * 16770) >> 16), left = x - fw / 2;
        ShowMarkVisibleNetPlayer(x, y, c.w, c.h, colour, 3);
        for (int i = 0; i < fw; i++) {
            want[size_t(top * 640 + left + i)] = colour;
            want[size_t((top + fh - 1) * 640 + left + i)] = colour;
        }
        for (int r = 0; r < fh; r++) {
            want[size_t((top + r) * 640 + left)] = colour;
            want[size_t((top + r) * 640 + left + fw - 1)] = colour;
        }
        Compare("frame " + what);
        // strip
        Screen(640, 480);
        const int sw = std::max(c.w, (640 * 6 + 160) / 320), rows = (480 * 2 + 180) / 360;
        // The strip is placed by the caller's own height, with no minimum: 40 gives 300 - 10 - 1 =
        // 289, and the rows go up from there.
        const int first = y - ((c.h * 16770) >> 16) - 1;
        ShowMarkVisibleNetPlayer(x, y, c.w, c.h, colour, 2);
        for (int r = 0; r < rows; r++) {
            for (int i = 0; i < sw; i++) {
                want[size_t((first - r) * 640 + x - sw / 2 + i)] = colour;
            }
        }
        Compare("strip " + what);
        // arrow: its bounding box, its tip and its top line
        Screen(640, 480);
        const int mw = ((640 * 5 + 160) / 320) | 1, mh = (480 * 3 + 120) / 240;
        int aw = c.w, ah = (c.h * 15671) >> 16;
        // If either side is too small, both fall back to the minimum: 5 x 100 would be 23 high but
        // becomes 11 x 6, while 20 x 40 stays 9 high.
        if (mw > aw || ah < mh) {
            aw = mw;
            ah = mh;
        }
        // An odd width gives the tip a middle column with equal halves: 20 becomes 21, ten pixels
        // to each side.
        aw |= 1;
        const int tip = y - ((c.h * 13392) >> 16) - 1, row = tip - ah + 1, half = aw / 2;
        ShowMarkVisibleNetPlayer(x, y, c.w, c.h, colour, 1);
        int minX = 640, maxX = -1, minY = 480, maxY = -1;
        for (int py = 0; py < 480; py++) {
            for (int px = 0; px < 640; px++) {
                if (pic[size_t(py * 640 + px)] != want[size_t(py * 640 + px)]) {
                    minX = std::min(minX, px), maxX = std::max(maxX, px);
                    minY = std::min(minY, py), maxY = std::max(maxY, py);
                }
            }
        }
        EXPECT_EQ(minX, x - half) << "arrow " << what;
        EXPECT_EQ(maxX, x + half) << "arrow " << what;
        EXPECT_EQ(minY, row) << "arrow " << what;
        EXPECT_EQ(maxY, tip) << "arrow " << what;
        EXPECT_EQ(pic[size_t(tip * 640 + x)], colour) << "arrow tip " << what;
        // The arrow points down, so its widest line is the top one and must have no holes.
        for (int i = 0; i < aw; i++) {
            EXPECT_EQ(pic[size_t(row * 640 + x - half + i)], colour)
                << "arrow top line " << what << " at " << i;
        }
    }
}

} // namespace
