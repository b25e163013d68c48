// The shell's side of the seams below it: the world's and the renderer's services tables filled
// with the shell's game state, picture library, sound client and message log and the renderer's
// camera set-up.
#include "shell/services.h"

#include "render/screen.h"
#include "render/services.h"
#include "shell/gameloop.h"
#include "shell/library.h"
#include "shell/msglog.h"
#include "shell/sound.h"
#include "world/services.h"

namespace {

int CurrentGameState() {
    return GameState;
}
int CurrentExitState() {
    return ExitState;
}
int AutoTargetSetting() {
    return AutoTarget;
}

// A slot added to a table must be filled here too.
static_assert(sizeof(WorldServices) == 11 * sizeof(void (*)()), "every world service filled");
static_assert(sizeof(RenderServices) == 3 * sizeof(void (*)()), "every renderer service filled");

} // namespace

void Services_Start() {
    WorldSvc = WorldServices{
        .gameState = CurrentGameState,
        .getFirstFreeObjectPhase = GetFirstFreeObjectPhase,
        .addObjectPhaseByName = AddObjectPhaseByName,
        .multAddObjectPhaseByName = MultAddObjectPhaseByName,
        .getOffsetOfPhaseByName = GetOffsetOfPhaseByName,
        .temporaryReadPhaseSizes = TemporaryReadPhaseSizes,
        .loadSoundByName = LoadSoundByName,
        .soundFX = SoundFX,
        .soundFXmono = static_cast<int32_t (*)(int32_t)>(SoundFXmono),
        .showMsgEvenSame = ShowMsgEvenSame,
        .resetCam = ResetCam,
    };
    RenderSvc = RenderServices{
        .gameState = CurrentGameState,
        .exitState = CurrentExitState,
        .autoTarget = AutoTargetSetting,
    };
}
