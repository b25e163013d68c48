// The game loop's rules: menu results to game states, the wait for a tick and the cut of
// the backlog, and the command line.
#include "shell/shared/gameloop.h"

#include "base/files.h"
#include "base/timerwin.h"
#include "common/cp866.h"
#include "common/random.h"
#include "menus/kit/menus.h"
#include "menus/shared/campaign.h"
#include "netgame/netgame.h"
#include "shell/core/config.h"
#include "shell/shared/demoaid.h"
#include "shell/shared/gamesteps.h"
#include "shell/shared/inputdev.h"
#include "shell/shared/library.h"
#include "shell/shared/misdemo.h"
#include "shell/shared/mission.h"
#include "shell/shared/playkeys.h"
#include "shell/shared/services.h"
#include "shell/shared/sfxclient.h"
#include "shell/userlist/userlist.h"
#include "shell/win/winmain.h"
#include "tests/render/video_fixture.h"
#include "tests/support/kuvtest.h"
#include "tests/support/sampleset.h"
#include "world/core/cellmap.h"
#include "world/core/detect.h"
#include "world/core/objects.h"
#include "world/hero/demo.h"
#include "world/hero/hero.h"
#include "world/hero/player.h"

#include "platform/sys/clock.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

TEST(GameLoop, MenuResultsLeadToStates) {
    struct Case {
        int state, result, next;
    };
    const Case cases[] = {
        {GS_CAMPAIGN, MR_MENUS, GS_MENUS},
        {GS_MENUS, MR_CAMPAIGN, GS_CAMPAIGN},
        {GS_MENUS, MR_NETCONNECT, GS_NETCONNECT},
        {GS_NETGAME, MR_NETCONNECT, GS_NETCONNECT},
        {GS_NETCONNECT, MR_NETSTART, GS_NETGAME},
        {GS_MENUS, MR_NETSTART, -1},
        {GS_NETGAME, MR_NETSTART, -1},
        {GS_MENUS, MR_BATTLE, GS_BATTLE},
        {GS_DEMO, MR_DEMO, GS_DEMO},
        {GS_MENUS, MR_INTRO, GS_INTRO},
        {GS_CAMPAIGN, MR_FINAL, GS_FINAL},
        {GS_MENUS, 10, -1},
        {GS_MENUS, -1, -1},
        {GS_MENUS, MR_STAY, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GameLoop_NextState(c.state, c.result), c.next)
            << "state " << c.state << " result " << c.result;
    }
}

namespace {
// A clock whose sleep also runs the tick timer, as its thread would meanwhile, and at a chosen
// time (0: never) hands Escape to the window as the window thread does: marked, then a wake-up.
std::atomic<uint32_t> g_now{0};
uint32_t g_escapeAt = 0;
uint32_t Now() {
    return g_now.load();
}
void SleepAndTick(uint32_t ms) {
    g_now += ms;
    Timer_Func(0, 0, 0, 0, 0);
    if (g_escapeAt != 0 && g_now >= g_escapeAt) {
        g_escapeAt = 0;
        KeybWin_Msg(LPARAM((0x01 << 16) | 1), true);
        Sys_Wake();
    }
}
const ClockSource kTicking = {.Milliseconds = Now, .Sleep = SleepAndTick};

// The ticks run a world without objects, as before the program's first mission: the objects and
// shots of a mission an earlier test loaded would move, draw from the generator and end a demo
// that has no records, and its birth points would give a hero to the states' entries, which load
// no mission here.
void EmptyWorld() {
    ClearAllObjects();
    Detect_ClearAll();
    SoulCount = 0;
    BirthPointCount = 0;
    FillMaps();
}

struct TickFixture : ::testing::Test {
    void SetUp() override {
        g_now = 1000;
        Sys_SetClock(&kTicking);
        ASSERT_EQ(TimerWin_Begin(), 1);
        TimerWin_End();                // the test drives the timer itself
        UseWindowMode(640, 480, true); // the frames are shown through it
        EmptyWorld();
        GameState = GS_BATTLE;
        LeaveMission = 0;
        SimTickCount = 0;
        LastSimTick = CurrentTick();
    }
    void TearDown() override { Sys_SetClock(nullptr); }
    void AdvanceTicks(int ticks) {
        g_now += uint32_t(ticks) * 55 / 2 + 1;
        Timer_Func(0, 0, 0, 0, 0);
    }
};
} // namespace

TEST_F(TickFixture, WaitsForAWholeTickThenRunsOneStepPerTick) {
    GameLoop_RunElapsedTicks();
    EXPECT_EQ(SimTickCount, 1) << "with the counter unchanged the loop waits for exactly one tick";
    EXPECT_GE(g_now.load(), 1014u) << "the first tick ends after 13.75 ms";
    AdvanceTicks(5);
    GameLoop_RunElapsedTicks();
    EXPECT_EQ(SimTickCount, 6);
    EXPECT_EQ(LastSimTick, CurrentTick());
}

TEST_F(TickFixture, ASlowFrameRunsAllItsTicksAndCarriesAtMostTwelve) {
    AdvanceTicks(30);
    GameLoop_RunElapsedTicks();
    EXPECT_EQ(SimTickCount, 30) << "a frame that took 30 ticks runs 30 steps";
    struct Case {
        uint32_t behind; // ticks the timer ran past the sampled tick during the steps
        uint32_t last;   // last simulated tick, relative to the sampled one
    };
    const Case cases[] = {{0, 0}, {12, 0}, {13, 1}, {40, 28}};
    for (const Case& c : cases) {
        uint32_t sampled = CurrentTick();
        TickCounter.store(sampled + c.behind);
        EXPECT_EQ(GameLoop_CatchUp(sampled), sampled + c.last) << "timer " << c.behind << " ticks ahead";
    }
    uint32_t sampled = CurrentTick();
    LastSimTick = sampled - 40;
    SimTickCount = 0;
    GameLoop_RunElapsedTicks();
    EXPECT_EQ(SimTickCount, 40);
    TickCounter.store(sampled); // the network may set the counter back
    LastSimTick = sampled + 5;
    GameLoop_RunElapsedTicks();
    EXPECT_EQ(SimTickCount, 41) << "a counter behind the world counts as one tick";
}

TEST_F(TickFixture, ADemoStopsAtAShotTickUntilItsFrameIsShot) {
    setenv("KUV_DEMO_SHOTS", "5,9", 1);
    DemoAid_Start();
    unsetenv("KUV_DEMO_SHOTS");
    GameState = GS_DEMO;
    DemoAid_MissionEntered(GS_DEMO, "Sng01", 1);
    AdvanceTicks(30);
    GameLoop_RunElapsedTicks();
    EXPECT_EQ(SimTickCount, 5) << "a slow frame runs only up to the shot's tick";
    AdvanceTicks(3);
    GameLoop_RunElapsedTicks();
    EXPECT_EQ(SimTickCount, 5) << "no tick runs before the shot's frame";
    EXPECT_EQ(DemoAid_ShotDue(GS_DEMO, SimTickCount, false), -1);
    AdvanceTicks(3);
    GameLoop_RunElapsedTicks();
    EXPECT_EQ(SimTickCount, 5) << "nor while its frames are still settling";
    EXPECT_EQ(DemoAid_ShotDue(GS_DEMO, SimTickCount, true), 0);
    GameLoop_RunElapsedTicks();
    EXPECT_EQ(SimTickCount, 9);
    EXPECT_EQ(DemoAid_ShotDue(GS_DEMO, SimTickCount, true), 1);
    AdvanceTicks(6);
    GameLoop_RunElapsedTicks();
    EXPECT_GT(SimTickCount, 9 + 5) << "after the last shot the world runs its backlog again";
    DemoAid_MissionLeft(GS_DEMO, SimTickCount);
    // a played mission is never held
    GameState = GS_CAMPAIGN;
    SimTickCount = 0;
    DemoAid_MissionEntered(GS_CAMPAIGN, "Sng01", 1);
    LastSimTick = CurrentTick();
    AdvanceTicks(8);
    GameLoop_RunElapsedTicks();
    EXPECT_EQ(SimTickCount, 8);
    DemoAid_MissionLeft(GS_CAMPAIGN, SimTickCount);
    DemoAid_Start();
}

namespace {
struct CmdResult {
    int result;
    std::string out;
};
CmdResult Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "kuv");
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    int r = ParseCommandLine(int(args.size()), argv.data());
    return {r, testing::internal::GetCapturedStdout()};
}
} // namespace

TEST(GameLoop, CommandLineOptions) {
    for (const char* help : {"-HELP", "/help", "-?"}) {
        CmdResult r = Parse({"-NoSound", help});
        EXPECT_EQ(r.result, 0) << help;
        EXPECT_EQ(CommandLine_ExitStatus(), 0) << help << ": the help asked for is no failure";
        EXPECT_NE(r.out.find("Command-line options (case is not significant)"), std::string::npos) << help;
    }
    CmdResult ok = Parse({"/nosound", "-novesa2", "-JOIN", "10.0.0.1", "7000", "-psw", "secret"});
    EXPECT_EQ(ok.result, 1);
    EXPECT_EQ(ok.out, "");
    EXPECT_EQ(NoSound, 1);
    EXPECT_EQ(NoVESA2, 1);
    EXPECT_EQ(JoinViaCmdLine, 1);
    struct Bad {
        std::vector<std::string> args;
        const char* message;
    };
    const Bad bad[] = {
        {{"-Join", "10.0.0.1"}, "Error in command line ('Join' option)\n"},
        {{"-Join", "a", "b", "c"}, "Error in command line ('Join' option)\n"},
        {{"-Psw"}, "Error in command line ('Psw' option)\n"},
        {{"-Psw", "a", "b", "-NoSound"}, "Error in command line ('Psw' option)\n"},
    };
    for (const Bad& b : bad) {
        CmdResult r = Parse(b.args);
        EXPECT_EQ(r.result, 0) << b.message;
        EXPECT_EQ(CommandLine_ExitStatus(), 1) << b.message;
        EXPECT_EQ(r.out.rfind(b.message, 0), 0u) << r.out;
        EXPECT_NE(r.out.find("-Psw <password>"), std::string::npos) << "usage follows the error";
    }
    EXPECT_EQ(Parse({"-?"}).result, 0);
    EXPECT_EQ(CommandLine_ExitStatus(), 0) << "a help after an error ends with 0";
    EXPECT_EQ(Parse({}).result, 1);
    EXPECT_EQ(NoSound, 0) << "the flags are taken afresh";
}

// A program's own options follow the usage lines every program prints, after the help and after an
// error alike.
TEST(GameLoop, TheUsageListsTheProgramsOwnOptions) {
    const std::string common = "  -Psw <password>           Use password for net game\n";
    constexpr std::array<const char*, 2> kOwn = {"  -One <n>    First\n", "  -Two        Second\n"};
    CommandLine_SetOwnOptions(kOwn);
    const std::string help = Parse({"-help"}).out;
    const std::string error = Parse({"-Join"}).out;
    CommandLine_SetOwnOptions({});
    for (const std::string& out : {help, error}) {
        const std::string tail = common + kOwn[0] + kOwn[1];
        ASSERT_GE(out.size(), tail.size()) << out;
        EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << "the own options after the common ones";
    }
    const std::string plain = Parse({"-help"}).out;
    EXPECT_EQ(plain.substr(plain.size() - common.size()), common)
        << "no own options once they are taken away";
}

namespace {
LPARAM KeyParam(int scan) {
    return LPARAM((scan << 16) | 1);
}
} // namespace

TEST_F(TickFixture, HotKeysOpenMenusAndACampaignPausesUnderThem) {
    SetKeyboardHandler();
    MenuMode = 0;
    GameState = GS_CAMPAIGN;
    struct HotKey {
        int scan, screen;
    };
    for (const HotKey& k : {HotKey{0x01, 0}, HotKey{0x3B, 36}, HotKey{0x40, 21}, HotKey{0x44, 42}}) {
        MenuMode = 0;
        KeybWin_Msg(KeyParam(k.scan), true);
        KeybWin_Msg(KeyParam(0x10), true); // another key pressed in the same frame
        EXPECT_EQ(GameLoop_Frame(), 0);
        EXPECT_EQ(MenuMode, 1) << "scan " << k.scan;
        EXPECT_EQ(CurMenu, k.screen) << "scan " << k.scan;
        EXPECT_EQ(KeySomethingWasPressed(), 0) << "opening a menu clears all marks";
    }
    // under a menu the campaign does not move, and closing it does not catch up
    AdvanceTicks(20);
    EXPECT_EQ(GameLoop_Frame(), 0);
    EXPECT_EQ(SimTickCount, 0) << "the campaign pauses under a menu";
    CurMenu = MENU_MAIN;
    KeybWin_Msg(KeyParam(0x01), true); // Escape in the main menu closes it in this frame
    EXPECT_EQ(GameLoop_Frame(), 0);
    EXPECT_EQ(MenuMode, 0);
    EXPECT_EQ(SimTickCount, 0);
    EXPECT_EQ(LastSimTick, CurrentTick()) << "the paused time is dropped";
    EXPECT_EQ(GameLoop_Frame(), 0);
    EXPECT_EQ(SimTickCount, 1) << "then the world goes on tick by tick";
    // a battle keeps running under a menu
    GameState = GS_BATTLE;
    MenuMode = 1;
    AdvanceTicks(3);
    EXPECT_EQ(GameLoop_Frame(), 0);
    EXPECT_EQ(SimTickCount, 4);
    MenuMode = 0;
}

// A menu over a world that stands still is drawn once a tick: its frame sleeps until the counter
// moves, and a key reaching the window meanwhile ends the sleep, so that the next frame reads it.
TEST_F(TickFixture, AMenuFrameSleepsUntilTheNextTickOrAKey) {
    SetKeyboardHandler();
    // the tick at a time of the clock, by the timer's rule (the timer started at 1000 ms)
    auto tickAt = [](uint32_t ms) { return ((ms - 1000) * 2 + 27) / 55; };
    for (int state : {GS_CAMPAIGN, GS_MENUS}) {
        GameState = state;
        MenuMode = 1;
        CurMenu = MENU_MAIN;
        for (int frame = 0; frame < 3; frame++) {
            const uint32_t shown = CurrentTick();
            EXPECT_EQ(GameLoop_Frame(), 0);
            EXPECT_EQ(CurrentTick(), shown + 1) << "state " << state << " frame " << frame;
            EXPECT_EQ(tickAt(g_now - 1), shown) << "the frame ends as soon as the tick moves";
            EXPECT_EQ(tickAt(g_now), shown + 1);
        }
        const uint32_t shown = CurrentTick();
        const uint32_t keyAt = g_now + 5;
        g_escapeAt = keyAt;
        EXPECT_EQ(GameLoop_Frame(), 0);
        EXPECT_EQ(g_now.load(), keyAt);
        EXPECT_EQ(CurrentTick(), shown) << "state " << state << ": the key ends the sleep, not the tick";
        EXPECT_TRUE(KeyWasPressed(0x01));
        ControlClearAllWas();
    }
    // in a campaign the next frame takes Escape: the main menu closes
    GameState = GS_CAMPAIGN;
    CurMenu = MENU_MAIN;
    g_escapeAt = g_now + 5;
    EXPECT_EQ(GameLoop_Frame(), 0);
    EXPECT_EQ(MenuMode, 1);
    EXPECT_EQ(GameLoop_Frame(), 0);
    EXPECT_EQ(MenuMode, 0) << "the key woke the frame and reached the next one";
}

TEST_F(TickFixture, ToggleKeysAndTheWindowClose) {
    SetKeyboardHandler();
    ControlStructure& c = LiveControls();
    c.keyAction.fill(NO_BINDING);
    c.keySlot.fill(NO_BINDING);
    c.keyAction[19] = 10; // R: AlwaysRun
    c.keySlot[19] = 0;
    GameState = GS_CAMPAIGN;
    MenuMode = 0;
    ExitState = 0;
    AlwaysRun = 1;
    KeybWin_Msg(KeyParam(0x13), true);
    AdvanceTicks(1);
    EXPECT_EQ(GameLoop_Frame(), 0);
    EXPECT_EQ(AlwaysRun, 0);
    EXPECT_EQ(UserCfg.AlwaysRun, 0) << "stored in the user's configuration";
    EXPECT_EQ(GameLoop_Frame(), 0);
    EXPECT_EQ(AlwaysRun, 0) << "one press, one toggle";
    GameState = GS_BATTLE;
    KeybWin_Msg(KeyParam(0x13), true);
    AdvanceTicks(1);
    GameLoop_Frame();
    EXPECT_EQ(AlwaysRun, 0) << "a battle has no run toggle";

    CloseRequested = 1;
    EXPECT_EQ(GameLoop_Frame(), MR_QUIT) << "a close from the window system quits in order";
    EXPECT_STREQ(Caption, CP866("ВЫХОД..."));
    EXPECT_EQ(CloseRequested.load(), 0);
    Caption = nullptr;
}

// ---- start-up and state entry on the sample set ----
// The calls the game loop makes into the network set-up, the menus, the message log and the
// sound client are recorded on their way (the test program links with --wrap for them).
namespace {
struct NetInitCall {
    int clients, noUser;
};
std::vector<NetInitCall> g_netInits;
std::vector<int> g_joins;
int g_msgResets = 0;
std::vector<std::array<int32_t, 4>> g_ears;
std::vector<int> g_menuResults;      // scripted results of the menu key handler, first first
const char* g_missionFile = nullptr; // the loaded mission's file name, when the test names one
bool g_networkGoesOn = false;        // the client step answers 1: the game goes on
// The loads answer 1 without loading, and the intro leads straight to the menus: the state entry
// is looked at, not what a state loads (mission loading has tests of its own).
bool g_loadsAnswered = false;
bool g_missionsLoaded = false; // the missions load for real while the other loads stay answered
// Runs inside the menu key handler, as the window thread may while the game thread is there.
void (*g_duringMenuKeys)() = nullptr;
} // namespace

extern "C" {
void __real__Z8Net_Initii(int clients, int flags);
void __wrap__Z8Net_Initii(int clients, int flags) {
    g_netInits.push_back({clients, flags});
    __real__Z8Net_Initii(clients, flags);
}
void __real__Z23JoinViaCmdLine_Activatei(int createPlayer);
void __wrap__Z23JoinViaCmdLine_Activatei(int createPlayer) {
    g_joins.push_back(createPlayer);
    __real__Z23JoinViaCmdLine_Activatei(createPlayer);
}
void __real__Z9Msg_Reseti(int mode);
void __wrap__Z9Msg_Reseti(int mode) {
    g_msgResets++;
    __real__Z9Msg_Reseti(mode);
}
void __real__Z15SetEarsPositioniiii(int32_t x, int32_t y, int32_t z, int32_t heading);
void __wrap__Z15SetEarsPositioniiii(int32_t x, int32_t y, int32_t z, int32_t heading) {
    g_ears.push_back({x, y, z, heading});
    __real__Z15SetEarsPositioniiii(x, y, z, heading);
}
const char* __real__Z15MissionFileNamev();
const char* __wrap__Z15MissionFileNamev() {
    return g_missionFile ? g_missionFile : __real__Z15MissionFileNamev();
}
void __real__Z17BeforeGameLoadingi(int restart);
void __wrap__Z17BeforeGameLoadingi(int restart) {
    if (!g_loadsAnswered) {
        __real__Z17BeforeGameLoadingi(restart);
    } else if (GameState == GS_INTRO || GameState == GS_FINAL) {
        GameState = GS_MENUS;
    }
}
int __real__Z19StaticScreenLoadingv();
int __wrap__Z19StaticScreenLoadingv() {
    return g_loadsAnswered ? 1 : __real__Z19StaticScreenLoadingv();
}
int __real__Z15GamePlayLoadingv();
int __wrap__Z15GamePlayLoadingv() {
    return g_loadsAnswered && !g_missionsLoaded ? 1 : __real__Z15GamePlayLoadingv();
}
int __real__Z17NetCli_ClientStepi(int alone);
int __wrap__Z17NetCli_ClientStepi(int alone) {
    return g_networkGoesOn ? 1 : __real__Z17NetCli_ClientStepi(alone);
}
int __real__Z14MenuKeyHandlerv();
int __wrap__Z14MenuKeyHandlerv() {
    if (g_duringMenuKeys != nullptr) {
        g_duringMenuKeys();
    }
    if (g_menuResults.empty()) {
        return __real__Z14MenuKeyHandlerv();
    }
    int r = g_menuResults.front();
    g_menuResults.erase(g_menuResults.begin());
    return r;
}
}

namespace {
// The seed InitRandom leaves: 12345 when fixed, 21678 otherwise (the generator's rule).
constexpr uint32_t kFixedSeed = 12345, kFreeSeed = 21678;

class GameStart : public TickFixture {
  protected:
    void SetUp() override {
        TickFixture::SetUp();
        Services_Start(); // as main_win does first
        SampleSet_CopyInto(dir.Path());
        g_netInits.clear();
        g_joins.clear();
        g_msgResets = 0;
        g_ears.clear();
        g_menuResults.clear();
        g_missionFile = nullptr;
        g_networkGoesOn = false;
        g_loadsAnswered = true;
    }
    void TearDown() override {
        g_loadsAnswered = false;
        g_missionFile = nullptr;
        g_missionsLoaded = false;
        LibDoneWork();
        FS_Done();
        JoinViaCmdLine = 0;
        GameState = GS_INTRO;
        MenuMode = 0;
        NoCurrentUser();
        TickFixture::TearDown();
    }
    // The start-up runs once a program; a second one in a test finds the library closed.
    void StartUp(std::vector<std::string> args) {
        LibDoneWork();
        FS_Done();
        args.insert(args.begin(), "kuv");
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        testing::internal::CaptureStdout();
        std::string report;
        try {
            GameLoop_StartUp(int(args.size()), argv.data());
        } catch (const FatalReport& r) {
            report = r.text;
        }
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(report, "") << "start-up stopped";
    }
    ScratchDir dir;
};
} // namespace

TEST_F(GameStart, WhetherAPlayerCameBackReachesTheNetworkAndTheJoin) {
    // the join walks the menus as a fresh program finds them
    auto freshMenus = [] {
        for (MenuScreen& m : MenuScreens) {
            m.current = 0;
        }
    };
    freshMenus();
    StartUp({"-Join", "127.0.0.1", "7000"});
    ASSERT_EQ(g_netInits.size(), 1u);
    EXPECT_EQ(g_netInits[0].clients, 16);
    EXPECT_EQ(g_netInits[0].noUser, 1) << "no saved player";
    ASSERT_EQ(g_joins.size(), 1u);
    EXPECT_EQ(g_joins[0], 1) << "the join creates its player";
    EXPECT_EQ(CurUser(), 0);
    EXPECT_STREQ(UserName(0), "NoName");
    EXPECT_EQ(GameState, GS_MENUS) << "the join goes on in the menus";
    EXPECT_EQ(MenuMode, 1);
    EXPECT_EQ(CurMenu, MENU_MULTICONNECT);
    EXPECT_EQ(NetConnectStep, 0);
    EXPECT_STREQ(Net_GetInit()->udpServerHost.data(), "127.0.0.1");
    EXPECT_EQ(Net_GetInit()->udpServerPort, 7000);
    UserChangeName(0, "");
    SaveUsersList();
    NoCurrentUser();
    freshMenus();

    // a saved player is brought back: the join takes that player
    UserChangeName(3, "Pilot");
    SaveUsersList();
    SetCurUser(3, 0);
    SaveNumberOfLastPlayedUser();
    NoCurrentUser();
    g_netInits.clear();
    g_joins.clear();
    StartUp({"-Join", "127.0.0.1", "7000"});
    EXPECT_EQ(CurUser(), 3);
    ASSERT_EQ(g_netInits.size(), 1u);
    EXPECT_EQ(g_netInits[0].noUser, 0);
    ASSERT_EQ(g_joins.size(), 1u);
    EXPECT_EQ(g_joins[0], 0);
    EXPECT_EQ(CurMenu, MENU_MULTICONNECT) << "the player brought back joins";
    EXPECT_TRUE(UserIsEmpty(0)) << "no player made";

    g_joins.clear();
    StartUp({});
    EXPECT_TRUE(g_joins.empty()) << "no join asked for";
}

TEST_F(GameStart, EveryStateEntrySeedsTheGeneratorAndTheLogStartsWithTheGame) {
    StartUp({});
    g_missionFile = "Sng02.mis"; // a mission with a CD track
    g_networkGoesOn = true;
    struct Case {
        int state;
        uint32_t seed;
        int resets; // message-log resets at the entry
    };
    const Case cases[] = {
        {GS_MENUS, kFreeSeed, 0},      {GS_INTRO, kFixedSeed, 0}, {GS_FINAL, kFixedSeed, 0},
        {GS_BATTLE, kFreeSeed, 1},     {GS_DEMO, kFixedSeed, 1},  {GS_CAMPAIGN, kFreeSeed, 1},
        {GS_NETCONNECT, kFreeSeed, 0},
    };
    for (const Case& c : cases) {
        SetRandomSeed(777);
        Random();
        GameState = c.state;
        g_msgResets = 0;
        GameLoop_EnterState();
        EXPECT_EQ(RandomSeed(), c.seed) << "entry of state " << c.state;
        EXPECT_EQ(g_msgResets, c.resets) << "entry of state " << c.state;
    }
    // the connection menus start the game: state 7, and the log starts afresh
    GameState = GS_NETCONNECT;
    MenuMode = 1;
    g_msgResets = 0;
    g_menuResults = {MR_NETSTART};
    EXPECT_EQ(GameLoop_Frame(), 0);
    EXPECT_EQ(GameState, GS_NETGAME);
    EXPECT_EQ(g_msgResets, 1);
}

// A campaign mission recorded by the test aid starts as the demo that replays it: from the demo's
// seed, without automatic aiming and with enemies aiming at the present, whatever the player's own
// settings (which stay his). The other states start as they always do.
TEST_F(GameStart, ARecordedCampaignMissionStartsAsADemo) {
    g_missionFile = "Sng02.mis";
    const int autoTarget = UserCfg.AutoTarget;
    const int snipers = SniperRobots;
    struct Case {
        bool recording;
        int state;
        uint32_t seed;
        int autoTarget, prediction;
    };
    const Case cases[] = {
        {false, GS_CAMPAIGN, kFreeSeed, 1, 1}, {true, GS_CAMPAIGN, kFixedSeed, 0, 0},
        {true, GS_DEMO, kFixedSeed, 0, 0},     {true, GS_BATTLE, kFreeSeed, 0, 1},
        {true, GS_MENUS, kFreeSeed, -1, -1},
    };
    for (const Case& c : cases) {
        if (c.recording) {
            setenv("KUV_DEMO_RECORD", "any.dem", 1);
        }
        StartUp({});
        unsetenv("KUV_DEMO_RECORD");
        UserCfg.AutoTarget = 1;
        SniperRobots = 1;
        AutoTarget = TargetPrediction = -1;
        SetRandomSeed(777);
        GameState = c.state;
        GameLoop_EnterState();
        const std::string what =
            std::string(c.recording ? "recording, " : "") + "state " + std::to_string(c.state);
        EXPECT_EQ(RandomSeed(), c.seed) << what;
        EXPECT_EQ(AutoTarget, c.autoTarget) << what;
        EXPECT_EQ(TargetPrediction, c.prediction) << what;
        EXPECT_EQ(UserCfg.AutoTarget, 1) << what;
        GameSteps_Leave(MR_MENUS);
    }
    UserCfg.AutoTarget = autoTarget;
    SniperRobots = snipers;
    StartUp({});
}

// The demo the titles lead to is the one KUV_DEMO_FIRST names, whatever the start-up drew.
TEST_F(GameStart, TheFirstDemoIsTheOneTheAidNames) {
    for (const char* demo : {"0", "2", "3", "1"}) {
        setenv("KUV_DEMO_FIRST", demo, 1);
        StartUp({});
        unsetenv("KUV_DEMO_FIRST");
        EXPECT_EQ(DemoIndex, demo[0] - '0') << "KUV_DEMO_FIRST=" << demo;
    }
}

TEST_F(GameStart, MenusPutTheListenerAtTheOrigin) {
    StartUp({});
    GameState = GS_MENUS;
    GameLoop_EnterState();
    MenuMode = 1;
    g_ears.clear();
    g_menuResults = {MR_STAY};
    EXPECT_EQ(GameLoop_Frame(), 0);
    ASSERT_EQ(g_ears.size(), 1u) << "once a frame";
    EXPECT_EQ(g_ears[0], (std::array<int32_t, 4>{0, 0, 0, 0}));
}

// A campaign mission recorded through the game loop (KUV_DEMO_RECORD) in which F9 destroys the hero,
// F8 toggles immortality or Backspace automatic aiming: none is in the records, so the demo saved when
// the mission is left holds the ticks before the key's tick only, and a replay of it goes as the
// mission went.
TEST_F(GameStart, ARecordingEndsBeforeTheTickOfAHotKey) {
    setenv("KUV_DEMO_RECORD", "hotkey.dem", 1);
    StartUp({});
    unsetenv("KUV_DEMO_RECORD");
    SetKeyboardHandler();
    LiveControls().keyAction[0x0E] = A_AUTOTARGET; // Backspace, as both default sets bind it
    LiveControls().keySlot[0x0E] = 0;
    g_missionsLoaded = true;
    struct Case {
        const char* key;
        int scan;
    };
    for (const Case& c : {Case{"F9", 0x43}, Case{"F8", 0x42}, Case{"Backspace", 0x0E}}) {
        std::filesystem::remove(dir.Path() / "hotkey.dem");
        GameState = GS_CAMPAIGN;
        CampaignEntry = -1; // no campaign position: not its last mission
        ASSERT_EQ(SetMissionFileName("Sng01"), 1);
        GameLoop_EnterState();
        ASSERT_EQ(MenuMode, 0);
        for (int frame = 0; frame < 10; frame++) {
            AdvanceTicks(3);
            ASSERT_EQ(GameLoop_Frame(), 0);
        }
        const int keyTick = SimTickCount + 1;
        KeybWin_Msg(KeyParam(c.scan), true);
        KeybWin_Msg(KeyParam(c.scan), false);
        for (int frame = 0; frame < 10; frame++) {
            AdvanceTicks(3);
            ASSERT_EQ(GameLoop_Frame(), 0) << c.key;
        }
        EXPECT_TRUE(ExitValue2 == 1 || HeroImmortal == 1 || AutoTarget == 1) << c.key << " acted";
        DemoAid_MissionLeft(GameState, SimTickCount); // as leaving the state does
        GamePlayUnloading();
        const std::vector<uint8_t> file = dir.Read("hotkey.dem");
        ASSERT_EQ(file.size(), DEMO_HEADER + size_t(keyTick - 1) * ACTION_RECORD) << c.key;
        EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 13), "Sng01") << c.key;
    }
}

// ---- keys that land while a frame runs ----
namespace {
// The window thread presses a key while the game thread is inside a frame, after the frame read
// the keys: R (the run toggle's key), so that the frame after shows whether the press was kept.
void PressRunToggle() {
    KeybWin_Msg(KeyParam(0x13), true);
    KeybWin_Msg(KeyParam(0x13 | 0x80), false);
}
void SleepAndPressDuringThePause(uint32_t ms) {
    SleepAndTick(ms);
    if (ms == 60) {
        PressRunToggle(); // the campaign's pause after a closed menu
    }
}
const ClockSource kPressingDuringThePause = {.Milliseconds = Now, .Sleep = SleepAndPressDuringThePause};

struct LateKeys : TickFixture {
    void SetUp() override {
        TickFixture::SetUp();
        SetKeyboardHandler();
        ControlStructure& c = LiveControls();
        c.keyAction.fill(NO_BINDING);
        c.keySlot.fill(NO_BINDING);
        c.keyAction[19] = 10; // R: AlwaysRun
        c.keySlot[19] = 0;
        GameState = GS_CAMPAIGN;
        ExitState = 0;
        AlwaysRun = 1;
        MenuMode = 1;
        CurMenu = MENU_MAIN;
    }
    void TearDown() override {
        g_duringMenuKeys = nullptr;
        g_menuResults.clear();
        MenuMode = 0;
        TickFixture::TearDown();
    }
};
} // namespace

// A key pressed while the menu handles the frame's keys was not read by that frame: its clear keeps
// it, and the next frame takes it. The keys the frame did read are cleared.
TEST_F(LateKeys, AKeyPressedWhileTheMenuHandlesItsKeysReachesTheNextFrame) {
    KeybWin_Msg(KeyParam(0x10), true); // Q, read by this frame
    g_menuResults = {MR_STAY};
    g_duringMenuKeys = PressRunToggle;
    EXPECT_EQ(GameLoop_Frame(), 0);
    g_duringMenuKeys = nullptr;
    EXPECT_FALSE(KeyWasPressed(0x10)) << "the frame's own keys are cleared";
    EXPECT_TRUE(KeyWasPressed(0x13)) << "the late press is kept";
    MenuMode = 0; // the next frame plays: the run toggle takes the press
    AdvanceTicks(1);
    EXPECT_EQ(GameLoop_Frame(), 0);
    EXPECT_EQ(AlwaysRun, 0) << "the late press toggled running in the next frame";
}

// Escape closes the campaign's menu; the frame then pauses 60 ms before play goes on, and a key
// pressed in that pause is the player's first key of play.
TEST_F(LateKeys, AKeyPressedInThePauseAfterAClosedMenuReachesTheNextFrame) {
    Sys_SetClock(&kPressingDuringThePause);
    KeybWin_Msg(KeyParam(0x01), true);
    EXPECT_EQ(GameLoop_Frame(), 0);
    EXPECT_EQ(MenuMode, 0) << "Escape closed the main menu";
    EXPECT_FALSE(KeyWasPressed(0x01)) << "Escape was the frame's and is cleared";
    EXPECT_TRUE(KeyWasPressed(0x13)) << "the press in the pause is kept";
    Sys_SetClock(&kTicking);
    AdvanceTicks(1);
    EXPECT_EQ(GameLoop_Frame(), 0);
    EXPECT_EQ(AlwaysRun, 0) << "the press in the pause toggled running in the next frame";
}
