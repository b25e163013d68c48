// The graphics settings of the DOS builds: their keys in the configuration, the steps of the hot
// keys and the menu, the synchronisation around a mode switch and the graphics menu's rows.
#include "softrender/settings.h"

#include "common/cp866.h"
#include "common/menuitem.h"
#include "dos/videomodes.h"
#include "render/shared/view.h"
#include "softrender/slots.h"
#include "softrender/softland.h"
#include "world/core/camera.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

// Ties the stored graphics settings to the values in force. Configuration keys and menu rows both
// work on SoftGraphicsCfg, while the landscape detail and window scale also have a current value,
// which the step routines change. The two synchronising routines bring those current values into
// line around a mode switch.
constexpr std::array<SettingKey<SoftGraphicsSettings>, 5> kKeys = {{
    {"ScreenSize", &SoftGraphicsSettings::ScreenSize, 0, 6},
    {"LandscapeDetail", &SoftGraphicsSettings::LandscapeDetail, 0, LAND_DETAILS - 1},
    {"Clouds", &SoftGraphicsSettings::Clouds, 0, 1},
    {"Water", &SoftGraphicsSettings::Water, 0, 1},
    {"Brightness", &SoftGraphicsSettings::Brightness, 0, SOFT_BRIGHTNESS_MAX},
}};

SettingKeyTable<SoftGraphicsSettings> g_keys = {kKeys, &SoftGraphicsCfg};

// ---- the graphics menu ----

constexpr int kItems = 6;
// The order is the row number that GetItemValue and ChangeItemValue switch on, so the three must
// change together. The last row has no case there: its value is empty and a step does nothing.
constexpr std::array<const char*, kItems> kNames = {
    CP866("Размер экрана:"), CP866("Ландшафт:"), CP866("Облака:"),
    CP866("Вода:"),          CP866("Яркость:"),  CP866("ВИДЕОРЕЖИМЫ..."),
};
// One buffer serves every row, so a returned text holds only until the next GetItemValue call.
char g_itemText[32];

const char* GetItemValue(int i) {
    g_itemText[0] = 0;
    const SoftGraphicsSettings& g = SoftGraphicsCfg;
    switch (i) {
    case 0:
        BuildSlider(g_itemText, GetWinScale(), 7);
        break;
    case 1:
        BuildSlider(g_itemText, LandDetail, LAND_DETAILS);
        break;
    case 2:
        std::snprintf(g_itemText, sizeof g_itemText, "%s", g.Clouds == 1 ? CP866("Да") : CP866("Нет"));
        break;
    case 3:
        BuildSlider(g_itemText, g.Water, 2);
        break;
    case 4:
        BuildSlider(g_itemText, g.Brightness, SOFT_BRIGHTNESS_MAX + 1);
        break;
    default:
        break;
    }
    return g_itemText;
}

int ChangeItemValue(int i, int step) {
    SoftGraphicsSettings& g = SoftGraphicsCfg;
    switch (i) {
    case 0:
        Graphics_StepScreenSize(step);
        break;
    case 1:
        Graphics_StepLandscapeDetail(step);
        break;
    case 2:
        // The step's direction is ignored; a value other than 1 becomes 1.
        g.Clouds = g.Clouds == 1 ? 0 : 1;
        break;
    case 3:
        g.Water = g.Water == 1 ? 0 : 1;
        break;
    case 4:
        g.Brightness = std::clamp(g.Brightness + step, 0, SOFT_BRIGHTNESS_MAX);
        // Brightness takes effect through the palette, so it is set again at once.
        V_ReSetPal();
        break;
    default:
        break;
    }
    return 0;
}

constexpr SettingsScreen kScreen = {CP866("НАСТРОЙКА ИЗОБРАЖЕНИЯ"), kNames, 2, GetItemValue, ChangeItemValue};
constexpr MenuItemProvider kMenu = {&SettingsScreen_Ops<kScreen>};

} // namespace

const SettingSection& Graphics_Keys() {
    return SettingSection_Of<g_keys>;
}

void Graphics_SetDefaultParams() {
    SoftGraphicsCfg = SoftGraphicsSettings{};
}

void Graphics_SyncCfgWithCurrentBeforeVMode() {
    if (SoftGraphicsCfg.LandscapeDetail != LandDetail) {
        // The step is the difference: configured 4 with current 2 steps by 2. A configured value
        // out of range would leave the detail alone and be overwritten by the current one.
        Graphics_StepLandscapeDetail(SoftGraphicsCfg.LandscapeDetail - LandDetail);
    }
}

void Graphics_SyncCfgWithCurrentAfterVMode() {
    V_ReSetPal();
    if (GetWinScale() != SoftGraphicsCfg.ScreenSize) {
        SetWinScale(SoftGraphicsCfg.ScreenSize);
    }
}

void Graphics_InitCam() {
    LandDetail = SoftGraphicsCfg.LandscapeDetail;
    Soft_SetLandRenderer(LandDetail);
}

void Graphics_StepLandscapeDetail(int step) {
    // The sum is made in 64 bits, so a large step fails the range test instead of overflowing.
    const int64_t next = int64_t(LandDetail) + step;
    if (next >= 0 && next < LAND_DETAILS) {
        LandDetail = int32_t(next);
    }
    // Runs even when the detail stayed the same, so a step of 0 sets the landscape up afresh.
    Soft_SetLandRenderer(LandDetail);
    SoftGraphicsCfg.LandscapeDetail = LandDetail;
}

void Graphics_StepScreenSize(int step) {
    const int scale = GetWinScale();
    int next = scale;
    if (step < 0) {
        if (scale >= 1) {
            next = scale - 1;
        }
    } else if (scale <= WIN_SCALE_MAX - 1) {
        next = scale + 1;
    }
    // At either limit the scale is unchanged, and leaving here avoids setting up the window for
    // nothing.
    if (next == scale) {
        return;
    }
    SetWinScale(next);
    // The water level of the mission in force (none between missions): the mission list is only
    // there while a mission loads, and the menu can step the size at any time.
    if (WaterLevel >= 0) {
        RecomputeScalerIfNeed(CamUnderWater);
    }
}

const MenuItemProvider* Graphics_GetMenu() {
    return &kMenu;
}
