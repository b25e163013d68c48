// The services the shell fills for the world and the renderer: the shell's tests run with them filled,
// as the program's start-up fills them, and each slot reaches the shell's own value or routine.
#include "common/cp866.h"
#include "common/eyespace.h"
#include "netgame/netcli.h"
#include "render/2d/layer2d.h"
#include "render/2d/rendsvc.h"
#include "render/2d/screen.h"
#include "render/2d/status.h"
#include "render/shared/coders.h"
#include "render/shared/view.h"
#include "shell/core/config.h"
#include "shell/core/msglog.h"
#include "shell/shared/gameloop.h"
#include "shell/shared/inputdev.h"
#include "shell/shared/library.h"
#include "shell/shared/services.h"
#include "shell/shared/sfxclient.h"
#include "world/core/camera.h"
#include "world/core/drawlist.h"
#include "world/hero/netplayers.h"
#include "world/rendslots.h"
#include "world/worldsvc.h"

#include "tests/support/kuvtest.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class Services : public ::testing::Environment {
  public:
    void SetUp() override { Services_Start(); }
};

[[maybe_unused]] const auto* const kServices = ::testing::AddGlobalTestEnvironment(new Services);

TEST(ShellServices, SessionValuesReachTheWorldAndTheRenderer) {
    const int state = GameState, exit = ExitState, autoTarget = AutoTarget;
    struct Case {
        int state, exit, autoTarget;
    };
    for (const Case& c : {Case{GS_BATTLE, 0, 1}, Case{GS_NETCONNECT, 2, 0}, Case{GS_DEMO, 1, 0}}) {
        GameState = c.state;
        ExitState = c.exit;
        AutoTarget = c.autoTarget;
        EXPECT_EQ(WorldSvc.gameState(), c.state);
        EXPECT_EQ(RenderSvc.gameState(), c.state);
        EXPECT_EQ(RenderSvc.exitState(), c.exit) << "state " << c.state;
        EXPECT_EQ(RenderSvc.autoTarget(), c.autoTarget) << "state " << c.state;
    }
    GameState = state;
    ExitState = exit;
    AutoTarget = autoTarget;
}

TEST(ShellServices, TheWorldReachesTheShellsRoutinesAndTheRenderersCamera) {
    EXPECT_EQ(WorldSvc.getFirstFreeObjectPhase, &GetFirstFreeObjectPhase);
    EXPECT_EQ(WorldSvc.addObjectPhaseByName, &AddObjectPhaseByName);
    EXPECT_EQ(WorldSvc.multAddObjectPhaseByName, &MultAddObjectPhaseByName);
    EXPECT_EQ(WorldSvc.getOffsetOfPhaseByName, &GetOffsetOfPhaseByName);
    EXPECT_EQ(WorldSvc.temporaryReadPhaseSizes, &TemporaryReadPhaseSizes);
    EXPECT_EQ(WorldSvc.loadSoundByName, &LoadSoundByName);
    EXPECT_EQ(WorldSvc.soundFX, &SoundFX);
    EXPECT_EQ(WorldSvc.soundFXmono, static_cast<int32_t (*)(int32_t)>(&SoundFXmono));
    EXPECT_EQ(WorldSvc.showMsgEvenSame, &ShowMsgEvenSame);
    EXPECT_EQ(WorldSvc.addCyclicSoundFX, &AddCyclicSoundFX);
    EXPECT_EQ(WorldSvc.delCyclicSoundFX, &DelCyclicSoundFX);
    // The camera's start resets the renderer's camera through its service.
    const ScrRecord saved = Scr;
    Scr.camX = Scr.camY = Scr.camZ = 7;
    Scr.camPitch = 100;
    InitCam();
    EXPECT_EQ(Scr.camX, -1);
    EXPECT_EQ(Scr.camZ, -1);
    EXPECT_EQ(Scr.camPitch, 4096);
    Scr = saved;
}

// The crater's soot reads the renderer's soot coder; the network game's craters follow the player's
// "BlackLand" setting; a loaded phase item can be marked translucent.
TEST(ShellServices, CratersAndEffectsReachTheCoderTheSettingAndThePhaseItems) {
    EXPECT_EQ(WorldSvc.sootCoder(), SootCoder[0].data());
    const int32_t blackLand = UserCfg.BlackLand;
    for (int32_t on : {1, 0}) {
        UserCfg.BlackLand = on;
        EXPECT_EQ(WorldSvc.blackLand(), on);
    }
    UserCfg.BlackLand = blackLand;
    WorldSvc.markPhaseTranslucent(PHASES_MAX + 5); // no such phase: nothing happens
}

TEST(ShellServices, TheWorldReadsAndSetsTheGameLoopsValues) {
    struct Case {
        int which;
        int* value;
    };
    const Case cases[] = {
        {LOOP_SIM_TICK, &SimTickCount},      {LOOP_MENU_MODE, &MenuMode},     {LOOP_ALWAYS_RUN, &AlwaysRun},
        {LOOP_LEAVE_MISSION, &LeaveMission}, {LOOP_EXIT_STATE, &ExitState},   {LOOP_EXIT_TICK, &ExitTick},
        {LOOP_SELF_DESTRUCT, &ExitValue2},   {LOOP_RESTART, &RestartNoBrief}, {LOOP_MAP_SHOWN, &MapShown}};
    for (const Case& c : cases) {
        const int saved = *c.value;
        *c.value = 1234;
        EXPECT_EQ(WorldSvc.loopValue(c.which), 1234) << c.which;
        WorldSvc.setLoopValue(c.which, 77);
        EXPECT_EQ(*c.value, 77) << c.which;
        *c.value = saved;
    }
    const int invert = UserCfg.InvertMouse;
    UserCfg.InvertMouse = 1;
    EXPECT_EQ(WorldSvc.loopValue(LOOP_INVERT_MOUSE), 1);
    UserCfg.InvertMouse = invert;
    EXPECT_EQ(WorldSvc.loopValue(LOOP_LAST_MISSION), 0) << "no campaign entry";
    for (int readOnly : {LOOP_INVERT_MOUSE, LOOP_LAST_MISSION, LOOP_VALUES}) {
        std::string text;
        try {
            WorldSvc.setLoopValue(readOnly, 1);
        } catch (const FatalReport& r) {
            text = r.text;
        }
        EXPECT_EQ(text, "loop value " + std::to_string(readOnly));
    }
}

TEST(ShellServices, TheWorldReadsAndTakesTheInputMarks) {
    ControlStructure& live = LiveControls();
    const ControlStructure saved = live;
    live.keyState[67] = 3;
    live.actionState[7] = 0x0C; // held and pressed through the second binding slot
    EXPECT_EQ(WorldSvc.controlHeld(67), 1);
    EXPECT_EQ(WorldSvc.controlTake(67), 1);
    EXPECT_EQ(WorldSvc.controlTake(67), 0);
    EXPECT_EQ(WorldSvc.controlHeld(67), 1) << "still held";
    EXPECT_EQ(WorldSvc.controlHeld(CTL_ACTION + 7), 1);
    EXPECT_EQ(WorldSvc.controlHeld(CTL_ACTION + 8), 0);
    EXPECT_EQ(WorldSvc.controlTake(CTL_ACTION + 7), 1);
    EXPECT_EQ(live.actionState[7], 0x04);
    EXPECT_EQ(WorldSvc.controlTake(CTL_ACTION + 7), 0);
    // the world clears what its frame read: a press after the frame's read waits for the next one
    live.keyState[5] = 2;
    ControlReadMarks();
    live.keyState[6] = 2;
    WorldSvc.controlClearAllWas();
    EXPECT_EQ(live.keyState[5], 0);
    EXPECT_EQ(live.keyState[6], 2);
    live = saved;
    // The camera the world puts the renderer's screen at.
    const ScrRecord screen = Scr;
    const WorldCamera c{5 * 65536, 6 * 65536, 7 * 65536, 100, -20};
    WorldSvc.setCamPos(&c);
    EXPECT_EQ(Scr.camX, c.x);
    EXPECT_EQ(Scr.camZ, c.z);
    EXPECT_EQ(Scr.camHeading, 100);
    Scr = screen;
}

} // namespace

// A network player seen ahead, through the services as the shell fills them: the user's choices
// pick the marker, the client's record gives the name and its colour in the message log, and the
// status display draws the marker in the palette colour of the player's colour.
TEST(ShellServices, ANetworkPlayerSeenIsNamedAndMarkedInItsColour) {
    constexpr int32_t U = 65536;
    const UserConfig savedCfg = UserCfg;
    const ScrRecord savedScr = Scr;
    uint8_t* const savedScreen = ScreenBuf;
    const NetCliPlayer savedPlayer = NetCliPlayers[3];
    const NetPlayerWorld savedRecord = NetPlayers[3];
    const Object savedObject = ObjectsArray[3];
    const int32_t savedFar = CamViewFar;
    _2D_FuncTable saved2D{};
    _2D_GetFuncs(saved2D);
    _2D_SetFuncs_Soft();
    int saved2DWidth = 0, saved2DHeight = 0;
    _2D_GetScrSize(saved2DWidth, saved2DHeight);
    _2D_SetScrSize(320, 200);
    UserCfg.ShowNames = 1;
    UserCfg.HumanMarker = 3;
    UserCfg.SoulMarker = 0;
    UserCfg.ColorNames = 1;
    NetCliPlayers[3] = NetCliPlayer{5, "Ivan", 0, 0, 0};
    NetPlayers[3].state = NETPLR_ALIVE;
    std::vector<uint8_t> screen(320 * 200, 0);
    ScreenBuf = screen.data();
    Scr.width = Scr.widthCopy = Scr.viewWidth = 320;
    Scr.height = Scr.heightCopy = Scr.viewHeight = 200;
    Scr.viewLeft = Scr.viewTop = 0;
    Scr.hSpread = 2 * U;
    Scr.vSpread = 5 * U / 4;
    // high above the land, which then hides nothing
    Scr.camX = Scr.camY = 100 * U;
    Scr.camZ = 100 * U;
    Scr.camHeading = Scr.camPitch = 0;
    FrameCam = WorldCamera{Scr.camX, Scr.camY, Scr.camZ, 0, 0};
    FrameViewMatrix = EyeViewMatrix(0, 0);
    CamViewFar = 200 * U;
    ObjectsArray[3] = Object{};
    ObjectsArray[3].x = 120 * U;
    ObjectsArray[3].y = 100 * U;
    ObjectsArray[3].z = 100 * U;

    ClearNetPlayerMarkers();
    Identify_NetPlayer(&ObjectsArray[3], 3);
    ASSERT_GT(TotalMessages(), 0);
    const std::string line = Msg_Text(Msg_Head() + TotalMessages() - 1);
    EXPECT_EQ(line, std::string(CP866("Это '")) + "\x01" + char(208 + 5) + "Ivan\x02'");
    ASSERT_EQ(NetMarkerCount, 1);
    EXPECT_EQ(NetMarkers[0].kind, 3);
    NetCli_ShowmarkVisiblePlayers();
    const auto marked = std::count(screen.begin(), screen.end(), uint8_t(208 + 5));
    EXPECT_GT(marked, 0) << "the frame in the player's colour";
    EXPECT_EQ(marked, std::count_if(screen.begin(), screen.end(), [](uint8_t p) { return p != 0; }));

    UserCfg = savedCfg;
    Scr = savedScr;
    ScreenBuf = savedScreen;
    NetCliPlayers[3] = savedPlayer;
    NetPlayers[3] = savedRecord;
    ObjectsArray[3] = savedObject;
    CamViewFar = savedFar;
    _2D_SetFuncs(saved2D);
    _2D_SetScrSize(saved2DWidth, saved2DHeight);
    ClearNetPlayerMarkers();
}
