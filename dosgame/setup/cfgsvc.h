// What the DOS configuration, the switching of players and the DOS setup screens take from the
// rest of the game: the key bindings, the joystick switch, the renderer's graphics settings and
// video-mode switch, the mouse sensitivities, the campaign position, the command line's NoSound
// flag, the key-binding editor, the network identity and the players' colours. The DOS program
// entry fills this table at start-up, tests fill it with their own routines.
#pragma once
#include <cstdint>

// The number of actions of the key bindings, each written as one "action" line.
inline constexpr int DOSCFG_ACTIONS = 37;

struct DosCfgServices {
    // Key bindings: defaults, one "action" line read (missing keys null), and the names to write
    // (the key name null when the slot 0..3 has no key).
    void (*InitControlsAsDefault)();
    void (*ParseAction)(const char* action, const char* key1, const char* key2, const char* key3,
                        const char* key4);
    const char* (*NameOfAction)(int action);
    const char* (*KeyNameForAction)(int action, int slot);
    // The joystick switch: a code (-4 and -3 toggle, -2 asks, -1 default) or 0/1; 2 = no joystick.
    int (*Joystick_Slider_State)(int code);
    // The renderer's graphics settings: defaults, one key, and the pairs to write.
    void (*Graphics_SetDefaultParams)();
    int (*Graphics_SetParam)(const char* key, const char* value);
    void (*Graphics_GetParamStart)();
    int (*Graphics_GetNextParam)(const char** key, const char** value);
    // The key bindings just read put in force.
    void (*ActivizeControlsAfterReadCfg)();
    // The graphics settings just read brought in line with the renderer around a mode switch:
    // before it the landscape detail, after it the palette's brightness and the window's size.
    void (*Graphics_SyncCfgWithCurrentBeforeVMode)();
    void (*Graphics_SyncCfgWithCurrentAfterVMode)();
    // The campaign list back to no position.
    void (*ResetSngListPosition)();
    // The command line's NoSound flag (non-zero: sound off).
    int (*NoSoundFlag)();
    // The renderer's mode switch: the mode in force afterwards (it may fall back to another).
    int (*SetVideoMode)(int mode);
    // The video-mode screen's switch (its form table's set): the renderer's, the view's scaler then
    // following the water in a game; the mode in force afterwards. A player's settings taken switch
    // the mode through it.
    int (*SwitchVideoMode)(int mode);
    // The game state, and the view's scaler after a mode switch when the mission's water level
    // is above 0 (only asked outside the menus' own state 0).
    int (*GameState)();
    int (*WaterLevelAboveZero)();
    void (*RecomputeScalerIfNeed)();
    // Forgets every key press.
    void (*ControlClearAllWas)();
    // The key-binding editor.
    void (*ActivizeControlsMenu)();
    // The mouse sensitivities 0..11 and their steps (the value in force).
    int (*GetMouseXSensitivity)();
    int (*GetMouseYSensitivity)();
    int (*ChangeMouseXSensitivity)(int delta);
    int (*ChangeMouseYSensitivity)(int delta);
    // The network identity during a running network game.
    int (*NetIsServer)();
    void (*NetSetHostName)(const char* name);
    void (*NetCli_SendLocPlayerInfo)();
    // The palette index of player colour 0..15.
    uint8_t (*PlayerColourCode)(int colour);
};

// Null restores the defaults: no bindings, no joystick, no graphics settings, a mode switch that
// sets nothing, game state 0, sound on, nothing else.
void DosCfg_SetServices(const DosCfgServices* services);
const DosCfgServices& DosCfg_Services();
