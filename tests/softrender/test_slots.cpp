// The DOS builds' renderer slots and loading: both slot tables, the sky's colour rows, the sky and
// water pictures with their fog coders, the loading of palette and colour tables, and the graphics
// settings with their keys, steps and menu.
#include "tests/softrender/soft_fixture.h"

#include "common/cp866.h"
#include "render/shared/coders.h"
#include "render/shared/mispal.h"
#include "softrender/landmmx.h"
#include "softrender/lighting.h"
#include "softrender/loading.h"
#include "softrender/maplevels.h"
#include "softrender/scene.h"
#include "softrender/slots.h"
#include "softrender/softcoders.h"
#include "softrender/softland.h"
#include "softrender/worldview.h"
#include "tools/mkdata/missions.h"
#include "world/core/elemlist.h"
#include "world/core/environ.h"
#include "world/core/land.h"

#include <cstring>

namespace {

using Slot = void (*)();
// Copies the table byte for byte into an array, so a test can address a slot by number. This holds
// while the table is nothing but function pointers and has at most 20 of them: a larger one would
// make memcpy write past the array.
std::array<Slot, 20> SlotsOf(const RendSlots& s) {
    std::array<Slot, 20> a{};
    std::memcpy(a.data(), &s, sizeof s);
    return a;
}
// Brings functions of different signatures to one pointer type so that they can be compared. The
// result must not be called through that type.
template <class F> Slot S(F f) {
    return reinterpret_cast<Slot>(f);
}

// A palette whose colour i is (i, 255 - i, (i * 7) & 255): no two alike.
Palette Ramp() {
    Palette p{};
    for (int i = 0; i < 256; i++) {
        // The third component wraps round: colour 77 gives 539 & 255 = 27, hence (77, 178, 27).
        p[size_t(i)] = RGB{uint8_t(i), uint8_t(255 - i), uint8_t((i * 7) & 255)};
    }
    return p;
}

// The service callbacks below are lambdas without captures and cannot reach fixture members, so
// their counts live at file level and SetUp has to clear them for each test.
int g_palettesBuilt = 0;
int g_massages = 0;

// Runs each test on the machine of the base fixture with two services that count their calls, and
// with the ramp as both the build palette and BasePal.main. Tests choose a build with
// Soft_InitRend and then call the loading functions directly or through RendFuncs.
class SoftLoading : public SoftMachineTest {
  protected:
    void SetUp() override {
        SoftMachineTest::SetUp();
        g_palettesBuilt = 0;
        g_massages = 0;
        SoftRenderServices s{};
        s.massageNet = [] { g_massages++; };
        // Fills MisPalette and the build palette but leaves BasePal.main alone. A test that first
        // spoils BasePal.main and then finds the ramp there knows that the loading put it there.
        s.buildMissionPalette = [] {
            g_palettesBuilt++;
            MisPalette = Ramp();
            Build_SetPalette(MisPalette);
        };
        SoftRender_SetServices(&s);
        Build_SetPalette(Ramp());
        BasePal.main = Ramp();
    }
    void TearDown() override {
        // MissionList may point at this fixture's own list, which dies with the fixture, so the
        // global is cleared first.
        MissionList = nullptr;
        Soft_InitRend(SoftBuildMMX);
        // Must follow Soft_InitRend, which fills RendFuncs again; the other way round, the slots
        // would stay set for the next test.
        RendFuncs = RendSlots{};
        SoftMachineTest::TearDown();
    }
    // Writes the sections as a mission file, reads it back and makes it the current mission.
    // MissionList gets the address of a member, so the list lives as long as the test does.
    void Mission(const std::vector<MkSection>& sections) {
        dir.Write("test.mis", Mk_ElementList(sections));
        Fill(mission, "test.mis", "test.mis");
        MissionList = &mission;
    }
    List mission;
};

} // namespace

TEST_F(SoftLoading, BothBuildsSlotTables) {
    struct Row {
        // Position of the entry in RendSlots, counted in pointers. A null in either column means
        // that this build leaves the slot empty.
        int slot;
        Slot mmx, plain;
    };
    const Row rows[] = {
        {0, S(Soft_DataUnloading), S(Soft_DataUnloading)},
        {1, S(Soft_BeginLoading), S(Soft_BeginLoadingPlain)},
        {2, S(Soft_SetSky), S(Soft_SetSky)},
        {3, S(Soft_SetWater), S(Soft_SetWater)},
        {4, S(Soft_LandReady), S(Soft_LandReadyPlain)},
        {5, S(Soft_StaticLightReady), S(Soft_StaticLightReadyPlain)},
        {6, S(Soft_EndLoading), S(Soft_EndLoading)},
        {7, S(Soft_MapChangesHeight), nullptr},
        {8, S(Soft_MapChangesColor), nullptr},
        {9, S(Soft_ReliefLightChanged), S(Soft_ReliefLightChangedPlain)},
        {10, S(Soft_ResetLight), S(Soft_ResetLightPlain)},
        {11, S(Soft_AddShadow), S(Soft_AddShadow)},
        {12, S(Soft_AddFlash), S(Soft_AddFlash)},
        {13, S(Soft_LightDone), nullptr},
        {14, nullptr, nullptr},
        {15, nullptr, nullptr},
        {16, S(Soft_DrawScene), S(Soft_DrawScenePlain)},
        {17, S(Soft_DrawMap), S(Soft_DrawMap)},
        {18, S(Soft_DrawGun), S(Soft_DrawGun)},
        {19, nullptr, nullptr},
    };
    for (const SoftBuild* b : {&SoftBuildMMX, &SoftBuildPlain}) {
        // Emptied before each build, so that a function left by the MMX build cannot pass for one
        // set by the plain build.
        RendFuncs = RendSlots{};
        Soft_InitRend(*b);
        EXPECT_EQ(SoftBuildInForce, b);
        const auto got = SlotsOf(RendFuncs);
        for (const Row& r : rows) {
            EXPECT_EQ(got[size_t(r.slot)], b == &SoftBuildMMX ? r.mmx : r.plain)
                << "slot " << r.slot << (b == &SoftBuildMMX ? " KuvMMX" : " Kuv");
        }
        EXPECT_STREQ(b->bannerLine,
                     b == &SoftBuildMMX ? "Version for Pentium(R) processor with MMX(TM) technology\n" : "");
    }
    // the camera start sets up each build's own landscape
    SoftGraphicsCfg.LandscapeDetail = 1;
    Soft_InitRend(SoftBuildMMX);
    Graphics_InitCam();
    EXPECT_EQ(LandRenderer, Soft_DrawLandMMX);
    EXPECT_EQ(MMXLand.w, MMXDetailTable[1].w);
    EXPECT_EQ(MMXLand.r, MMXDetailTable[1].r);
    Soft_InitRend(SoftBuildPlain);
    Graphics_InitCam();
    EXPECT_EQ(LandRenderer, Soft_DrawLandHalf);
}

// Row k turns a sky shade s of 0..15 into a colour of 1..16. Rows 0 to 4 keep the plain s + 1, row
// 5 is one colour further on, and row 63 has reached 16 for all shades.
TEST_F(SoftLoading, SkyColourRows) {
    for (int k = 0; k <= 4; k++) {
        for (int s = 0; s < 16; s++) {
            EXPECT_EQ(SkyColourRows[size_t(k)][size_t(s)], s + 1) << k << " " << s;
        }
    }
    for (int s = 0; s < 16; s++) {
        EXPECT_EQ(SkyColourRows[5][size_t(s)], std::min(s + 2, 16)) << s;
        EXPECT_EQ(SkyColourRows[63][size_t(s)], 16) << s;
        // Going down the rows, no shade may ever fall back to a lower colour; the three rows
        // written out below pin the values in between.
        for (int k = 1; k < 64; k++) {
            EXPECT_GE(SkyColourRows[size_t(k)][size_t(s)], SkyColourRows[size_t(k - 1)][size_t(s)]);
        }
    }
    const std::array<uint8_t, 16> row20 = {5, 6, 7, 8, 8, 9, 10, 11, 11, 12, 13, 14, 14, 15, 16, 16};
    const std::array<uint8_t, 16> row40 = {10, 10, 11, 11, 12, 12, 13, 13, 13, 14, 14, 15, 15, 16, 16, 16};
    const std::array<uint8_t, 16> row60 = {15, 15, 15, 15, 15, 15, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16};
    EXPECT_EQ(SkyColourRows[20], row20);
    EXPECT_EQ(SkyColourRows[40], row40);
    EXPECT_EQ(SkyColourRows[60], row60);
}

TEST_F(SoftLoading, SkyPictureShadesAndTheAirFog) {
    // 8 header bytes that must not be read as texels, then texels 1..16 and some out of range
    std::vector<uint8_t> pip(8 + 65536 + 51, 9);
    // Pairs of the byte in the file and the texel expected from it: the byte less one, held to
    // 0..15. So 7 gives 6, 0 stays at 0, and 17 and 250 both give 15. A header byte of 9 read by
    // mistake would show as 8.
    const std::pair<int, int> texels[] = {{1, 0}, {16, 15}, {7, 6}, {0, 0}, {17, 15}, {250, 15}};
    for (size_t i = 0; i < 65536; i++) {
        pip[8 + i] = uint8_t(texels[i % 6].first);
    }
    dir.Write("sky/clear.pip", pip);
    Mission({{"[Atmosphere]", {"FogStartDist = 0", "FogAbsolDist = 47.974", "FogPower = 1"}}});
    // Cleared so that the 16s checked below can come only from this call of Soft_SetSky.
    FogCoderAir[249].fill(0);
    Soft_SetSky("clear");
    for (size_t i = 0; i < 12; i++) {
        EXPECT_EQ(SkyTexture[i], texels[i % 6].second) << i;
    }
    // The last texel shows that the whole picture was taken: 65535 % 6 is 3, the pair {0, 0}.
    EXPECT_EQ(SkyTexture[65535], texels[65535 % 6].second);
    // the fog ends at a tenth of the farthest distance: far levels are the atmosphere's colour 16
    EXPECT_EQ(FogCoderAir[249][100], 16);
    EXPECT_EQ(FogCoderAir[249][200], 16);
    EXPECT_NE(Fatal([] { Soft_SetSky("none"); }).find("Can't find"), std::string::npos);
    dir.Write("sky/short.pip", std::vector<uint8_t>(1000, 1));
    EXPECT_NE(Fatal([] { Soft_SetSky("short"); }).find("Error in"), std::string::npos);
}

TEST_F(SoftLoading, WaterPaletteTexelsAndFog) {
    BasePal.main.fill(RGB{100, 100, 100});
    for (int i = 30; i < 40; i++) {
        BasePal.main[size_t(i)] = RGB{uint8_t(i * 5), 0, 0};
    }
    BasePal.main[200] = RGB{0, 0, 240};
    // The near-black that picture colour 0, (1, 2, 3), would match if it were looked up. Texel 0
    // is expected to stay 0, so it must bypass the nearest-colour search.
    BasePal.main[16] = RGB{10, 10, 10};
    Build_SetPalette(BasePal.main);
    // the picture: its colour 1 lies nearest screen colour 37 (185,0,0), 2 is screen colour 200
    Palette own{};
    own[0] = RGB{1, 2, 3};
    own[1] = RGB{184, 1, 0};
    own[2] = RGB{0, 0, 240};
    std::vector<uint8_t> pip(8, 0);
    for (int i = 0; i < 16384; i++) {
        pip.push_back(uint8_t(i % 3));
    }
    // The picture's own palette follows its 16384 texels as 768 bytes, and the texels are
    // translated through it to screen colours.
    pip.insert(pip.end(), reinterpret_cast<const uint8_t*>(own.data()),
               reinterpret_cast<const uint8_t*>(own.data()) + 768);
    dir.Write("water/lake.pip", pip);
    Mission({{"[Water]",
              {"WaterPalColor = 200 100 0", "WaterPalPower = 0.5", "FogColor = 0 0 250", "FogStartDist = 0",
               "FogAbsolDist = 47.974", "FogPower = 1"}}});
    Soft_SetWater("lake");
    // Colours 0 and 255 are set to black and white and take no part in the tint, while 1 and 254
    // do.
    EXPECT_EQ(BasePal.water[0], (RGB{0, 0, 0}));
    EXPECT_EQ(BasePal.water[255], (RGB{255, 255, 255}));
    EXPECT_EQ(BasePal.water[1], (RGB{150, 100, 50}));
    // Power 0.5 goes halfway to the water colour: (150, 0, 0) and (200, 100, 0) give (175, 50, 0).
    EXPECT_EQ(BasePal.water[30], (RGB{175, 50, 0}));
    EXPECT_EQ(BasePal.water[254], (RGB{150, 100, 50}));
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(WaterTexture[size_t(i)], (std::array<int, 3>{0, 37, 200})[size_t(i % 3)]) << i;
    }
    EXPECT_EQ(WaterTexture[16384 - 2], 200); // 16382 % 3 == 2
    // The fog colour (0, 0, 250) is not in the palette; its nearest is colour 200, (0, 0, 240),
    // and full fog turns colour 100 into that.
    EXPECT_EQ(WaterFogIndex, 200);
    EXPECT_EQ(FogCoderWater[249][100], 200);
    // All the texels are there but just 100 of the 768 palette bytes, so the length check has to
    // cover the palette too.
    dir.Write("water/cut.pip", std::vector<uint8_t>(8 + 16384 + 100, 1));
    EXPECT_NE(Fatal([] { Soft_SetWater("cut"); }).find("Error in"), std::string::npos);
}

TEST_F(SoftLoading, BeginLoadingByKindAndBuild) {
    struct Case {
        const SoftBuild* build;
        int kind;
        int palettes, massages;
        bool gcoder, hi2pal;
    };
    // Kind -1 does none of the work counted here, kind 1 builds the palette alone, and kind 0
    // builds the colour tables as well. Hi2Pal8 belongs to the MMX build, which also calls
    // massageNet three times against once.
    const Case cases[] = {
        {&SoftBuildMMX, -1, 0, 0, false, false},  {&SoftBuildMMX, 1, 1, 0, false, false},
        {&SoftBuildMMX, 0, 1, 3, true, true},     {&SoftBuildPlain, -1, 0, 0, false, false},
        {&SoftBuildPlain, 1, 1, 0, false, false}, {&SoftBuildPlain, 0, 1, 1, true, false},
    };
    for (const Case& c : cases) {
        Soft_InitRend(*c.build);
        g_palettesBuilt = g_massages = 0;
        // Spoils everything the loading may fill, so that results of the previous case cannot
        // satisfy this one.
        BasePal.main.fill(RGB{1, 1, 1});
        GCoderFastBuilt = 0;
        Hi2Pal8.fill(0);
        RendFuncs.BeginLoading(c.kind);
        const std::string what =
            std::string(c.build == &SoftBuildMMX ? "KuvMMX " : "Kuv ") + std::to_string(c.kind);
        EXPECT_EQ(g_palettesBuilt, c.palettes) << what;
        EXPECT_EQ(g_massages, c.massages) << what;
        EXPECT_EQ(BasePal.main == Ramp(), c.palettes == 1) << what;
        EXPECT_EQ(GCoderFastBuilt != 0, c.gcoder) << what;
        // colour 77 (77, 178, 27): its 15-bit cell's nearest colour is itself
        EXPECT_EQ(Hi2Pal8[(77 >> 3) * 1024 + (178 >> 3) * 32 + (27 >> 3)] == 77, c.hi2pal) << what;
    }
}

TEST_F(SoftLoading, LandReadyPreparesEachBuildsLandscape) {
    LandMap.fill(0);
    // four cells of one level-1 record, and one cell in block (1, 2)
    for (const auto& [x, y, h] : std::vector<std::array<int, 3>>{
             {20, 10, 40}, {21, 10, 80}, {20, 11, 0}, {21, 11, 0}, {37, 18, 200}}) {
        // A map cell takes two bytes, 1024 cells to a row, with the height in the first.
        LandMap[2 * (size_t(y) * 1024 + size_t(x))] = uint8_t(h);
    }
    LandBlockMax.fill(0);
    MapLevelCells.fill(0);
    Soft_InitRend(SoftBuildPlain);
    RendFuncs.LandReady();
    // A block is 16 x 16 cells, 64 blocks to a row: cells (20, 10) and (21, 10) fall in column 1
    // of row 0, whose maximum is 80, and cell (37, 18) in column 2 of row 1.
    EXPECT_EQ(LandBlockMax[0 * 64 + 1], 80);
    EXPECT_EQ(LandBlockMax[1 * 64 + 2], 200);
    EXPECT_EQ(MapLevelAt(1, 10, 5) & 0xFF, 0u) << "Kuv builds no map levels";
    EXPECT_EQ(g_massages, 1);
    LandBlockMax.fill(0);
    Soft_InitRend(SoftBuildMMX);
    RendFuncs.LandReady();
    // Record (10, 5) covers cells 20..21 by 10..11, and its low byte is their mean height: (40 +
    // 80 + 0 + 0) / 4 = 30.
    EXPECT_EQ(MapLevelAt(1, 10, 5) & 0xFF, 30u);
    EXPECT_EQ(LandBlockMax[0 * 64 + 1], 0) << "KuvMMX builds no block maxima";
    EXPECT_EQ(g_massages, 2);
}

// ---- graphics settings ----

TEST_F(SoftLoading, SettingKeysClampAndUnknownKeys) {
    struct Case {
        const char* key;
        const char* value;
        int result;
        int32_t SoftGraphicsSettings::*field;
        int32_t expected;
    };
    // Keys match in any letter case, and values are held to the field's range, even one too large
    // for 32 bits. Reading stops at the first character that is not a digit, so "2x" counts as 2.
    const Case cases[] = {
        {"landscapedetail", "9", 1, &SoftGraphicsSettings::LandscapeDetail, 5},
        {"ScreenSize", "-3", 1, &SoftGraphicsSettings::ScreenSize, 0},
        {"SCREENSIZE", "4", 1, &SoftGraphicsSettings::ScreenSize, 4},
        {"Brightness", "12", 1, &SoftGraphicsSettings::Brightness, 11},
        {"brightness", "-1", 1, &SoftGraphicsSettings::Brightness, 0},
        {"Clouds", "0", 1, &SoftGraphicsSettings::Clouds, 0},
        {"Water", "7", 1, &SoftGraphicsSettings::Water, 1},
        {"LandscapeDetail", "99999999999", 1, &SoftGraphicsSettings::LandscapeDetail, 5},
        {"LandscapeDetail", "2x", 1, &SoftGraphicsSettings::LandscapeDetail, 2},
    };
    for (const Case& c : cases) {
        Graphics_SetDefaultParams();
        EXPECT_EQ(Graphics_SetParam(c.key, c.value), c.result) << c.key;
        EXPECT_EQ(SoftGraphicsCfg.*c.field, c.expected) << c.key << " = " << c.value;
    }
    Graphics_SetDefaultParams();
    // "ScreenSizes" begins with a known key but must still be refused: the whole name has to
    // match.
    for (const char* key : {"Gamma", "LightAndShadows", "ScreenSizes", ""}) {
        EXPECT_EQ(Graphics_SetParam(key, "1"), 0) << key;
    }
    // Checked after the refused keys, so it also shows that they changed no setting.
    const std::array<int32_t, 5> defaults = {6, 4, 1, 1, 11};
    EXPECT_EQ(
        (std::array<int32_t, 5>{SoftGraphicsCfg.ScreenSize, SoftGraphicsCfg.LandscapeDetail,
                                SoftGraphicsCfg.Clouds, SoftGraphicsCfg.Water, SoftGraphicsCfg.Brightness}),
        defaults);
    SoftGraphicsCfg = SoftGraphicsSettings{3, 2, 0, 1, 7};
    // Rewinds the walk over the settings. Graphics_GetNextParam then hands out one pair a call in
    // field order, and returns 0 once they are used up and again if asked once more.
    Graphics_GetParamStart();
    std::string all;
    const char *k = nullptr, *v = nullptr;
    while (Graphics_GetNextParam(&k, &v)) {
        all += std::string(k) + "=" + v + ";";
    }
    EXPECT_EQ(all, "ScreenSize=3;LandscapeDetail=2;Clouds=0;Water=1;Brightness=7;");
    EXPECT_EQ(Graphics_GetNextParam(&k, &v), 0);
}

TEST_F(SoftLoading, DetailStepsAtTheLimitsAndTheSyncBeforeAModeSwitch) {
    Soft_InitRend(SoftBuildMMX);
    struct Case {
        int current, step, expected;
    };
    // A step that would leave 0..5 is dropped whole, not cut to the limit: 3 + 3 stays at 3, while
    // 2 + 3 reaches 5.
    for (const Case c : {Case{5, 1, 5}, Case{0, -1, 0}, Case{4, -2, 2}, Case{2, 3, 5}, Case{3, 3, 3}}) {
        LandDetail = c.current;
        // Out of range on purpose: the step must start from LandDetail and then overwrite the
        // configured value with the result.
        SoftGraphicsCfg.LandscapeDetail = 9;
        LandRenderer = nullptr;
        MMXLand = MMXDetail{};
        Graphics_StepLandscapeDetail(c.step);
        EXPECT_EQ(LandDetail, c.expected) << c.current << " " << c.step;
        EXPECT_EQ(SoftGraphicsCfg.LandscapeDetail, c.expected);
        EXPECT_EQ(LandRenderer, Soft_DrawLandMMX) << "the renderer is applied again even at a limit";
        EXPECT_EQ(MMXLand.w, MMXDetailTable[size_t(c.expected)].w);
        EXPECT_EQ(MMXLand.f, MMXDetailTable[size_t(c.expected)].f);
    }
    LandDetail = 4;
    SoftGraphicsCfg.LandscapeDetail = 2;
    // Here the configured value wins and LandDetail follows it, the reverse of a step.
    Graphics_SyncCfgWithCurrentBeforeVMode();
    EXPECT_EQ(LandDetail, 2);
    EXPECT_EQ(MMXLand.f, MMXDetailTable[2].f);
}

TEST_F(SoftLoading, ScreenSizeStepsBrightnessAndTheMenu) {
    ASSERT_EQ(InitScr(Index("VESA2_640x480")), Index("VESA2_640x480"));
    struct Case {
        int scale, step, expected;
    };
    // Only the sign of a step counts, and zero counts as up: 3 with -5 gives 2, and 3 with 0 gives
    // 4. The scale stays within 0..6.
    for (const Case c : {Case{6, 1, 6}, Case{0, -1, 0}, Case{3, -5, 2}, Case{3, 0, 4}, Case{5, 1, 6}}) {
        SetWinScale(c.scale);
        // a step that does nothing leaves even the configured size as it is
        SoftGraphicsCfg.ScreenSize = 99;
        Graphics_StepScreenSize(c.step);
        EXPECT_EQ(GetWinScale(), c.expected) << c.scale << " " << c.step;
        EXPECT_EQ(SoftGraphicsCfg.ScreenSize, c.expected == c.scale ? 99 : c.expected)
            << c.scale << " " << c.step;
        // Each scale adds a tenth of the screen to a base of four tenths, rounded down to a
        // multiple of 8: scale 2 gives 640 * 6 / 10 = 384.
        EXPECT_EQ(Scr.viewWidth, (640 * (4 + c.expected) / 10) & ~7);
    }
    // the sync after a mode switch takes the window to the configured size
    SoftGraphicsCfg.ScreenSize = 1;
    Graphics_SyncCfgWithCurrentAfterVMode();
    EXPECT_EQ(GetWinScale(), 1);

    const MenuItemOps& m = *Graphics_GetMenu()->ops;
    EXPECT_STREQ(m.GetTitle(), CP866("НАСТРОЙКА ИЗОБРАЖЕНИЯ"));
    ASSERT_EQ(m.GetNumItems(), 6);
    const char* names[] = {CP866("Размер экрана:"), CP866("Ландшафт:"), CP866("Облака:"),
                           CP866("Вода:"),          CP866("Яркость:"),  CP866("ВИДЕОРЕЖИМЫ...")};
    for (int i = 0; i < 6; i++) {
        EXPECT_STREQ(m.GetItemName(i), names[i]);
        EXPECT_EQ(m.GetItemInfo(i), i < 4 ? 0 : 2) << i;
    }
    EXPECT_EQ(m.Summary(), -1);
    // Builds the expected slider text: an end byte, n positions with the marker at one of them,
    // and the other end byte. A marker outside 0..n - 1 would simply not appear.
    auto slider = [](int at, int n) {
        std::string s(1, char(242));
        for (int i = 0; i < n; i++) {
            s += char(i == at ? 241 : 240);
        }
        return s + char(243);
    };
    // The scale is still 1 from the sync above, and its range 0..6 makes seven positions.
    EXPECT_EQ(std::string(m.GetItemValue(0)), slider(1, 7));
    // The menu shows the detail in force, so LandDetail is set here and not the configured value.
    LandDetail = 3;
    EXPECT_EQ(std::string(m.GetItemValue(1)), slider(3, 6));
    SoftGraphicsCfg.Clouds = 1;
    EXPECT_STREQ(m.GetItemValue(2), CP866("Да"));
    m.ChangeItemValue(2, 1);
    EXPECT_STREQ(m.GetItemValue(2), CP866("Нет"));
    SoftGraphicsCfg.Water = 1;
    m.ChangeItemValue(3, -1);
    EXPECT_EQ(std::string(m.GetItemValue(3)), slider(0, 2));
    EXPECT_STREQ(m.GetItemValue(5), "");
    m.ChangeItemValue(0, 1);
    EXPECT_EQ(GetWinScale(), 2);
    struct B {
        int from, step, to;
    };
    // Brightness stops at 0 and 11, which gives the slider its twelve positions.
    for (const B b : {B{11, 1, 11}, B{0, -1, 0}, B{5, 1, 6}, B{5, -1, 4}}) {
        SoftGraphicsCfg.Brightness = b.from;
        m.ChangeItemValue(4, b.step);
        EXPECT_EQ(SoftGraphicsCfg.Brightness, b.to) << b.from << " " << b.step;
        EXPECT_EQ(std::string(m.GetItemValue(4)), slider(b.to, 12));
    }
}
