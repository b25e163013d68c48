// Mission loading: the renderer slots a load calls and in which order, what a reload of the same
// mission keeps, the mission's lighting, gravity, pain, tide, fog and palette, the land maps, demo
// files, the static menu screen and the difficulty in force while the lines are filtered.
#include "tests/shell/shared/mission_fixture.h"

#include "base/files.h"
#include "base/timerwin.h"
#include "common/depthstep.h"
#include "common/random.h"
#include "menus/kit/menus.h"
#include "platform/sys/heapuse.h"
#include "render/2d/paleffects.h"
#include "render/2d/screen.h"
#include "render/2d/stretch.h"
#include "render/shared/coders.h"
#include "render/shared/landpal.h"
#include "render/shared/mispal.h"
#include "render/shared/raycast.h"
#include "render/sprites.h"
#include "shell/shared/gameloop.h"
#include "shell/shared/misdemo.h"
#include "shell/shared/misland.h"
#include "shell/shared/mission.h"
#include "world/core/camera.h"
#include "world/core/environ.h"
#include "world/core/land.h"
#include "world/core/light.h"
#include "world/core/objects.h"
#include "world/core/targeting.h"
#include "world/enemies/ai.h"
#include "world/hero/demo.h"
#include "world/hero/hero.h"
#include "world/statics/finish.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using Strings = std::vector<std::string>;

RGB At(const std::vector<uint8_t>& palette, int i) {
    // A palette is 256 colours of three bytes, red, green and blue, so colour 32 starts at byte
    // 96.
    return RGB{palette[size_t(i) * 3], palette[size_t(i) * 3 + 1], palette[size_t(i) * 3 + 2]};
}
// The palette at the end of a picture file.
std::vector<uint8_t> PaletteOf(const std::vector<uint8_t>& pip) {
    // 768 is 256 colours of three bytes. The picture must be at least that long, or the iterator
    // would point before its start.
    return std::vector<uint8_t>(pip.end() - 768, pip.end());
}

// Walks the list of live objects: ObjList holds indexes into ObjectsArray, and its first ObjCount
// places are in use.
int CountOfType(int type) {
    int n = 0;
    for (int i = 0; i < ObjCount; i++) {
        n += ObjectsArray[ObjList[i]].type == type ? 1 : 0;
    }
    return n;
}

class MissionLoading : public MissionTest {
  protected:
    void SetUp() override {
        MissionTest::SetUp();
        // the menus in between: no mission counts as loaded last
        GameState = GS_MENUS;
        StaticScreenLoading();
        // The static screen makes slot calls of its own; clearing them lets a test compare the
        // whole record with what its own load called.
        SlotCalls().clear();
    }
};

TEST_F(MissionLoading, SlotsOfALoadAReloadAStaticScreenAndAnUnloadInOrder) {
    ASSERT_EQ(Load(GS_CAMPAIGN, "Sng01"), "");
    // The number after BeginLoading tells the kind of load: 0 for another mission than the last, 1
    // for the same one again, and -1 for the static screen.
    EXPECT_EQ(SlotCalls(), (Strings{"DataUnloading", "BeginLoading 0", "SetSky Day", "SetWater Sea",
                                    "LandReady", "StaticLightReady", "EndLoading"}));
    SlotCalls().clear();
    // Unloading makes one call and does not forget the mission's name, so the next load of Sng01
    // still counts as the same mission.
    GamePlayUnloading();
    EXPECT_EQ(SlotCalls(), Strings{"DataUnloading"});
    SlotCalls().clear();
    ASSERT_EQ(Load(GS_CAMPAIGN, "Sng01"), "");
    // Stops the test before the second entry is read if the record is shorter than that.
    ASSERT_GE(SlotCalls().size(), 2u);
    EXPECT_EQ(SlotCalls()[1], "BeginLoading 1") << "the same mission again";
    SlotCalls().clear();
    ASSERT_EQ(Load(GS_BATTLE, "Btl02"), "");
    EXPECT_EQ(SlotCalls(), (Strings{"DataUnloading", "BeginLoading 0", "SetSky Dusk", "LandReady",
                                    "StaticLightReady", "EndLoading"}))
        << "a mission without water never reaches the water slot";
    GamePlayUnloading();
    SlotCalls().clear();
    GameState = GS_MENUS;
    EXPECT_EQ(StaticScreenLoading(), 1);
    EXPECT_EQ(SlotCalls(), (Strings{"DataUnloading", "BeginLoading -1", "EndLoading"}));
}

// A mission left during a pain flash: the briefing and the loading screens that come before the
// next mission's first frame are presented under the frames' tint, so leaving ends it.
TEST_F(MissionLoading, LeavingAMissionEndsItsFlashes) {
    ASSERT_EQ(Load(GS_CAMPAIGN, "Sng01"), "");
    // The flashes take their time from pTicks. Pointing it at TickCounter and setting that to 500
    // leaves the clock in the test's hands.
    pTicks = &TickCounter;
    TickCounter = 500;
    RegisterPalette_Pain(30);
    RegisterPalette_Bonus(1);
    RegisterPalette(0, 0, 0);
    // Shows that there is a tint to end; without it, the zero after unloading would prove nothing.
    ASSERT_GT(ScreenBlend.a, 0);
    GamePlayUnloading();
    EXPECT_EQ(ScreenBlend.a, 0);
    EXPECT_EQ(PalFlash.pain + PalFlash.bonus1, 0);
}

// The static screen's colours 32..47 stay the accelerated sprites' colours 224..239 while a
// mission replaces the camouflage colours with its own.
TEST_F(MissionLoading, TheStaticScreensMenuColoursOutliveTheMenus) {
    GameState = GS_MENUS;
    ASSERT_EQ(StaticScreenLoading(), 1);
    std::array<uint8_t, 768> palette{};
    // The palette follows the 8 header bytes and the 320 x 200 = 64000 pixels, so it starts at
    // byte 64008.
    ReadDataFromFile("Static.pip", palette.data(), 8 + 64000, int32_t(palette.size()));
    ASSERT_EQ(Load(GS_CAMPAIGN, "Sng01"), "");
    bool camouflageDiffers = false;
    for (size_t i = 0; i < 16; i++) {
        const RGB& c = StaticScreenMenuColours[i];
        EXPECT_EQ(c.R, palette[(32 + i) * 3]) << "colour " << i;
        EXPECT_EQ(c.G, palette[(32 + i) * 3 + 1]) << "colour " << i;
        EXPECT_EQ(c.B, palette[(32 + i) * 3 + 2]) << "colour " << i;
        // One differing colour is enough. Without this check the test would also pass if the
        // mission left both sets of colours as the static screen had them.
        camouflageDiffers |= CamouflageColors[i].R != c.R || CamouflageColors[i].G != c.G;
    }
    EXPECT_TRUE(camouflageDiffers) << "the mission's camouflage is its own";
}

// The demos after the titles load their missions before the menus ever were: the sprites' and meshes'
// colours 224..239 are the static screen's colours there as well, not black.
TEST_F(MissionLoading, AMissionBeforeTheMenusTakesTheMenuColoursToo) {
    // SetUp has already loaded the static screen, which fills these colours. Clearing them puts
    // the test where a start without the menus would be, so the colours below can only come from
    // the mission's load.
    StaticScreenMenuColours = {};
    std::array<uint8_t, 768> palette{};
    ReadDataFromFile("Static.pip", palette.data(), 8 + 64000, int32_t(palette.size()));
    ASSERT_EQ(Load(GS_BATTLE, "Btl01"), "");
    for (size_t i = 0; i < 16; i++) {
        const RGB& c = StaticScreenMenuColours[i];
        EXPECT_EQ(
            (std::array<int, 3>{c.R, c.G, c.B}),
            (std::array<int, 3>{palette[(32 + i) * 3], palette[(32 + i) * 3 + 1], palette[(32 + i) * 3 + 2]}))
            << "colour " << i;
    }
}

// The finish's magma streams hold looping sounds that follow the module's records: unloading the
// mission lets go of them, so that the next mission starts its streams afresh.
TEST_F(MissionLoading, UnloadingStopsTheMagmaStreams) {
    ASSERT_EQ(Load(GS_CAMPAIGN, "Sng01"), "");
    // Set by hand in place of running streams. Each stream gets a sound number from 1 up, so that
    // a 0 after unloading means the stream was let go of.
    MagmaStarted = 1;
    for (size_t i = 0; i < MagmaStreams.size(); i++) {
        MagmaStreams[i].sound = int32_t(i + 1);
    }
    GamePlayUnloading();
    EXPECT_EQ(MagmaStarted, 0);
    for (size_t i = 0; i < MagmaStreams.size(); i++) {
        EXPECT_EQ(MagmaStreams[i].sound, 0) << "stream " << i;
    }
}

TEST_F(MissionLoading, TheSameMissionKeepsItsCodersAndTileAndTheMenusInBetweenRebuildThem) {
    ASSERT_EQ(Load(GS_CAMPAIGN, "Sng01"), "");
    // These values are what a fresh build gives. They are checked before they are overwritten, so
    // that a later match means "built again".
    ASSERT_EQ(TrSpCoder[0][5], 5) << "row 0 of the translucent-sprite coder is the identity";
    ASSERT_EQ(UniformCoder[65], 208);
    const uint8_t tile0 = MisTile[0];
    const uint8_t light = LtCoder[63][100];
    // Each table gets a value a rebuild would replace. Flipping all bits with 0xFF gives a value
    // that differs from the original whatever that was.
    TrSpCoder[0][5] = 77;
    UniformCoder[65] = 3;
    MisTile[0] = uint8_t(tile0 ^ 0xFF);
    LtCoder[63][100] = uint8_t(light ^ 0xFF);
    ASSERT_EQ(Load(GS_CAMPAIGN, "Sng01"), "");
    EXPECT_EQ(SameMissionLoading(), 1);
    EXPECT_EQ(TrSpCoder[0][5], 77) << "coders are not rebuilt for the same mission";
    EXPECT_EQ(LtCoder[63][100], uint8_t(light ^ 0xFF));
    EXPECT_EQ(UniformCoder[65], 3);
    EXPECT_EQ(MisTile[0], uint8_t(tile0 ^ 0xFF)) << "nor is the tile";
    GamePlayUnloading();
    GameState = GS_MENUS;
    // Loading the static screen makes it the last thing loaded, so the same name afterwards counts
    // as a new mission and the coders and the tile are built afresh.
    StaticScreenLoading();
    ASSERT_EQ(Load(GS_CAMPAIGN, "Sng01"), "");
    EXPECT_EQ(SameMissionLoading(), 0);
    EXPECT_EQ(TrSpCoder[0][5], 5);
    EXPECT_EQ(LtCoder[63][100], light);
    EXPECT_EQ(UniformCoder[65], 208);
    EXPECT_EQ(MisTile[0], tile0);
}

TEST_F(MissionLoading, LightingByPaletteKind) {
    struct Case {
        int kind;
        int ambient, shadow; // kind 0; shadow < 0: the key is left out
        std::vector<int> sunAngle;
        float wantShadow, wantSun, wantMax, wantFlat;
        int wantAngle;
    };
    const Case cases[] = {
        {0, 15, 50, {30}, 0.5f, 1.0f, 1.0f, 1.0f, 15},    // 15 counts as 100: Shadow is read
        {0, 50, -1, {30}, 0.5f, 1.0f, 1.0f, 0.5f, 15},    // 50: no Shadow look-up
        {0, 100, 10, {30}, 0.8f, 1.0f, 1.0f, 1.0f, 15},   // Shadow outside 20..99 counts as 80
        {0, 101, 99, {30}, 0.99f, 1.0f, 1.0f, 1.0f, 15},  // 101 counts as 100
        {0, 20, -1, {30}, 0.2f, 1.0f, 1.0f, 0.2f, 15},    // 20 is the least ambient light
        {0, 19, 20, {30}, 0.2f, 1.0f, 1.0f, 1.0f, 15},    // 19 counts as 100; Shadow 20 is kept
        {1, 0, 0, {30, 10}, 0.4f, 0.9f, 1.1f, -1.0f, 30}, // the second value is not greater
        {2, 0, 0, {25}, 0.4f, 0.9f, 1.1f, -1.0f, 25},
    };
    for (const Case& c : cases) {
        // The number of names in Colors chooses the palette kind here: the base mission gives kind
        // 0, two names give kind 1, and three give kind 2.
        MkMission m = BaseMission("Light");
        if (c.kind == 1) {
            m.colors = {"land\\IsleC", "x"};
        } else if (c.kind == 2) {
            m.colors = {"Volcano", "Lava", "40"};
        }
        m.ambient = c.ambient;
        m.shadow = c.shadow;
        if (c.shadow < 0) {
            // A key that is looked up but missing ends the load with a report, so an empty report
            // here shows that Shadow was not looked up.
            m.omit = {"Shadow"};
        }
        m.sunAngle = c.sunAngle;
        ASSERT_EQ(LoadWritten(m), "") << "kind " << c.kind << " ambient " << c.ambient;
        EXPECT_EQ(MisPaletteKind, c.kind);
        // In kind 0 an ambient light from 20 to 99 gives both values: 50 makes shadow and flat
        // 0.5. Outside that range it counts as 100, flat is 1 and Shadow decides: ambient 15 with
        // Shadow 50 gives 0.5 and 1.
        EXPECT_FLOAT_EQ(MisLight.shadow, c.wantShadow) << "ambient " << c.ambient;
        EXPECT_FLOAT_EQ(MisLight.sun, c.wantSun);
        EXPECT_FLOAT_EQ(MisLight.max, c.wantMax);
        EXPECT_FLOAT_EQ(MisLight.flat, c.wantFlat) << "ambient " << c.ambient;
        // Kind 0 takes 15 whatever the mission says, as its cases give 30. The other kinds take
        // the mission's first value when there is no second one greater than it.
        EXPECT_EQ(MisLight.elevation, c.wantAngle);
    }
}

TEST_F(MissionLoading, ASunAngleRangeIsADrawOfTheGamesGenerator) {
    MkMission m = BaseMission("Sun");
    m.colors = {"land\\IsleC", "x"};
    m.sunAngle = {10, 30};
    const uint32_t seed = 4242;
    SetRandomSeed(seed);
    // The range includes both ends: 30 - 10 + 1 = 21 values, from 10 to 30. The seed is set again
    // afterwards, so the expected angle is right only if the load makes no other draw before this
    // one.
    const int want = 10 + Random() % 21;
    SetRandomSeed(seed);
    ASSERT_EQ(LoadWritten(m), "");
    EXPECT_EQ(MisLight.elevation, want);
}

TEST_F(MissionLoading, GravityIsClampedAndGivesTheFall) {
    // 194400 (2.9663 written as "2.96631") falls exactly 300 a tick: the divisions leave nothing over
    const std::pair<double, int32_t> cases[] = {
        {1, 131072}, {60, 3276800}, {9.8, 642252}, {-3, 131072}, {2.96630859375, 194400}};
    for (const auto& [gravity, g] : cases) {
        MkMission m = BaseMission("Grav");
        m.gravity = gravity;
        ASSERT_EQ(LoadWritten(m), "");
        // In 16.16 the gravity is held between 2 and 50: 1 and -3 become 131072, which is 2 x
        // 65536, and 60 becomes 3276800. Within the range the fraction is cut off, so 9.8 gives
        // 642252.
        EXPECT_EQ(MisGravity, g) << "gravity " << gravity;
        // The multiplication comes before the division to keep the fraction as long as possible:
        // 100 x 194400 / 64800 is exactly 300, while 642252 gives 991 after truncation.
        EXPECT_EQ(MissionGravity, 100 * g / 64800) << "the fall a tick squared, gravity " << gravity;
    }
}

TEST_F(MissionLoading, WaterPainByDifficultyAndItsKind) {
    struct Case {
        int value;
        const char* type;
        int skill;
        int wantPain, wantType;
    };
    // Difficulty 0 halves the value, 1 keeps it and 2 doubles it: 3 gives 1 at difficulty 0, as
    // the half is cut off, and 6 at difficulty 2. The kind may be a name in either case or its
    // number. A value of 0 or less gives no pain, and its kind "x" brings no report.
    const Case cases[] = {
        {1, "Acid", 0, 1, PAIN_ACID}, // 1 counts as 2, halved
        {1, "Acid", 1, 2, PAIN_ACID}, {3, "lava", 2, 6, PAIN_LAVA}, {3, "2", 0, 1, PAIN_LAVA},
        {1, "1", 2, 4, PAIN_ACID},    {-4, "x", 1, 0, PAIN_NONE},   {0, "x", 2, 0, PAIN_NONE},
    };
    for (const Case& c : cases) {
        MkMission m = BaseMission("Pain");
        // A mission without water reads no water keys, so the pain would never be looked at
        // without a picture here.
        m.waterImage = "Sea";
        m.painValue = c.value;
        m.painType = c.type;
        SkillLevel = c.skill;
        ASSERT_EQ(LoadWritten(m), "") << "pain " << c.value << " skill " << c.skill;
        EXPECT_EQ(MissionWaterPain, c.wantPain) << "pain " << c.value << " skill " << c.skill;
        EXPECT_EQ(MissionWaterPainKind, c.wantType) << "pain " << c.value << " type " << c.type;
    }
}

TEST_F(MissionLoading, TheChosenDifficultyFiltersTheLinesOfTheFirstMissionAfterAChange) {
    AI_SetParams(1, 0);
    MkMission m = BaseMission("Skill");
    // The third text has a place for each difficulty: "+--" keeps the object at difficulty 0 and
    // "--+" at difficulty 2. The two objects therefore take turns as the level changes.
    m.objects.push_back(Mk_ObjLine("Bld_B", "-", "+--", 0, 0, "NONE", "NONE", 520, 480, 0));
    m.objects.push_back(Mk_ObjLine("Bld_C", "-", "--+", 0, 0, "NONE", "NONE", 530, 480, 0));
    SkillLevel = 0;
    ASSERT_EQ(LoadWritten(m), "");
    EXPECT_EQ(GetActiveSkillLevel(), 0);
    EXPECT_EQ(CountOfType(GetObjTypeByName("Bld_B")), 1) << "kept at difficulty 0";
    EXPECT_EQ(CountOfType(GetObjTypeByName("Bld_C")), 0);
    SkillLevel = 2;
    ASSERT_EQ(LoadWritten(m), "");
    EXPECT_EQ(CountOfType(GetObjTypeByName("Bld_B")), 0);
    EXPECT_EQ(CountOfType(GetObjTypeByName("Bld_C")), 1) << "kept at difficulty 2";
    SkillLevel = 0;
    ASSERT_EQ(LoadWritten(m, GS_BATTLE), "");
    // SkillLevel is 0 at this point, so both this level and the object kept below show that a
    // battle does not follow the player's choice.
    EXPECT_EQ(GetActiveSkillLevel(), 2) << "battles are fought at difficulty 2";
    EXPECT_EQ(CountOfType(GetObjTypeByName("Bld_C")), 1);
}

TEST_F(MissionLoading, LandAndWaterKinds) {
    // The spellings vary on purpose: "ice", "Sand" and "LAVA" must all be found, so the comparison
    // ignores case.
    const std::tuple<const char*, const char*, int, int> cases[] = {
        {"ice", "swamp", LANDTYPE_ICE, WATERTYPE_SWAMP},
        {"Sand", "LAVA", LANDTYPE_SAND, WATERTYPE_LAVA},
        {"Ground", "Water", LANDTYPE_GROUND, WATERTYPE_WATER},
    };
    for (const auto& [land, water, wantLand, wantWater] : cases) {
        MkMission m = BaseMission("Kinds");
        m.landType = land;
        m.waterImage = "Sea";
        m.waterType = water;
        ASSERT_EQ(LoadWritten(m), "");
        EXPECT_EQ(MissionLandType, wantLand) << land;
        EXPECT_EQ(MissionWaterType, wantWater) << water;
    }
}

TEST_F(MissionLoading, BadValuesEndTheLoadWithTheirMessages) {
    struct Case {
        void (*edit)(MkMission&);
        const char* report;
    };
    // The water cases set a picture first, since their keys are read only for a mission with
    // water. A colour needs three numbers from 0 to 255, so both "10 20" and "10 20 256" are
    // refused.
    const Case cases[] = {
        {[](MkMission& m) {
             m.colors = {"a", "b", "c", "d"};
         },
         "Mis: 'Colors' syntax error"},
        {[](MkMission& m) { m.iconsColor = "Blue"; }, "Mis: Wrong IconsColor"},
        {[](MkMission& m) { m.landType = "Mud"; }, "Mis: Wrong LandType"},
        {[](MkMission& m) {
             m.waterImage = "Sea";
             m.waterType = "Oil";
         },
         "Mis: Wrong WaterType"},
        {[](MkMission& m) {
             m.waterImage = "Sea";
             m.painValue = 5;
             m.painType = "3";
         },
         "Mis: Wrong PainType"},
        {[](MkMission& m) {
             m.waterImage = "Sea";
             m.fogColor = "10 20";
         },
         "Wrong RGB"},
        {[](MkMission& m) {
             m.waterImage = "Sea";
             m.fogColor = "10 20 256";
         },
         "Wrong RGB"},
        {[](MkMission& m) {
             m.colors = {"Black", "Lava", "40"};
         },
         "CM: Empty pal"},
        {[](MkMission& m) { m.omit = {"Gravity"}; },
         "List: Can't find elem Gravity in section [Physics] in missions\\Bad.mis"},
    };
    std::filesystem::create_directories("palette");
    // 768 zero bytes make a palette of 256 black entries, which has no key colour to build the
    // land from. The temporary string lives to the end of this statement, long enough for the
    // write.
    std::ofstream("palette/Black.pal", std::ios::binary).write(std::string(768, '\0').data(), 768);
    for (const Case& c : cases) {
        MkMission m = BaseMission("Bad");
        c.edit(m);
        EXPECT_EQ(LoadWritten(m), c.report);
    }
    // The directory lies in the test's working directory; it is removed so that no later load
    // finds this palette.
    std::filesystem::remove_all("palette");
}

TEST_F(MissionLoading, TideFromTheDepthsAndTimes) {
    struct Case {
        double d1, d2, t1, t2, t12, t21;
        int state;
        int32_t level, low, high, waitLow, waitHigh, counter, rise, fall;
    };
    // One mission unit is 0.24 x 65536 rounded to 15729, and a depth is a multiple of that: 10
    // units are 157290 and 11 are 173019. Rounding after multiplying would give 157286 instead.
    const int32_t l10 = 157290; // 10 mission units: 10 x 0.24 in 16.16
    const int32_t l11 = 173019;
    const int32_t l20 = 314580;
    // a step is the difference x 65536 / (seconds x 36 x 65536), at least 50 and at most the difference
    auto step = [](int64_t d, double seconds) { return int32_t(d * 65536 / int64_t(seconds * 2359296)); };
    // A second is 36 ticks, so waits of 2 and 3 seconds are 72 and 108. Rising 157290 in 20
    // seconds takes 720 ticks of 218, the fraction cut off. The tide starts at Depth1, whichever
    // end that is, and the counter starts with that end's wait: with depths 20 and 10 it starts
    // high, Depth1's 3.5 seconds become the high wait of 126 ticks, and the first passage time
    // gives the fall.
    const Case cases[] = {
        {10, 10, 5, 5, 5, 5, TIDE_STILL, l10, 0, 0, 0, 0, 0, 0, 0},
        {10, -5, 5, 5, 5, 5, TIDE_STILL, l10, 0, 0, 0, 0, 0, 0, 0}, // Depth2 not above 0: no tide
        {10, 20, 2, 3, 20, 30, TIDE_WAIT_LOW, l10, l10, l20, 72, 108, 72, step(l20 - l10, 20),
         step(l20 - l10, 30)},
        {20, 10, 3.5, 2, 20, 30, TIDE_WAIT_HIGH, l20, l10, l20, 72, 126, 126, step(l20 - l10, 30),
         step(l20 - l10, 20)},
        {10, 11, 1, 1, 1000, 0, TIDE_WAIT_LOW, l10, l10, l11, 36, 36, 36, 50,
         l11 - l10}, // slow; no time: a tick
        // waits below 0 are 0; a passage time that truncates to 0 ticks takes one tick
        {10, 11, -5, -1, 2, 1e-7, TIDE_WAIT_LOW, l10, l10, l11, 0, 0, 0, step(l11 - l10, 2), l11 - l10},
        // a step is at most the difference; a negative time gives the slowest step
        {10, 11, 1, 1, 1e-6, -3, TIDE_WAIT_LOW, l10, l10, l11, 36, 36, 36, l11 - l10, 50},
    };
    for (const Case& c : cases) {
        MkMission m = BaseMission("Tide");
        m.waterImage = "Sea";
        m.depth1 = c.d1;
        m.depth2 = c.d2;
        m.timeDepth1 = c.t1;
        m.timeDepth2 = c.t2;
        m.timeDepth1to2 = c.t12;
        m.timeDepth2to1 = c.t21;
        ASSERT_EQ(LoadWritten(m), "") << c.d1 << " " << c.d2;
        const std::string at = "case " + std::to_string(&c - cases);
        EXPECT_EQ(Tide.state, c.state) << at;
        EXPECT_EQ(Tide.level, c.level) << at;
        // Divides the level back into whole mission units: 157290 gives 10. The 64 bits are needed
        // because level x 65536 does not fit in 32.
        EXPECT_EQ(Tide.levelIndex, int32_t((int64_t(c.level) * 65536 / 15729) >> 16)) << at;
        EXPECT_EQ(MissionWaterMoves(), c.state != TIDE_STILL ? 1 : 0) << at;
        // A still tide is judged by its level and state alone; the zeros given for it in the table
        // are not compared.
        if (c.state == TIDE_STILL) {
            continue;
        }
        EXPECT_EQ(Tide.low, c.low) << at;
        EXPECT_EQ(Tide.high, c.high) << at;
        EXPECT_EQ(Tide.waitLow, c.waitLow) << at;
        EXPECT_EQ(Tide.waitHigh, c.waitHigh) << at;
        EXPECT_EQ(Tide.waitCounter, c.counter) << at;
        EXPECT_EQ(Tide.riseStep, c.rise) << at;
        EXPECT_EQ(Tide.fallStep, c.fall) << at;
    }
}

TEST_F(MissionLoading, NoWaterAndDepthsBeyondTheLevelRange) {
    MkMission m = BaseMission("Dry");
    m.waterImage = "none";
    // Leaving the keys out makes a look-up end in a report, so the empty report proves that none
    // was read.
    m.omit = {"Depth1", "Depth2", "WaterType"};
    ASSERT_EQ(LoadWritten(m), "") << "a mission without water reads no water key";
    // Read as a signed 16.16 number this is -1000, far below the depths the other cases use.
    EXPECT_EQ(Tide.level, int32_t(0xFC180000u));
    EXPECT_EQ(Tide.state, TIDE_STILL);
    EXPECT_EQ(MissionWaterMoves(), 0);
    for (const std::string& call : SlotCalls()) {
        // Searching backwards from position 0 can match only at the start, so npos means that the
        // call does not begin with SetWater.
        EXPECT_EQ(call.rfind("SetWater", 0), std::string::npos);
    }
    m = BaseMission("Deep");
    m.waterImage = "Sea";
    // 1e12 units would not fit in 32 bits after the conversion. Held to 32767 first, the level is
    // 32767 x 15729 = 515392143, which does.
    m.depth1 = 1e12;
    m.depth2 = -1e12;
    ASSERT_EQ(LoadWritten(m), "");
    EXPECT_EQ(Tide.level, 32767 * 15729) << "the depth is clamped to 32767 units before the conversion";
    EXPECT_EQ(Tide.levelIndex, 32767);
}

TEST_F(MissionLoading, FogRecordsAndSkySpeed) {
    MkMission m = BaseMission("Fog");
    m.fogStart = 480; // at or beyond the farthest depth (479.7 units): no fog
    m.skySpeed = 9;
    m.waterImage = "Sea";
    m.waterFogStart = 0;
    m.waterFogEnd = 60;
    ASSERT_EQ(LoadWritten(m), "");
    // A first row after the last one is an empty range, which is how a fog that never begins is
    // recorded.
    EXPECT_EQ(MisFog[FOG_AIR].first, 250);
    EXPECT_EQ(MisFog[FOG_AIR].last, 249);
    EXPECT_EQ(MisFog[FOG_AIR].endDepth, 31440280);
    // Two limits are kept: in 16.16, endDepth is about 479.7 units and clipDepth is 310. The
    // renderer stops at the nearer one, while sight goes by the farther.
    EXPECT_EQ(MisFog[FOG_AIR].clipDepth, 20316160);
    // The speed is held between 0 and 5: 9 becomes 5 here, and -2 becomes 0 in the second mission.
    EXPECT_EQ(MisSkySpeed, 5);
    const FogRecord& water = MisFog[FOG_WATER];
    EXPECT_EQ(water.first, 0) << "a fog from depth 0 is seen from the first row";
    // the last row not yet fully fogged lies just short of 60 units
    ASSERT_GT(water.last, 0);
    // The exact row depends on the depth table, so it is bracketed: it lies nearer than 60 units,
    // and two rows further on at least 99 % of that is reached.
    EXPECT_LT(DepthStep[size_t(water.last)], 60 << 16);
    EXPECT_GE(DepthStep[size_t(water.last) + 2], int32_t(60 * 0.99 * 65536));
    EXPECT_EQ(water.endDepth, DepthStep[size_t(water.last)]);
    EXPECT_EQ(water.clipDepth, water.endDepth);
    // the armies see in air and in water as far as each fog lets anything show, and never across
    EXPECT_EQ(VisibilityTable, (std::array<int32_t, 4>{31440280, 22, 22, water.endDepth}));
    m.skySpeed = -2;
    // The fog now begins at 100 units and ends at 450, beyond the renderer's limit, so endDepth
    // and clipDepth must differ and the sight table must follow endDepth.
    m.fogStart = 100;
    m.fogEnd = 450;
    ASSERT_EQ(LoadWritten(m), "");
    EXPECT_EQ(MisSkySpeed, 0);
    EXPECT_GT(MisFog[FOG_AIR].endDepth, FOG_CLIP_MAX);
    EXPECT_EQ(MisFog[FOG_AIR].clipDepth, FOG_CLIP_MAX);
    EXPECT_EQ(VisibilityTable[0], MisFog[FOG_AIR].endDepth) << "not the renderer's clipped depth";
    EXPECT_LT(VisibilityTable[0], 450 << 16);
    EXPECT_GE(VisibilityTable[0], int32_t(450 * 0.97 * 65536));
}

TEST_F(MissionLoading, ReservedPaletteEntriesAndTheColourTables) {
    ASSERT_EQ(Load(GS_CAMPAIGN, "Sng01"), "");
    const std::vector<uint8_t> sky = PaletteOf(Mk_SkyPicture(1, {40, 90, 200}, {170, 200, 235}));
    // The fixed places checked here are 0 for black, 1 to 16 for the sky, 17 to 24 for the fire,
    // 208 and 209 for red and green, 224 to 254 for the greys and 255 for white.
    EXPECT_EQ(MisPalette[0], (RGB{0, 0, 0}));
    for (int i = 1; i <= 16; i++) {
        EXPECT_EQ(MisPalette[size_t(i)], At(sky, i)) << "sky colour " << i;
    }
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(MisPalette[size_t(17 + i)], FireRampColors[size_t(i)]) << "fire " << i;
    }
    EXPECT_EQ(MisPalette[208], (RGB{255, 0, 0}));
    EXPECT_EQ(MisPalette[209], (RGB{0, 255, 0}));
    for (int i = 0; i <= 30; i++) {
        // Adding 15, half of the divisor, rounds to the nearest grey: step 1 is 8.5 and gives 9,
        // and step 30 gives 255.
        const uint8_t g = uint8_t((255 * i + 15) / 30);
        EXPECT_EQ(MisPalette[size_t(224 + i)], (RGB{g, g, g})) << "grey " << i;
    }
    EXPECT_EQ(MisPalette[255], (RGB{255, 255, 255}));
    for (const RGB& c : MisPalette) {
        EXPECT_FALSE(c == (RGB{255, 0, 255})) << "a water palette entry no pixel uses stays out";
    }
    EXPECT_EQ(UniformCoder[0], 0);
    EXPECT_EQ(UniformCoder[65], 208);
    EXPECT_EQ(UniformCoder[66], 209);
    for (int i = 0; i < 8; i++) {
        // The coder's last eight values, 248 to 255, lead to the fire colours at 17 to 24, so the
        // ramp must keep its place and order in the palette.
        EXPECT_EQ(UniformCoder[size_t(248 + i)], 17 + i);
    }
    // Compared by colour and not by entry, because the two tables may reach black through
    // different entries.
    EXPECT_EQ(MisPalette[UniformCoder[1]], MisPalette[UniformInfoCoder[1]]) << "both tables map black alike";
    EXPECT_EQ(NetPlayerCoder[0], 208) << "pure red";
    EXPECT_EQ(NetPlayerCoder[1], 209) << "pure green";
    // in a network game the sixteen player colours are fixed instead
    BuildPalette_Prepare(1, nullptr);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(MisPalette[size_t(208 + i)], NetPlayerColors[size_t(i)]) << "player " << i;
        EXPECT_EQ(GetAddrOfPalUsageTbl()[208 + i], 1);
    }
    EXPECT_EQ(GetAddrOfPalUsageTbl()[5], 0) << "without a sky entries 1..16 are free";
    // the mission palette of a network connection holds them, whatever its pictures bring
    const auto run = [](std::initializer_list<const char*> names) {
        for (const char* name : names) {
            for (const MissionLoadStep& step : MissionLoadSteps()) {
                if (std::strcmp(step.name, name) == 0) {
                    step.Run();
                }
            }
        }
    };
    GamePlayUnloading(); // as leaving the state does
    GameState = GS_CAMPAIGN;
    ASSERT_TRUE(SetMissionFileName("Sng01"));
    // Stops once the mission's values are read and before its palette is made, so that only the
    // palette is built in the network state.
    run({"prepare", "mission file", "mission values"});
    GameState = GS_NETCONNECT;
    BuildMissionPalette();
    // The state goes back before the closing steps, so the load that was begun as a campaign
    // mission is also ended as one.
    GameState = GS_CAMPAIGN;
    run({"end of phase", "close"});
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(MisPalette[size_t(208 + i)], NetPlayerColors[size_t(i)]) << "network player " << i;
    }
    EXPECT_EQ(MisPalette[3], At(sky, 3)) << "and the sky's colours";
}

TEST_F(MissionLoading, ThePaletteFileGivesTheLandItsKeyColoursBetweenBlackEntries) {
    // entries 0..9 black, 40 colours, then black again: the land ramp is made of exactly those 40
    std::vector<std::array<uint8_t, 3>> keys;
    std::vector<RGB> want;
    for (int i = 0; i < 40; i++) {
        // The colours run from (20, 200, 60) to (215, 44, 153). Red is never below 20, so no key
        // is black and ends the run of keys early.
        keys.push_back({uint8_t(20 + 5 * i), uint8_t(200 - 4 * i), uint8_t(60 + (i * 37) % 150)});
        want.push_back(RGB{keys.back()[0], keys.back()[1], keys.back()[2]});
    }
    std::vector<uint8_t> file = Mk_PaletteFile(10, keys);
    // Byte 180 is the red of entry 60. The keys fill entries 10 to 49 and entry 50 is black, so
    // this colour comes after the end and must not reach the ramp.
    file[3 * 60] = 99; // a colour after the black entry is not a key
    std::filesystem::create_directories("palette");
    std::ofstream("palette/Keys.pal", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), 768);
    MkMission m = BaseMission("Keys");
    m.colors = {"Keys", "Lava", "40"};
    m.lightShadow = 40;
    ASSERT_EQ(LoadWritten(m), "");
    std::array<RGB, 256> ramp;
    // The expected ramp is the 40 keys alone, stretched over 256 entries. A missing or an extra
    // key would shift the entries after it.
    ExpandColorLine(want.data(), 40, ramp.data(), 256);
    const RGB* land = CMap_GetAddrOfOrigLandPal();
    for (int i = 0; i < 256; i++) {
        EXPECT_EQ(land[i], ramp[size_t(i)]) << "ramp entry " << i;
    }
    std::filesystem::remove_all("palette");
}

TEST_F(MissionLoading, CamouflageIsShadedByTheMissionsLight) {
    // Btl01: uniform ambient 0.7 (a float), so the camouflage colours are scaled by (0.7 + 1) / 2
    ASSERT_EQ(Load(GS_BATTLE, "Btl01"), "");
    const std::vector<uint8_t> camo = PaletteOf(Mk_CamouflagePicture({30, 60, 20}, {120, 140, 70}));
    for (int i = 0; i < 16; i++) {
        const RGB c = At(camo, 16 + i);
        // 0.7 is first rounded to a float and then widened, as the mission's light is kept as a
        // float; plain double arithmetic could round a colour the other way. The factor is about
        // 0.85, so a component of 120 becomes 102.
        const double factor = (double(float(70 * 0.01)) + 1.0) * 0.5;
        const auto f = [&](uint8_t v) { return uint8_t(int(v * factor + 0.5)); };
        EXPECT_EQ(CamouflageColors[size_t(i)], (RGB{f(c.R), f(c.G), f(c.B)})) << "camouflage " << i;
    }
}

TEST_F(MissionLoading, LandMapsOfTheMission) {
    ASSERT_EQ(Load(GS_CAMPAIGN, "Sng01"), "");
    // the maps as the sample set stores them
    std::vector<uint8_t> heights(LAND_CELLS), colours(LAND_CELLS);
    // The maps are stored row by row after an 8-byte header, so cell (x, y) is at y x 1024 + x of
    // what is read here.
    ReadDataFromFile("land\\Isle.pip", heights.data(), 8, LAND_CELLS);
    ReadDataFromFile("land\\IsleC.pip", colours.data(), 8, LAND_CELLS);
    const std::vector<uint8_t> landPal = Mk_LandPalette();
    int wrong = 0;
    // Looks at every seventh row and every fifth column, a sample of the cells, since each one is
    // compared with 255 palette entries.
    for (int y = 0; y < 1024; y += 7) {
        for (int x = 0; x < 1024; x += 5) {
            // the headquarters at (474, 449), the store beside it at (448, 453) and the turret at
            // (470, 640) level the ground they stand on when they are placed
            const bool levelled = (std::abs(x - 474) <= 12 && std::abs(y - 449) <= 12) ||
                                  (std::abs(x - 448) <= 12 && std::abs(y - 453) <= 12) ||
                                  (std::abs(x - 470) <= 8 && std::abs(y - 640) <= 8);
            // Only the height is excused on levelled ground; the colour of those cells is still
            // checked below.
            wrong += !levelled && LandCode(x, y) != heights[size_t(y) * 1024 + size_t(x)] ? 1 : 0;
            // the cell's colour is the mission palette's nearest to the colour map's colour
            const RGB want = At(landPal, colours[size_t(y) * 1024 + size_t(x)]);
            int best = 1 << 30;
            for (int j = 1; j <= 255; j++) {
                const RGB p = MisPalette[size_t(j)];
                // Finds the smallest distance, the sum of the three differences, over entries 1 to
                // 255. The distance is compared and not the entry, because two entries may be
                // equally near.
                best =
                    std::min(best, std::abs(p.R - want.R) + std::abs(p.G - want.G) + std::abs(p.B - want.B));
            }
            const RGB got = MisPalette[LandCellColor(x, y)];
            wrong += std::abs(got.R - want.R) + std::abs(got.G - want.G) + std::abs(got.B - want.B) != best
                         ? 1
                         : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(LandProcedural, 0);
    EXPECT_EQ(RayCast_LandMap, LandMap.data());
    const std::vector<uint8_t> solid = Mk_SolidMap({{500, 500, 24}, {420, 440, 8}});
    EXPECT_TRUE(std::equal(solid.begin(), solid.end(), LandSolid.begin()));
    ASSERT_EQ(Load(GS_BATTLE, "Btl01"), "");
    // AllHard sets every bit of the map and AllSoft, in Sng02 below, clears them all, so neither
    // needs a map picture to compare with.
    EXPECT_TRUE(std::all_of(LandSolid.begin(), LandSolid.end(), [](uint8_t b) { return b == 0xFF; }))
        << "AllHard";
    ASSERT_EQ(Load(GS_CAMPAIGN, "Sng03"), "");
    EXPECT_EQ(LandProcedural, 1);
    uint8_t volcano[1024];
    // Row 300 starts 300 x 1024 bytes after the header. Even with a procedural land the cells must
    // have the heights of the picture.
    ReadDataFromFile("land\\Volc.pip", volcano, 8 + 300 * 1024, 1024);
    for (int x = 0; x < 1024; x += 3) {
        EXPECT_EQ(LandCode(x, 300), volcano[x]) << "x " << x;
    }
    ASSERT_EQ(Load(GS_CAMPAIGN, "Sng02"), "");
    EXPECT_TRUE(std::all_of(LandSolid.begin(), LandSolid.end(), [](uint8_t b) { return b == 0; }))
        << "AllSoft";
}

// The enemies' missions load from the sample set: every enemy type finds its phases and sounds, and
// the objects take their sizes from the library's pictures.
// A colour picture in which no two neighbouring cells are alike: every cell takes the mission
// palette's entry nearest to its own pixel's colour (pixel 0 stays 0), cell by cell.
TEST_F(MissionLoading, EveryCellTakesTheNearestColourOfItsOwnPixel) {
    std::vector<uint8_t> picture(8 + LAND_CELLS + 768);
    for (size_t i = 0; i < LAND_CELLS; i++) {
        // Cells side by side differ by 7 and cells above each other by 13, modulo 256, so a colour
        // taken from a neighbour's pixel would show.
        picture[8 + i] = uint8_t((i % 1024) * 7 + (i / 1024) * 13);
    }
    // Red is the pixel's own value, so the 256 colours are all different. The conversion to a byte
    // keeps the green within range by wrapping it.
    const auto pixelColour = [](int v) { return RGB{uint8_t(v), uint8_t(v * 37), uint8_t(255 - v)}; };
    for (int v = 0; v < 256; v++) {
        const RGB c = pixelColour(v);
        picture[8 + LAND_CELLS + 3 * size_t(v)] = c.R;
        picture[8 + LAND_CELLS + 3 * size_t(v) + 1] = c.G;
        picture[8 + LAND_CELLS + 3 * size_t(v) + 2] = c.B;
    }
    std::ofstream("TCol.pip", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(picture.data()), std::streamsize(picture.size()));
    MkMission m = BaseMission("EvCell");
    m.colors = {"TCol"};
    ASSERT_EQ(LoadWritten(m), "");
    const auto distance = [](RGB a, RGB b) {
        return std::abs(a.R - b.R) + std::abs(a.G - b.G) + std::abs(a.B - b.B);
    };
    // The nearest distance is worked out once for each of the 256 pixel values; doing it for each
    // cell would repeat 255 comparisons about a million times.
    std::array<int, 256> best{};
    for (int v = 0; v < 256; v++) {
        best[size_t(v)] = 1 << 30;
        for (int j = 1; j <= 255; j++) {
            best[size_t(v)] = std::min(best[size_t(v)], distance(MisPalette[size_t(j)], pixelColour(v)));
        }
    }
    int wrong = 0;
    for (size_t i = 0; i < LAND_CELLS; i++) {
        const int v = picture[8 + i];
        const uint8_t got = LandMap[2 * i + 1];
        // The condition splits on the pixel: pixel 0 must stay entry 0, while another must not
        // become 0 and must be as near as the best entry. The colour is the odd byte of a cell's
        // pair in LandMap.
        wrong += v == 0 ? got != 0 : got == 0 || distance(MisPalette[got], pixelColour(v)) != best[size_t(v)];
    }
    EXPECT_EQ(wrong, 0);
    std::filesystem::remove("TCol.pip");
}

TEST_F(MissionLoading, TheEnemyMissionsLoadWithTheirPhases) {
    struct Case {
        const char* mission;
        std::vector<const char*> types;
    };
    const Case cases[] = {
        {"Enemies", {"BoatA", "BoatB", "TankA", "TankH"}},
        {"Raiders", {"Car", "Frog", "FrogB", "Ball", "Suicide"}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Load(GS_BATTLE, c.mission), "") << c.mission;
        for (const char* name : c.types) {
            const int type = GetObjTypeByName(name);
            int placed = 0;
            for (int p = 0; p < ObjCount; p++) {
                const Object& o = ObjectsArray[ObjList[p]];
                if (o.type == type) {
                    placed++;
                    EXPECT_GT(o.scale, 0) << name;
                    EXPECT_GT(o.top, 0) << name;
                    EXPECT_GT(o.radius, 0) << name;
                }
            }
            // Without this a type that was never placed would pass, as the size checks above would
            // not run for it.
            EXPECT_GT(placed, 0) << name;
        }
    }
}

// The sample set's outpost loads with the game's own library and sounds: every submarine, walker,
// cluster, turret and pop-up gun finds its phases; the guns stand on their cells, the submarines under
// the water on the sea floor.
TEST_F(MissionLoading, TheOutpostFindsEveryEnemysPhases) {
    ASSERT_EQ(Load(GS_CAMPAIGN, "Outpost"), "");
    const std::pair<const char*, int> counts[] = {{"Sub_A", 1},   {"Sub_B", 1},   {"Sub_C", 1}, {"Walker", 2},
                                                  {"WalkerB", 2}, {"Cluster", 3}, {"Tur_A", 1}, {"Tur_K", 1},
                                                  {"Pop_A", 1},   {"Pop_L", 1}};
    for (const auto& [name, n] : counts) {
        EXPECT_EQ(CountOfType(GetObjTypeByName(name)), n) << name;
    }
    int enemies = 0;
    for (int i = 0; i < ObjCount; i++) {
        const Object& o = ObjectsArray[ObjList[i]];
        // Only objects of army 1 are counted and checked; the rest of the mission's objects have
        // no part in the total at the end.
        if (o.army != 1) {
            continue;
        }
        enemies++;
        const std::string name = ObjTypes[o.type].name;
        EXPECT_GT(o.scale, 0) << name << ": sized from its phase";
        EXPECT_GT(o.top, o.bottom) << name;
        if (name.starts_with("Sub_")) {
            // The top of the submarine must be below the water's surface, so the whole of it is
            // covered, while its origin stays above the sea floor.
            EXPECT_LT(o.z + o.top, WaterLevel) << name;
            EXPECT_GT(o.z, LandHeightAt(o.x, o.y)) << name;
        } else if (name.starts_with("Tur_") || name.starts_with("Pop_")) {
            EXPECT_GT(o.z, LandHeightAt(o.x, o.y)) << name << ": its base on its cell";
        }
    }
    // The submarines, walkers and clusters counted above make 3 + 4 + 3, which leaves 11 + 12 for
    // the turrets and pop-up guns. The total would also show an enemy that was dropped without a
    // report.
    EXPECT_EQ(enemies, 3 + 4 + 3 + 11 + 12);
}

TEST(MissionMaps, InterleavingKeepsEveryHeightAndColourInItsCell) {
    uint32_t s = 99;
    std::vector<uint8_t> h(LAND_CELLS), c(LAND_CELLS);
    for (size_t i = 0; i < LAND_CELLS; i++) {
        // A simple generator fills both planes with values that follow no row or column pattern,
        // so bytes that end up in the wrong cell stand out. The unsigned arithmetic wraps, and
        // height and colour come from different bits of each number.
        s = s * 1664525u + 1013904223u;
        h[i] = uint8_t(s >> 24);
        c[i] = uint8_t(s >> 16);
    }
    std::copy(h.begin(), h.end(), LandHeightPlane());
    std::copy(c.begin(), c.end(), LandColorPlane());
    InterleaveMaps();
    int wrong = 0;
    for (size_t i = 0; i < LAND_CELLS; i++) {
        // After the call each cell is a pair in LandMap, the height at the even byte and the
        // colour at the odd one, as the loading tests also read it.
        wrong += LandMap[2 * i] != h[i] || LandMap[2 * i + 1] != c[i] ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(MissionNames, OnlyLettersDigitsUnderscoreAndHyphen) {
    const std::pair<const char*, int> cases[] = {
        {"Sng01", 1}, {"a-B_9", 1}, {"12345678", 1}, {"", 0},     {"123456789", 0}, {"../x", 0},
        {"a b", 0},   {"a.b", 0},   {"a\\b", 0},     {"\xFF", 0}, {"x%s", 0},
    };
    // A name has 1 to 8 characters: "12345678" passes, while nine characters or none do not. Dots,
    // slashes, backslashes, blanks and percent signs are refused too, so a name cannot lead to
    // another directory.
    for (const auto& [name, valid] : cases) {
        EXPECT_EQ(MissionNameValid(name), valid) << name;
    }
    ASSERT_EQ(SetMissionFileName("Sng02"), 1);
    // The refused name must return 0 before the stored one is touched, which the next line checks.
    EXPECT_EQ(SetMissionFileName("..\\KUV"), 0);
    EXPECT_STREQ(MissionFileName(), "Sng02") << "a bad name leaves the current one";
}

class DemoFiles : public MissionTest {
  protected:
    std::string LoadDemo(const std::vector<uint8_t>& bytes) {
        std::ofstream("T.dem", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Both results are set to values no good demo here gives, so that what an earlier call
        // left behind cannot pass for this one's answer.
        name[0] = 'x';
        skill = -1;
        std::string r = MissionReport([&] { LoadDemoFile("T.dem", name, &skill); });
        std::filesystem::remove("T.dem");
        return r;
    }
    char name[MISSION_NAME_MAX + 1];
    int skill = -1;
};

TEST_F(DemoFiles, TheReadersVerdictsBecomeTheGamesMessages) {
    const std::vector<uint8_t> good = Mk_DemoFile("Sng01", 1, std::vector<uint8_t>(30, 7));
    EXPECT_EQ(LoadDemo(good), "no report");
    EXPECT_STREQ(name, "Sng01");
    EXPECT_EQ(skill, 1);
    // 30 is the length of the records alone; the header is not kept with them.
    EXPECT_EQ(Demo.data.size(), 30u);
    for (const char* mission : {"../x", "a b", ""}) {
        EXPECT_EQ(LoadDemo(Mk_DemoFile(mission, 1, std::vector<uint8_t>(20))), "Demo file corrupted")
            << "the mission name '" << mission << "' is no file name";
    }
    std::vector<uint8_t> bad = good;
    // Byte 16 of the file is the skill level, which runs from 0 to 2, so 3 is the first value to
    // be refused.
    bad[16] = 3;
    EXPECT_EQ(LoadDemo(bad), "Demo file corrupted") << "skill level 3";
    EXPECT_EQ(MissionReport([&] { LoadDemoFile("None.dem", name, &skill); }), "Can't load demo None.dem");
}

TEST_F(DemoFiles, TheDemoStateLoadsTheNextDemosMissionAtItsLevel) {
    for (int draw = 0; draw < 3; draw++) {
        // Looks ahead at the next draw by reading the seed, drawing once and putting the seed
        // back. The selection then draws the same number, from 0 to 3, and the generator moves on,
        // so each round tests a new draw.
        const uint32_t seed = RandomSeed();
        SetRandomSeed(seed);
        const int want = Random() % 4;
        SetRandomSeed(seed);
        RandomSelectDemoMission();
        EXPECT_EQ(DemoIndex, want);
    }
    // The last of the four demos is chosen so that the step to the next one has to wrap. The
    // mission name and the level given here are both others than the demo's, which must replace
    // them.
    DemoIndex = 3;
    SkillLevel = 2;
    ASSERT_EQ(Load(GS_DEMO, "Sng02"), "");
    EXPECT_STREQ(MissionFileName(), "Sng01");
    EXPECT_EQ(SkillLevel, 0);
    EXPECT_EQ(GetActiveSkillLevel(), 0);
    EXPECT_EQ(DemoIndex, 0) << "3 wraps to 0";
    const std::vector<uint8_t> fight = Mk_FightDemo();
    // The records in memory are the demo file without its first DEMO_HEADER bytes, and unloading
    // empties them.
    EXPECT_EQ(Demo.data, std::vector<uint8_t>(fight.begin() + DEMO_HEADER, fight.end()));
    GamePlayUnloading();
    EXPECT_TRUE(Demo.data.empty());
}

TEST_F(MissionLoading, TheStaticScreen) {
    GameState = GS_MENUS;
    ASSERT_EQ(MissionReport([] { StaticScreenLoading(); }), "no report");
    const std::vector<uint8_t> pal = Mk_StaticPalette();
    for (int i = 0; i < 256; i++) {
        EXPECT_EQ(MisPalette[size_t(i)], At(pal, i)) << "entry " << i;
    }
    for (int i = 0; i < 16; i++) {
        // The static screen's camouflage colours are its palette entries 32 to 47.
        EXPECT_EQ(CamouflageColors[size_t(i)], At(pal, 32 + i)) << "camouflage " << i;
    }
    const std::vector<uint8_t> bw = Mk_StaticBWTable(pal);
    EXPECT_EQ(std::memcmp(TrBWCoder.data(), bw.data(), bw.size()), 0);
    const std::vector<uint8_t> small = Mk_StaticPicture(320, 200);
    const std::vector<uint8_t> large = Mk_StaticPicture(640, 480);
    // Only as many bytes as the picture has are compared, 320 x 200 for the small one and 640 x
    // 480 for the large one.
    EXPECT_TRUE(std::equal(small.begin(), small.end(), StaticPicture.begin()));
    EXPECT_TRUE(std::equal(large.begin(), large.end(), StaticPictureLarge.begin()));
    EXPECT_EQ(UniformCoder[65], 208);
    EXPECT_EQ(MissionPalette()[40], At(pal, 40));
}

TEST_F(MissionLoading, TitleScreensLeadToTheDemoOrWithEscapeToTheMenus) {
    ManualClock clock;
    InitScr(1);
    auto* const wait = FullScreen_Wait;
    // The replacement for the wait is a plain function pointer, so its lambda can capture nothing;
    // a static variable carries the answer instead.
    static bool escape;
    FullScreen_Wait = [](int) { return escape; };
    for (bool e : {false, true}) {
        escape = e;
        // The menu values start as others than those expected, so that the way to the menus must
        // set all three. Without escape the state becomes GS_DEMO and the menu values are not
        // looked at.
        GameState = GS_INTRO;
        MenuMode = 0;
        CurMenu = MENU_QUIT;
        MenuChosenUser = 2;
        ASSERT_EQ(MissionReport([] { BeforeGameLoading(0); }), "no report");
        EXPECT_EQ(GameState, e ? GS_MENUS : GS_DEMO);
        if (e) {
            EXPECT_EQ(MenuMode, 1);
            EXPECT_EQ(CurMenu, MENU_MAIN);
            EXPECT_EQ(MenuChosenUser, -1);
        }
    }
    // The wait is a global slot, so the real one is put back for the tests that follow.
    FullScreen_Wait = wait;
    GameState = 9;
    EXPECT_EQ(MissionReport([] { BeforeGameLoading(0); }), "Unknown game state (before load)");
    // The introduction is a known state before a load but not one a mission can load in, which is
    // why the message differs from the one above.
    EXPECT_EQ(Load(GS_INTRO, "Sng01"), "Unknown game state");
}

} // namespace

namespace {

int SampleState(const std::string& name) {
    // the network maps load as battles here: the network's map list is not in the shell's tests
    return name.rfind("Sng", 0) == 0 ? GS_CAMPAIGN : GS_BATTLE;
}

class SampleMissions : public MissionLoading, public ::testing::WithParamInterface<std::string> {};

TEST_P(SampleMissions, LoadAndUnloadAHundredTimesWithoutGrowingMemory) {
    const std::string name = GetParam();
    // Two loads come first, so that buffers which grow once and are then kept have their size
    // before the memory is measured.
    for (int i = 0; i < 2; i++) {
        ASSERT_EQ(Load(SampleState(name), name), "");
    }
    GamePlayUnloading();
    SlotCalls().clear(); // the recorder's own record is not the game's memory
    const size_t before = Sys_HeapInUse();
    for (int i = 0; i < 100; i++) {
        ASSERT_EQ(Load(SampleState(name), name), "") << "load " << i;
        GamePlayUnloading();
    }
    SlotCalls().clear();
    // The margin is for all hundred rounds together: 41 bytes lost on each load would make 4100
    // and fail.
    EXPECT_LE(Sys_HeapInUse(), before + 4096);
}

std::vector<std::string> SampleNames() {
    std::vector<std::string> names;
    // The list is taken from the sample set itself, so a mission added there is tested without a
    // change here.
    for (const MkMission& m : Mk_SampleMissions()) {
        names.push_back(m.name);
    }
    return names;
}

// The mission's name becomes part of the test's name. The framework allows only letters, digits
// and underscores there and no name twice, so a sample mission with a hyphen in its name would not
// do.
INSTANTIATE_TEST_SUITE_P(Every, SampleMissions, ::testing::ValuesIn(SampleNames()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

} // namespace
