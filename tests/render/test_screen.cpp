// The screen and view window, the video-mode table, stretching and the picture settings.
#include "base/gamestate.h"
#include "common/bytes.h"
#include "common/cp866.h"
#include "common/depthstep.h"
#include "render/2d/screen.h"
#include "render/2d/stretch.h"
#include "render/picsettings.h"
#include "tests/render/gl_fixture.h"
#include "tests/render/render_fixture.h"
#include "tests/render/video_fixture.h"
#include "tests/support/kuvtest.h"
#include "tools/mkdata/screens.h"
#include "world/rendslots.h"
#include "world/worldsvc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A mode of the given size whose set operation can be made to fail.
int g_setResult = 1;
// Counts the calls of FailableSet, so a test can tell a mode that was tried and failed from one
// that was never started.
int g_setCalls = 0;
int FailableSet() {
    g_setCalls++;
    return g_setResult;
}

// Appends a mode to the video table and returns its index, which is the new mode count less one
// because the entry is added at the end. The buffer size is one byte a pixel, and the set
// operation is FailableSet, so g_setResult decides whether the mode starts. An id longer than the
// ID field is cut to fit.
int AddMode(const char* id, int w, int h) {
    WinVideoMode* m = AddAWinVideoMode();
    std::snprintf(m->ID, sizeof m->ID, "%s", id);
    m->width = w;
    m->height = h;
    m->bufferSize = w * h;
    m->ops.SetMode = FailableSet;
    return V_GetNVideoModes() - 1;
}

// Sets each window mode at one scale and compares the view window with worked figures. The view
// takes (scale + 4) tenths of the screen: scale 3 on 640x480 gives 448x336, and the margins are
// half of what is left, 96 and 72.
TEST(ViewWindow, GeometryForModesAndScales) {
    struct Case {
        int w, h, scale;
        int vw, vh, left, top, tall;
    };
    // The 517x383 row pins the rounding. Six tenths of 517 is 310 but the view is 304 wide, and
    // half the remaining 213 is 106 but the left margin is 104. Heights round more finely: 229
    // becomes 228. The 320x400 row is the one that must set the tall flag.
    const Case cases[] = {
        {640, 480, 6, 640, 480, 0, 0, 0},   {640, 480, 0, 256, 192, 192, 144, 0},
        {640, 480, 3, 448, 336, 96, 72, 0}, {320, 400, 6, 320, 400, 0, 0, 1},
        {800, 600, 5, 720, 540, 40, 30, 0}, {517, 383, 2, 304, 228, 104, 77, 0},
    };
    for (const Case& c : cases) {
        const std::string where =
            std::to_string(c.w) + "x" + std::to_string(c.h) + " scale " + std::to_string(c.scale);
        UseWindowMode(c.w, c.h, false);
        GraphicsCfg.WinScale = c.scale;
        ASSERT_EQ(InitScr(1), 1) << where;
        EXPECT_EQ(Scr.viewWidth, c.vw) << where;
        EXPECT_EQ(Scr.viewHeight, c.vh) << where;
        EXPECT_EQ(Scr.viewLeft, c.left) << where;
        EXPECT_EQ(Scr.viewTop, c.top) << where;
        EXPECT_EQ(Scr.tall, c.tall) << where;
        // The view buffer holds two bytes a pixel, while ViewRowOffset below counts whole screen
        // pixels.
        EXPECT_EQ(Scr.viewBytes, c.vw * 2 * c.vh) << where;
        EXPECT_EQ(Scr.hAngle, 1024) << where;
        // The rows lie one after another from the start of ViewBuf with no padding, so the last
        // one begins vh - 1 full rows in.
        EXPECT_EQ(ViewRow[size_t(c.vh - 1)] - ViewBuf, 2 * c.vw * (c.vh - 1)) << where;
        // Row 1 of the view is screen row top + 1, shifted right by the left margin. At 640x480
        // and scale 3 that is 73 * 640 + 96 = 46816.
        EXPECT_EQ(ViewRowOffset[1], (c.top + 1) * c.w + c.left) << where;
        // The first and last columns must mirror each other exactly; an off-by-one in the centre
        // of the table would show here.
        EXPECT_EQ(ColumnAngle[0], -ColumnAngle[size_t(c.vw - 1)]) << where;
        EXPECT_NEAR(ColumnAngle[0], 512, 1) << "the left edge looks half the angle left: " << where;
        // Row angles fall from the top of the view to the bottom, so up is the greater angle.
        EXPECT_GT(RowAngle[0], RowAngle[size_t(c.vh - 1)]) << where;
        EXPECT_EQ(HeightScale[10][0], 0) << where;
    }
    // Full-screen 4:3: the vertical half-angle's tangent is 3/4 of the horizontal one's.
    UseWindowMode(640, 480, false);
    // The loop above ended on 517x383 at scale 2, so the full 640x480 view has to be set up again
    // before its spreads are checked.
    GraphicsCfg.WinScale = 6;
    InitScr(1);
    // The spreads are twice the tangent of the half-angle with 16 fraction bits. Three quarters is
    // 49152, so the vertical spread is about 98304, and the horizontal one is 131072, twice the
    // tangent of 45 degrees.
    EXPECT_NEAR(Scr.vSpread, 2 * 49152, 2 * 160) << "within one step of the angle tables";
    EXPECT_NEAR(Scr.hSpread, 2 * 65536, 2);
}

// The depth tables at every depth step and the height-scale table for every land code, from
// the rules: distance / cos 45 degrees, distance x the horizontal and vertical spreads, view
// height / (distance x vertical spread) pixels a unit, and each code's height (code x 15729)
// projected as ((height x pixels a unit) / 65536 + 2) / 4.
TEST(ViewWindow, DepthAndHeightScaleTablesAtEveryStep) {
    struct Case {
        int w, h, scale;
    };
    for (const Case c : {Case{640, 480, 6}, Case{320, 200, 3}, Case{800, 600, 0}}) {
        const std::string where =
            std::to_string(c.w) + "x" + std::to_string(c.h) + " scale " + std::to_string(c.scale);
        UseWindowMode(c.w, c.h, false);
        GraphicsCfg.WinScale = c.scale;
        ASSERT_EQ(InitScr(1), 1) << where;
        // The vertical spread depends on the mode's shape, so it is read back from Scr, while the
        // horizontal one is the fixed 2.0 used below.
        const double vSpread = Scr.vSpread / 65536.0;
        for (int d = 0; d < DEPTH_STEPS; d++) {
            const double dist = DepthStep[size_t(d)] / 65536.0;
            // The tolerance has a part relative to the distance and a small fixed part, since near
            // steps have values so small that the rounding of 16 fraction bits outweighs the
            // relative error.
            EXPECT_NEAR(DepthAlongEdge[size_t(d)] / 65536.0, dist * std::sqrt(2.0), dist * 1e-3 + 1e-4)
                << where << " step " << d;
            EXPECT_NEAR(DepthAcross[size_t(d)] / 65536.0, dist * 2.0, dist * 1e-4 + 1e-4)
                << where << " step " << d;
            EXPECT_NEAR(DepthUp[size_t(d)] / 65536.0, dist * vSpread, dist * 1e-4 + 1e-4)
                << where << " step " << d;
            const double ppu = Scr.viewHeight / (dist * vSpread);
            EXPECT_NEAR(DepthPixPerUnit[size_t(d)] / 65536.0, ppu, ppu * 1e-3) << where << " step " << d;
            // The stride over the codes changes with the depth step, from 1 to 7, which keeps the
            // run short. Steps divisible by 7 check all 256 codes, and the others check different
            // subsets.
            for (int k = 0; k < 256; k += (d % 7) + 1) {
                // The product needs 64 bits: code 255 alone gives 4010895 before it is multiplied
                // by a scale with 16 fraction bits. At one pixel a unit (65536), code 100 gives
                // 1572900 after the shift, and (1572900 + 2) / 4 = 393225.
                const int64_t p = int64_t(k) * 15729 * DepthPixPerUnit[size_t(d)];
                ASSERT_EQ(HeightScale[size_t(d)][size_t(k)], int32_t(((p >> 16) + 2) / 4))
                    << where << " step " << d << " code " << k;
            }
        }
        // a code at half the height needs about half the pixels
        EXPECT_NEAR(HeightScale[30][200], 2 * HeightScale[30][100], 1) << where;
    }
    // The settings are global and the last case left scale 0, so the full view is put back for the
    // tests that follow.
    GraphicsCfg.WinScale = 6;
}

// Walks through the ways a mode switch can be refused. Each refusal must return 1, the mode
// already running, and leave the screen at its size; only a mode that really starts returns its
// own index.
TEST(ViewWindow, ModeSwitchFallsBackAndKeepsBuffers) {
    UseWindowMode(320, 200, false);
    GraphicsCfg.WinScale = 6;
    EXPECT_EQ(InitScr(-1), 1) << "an index below 0 selects mode 1";
    // The pointer is kept to show that selecting the current mode again does not allocate new
    // buffers, which would leave older pointers into the view stale.
    uint8_t* buffer = ViewBuf;
    EXPECT_EQ(SetVideoMode(1), 1);
    EXPECT_EQ(ViewBuf, buffer) << "the current mode keeps its buffers";
    EXPECT_EQ(SetVideoMode(99), 1) << "beyond the table";
    const int big = AddMode("bad", 400, 300);
    // From here the added mode refuses to start. The counter is cleared so that the check below
    // proves the switch tried it exactly once before going back to 320 wide.
    g_setResult = 0;
    g_setCalls = 0;
    EXPECT_EQ(SetVideoMode(big), 1) << "a mode that cannot start falls back";
    EXPECT_EQ(g_setCalls, 1);
    EXPECT_EQ(Scr.width, 320);
    const int huge = AddMode("huge", 1024, 768);
    EXPECT_EQ(SetVideoMode(huge), 1) << "larger than the view tables";
    // The same entry that failed before now starts, so a failed attempt must not have marked it as
    // unusable. The new view buffer is two bytes for each of the 400 x 300 pixels.
    g_setResult = 1;
    EXPECT_EQ(SetVideoMode(big), big);
    EXPECT_EQ(Scr.width, 400);
    EXPECT_EQ(Scr.viewBufSize, 2 * 400 * 300);
}

// Checks that scale changes reach both the screen and the settings, and that the row angles are
// rebuilt only when the pitch changes.
TEST(ViewWindow, ScaleStepsAndPitchRegistration) {
    UseWindowMode(640, 480, false);
    GraphicsCfg.WinScale = 5;
    InitScr(1);
    struct Step {
        int direction, scale, viewWidth;
    };
    // The steps run in order, each starting from the scale the one before left, with 5 at the
    // beginning. The second step up stays at 6, the limit, and -5 moves only one step down, so
    // just the sign of the direction counts. Scale 4 gives eight tenths of 640, which is 512.
    const Step steps[] = {{1, 6, 640}, {1, 6, 640}, {-1, 5, 576}, {-5, 4, 512}};
    for (const Step& s : steps) {
        EXPECT_EQ(ChangeWinScale(s.direction), s.scale) << "direction " << s.direction;
        EXPECT_EQ(Scr.viewWidth, s.viewWidth) << "direction " << s.direction;
        EXPECT_EQ(GraphicsCfg.WinScale, s.scale) << "the settings follow";
    }
    // Writes the setting directly, without ChangeWinScale, so the view still has its old size
    // until the sync call applies it.
    GraphicsCfg.WinScale = 0;
    Graphics_SyncCfgWithCurrentAfterVMode();
    EXPECT_EQ(Scr.viewWidth, 256) << "the settings' scale applied after a mode change";
    SetCamPos(1, 2, 3, 4, 100);
    const int32_t looking = RowAngle[0];
    // Plants a marker in the table. A rebuild would overwrite it, so its survival after the next
    // call shows that a new position with the same pitch leaves the table alone.
    RowAngle[0] = 12345;
    SetCamPos(5, 6, 7, 8, 100);
    EXPECT_EQ(RowAngle[0], 12345) << "an unchanged pitch keeps the row angles";
    EXPECT_EQ(Scr.camX, 5);
    // A different pitch must rebuild the table, which also removes the marker. The result is
    // compared with the angle saved at pitch 100, and a lower pitch gives lower row angles.
    SetCamPos(5, 6, 7, 8, -100);
    EXPECT_LT(RowAngle[0], looking) << "looking down";
    EXPECT_EQ(Scr.camPitch, -100);
}

// Checks the lookup of modes by id and the internal error each wrong call reports. The table holds
// mode 0 (Direct3D), mode 1 (the window) and the added entry, index 2.
TEST(VideoModes, ErrorsAndIds) {
    UseWindowMode(640, 480, false);
    const int comment = AddMode("!640x480", 1, 1);
    EXPECT_EQ(V_FindModeByID("640X480"), 1);
    EXPECT_EQ(V_FindModeByID(""), -1);
    EXPECT_EQ(V_FindModeByID("!640x480"), -1) << "comment lines never match";
    // Mode 0 has a name but no id: it cannot be found by one, and asking for its id is an error in
    // the cases below.
    EXPECT_EQ(V_FindModeByID("Direct3D"), -1);
    EXPECT_STREQ(V_GetVideoModeID(1), "640x480");
    int type = -1;
    EXPECT_STREQ(V_GetVideoModeName(1, &type), "640x480x16");
    EXPECT_EQ(type, 2);
    EXPECT_STREQ(V_GetVideoModeName(0, &type), "Direct3D");
    EXPECT_EQ(type, 0);
    EXPECT_STREQ(V_GetVideoModeHelp(comment), "");
    struct Case {
        std::function<void()> call;
        const char* text;
    };
    // The NOMODE cases depend on no mode having been set since UseWindowMode, so InitScr must not
    // be called earlier in this test.
    const Case cases[] = {
        {[] { V_SetPal(Palette{}); }, "Video: NOMODE palette"},
        {[] { V_SetBlackPal(); }, "Video: NOMODE black palette"},
        {[] { V_ClearScrBlack(); }, "Video: NOMODE clear"},
        {[] { V_PutScr(nullptr); }, "Video: NOMODE put"},
        {[] { V_WinCameraShow(0); }, "Video: NOMODE camerashow"},
        {[] { V_GetVideoModeHelp(0); }, "Video: bad mode # (help)"},
        {[] { V_GetVideoModeID(0); }, "Video: bad mode # (ID)"},
        {[] { V_SetVideoMode(5); }, "Video: bad mode # (set)"},
        {[=] { V_SetVideoMode(comment); }, "Video: bad mode type (set)"},
        {[] { V_MenuToConfigureMode(-1); }, "Video: bad mode # (config menu)"},
        {[] {
             int t;
             // The added entry has index 2, so 3 is the first index past the end of the table.
             V_GetVideoModeName(3, &t);
         },
         "Video: bad mode # (name)"},
        {[] {
             int a, b, c;
             V_GetVideoModeInfo(0, &a, &b, &c);
         },
         "Video: bad mode # (info)"},
        {[] {
             // The table already holds entries, so adding its full capacity again must overflow
             // before the loop ends. This case stays last because it leaves the table full.
             for (int i = 0; i < WIN_VIDEO_MODES_MAX; i++) {
                 AddAWinVideoMode();
             }
         },
         "Video: video modes"},
    };
    for (const Case& c : cases) {
        const FatalReport r = CatchReport(c.call);
        EXPECT_EQ(r.kind, FatalKind::Internal) << c.text;
        EXPECT_EQ(r.text, c.text);
    }
}

// Starts the video module from its text file and a chosen window size, then checks the bitmap
// header and how the brightness setting alters the palette written after it.
TEST(VideoModes, InitReadsTextsAndPaletteBrightness) {
    ScratchDir dir;
    dir.Write("Video_R.txt", Mk_VideoText());
    V_Window = VideoWindow{800, 600, 32};
    V_Init();
    ASSERT_EQ(V_GetNVideoModes(), 2);
    EXPECT_STREQ(V_GetVideoModeID(1), "800x600");
    int w, h, size;
    V_GetVideoModeInfo(1, &w, &h, &size);
    // 800 x 600 at one byte a pixel: the 32 bits of the window do not affect the size of the
    // picture buffer.
    EXPECT_EQ(size, 480000);
    EXPECT_NE(std::string(V_GetVideoModeHelp(1)), "");
    ASSERT_EQ(V_SetVideoMode(1), 1);
    // Offset 8 of a Windows bitmap header is the height, and a negative height means that the
    // first row in memory is the top one.
    EXPECT_EQ(GetU32(V_DibHeader.data() + 8), uint32_t(-600)) << "rows top-down";
    Palette p{};
    p[7] = RGB{255, 128, 0};
    // Level 11 leaves the colours as they are; level 0 dims them to about five sixteenths, so 255
    // becomes 80 and 128 becomes 40.
    for (auto [level, red, green] : {std::tuple{11, 255, 128}, {0, 80, 40}}) {
        GraphicsCfg.PalBrightness = level;
        V_SetPal(p);
        // The colour table follows the header with four bytes an entry in the order blue, green,
        // red, unused, which is why red is read at 2 and green at 1.
        const uint8_t* e = V_DibHeader.data() + DIB_HEADER_BYTES + 7 * 4;
        EXPECT_EQ(e[2], red) << "red at level " << level;
        EXPECT_EQ(e[1], green) << "green at level " << level;
        // The palette is remembered as it was given, before dimming. If the dimmed one were kept,
        // setting it again would darken it twice.
        EXPECT_EQ(V_LastPal, p);
    }
    // Full brightness is restored because the later tests compare shown colours with undimmed
    // values.
    GraphicsCfg.PalBrightness = 11;
}

// The window mode shows its pictures through the renderer's frame: a test context shows them.
class VideoFrames : public RenderGL {
  protected:
    // Replaces the world's services with stubs that report a battle and supply neutral values, so
    // a frame can be drawn with no world loaded. The renderer's slots are emptied for the same
    // reason.
    void SetUp() override {
        savedWorld = WorldSvc;
        WorldSvc.gameState = [] { return int(GS_BATTLE); };
        WorldSvc.framePiece = [](int, const char*) { return 0; };
        WorldSvc.loopValue = [](int) { return 0; };
        WorldSvc.screenCamera = [](WorldCamera* c) { *c = WorldCamera{}; };
        WorldSvc.setCamPos = [](const WorldCamera*) {};
        WorldSvc.registerPalette = [](int, int, int) {};
        RendFuncs = RendSlots{};
    }
    void TearDown() override {
        WorldSvc = savedWorld;
        RenderGL::TearDown();
    }
    // The red level of the middle pixel of the frame last shown.
    int RedShown() { return int(At(Frame(), width / 2, height / 2) >> 16); }
    WorldServices savedWorld{};
};

// A fade changes only the palette, so each V_SetPal must show the last picture again. One put and
// three fade steps make four frames.
TEST_F(VideoFrames, PaletteChangesShowTheLastPictureAgain) {
    OpenGL(64, 48);
    UseWindowMode(64, 48, false);
    InitScr(1);
    std::vector<uint8_t> picture(64 * 48, 9);
    V_PutScr(picture.data());
    EXPECT_EQ(frames, 1);
    Palette p{};
    for (int red : {40, 80, 120}) {
        p[9].R = uint8_t(red);
        V_SetPal(p);
        EXPECT_NEAR(RedShown(), red, 8) << "fade step " << red << " is seen";
    }
    EXPECT_EQ(frames, 4);
    // Once the camera view is shown, the stored picture is out of date, so the palette change
    // after it must not draw a frame and the count stays at 4.
    V_WinCameraShow(0);
    V_SetPal(p);
    EXPECT_EQ(frames, 4) << "the game's view is not covered by an old picture";
    EXPECT_EQ(V_SetVideoMode(1), 1);
    EXPECT_EQ(V_LastPal, p) << "setting the current mode again does not blacken the palette";
}

TEST_F(VideoFrames, NothingIsShownBeforeTheContextIsReady) {
    OpenGL(64, 48);
    UseWindowMode(64, 48, false);
    InitScr(1);
    // Readiness is withdrawn only after the context and the mode are set up, so it is the one
    // thing that can keep the frame from being shown.
    RenderSvc.glReady = [] { return 0; };
    std::vector<uint8_t> picture(64 * 48, 9);
    V_PutScr(picture.data());
    EXPECT_EQ(frames, 0);
}

// Checks which stored picture size is chosen, by its file prefix, and the whole factors it is
// enlarged by.
TEST(Stretch, BestStoredSizeForEachScreen) {
    struct Case {
        int W, H;
        const char* prefix;
        int sx, sy, w, h;
    };
    // 640x400 and 960x600 are exact multiples of 320x200 and are filled at factors 2 and 3.
    // 800x600 and 512x384 are no whole multiple of a stored size, so they get an unenlarged
    // picture that fits inside them.
    const Case cases[] = {
        {640, 480, "_", 1, 1, 640, 480}, {640, 400, "", 2, 2, 320, 200},  {320, 200, "", 1, 1, 320, 200},
        {512, 384, "~", 1, 1, 320, 240}, {800, 600, "_", 1, 1, 640, 480}, {320, 240, "~", 1, 1, 320, 240},
        {960, 600, "", 3, 3, 320, 200},
    };
    for (const Case& c : cases) {
        int sx, sy, w, h;
        const std::string prefix = SelectBestStretch(c.W, c.H, sx, sy, w, h);
        const std::string where = std::to_string(c.W) + "x" + std::to_string(c.H);
        EXPECT_EQ(prefix, c.prefix) << where;
        EXPECT_EQ(sx, c.sx) << where;
        EXPECT_EQ(sy, c.sy) << where;
        EXPECT_EQ(w, c.w) << where;
        EXPECT_EQ(h, c.h) << where;
    }
    // 300 is narrower than the smallest stored width, 320, so no picture fits.
    const FatalReport r = CatchReport([] {
        int a, b, c, d;
        SelectBestStretch(300, 200, a, b, c, d);
    });
    EXPECT_EQ(r.text, "Can't stretch");
}

// Checks enlarging by whole factors, the arguments it refuses, and the free resampling of
// ScalePic, all from one 8 x 2 picture whose pixels are numbered 1 to 16.
TEST(Stretch, WholeFactorsAndResampling) {
    std::vector<uint8_t> src(8 * 2);
    for (size_t i = 0; i < src.size(); i++) {
        src[i] = uint8_t(i + 1);
    }
    // Factors (fx, fy) into a stride two bytes wider than the picture.
    for (auto [fx, fy] : {std::pair{1, 1}, {1, 3}, {2, 1}, {3, 2}}) {
        const int dw = 8 * fx, dh = 2 * fy, stride = dw + 2;
        // The filler 0xEE is none of the source values, so a write into the two spare bytes of a
        // row would be seen.
        std::vector<uint8_t> dst(size_t(stride * dh), 0xEE);
        MakeStretchedPic(src.data(), 8, 2, dst.data(), dw, dh, stride);
        for (int y = 0; y < dh; y++) {
            for (int x = 0; x < stride; x++) {
                // Each source pixel becomes a block of fx by fy. At 3x2, pixel 5,3 comes from
                // column 5 / 3 = 1 of row 3 / 2 = 1, which is index 9 and value 10.
                const int expect = x < dw ? src[size_t((y / fy) * 8 + x / fx)] : 0xEE;
                ASSERT_EQ(dst[size_t(y * stride + x)], expect)
                    << fx << "x" << fy << " pixel " << x << "," << y;
            }
        }
    }
    std::vector<uint8_t> dst(64);
    struct Bad {
        int sw, sh, dw, dh, stride;
        const char* text;
    };
    const Bad bad[] = {
        {8, 1, 17, 1, 18, "Stretch (c)"},  // no whole factor
        {12, 1, 24, 1, 24, "Stretch (b)"}, // width no multiple of 8
        {8, 1, 16, 1, 8, "Stretch (b)"},   // stride narrower than a row
        {8, 0, 16, 1, 16, "Stretch (b)"},  // no rows
    };
    for (const Bad& b : bad) {
        const FatalReport r =
            CatchReport([&] { MakeStretchedPic(src.data(), b.sw, b.sh, dst.data(), b.dw, b.dh, b.stride); });
        EXPECT_EQ(r.text, b.text) << "sw " << b.sw << " sh " << b.sh << " dw " << b.dw << " stride "
                                  << b.stride;
    }
    // Source and destination may not be the same buffer, even at factor 1.
    EXPECT_EQ(CatchReport([&] { MakeStretchedPic(src.data(), 8, 2, src.data(), 8, 2, 8); }).text,
              "Stretch (a)");
    // Resampling 8 x 2 to 12 x 3 takes the source pixel under each destination centre; a centre on
    // a boundary between two source pixels takes the first (the steps are truncated).
    std::vector<uint8_t> out(12 * 3);
    ScalePic(src.data(), 8, 2, out.data(), 12, 3);
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 12; x++) {
            // Pixel 1 has its centre at 1.5 * 8 / 12 = 1.0, exactly on a boundary, and takes
            // column 0; pixel 2 has it at 1.67 and takes column 1. Rounding up and subtracting one
            // gives this, where rounding down would take the second pixel on a boundary.
            const int sx = int(std::ceil((x + 0.5) * 8 / 12) - 1);
            const int sy = int(std::ceil((y + 0.5) * 2 / 3) - 1);
            EXPECT_EQ(out[size_t(y * 12 + x)], src[size_t(sy * 8 + sx)]) << "pixel " << x << "," << y;
        }
    }
}

// Free resampling takes each destination pixel from the source pixel under its centre: steps
// of 13 fraction bits, starting half a step in, along rows and down columns. Two sources, one
// holding each pixel's column and one its row, show which source pixel every target took.
TEST(Stretch, ResamplingStartsHalfAStepIn) {
    struct Size {
        int sw, sh, dw, dh;
    };
    const Size sizes[] = {{8, 2, 12, 3},        {320, 240, 512, 384}, {640, 480, 512, 384},
                          {320, 200, 800, 600}, {640, 480, 300, 170}, {16, 16, 5, 7}};
    for (const Size& z : sizes) {
        std::vector<uint8_t> cols(size_t(z.sw * z.sh)), rows(cols.size());
        for (int y = 0; y < z.sh; y++) {
            for (int x = 0; x < z.sw; x++) {
                // Columns past 255 wrap in a byte, so column 300 is stored as 44. The expected
                // value below is cut to a byte in the same way.
                cols[size_t(y * z.sw + x)] = uint8_t(x);
                rows[size_t(y * z.sw + x)] = uint8_t(y);
            }
        }
        // From 8 to 12 pixels the step is 65536 / 12 = 5461, cut down. Pixel 1 then lies at 2730 +
        // 5461 = 8191, one short of 8192, and still takes source column 0.
        const uint32_t cx = uint32_t(z.sw) * 8192u / uint32_t(z.dw);
        const uint32_t cy = uint32_t(z.sh) * 8192u / uint32_t(z.dh);
        std::vector<uint8_t> outCols(size_t(z.dw * z.dh)), outRows(outCols.size());
        // MakeScaledScreen writes to the global ScreenBuf, so it is pointed at each output in
        // turn. It is put back before the first ASSERT, which could leave the test early.
        uint8_t* saved = ScreenBuf;
        ScreenBuf = outCols.data();
        MakeScaledScreen(cols.data(), z.dw, z.dh, z.sw, z.sh);
        ScreenBuf = outRows.data();
        MakeScaledScreen(rows.data(), z.dw, z.dh, z.sw, z.sh);
        ScreenBuf = saved;
        for (int r = 0; r < z.dh; r++) {
            const uint32_t sy = (cy / 2 + uint32_t(r) * cy) >> 13;
            for (int c = 0; c < z.dw; c++) {
                const uint32_t sx = (cx / 2 + uint32_t(c) * cx) >> 13;
                ASSERT_EQ(outCols[size_t(r * z.dw + c)], uint8_t(sx))
                    << z.sw << "x" << z.sh << " to " << z.dw << "x" << z.dh << " pixel " << c << "," << r;
                ASSERT_EQ(outRows[size_t(r * z.dw + c)], uint8_t(sy))
                    << z.sw << "x" << z.sh << " to " << z.dw << "x" << z.dh << " pixel " << c << "," << r;
            }
        }
    }
}

// Shows a 320 x 200 picture of one colour on a 640 x 400 screen, where it is doubled, and checks
// its colour at the corners and the middle.
TEST_F(VideoFrames, FullScreenPictureFadesUpOverTheChosenSize) {
    ScratchDir dir;
    std::vector<uint8_t> px(320 * 200, 3);
    Palette pal{};
    pal[3] = RGB{200, 100, 50};
    // The file takes the palette as 768 plain bytes, so this view of it relies on RGB being three
    // bytes without padding.
    const auto* raw = reinterpret_cast<const uint8_t*>(pal.data());
    dir.Write("Pic.pip", Mk_FullScreenPicture(320, 200, px, std::span(raw, 768)));
    OpenGL(640, 400);
    UseWindowMode(640, 400, false);
    InitScr(1);
    // Stands in for the keyboard: only a wait of 7 is reported as interrupted. The first call
    // waits 5 and runs to its end, returning 1; the second waits 7 and returns 0.
    FullScreen_Wait = [](int ms) { return ms == 7; };
    EXPECT_EQ(ShowFullScreen("Pic", 0, 5, -1), 1);
    ASSERT_GE(frames, 2);
    const std::vector<uint32_t> shown = Frame();
    for (int y : {0, 199, 399}) {
        for (int x : {0, 319, 639}) {
            EXPECT_NEAR(int(At(shown, x, y) >> 16), 200, 8)
                << "doubled over the whole screen at " << x << "," << y;
            EXPECT_NEAR(int(At(shown, x, y) & 255), 50, 8) << x << "," << y;
        }
    }
    EXPECT_EQ(V_LastPal, pal) << "faded up to the picture's palette";
    EXPECT_EQ(ShowFullScreen("Pic", -1, 7, -1), 0) << "Escape ended the wait";
}

// Every row's value at every setting: sliders of 3, 2, 2 and 10 positions (242, the track of
// 240 with 241 at the position, 243), yes or no, and the empty video-modes row.
TEST(PictureSettings, EveryRowShowsItsValue) {
    auto slider = [](int position, int length) {
        std::string s(1, char(242));
        for (int i = 0; i < length; i++) {
            s += char(i == position ? 241 : 240);
        }
        return s + char(243);
    };
    struct Row {
        int row;
        int32_t GraphicsSettings::*field;
        int low, high;
        int length; // 0: yes or no
        // The setting's value divided by this gives the slider position. Landscape detail runs 0
        // to 5 over three positions, so 4 and 5 both show the last one.
        int divisor;
    };
    const Row rows[] = {
        {0, &GraphicsSettings::LandscapeDetail, 0, 5, 3, 2},
        {1, &GraphicsSettings::ObjectsDetail, 0, 1, 2, 1},
        {2, &GraphicsSettings::LightAndShadows, 0, 1, 0, 1},
        {3, &GraphicsSettings::Clouds, 0, 1, 0, 1},
        {4, &GraphicsSettings::Water, 0, 1, 2, 1},
        {5, &GraphicsSettings::Gamma, 0, 9, 10, 1},
    };
    const MenuItemOps* m = Graphics_GetMenu()->ops;
    for (const Row& r : rows) {
        for (int v = r.low; v <= r.high; v++) {
            // Every setting returns to its default before each value, so a row that read the wrong
            // field would show a value that does not change.
            Graphics_SetDefaultParams();
            GraphicsCfg.*r.field = v;
            const std::string want = r.length ? slider(v / r.divisor, r.length)
                                     : v      ? CP866("Да")
                                              : CP866("Нет");
            EXPECT_EQ(std::string(m->GetItemValue(r.row)), want) << "row " << r.row << " at " << v;
        }
    }
    EXPECT_EQ(std::string(m->GetItemValue(6)), "") << "video modes";
    Graphics_SetDefaultParams();
}

// The keys are read in any letter case, as every key of the settings files is: a hand-edited
// "graphics gamma 3" is the brightness.
TEST(PictureSettings, KeysInAnyLetterCase) {
    struct Case {
        const char* key;
        int result;
        int32_t GraphicsSettings::*field;
    };
    // The last two keys are one letter short and one letter long; both must be refused, so neither
    // a prefix nor a longer word matches.
    const Case cases[] = {
        {"gamma", 1, &GraphicsSettings::Gamma},
        {"GAMMA", 1, &GraphicsSettings::Gamma},
        {"gAmMa", 1, &GraphicsSettings::Gamma},
        {"landscapedetail", 1, &GraphicsSettings::LandscapeDetail},
        {"OBJECTSDETAIL", 1, &GraphicsSettings::ObjectsDetail},
        {"lightAndShadows", 1, &GraphicsSettings::LightAndShadows},
        {"CLOUDS", 1, &GraphicsSettings::Clouds},
        {"water", 1, &GraphicsSettings::Water},
        {"gamm", 0, &GraphicsSettings::Gamma},
        {"gammas", 0, &GraphicsSettings::Gamma},
    };
    for (const Case& c : cases) {
        Graphics_SetDefaultParams();
        const GraphicsSettings defaults = GraphicsCfg;
        // 0 is in every key's range and no key's default
        EXPECT_EQ(Graphics_SetParam(c.key, "0"), c.result) << c.key;
        // A refused key must also leave the field at its default, not only return 0.
        EXPECT_EQ(GraphicsCfg.*c.field, c.result ? 0 : defaults.*c.field) << c.key;
    }
    Graphics_SetDefaultParams();
}

TEST(PictureSettings, KeysRangesAndMenuSteps) {
    Graphics_SetDefaultParams();
    struct Case {
        const char* key;
        const char* value;
        int result;
        int32_t GraphicsSettings::*field;
        int32_t stored;
    };
    // The cases share one set of settings with no reset between them, so their order matters:
    // "Waters" expects the 0 that "Water" stored just before. Numbers out of range are accepted
    // and moved to the nearest limit, even one too large for 32 bits.
    const Case cases[] = {
        {"LandscapeDetail", "9", 1, &GraphicsSettings::LandscapeDetail, 5},
        {"Gamma", "-3", 1, &GraphicsSettings::Gamma, 0},
        {"Water", "0", 1, &GraphicsSettings::Water, 0},
        {"Waters", "1", 0, &GraphicsSettings::Water, 0},
        {"Unknown", "1", 0, &GraphicsSettings::Clouds, 1},
        {"Clouds", "99999999999", 1, &GraphicsSettings::Clouds, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Graphics_SetParam(c.key, c.value), c.result) << c.key;
        EXPECT_EQ(GraphicsCfg.*c.field, c.stored) << c.key;
    }
    std::string walked;
    const char *key, *value;
    Graphics_GetParamStart();
    while (Graphics_GetNextParam(&key, &value)) {
        walked += std::string(key) + "=" + value + " ";
    }
    // The walk gives the keys in a fixed order with the values the cases above left behind.
    EXPECT_EQ(walked, "LandscapeDetail=5 ObjectsDetail=1 LightAndShadows=1 Clouds=1 Water=0 Gamma=0 ");
    const MenuItemOps* m = Graphics_GetMenu()->ops;
    EXPECT_EQ(m->GetNumItems(), 7);
    EXPECT_EQ(m->GetItemInfo(4), 0);
    EXPECT_EQ(m->GetItemInfo(5), 2);
    EXPECT_EQ(std::string(m->GetItemValue(0)), "\xF2\xF0\xF0\xF1\xF3") << "detail 5 shows position 2";
    // The menu moves by slider position, not by value. Detail 5 is position 2, already the last,
    // so a step up stays there but stores 2 * 2 = 4. A step down from 5 goes to position 1 and
    // stores 2.
    m->ChangeItemValue(0, 1);
    EXPECT_EQ(GraphicsCfg.LandscapeDetail, 4);
    GraphicsCfg.LandscapeDetail = 5;
    m->ChangeItemValue(0, -1);
    EXPECT_EQ(GraphicsCfg.LandscapeDetail, 2);
    m->ChangeItemValue(5, -1);
    EXPECT_EQ(GraphicsCfg.Gamma, 0);
    GraphicsCfg.Gamma = 9;
    m->ChangeItemValue(5, 1);
    EXPECT_EQ(GraphicsCfg.Gamma, 9);
    // A yes-or-no row flips instead of stopping at a limit: light and shadows was on, so a step up
    // turns it off.
    m->ChangeItemValue(2, 1);
    EXPECT_EQ(std::string(m->GetItemValue(2)), CP866("Нет"));
    // The whole structure is copied and compared, so a change to any setting would be noticed.
    const GraphicsSettings before = GraphicsCfg;
    EXPECT_EQ(m->ChangeItemValue(6, 1), 0);
    EXPECT_EQ(std::memcmp(&before, &GraphicsCfg, sizeof before), 0) << "the video-modes row changes nothing";
    Graphics_SetDefaultParams();
}

} // namespace
