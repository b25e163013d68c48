// The settings files kuv.cfg and user%i.cfg: line I/O, the sections and keys, defaults,
// clamping, the serial-port tables and the start-up of all settings.
#include "shell/core/config.h"

#include "base/error.h"
#include "base/files.h"
#include "menus/settings/settingsmenus.h"
#include "menus/shared/campaign.h"
#include "menus/shared/infomenu.h"
#include "menus/shared/menuscreens.h"
#include "platform/sys/sysfile.h"
#include "render/2d/layer2d.h"
#include "render/2d/modetable.h"
#include "render/2d/screen.h"
#include "render/picsettings.h"
#include "shell/shared/cdmusic.h"
#include "shell/shared/controllers.h"
#include "shell/shared/gamesteps.h"
#include "shell/shared/inputdev.h"
#include "shell/userlist/userlist.h"
#include "shell/win/sfxsettings.h"
#include "world/core/camera.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void GlobalLine(const CfgWords& w, const char* line) {
    if (w.n < 2 || !Cfg_SameName(w.w[0], "net")) {
        return;
    }
    Cfg_GlobalNetLine(CFG_COM_SPEEDS, w, line, false);
}

void ControlsLine(const CfgWords& w, const char*) {
    Cfg_ControlsLine(w, Joystick_Slider_State);
}

void ActionLine(const CfgWords& w, const char*) {
    CfgParseAction(w.w[1], w.Or(2), w.Or(3), w.Or(4), w.Or(5));
}

void NetLine(const CfgWords& w, const char* line) {
    Cfg_NetLine(w, line, {});
}

void SoundLine(const CfgWords& w, const char*) {
    Sound_SetParam(w.w[1], w.At(2));
}

void GraphicsLine(const CfgWords& w, const char*) {
    Cfg_GraphicsLine(w, V_FindModeByID, Graphics_SetParam);
}

constexpr std::array<CfgLineHandler, CFG_USER_SECTIONS> kUserLines = {ControlsLine, ActionLine, Cfg_StateLine,
                                                                      NetLine,      SoundLine,  GraphicsLine};

void UserLine(const CfgWords& w, const char* line) {
    Cfg_UserLine(kUserLines, w, line);
}

} // namespace

// ---- Global file

void LoadDefaultGlobalConfig() {
    Cfg_GlobalDefaults(CFG_COM_SPEEDS);
}

int ReadGlobalConfig(const char* name) {
    return Cfg_ReadLines(name, CFG_USER_WORDS, GlobalLine);
}

void ActionsAfterLoadingGlobalConfig() {
    Cfg_GlobalPortDefaults();
}

int WriteGlobalConfig(const char* name) {
    if (!CreateFile(name)) {
        return 0;
    }
    Cfg_WriteGlobalNet();
    return CloseFile();
}

// ---- User file

void LoadDefaultConfig() {
    Cfg_UserDefaults();
    InitControlsAsDefault();
    Graphics_SetDefaultParams();
}

int ReadConfig(const char* name) {
    return Cfg_ReadUserFile(name, UserLine);
}

namespace {

const char* KeyNameForAction(int action, int slot) {
    return CfgGetKeyNameForAction(Controls_BindingCopy(), action, slot);
}

void WriteSound() {
    const char *key, *value;
    Sound_GetParamStart();
    while (Sound_GetNextParam(&key, &value)) {
        WriteCfgFmt("sound %-20s %s", key, value);
    }
    WriteCfgStr("");
}

} // namespace

int WriteConfig(const char* name) {
    if (!Cfg_CreateUserFile(name, CFG_WINDOW_MODE_IDS)) {
        return 0;
    }
    Cfg_WriteControls(Joystick_Slider_State(-2));
    WriteCfgStr("");
    Cfg_WriteActions(NUM_ACTIONS, CfgNameOfAction, KeyNameForAction);
    Cfg_WriteState();
    Cfg_WriteNet(nullptr);
    WriteSound();
    Cfg_WriteGraphics(V_GetVideoModeID(UserCfg.VideoMode), Graphics_GetParamStart, Graphics_GetNextParam);
    return CloseFile();
}

void SynchronizeCfgWithCurrentState() {
    // The mode is switched as the video-mode screen switches it, not by a plain SetVideoMode: a
    // player chosen in the user list during a battle or a demo comes into force at once, and a
    // switch then must give the new view's height scale the water's floor again, or the frames
    // before the camera's next step draw the land under the water at its own height.
    Users_SyncConfig({.mouseX = GetMouseXSensitivity,
                      .mouseY = GetMouseYSensitivity,
                      .changeMouseX = ChangeMouseXSensitivity,
                      .changeMouseY = ChangeMouseYSensitivity,
                      .activizeControls = ActivizeControlsAfterReadCfg,
                      .currentMode = VideoModeForm.current,
                      .setMode = VideoModeForm.set,
                      .beforeMode = Graphics_SyncCfgWithCurrentBeforeVMode,
                      .afterMode = Graphics_SyncCfgWithCurrentAfterVMode});
}

void InitWithDefaultConfiguration() {
    GameSteps_StartSettings(V_Init, nullptr);
}
