// The game-state loop: start-up, state entry and leave, the frame loop with its hot keys,
// menus and simulation steps, the network frame step, the command line and shut-down.
#include "shell/shared/gameloop.h"

#include "base/error.h"
#include "base/files.h"
#include "base/timerwin.h"
#include "common/cp866.h"
#include "common/random.h"
#include "common/text.h"
#include "menus/kit/menus.h"
#include "menus/shared/campaign.h"
#include "netgame/netgame.h"
#include "netgame/netmaps.h"
#include "render/2d/paleffects.h"
#include "render/2d/screen.h"
#include "render/2d/stretch.h"
#include "render/frame.h"
#include "shell/core/config.h"
#include "shell/core/msglog.h"
#include "shell/shared/cdmusic.h"
#include "shell/shared/controllers.h"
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
#include "shell/voiceoff/voicechat.h"
#include "shell/win/winmain.h"
#include "world/core/camera.h"
#include "world/hero/hero.h"
#include "world/statics/exit.h"
#include "world/ticks.h"

#include "platform/sys/clock.h"
#include "platform/win32/trace.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

int g_menuShownAtStart = 0; // menu mode when the frame's input was read
// The tick the frame was drawn at, and the wake-up count taken just after it (in this order: a
// tick that moves in between is then seen by its value, not taken for input).
uint32_t g_shownTick = 0;
uint32_t g_wakesAtShow = 0;

// The longest sleep between two frames: two ticks, a bound for a timer that has stopped (the
// timer's wake-up ends a sleep as soon as its counter moves).
constexpr uint32_t kTickWaitLimitMs = 55;

// Every camera update moves the listener and tells the library the water level.
void CameraListener(int32_t x, int32_t y, int32_t z, int32_t heading) {
    SetEarsPosition(x, y, z, heading);
    RefreshSoundSources();
    SetEnvironmentFX();
}

void ShowFrame() {
    V_WinCameraShow(0);
}

void BlackScreenAndPalette() {
    V_SetBlackPal();
    SetNewPalette(MissionPalette());
}

} // namespace

void GameLoop_EnterState() {
    // every state starts the generator again; the fixed seed where demos must replay
    InitRandom(GameSteps_FixedSeed(GameState));
    GameSteps_Load();
    if (GameState == GS_MENUS) {
        GameSteps_EnterMenus(BlackScreenAndPalette);
    } else if (GameState == GS_NETCONNECT) {
        // the connection menus run inside the normal frame loop (drawn, with the network
        // step), so that the connection can make progress while they wait
        ControlsMenuDesactivise();
        MenuMode = 1;
        GameSteps_StartClock();
    } else {
        GameSteps_EnterPlay(0, BlackScreenAndPalette);
    }
    GameSteps_MissionEntered();
}

namespace {

// The screen shown (-1 the game without a menu) goes to the trace when it changes, so that
// scripted runs can wait for a screen before they press its keys.
void TraceScreen() {
    static int shown = -2;
    const int now = MenuMode != 0 ? CurMenu : -1;
    if (now != shown) {
        shown = now;
        Win32_Trace("menu %d", now);
    }
}

// The mission's goals go to the trace when they change, so that scripted runs can wait for them: the
// destroy targets destroyed, the own convoy's counter (1 under way, 2 arrived) and the exit's opening; a
// demo's fight goes there through its aid.
void TraceGoals() {
    DemoAid_TickDone();
    static int destroyed = 0, convoy = 0, open = 0;
    if (MisStat.destroyDestroyed != destroyed) {
        destroyed = MisStat.destroyDestroyed;
        Win32_Trace("targets: %d of %d destroyed at tick %d", destroyed, MisStat.destroyCreated,
                    SimTickCount);
    }
    if (MisStat.ownCarrier != convoy) {
        convoy = MisStat.ownCarrier;
        Win32_Trace("convoy: %d at tick %d", convoy, SimTickCount);
    }
    if (ExitData.open != open) {
        open = ExitData.open;
        Win32_Trace("exit: open %d at tick %d", open, SimTickCount);
    }
}

// A menu over a world that stands still has nothing new to show before the next tick: the frame
// sleeps until the counter moves past the drawn tick, or until input reaches the window (its key is
// then read by the next frame at once).
void WaitForNextTick() {
    if (CurrentTick() != g_shownTick) {
        return; // the frame took a tick or more
    }
    Sys_SleepUntilWoken(kTickWaitLimitMs, g_wakesAtShow);
}

// The world's part of the frame, after its hot keys: in a mission the ticks that passed since the
// last frame are run, and a mission that was left ends. Under the menus, the connection screens
// and a campaign's menu the world stands still: the frame keeps the sounds going and waits for the
// next tick, and the menu's closing must not bring a burst of catch-up ticks. Returns a result
// (0 stays).
int SimulationPart() {
    if (GameState == GS_MENUS || GameState == GS_NETCONNECT) {
        PauseCyclicSoundFX();
        if (GameState == GS_MENUS) {
            SetEarsPosition(0, 0, 0, 0);
        }
        RefreshSoundSources();
        WaitForNextTick();
        LastSimTick = CurrentTick();
        return 0;
    }
    if (GameState == GS_CAMPAIGN && MenuMode != 0) {
        RefreshSoundSources();
        WaitForNextTick();
        return 0;
    }
    if (GameState == GS_CAMPAIGN && g_menuShownAtStart != 0) {
        LastSimTick = CurrentTick();
        V_WinCameraShow(0);
        Sys_Sleep(60);
        LastSimTick = CurrentTick();
        ControlClearAllWas();
        return 0;
    }
    GameLoop_RunElapsedTicks();
    GameSteps_TraceHero();
    if (LeaveMission) {
        return GameSteps_MissionEnd(ShowFrame);
    }
    return 0;
}

void ShutDown() {
    GameLoop_SaveSettings();
    Net_Done();
    DoneSound();
    RestoreMouseHandler();
    RestoreKeyboardHandler();
    V_TextMode();
    LibDoneWork();
    FS_Done();
    std::printf("\nThank you for playing K.U.V.\n");
    std::fflush(stdout);
}

// Returns 1 when the program is to end.
int LeaveState(int r) {
    StopCD();
    ClearAllSoundFX();
    GameSteps_Leave(r);
    if (r == MR_QUIT) {
        ShutDown();
        return 1;
    }
    int next = GameLoop_NextState(GameState, r);
    if (next < 0) {
        InternalERROR(r == MR_NETSTART ? "mnuspc:mp" : "mnuspc");
    }
    GameState = next;
    return 0;
}
} // namespace

namespace {
// The start-up has put the settings in force: before, a save would give the files the defaults.
std::atomic<bool> g_settingsInForce{false};
// One save at a time: a display lost under the game may save from another thread.
std::mutex g_saveLock;
} // namespace

void GameLoop_SaveSettings() {
    if (!g_settingsInForce.load()) {
        return;
    }
    std::lock_guard<std::mutex> hold(g_saveLock);
    SaveNumberOfLastPlayedUser();
    if (CurUser() >= 0) {
        UserConfig_Save(CurUser());
    }
    WriteGlobalConfig("kuv.cfg");
}

int GameLoop_NextState(int state, int result) {
    static constexpr std::array<int, 10> kStateOf = {-1,        GS_MENUS, GS_CAMPAIGN, GS_NETCONNECT, -1,
                                                     GS_BATTLE, GS_DEMO,  GS_INTRO,    GS_FINAL,      -1};
    if (result == MR_NETSTART) {
        return state == GS_NETCONNECT ? GS_NETGAME : -1;
    }
    if (result < 0 || result >= int(kStateOf.size())) {
        return -1;
    }
    return kStateOf[size_t(result)];
}

uint32_t GameLoop_CatchUp(uint32_t sampled) {
    uint32_t now = CurrentTick();
    if (int32_t(now - sampled) > CATCHUP_MAX_TICKS) {
        return now - CATCHUP_MAX_TICKS;
    }
    return sampled;
}

void GameLoop_RunElapsedTicks() {
    // the world waits for a whole tick, asleep until the timer moves the counter
    uint32_t wakes = Sys_WakeCount();
    uint32_t sampled = CurrentTick();
    while (sampled == LastSimTick) {
        Sys_SleepUntilWoken(kTickWaitLimitMs, wakes);
        wakes = Sys_WakeCount();
        sampled = CurrentTick();
    }
    const int32_t n = GameSteps_TicksToRun(&sampled);
    const int pain = Game_SimTicks(n, TraceGoals);
    RegisterPalette_Pain(pain);
    LastSimTick = GameLoop_CatchUp(sampled);
}

int GameLoop_Frame() {
    // the connection screens read the network themselves until the game starts
    if (GameState == GS_NETGAME) {
        if (int r = MainNet_Step(); r != 0) {
            return r;
        }
    }
    TraceScreen();
    g_shownTick = CurrentTick();
    g_wakesAtShow = Sys_WakeCount();
    V_WinCameraShow(0);
    if (const int shot = DemoAid_ShotDue(GameState, SimTickCount, KUV2_FrameSettled()); shot >= 0) {
        ScreenShot(shot);
    }
    if (KeyWasPressed(K_F12) || KeyWasPressed(K_PRINTSCREEN)) {
        KeyClearWas(K_F12);
        KeyClearWas(K_PRINTSCREEN);
        // scripted runs wait for this line before they look for the picture
        ScreenShot(-1);
        Win32_Trace("screenshot: taken");
    }
    Controllers_Do();
    // the frame's keys: the clears below take only what is read from here on
    ControlReadMarks();
    g_menuShownAtStart = MenuMode;
    Keys_RatingAndBrowse();
    int r = 0;
    if (CloseRequested.exchange(0)) {
        r = MR_QUIT;
    } else if (MenuMode != 0) {
        r = MenuKeyHandler();
        ControlClearAllWas();
        if (r == MR_NETSTART && GameState == GS_NETCONNECT) {
            GameSteps_EnterNetGame(BlackScreenAndPalette);
            return 0;
        }
    } else if (int screen = Keys_HotKeyScreen(); screen >= 0) {
        CurMenu = screen;
        MenuMode = 1;
        ControlClearAllWas();
        SoundFXmono("MenuEnter", 124, 127);
        return 0;
    } else {
        r = Keys_Play(nullptr);
    }
    if (r != 0) {
        return GameSteps_LeaveFrame(r, ShowFrame);
    }
    return SimulationPart();
}

void PlayMovie(const char*, int) {}

int MainNet_Step() {
    return GameSteps_NetStep(ShowFrame);
}

int GameLoop_Announce(int argc, char** argv) {
    char version[32];
    std::snprintf(version, sizeof version, "v%i.%02i (net:v%i.%02i)", 1, 3, 1, 0);
    std::printf("\n\n");
    std::printf("K.U.V.  %s  %s  %s %s\n", "Full Version", version, "May 12 1998", "03:51:06");
    const int goOn = ParseCommandLine(argc, argv);
    std::fflush(stdout);
    return goOn;
}

int main_win(int argc, char** argv) {
    Services_Start();
    GameLoop_StartUp(argc, argv);
    g_settingsInForce = true;
    for (;;) {
        GameLoop_EnterState();
        int result = 0;
        while ((result = GameLoop_Frame()) == 0) {
        }
        if (LeaveState(result)) {
            return 0;
        }
    }
}

void GameLoop_StartUp(int argc, char** argv) {
    std::printf("\n%s\n", "Game loading...");
    std::fflush(stdout);
    Sys_Sleep(10);
    Init_Rend();
    // the renderer's full-screen pictures wait through the menus' key-skipping delay, and the
    // message log's window follows the view window
    FullScreen_Wait = delaySkipByKey;
    Scr_SetMsgWindow = Msg_SetWindow;
    Scr_SetListener = CameraListener;
    // the window mode takes the size and depth the window set-up granted
    V_Window = VideoWindow{WindowWidth, WindowHeight, ColorDepth};
    FS_Init();
    FS_NotMuchMemoryAvailable();
    ParseCommandLine(argc, argv);
    InitializeArmPics(".txr", 1);
    if (LibPrepareToWork() < 1) {
        ERROR("Loading library");
    }
    Rend_LoadStartUpData();
    InitWithDefaultConfiguration();
    // without a player to bring back, the network and a join from the command line make one
    const int noUser = TryToActivizeLastPlayedUser() == 0;
    Net_Init(16, noUser);
    Msg_Reset(0);
    InitRandom(0);
    DemoAid_Start();
    SetBattleMissionProperties(-1);
    RandomSelectDemoMission();
    DemoIndex = DemoAid_FirstDemo(DemoIndex);
    GameState = GS_INTRO;
    MenuMode = 0;
    RestartNoBrief = 0;
    if (JoinViaCmdLine) {
        JoinViaCmdLine_Activate(noUser);
    }
}
