// What the DOS video modes take from the rest of the game: the view drawing, the 2D back end,
// the command line, the configured brightness and stereo values, and the head-mounted
// displays' trackers. The DOS program entry fills this table at start-up, tests fill it with
// their own routines.
#pragma once
#include <cstdint>

// The devices with a section of stereo values in the user configuration.
enum StereoDevice : int {
    STEREO_SIMULEYES = 0,
    STEREO_3DSET = 1,
    STEREO_VFX1 = 2,
    STEREO_IGLASSES = 3,
    STEREO_EYEFX = 4,
    STEREO_DEVICES = 5,
};

// The derived values of a device's Interaxial, Convergence and Weapon levels.
struct StereoValues {
    int32_t interaxial;
    int32_t convergence;
    int32_t weapon; // -1: stereo views show no weapon
};

struct DosVideoServices {
    // The game's view into the screen buffer of the camera (0 mono, -1 left eye, 1 right eye);
    // for the right eye 0 when it drew no picture of its own.
    int (*CamShow)(int eye);
    // The frame's palette, once per frame after the view is drawn.
    void (*CameraRegisterPalette)();
    int (*GameState)();
    // The software 2D back end and its screen size, chosen when a mode is set.
    void (*SetSoft2D)();
    void (*Set2DScreenSize)(int width, int height);
    // The command line's NoVESA2 flag.
    int (*NoVESA2)();
    // The graphics section's Brightness level (0..11).
    int (*GraphicsBrightness)();
    // A device section's Brightness level (0..11): STEREO_VFX1, STEREO_IGLASSES, STEREO_EYEFX.
    int (*DeviceBrightness)(int device);
    // A device section's derived stereo values.
    StereoValues (*Stereo)(int device);
    // The SimulEyes section's HiRefresh switch (0 or 1).
    int (*SimulEyesHiRefresh)();
    // The VR helmet's driver: found at all, and with a display.
    int (*VFX1_Present)();
    int (*VFX1_HasDisplay)();
    // The helmet's display command (1 on success) and control register switch.
    int (*VFX1_DisplayCommand)(int argument);
    int (*VFX1_DisplayControl)(int flag);
    // The helmet's head-tracking setting: a level code (-2 asks) -> the setting in force.
    int (*VFX1_SetHeadTracking)(int code);
    void (*VFX1_HeadTrackOn)();
    void (*VFX1_HeadTrackOff)();
    // The helmet's video mode is (1) or is no longer (0) in use.
    void (*VFX1_SetModeActive)(int on);
    // The i-glasses! tracker: its setting (a code, -2 asks), start, stop, and the display flag.
    int (*iGlasses_SetHeadTracking)(int code);
    int (*iGlasses_On)();
    void (*iGlasses_Off)();
    void (*iGlasses_SetModeActive)(int on);
};

// Null restores the defaults: no view drawing, game state 0, full brightness, the
// configuration's default stereo levels, no VR helmet, the i-glasses! tracker off.
void DosVideo_SetServices(const DosVideoServices* services);
const DosVideoServices& DosVideo_Services();
