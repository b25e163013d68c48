// The accelerated builds' part of the seams below the shell: the renderer's slots of the world's
// table (sprites, meshes, camera reset) and the renderer's own table
// with the rendering context.
#include "shell/shared/services.h"

#include "netgame/netcli.h"
#include "render/2d/rendsvc.h"
#include "render/2d/screen.h"
#include "render/mesh.h"
#include "render/meshdraw.h"
#include "render/shared/mispal.h"
#include "render/sprites.h"
#include "shell/core/msglog.h"
#include "shell/shared/gameloop.h"
#include "shell/shared/library.h"
#include "shell/shared/mission.h"
#include "shell/win/winmain.h"
#include "world/worldsvc.h"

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
void PaceFrame() {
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

void PresentFrame() {
    SwapBuffers(GetDC(MainWnd));
    PaceFrame();
}

int PresentPart(int x, int y, int width, int height) {
    if (SwapBufferPart(GetDC(MainWnd), x, y, width, height) == FALSE_) {
        return 0;
    }
    if (width > 0 && height > 0) {
        PaceFrame();
    }
    return 1;
}

int DrawSprite(const SpriteDraw* sprite) {
    return gzDrawSpriteNew(*sprite);
}

static_assert(sizeof(RenderServices) == 14 * sizeof(void (*)()), "every renderer service filled");

} // namespace

void Services_Start() {
    Services_StartShared();
    WorldSvc.resetCam = ResetCam;
    WorldSvc.drawSprite = DrawSprite;
    WorldSvc.meshGet = Mesh_GetIndex;
    WorldSvc.meshScaleForSize = Mesh_ScaleForSizeIndex;
    WorldSvc.meshDrawAdd = MeshDraw_AddIndex;
    RenderSvc = RenderServices{
        .gameState = CurrentGameState,
        .exitState = CurrentExitState,
        .autoTarget = AutoTargetSetting,
        .glReady = ContextReady,
        .swapBuffers = PresentFrame,
        .frameLost = Win32_FrameLost,
        .presentPart = PresentPart,
        .showMsg = ShowMsg,
        .libFindPicture = LibFindPicture,
        .libRead = LibRead,
        .libReadMore = LibReadMore,
        // the renderer's kind is the same for every mission: the palette comes from its files
        .buildMissionPalette = [](int) { BuildMissionPalette(); },
        .missionPalette = MissionPalette,
        .netRememberVisiblePlayers = NetCli_RememberVisiblePlayers,
    };
}
