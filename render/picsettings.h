// The picture settings: how much the renderer draws, their lines in the settings file, and the
// rows of the picture-settings menu screen.
#pragma once
#include "base/grkeys.h"
#include "common/menuitem.h"

#include <cstdint>

struct GraphicsSettings {
    int32_t LandscapeDetail; // 0..5 (the menu steps 0, 2, 4); the landscape renderer
    int32_t ObjectsDetail;   // 0..1; sprite drawing
    int32_t LightAndShadows; // 0..1; dynamic lights
    int32_t Clouds;          // 0..1; clouds, landscape and sun
    int32_t Water;           // 0..1; the landscape renderer
    int32_t Gamma;           // 0..9; the gamma ramp
    int32_t PalBrightness;   // fixed 11; the windowed palette conversion
    int32_t WinScale;        // 0..6; the view window the settings ask for
};
extern GraphicsSettings GraphicsCfg;

// (the graphics section's key routines, Graphics_SetParam and its walk: base/grkeys.h)
void Graphics_SetDefaultParams();
void Graphics_SyncCfgWithCurrentBeforeVMode();
void Graphics_SyncCfgWithCurrentAfterVMode();
void Graphics_InitCam();

// The picture-settings screen's item provider.
const MenuItemProvider* Graphics_GetMenu();
