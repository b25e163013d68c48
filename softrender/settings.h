// The graphics settings of the DOS builds, kept in the graphics section of their configuration:
// the screen set-up reads and writes the window scale, the landscape, sky, water and the video
// modes read the rest. Their keys, the hot-key steps, the camera start of the landscape and the
// graphics menu; the routines carry the names of the accelerated builds' counterparts.
#pragma once
#include "base/grkeys.h"
#include "common/menuitem.h"

#include <cstdint>

struct SoftGraphicsSettings {
    int32_t ScreenSize = 6;      // 0..6: the view window is (4 + value) / 10 of the screen
    int32_t LandscapeDetail = 4; // 0..5: the configured landscape detail
    int32_t Clouds = 1;          // 1 textured sky rows, 0 a flat colour per row
    int32_t Water = 1;           // 1 animated waves on the water plane
    int32_t Brightness = 11;     // 0..11: applied whenever a video mode sets a palette
};
extern SoftGraphicsSettings SoftGraphicsCfg;

inline constexpr int SOFT_BRIGHTNESS_MAX = 11;

// The graphics section (base/grkeys.h): five keys, in any case, each clamped to its range.
void Graphics_SetDefaultParams();
// Around the configuration's mode switch: the landscape steps to the configured detail before it;
// after it the palette is set again (the brightness may have changed) and the window follows the
// configured scale.
void Graphics_SyncCfgWithCurrentBeforeVMode();
void Graphics_SyncCfgWithCurrentAfterVMode();
// At camera start: the configured detail becomes the current one and sets the landscape up.
void Graphics_InitCam();
// Hot keys and the menu: the current detail moves by step when the result lies in 0..5 (else it
// stays), the landscape is set up for it again and it becomes the configured detail.
void Graphics_StepLandscapeDetail(int step);
// A negative step makes the window one scale smaller, any other one larger, within 0..6; at the
// limit nothing happens.
void Graphics_StepScreenSize(int step);
// The landscape set up for the detail by the build's own renderer; the view width it was set up
// for is kept.
void Soft_SetLandRenderer(int detail);
extern int32_t SoftLandWidth;

// The graphics menu's item provider.
const MenuItemProvider* Graphics_GetMenu();
