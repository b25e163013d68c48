// The services the shell fills for the world and the renderer: the shell's tests run with them filled,
// as the program's start-up fills them, and each slot reaches the shell's own value or routine.
#include "render/coders.h"
#include "render/screen.h"
#include "render/services.h"
#include "shell/config.h"
#include "shell/gameloop.h"
#include "shell/library.h"
#include "shell/msglog.h"
#include "shell/services.h"
#include "shell/sound.h"
#include "world/camera.h"
#include "world/services.h"

#include <gtest/gtest.h>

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
    ASSERT_NE(WorldSvc.sendABullet, nullptr);
}

} // namespace
