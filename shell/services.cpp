// The shell's side of the seams below it: the world's and the renderer's services tables filled
// with the shell's game state, picture library, sound client and message log and the renderer's
// camera set-up.
#include "shell/services.h"

#include "render/raycast.h"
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
int TargetPredictionSetting() {
    return TargetPrediction;
}

const uint8_t* PhaseItemWithSize(int phase, uint32_t* size) {
    *size = ObjectPhaseItemSize(phase);
    return ObjectPhaseItem(phase);
}

void ScreenCamera(WorldCamera* out) {
    *out = WorldCamera{Scr.camX, Scr.camY, Scr.camZ, Scr.camHeading, Scr.camPitch};
}

// The renderer's sprites are not drawn from here yet: every sprite counts as clipped.
int DrawSpriteNotYet(const SpriteDraw*) {
    return 0;
}

void AimViewOfScreen(AimView* out) {
    *out = AimView{Scr.viewWidth, Scr.viewHeight, Scr.hSpread, Scr.vSpread, ViewRow.data()};
}

void AimCastFromGun(const WorldCamera* c, int windowWidth, int firstColumn) {
    SetCamPos(c->x, c->y, c->z, c->heading, c->pitch);
    RayCastLandAutotarget(windowWidth, firstColumn);
}

// A slot added to a table must be filled here too.
static_assert(sizeof(WorldServices) == 18 * sizeof(void (*)()), "every world service filled");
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
        .objectPhaseItem = PhaseItemWithSize,
        .loadSoundByName = LoadSoundByName,
        .soundFX = SoundFX,
        .soundFXmono = static_cast<int32_t (*)(int32_t)>(SoundFXmono),
        .showMsgEvenSame = ShowMsgEvenSame,
        .resetCam = ResetCam,
        .screenCamera = ScreenCamera,
        .drawSprite = DrawSpriteNotYet,
        .aimView = AimViewOfScreen,
        .aimCast = AimCastFromGun,
        .autoTarget = AutoTargetSetting,
        .targetPrediction = TargetPredictionSetting,
    };
    RenderSvc = RenderServices{
        .gameState = CurrentGameState,
        .exitState = CurrentExitState,
        .autoTarget = AutoTargetSetting,
    };
}
