// The DOS builds' program entry and game-state loop: start-up, one pass per state, the frame loop
// with its hot keys and simulation steps, the network frame step, the mission end and shut-down.
#include "dosgame/dosgame.h"

#include "base/error.h"
#include "base/files.h"
#include "base/timerwin.h"
#include "common/cp866.h"
#include "common/random.h"
#include "common/text.h"
#include "dos/iglasses.h"
#include "dos/keyboard.h"
#include "dos/mouse.h"
#include "dos/netdos.h"
#include "dos/sndcd.h"
#include "dos/sndchan.h"
#include "dos/snddriver.h"
#include "dos/sndfx.h"
#include "dos/vfx1.h"
#include "dos/videodrv.h"
#include "dos/videomodes.h"
#include "dosgame/dosforms.h"
#include "dosgame/setup/dosconfig.h"
#include "menus/kit/menus.h"
#include "menus/shared/campaign.h"
#include "netgame/netcli.h"
#include "netgame/netgame.h"
#include "netgame/netmaps.h"
#include "netgame/netrating.h"
#include "netgame/netsetup.h"
#include "netgame/netsrv.h"
#include "render/2d/fonts.h"
#include "render/shared/palflash.h"
#include "render/shared/view.h"
#include "shell/core/config.h"
#include "shell/core/msglog.h"
#include "shell/core/winstate.h"
#include "shell/shared/cdmusic.h"
#include "shell/shared/controllers.h"
#include "shell/shared/demoaid.h"
#include "shell/shared/gameloop.h"
#include "shell/shared/gamesteps.h"
#include "shell/shared/inputdev.h"
#include "shell/shared/library.h"
#include "shell/shared/misdemo.h"
#include "shell/shared/mission.h"
#include "shell/shared/playkeys.h"
#include "shell/userlist/userlist.h"
#include "shell/voiceoff/voicechat.h"
#include "softrender/automap.h"
#include "softrender/landmmx.h"
#include "softrender/palreg.h"
#include "softrender/pcx.h"
#include "softrender/settings.h"
#include "softrender/slots.h"
#include "world/core/camera.h"
#include "world/hero/hero.h"
#include "world/ticks.h"

#include "platform/sys/clock.h"
#include "platform/sys/exitguard.h"
#include "platform/sys/sizesignal.h"
#include "platform/sys/stopsignal.h"
#include "platform/sys/sysfile.h"
#include "platform/vdos/memory.h"
#include "platform/vdos/vdos.h"
#include "platform/win32/trace.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <string>

namespace {

constexpr uint32_t kBiosTicks = 0x46C;
// The status of a program whose window's display went away: it ended in order without it, and the
// status says it did not end by the player's choice.
constexpr int kDisplayLostStatus = 1;
// The status of a program that cannot start: no display to open its window on.
constexpr int kStartFailedStatus = 1;

// The counter the game reads, and the raw count it last took over.
std::atomic<uint32_t> g_ticks{0};
uint32_t g_rawTicks = 0;
bool g_ticksStarted = false;

void ShowFrame() {
    VideoCamera camera{ScreenBuf};
    V_CameraShow(&camera);
}

void BlackOut() {
    V_ClearScrBlack();
    SetNewPalette(MissionPalette());
}

// The start of a state inside RunGameLoop.
void StartState(int) {
    if (GameState == GS_MENUS) {
        GameSteps_EnterMenus(BlackOut);
    } else if (GameState == GS_NETCONNECT) {
        // The connection screens run inside the frame loop, drawn and with the network step, so
        // that the connection makes progress while they wait.
        if (ControlsMenuIsActive()) {
            ControlsMenuDesactivise();
        }
        MenuMode = 1;
        GameSteps_StartClock();
    } else {
        GameSteps_EnterPlay(262144, BlackOut);
    }
    GameSteps_MissionEntered();
}

// The zoom actions step the map while it is shown, else the screen size.
void ZoomStep(int step) {
    MapShown ? Map_StepZoom(step) : Graphics_StepScreenSize(step);
}

// The simulation steps of one frame; a result when the mission ended during them.
int RunElapsedTicks() {
    uint32_t sampled = CurrentTick();
    while (sampled == LastSimTick) {
        DosGame_Idle();
        sampled = CurrentTick();
    }
    const int32_t n = GameSteps_TicksToRun(&sampled);
    const int pain = Game_SimTicks(n, DemoAid_TickDone);
    GameSteps_TraceHero();
    if (LeaveMission) {
        return Game_MissionEnd();
    }
    RegisterPalette_Pain(pain);
    LastSimTick = DosGame_CatchUp(sampled, CurrentTick());
    return 0;
}

// One frame; non-zero: leave the state with that result.
int Frame() {
    // the machine's interrupts (keys, timer, window events) arrive only at poll points, and a menu
    // frame reaches none otherwise
    DosGame_Idle();
    if (GameState == GS_NETGAME) {
        if (int r = MainNet_Step(); r != 0) {
            return r;
        }
    }
    Forms_TraceScreen();
    // the tick first: one that moves before the count is taken is seen by its value
    const uint32_t shownTick = CurrentTick();
    const uint32_t interrupts = vdos::InputInterrupts();
    ShowFrame();
    if (const int shot = DemoAid_ShotDue(GameState, SimTickCount, PalFlash_Idle()); shot >= 0) {
        ScreenShot(shot);
    }
    Game_ScreenShotKeys();
    Controllers_Do();
    const int menuBefore = MenuMode;
    int r = 0;
    // a stop signal, the machine's closed window or its lost display ends the program in order at
    // the next frame
    if (CloseRequested.exchange(0) != 0) {
        r = MR_QUIT;
    } else {
        r = Game_HotKeys();
    }
    if (r == MR_NETSTART && GameState == GS_NETCONNECT) {
        GameSteps_EnterNetGame(BlackOut);
        return 0;
    }
    if (r != 0) {
        return GameSteps_LeaveFrame(r, ShowFrame);
    }
    if (GameState == GS_MENUS || GameState == GS_NETCONNECT) {
        Snd_DimForMenu();
        SetEarsPosition(0, 0, 0, 0);
        RefreshSoundSources();
        DosGame_WaitForTick(shownTick, interrupts);
        LastSimTick = CurrentTick();
        return 0;
    }
    if (GameState == GS_CAMPAIGN && MenuMode != 0) {
        RefreshSoundSources();
        DosGame_WaitForTick(shownTick, interrupts);
        return 0;
    }
    if (GameState == GS_CAMPAIGN && menuBefore != 0) {
        // a closed menu must not give a burst of catch-up ticks
        LastSimTick = CurrentTick();
        ShowFrame();
        if (GameState == GS_CAMPAIGN) {
            vdos::DelayMs(60);
            DosGame_SyncTicks();
            LastSimTick = CurrentTick();
            ControlClearAllWas();
        }
        return 0;
    }
    return RunElapsedTicks();
}

// The state loop's pass over one state: 1 when the program is to end.
int StatePass() {
    Dos_InitRandom(GameSteps_FixedSeed(GameState));
    GameSteps_Load();
    const int r = RunGameLoop(0);
    StopCD();
    ClearAllSoundFX();
    WaitDoneAllSoundFX();
    GameSteps_Leave(r);
    if (r == MR_QUIT) {
        return 1;
    }
    const int next = DosGame_NextState(r);
    if (next < 0) {
        InternalERROR(r == MR_NETSTART ? "mnuspc:mp" : "mnuspc");
    }
    GameState = next;
    return 0;
}

} // namespace

void DosGame_StartTicks() {
    pTicks = &g_ticks;
}

void DosGame_SyncTicks() {
    const uint32_t raw = Snd_GameTicks();
    if (!g_ticksStarted) {
        g_rawTicks = raw;
        g_ticksStarted = true;
    }
    // the network may set the counter; the timer's count goes on from there
    g_ticks.fetch_add(raw - g_rawTicks, std::memory_order_relaxed);
    g_rawTicks = raw;
}

void DosGame_TakeStopRequests() {
    if (StopSignal_Take() || vdos::QuitRequested()) {
        CloseRequested = 1;
    }
}

int DosGame_StopRequested() {
    DosGame_TakeStopRequests();
    return CloseRequested.load() != 0 ? 1 : 0;
}

void DosGame_Idle() {
    vdos::Idle();
    DosGame_SyncTicks();
    DosGame_TakeStopRequests();
}

void DosGame_WaitForTick(uint32_t shownTick, uint32_t interrupts) {
    while (CurrentTick() == shownTick && vdos::InputInterrupts() == interrupts) {
        DosGame_Idle();
    }
}

uint32_t DosGame_CatchUp(uint32_t sampled, uint32_t now) {
    if (int32_t(now - sampled) > CATCHUP_MAX_TICKS) {
        return now - CATCHUP_MAX_TICKS;
    }
    return sampled;
}

int DosGame_NextState(int result) {
    static constexpr std::array<int, 10> kStateOf = {-1,        GS_MENUS, GS_CAMPAIGN, GS_NETCONNECT, -1,
                                                     GS_BATTLE, GS_DEMO,  GS_INTRO,    GS_FINAL,      -1};
    if (result < 0 || result >= int(kStateOf.size())) {
        return -1;
    }
    return kStateOf[size_t(result)];
}

void Dos_InitRandom(int fixed) {
    if (fixed != 0) {
        InitRandom(1);
        return;
    }
    SetRandomSeed(vdos::MemRead32(kBiosTicks));
}

int Game_ScreenShotKeys() {
    if (!KeyWasPressed(K_PRINTSCREEN) && !KeyWasPressed(K_F12)) {
        return 0;
    }
    KeyClearWas(K_PRINTSCREEN);
    KeyClearWas(K_F12);
    ScreenShot(-1);
    // scripted runs wait for this line before they look for the picture
    Win32_Trace("screenshot: taken");
    return 1;
}

int Game_HotKeys() {
    // the frame's keys: the clears below take only what is read from here on
    ControlReadMarks();
    if (Keys_Take(K_F11)) {
        Stereo3D_ToggleEyeSwap();
    }
    Keys_RatingAndBrowse();
    if (MenuMode != 0) {
        const int r = MenuKeyHandler();
        ControlClearAllWas();
        return r;
    }
    if (const int screen = Keys_HotKeyScreen(); screen >= 0) {
        MenuMode = 1;
        CurMenu = screen;
        ControlClearAllWas();
        Snd_SoundFXmono(MenuSounds[MSND_ENTER], 124, 127);
        return 0;
    }
    return Keys_Play(ZoomStep);
}

int Game_MissionEnd() {
    return GameSteps_MissionEnd(ShowFrame);
}

int RunGameLoop(int loadResult) {
    StartState(loadResult);
    int r = 0;
    while ((r = Frame()) == 0) {
    }
    return r;
}

int MainNet_Step() {
    return GameSteps_NetStep(ShowFrame);
}

void VR_Shutdown() {
    SimulEyes_Shutdown();
    VFX1_Reset();
    iGlasses_ClosePort();
}

void Game_Shutdown() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    Net_Done();
    DoneSound();
    RestoreMouseHandler();
    RestoreKeyboardHandler();
    VR_Shutdown();
    V_TextMode();
}

void PrintBanner() {
    std::printf("\n\n");
    std::printf("K.U.V.  %s  v%i.%02i (net:v%i.%02i)  %s %s\n", "Full Version", 1, 3, 1, 0, "May 12 1998",
                "03:51:06");
    if (const char* line = SoftBuildInUse().bannerLine; line != nullptr && line[0] != 0) {
        std::printf("%s\n", line);
    }
}

namespace {

// Whether the machine's window can open, or the program asked to run without one: a program nobody
// sees could be given no key and would run on until killed. Asked before the folder's lock, so that a
// start without a display leaves nothing in the folder; a failure says why in one line.
bool DisplayAnswers() {
    if (vdos::HeadlessAsked()) {
        return true;
    }
    const std::string why = vdos::DisplayProblem();
    if (why.empty()) {
        return true;
    }
    // the banner first, where both outputs go to one place
    std::fflush(stdout);
    std::fprintf(stderr, "%s; the game does not start\n", why.c_str());
    return false;
}

} // namespace

int DosGame_Main(int argc, char** argv) {
    // a write past the file-size limit fails with its line, as on a full disk, and the game goes on
    SizeSignal_Ignore();
    // The machine's current folder is the one the program was started from, as under DOS; when the
    // data is not there (started through a link from elsewhere) it is the folder of the real file.
    Sys_SetCurrentFolder(FS_ChooseProgramFolder(".", Sys_ProgramFolder().c_str()));
    // A failing disk access fails the call: the machine's critical-error answer is always "fail".
    PrintBanner();
    if (!ParseCommandLine(argc, argv)) {
        std::fflush(stdout);
        return CommandLine_ExitStatus();
    }
    // KuvMMX refuses a processor without MMX before anything is installed
    if (const int code = SoftBuildInUse().StartUp(); code != 0) {
        std::fflush(stdout);
        return code;
    }
    if (!DisplayAnswers()) {
        std::fflush(stdout);
        return kStartFailedStatus;
    }
    // one copy of any build on a data folder, before anything of it is read
    if (!FS_LockProgramFolder()) {
        std::fflush(stdout);
        return 0;
    }
    Forms_BootMachine();
    // the window did not open after all (the machine said why): the game does not run unseen
    if (vdos::Headless() && !vdos::HeadlessAsked()) {
        Forms_End();
        std::fflush(stdout);
        return kStartFailedStatus;
    }
    // from here a library's exit() (the X library's when the display goes away) must not tear the
    // statics down under the machine's audio and timer threads
    Sys_GuardExit(true);
    // caught before the loading line: whoever reads that line may stop the program at once
    StopSignal_Catch();
    std::printf("\n%s\n", "Game loading...");
    std::fflush(stdout);
    vdos::DelayMs(10);
    DosGame_StartTicks();
    Init_Rend();
    Forms_Start();
    FS_Init();
    FS_NotMuchMemoryAvailable();
    ParseCommandLine(argc, argv);
    DemoAid_Start();
    InitializeArmPics(".img", 0);
    if (LibPrepareToWork() < 1) {
        ERROR("Loading library");
    }
    Fonts_Load();
    Forms_InitWithDefaultConfiguration();
    const int noUser = TryToActivizeLastPlayedUser() == 0;
    NetDos_UseDrivers();
    Net_Init(16, noUser);
    Msg_Reset(0);
    Dos_InitRandom(0);
    SetBattleMissionProperties(-1);
    RandomSelectDemoMission();
    DemoIndex = DemoAid_FirstDemo(DemoIndex);
    GameState = GS_INTRO;
    MenuMode = 0;
    RestartNoBrief = 0;
    if (JoinViaCmdLine) {
        JoinViaCmdLine_Activate(noUser);
    }
    while (StatePass() == 0) {
    }
    SaveNumberOfLastPlayedUser();
    if (CurUser() >= 0) {
        UserConfig_Save(CurUser());
    }
    WriteGlobalConfig("kuv.cfg");
    Game_Shutdown();
    LibDoneWork();
    FS_Done();
    Forms_End();
    Sys_GuardExit(false);
    std::printf("\nThank you for playing K.U.V.\n");
    std::fflush(stdout);
    return vdos::DisplayLost() ? kDisplayLostStatus : 0;
}
