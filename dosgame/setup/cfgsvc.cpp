// The table of what the DOS configuration and setup screens take from the rest of the game, with
// neutral defaults.
#include "dosgame/setup/cfgsvc.h"

namespace {

void Nothing() {}
void NoAction(const char*, const char*, const char*, const char*, const char*) {}
const char* NoName(int) {
    return nullptr;
}
const char* NoKey(int, int) {
    return nullptr;
}
int NoJoystick(int) {
    return 2;
}
int NoParam(const char*, const char*) {
    return 0;
}
int NoNextParam(const char**, const char**) {
    return 0;
}
int Zero() {
    return 0;
}
int NoMode(int) {
    return -1;
}
int Five() {
    return 5;
}
// Ignores the step and returns what Five returns, so the getters and the steppers agree on the
// sensitivity.
int Step(int) {
    return 5;
}
void NoName2(const char*) {}
uint8_t White(int) {
    return 255;
}

constexpr DosCfgServices kDefaults = {
    .InitControlsAsDefault = Nothing,
    .ParseAction = NoAction,
    .NameOfAction = NoName,
    .KeyNameForAction = NoKey,
    .Joystick_Slider_State = NoJoystick,
    .Graphics_SetDefaultParams = Nothing,
    .Graphics_SetParam = NoParam,
    .Graphics_GetParamStart = Nothing,
    .Graphics_GetNextParam = NoNextParam,
    .ActivizeControlsAfterReadCfg = Nothing,
    .Graphics_SyncCfgWithCurrentBeforeVMode = Nothing,
    .Graphics_SyncCfgWithCurrentAfterVMode = Nothing,
    .ResetSngListPosition = Nothing,
    .NoSoundFlag = Zero,
    .SetVideoMode = NoMode,
    .SwitchVideoMode = NoMode,
    .GameState = Zero,
    .WaterLevelAboveZero = Zero,
    .RecomputeScalerIfNeed = Nothing,
    .ControlClearAllWas = Nothing,
    .ActivizeControlsMenu = Nothing,
    .GetMouseXSensitivity = Five,
    .GetMouseYSensitivity = Five,
    .ChangeMouseXSensitivity = Step,
    .ChangeMouseYSensitivity = Step,
    .NetIsServer = Zero,
    .NetSetHostName = NoName2,
    .NetCli_SendLocPlayerInfo = Nothing,
    .PlayerColourCode = White,
};
// A slot missing from the initialisers above would silently be null; a new member changes the size
// and stops the build here until the count is raised.
static_assert(sizeof(DosCfgServices) == 29 * sizeof(void*), "every slot has its default");

DosCfgServices g_services = kDefaults;

} // namespace

void DosCfg_SetServices(const DosCfgServices* services) {
    // Nothing is merged: a null slot in the given table stays null and does not fall back to its
    // default.
    g_services = services != nullptr ? *services : kDefaults;
}

const DosCfgServices& DosCfg_Services() {
    return g_services;
}
