// The Windows builds' forms of the settings screens (menus/settings/settingsmenus.h): the settings menu (21)
// with its two sound rows, the picture (22), the video modes (23) over the accelerated renderer's
// mode table, the controls (33) and the network player (34), with this build's look of their
// values; and the stereo-display screens this build does not offer (24 to 30).
#include "menus/settings/settingsmenus.h"

#include "common/cp866.h"
#include "menus/shared/menuscreens.h"
#include "menus/shared/menusend.h"
#include "net/net.h"
#include "netgame/netcli.h"
#include "netgame/netgame.h"
#include "render/2d/fonts.h"
#include "render/2d/layer2d.h"
#include "render/2d/modetable.h"
#include "render/picsettings.h"
#include "render/shared/view.h"
#include "shell/core/config.h"
#include "shell/core/controls.h"
#include "shell/core/input.h"
#include "shell/core/sound.h"
#include "shell/core/statevars.h"
#include "shell/voiceoff/voicechat.h"
#include "world/core/camera.h"

#include "platform/sys/clock.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

namespace {

// ---- Settings menu: both sound screens, which need the sound

constexpr std::array<SettingsRow, 5> kSettingsRows = {{
    {.text = CP866("ИЗОБРАЖЕНИЕ"), .screen = MENU_GRAPHICS, .needsSound = 0},
    {.text = CP866("ГРОМКОСТЬ ЗВУКА"), .screen = MENU_SOUND1, .needsSound = 1},
    {.text = CP866("УСТАНОВКА ЗВУКА"), .screen = MENU_SOUND2, .needsSound = 1},
    {.text = CP866("УПРАВЛЕНИЕ"), .screen = MENU_CONTROLS, .needsSound = 0},
    {.text = CP866("ИГРА ПО СЕТИ"), .screen = MENU_MULTISETUP, .needsSound = 0},
}};
} // namespace

const SettingsMenuForms SettingsMenuForm = {.rows = kSettingsRows, .soundAvailable = Snd_SoundAvailable};

namespace {

// ---- Video modes over the renderer's mode table

uint32_t Now() {
    return Sys_Milliseconds() / 10;
}

int ModeKind(int entry) {
    int kind = 0;
    V_GetVideoModeName(entry, &kind);
    return kind;
}

int IsListRow(int entry) {
    return ModeKind(entry) != MODEROW_HEADING ? 1 : 0;
}

// After a mode change during a game the water scaler follows the new view.
int SetMode(int mode) {
    const int set = SetVideoMode(mode);
    if (GameState != GS_MENUS && WaterLevel > 0) {
        RecomputeScalerIfNeed(CamUnderWater);
    }
    return set;
}

const char* ModeName(int entry) {
    return V_GetVideoModeName(entry, nullptr);
}

void DrawListFrame(int x, int y, int w, int h) {
    DrawTranslBorder(MenuFrameBuf, x, y, w, h, 3, 15, 0);
}

void ShowModeHint(int entry, int y) {
    const char* help = V_GetVideoModeHelp(entry);
    if (help == nullptr || help[0] == 0) {
        return;
    }
    SelectFont(2);
    const int rows = TxtGab_ComputeNRows(help, 250);
    const int h = rows * 5 + 10;
    const int listBottom = 12 * VideoModeList.height + 47;
    int top = y + 4;
    if (top + h > MenuScreenHeight() || top < listBottom - 12 * VideoModeList.height) {
        top = y - 14 - h;
    }
    top = std::max(top, 0);
    DrawTranslBar(MenuFrameBuf, 30, top, 260, h, 12, 3, 8, 0);
    DrawTranslBar(MenuFrameBuf, 32, top + 2, 256, h - 4, 4, 3, 8, 0);
    BallonX = 35;
    BallonY = top + 12;
    BallonStep = 10;
    TxtGab_Put(help, 250, Ballon_PutText);
}

int TestSecondsLeft(uint32_t now) {
    return std::max(int32_t(VmTest.end - now), 0) / 100;
}

} // namespace

const VideoModeForms VideoModeForm = {
    .count = V_GetNVideoModes,
    .kind = ModeKind,
    .current = GetVideoMode,
    .set = SetMode,
    .screenOf = V_MenuToConfigureMode,
    .clock = Now,
    .clearKeys = ControlClearAllWas,
    .isListRow = IsListRow,
    .name = ModeName,
    .drawBox = DrawListFrame,
    .notesIndented = 0,
    .showHelp = ShowModeHint,
    .secondsLeft = TestSecondsLeft,
};

namespace {

// ---- The values' look: in font 1 right after the first row, never dimmed; the names with their
// text cursor

int ValueX() {
    return MnuShw[0].x + MnuShw[0].width;
}

void ShowValue(int item, const char* text, int selected) {
    SelectFont(1);
    ShowMenuText(ValueX(), MnuShw[size_t(item)].y, text, selected);
}

void ShowSlider(int item, int position, int positions, int selected) {
    std::array<char, 40> slider{};
    ShowValue(item, BuildSlider(slider.data(), position, std::clamp(positions, 1, 36)), selected);
}

void ShowName(int item, const char* text, int selected) {
    SelectFont(1);
    _MenuShowerRText(ValueX(), MnuShw[size_t(item)].y, text, 0, selected);
}

const SettingsLook kLook = {
    .showValue = ShowValue,
    .showSlider = ShowSlider,
    .showName = ShowName,
    .valueX = ValueX,
};

} // namespace

// ---- Controls: no CyberPuck in this build

const ControlsForms ControlsForm = {
    .joystick = Joystick_Slider_State,
    .puck = nullptr,
    .changeMouseX = ChangeMouseXSensitivity,
    .changeMouseY = ChangeMouseYSensitivity,
    .keyEditor = ActivizeControlsMenu,
    .calibrate = Joystick_Calibrate,
    .mouseX = GetMouseXSensitivity,
    .mouseY = GetMouseYSensitivity,
    .arrowsSpaced = 0,
    .look = &kLook,
};

namespace {

// ---- Network player: the switched-off phone's options, the network game's identity

int GameStateNow() {
    return GameState;
}
int IsServer() {
    return Net_IsServer() ? 1 : 0;
}

} // namespace

const NetPlayerForms NetPlayerForm = {
    .phoneMode = Np_GetOptions,
    .setPhoneMode = Np_SetOptions,
    .channels = Np_GetMaxEmitters,
    .setChannels = Np_SetMaxEmitters,
    .gameState = GameStateNow,
    .isServer = IsServer,
    .setHostName = Net_SetHostName,
    .sendPlayerInfo = NetCli_SendLocPlayerInfo,
    .colourCode = NetCli_ColourCode,
    .look = &kLook,
};

// ---- Screen 22: picture

void mS_Graphics(MenuScreen* row) {
    MenuShow_Base(row, Graphics_GetMenu());
}

int mH_Graphics(MenuScreen* row, int code, int32_t* sound) {
    return Settings_HandlePicture(row, code, sound, Graphics_GetMenu(), MenuScreens[MENU_VIDEOMODES]);
}

// ---- Screens 24 to 30: stereo displays this build does not offer

void mS_SimulEyes(MenuScreen*) {}
int mH_SimulEyes(MenuScreen*, int, int32_t*) {
    return MR_STAY;
}
void mS_BIOS3D(MenuScreen*) {}
int mH_BIOS3D(MenuScreen*, int, int32_t*) {
    return MR_STAY;
}
void mS_VFX1mono(MenuScreen*) {}
int mH_VFX1mono(MenuScreen*, int, int32_t*) {
    return MR_STAY;
}
void mS_VFX1stereo(MenuScreen*) {}
int mH_VFX1stereo(MenuScreen*, int, int32_t*) {
    return MR_STAY;
}
void mS_iGlassesmono(MenuScreen*) {}
int mH_iGlassesmono(MenuScreen*, int, int32_t*) {
    return MR_STAY;
}
void mS_iGlassesstereo(MenuScreen*) {}
int mH_iGlassesstereo(MenuScreen*, int, int32_t*) {
    return MR_STAY;
}
void mS_EyeFx(MenuScreen*) {}
int mH_EyeFx(MenuScreen*, int, int32_t*) {
    return MR_STAY;
}
