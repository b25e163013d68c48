// The graphics settings of the DOS builds, kept in the graphics section of their configuration:
// the screen set-up reads and writes the window scale, the landscape, sky, water and the video
// modes read the rest.
#pragma once
#include <cstdint>

struct SoftGraphicsSettings {
    int32_t ScreenSize = 6;      // 0..6: the view window is (4 + value) / 10 of the screen
    int32_t LandscapeDetail = 4; // 0..5: the configured landscape detail
    int32_t Clouds = 1;          // 1 textured sky rows, 0 a flat colour per row
    int32_t Water = 1;           // 1 animated waves on the water plane
    int32_t Brightness = 11;     // 0..11: applied whenever a video mode sets a palette
};
extern SoftGraphicsSettings SoftGraphicsCfg;
