// The settings screens' rules that every build shares: the settings menu, the picture settings'
// way to the video modes, the video-mode list with its timed test, the controls and the network
// player. What a build does its own way (its video layer and clock, its devices, its voice phone
// and how it reaches the network game) it defines as tables of its routines; each build draws the
// values of these screens in its own look.
#pragma once
#include "common/menuitem.h"
#include "menus/kit/menus.h"
#include "menus/kit/menuslist.h"

#include <array>
#include <cstdint>
#include <span>

// How a build draws the values beside the rows of the controls and the network player, once the
// rows are shown: a text, a slider of a number of positions, an editable name.
struct SettingsLook {
    void (*showValue)(int item, const char* text, int selected);
    void (*showSlider)(int item, int position, int positions, int selected);
    void (*showName)(int item, const char* text, int selected);
    // The values' column.
    int (*valueX)();
};

// ---- Settings menu

struct SettingsRow {
    const char* text;
    int screen;         // the screen Enter opens
    uint8_t needsSound; // dimmed and skipped while the sound is off
};
struct SettingsMenuForms {
    std::span<const SettingsRow> rows;
    int (*soundAvailable)(); // null: the build's sound rows are always there
};
void Settings_ShowMenu(MenuScreen* row, const SettingsMenuForms& f);
int Settings_HandleMenu(MenuScreen* row, int code, int32_t* sound, const SettingsMenuForms& f);

// ---- Picture settings: the provider's screen; its last row opens the video modes on the mode in
// force (the table's row of the video modes is given).

int Settings_HandlePicture(MenuScreen* row, int code, int32_t* sound, const MenuItemProvider* picture,
                           MenuScreen& videoModes);

// ---- Video modes

// The kinds of the mode list's rows.
enum : int { MODEROW_HEADING = 0, MODEROW_NOTE = 1, MODEROW_MODE = 2 };
struct VideoModeForms {
    int (*count)();
    int (*kind)(int entry);
    int (*current)();
    // Sets a mode; the mode in force afterwards (the layer may fall back to another). During a
    // game the view's scaler follows the water.
    int (*set)(int mode);
    // The stereo display's settings screen of a mode, 0 for none.
    int (*screenOf)(int entry);
    uint32_t (*clock)(); // hundredths of a second
    void (*clearKeys)();
    // The list window's test of a row the cursor may stand on (all but headings).
    int (*isListRow)(int entry);
    const char* (*name)(int entry);
    // The build's look: the list's box, whether notes stand indented like the modes, the help
    // balloon beside the selected row at baseline y (drawn while VideoModeHint is on), and the
    // whole seconds the test page shows as left.
    void (*drawBox)(int x, int y, int w, int h);
    int notesIndented;
    void (*showHelp)(int entry, int y);
    int (*secondsLeft)(uint32_t now);
};
// The timed test of a mode.
struct VideoModeTest {
    int active;     // a mode is being tried
    int entry;      // the mode tried
    int previous;   // the mode to return to
    uint32_t start; // the clock (hundredths of a second) when the test began and when it ends
    uint32_t end;
};
inline constexpr uint32_t VIDEOMODE_TEST_TIME = 700;
extern MenuListWindow VideoModeList;
extern VideoModeTest VmTest;
// The selected row's help balloon: on at first and whenever the picture settings open the list.
extern int VideoModeHint;
// Lays the list out for the screen height; mode < 0 selects the mode in force. The selected row.
int Settings_PrepareModeList(int mode, const VideoModeForms& f);
void Settings_ShowVideoModes(MenuScreen* row, const VideoModeForms& f);
int Settings_HandleVideoModes(MenuScreen* row, int code, int32_t* sound, const VideoModeForms& f);
// Lays the video-mode list out around mode (mode < 0: the mode in force) over the build's forms;
// the selected row.
int PrepareListOfVideoModes(int mode);

// ---- Controls

enum : int { CTL_KEYS, CTL_MOUSEX, CTL_MOUSEY, CTL_INVERT, CTL_JOYSTICK, CTL_CALIBRATE, CTL_PUCK, CTL_ROWS };
// What a device switch reports besides off (0) and on (1).
inline constexpr int DEVICE_ABSENT = 2;
struct ControlsForms {
    // The switches: -2 asks, -3 and -4 toggle (as Left and Right).
    int (*joystick)(int code);
    int (*puck)(int code); // null: the build has no CyberPuck row
    int (*changeMouseX)(int step);
    int (*changeMouseY)(int step);
    void (*keyEditor)();
    void (*calibrate)();
    int (*mouseX)();
    int (*mouseY)();
    // A space between the mouse rows' words and their arrows.
    int arrowsSpaced;
    const SettingsLook* look;
};
int Settings_ControlRows(const ControlsForms& f);
std::array<uint8_t, CTL_ROWS> Settings_ControlsEnabled(const ControlsForms& f);
void Settings_ShowControls(MenuScreen* row, const ControlsForms& f);
int Settings_HandleControls(MenuScreen* row, int code, int32_t* sound, const ControlsForms& f);

// ---- Network player

enum : int {
    NP_HOST,
    NP_NAME,
    NP_COLOUR,
    NP_COLOURNAMES,
    NP_SHOWNAMES,
    NP_HUMANMARKER,
    NP_SOULMARKER,
    NP_BLACKLAND,
    NP_PHONE,
    NP_CHANNELS,
    NP_ROWS,
};
struct NetPlayerForms {
    // The voice phone: its mode (-1 unavailable, 0 off, 1 simplex, 2 duplex) and speech channels.
    int (*phoneMode)();
    void (*setPhoneMode)(int mode);
    int (*channels)();
    void (*setChannels)(int channels);
    // The running game: its state, and this machine's part in a network game.
    int (*gameState)();
    int (*isServer)();
    void (*setHostName)(const char* name);
    void (*sendPlayerInfo)();
    // The palette index of player colour 0..15.
    uint8_t (*colourCode)(int colour);
    const SettingsLook* look;
};
// Set by any key a name row hands to its editor and by a change of colour; leaving the screen then
// cleans the names and tells a running network game.
extern int NetPlayerChanged;
extern const std::array<const char*, NP_ROWS> NetPlayerLabels;
std::array<uint8_t, NP_ROWS> Settings_NetPlayerEnabled(const NetPlayerForms& f);
void Settings_ShowNetPlayer(MenuScreen* row, const NetPlayerForms& f);
int Settings_HandleNetPlayer(MenuScreen* row, int code, int32_t* sound, const NetPlayerForms& f);
// The values' texts.
const char* Settings_MarkerName(int marker);
const char* Settings_PhoneText(int mode);
const char* Settings_ChannelsText(int mode, int channels);

// ---- Each build's forms, which the one definition of each screen's show and handle routines
// (menus/shared/menuscreens.h) goes by: the settings menu (21), the video modes (23), the controls (33) and
// the network player (34). The picture settings (22) take the build's renderer's provider.

extern const SettingsMenuForms SettingsMenuForm;
extern const VideoModeForms VideoModeForm;
extern const ControlsForms ControlsForm;
extern const NetPlayerForms NetPlayerForm;

// ---- Shared by the screens' drawing

// Marks the disabled rows of the shown items (the framework's table of shown items).
void Settings_MarkDisabled(const uint8_t* enabled, int n);
// Fills the shown rows in font 1 from the first row's baseline on, step pixels apart.
void Settings_FillRows(const char* const* names, int n, int first, int step);
const char* Settings_YesNo(int v);
