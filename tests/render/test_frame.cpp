// The accelerated renderer's slots and frame: what a mission load and a menu load do, the camera lift
// over the ground, the frame time, the demo's smoothed view, the flash over the frame, the gun in hand,
// the soul image and the text back end, read back from frames drawn through the subset.
#include "base/sfs.h"
#include "render/2d/fonts.h"
#include "render/2d/layer2d.h"
#include "render/2d/modetable.h"
#include "render/2d/paleffects.h"
#include "render/frame.h"
#include "render/guntex.h"
#include "render/landscape.h"
#include "render/screenbuf.h"
#include "render/shared/palflash.h"
#include "render/sprites.h"
#include "tests/render/2d/font_fixture.h"
#include "tests/render/scene_fixture.h"
#include "tests/support/kuvtest.h"
#include "tools/mkdata/missions.h"
#include "world/core/camera.h"
#include "world/core/elemlist.h"
#include "world/core/environ.h"
#include "world/core/land.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class Frames : public SceneTest {
  protected:
    void TearDown() override {
        LandMap.fill(0);
        WaterLevel = -1;
        MissionLightAngle = 15;
        SceneTest::TearDown();
    }
};

std::vector<uint8_t> SolidFrame(int w, int h, uint8_t index) {
    return std::vector<uint8_t>(size_t(w) * size_t(h), index);
}

// ---- loading slots ----

TEST_F(Frames, AMissionLoadOpensARegistrationAndEndsWithTheScene) {
    Open(64, 48);
    ScratchDir dir;
    SFS_Begin();
    dir.Write("sky/sky.raw", std::vector<uint8_t>(65536, 102));
    dir.Write("water/water.raw", std::vector<uint8_t>(65536, 51));
    dir.Write("test.mis", Mk_ElementList({{"[Atmosphere]", {"FogStartDist = 60", "FogAbsolDist = 220"}},
                                          {"[Water]",
                                           {"FogStartDist = 0", "FogAbsolDist = 100", "WaterPalColor = 1 2 3",
                                            "WaterPalPower = 1"}}}));
    List mission;
    Fill(mission, "test.mis", "test.mis");
    MissionList = &mission;
    AddPicture("PIC_A", Picture(8, 8, SolidFrame(8, 8, 3), false, 8, 8));
    Load("PIC_A");
    const int32_t at[3] = {0, 0, 0};
    MeshDraw_Add(at, 0, 1.0f, nullptr, 0);
    const ArmPicture arm{};
    KUV2_Frame.lastGun = &arm;
    SoulImage.fill(87);
    gzSoulAlpha.fill(0);
    palette[65] = RGB{1, 2, 3}; // the tables take the palette built at the start of the load
    WaterLevel = 10 * 65536;
    MissionLightAngle = 40;

    RendFuncs.DataUnloading();
    EXPECT_EQ(gzSpriteCount(), 0);
    EXPECT_EQ(MeshDraw_Capacity(), 0) << "the mesh list is freed";
    RendFuncs.BeginLoading(1);
    EXPECT_EQ(paletteBuilt, 0) << "the mission palette is built";
    EXPECT_EQ(gzMissionPaletteRGBA[65], 0xFF030201u) << "the tables are made from the mission palette";
    EXPECT_EQ(gzTexelTotal(), 0) << "a new registration";
    EXPECT_EQ(KUV2_Frame.staticScreen, 0);
    RendFuncs.SetSky("sky");
    RendFuncs.SetWater("water");
    RendFuncs.LandReady();
    EXPECT_EQ(KUV2_Frame.landReady, 1);
    RendFuncs.StaticLightReady();
    EXPECT_EQ(KUV2_Frame.landReady, 0);
    EXPECT_EQ(KUV2_LandBuilt, 0);
    RendFuncs.EndLoading();
    EXPECT_EQ(KUV2_LandBuilt, 1) << "the ground is built";
    EXPECT_FLOAT_EQ(KUV2_WaterFogColor[0], 0.2f) << "the water's colour is its fog colour";
    EXPECT_FLOAT_EQ(KUV2_AirFogStart, 30.0f) << "the sky's fog";
    EXPECT_FLOAT_EQ(KUV2_FogStart, 30.0f) << "and the scene's fog set from it";
    EXPECT_FLOAT_EQ(KUV2_Frame.waterLevel, 5.0f) << "10 world units are 5 renderer units";
    EXPECT_NEAR(KUV2_Frame.sunDirection[0], -std::cos(40 * 3.14159265 / 180), 1e-5);
    EXPECT_NEAR(KUV2_Frame.sunDirection[2], std::sin(40 * 3.14159265 / 180), 1e-5);
    EXPECT_EQ(KUV2_Frame.lastGun, nullptr) << "the gun is uploaded again after a load";
    EXPECT_EQ(gzSoulAlpha[0], 128) << "the soul texture is rebuilt";
    MissionLightAngle = 5;
    RendFuncs.EndLoading();
    EXPECT_NEAR(KUV2_Frame.sunDirection[2], std::sin(15 * 3.14159265 / 180), 1e-5)
        << "the sun at least 15 degrees";
    MissionList = nullptr;
    SFS_End();
}

TEST_F(Frames, AMenuLoadTouchesNoSceneSpritesOrMeshes) {
    Open(64, 48);
    AddPicture("PIC_A", Picture(8, 8, SolidFrame(8, 8, 3), false, 8, 8));
    RendFuncs.BeginLoading(0);
    Load("PIC_A");
    const int32_t at[3] = {0, 0, 0};
    MeshDraw_Add(at, 0, 1.0f, nullptr, 0);
    RendFuncs.EndLoading();
    const ArmPicture arm{};
    KUV2_Frame.lastGun = &arm;
    SoulImage.fill(95);
    const auto soul = gzSoulAlpha;
    const int texels = int(gzTexelTotal());
    paletteBuilt = -99;

    RendFuncs.BeginLoading(-1);
    RendFuncs.EndLoading();
    EXPECT_EQ(KUV2_Frame.staticScreen, 1);
    EXPECT_EQ(paletteBuilt, -99) << "no mission palette";
    EXPECT_EQ(gzSpriteCount(), 1);
    EXPECT_EQ(gzTexelTotal(), texels);
    EXPECT_EQ(MeshDraw_Count(), 1);
    EXPECT_EQ(KUV2_Frame.lastGun, &arm);
    EXPECT_EQ(gzSoulAlpha, soul);
}

// ---- the frame ----

TEST_F(Frames, NoFrameWhileTheContextIsNotReady) {
    Open(64, 48);
    LandMap.fill(200); // high ground: a ready frame would lift the camera
    RenderSvc.glReady = [] { return 0; };
    Camera(100, 100, 1);
    int passes = 0;
    prepare = [&] { passes++; };
    DrawFrame();
    RendFuncs.GrabScreen(nullptr);
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(passes, 0);
    EXPECT_EQ(Scr.camZ, 65536);
}

TEST_F(Frames, TheCameraRisesOverTheGroundAroundItAndComesBack) {
    Open(64, 48);
    auto cell = [&](int x, int y, int code) { LandMap[(size_t(y) * 1024 + size_t(x)) * 2] = uint8_t(code); };
    for (int y = 97; y <= 103; y++) {
        for (int x = 97; x <= 103; x++) {
            cell(x, y, 50);
        }
    }
    cell(100, 100, 255); // under the camera: not sampled
    cell(102, 100, 100); // the highest of the eight samples: 12 renderer units
    int32_t during = 0;
    prepare = [&] { during = Scr.camZ; };
    // eye 20 world units high: 10 - 1.55 = 8.45 renderer units; the ground is 3.55 above that
    Camera(100, 100, 20);
    DrawFrame();
    // the lift starts at 0, clamped into 2.55 .. 4.55 it is 2.55, 1 away from 3.55: it becomes 3.55
    EXPECT_NEAR(during, 20 * 65536 + 3.55 * 131072, 2);
    EXPECT_EQ(Scr.camZ, 20 * 65536) << "put back at the end of the frame";
    // 30 world units high the ground is below the eye's reach (e = 0): the lift clamped to 1 is 1
    // away from 0 and falls to 0 at once
    Camera(100, 100, 30);
    DrawFrame();
    EXPECT_NEAR(KUV2_Frame.lift, 0.0f, 1e-5);
    EXPECT_EQ(during, 30 * 65536);
    // ground 0.5 above the reach: lift 0 -> d = 0.5 -> 0.25; then 0.25 -> d = 0.25 -> 0.3125
    Camera(100, 100, 26.1f);
    DrawFrame();
    EXPECT_NEAR(KUV2_Frame.lift, 0.25f, 1e-4);
    DrawFrame();
    EXPECT_NEAR(KUV2_Frame.lift, 0.3125f, 1e-4);
    EXPECT_EQ(frames, 4);
}

TEST(MapHeights, InterpolateBetweenCellsAndWrap) {
    LandMap.fill(0);
    auto cell = [&](int x, int y, int code) { LandMap[(size_t(y) * 1024 + size_t(x)) * 2] = uint8_t(code); };
    cell(1023, 0, 10);
    cell(0, 0, 30);
    cell(1023, 1, 50);
    cell(0, 1, 90);
    // top = 1.2 + (3.6 - 1.2) x 0.5 = 2.4; bottom = 6 + (10.8 - 6) x 0.5 = 8.4; 2.4 + 6 x 0.25 = 3.9
    EXPECT_NEAR(MAP_HQ(1023.5f, 0.25f), 3.9f, 1e-4);
    EXPECT_NEAR(MAP_HQ(-0.5f, 1024.25f), 3.9f, 1e-4) << "the land wraps";
    EXPECT_NEAR(MAP_HQ(0, 1), 90 * 0.12f, 1e-4);
    EXPECT_EQ(MAP_HQ(5, 5), 0.0f);
    LandMap.fill(0);
}

TEST_F(Frames, TheFrameTimeIsSmoothed) {
    Open(64, 48);
    ManualClock clock(1000);
    Camera(100, 100, 10);
    KUV2_Frame.frameTime = 0.1f;
    KUV2_Frame.lastNow = 1.0;
    clock.Set(3000); // a raw frame of 2 s counts as 0.5
    DrawFrame();
    EXPECT_NEAR(KUV2_Frame.frameTime, 0.1f * 0.75f + 0.5f * 0.25f, 1e-6);
    clock.Advance(1); // 1 ms counts as 5
    DrawFrame();
    EXPECT_NEAR(KUV2_Frame.frameTime, 0.2f * 0.75f + 0.005f * 0.25f, 1e-6);
}

TEST_F(Frames, TheDemosViewTurnsSmoothlyButTakesJumps) {
    Open(64, 48);
    RenderSvc.gameState = [] { return int(GS_DEMO); };
    Camera(100, 100, 10, 1000, 0);
    KUV2_Frame.smoothHeading = 1000;
    DrawFrame();
    EXPECT_EQ(Scr.camHeading, 1000);
    Scr.camHeading = 1100; // 100 to go, the last step 0: trunc(10 + 0) + 1 = 11
    DrawFrame();
    EXPECT_EQ(Scr.camHeading, 1011);
    EXPECT_EQ(KUV2_Frame.headingStep, 11);
    Scr.camHeading = 1100; // 89 to go: trunc(8.9 + 9.9) + 1 = 19
    DrawFrame();
    EXPECT_EQ(Scr.camHeading, 1030);
    Scr.camHeading = 3000; // 1970 to go, more than 512: taken at once
    DrawFrame();
    EXPECT_EQ(Scr.camHeading, 3000);
    EXPECT_EQ(KUV2_Frame.smoothHeading, 3000);
    Scr.camHeading = 4090; // across the turn: -6 to go, |-6| > |0|: trunc(-0.6) - 1 = -1
    KUV2_Frame.smoothHeading = 0;
    KUV2_Frame.headingStep = 0;
    DrawFrame();
    EXPECT_EQ(Scr.camHeading, 4095);
    // pitch: 100 steps to go from 0, the last step 0: the step is diff x 0.4
    Scr.camPitch = 100;
    DrawFrame();
    EXPECT_NEAR(Scr.camPitch, 40, 1);
    RenderSvc.gameState = [] { return int(GS_BATTLE); };
    Scr.camHeading = 1000;
    DrawFrame();
    EXPECT_EQ(Scr.camHeading, 1000) << "only the demo smooths";
}

// A screenshot of a demo tick waits for a settled frame: what the frame rate and the timer decide
// (the view's turn toward the camera, a fading flash) must have run its course.
TEST_F(Frames, AFrameIsSettledOnceTheDemosViewCaughtUpAndNoFlashFades) {
    Open(64, 48);
    RenderSvc.gameState = [] { return int(GS_DEMO); };
    Camera(100, 100, 10, 1000, 0);
    KUV2_Frame.smoothHeading = 1000;
    DrawFrame();
    EXPECT_TRUE(KUV2_FrameSettled()) << "the view on the camera, no flash";
    int frames = 0;
    bool settled = false;
    for (; frames < 100 && !settled; frames++) {
        Scr.camHeading = 1100; // the world stands still: the camera stays where it is
        Scr.camPitch = 60;
        DrawFrame();
        settled = KUV2_FrameSettled();
    }
    ASSERT_TRUE(settled) << "the view catches up with a camera that stands";
    EXPECT_GT(frames, 2) << "a turn of 100 takes frames";
    EXPECT_EQ(Scr.camHeading, 1100) << "the settled frame shows the camera's own view";
    EXPECT_EQ(Scr.camPitch, 60);

    struct Case {
        const char* what;
        void (*set)(PalFlashState&);
    };
    const Case flashes[] = {
        {"pain", [](PalFlashState& s) { s.pain = 1; }},
        {"the first bonus", [](PalFlashState& s) { s.bonus1 = 1; }},
        {"the second bonus", [](PalFlashState& s) { s.bonus2 = 1; }},
        {"the sequence", [](PalFlashState& s) { s.seqIndex = FLASH_STEPS - 1; }},
    };
    for (const Case& c : flashes) {
        PalFlash = PalFlashState{};
        c.set(PalFlash);
        EXPECT_FALSE(KUV2_FrameSettled()) << c.what << " still fading";
    }
    PalFlash = PalFlashState{};
    EXPECT_TRUE(KUV2_FrameSettled());
    KUV2_Frame.headingStep = 3; // the view still turning outside the demo smooths nothing
    RenderSvc.gameState = [] { return int(GS_BATTLE); };
    EXPECT_TRUE(KUV2_FrameSettled());
}

TEST_F(Frames, AFrameIsSettledOnceTheLiftHasAlmostReachedTheGround) {
    Open(64, 48);
    for (int y = 97; y <= 103; y++) {
        for (int x = 97; x <= 103; x++) {
            LandMap[(size_t(y) * 1024 + size_t(x)) * 2] = 100; // 12 renderer units
        }
    }
    // eye 26.1 world units high: 13.05 - 1.55 = 11.5 renderer units, the ground 0.5 above it
    Camera(100, 100, 26.1f);
    int frames = 0;
    bool settled = false;
    for (; frames < 1000 && !settled; frames++) {
        DrawFrame();
        settled = KUV2_FrameSettled();
    }
    ASSERT_TRUE(settled) << "the lift comes near the ground under a camera that stands";
    // each frame closes the distance left d by d x d: some 256 frames bring it within 1/256
    EXPECT_GT(frames, 100);
    EXPECT_NEAR(KUV2_Frame.lift, 0.5f, 1.0f / 256);
    // 1 unit lower the lift, clamped to within 1 of its goal, takes it at once
    Camera(100, 100, 24.1f);
    DrawFrame();
    EXPECT_TRUE(KUV2_FrameSettled());
    EXPECT_NEAR(KUV2_Frame.lift, 1.5f, 1e-4);
}

TEST_F(Frames, TheFlashColourTintsTheWholeFrame) {
    Open(64, 48);
    KUV2_SkyColor = {0, 0, 1};
    Camera(100, 100, 10);
    DrawFrame();
    EXPECT_EQ(At(Frame(), 5, 5), Rgb(0, 0, 255));
    zGL_BlendScreen(300, 0, 0, 128);
    DrawFrame();
    const uint32_t c = At(Frame(), 5, 5);
    EXPECT_NEAR(R(c), 128, 2) << "half red over blue";
    EXPECT_NEAR(B(c), 127, 2);
    EXPECT_EQ(At(Frame(), 63, 47), c) << "over the whole frame";
    zGL_BlendScreen(255, 0, 0, 0);
    DrawFrame();
    EXPECT_EQ(At(Frame(), 5, 5), Rgb(0, 0, 255)) << "no flash with alpha 0";
}

// ---- the gun in hand ----

class Gun : public Frames {
  protected:
    // A frame whose overlay part draws the gun; returns the frame.
    std::vector<uint32_t> Show(int x, int y, const ArmPicture& arm, bool underWater = false) {
        RendFuncs.BeginFrame();
        RendFuncs.DrawScene(0);
        KUV2_UnderWater = underWater ? 1 : 0;
        RendFuncs.DrawGunImage(x, y, &arm, nullptr);
        KUV2_UnderWater = 0;
        RendFuncs.EndFrame(0);
        return Frame();
    }
};

TEST_F(Gun, DrawnAtTheBottomOfTheViewFromTheLowerPartOfItsPicture) {
    Open(320, 240);
    palette[200] = RGB{255, 255, 255};
    palette[201] = RGB{0, 255, 0};
    gzReloadMissionPalette();
    Camera(100, 100, 10);
    // rows 64..127 and columns 0..204 hold colour 200: the part of the texture the quad shows; the
    // rows above it colour 201
    std::vector<uint8_t> data(256 * 128, 0);
    for (int r = 0; r < 128; r++) {
        for (int c = 0; c < 205; c++) {
            data[size_t(r * 256 + c)] = r < 64 ? 201 : 200;
        }
    }
    // design 160 x 60 at 320 x 240: 160 x 60 pixels; data 128 x 30: 128 x 30 pixels at the bottom
    const ArmPicture arm{
        .width = 160, .height = 60, .x = 10, .data = data.data(), .dataWidth = 128, .dataHeight = 30};
    std::vector<uint32_t> f = Show(0, 0, arm);
    EXPECT_EQ(At(f, 70, 225), Rgb(255, 255, 255)) << "inside: x 10..138, y 210..240";
    EXPECT_EQ(At(f, 70, 212), Rgb(255, 255, 255)) << "its top row shows the texture's row 64 onwards";
    EXPECT_EQ(At(f, 70, 206), 0u) << "above the data's height";
    EXPECT_EQ(At(f, 142, 225), 0u) << "right of the data's width";
    EXPECT_EQ(At(f, 7, 225), 0u) << "left of the offset";

    // the same record and data: not uploaded again, whatever the data holds now
    std::fill(data.begin(), data.end(), uint8_t(201));
    f = Show(0, 0, arm);
    EXPECT_EQ(At(f, 70, 225), Rgb(255, 255, 255));
    GL_ResetGun();
    f = Show(0, 0, arm);
    EXPECT_EQ(At(f, 70, 225), Rgb(0, 255, 0)) << "uploaded again after a reset";

    f = Show(0, 20, arm);
    EXPECT_EQ(At(f, 70, 225), 0u) << "moved down by y, from 230: the view window cuts it";
    EXPECT_EQ(At(f, 70, 235), Rgb(0, 255, 0));
    EXPECT_EQ(At(Show(0, 60, arm), 70, 235), 0u) << "moved down by the whole height: nothing";
}

TEST_F(Gun, TintedUnderWaterAndHolesStayOpen) {
    Open(320, 240);
    palette[200] = RGB{255, 255, 255};
    gzReloadMissionPalette();
    Camera(100, 100, 10);
    std::vector<uint8_t> data(256 * 128, 200);
    data[size_t(100 * 256 + 50)] = 0; // a hole: the texels around it lose their alpha
    // design and data 256 x 128 at 320 x 240: 256 x 128 pixels from y 112, a texel a pixel
    const ArmPicture arm{
        .width = 256, .height = 128, .x = 0, .data = data.data(), .dataWidth = 256, .dataHeight = 128};
    KUV2_WaterColor = {0.2f, 0.4f, 0.8f};
    std::vector<uint32_t> f = Show(0, 0, arm, true);
    const uint32_t c = At(f, 30, 150);
    EXPECT_NEAR(R(c), 153, 2) << "0.5 x (1 + 0.2)";
    EXPECT_NEAR(G(c), 178, 2) << "0.5 x (1 + 0.4)";
    EXPECT_NEAR(B(c), 229, 2) << "0.5 x (1 + 0.8)";
    EXPECT_EQ(At(f, 50, 212), 0u) << "the hole is not drawn";
    EXPECT_EQ(At(f, 51, 212), 0u) << "nor its neighbours: their alpha is taken";
    EXPECT_NE(At(f, 52, 212), 0u);
    f = Show(0, 0, arm, false);
    EXPECT_EQ(At(f, 30, 150), Rgb(255, 255, 255)) << "white above water";
    const ArmPicture empty{
        .width = 256, .height = 128, .x = 0, .data = nullptr, .dataWidth = 256, .dataHeight = 128};
    f = Show(0, 0, empty);
    EXPECT_EQ(At(f, 30, 150), 0u) << "no picture data: nothing drawn";
    EXPECT_EQ(KUV2_Frame.lastGun, &arm) << "and nothing remembered";
}

// ---- soul image and text ----

TEST_F(Frames, TheSoulImageIsAWhiteGlowOfItsCodes) {
    Open(320, 240);
    const int codes[][2] = {{80, 16}, {87, 128}, {95, 255}, {0, 0}};
    for (const auto& c : codes) {
        SoulImage.fill(uint8_t(c[0]));
        gzLoadSoulTxr();
        EXPECT_EQ(gzSoulAlpha[100], c[1]) << "code " << c[0];
    }
    SoulImage.fill(95);
    gzLoadSoulTxr();
    _2D_SetFuncs_GL();
    _2D_SetScrSize(320, 240);
    Camera(100, 100, 10);
    RendFuncs.BeginFrame();
    RendFuncs.DrawScene(0);
    DrawImageOfSoul(nullptr);
    RendFuncs.EndFrame(0);
    // 32 x 32 pixels at the bottom left, 2 from the edges
    const std::vector<uint32_t> f = Frame();
    EXPECT_EQ(At(f, 10, 220), Rgb(255, 255, 255));
    EXPECT_EQ(At(f, 40, 220), 0u);
    EXPECT_EQ(At(f, 10, 200), 0u);
}

// Text over the menus' picture: the glyph quads of the font texture, each over its shadow quad. The
// screen texture the picture is shown through has a name of its own, so the fonts survive the picture.
TEST_F(Frames, TextIsAShadowQuadThenTheGlyphQuad) {
    Open(160, 120);
    InstallSampleFonts();
    GL_InitFonts();
    _2D_SetFuncs_GL();
    _2D_SetScrSize(160, 120);
    SelectFont(0);
    CurrentPalette[200] = RGB{255, 255, 0};
    for (int i = 0; i < 4; i++) {
        V_DibHeader[size_t(DIB_HEADER_BYTES + i)] = i < 3 ? 128 : 0; // colour 0 of the picture: grey
    }
    std::vector<uint8_t> picture(160 * 120, 0);
    Camera(100, 100, 10);
    RendFuncs.BeginFrame();
    RendFuncs.GrabScreen(picture.data());
    ShowText(nullptr, 20, 40, "H", -1, 200, 0);
    RendFuncs.EndFrame(0);
    const std::vector<uint32_t> f = Frame();
    const int back = R(At(f, 150, 110));
    // the glyph's rectangle and alpha from the accelerated record
    const std::vector<uint8_t>& rec = SampleFonts()[0].gl;
    const int tw = rec[0] + 1;
    const uint8_t* e = rec.data() + 2 + size_t('H' - 33) * 5;
    const int top = 40 + e[4] - (int8_t(SampleFonts()[0].soft[8]) + 1);
    auto texel = [&](int i, int j) -> float {
        if (i < 0 || j < 0 || i >= e[2] || j >= e[3]) {
            return 0.0f;
        }
        return float(rec[size_t(2 + 256 * 5) + size_t(e[1] + j) * size_t(tw) + size_t(e[0] + i)]) / 255.0f;
    };
    int glyphPixels = 0, shadowPixels = 0;
    for (int j = -1; j <= e[3] + 1; j++) {
        for (int i = -1; i <= e[2] + 1; i++) {
            const float glyph = texel(i, j);
            const float shadow = texel(i - 1, j - 1);
            const float under = float(back) * (1 - shadow);
            const float red = under * (1 - glyph) + 255 * glyph;
            const float blue = under * (1 - glyph);
            const uint32_t c = At(f, 20 + i, top + j);
            ASSERT_NEAR(R(c), red, 18) << "pixel " << i << "," << j;
            ASSERT_NEAR(B(c), blue, 18) << "pixel " << i << "," << j;
            glyphPixels += glyph > 0.9f;
            shadowPixels += shadow > 0.9f && glyph < 0.1f;
        }
    }
    EXPECT_GT(glyphPixels, 5);
    EXPECT_GT(shadowPixels, 2) << "the shadow shows right of and below the strokes";
}

} // namespace
