// The shell's side of the seams below it: the world's and the renderer's services tables filled
// with the shell's game state, picture library, sound client, message log, mission palette, frame
// overlays and rendering context, and the renderer's camera set-up, sprites and meshes.
#include "shell/services.h"

#include "render/mesh.h"
#include "render/meshdraw.h"
#include "render/raycast.h"
#include "render/screen.h"
#include "render/services.h"
#include "render/sprites.h"
#include "shell/gameloop.h"
#include "shell/library.h"
#include "shell/mission.h"
#include "shell/msglog.h"
#include "shell/netgame.h"
#include "shell/overlays.h"
#include "shell/sound.h"
#include "shell/winmain.h"
#include "world/services.h"

#include "platform/sys/clock.h"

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
int ContextReady() {
    return GLReady.load();
}
// The displays the game was made for paced the frames by their vertical sync; a frame here waits out
// the rest of a 60 Hz refresh after it is shown, so that screens that draw without waiting (the
// menus) do not take a whole processor.
void PresentFrame() {
    SwapBuffers(GetDC(MainWnd));
    constexpr int32_t kRefreshMs = 16;
    static uint32_t last = 0;
    uint32_t now = Sys_Milliseconds();
    const int32_t left = kRefreshMs - int32_t(now - last);
    if (left > 0 && left <= kRefreshMs) {
        Sys_Sleep(uint32_t(left));
        now += uint32_t(left);
    }
    last = now;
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

int DrawSprite(const SpriteDraw* sprite) {
    return gzDrawSpriteNew(*sprite);
}

void AimViewOfScreen(AimView* out) {
    *out = AimView{Scr.viewWidth, Scr.viewHeight, Scr.hSpread, Scr.vSpread, ViewRow.data()};
}

void AimCastFromGun(const WorldCamera* c, int windowWidth, int firstColumn) {
    SetCamPos(c->x, c->y, c->z, c->heading, c->pitch);
    RayCastLandAutotarget(windowWidth, firstColumn);
}

// A slot added to a table must be filled here too.
static_assert(sizeof(WorldServices) == 23 * sizeof(void (*)()), "every world service filled");
static_assert(sizeof(RenderServices) == 12 * sizeof(void (*)()), "every renderer service filled");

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
        .drawSprite = DrawSprite,
        .aimView = AimViewOfScreen,
        .aimCast = AimCastFromGun,
        .autoTarget = AutoTargetSetting,
        .targetPrediction = TargetPredictionSetting,
        .meshGet = Mesh_GetIndex,
        .meshScaleForSize = Mesh_ScaleForSizeIndex,
        .meshDrawAdd = MeshDraw_AddIndex,
        .staticScreen = Frame_StaticScreen,
        .frameOverlays = Frame_Overlays,
    };
    RenderSvc = RenderServices{
        .gameState = CurrentGameState,
        .exitState = CurrentExitState,
        .autoTarget = AutoTargetSetting,
        .glReady = ContextReady,
        .swapBuffers = PresentFrame,
        .showMsg = ShowMsg,
        .libFindPicture = LibFindPicture,
        .libRead = LibRead,
        .libReadMore = LibReadMore,
        .buildMissionPalette = BuildMissionPalette,
        .missionPalette = MissionPalette,
        .netRememberVisiblePlayers = NetCli_RememberVisiblePlayers,
    };
}
