// The frame view: one displayed frame composed from the world seen through the camera (or the land
// map) and the shell's pieces over it, through the renderer slot table.
#include "world/core/camshow.h"

#include "common/cp866.h"
#include "shell/base/gamestate.h"
#include "world/core/drawlist.h"
#include "world/statics/exit.h"
#include "world/core/light.h"
#include "world/rendslots.h"
#include "world/services.h"

namespace {

int Loop(int which) {
    return WorldSvc.loopValue(which);
}

void Piece(int piece, const char* text = nullptr) {
    WorldSvc.framePiece(piece, text);
}

void WorldFrame(int eye, int state) {
    if (eye <= 0) {
        Piece(FRAME_GOURAUD_STEP);
        Light_TryToComputeReliefLight();
    }
    const int overlay = Loop(LOOP_MENU_MODE);
    const bool battle = state == GS_BATTLE;
    const bool map = Loop(LOOP_MAP_SHOWN) != 0;
    if (overlay != 2) {
        if (eye <= 0 || battle || !map) {
            if (battle) {
                RenderWorld(eye);
            } else {
                if (map && RendFuncs.Map != nullptr) {
                    RendFuncs.Map();
                } else {
                    RenderWorld(eye);
                }
                Piece(FRAME_STATUS_BAR);
            }
        }
        Piece(FRAME_MESSAGES);
        Piece(FRAME_RATINGS);
        Piece(FRAME_VOICE);
    }
    if (overlay != 0) {
        Piece(FRAME_MENU);
    } else if (Loop(LOOP_BAR_TEXT) == 0) {
        if (Loop(LOOP_EXIT_STATE) == 2) {
            Piece(FRAME_END_STATISTICS);
        } else {
            if (Loop(LOOP_RESTART) != 0 && ExitFailureNotice() != 0) {
                Piece(FRAME_MISSION_FAILED);
            }
            if (battle) {
                Piece(FRAME_MODE_TEXT, CP866("K.U.V. - БИТВА"));
            } else if (state == GS_DEMO) {
                Piece(FRAME_MODE_TEXT, CP866("K.U.V. - ДЕМО"));
            }
        }
    }
    Piece(FRAME_BAR_TEXT);
}

void MenuFrame(int eye) {
    if (eye > 0) {
        return;
    }
    const int overlay = Loop(LOOP_MENU_MODE);
    if (overlay != 2) {
        Piece(FRAME_STATIC_SCREEN);
        if (RendFuncs.GrabScreen != nullptr) {
            RendFuncs.GrabScreen(WorldSvc.staticScreen());
        }
        Piece(FRAME_RATINGS);
    }
    if (overlay != 0) {
        Piece(FRAME_MENU);
    }
    Piece(FRAME_BAR_TEXT);
}

} // namespace

void RenderWorld(int eye) {
    WorldCamera saved{};
    WorldSvc.screenCamera(&saved);
    // the draw lists and the dynamic lights measure depths from where this frame is seen
    FrameCam = saved;
    if (eye <= 0) {
        LightDyna_AddLighting();
    }
    if (RendFuncs.DrawScene != nullptr) {
        RendFuncs.DrawScene(eye);
    }
    WorldSvc.setCamPos(&saved);
}

int CamShow(int eye) {
    if (RendFuncs.BeginFrame != nullptr) {
        RendFuncs.BeginFrame();
    }
    const int state = WorldSvc.gameState();
    if (state != GS_MENUS) {
        WorldFrame(eye, state);
    } else {
        MenuFrame(eye);
    }
    if (RendFuncs.EndFrame != nullptr) {
        RendFuncs.EndFrame(eye);
    }
    return 1;
}
