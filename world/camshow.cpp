// The frame view (placeholder until the frame view composition lands): the renderer's frame with the
// world or the menus' static picture under the shell's overlays; no status bar, map view, lights or
// end-of-mission texts yet.
#include "world/camshow.h"

#include "shell/base/gamestate.h"
#include "world/rendslots.h"
#include "world/services.h"

void RenderWorld(int eye) {
    if (RendFuncs.DrawScene != nullptr) {
        RendFuncs.DrawScene(eye);
    }
}

int CamShow(int eye) {
    if (RendFuncs.BeginFrame != nullptr) {
        RendFuncs.BeginFrame();
    }
    if (WorldSvc.gameState() != GS_MENUS) {
        RenderWorld(eye);
    } else if (eye <= 0 && RendFuncs.GrabScreen != nullptr) {
        RendFuncs.GrabScreen(WorldSvc.staticScreen());
    }
    WorldSvc.frameOverlays(eye);
    if (RendFuncs.EndFrame != nullptr) {
        RendFuncs.EndFrame(eye);
    }
    return 1;
}
