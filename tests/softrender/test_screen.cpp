// The DOS builds' screen: buffers for the registry's modes, the view window for every scale
// (odd screen widths among them), the angles and per-level tables of the 76-degree view, the
// pitch registered again after a window change, the fall-back to mode 1 and the KuvMMX hooks.
#include "common/angles.h"
#include "common/depthstep.h"
#include "common/fixed.h"
#include "softrender/softscreen.h"
#include "tests/softrender/soft_fixture.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace {

class SoftScreen : public SoftMachineTest {};

// An angle in 1/4096 of a turn from degrees.
double Turn4096(double degrees) {
    return degrees / 360.0 * 4096.0;
}

double Degrees(double turn4096) {
    return turn4096 * 360.0 / 4096.0;
}

TEST_F(SoftScreen, ViewWindowForModesAndScales) {
    struct Case {
        const char* id;
        int scale;
        int w, h;
        int vw, vh, left, top, tall;
    };
    // Worked by hand from the rules: f = 4 + scale; width x f / 10 rounded down to 8 (the left
    // edge from the width before that rounding, rounded down to 4); height x f / 10 to even.
    const Case cases[] = {
        {"VGA_320x200", 6, 320, 200, 320, 200, 0, 0, 0},
        {"VGA_320x200", 0, 320, 200, 128, 80, 96, 60, 0},
        {"VESA2_640x480", 3, 640, 480, 448, 336, 96, 72, 0},
        {"VGAX_360x200", 1, 360, 200, 176, 100, 88, 50, 0},  // 180 wide before rounding
        {"VESA2_336x270", 3, 336, 270, 232, 188, 48, 41, 0}, // 235 wide, 189 high
        {"VESA2_336x270", 6, 336, 270, 336, 270, 0, 0, 0},
        {"VESA2_336x270", 0, 336, 270, 128, 108, 100, 81, 0}, // 134 wide
        {"VGAX_320x400", 6, 320, 400, 320, 400, 0, 0, 1},
        {"VGAX_360x480", 4, 360, 480, 288, 384, 36, 48, 1},
        {"VGAX_360x360", 5, 360, 360, 320, 324, 16, 18, 0}, // 324 wide
        {"VGAX_360x400", 2, 360, 400, 216, 240, 72, 80, 1},
    };
    for (const Case& c : cases) {
        const std::string where = std::string(c.id) + " scale " + std::to_string(c.scale);
        SoftGraphicsCfg.ScreenSize = c.scale;
        const int mode = Index(c.id);
        ASSERT_EQ(InitScr(mode), mode) << where;
        ASSERT_NE(ViewBuf, nullptr) << where;
        EXPECT_EQ(V_GetCurrentMode(), mode) << where;
        EXPECT_EQ(Scr.width, c.w) << where;
        EXPECT_EQ(Scr.height, c.h) << where;
        EXPECT_EQ(Scr.pixels, c.w * c.h) << where;
        EXPECT_EQ(Scr.viewBufSize, 2 * c.w * c.h) << where;
        EXPECT_EQ(Scr.winScale, c.scale) << where;
        EXPECT_EQ(Scr.viewWidth, c.vw) << where;
        EXPECT_EQ(Scr.viewHeight, c.vh) << where;
        EXPECT_EQ(Scr.viewLeft, c.left) << where;
        EXPECT_EQ(Scr.viewTop, c.top) << where;
        EXPECT_EQ(Scr.tall, c.tall) << where;
        EXPECT_EQ(Scr.viewBytes, c.vw * 2 * c.vh) << where;
        EXPECT_EQ(Scr.hAngle, 865) << where;
        EXPECT_EQ(ViewRow[0], ViewBuf) << where;
        EXPECT_EQ(ViewRow[size_t(c.vh - 1)], ViewBuf + size_t(2 * c.vw) * size_t(c.vh - 1)) << where;
        EXPECT_EQ(ViewRowOffset[0], c.top * c.w + c.left) << where;
        EXPECT_EQ(ViewRowOffset[size_t(c.vh - 1)], (c.top + c.vh - 1) * c.w + c.left) << where;
        EXPECT_EQ(ScrRowOffset[size_t(c.h - 1)], (c.h - 1) * c.w) << where;
        EXPECT_EQ(OverlayWin.left, 0) << where;
        EXPECT_EQ(OverlayWin.top, 0) << where;
        EXPECT_EQ(OverlayWin.width, c.w) << where;
        EXPECT_EQ(OverlayWin.height, c.h) << where;
    }
}

TEST_F(SoftScreen, AnglesAndLevelTablesOfTheSeventySixDegreeView) {
    SoftGraphicsCfg.ScreenSize = 6;
    ASSERT_EQ(InitScr(Index("VESA2_640x480")), Index("VESA2_640x480"));
    const double halfH = 38.0 * std::numbers::pi / 180.0;
    // A full-screen view keeps the 4:3 aspect: tan(v/2) = 3/4 tan(h/2).
    const double v = 2.0 * std::atan(0.75 * std::tan(halfH));
    EXPECT_NEAR(Scr.vAngle, Turn4096(v * 180.0 / std::numbers::pi), 3.0);
    // The columns run from half the view angle on the left to minus it on the right.
    EXPECT_NEAR(ColumnAngle[0], 865.0 / 2, 1.5);
    EXPECT_EQ(ColumnAngle[639], -ColumnAngle[0]);
    EXPECT_LE(std::abs(ColumnAngle[319]), 1);
    for (int i = 1; i < 640; i++) {
        EXPECT_LE(ColumnAngle[size_t(i)], ColumnAngle[size_t(i - 1)]) << "column " << i;
    }
    const double halfTan = std::tan(Degrees(432) * std::numbers::pi / 180.0);
    const double halfCos = std::cos(Degrees(432) * std::numbers::pi / 180.0);
    const double vHalfTan = std::tan(Degrees(Scr.vAngle / 2) * std::numbers::pi / 180.0);
    for (int d : {0, 100, 186, 249}) {
        const double dist = DepthStep[size_t(d)];
        EXPECT_NEAR(DepthAlongEdge[size_t(d)], dist / halfCos, dist * 0.002) << "level " << d;
        EXPECT_NEAR(DepthAcross[size_t(d)], dist * 2 * halfTan, dist * 0.002) << "level " << d;
        EXPECT_NEAR(DepthUp[size_t(d)], dist * 2 * vHalfTan, dist * 0.002) << "level " << d;
        // view pixels per unit of height there, 16.16
        const double ppu = 480.0 / (dist / 65536.0 * 2 * vHalfTan) * 65536.0;
        EXPECT_NEAR(DepthPixPerUnit[size_t(d)], ppu, ppu * 0.002) << "level " << d;
        for (int j : {0, 1, 100, 255}) {
            const int64_t p = (int64_t(DepthPixPerUnit[size_t(d)]) * j * 15729 / 65536 + 2) / 4;
            EXPECT_EQ(HeightScale[size_t(d)][size_t(j)], p) << "level " << d << " height " << j;
        }
    }
    EXPECT_EQ(CodeHeight[255], 255 * 15729);
}

TEST_F(SoftScreen, WindowChangeRegistersThePitchAgain) {
    SoftGraphicsCfg.ScreenSize = 6;
    InitScr(Index("VGA_320x200"));
    // Not set yet (4096, which points as 0 does): the rows still follow the new window.
    SetWinScale(0);
    ASSERT_EQ(Scr.viewHeight, 80);
    EXPECT_EQ(Scr.camPitch, 4096);
    // Row r looks along tan(v/2) x (1 - 2r / rows) from the horizon.
    const double halfTan = Scr.vSpread / 2 / 65536.0;
    for (int r : {0, 40, 79}) {
        const double angle = std::atan(halfTan * (1 - 2.0 * r / 80)) * 180.0 / std::numbers::pi;
        EXPECT_NEAR(RowAngle[size_t(r)], Turn4096(angle), 2) << "row " << r;
    }
    for (int d : {0, 249}) {
        EXPECT_EQ(CamViewTop[size_t(d)], DepthUp[size_t(d)] / 2) << "level " << d;
    }
    // A pitch the camera set is registered again for the new tables.
    SetCamPos(1 << 16, 2 << 16, 3 << 16, 100, 200);
    SetWinScale(3);
    ASSERT_EQ(Scr.viewHeight, 140);
    EXPECT_EQ(Scr.camPitch, 200);
    for (int d : {0, 120, 249}) {
        EXPECT_EQ(CamViewTop[size_t(d)], FixMul(DepthStep[size_t(d)], Tan(200)) + DepthUp[size_t(d)] / 2)
            << "level " << d;
    }
    EXPECT_GT(RowAngle[0], 200);
    EXPECT_LT(RowAngle[139], 200);
}

TEST_F(SoftScreen, WindowScaleIsClampedAndKeptAsTheSetting) {
    const int vga = Index("VGA_320x200");
    SoftGraphicsCfg.ScreenSize = 12;
    InitScr(vga);
    EXPECT_EQ(GetWinScale(), 6);
    EXPECT_EQ(Scr.viewWidth, 320);
    struct Step {
        int asked, scale, width;
    };
    for (const Step s : {Step{9, 6, 320}, Step{-3, 0, 128}, Step{2, 2, 192}}) {
        EXPECT_EQ(SetWinScale(s.asked), s.scale) << "asked " << s.asked;
        EXPECT_EQ(SoftGraphicsCfg.ScreenSize, s.scale) << "asked " << s.asked;
        EXPECT_EQ(Scr.viewWidth, s.width) << "asked " << s.asked;
    }
    SoftGraphicsCfg.ScreenSize = -2;
    InitScr(vga);
    EXPECT_EQ(GetWinScale(), 0);
}

TEST_F(SoftScreen, InitScrStartsWithTheIdentityPaletteAndACleanCamera) {
    Scr.camX = 77;
    InitScr(Index("VGAX_320x240"));
    EXPECT_EQ(Scr.camX, -1);
    EXPECT_EQ(Scr.camY, -1);
    EXPECT_EQ(Scr.camHeading, -1);
    EXPECT_EQ(Scr.camZ, -1);
    EXPECT_EQ(Scr.camPitch, 4096);
    // Set through the mode: kept as the last palette and loaded into the DAC.
    vdos::Scanout s;
    ASSERT_TRUE(vdos::GetScanout(&s));
    for (int i : {0, 1, 100, 254, 255}) {
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(V_LastPalette()[size_t(3 * i + k)], i) << "entry " << i;
            EXPECT_EQ(s.dac[3 * i + k], i >> 2) << "entry " << i;
        }
    }
}

TEST_F(SoftScreen, RefusedOrUnknownModesFallBackToModeOne) {
    const int vesa640 = Index("VESA2_640x480");
    const int refused = Index("VESA2_800x600");
    InitScr(vesa640);
    // The palette in force survives the switch.
    std::array<uint8_t, PALETTE_BYTES> p{};
    for (size_t i = 0; i < p.size(); i++) {
        p[i] = uint8_t(i * 7);
    }
    V_SetPalBytes(p);
    const std::array<uint8_t, PALETTE_BYTES> kept = V_LastPalette();
    EXPECT_EQ(SetVideoMode(refused), 1);
    EXPECT_EQ(GetVideoMode(), 1);
    EXPECT_EQ(V_GetCurrentMode(), 1);
    EXPECT_EQ(Scr.width, 320);
    EXPECT_EQ(Scr.height, 200);
    EXPECT_EQ(Scr.scrBufSize, 64000);
    EXPECT_EQ(V_LastPalette(), kept);

    for (int asked : {V_GetNVideoModes(), V_GetNVideoModes() + 5, -1, -40}) {
        SetVideoMode(vesa640);
        EXPECT_EQ(SetVideoMode(asked), 1) << "mode " << asked;
        EXPECT_EQ(Scr.width, 320) << "mode " << asked;
    }
    EXPECT_EQ(InitScr(-3), 1);
}

int g_windows = 0;

TEST_F(SoftScreen, TheCurrentModeIsNotSetAgain) {
    const int mode = Index("VESA2_336x270");
    InitScr(mode);
    uint8_t* view = ViewBuf;
    uint8_t* screen = ScreenBuf;
    ScreenBuf[5] = 99;
    g_windows = 0;
    Scr_SetMsgWindow = [](int, int, int, int, int) { g_windows++; };
    EXPECT_EQ(SetVideoMode(mode), mode);
    EXPECT_EQ(ViewBuf, view);
    EXPECT_EQ(ScreenBuf, screen);
    EXPECT_EQ(ScreenBuf[5], 99);
    EXPECT_EQ(g_windows, 0);
}

TEST_F(SoftScreen, ModeOneRefusedEndsTheProgramInTextMode) {
    V_Record(1).ops.Set = [] { return 0; };
    EXPECT_EQ(Fatal([&] { InitScr(Index("VESA2_800x600")); }), "Can't set video mode 1");
    EXPECT_EQ(Scr.mode, -1);
    EXPECT_EQ(V_GetCurrentMode(), -1);
    EXPECT_EQ(ViewBuf, nullptr);
    vdos::Scanout s;
    EXPECT_FALSE(vdos::GetScanout(&s)); // text mode shows no picture
}

// What the mode switch and window changes tell the message log and KuvMMX's routines.
struct Told {
    std::vector<std::vector<int>> msgWindows;
    std::vector<std::pair<int, int>> mmxBuffers;
    int columnTables = 0;
};
Told g_told;

TEST_F(SoftScreen, MessageWindowAndMMXRoutinesFollowTheScreen) {
    g_told = Told{};
    Scr_SetMsgWindow = [](int x, int y, int w, int h, int lines) {
        g_told.msgWindows.push_back({x, y, w, h, lines});
    };
    SoftMMX.AllocMMXBuffers = [](int w, int h) { g_told.mmxBuffers.emplace_back(w, h); };
    SoftMMX.ResetColumnTable = [] { g_told.columnTables++; };
    SoftGraphicsCfg.ScreenSize = 3;
    InitScr(Index("VESA2_640x480"));
    EXPECT_EQ(g_told.msgWindows, (std::vector<std::vector<int>>{{0, 0, 448, 336, -1}}));
    EXPECT_EQ(g_told.mmxBuffers, (std::vector<std::pair<int, int>>{{640, 480}}));
    EXPECT_EQ(g_told.columnTables, 1);
    SetWinScale(4);
    EXPECT_EQ(g_told.columnTables, 2);
    EXPECT_EQ(g_told.mmxBuffers.size(), 1u);
    // A refused mode's window is computed, but only mode 1 gets buffers and the message window.
    SetVideoMode(Index("VESA2_800x600"));
    EXPECT_EQ(g_told.mmxBuffers, (std::vector<std::pair<int, int>>{{640, 480}, {320, 200}}));
    EXPECT_EQ(g_told.msgWindows.back(), (std::vector<int>{0, 0, 256, 160, -1}));
    EXPECT_EQ(g_told.columnTables, 4);
}

} // namespace
