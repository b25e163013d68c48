// The frame view: one displayed frame composed from the world seen through the camera (or the land
// map) and the shell's pieces over it, through the renderer slot table.
#include "world/core/camshow.h"

#include "base/gamestate.h"
#include "common/cp866.h"
#include "world/core/drawlist.h"
#include "world/core/light.h"
#include "world/rendslots.h"
#include "world/statics/exit.h"
#include "world/worldsvc.h"

#include <cstdint>

namespace {

int Loop(int which) {
    return WorldSvc.loopValue(which);
}

void Piece(int piece, const char* text = nullptr) {
    WorldSvc.framePiece(piece, text);
}

// The still world's key: a new one whenever a frame shows a world that moves, or another tick.
uint32_t g_stillKey = 0;
int g_stillTick = -1;

// A campaign mission under its menu stands still: no tick runs until the menu closes.
bool StillWorld(int eye, int state, int overlay) {
    const bool still = eye <= 0 && state == GS_CAMPAIGN && overlay == 1;
    const int tick = Loop(LOOP_SIM_TICK);
    if (!still || tick != g_stillTick) {
        g_stillKey++;
        g_stillTick = still ? tick : -1;
    }
    return still && StillPicture.Keep != nullptr && StillPicture.Show != nullptr;
}

void DrawWorld(int eye, bool battle, bool map) {
    if (eye > 0 && !battle && map) {
        return;
    }
    if (battle) {
        RenderWorld(eye);
        return;
    }
    if (map && RendFuncs.Map != nullptr) {
        RendFuncs.Map();
    } else {
        RenderWorld(eye);
    }
    Piece(FRAME_STATUS_BAR);
}

void WorldFrame(int eye, int state) {
    const int overlay = Loop(LOOP_MENU_MODE);
    const bool still = StillWorld(eye, state, overlay);
    // the kept picture stands for the world and everything its drawing would have computed
    const bool kept = still && overlay != 2 && StillPicture.Show(g_stillKey) != 0;
    if (eye <= 0 && !kept) {
        Piece(FRAME_GOURAUD_STEP);
        Light_TryToComputeReliefLight();
    }
    const bool battle = state == GS_BATTLE;
    const bool map = Loop(LOOP_MAP_SHOWN) != 0;
    if (overlay != 2) {
        if (!kept) {
            DrawWorld(eye, battle, map);
            if (still) {
                StillPicture.Keep(g_stillKey);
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
