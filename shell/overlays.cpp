// The shell's overlays of a frame and the menus' picture, as the frame view asks for them.
#include "shell/overlays.h"

#include "render/screen.h"
#include "shell/base/gamestate.h"
#include "shell/gameloop.h"
#include "shell/menus.h"
#include "shell/menusend.h"
#include "shell/msglog.h"
#include "shell/netrating.h"
#include "shell/winmain.h"

void Frame_Overlays(int eye) {
    // the 2D layer draws through GL: nothing before the rendering context is ready
    if (eye > 0 || ScreenBuf == nullptr || !GLReady.load()) {
        return;
    }
    if (GameState != GS_MENUS && MenuMode != 2) {
        Msg_Display();
    }
    // the rating table the player asked for, or the results of a game left
    if (RatingTableShown() != 0) {
        NetCli_ShowRatings(ScreenBuf);
    }
    if (MenuMode != 0) {
        MenuShower(ScreenBuf);
    }
    if (Caption != nullptr) {
        Show_TextOnBar(ScreenBuf, Caption);
    }
}

// The static pictures are not loaded yet (mission loading will keep them): the screen buffer is
// shown as it is.
uint8_t* Frame_StaticScreen() {
    return ScreenBuf;
}
