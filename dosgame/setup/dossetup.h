// The DOS builds' own setup screens: the video-mode list with its timed test (23), the stereo and
// head-mounted displays' settings (24 to 30), the sound setup of the DOS sound layer (31), the
// controls with the joystick and CyberPuck switches (32) and the network player with the voice
// lines (33), and their numbers in the DOS menu table of 42 screens.
#pragma once
#include "menus/kit/menus.h"
#include "menus/kit/menuslist.h"

#include <array>
#include <cstdint>

// The DOS menu table's numbering (the hot keys and these screens go by it).
enum : int {
    DMENU_MAIN = 0,
    DMENU_OPTIONS = 21,
    DMENU_GRAPHICS = 22,
    DMENU_VIDEOMODES = 23,
    DMENU_SIMULEYES = 24,
    DMENU_BIOS3D = 25,
    DMENU_VFX1MONO = 26,
    DMENU_VFX1STEREO = 27,
    DMENU_IGLASSESMONO = 28,
    DMENU_IGLASSESSTEREO = 29,
    DMENU_EYEFX = 30,
    DMENU_SOUND1 = 31,
    DMENU_CONTROLS = 32,
    DMENU_MULTISETUP = 33,
    DMENU_INFO = 34,
    DMENU_QUIT = 41,
    DMENU_SCREENS = 42,
};

// The video-mode screen's state.
struct VideoModeScreen {
    int32_t testing;  // a test runs
    int32_t tested;   // the mode being tried
    int32_t previous; // the mode in force before the test
    uint32_t start;   // the test's start and end on the run-time clock (hundredths of a second)
    uint32_t end;
    int32_t helpShown; // the selected row's help balloon (on at first, again after Esc)
};
extern VideoModeScreen VmScreen;
extern MenuListWindow VideoModeList;
// Lays the video-mode list out around mode (mode < 0: the mode in force); the selected row.
int PrepareListOfVideoModes(int mode);
// The whole seconds a test still shows.
int VideoModeTestSecondsLeft(uint32_t now);

// The sound screen's state: 0 editing, 1 applying (the waiting page first), 2 applied.
extern int SoundScreenState;
// Set when a name or the colour of the network player screen was edited.
extern int NetSetupChanged;

void mS_VideoModes(MenuScreen* row);
int mH_VideoModes(MenuScreen* row, int code, int32_t* sound);
void mS_SimulEyes(MenuScreen* row);
int mH_SimulEyes(MenuScreen* row, int code, int32_t* sound);
void mS_BIOS3D(MenuScreen* row);
int mH_BIOS3D(MenuScreen* row, int code, int32_t* sound);
void mS_VFX1mono(MenuScreen* row);
int mH_VFX1mono(MenuScreen* row, int code, int32_t* sound);
void mS_VFX1stereo(MenuScreen* row);
int mH_VFX1stereo(MenuScreen* row, int code, int32_t* sound);
void mS_iGlassesmono(MenuScreen* row);
int mH_iGlassesmono(MenuScreen* row, int code, int32_t* sound);
void mS_iGlassesstereo(MenuScreen* row);
int mH_iGlassesstereo(MenuScreen* row, int code, int32_t* sound);
void mS_EyeFx(MenuScreen* row);
int mH_EyeFx(MenuScreen* row, int code, int32_t* sound);
void mS_Sound1(MenuScreen* row);
int mH_Sound1(MenuScreen* row, int code, int32_t* sound);
void mS_Controls(MenuScreen* row);
int mH_Controls(MenuScreen* row, int code, int32_t* sound);
void mS_MultiSetup(MenuScreen* row);
int mH_MultiSetup(MenuScreen* row, int code, int32_t* sound);
