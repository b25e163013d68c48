// The DOS program entry's game-state loop: the state each result leads to, the backlog a frame
// carries, the DOS numbering of the shell's screens, the shell's key record inside the DOS key
// block, the mouse's buttons as the keys the bindings name and its sensitivities, the key that ends
// a finished mission, a menu frame's wait for the next tick, the start of the settings with the
// last player's, and the movies the game plays from the sample data.
#include "base/cfgcommon.h"
#include "base/files.h"
#include "base/gamestate.h"
#include "base/timerwin.h"
#include "dos/keyblock.h"
#include "dos/keyboard.h"
#include "dos/mouse.h"
#include "dos/movie.h"
#include "dos/movietest.h"
#include "dos/serialport.h"
#include "dos/sndpos.h"
#include "dos/timerdos.h"
#include "dos/vfx1.h"
#include "dos/videomodes.h"
#include "dosgame/dosforms.h"
#include "dosgame/dosgame.h"
#include "dosgame/setup/dossetup.h"
#include "menus/kit/menus.h"
#include "menus/shared/campaign.h"
#include "render/2d/layer2d.h"
#include "render/shared/view.h"
#include "shell/core/controls.h"
#include "shell/core/input.h"
#include "shell/core/statevars.h"
#include "shell/shared/gameloop.h"
#include "shell/shared/inputdev.h"
#include "shell/shared/mission.h"
#include "shell/shared/sfxclient.h"
#include "shell/userlist/userlist.h"
#include "softrender/slots.h"
#include "softrender/softland.h"
#include "tests/support/kuvtest.h"
#include "tests/support/sampleset.h"
#include "voice/voice.h"
#include "voice/voicesvc.h"
#include "world/hero/demo.h"
#include "world/hero/hero.h"
#include "world/hero/heroact.h"

#include "platform/vdos/hostinput.h"
#include "platform/vdos/vdos.h"
#include "platform/vdos/vdostest.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

TEST(DosGameLoop, EachResultLeadsToItsState) {
    struct Case {
        int result;
        int state;
    };
    // 1 menus, 2 campaign, 3 connection, 5 battle, 6 demo, 7 intro, 8 final movie; 4 is consumed by
    // the connection state and 9 ends the program, so neither has a state; nor do codes outside 1..9.
    const Case cases[] = {{1, GS_MENUS},  {2, GS_CAMPAIGN}, {3, GS_NETCONNECT}, {4, -1},
                          {5, GS_BATTLE}, {6, GS_DEMO},     {7, GS_INTRO},      {8, GS_FINAL},
                          {9, -1},        {0, -1},          {10, -1},           {-1, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(DosGame_NextState(c.result), c.state) << "result " << c.result;
    }
}

TEST(DosGameLoop, AFrameCarriesAtMostTwelveTicksOfBacklog) {
    struct Case {
        uint32_t sampled, now, last;
    };
    const Case cases[] = {
        {100, 100, 100},                 // the steps took no time
        {100, 105, 100},                 // five ticks passed during them: all five are run next frame
        {100, 112, 100},                 // exactly twelve are kept
        {100, 113, 101},                 // thirteen: the oldest is dropped
        {100, 400, 388},                 // a long stall keeps twelve
        {0xFFFFFFF0u, 0x10u, 0x4u},      // across the counter's wrap: 32 passed, twelve kept
        {0xFFFFFFFEu, 0x2u, 0xFFFFFFFEu} // four passed across the wrap: all kept
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DosGame_CatchUp(c.sampled, c.now), c.last) << c.sampled << " -> " << c.now;
    }
}

TEST(DosGameLoop, ShellScreensHaveTheirDosNumbers) {
    struct Case {
        int shell;
        int dos;
    };
    // The DOS table: 21 settings, 22 picture, 23 video modes, 30 EyeFx, 31 the one sound screen,
    // 32 controls, 33 network player, 34 information, 35 help, 36 weapons, 37 credits, 38 briefing,
    // 39 and 40 the network messages, 41 quit.
    const Case cases[] = {{MENU_MAIN, 0},         {MENU_MULTICONNECT, 20}, {MENU_OPTIONS, 21},
                          {MENU_GRAPHICS, 22},    {MENU_VIDEOMODES, 23},   {MENU_EYEFX, 30},
                          {MENU_SOUND1, 31},      {MENU_SOUND2, 31},       {MENU_CONTROLS, 32},
                          {MENU_MULTISETUP, 33},  {MENU_INFO, 34},         {MENU_INFOHELP, 35},
                          {MENU_INFOWEAPONS, 36}, {MENU_INFOCREDITS, 37},  {MENU_MISBRIEF, 38},
                          {MENU_MULTISAY, 39},    {MENU_MULTISAYSEND, 40}, {MENU_QUIT, 41}};
    for (const Case& c : cases) {
        EXPECT_EQ(Forms_DosScreen(c.shell), c.dos) << "shell screen " << c.shell;
    }
}

TEST(DosGameLoop, TheSettingsMenuHasOneSoundScreenOnBothSoundRows) {
    // Four rows, the cursor going round; each opens its screen, the sound row the one sound screen.
    const int opened[] = {MENU_GRAPHICS, MENU_SOUND1, MENU_CONTROLS, MENU_MULTISETUP, MENU_GRAPHICS};
    MenuScreen& options = MenuScreens[MENU_OPTIONS];
    options.current = 0;
    for (int row = 0; row < 5; row++) {
        int32_t sound = 0;
        CurMenu = MENU_OPTIONS;
        options.handle(&options, MK_ENTER, &sound);
        EXPECT_EQ(CurMenu, opened[row]) << "row " << row;
        options.handle(&options, MK_DOWN, &sound);
    }
    int32_t sound = 0;
    options.handle(&options, MK_UP, &sound);
    EXPECT_EQ(options.current, 0);
    options.handle(&options, MK_UP, &sound);
    EXPECT_EQ(options.current, 3) << "Up from the first row goes round to the last";
    // The table's second sound row is the one sound screen too: an applied setting leaves it for
    // the settings menu on either row.
    for (int screen : {MENU_SOUND1, MENU_SOUND2}) {
        SoundScreenState = 2;
        CurMenu = screen;
        MenuScreens[size_t(screen)].handle(&MenuScreens[size_t(screen)], MK_NONE, &sound);
        EXPECT_EQ(SoundScreenState, 0) << "screen " << screen;
        EXPECT_EQ(CurMenu, MENU_OPTIONS) << "screen " << screen;
    }
}

class DosGameMachine : public ::testing::Test {
  protected:
    void SetUp() override {
        vdos::Config config;
        config.manualClock = true;
        config.headless = true;
        vdos::Boot(config);
        ASSERT_EQ(SetKeyboardHandler(), 1);
    }
    void TearDown() override {
        RestoreKeyboardHandler();
        vdos::Shutdown();
    }
};

TEST_F(DosGameMachine, TheShellReadsAndClearsTheKeyBlock) {
    // a binding made through the shell's record is the driver's
    LiveControls().keyAction[30] = 5;
    LiveControls().keySlot[30] = 2;
    KeyBlock_Mark(30, KeyMark::KeyPress);
    EXPECT_TRUE(KeyHeld(30));
    EXPECT_TRUE(KeyWasPressed(30));
    EXPECT_TRUE(ActionHeld(5));
    EXPECT_TRUE(ActionWasPressed(5));
    EXPECT_EQ(KeyBlock_ActionState(5), uint8_t(3u << 4)); // slot 2: bits 4 and 5
    // the shell's clearing reaches the block the driver writes
    ControlClearAllWas();
    EXPECT_EQ(KeyBlock_KeyState(30), 1);
    EXPECT_EQ(KeyBlock_ActionState(5), uint8_t(1u << 4));
    KeyBlock_Mark(30, KeyMark::Release);
    EXPECT_FALSE(KeyHeld(30));
    EXPECT_FALSE(ActionHeld(5));
    // a key of the driver's block that the shell's record does not cover stays apart
    KeyBlock_Mark(1, KeyMark::KeyPress);
    EXPECT_EQ(KeySomethingWasPressed(), 2); // Esc
}

// The held keys by their names ("?" for a key without one).
std::string HeldKeyNames() {
    std::string names;
    for (int key = 0; key < NUM_KEYS; key++) {
        if (KeyHeld(key)) {
            const char* name = KeyName(key);
            names += std::string(names.empty() ? "" : " ") + (name != nullptr ? name : "?");
        }
    }
    return names;
}

// The held actions by number.
std::string HeldActions() {
    std::string actions;
    for (int action = 0; action < NUM_ACTIONS; action++) {
        if (ActionHeld(action)) {
            actions += (actions.empty() ? "" : " ") + std::to_string(action);
        }
    }
    return actions;
}

// The mouse's buttons are the keys the bindings and the configuration files name MOUSE1 (left), MOUSE2
// (right) and MOUSE3 (middle): with the default keys installed at start-up a left click fires
// (action 14) and a right click jumps (action 7); the middle button drives nothing.
TEST_F(DosGameMachine, TheMouseButtonsAreTheKeysOfTheirNames) {
    ASSERT_EQ(SetMouseHandler(), 1);
    InitControlsAsDefault();
    struct Case {
        int button;
        const char* key;
        const char* actions;
    };
    const Case cases[] = {{0, "MOUSE1", "14"}, {1, "MOUSE2", "7"}, {2, "MOUSE3", ""}};
    for (const Case& c : cases) {
        vdos::HostMouseButton(c.button, true);
        vdos::Idle();
        EXPECT_EQ(HeldKeyNames(), c.key) << "button " << c.button;
        EXPECT_EQ(HeldActions(), c.actions) << "button " << c.button;
        vdos::HostMouseButton(c.button, false);
        vdos::Idle();
        EXPECT_EQ(HeldKeyNames(), "") << "button " << c.button << " released";
        EXPECT_EQ(HeldActions(), "") << "button " << c.button << " released";
        ControlClearAllWas();
    }
    RestoreMouseHandler();
}

// A player's file read puts sensitivities in the settings that the mouse driver does not have yet:
// the steps that bring them into force start from the driver's, and a step out of 0..11 changes
// nothing.
TEST_F(DosGameMachine, MouseSensitivitiesStepFromTheDriversOwn) {
    Forms_Start();
    ASSERT_EQ(SetMouseHandler(), 1);
    UserCfg.MouseSensitivityX = 5;
    UserCfg.MouseSensitivityY = 5;
    ForceSetMouseSensitivity();
    // as a file gives them, one after the other
    UserCfg.MouseSensitivityX = 3;
    EXPECT_EQ(ChangeMouseXSensitivity(3 - 5), 3);
    EXPECT_EQ(GetMouseXSensitivity(), 3);
    UserCfg.MouseSensitivityY = 9;
    EXPECT_EQ(ChangeMouseYSensitivity(9 - 5), 9);
    EXPECT_EQ(GetMouseYSensitivity(), 9);
    EXPECT_EQ(ChangeMouseXSensitivity(-4), 3);
    EXPECT_EQ(ChangeMouseYSensitivity(3), 9);
    EXPECT_EQ(UserCfg.MouseSensitivityX, 3);
    EXPECT_EQ(UserCfg.MouseSensitivityY, 9);
    EXPECT_EQ(ChangeMouseYSensitivity(2), 11);
    EXPECT_EQ(GetMouseYSensitivity(), 11);
    EXPECT_EQ(UserCfg.MouseSensitivityY, 11);
    RestoreMouseHandler();
}

// The program's settings started on the sample data, with the player of the last run in users.dat
// and lastuser.dat.
class DosGameStart : public DosGameMachine {
  protected:
    void SetUp() override {
        DosGameMachine::SetUp();
        SampleSet_CopyInto(dir.Path());
        FS_Init();
        NoSound = 1;
        Init_Rend();
        Forms_Start();
        UserChangeName(0, "Ann");
        SaveUsersList();
        dir.Write("lastuser.dat", std::vector<uint8_t>{0, 0, 0, 0});
    }
    void TearDown() override {
        UserChangeName(0, "");
        NoCurrentUser();
        RestoreMouseHandler();
        V_Done();
        FS_Done();
        DosGameMachine::TearDown();
    }
    ScratchDir dir;
};

// After the start-up's defaults the last player's file brings his settings into force through the
// program's own routines: his video mode on the screen (the 2D layer's screen and the view window
// with it), his sensitivities in the mouse driver, his landscape detail in the renderer and his
// window size on the screen. The settings hold what is in force.
TEST_F(DosGameStart, TheLastPlayersSettingsComeIntoForce) {
    dir.Write("user1.cfg", std::string("controls MouseSensitivityX 9\r\n"
                                       "controls MouseSensitivityY 3\r\n"
                                       "graphics VideoMode VESA2_640x480\r\n"
                                       "graphics ScreenSize 3\r\n"
                                       "graphics LandscapeDetail 2\r\n"));
    Forms_InitWithDefaultConfiguration();
    ASSERT_GE(V_GetCurrentMode(), 0);
    EXPECT_STREQ(V_GetVideoModeID(V_GetCurrentMode()), "VGA_320x200");
    EXPECT_EQ(LandDetail, 4);
    EXPECT_EQ(GetWinScale(), 6);

    ASSERT_EQ(TryToActivizeLastPlayedUser(), 1);
    ASSERT_GE(V_GetCurrentMode(), 0);
    EXPECT_STREQ(V_GetVideoModeID(V_GetCurrentMode()), "VESA2_640x480");
    EXPECT_EQ(UserCfg.VideoMode, V_GetCurrentMode());
    EXPECT_EQ(GetVideoMode(), V_GetCurrentMode());
    int w = 0, h = 0;
    _2D_GetScrSize(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(GetMouseXSensitivity(), 9);
    EXPECT_EQ(GetMouseYSensitivity(), 3);
    EXPECT_EQ(UserCfg.MouseSensitivityY, 3);
    EXPECT_EQ(LandDetail, 2);
    EXPECT_EQ(GetWinScale(), 3);
    // the window 7 tenths of the screen, its width on 8 pixels
    EXPECT_EQ(Scr.viewWidth, 640 * 7 / 10 / 8 * 8);
    EXPECT_EQ(Scr.viewHeight, 480 * 7 / 10);
}

// A movie's own length in the data folder, from its animation header: the frames it must show (0:
// no movie there).
uint32_t MovieFrames(const std::string& file) {
    std::ifstream f(vdos::HostPath(file.c_str()), std::ios::binary);
    uint8_t count[2] = {};
    f.seekg(AVF_HEADER_BYTES + 6);
    f.read(reinterpret_cast<char*>(count), sizeof count);
    return f ? uint32_t(count[0] | count[1] << 8) : 0u;
}

std::string FileBytes(const std::string& file) {
    std::ifstream f(vdos::HostPath(file.c_str()), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Every movie the game asks for plays whole from the sample data in the program's own way (the
// runner in plain VGA mode, then the game's mode again): the intro's and the final one's before their
// titles, and the after-mission movie of every campaign row that names one. The final movie is a
// movie of its own, not the intro's.
TEST_F(DosGameStart, EveryMovieTheGameAsksForIsInTheSampleSetAndPlaysWhole) {
    Forms_InitWithDefaultConfiguration();
    LoadAndPrepareSngMissions();
    std::vector<std::string> names;
    names.emplace_back(TitlesMovieName(GS_INTRO));
    names.emplace_back(TitlesMovieName(GS_FINAL));
    for (int row = 0; row < Campaign_NumEntries(); row++) {
        if (const char* movie = AskAfterMissionMovie(row)) {
            names.emplace_back(movie);
        }
    }
    const int gameMode = V_GetCurrentMode();
    ASSERT_GE(gameMode, 0);
    vdos::test::SetIdleStepUs(1000); // the silent movies' pace runs on the machine's clock
    for (const std::string& name : names) {
        const uint32_t frames = MovieFrames(name + ".AVF");
        EXPECT_GT(frames, 0u) << name << ": no movie in the sample set";
        PlayMovie(name.c_str(), 1);
        const AvfTestView v = AVF_TestView();
        EXPECT_EQ(v.frameCount, frames) << name;
        EXPECT_EQ(v.framesDecoded, frames) << name;
        EXPECT_GT(v.framesDisplayed, 0u) << name;
        EXPECT_EQ(V_GetCurrentMode(), gameMode) << name << ": the game's mode not back";
    }
    vdos::test::SetIdleStepUs(0);
    EXPECT_TRUE(FileBytes(names[0] + ".AVF") != FileBytes(names[1] + ".AVF"))
        << "the final movie is the intro's";
}

// After the campaign's last mission the final movie plays to its end, the titles follow without a
// key, and the demos go on.
TEST_F(DosGameStart, TheFinalStatePlaysTheFinalMovieAndGoesOnToTheDemos) {
    Forms_InitWithDefaultConfiguration();
    vdos::test::SetIdleStepUs(1000);
    GameState = GS_FINAL;
    BeforeGameLoading(0);
    vdos::test::SetIdleStepUs(0);
    EXPECT_EQ(GameState, GS_DEMO);
    const uint32_t frames = MovieFrames("FINAL.AVF");
    EXPECT_GT(frames, 0u);
    EXPECT_EQ(AVF_TestView().frameCount, frames);
    EXPECT_EQ(AVF_TestView().framesDecoded, frames);
    GameState = GS_INTRO;
}

// A left click on the key-binding screen binds MOUSE1 (not a CyberPuck key): the bindings then fire
// with the click, and a puck tilted every way with all its buttons down drives nothing.
TEST_F(DosGameMachine, ALeftClickOnTheBindingScreenBindsMouse1) {
    constexpr int kFire = 14;
    constexpr int kDown = 80, kEnter = 28, kEscape = 1;
    ASSERT_EQ(SetMouseHandler(), 1);
    InitControlsAsDefault();
    // a configuration that fires with Ctrl alone
    CfgParseAction("Fire", "CTRL", nullptr, nullptr, nullptr);
    ActivizeControlsAfterReadCfg();
    const auto press = [](int scan) {
        KeyBlock_Mark(scan, KeyMark::KeyPress);
        ControlsMenuActor();
        KeyBlock_Mark(scan, KeyMark::Release);
    };
    ActivizeControlsMenu();
    // from the first action down to the fire row: one row for each of the 14 actions before it (the
    // cursor passes over the headings between)
    for (int i = 0; i < kFire; i++) {
        press(kDown);
    }
    ASSERT_STREQ(KeyName(GetKeyForAction(Controls_BindingCopy(), kFire, 0)), "CTRL") << "on the fire row";
    press(kEnter);
    ASSERT_EQ(ControlsMenuIsActive(), 2) << "waiting for a key";
    vdos::HostMouseButton(0, true);
    vdos::Idle();
    ControlsMenuActor();
    vdos::HostMouseButton(0, false);
    vdos::Idle();
    EXPECT_EQ(ControlsMenuIsActive(), 1);
    EXPECT_STREQ(KeyName(GetKeyForAction(Controls_BindingCopy(), kFire, 0)), "MOUSE1");
    press(kEscape);
    ASSERT_EQ(ControlsMenuIsActive(), 0);

    const int all[4] = {1, 1, 1, 1};
    CyberPuck_SetKeys(DOSKEY_PUCK_TILT, all);
    CyberPuck_SetKeys(DOSKEY_PUCK_BUTTON1, all);
    EXPECT_EQ(HeldActions(), "") << "the puck's keys are bound to nothing";
    const int none[4] = {};
    CyberPuck_SetKeys(DOSKEY_PUCK_TILT, none);
    CyberPuck_SetKeys(DOSKEY_PUCK_BUTTON1, none);
    vdos::HostMouseButton(0, true);
    vdos::Idle();
    EXPECT_EQ(HeldActions(), std::to_string(kFire)) << "the click fires";
    vdos::HostMouseButton(0, false);
    vdos::Idle();
    ControlClearAllWas();
    RestoreMouseHandler();
}

TEST_F(DosGameMachine, SpaceEndsAFinishedMissionOnlyAfter108Steps) {
    struct Case {
        int stepsSinceEnd;
        bool space;
        int leave;
    };
    const Case cases[] = {{108, true, 0}, {109, true, 1}, {500, false, 0}, {0, false, 0}};
    for (const Case& c : cases) {
        GameState = GS_CAMPAIGN;
        MenuMode = 0;
        CampaignEntry = -1; // not the campaign's last mission
        ExitState = 2;
        ExitTick = 1000;
        SimTickCount = 1000 + c.stepsSinceEnd;
        LeaveMission = 0;
        if (c.space) {
            KeyBlock_Mark(57, KeyMark::KeyPress);
        }
        EXPECT_EQ(Game_HotKeys(), 0);
        EXPECT_EQ(LeaveMission, c.leave) << c.stepsSinceEnd << " steps, space " << c.space;
        // the finished mission's wait forgets every key either way
        EXPECT_FALSE(KeyWasPressed(57));
        KeyBlock_Mark(57, KeyMark::Clear);
    }
}

// F9 and F8 as the DOS keyboard delivers them reach the hero's hot keys in a campaign mission, and a
// recording running then ends before the tick they act in: the records hold neither key.
TEST_F(DosGameMachine, AHotKeyEndsARecordingBeforeItsTick) {
    Forms_Start();
    GameState = GS_CAMPAIGN;
    CampaignEntry = -1; // not the campaign's last mission
    MenuMode = 0;
    ExitState = 0;
    RestartNoBrief = 0;
    struct Case {
        const char* key;
        int scan;
    };
    for (const Case& c : {Case{"F9", 0x43}, Case{"F8", 0x42}}) {
        Hero_ClearImmortality();
        HeroData.energy = 100;
        ExitValue2 = 0;
        Demo_RecordStart();
        PlayerAction action{};
        Kbd2PlayerAction(&action);
        KeyBlock_Mark(c.scan, KeyMark::KeyPress);
        const int destroy = Kbd2PlayerAction(&action);
        KeyBlock_Mark(c.scan, KeyMark::Release);
        Kbd2PlayerAction(&action);
        Demo_RecordStop();
        EXPECT_TRUE(destroy == 1 || HeroImmortal == 1) << c.key << " acted";
        EXPECT_EQ(Demo_Recorded().size(), size_t(ACTION_RECORD)) << c.key << ": only the tick before it";
    }
    Hero_ClearImmortality();
}

// A key that the keyboard interrupt marks while the menu handles the frame's keys (the handler
// reached a poll point) was not read by that frame: the frame's clear keeps it for the next one,
// and clears the marks it did read, the action of a key pressed before the frame among them.
TEST_F(DosGameMachine, AKeyMarkedWhileTheMenuHandlesItsKeysReachesTheNextFrame) {
    LiveControls().keyAction[30] = 5;
    LiveControls().keySlot[30] = 1;
    GameState = GS_MENUS;
    MenuMode = 1;
    CurMenu = MENU_MAIN;
    MenuScreen& row = MenuScreens[MENU_MAIN];
    const MenuScreen saved = row;
    row.current = 0; // the game item
    row.handle = [](MenuScreen*, int, int32_t* sound) {
        KeyBlock_Mark(28, KeyMark::KeyPress); // Enter
        *sound = -1;
        return int(MR_STAY);
    };
    KeyBlock_Mark(30, KeyMark::KeyPress); // A, before the frame
    EXPECT_EQ(Game_HotKeys(), MR_STAY);
    row.handle = saved.handle;
    EXPECT_FALSE(KeyWasPressed(30));
    EXPECT_EQ(KeyBlock_ActionState(5), uint8_t(1u << 2)) << "the read action's press is cleared, held kept";
    EXPECT_TRUE(KeyWasPressed(28)) << "the late Enter is kept";
    EXPECT_EQ(Game_HotKeys(), MR_STAY);
    EXPECT_EQ(CurMenu, MENU_USERLIST) << "the next frame's main menu takes Enter";
    EXPECT_FALSE(KeyWasPressed(28));
    row = saved;
    MenuMode = 0;
}

// Escape pressed a moment into a menu frame's wait within tick: the key ends the wait at once, in
// the same tick, and the next frame reads it. before runs after the interrupt count is taken.
void EscapeEndsTheWait(uint32_t tick, void (*before)()) {
    const uint32_t interrupts = vdos::InputInterrupts();
    if (before != nullptr) {
        before();
    }
    const std::array<uint8_t, 2> escape = {0x01, 0x81};
    vdos::HostScanBytes(escape);
    const uint64_t pressed = vdos::NowUs();
    DosGame_WaitForTick(CurrentTick(), interrupts);
    EXPECT_EQ(CurrentTick(), tick + 1) << "the key ended the wait, not the tick";
    EXPECT_LE(vdos::NowUs() - pressed, 1000u);
    EXPECT_TRUE(KeyWasPressed(1));
    KeyBlock_Mark(1, KeyMark::Clear);
}

// A menu frame over a world that stands still waits on the machine's poll points for the game's next
// tick (36.4 a second from the DOS timer), and a key's interrupt ends the wait at once.
TEST_F(DosGameMachine, AMenuFrameWaitsForTheNextTickOrAKey) {
    DosGame_StartTicks();
    ASSERT_EQ(TimerDos_Begin(), 1);
    vdos::test::SetIdleStepUs(100);
    DosGame_SyncTicks();
    // the first wait ends on a tick boundary, the second one tick later
    DosGame_WaitForTick(CurrentTick(), vdos::InputInterrupts());
    const uint32_t tick = CurrentTick();
    const uint64_t start = vdos::NowUs();
    DosGame_WaitForTick(tick, vdos::InputInterrupts());
    EXPECT_EQ(CurrentTick(), tick + 1);
    const uint64_t tickUs = 1000000ull * 32768 / 1193182; // 27463 us
    EXPECT_NEAR(double(vdos::NowUs() - start), double(tickUs), 200.0) << "one whole tick";
    // a tick that moved while the frame was drawn: no wait at all
    const uint64_t late = vdos::NowUs();
    DosGame_WaitForTick(tick, vdos::InputInterrupts());
    EXPECT_EQ(vdos::NowUs(), late);
    // Escape pressed a moment into the wait: the next frame reads it in the same tick
    EscapeEndsTheWait(tick, nullptr);
    vdos::test::SetIdleStepUs(0);
    TimerDos_End();
}

// The i-glasses! tracker answers the sample request that every frame sends with eight bytes, each a
// serial interrupt. Were they taken for input, each answer would end the menu frame's wait and start
// the next frame, which asks again: the menus would redraw as fast as the machine runs, thousands of
// frames a second. The wait sleeps through them to the next tick, and a key still ends it at once.
TEST_F(DosGameMachine, AMenuFrameSleepsThroughTheHeadTrackersAnswers) {
    RestoreKeyboardHandler();
    vdos::Shutdown();
    vdos::Config config;
    config.manualClock = true;
    config.headless = true;
    config.serial.ports[0].line = "iglasses"; // the machine's scripted tracker on COM1
    vdos::Boot(config);
    ASSERT_EQ(SetKeyboardHandler(), 1);
    constexpr int32_t kDivisor19200 = 6;
    constexpr int32_t kLine8N1 = 3;
    constexpr size_t kSampleBytes = 8;
    *Serial_Setup(0) = SerialPortSetup{
        .base = 0x3F8, .irq = 4, .divisor = kDivisor19200, .lineControl = kLine8N1, .flags = 0};
    ASSERT_EQ(Serial_Open(0), SERIAL_OK);
    DosGame_StartTicks();
    ASSERT_EQ(TimerDos_Begin(), 1);
    vdos::test::SetIdleStepUs(100);
    DosGame_SyncTicks();
    DosGame_WaitForTick(CurrentTick(), vdos::InputInterrupts()); // from a tick boundary
    const uint32_t tick = CurrentTick();
    ASSERT_EQ(Serial_PutChar(0, 'S'), 1);
    DosGame_WaitForTick(tick, vdos::InputInterrupts());
    EXPECT_EQ(CurrentTick(), tick + 1) << "the tick ended the wait, not the tracker's answer";
    // eight bytes at 19200 bits a second take about 4.2 ms of the tick's 27.5
    EXPECT_EQ(Serial_RxCount(0), kSampleBytes) << "the whole sample came in during the wait";
    // with the tracker answering, Escape pressed a moment into the wait still ends it
    EscapeEndsTheWait(tick, [] { ASSERT_EQ(Serial_PutChar(0, 'S'), 1); });
    vdos::test::SetIdleStepUs(0);
    TimerDos_End();
    Serial_Close(0);
}

// Voice chat reads this game's values once the program's forms are in: a talker's place from the
// client's player records, the listener from the sound layer, and its switch from the sound
// settings (without a recording driver it stays off instead of taking full duplex).
TEST_F(DosGameMachine, VoiceChatReadsTheGamesRecordsAndSoundSettings) {
    Forms_Start();
    const VoiceSvc& svc = Np_Svc();
    NetPlayers[5] = NetPlayerWorld{};
    NetPlayers[5].state = NETPLR_ALIVE;
    NetPlayers[5].x = 0x120000;
    NetPlayers[5].y = -0x30000;
    NetPlayers[6] = NetPlayerWorld{};
    Snd_Ears() = SndEars{.x = 0x50000, .y = 0x70000, .z = 0, .heading = 0};
    int32_t x = 0, y = 0;
    EXPECT_EQ(svc.PlayerPlace(5, &x, &y), 1);
    EXPECT_EQ(x, 0x120000);
    EXPECT_EQ(y, -0x30000);
    EXPECT_EQ(svc.PlayerPlace(6, &x, &y), 0);
    EXPECT_EQ(svc.PlayerPlace(16, &x, &y), 0);
    EXPECT_EQ(svc.EarsX(), 0x50000);
    EXPECT_EQ(svc.EarsY(), 0x70000);

    EXPECT_EQ(Np_InitInput(nullptr), 1);
    EXPECT_STREQ(Np_MessageText(), "Phone not enabled, but called InitInput");
    EXPECT_EQ(Np_GetPhoneMode(), 0);
    Np_SetServices(nullptr);
    NetPlayers[5] = NetPlayerWorld{};
}

} // namespace
