// The picture settings, their keys in the "graphics" section and the picture-settings menu rows.
#include "render/picsettings.h"

#include "common/cp866.h"
#include "common/menuitem.h"
#include "render/2d/screen.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

// Holds the picture settings and gives two ways to change them, both acting on GraphicsCfg: the
// key table, with a range for each value, and the menu, which reads rows through GetItemValue and
// alters them through ChangeItemValue. PalBrightness and WinScale have neither a key nor a menu
// row here. The starting values are repeated in Graphics_SetDefaultParams, so the two lists must
// be changed together.
GraphicsSettings GraphicsCfg = {4, 1, 1, 1, 1, 5, 11, 6};

namespace {

constexpr std::array<SettingKey<GraphicsSettings>, 6> kKeys = {{
    {"LandscapeDetail", &GraphicsSettings::LandscapeDetail, 0, 5},
    {"ObjectsDetail", &GraphicsSettings::ObjectsDetail, 0, 1},
    {"LightAndShadows", &GraphicsSettings::LightAndShadows, 0, 1},
    {"Clouds", &GraphicsSettings::Clouds, 0, 1},
    {"Water", &GraphicsSettings::Water, 0, 1},
    {"Gamma", &GraphicsSettings::Gamma, 0, 9},
}};

SettingKeyTable<GraphicsSettings> g_keys = {kKeys, &GraphicsCfg};

// Shared by all rows: each GetItemValue call overwrites the text returned by the one before.
char g_itemText[64];

// The order must match the case numbers in GetItemValue and ChangeItemValue. The last row has no
// case, so its value is an empty string.
constexpr std::array<const char*, 7> kRows = {
    CP866("Ландшафт:"), CP866("Объекты:"), CP866("Свет и тени:"),   CP866("Облака:"),
    CP866("Вода:"),     CP866("Яркость:"), CP866("ВИДЕОРЕЖИМЫ..."),
};

const char* YesNo(int v) {
    return v ? CP866("Да") : CP866("Нет");
}

const char* GetItemValue(int i) {
    g_itemText[0] = 0;
    const GraphicsSettings& g = GraphicsCfg;
    switch (i) {
    case 0:
        // Levels 0, 2 and 4 become positions 0, 1 and 2; an odd level from the settings file shows
        // as the step below it.
        BuildSlider(g_itemText, g.LandscapeDetail / 2, 3);
        break;
    case 1:
        BuildSlider(g_itemText, g.ObjectsDetail, 2);
        break;
    case 2:
        std::snprintf(g_itemText, sizeof g_itemText, "%s", YesNo(g.LightAndShadows));
        break;
    case 3:
        std::snprintf(g_itemText, sizeof g_itemText, "%s", YesNo(g.Clouds));
        break;
    case 4:
        BuildSlider(g_itemText, g.Water, 2);
        break;
    case 5:
        BuildSlider(g_itemText, g.Gamma, 10);
        break;
    default:
        break;
    }
    return g_itemText;
}

int ChangeItemValue(int i, int direction) {
    GraphicsSettings& g = GraphicsCfg;
    switch (i) {
    case 0:
        // Clearing the lowest bit brings odd levels back to the menu's steps: 3 going up gives 5,
        // then 4, and 5 going down gives 3, then 2.
        g.LandscapeDetail = std::clamp((g.LandscapeDetail + 2 * direction) & ~1, 0, 4);
        break;
    case 1:
        // The two-state rows flip whichever direction is given.
        g.ObjectsDetail ^= 1;
        break;
    case 2:
        g.LightAndShadows ^= 1;
        break;
    case 3:
        g.Clouds ^= 1;
        break;
    case 4:
        g.Water ^= 1;
        break;
    case 5:
        g.Gamma = std::clamp(g.Gamma + direction, 0, 9);
        break;
    default:
        break;
    }
    return 0;
}

constexpr SettingsScreen kScreen = {CP866("НАСТРОЙКА ИЗОБРАЖЕНИЯ"), kRows, 2, GetItemValue, ChangeItemValue};
constexpr MenuItemProvider kMenu = {&SettingsScreen_Ops<kScreen>};

} // namespace

const SettingSection& Graphics_Keys() {
    return SettingSection_Of<g_keys>;
}

void Graphics_SetDefaultParams() {
    GraphicsCfg = GraphicsSettings{4, 1, 1, 1, 1, 5, 11, 6};
}

void Graphics_SyncCfgWithCurrentBeforeVMode() {}

void Graphics_SyncCfgWithCurrentAfterVMode() {
    // SetWinScale recomputes the view window, so it is called only when the scale differs.
    if (GraphicsCfg.WinScale != GetWinScale()) {
        SetWinScale(GraphicsCfg.WinScale);
    }
}

void Graphics_InitCam() {}

const MenuItemProvider* Graphics_GetMenu() {
    return &kMenu;
}
