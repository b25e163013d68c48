// The menus that lead into the game and around it: the campaign list opening mission by mission,
// the list windows' heights, the difficulty screen, the credits' pages and fades on a manual clock,
// the chat's title and recipients, a video mode that cannot be set, and the briefing screens.
#include "base/sfs.h"
#include "common/cp866.h"
#include "menus/settings/settingsmenus.h"
#include "menus/shared/briefing.h"
#include "menus/shared/campaign.h"
#include "menus/shared/infomenu.h"
#include "render/2d/modetable.h"
#include "render/2d/screen.h"
#include "shell/core/config.h"
#include "shell/core/input.h"
#include "shell/core/sound.h"
#include "shell/core/statevars.h"
#include "shell/shared/mission.h"
#include "shell/userlist/userlist.h"
#include "tests/menus/settings/netplayer_names.h"
#include "tests/render/video_fixture.h"
#include "tests/shell/menu_fixture.h"
#include "tools/mkdata/briefings.h"
#include "tools/mkdata/texts.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

// ---- Network stand-ins of the chat screens

std::vector<std::string> g_otherNames;
std::vector<int> g_otherNumbers;
std::vector<std::pair<int, std::string>> g_sent;
bool g_fakePlayers = false;

} // namespace

extern "C" {
int __real__Z28NetCli_GetListOfOtherPlayersPPKcPiS2_(const char* names[16], int colours[16], int numbers[16]);
int __wrap__Z28NetCli_GetListOfOtherPlayersPPKcPiS2_(const char* names[16], int colours[16],
                                                     int numbers[16]) {
    if (!g_fakePlayers) {
        return __real__Z28NetCli_GetListOfOtherPlayersPPKcPiS2_(names, colours, numbers);
    }
    for (size_t i = 0; i < g_otherNames.size(); i++) {
        names[i] = g_otherNames[i].c_str();
        colours[i] = 200 + int(i);
        numbers[i] = g_otherNumbers[i];
    }
    return int(g_otherNames.size());
}
int __real__Z12SendAMessageiPKc(int addressee, const char* text);
int __wrap__Z12SendAMessageiPKc(int addressee, const char* text) {
    if (!g_fakePlayers) {
        return __real__Z12SendAMessageiPKc(addressee, text);
    }
    g_sent.emplace_back(addressee, text);
    return 1;
}
}

namespace {

// ---- Campaign

class CampaignMenus : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        ASSERT_EQ(SFS_Begin(), 0);
        // rows: a heading, two missions, a heading, two missions
        dir.Write("MisSng_R.txt", Mk_BlockedText({{"", {"Part A", ""}},
                                                  {"MovA", {"First", "Sng01"}},
                                                  {"", {"Second", "Sng02"}},
                                                  {"", {"Part B", ""}},
                                                  {"", {"Third", "Sng03"}},
                                                  {"", {"Fourth", "Btl01"}}}));
        dir.Write("MisBtl_R.txt", Mk_BattleList());
        LoadAndPrepareSngMissions();
        LoadAndPrepareBattleMissions();
        UserChangeName(0, "Pilot");
        SetCurUser(0, 0);
    }
    void TearDown() override {
        SFS_End();
        MenuTest::TearDown();
    }
};

TEST_F(CampaignMenus, TheListOpensUpToTheFirstMissionNotCompleted) {
    struct Case {
        std::vector<std::pair<int, int>> passed; // mission, difficulty
        int remembered;
        int rows, selected;
    };
    const Case cases[] = {
        {{}, -1, 2, 1},                 // a new player: the heading and the first mission
        {{{0, 2}}, -1, 3, 1},           // one done at any difficulty opens the next
        {{{0, 0}, {0, 1}}, -1, 3, 1},   // another difficulty only adds a mark
        {{{0, 1}, {1, 0}}, -1, 5, 1},   // past the heading to the third mission
        {{{0, 1}, {1, 0}}, 2, 5, 2},    // the remembered row is selected again
        {{{0, 1}, {1, 0}}, 1000, 5, 4}, // 1000 and more: the last selectable row
        {{{1, 0}}, -1, 2, 1},           // the second done but not the first
        {{{0, 0}, {1, 0}, {2, 0}, {3, 2}}, -1, 6, 1},
        {{}, 4, 2, 1}, // a remembered row the list no longer shows
    };
    for (const Case& c : cases) {
        for (int m = 0; m < 4; m++) {
            Users[0].progress[size_t(m)] = 0;
        }
        for (const auto& [m, d] : c.passed) {
            UserSetDiffic_Passed(0, m, d);
        }
        CampaignEntry = c.remembered;
        EXPECT_EQ(PrepareListOfMissions(), c.selected) << "remembered " << c.remembered;
        EXPECT_EQ(SngMissionList.count, c.rows) << "passed " << c.passed.size();
        EXPECT_EQ(CampaignEntry, c.selected);
    }
    EXPECT_EQ(Campaign_NumMissions(), 4);
    EXPECT_EQ(Campaign_MissionNumber(3), -1);
    EXPECT_EQ(Campaign_MissionNumber(4), 2);
    EXPECT_STREQ(AskAfterMissionMovie(1), "MovA");
    EXPECT_EQ(AskAfterMissionMovie(2), nullptr);
}

TEST_F(CampaignMenus, ListWindowHeightsFollowTheScreenHeight) {
    struct Case {
        int height, campaignRows, videoRows;
    };
    // campaign: 3 + the values 139, 152, ... up to the height; video modes: 131, 143, ...
    // but never more rows than modes (14 here)
    const Case cases[] = {{130, 3, 3}, {138, 3, 4}, {139, 4, 4}, {200, 8, 9}, {240, 11, 13}, {480, 30, 14}};
    UseWindowMode(640, 480, false);
    for (int i = 0; i < 12; i++) {
        WinVideoMode* m = AddAWinVideoMode();
        std::snprintf(m->ID, sizeof m->ID, "!note%d", i);
    }
    for (const Case& c : cases) {
        _2D_SetScrSize(320, c.height);
        PrepareListOfMissions();
        EXPECT_EQ(SngMissionList.height, c.campaignRows) << "height " << c.height;
        PrepareListOfVideoModes(1);
        EXPECT_EQ(VideoModeList.height, c.videoRows) << "height " << c.height;
    }
    UseWindowMode(640, 480, false);
}

TEST_F(CampaignMenus, DifficultyStartsTheChosenMissionAndTheSniperRowNever) {
    Users[0].progress[0] = 1 << 2; // the first mission done at the hard level
    CurMenu = MENU_GAME;
    MenuScreens[MENU_GAME].current = 0;
    MenuFrame({SC_ENTER});
    ASSERT_EQ(CurMenu, MENU_SINGMISSION);
    EXPECT_EQ(MenuScreens[MENU_SINGMISSION].current, 1);
    MenuFrame({SC_DOWN});
    EXPECT_EQ(MenuScreens[MENU_SINGMISSION].current, 2) << "the second mission is open";
    MenuFrame({SC_UP});
    MenuFrame({SC_ENTER});
    ASSERT_EQ(CurMenu, MENU_SINGDIFFICULTY);
    EXPECT_EQ(std::string(GetDifficMark(0)), std::string(1, char(249)));
    EXPECT_EQ(std::string(GetDifficMark(2)), std::string(1, char(251)));
    SniperRobots = 0;
    MenuScreens[MENU_SINGDIFFICULTY].current = 3;
    EXPECT_EQ(MenuFrame({SC_ENTER}), MR_STAY);
    EXPECT_EQ(SniperRobots, 1);
    EXPECT_EQ(MenuFrame({SC_RIGHT}), MR_STAY);
    EXPECT_EQ(SniperRobots, 0);
    EXPECT_STREQ(GetDifficMark(3), CP866("Нет"));
    MenuFrame({SC_DOWN, SC_DOWN}); // the last key of a frame counts: one step, wrapping to 0
    EXPECT_EQ(MenuScreens[MENU_SINGDIFFICULTY].current, 0);
    MenuFrame({SC_DOWN});
    EXPECT_EQ(MenuFrame({SC_ENTER}), MR_CAMPAIGN);
    EXPECT_EQ(SkillLevel, 1);
    EXPECT_EQ(CampaignEntry, 1);
    EXPECT_EQ(MenuMode, 0);
    EXPECT_STREQ(ChosenMissionTitle(), "First");
    EXPECT_STREQ(MissionFileName(), "Sng01");
}

TEST_F(CampaignMenus, BattleListStartsTheChosenBattle) {
    CurMenu = MENU_BATTLES;
    MenuScreens[MENU_BATTLES].current = 3;
    MenuFrame({SC_DOWN});
    EXPECT_EQ(MenuScreens[MENU_BATTLES].current, 0) << "four battles: Down wraps";
    MenuFrame({SC_UP});
    EXPECT_EQ(MenuFrame({SC_ENTER}), MR_BATTLE);
    EXPECT_STREQ(MissionFileName(), "Btl04");
    EXPECT_EQ(ChosenMissionTitle(), Ru("Битва в метель"));
    CurMenu = MENU_BATTLES;
    MenuFrame({SC_ESC});
    EXPECT_EQ(CurMenu, MENU_GAME);
}

// ---- Credits

class CreditsScreen : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        ASSERT_EQ(SFS_Begin(), 0);
        const std::vector<std::string> seven(7, "x");
        dir.Write("Credit_R.txt", Mk_BlockedText({{"0", {"a", "b"}},
                                                  {"10", {"c", "d", "e"}},
                                                  {"5", {"?v#d%"}},
                                                  {"0", {"f", "g", "h", "i", "j", "k"}},
                                                  {"0", seven}}));
        Credits_Load();
        _2D_SetScrSize(320, 200); // page height 120
    }
    void TearDown() override {
        SFS_End();
        MenuTest::TearDown();
    }
    ManualClock clock;
};

TEST_F(CreditsScreen, PagesFitTheScreenAndFadeOnTheClock) {
    int n = 0, top = 0;
    Credits_Init();
    struct Page {
        int first, count, top;
    };
    // page height 120: 2 x 19 + 10 + 3 x 19 = 105 fits, the third paragraph would make 129
    const Page pages[] = {{0, 2, (120 - 105) / 2 + 69},
                          {2, 1, (120 - 19) / 2 + 69},
                          {3, 1, (120 - 114) / 2 + 69},
                          {4, 0, 120 / 2 + 69}};
    for (const Page& p : pages) {
        Para_ComputePageProperties(p.first, &n, &top);
        EXPECT_EQ(n, p.count) << "page from " << p.first;
        EXPECT_EQ(top, p.top) << "page from " << p.first;
    }
    char line[64];
    AddVersionStr(line, sizeof line, "?v#d%");
    EXPECT_STREQ(line, "v1.03d1.00");

    CurMenu = MENU_INFO;
    MenuScreens[MENU_INFO].current = 2;
    MenuFrame({SC_ENTER});
    ASSERT_EQ(CurMenu, MENU_INFOCREDITS);
    // hundredths: a page fades in over 15 steps of 11 and holds (paragraphs x 6500 + 2918) / 36;
    // at step 8 of its fading out the next page starts fading in
    std::vector<std::pair<uint32_t, std::string>> events;
    int lastOut = -1, lastIn = Credits.in.step;
    for (uint32_t t = 0; t <= 2000 && CurMenu == MENU_INFOCREDITS; t++) {
        clock.Set(t * 10);
        if (t == 100) {
            MenuFrame({SC_RIGHT}); // while fading in: nothing
        }
        Credits_Timing();
        if (Credits.out.step == 15 && lastOut != 15) {
            events.emplace_back(t, "shown " + std::to_string(Credits.out.first));
        }
        if (Credits.in.step == 0 && lastIn != 0) {
            events.emplace_back(t, "in " + std::to_string(Credits.in.first));
        }
        lastOut = Credits.out.step;
        lastIn = Credits.in.step;
        if (CurMenu != MENU_INFOCREDITS) {
            events.emplace_back(t, "end");
        }
    }
    const std::vector<std::pair<uint32_t, std::string>> expected = {
        {165, "shown 0"},                                       // 15 x 11
        {607 + 66, "in 2"},                                     // 165 + 15918 / 36, then 6 steps down
        {673 + 165, "shown 2"},  {838 + 261 + 66, "in 3"},      // 9418 / 36 = 261
        {1165 + 165, "shown 3"}, {1330 + 261 + 15 * 11, "end"}, // the last paragraph does not fit
    };
    EXPECT_EQ(events, expected);

    // Right while a page is shown in full ends its hold at once
    CurMenu = MENU_INFO;
    MenuFrame({SC_ENTER});
    for (uint32_t t = 2000; t <= 2165; t++) {
        clock.Set(t * 10);
        Credits_Timing();
    }
    ASSERT_EQ(Credits.out.step, 15);
    MenuFrame({SC_RIGHT});
    Credits_Timing();
    EXPECT_EQ(Credits.out.step, 14);
}

// ---- Chat

class Chat : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        g_fakePlayers = true;
        g_sent.clear();
        g_otherNames.clear();
        g_otherNumbers.clear();
        GameState = GS_NETGAME;
    }
    void TearDown() override {
        g_fakePlayers = false;
        MenuTest::TearDown();
    }
    // The title screen 41 draws for message 1.
    std::string Title(const char* message) {
        std::snprintf(UserCfg.Message[0], sizeof UserCfg.Message[0], "%s", message);
        MenuScreens[MENU_MULTISAY].current = 0;
        CurMenu = MENU_MULTISAYSEND;
        Drawn().clear();
        MenuShower(nullptr);
        for (const DrawCall& c : Drawn()) {
            if (c.op == "text" && c.text.rfind(Ru("ПОСЛАТЬ"), 0) == 0) {
                return c.text;
            }
        }
        return "";
    }
};

TEST_F(Chat, TitleIsCutAfterTwentyCharacters) {
    EXPECT_EQ(Title("abcdefghijklmnopqrst"), Ru("ПОСЛАТЬ 'abcdefghijklmnopqrst':"));
    EXPECT_EQ(Title("abcdefghijklmnopqrstu"), Ru("ПОСЛАТЬ 'abcdefghijklmnopq...':"));
    EXPECT_FALSE(DrawnText(Ru("НЕТ ДРУГИХ ИГРОКОВ В ИГРЕ")).empty());
}

TEST_F(Chat, MessagesGoToAllOrOnePlayer) {
    g_otherNames = {"Ann", "Bob"};
    g_otherNumbers = {3, 7};
    struct Case {
        int downs;
        int addressee;
    };
    for (const Case c : {Case{0, 16}, Case{1, 3}, Case{2, 7}, Case{3, 16}}) {
        g_sent.clear();
        std::snprintf(UserCfg.Message[4], sizeof UserCfg.Message[4], "  hello  ");
        MenuMode = 1;
        CurMenu = MENU_MULTISAY;
        MenuScreens[MENU_MULTISAY].current = 4;
        MenuScreens[MENU_MULTISAYSEND].current = 0;
        MenuFrame({SC_ENTER});
        ASSERT_EQ(CurMenu, MENU_MULTISAYSEND);
        for (int i = 0; i < c.downs; i++) {
            MenuFrame({SC_DOWN});
        }
        MenuFrame({SC_ENTER});
        ASSERT_EQ(g_sent.size(), 1u);
        EXPECT_EQ(g_sent[0].first, c.addressee) << c.downs << " rows down";
        EXPECT_EQ(g_sent[0].second, "hello") << "the message is trimmed";
        EXPECT_EQ(MenuMode, 0);
        EXPECT_EQ(CurMenu, MENU_MAIN);
    }
    // nobody else: Enter sends nothing and closes; an empty message closes at once
    g_otherNames.clear();
    g_otherNumbers.clear();
    g_sent.clear();
    MenuMode = 1;
    CurMenu = MENU_MULTISAYSEND;
    MenuFrame({SC_ENTER});
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(MenuMode, 0);
    std::snprintf(UserCfg.Message[1], sizeof UserCfg.Message[1], "   ");
    MenuMode = 1;
    CurMenu = MENU_MULTISAY;
    MenuScreens[MENU_MULTISAY].current = 1;
    MenuFrame({SC_ENTER});
    EXPECT_EQ(MenuMode, 0);
    EXPECT_STREQ(UserCfg.Message[1], "");
}

// ---- Video modes

int g_failedSets = 0;

TEST_F(CampaignMenus, AVideoModeThatCannotBeSetGivesBackTheOldOne) {
    ManualClock clock;
    UseWindowMode(640, 480, true);
    WinVideoMode* bad = AddAWinVideoMode();
    std::snprintf(bad->ID, sizeof bad->ID, "BAD");
    std::snprintf(bad->name, sizeof bad->name, "Broken 800x600");
    bad->width = 800;
    bad->height = 600;
    bad->bufferSize = 800 * 600;
    bad->ops.SetMode = [] {
        g_failedSets++;
        return 0;
    };
    bad->ops.CloseMode = [] {};
    ASSERT_EQ(SetVideoMode(1), 1);
    ASSERT_EQ(GetVideoMode(), 1);
    UserCfg.VideoMode = 1;
    CurMenu = MENU_VIDEOMODES;
    MenuScreens[MENU_VIDEOMODES].current = PrepareListOfVideoModes(-1);
    ASSERT_EQ(MenuScreens[MENU_VIDEOMODES].current, 1);
    MenuFrame({SC_DOWN});
    ASSERT_EQ(MenuScreens[MENU_VIDEOMODES].current, 2);
    g_failedSets = 0;
    MenuFrame({SC_SPACE});
    EXPECT_EQ(g_failedSets, 1);
    EXPECT_EQ(VmTest.active, 0) << "the test ends at once";
    EXPECT_EQ(GetVideoMode(), 1);
    EXPECT_EQ(UserCfg.VideoMode, 1);
    EXPECT_EQ(MenuScreens[MENU_VIDEOMODES].current, 1) << "the list is on the old mode again";

    // a mode that can be set is tried for 7 seconds, then the old one comes back
    MenuFrame({SC_UP});
    MenuFrame({SC_SPACE});
    EXPECT_EQ(VmTest.active, 1);
    clock.Advance(6990);
    MenuFrame({});
    EXPECT_EQ(VmTest.active, 1);
    clock.Advance(10);
    MenuFrame({});
    EXPECT_EQ(VmTest.active, 0);
    UseWindowMode(640, 480, false);
}

// ---- Settings

TEST(SettingsScreens, WithTheSoundOffTheSettingsMenuSkipsBothSoundRows) {
    ASSERT_EQ(Snd_SoundAvailable(), 0) << "the tests run without the sound library";
    MenuScreen& options = MenuScreens[MENU_OPTIONS];
    options.current = 0;
    int32_t sound = 0;
    // picture, (volume, set-up: skipped), controls, network, and round to the picture
    const int opened[] = {MENU_GRAPHICS, MENU_CONTROLS, MENU_MULTISETUP, MENU_GRAPHICS};
    for (int screen : opened) {
        CurMenu = MENU_OPTIONS;
        options.handle(&options, MK_ENTER, &sound);
        EXPECT_EQ(CurMenu, screen);
        options.handle(&options, MK_DOWN, &sound);
    }
    options.handle(&options, MK_UP, &sound);
    options.handle(&options, MK_UP, &sound);
    EXPECT_EQ(options.current, 4) << "Up from the first row goes round to the network row";
    CurMenu = MENU_OPTIONS;
    options.handle(&options, MK_ESC, &sound);
    EXPECT_EQ(CurMenu, MENU_MAIN);
    options.current = 0;
}

TEST(SettingsScreens, ValueTextsFollowThePhoneAndTheMarkers) {
    struct PhoneCase {
        int mode, channels;
        const char* phone;
        const char* spoken;
    };
    const PhoneCase phones[] = {
        {-1, 3, "НЕДОСТУПНО", "НЕДОСТУПНО"},     // no recording driver
        {0, 2, "Не использовать", "НЕДОСТУПНО"}, // the phone off: no channels to speak on
        {1, 1, "Симплекс-режим", "1 (Internet)"}, {2, 4, "Дуплекс-режим", "4 (лок.сеть)"},
        {1, 0, "Симплекс-режим", "НЕДОСТУПНО"}, // no channel at all
    };
    for (const PhoneCase& c : phones) {
        EXPECT_EQ(std::string(Settings_PhoneText(c.mode)), Cp866_FromUtf8(c.phone)) << c.mode;
        EXPECT_EQ(std::string(Settings_ChannelsText(c.mode, c.channels)), Cp866_FromUtf8(c.spoken))
            << c.mode << " " << c.channels;
    }
    const char* markers[] = {"Нет", "Стрелка", "Полоска", "Рамка"};
    for (int m = 0; m < 4; m++) {
        EXPECT_EQ(std::string(Settings_MarkerName(m)), Cp866_FromUtf8(markers[m])) << m;
    }
}

TEST(SettingsScreens, EveryKeyANameRowEditsWithMarksTheNetworkPlayerChanged) {
    ExpectNameRowKeysMarkTheScreenChanged(MenuScreens[MENU_MULTISETUP].handle,
                                          SetLastPressedPossiblyNonLatinKey);
    SetLastPressedPossiblyNonLatinKey(0);
}

// ---- Briefing

class Briefing : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        ASSERT_EQ(SFS_Begin(), 0);
        std::filesystem::create_directories(dir.Path() / "BRIEF");
        UseWindowMode(320, 200, true); // a mode to put the pictures on (nothing is shown in tests)
        savedW = Scr.width;
        savedH = Scr.height;
        Scr.width = 320; // the stored size 320 x 200, enlarged once
        Scr.height = 200;
        dir.Write("BRIEF/T.pal", Mk_BriefPalette());
        dir.Write("BRIEF/Pic.pip", Mk_BriefPicture(40, 30, std::vector<uint8_t>(1200, 77)));
        dir.Write("BRIEF/Wide.pip", Mk_BriefPicture(300, 10, std::vector<uint8_t>(3000, 77)));
    }
    void TearDown() override {
        Scr.width = savedW;
        Scr.height = savedH;
        UseWindowMode(640, 480, false);
        SFS_End();
        MenuTest::TearDown();
    }
    // The parts: a window of 200 x 100 at (20, 20), buttons of 20 x 10 at x, the help bar.
    void WriteParts(int buttonX, int buttonY, int windowX = 20) {
        dir.Write("BrFrame.pi_", Mk_BriefPart(windowX, 20, 200, 100, std::vector<uint8_t>(320 * 200, 5)));
        const std::pair<const char*, uint8_t> looks[] = {{"On", 10}, {"Of", 11}, {"No", 12}};
        for (const auto& [look, colour] : looks) {
            dir.Write(std::string("BrBUp") + look + ".pi_",
                      Mk_BriefPart(buttonX, buttonY, 20, 10, std::vector<uint8_t>(200, colour)));
            dir.Write(
                std::string("BrBDn") + look + ".pi_",
                Mk_BriefPart(buttonX, buttonY + 20, 20, 10, std::vector<uint8_t>(200, uint8_t(colour + 10))));
        }
        dir.Write("BrHelp.pi_", Mk_BriefPart(20, 170, 200, 20, std::vector<uint8_t>(4000, 30)));
    }
    void Text(const std::string& text) { dir.Write("BRIEF/T.brf", Mk_BriefText(text)); }
    uint8_t Pixel(int x, int y) { return Brief_Image()[size_t(y) * 320 + size_t(x)]; }
    int Keys(std::initializer_list<int> scans) {
        PressKeys(scans);
        const int r = Brief_ProcessKeys();
        Brief_Show();
        return r;
    }
    int savedW = 0, savedH = 0;
};

std::string LongText() {
    std::string t = "~Title~^";
    for (int i = 0; i < 40; i++) {
        t += "line " + std::to_string(i) + "^";
    }
    return t;
}

TEST_F(Briefing, PartsAndWindowReachingPastTheStoredScreenAreClipped) {
    WriteParts(310, 192, 180); // buttons and the window run off the right and bottom edges
    Text(LongText());
    Brief_Prepare("T");
    EXPECT_EQ(Brief.winX, 180);
    EXPECT_EQ(Pixel(319, 192), 12) << "the up button at position 0 cannot scroll";
    EXPECT_EQ(Pixel(310, 199), 12);
    EXPECT_EQ(Pixel(309, 192), 5) << "the frame beside it";
    Brief_Finish();
}

TEST_F(Briefing, KeysScrollByTicksPagesAndEnds) {
    WriteParts(250, 20);
    Text(LongText() + "{Pic}after");
    Brief_Prepare("T");
    const int bottom = Brief.contentHeight - Brief.winHeight;
    ASSERT_GT(bottom, 100) << "the text is longer than the window";
    EXPECT_EQ(Pixel(250, 20), 12) << "at the top the up button cannot scroll";
    EXPECT_EQ(Pixel(250, 40), 21) << "the down button can";
    // a held arrow moves one row on its first frame, then one row per tick passed
    Key_MarkDown(80);
    SetTicks(100);
    EXPECT_EQ(Keys({}), 0);
    EXPECT_EQ(Brief.position, 1);
    EXPECT_EQ(Pixel(250, 40), 20) << "the down button pressed";
    SetTicks(105);
    Keys({});
    EXPECT_EQ(Brief.position, 6);
    Keys({}); // no tick passed
    EXPECT_EQ(Brief.position, 6);
    Key_MarkUp(80);
    ControlClearAllWas();
    Keys({81}); // Page Down: a fifth of the window
    EXPECT_EQ(Brief.position, 6 + 100 / 5);
    Keys({79});
    EXPECT_EQ(Brief.position, bottom);
    EXPECT_EQ(Pixel(250, 40), 22) << "at the bottom the down button cannot scroll";
    Key_MarkDown(80);
    SetTicks(200);
    Keys({});
    EXPECT_EQ(Brief.keyState, -1) << "Down at the bottom lets the key go";
    Key_MarkUp(80);
    ControlClearAllWas();
    Keys({73});
    EXPECT_EQ(Brief.position, bottom - 20);
    Keys({71});
    EXPECT_EQ(Brief.position, 0);
    EXPECT_EQ(Keys({28, 1}), 2) << "Escape and Enter together: Escape";
    EXPECT_EQ(Keys({28}), 1);
    Brief_Finish();
}

TEST_F(Briefing, AShortTextCannotScrollAndBadPicturesEndTheProgram) {
    WriteParts(250, 20);
    Text("~Short~^one line");
    Brief_Prepare("T");
    EXPECT_LE(Brief.contentHeight, Brief.winHeight);
    for (int key : {81, 79, 80}) {
        Keys({key});
        EXPECT_EQ(Brief.position, 0);
    }
    EXPECT_EQ(Pixel(250, 20), 12);
    EXPECT_EQ(Pixel(250, 40), 22);
    Brief_Finish();

    Text("wide {Wide} picture");
    try {
        Brief_Prepare("T");
        ADD_FAILURE() << "no report";
    } catch (const FatalReport& r) {
        EXPECT_EQ(r.text, "Error in BRIEF\\Wide.pip");
    }
    Brief_Finish();
    Text("{Gone}");
    try {
        Brief_Prepare("T");
        ADD_FAILURE() << "no report";
    } catch (const FatalReport& r) {
        EXPECT_EQ(r.text, "BrP: Can't find BRIEF\\Gone.pip");
    }
    Brief_Finish();
}

// Darkening level n maps each colour to the entry 1..255 nearest (first of equals) to the colour
// scaled by f = (68 + 64 (7 - n)) / 9 / 64; a briefing with another palette gets its own tables.
TEST_F(Briefing, DarkeningTablesFollowThePaletteOfEachBriefing) {
    WriteParts(250, 20);
    Text("~Title~^text");
    std::vector<uint8_t> other(768);
    for (size_t i = 3; i < other.size(); i++) {
        other[i] = uint8_t(i * 37 % 251);
    }
    for (const std::vector<uint8_t>& pal : {Mk_BriefPalette(), other, Mk_BriefPalette()}) {
        dir.Write("BRIEF/T.pal", pal);
        Brief_Prepare("T");
        for (int level = 0; level < 8; level++) {
            const int f = (68 + 64 * (7 - level)) / 9;
            const uint8_t* table = Brief_DarkTable(7 - level);
            ASSERT_EQ(table[0], 0);
            for (int i = 1; i < 256; i++) {
                int best = 0, bestD = 1 << 30;
                for (int j = 1; j < 256; j++) {
                    int d = 0;
                    for (int c = 0; c < 3; c++) {
                        d += std::abs(pal[size_t(j) * 3 + size_t(c)] -
                                      (f * pal[size_t(i) * 3 + size_t(c)] + 32) / 64);
                    }
                    best = d < bestD ? j : best;
                    bestD = std::min(d, bestD);
                }
                ASSERT_EQ(table[i], best) << "level " << level << " colour " << i;
            }
        }
        Brief_Finish();
    }
}

// The part sizes are two 16-bit numbers whose product can pass 32 bits: such a part must be refused
// before anything is read, not wrapped into a size that fits the pool. The help bar is read last:
// after the frame (320 x 200) and the six 20 x 10 buttons 524288 - 64000 - 1200 = 459088 bytes
// are left, which is 208 x 2207.
TEST_F(Briefing, PartSizesBeyondThePoolAreRefusedEvenWhenTheirProductWraps) {
    WriteParts(250, 20);
    Text("~Title~^text");
    struct Case {
        int width, height;
        bool fits;
    };
    const Case cases[] = {{208, 2207, true},
                          {208, 2208, false},
                          {65535, 65535, false},
                          {57519, 58030, false},
                          {32768, 65535, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // a body longer than the pool: a wrapped size would read all of it into the pool
        const size_t body = c.fits ? size_t(c.width) * size_t(c.height) : size_t(BRIEF_POOL) + 4096;
        dir.Write("BrHelp.pi_", Mk_BriefPart(20, 170, c.width, c.height, std::vector<uint8_t>(body, 30)));
        try {
            Brief_Prepare("T");
            EXPECT_TRUE(c.fits) << "no report";
            EXPECT_EQ(Brief.part[BR_HELP].width, c.width);
            EXPECT_EQ(Brief.part[BR_HELP].height, c.height);
            EXPECT_EQ(Pixel(20, 199), 30) << "the bar's pixels, clipped at the stored screen's foot";
        } catch (const FatalReport& r) {
            EXPECT_FALSE(c.fits) << r.text;
            EXPECT_EQ(r.text, "Error in BrHelp.pi_");
        }
        Brief_Finish();
    }
}

} // namespace
