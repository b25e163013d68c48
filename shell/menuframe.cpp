// The menus' frame until the renderer's frame and the frame view land: a cleared frame with the
// open menu and the pending caption drawn through the accelerated 2D layer, then presented.
#include "shell/menuframe.h"

#include "render/fonts.h"
#include "render/layer2d.h"
#include "render/screen.h"
#include "shell/gameloop.h"
#include "shell/menus.h"
#include "shell/menusend.h"
#include "shell/netrating.h"
#include "shell/winmain.h"

#include "platform/sys/clock.h"

#include <GL/gl.h>

namespace {
bool g_fontsLoaded = false;
bool g_glFontsReady = false;
} // namespace

void MenuFrame_LoadFonts() {
    if (!g_fontsLoaded) {
        Fonts_Load();
        g_fontsLoaded = true;
    }
}

void MenuFrame_Show() {
    if (!GLReady.load() || ScreenBuf == nullptr) {
        return;
    }
    MenuFrame_LoadFonts();
    if (!g_glFontsReady) {
        GL_InitFonts();
        g_glFontsReady = true;
    }
    _2D_SetFuncs_GL();
    _2D_SetScrSize(Scr.width, Scr.height);
    glViewport(0, 0, WindowWidth, WindowHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, Scr.width, Scr.height, 0, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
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
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    SwapBuffers(GetDC(MainWnd));
    // the menus have nothing to wait for: keep the frame rate near the tick rate
    Sys_Sleep(20);
}
