// The picture settings, their keys in the "graphics" section and the picture-settings menu rows.
#include "render/picsettings.h"

#include "common/cp866.h"
#include "render/screen.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

GraphicsSettings GraphicsCfg = {4, 1, 1, 1, 1, 5, 11, 6};

namespace {

struct Key {
    const char* name;
    int32_t GraphicsSettings::*field;
    int32_t low, high;
};
constexpr std::array<Key, 6> kKeys = {{
    {"LandscapeDetail", &GraphicsSettings::LandscapeDetail, 0, 5},
    {"ObjectsDetail", &GraphicsSettings::ObjectsDetail, 0, 1},
    {"LightAndShadows", &GraphicsSettings::LightAndShadows, 0, 1},
    {"Clouds", &GraphicsSettings::Clouds, 0, 1},
    {"Water", &GraphicsSettings::Water, 0, 1},
    {"Gamma", &GraphicsSettings::Gamma, 0, 9},
}};

int g_walk = 0;

// A number as the settings file writes it; out-of-range texts end at the int32 limits.
int32_t ToInt32(const char* text) {
    const long v = std::strtol(text, nullptr, 10);
    return int32_t(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}
char g_valueText[16];
char g_itemText[64];

constexpr std::array<const char*, 7> kRows = {
    CP866("Ландшафт:"), CP866("Объекты:"), CP866("Свет и тени:"),   CP866("Облака:"),
    CP866("Вода:"),     CP866("Яркость:"), CP866("ВИДЕОРЕЖИМЫ..."),
};

// The menu framework's slider: 242, length x 240 with 241 at the position, 243.
void Slider(char* out, int position, int length) {
    int n = 0;
    out[n++] = char(242);
    for (int i = 0; i < length; i++) {
        out[n++] = char(i == position ? 241 : 240);
    }
    out[n++] = char(243);
    out[n] = 0;
}

const char* GetTitle() {
    return CP866("НАСТРОЙКА ИЗОБРАЖЕНИЯ");
}

int GetNumItems() {
    return int(kRows.size());
}

int GetItemInfo(int i) {
    return i >= GetNumItems() - 2 ? 2 : 0;
}

const char* GetItemName(int i) {
    return i >= 0 && i < GetNumItems() ? kRows[size_t(i)] : "";
}

const char* YesNo(int v) {
    return v ? CP866("Да") : CP866("Нет");
}

const char* GetItemValue(int i) {
    g_itemText[0] = 0;
    const GraphicsSettings& g = GraphicsCfg;
    switch (i) {
    case 0:
        Slider(g_itemText, g.LandscapeDetail / 2, 3);
        break;
    case 1:
        Slider(g_itemText, g.ObjectsDetail, 2);
        break;
    case 2:
        std::snprintf(g_itemText, sizeof g_itemText, "%s", YesNo(g.LightAndShadows));
        break;
    case 3:
        std::snprintf(g_itemText, sizeof g_itemText, "%s", YesNo(g.Clouds));
        break;
    case 4:
        Slider(g_itemText, g.Water, 2);
        break;
    case 5:
        Slider(g_itemText, g.Gamma, 10);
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
        g.LandscapeDetail = std::clamp((g.LandscapeDetail + 2 * direction) & ~1, 0, 4);
        break;
    case 1:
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

int Summary() {
    return -1;
}

constexpr MenuItemOps kMenuOps = {
    .GetTitle = GetTitle,
    .GetNumItems = GetNumItems,
    .GetItemInfo = GetItemInfo,
    .GetItemName = GetItemName,
    .GetItemValue = GetItemValue,
    .ChangeItemValue = ChangeItemValue,
    .Summary = Summary,
};
constexpr MenuItemProvider kMenu = {&kMenuOps};

} // namespace

int Graphics_SetParam(const char* key, const char* value) {
    for (const Key& k : kKeys) {
        if (std::strcmp(key, k.name) == 0) {
            GraphicsCfg.*k.field = std::clamp(ToInt32(value), k.low, k.high);
            return 1;
        }
    }
    return 0;
}

void Graphics_GetParamStart() {
    g_walk = 0;
}

int Graphics_GetNextParam(const char** key, const char** value) {
    if (g_walk >= int(kKeys.size())) {
        return 0;
    }
    const Key& k = kKeys[size_t(g_walk++)];
    std::snprintf(g_valueText, sizeof g_valueText, "%i", int(GraphicsCfg.*k.field));
    *key = k.name;
    *value = g_valueText;
    return 1;
}

void Graphics_SetDefaultParams() {
    GraphicsCfg = GraphicsSettings{4, 1, 1, 1, 1, 5, 11, 6};
}

void Graphics_SyncCfgWithCurrentBeforeVMode() {}

void Graphics_SyncCfgWithCurrentAfterVMode() {
    if (GraphicsCfg.WinScale != GetWinScale()) {
        SetWinScale(GraphicsCfg.WinScale);
    }
}

void Graphics_InitCam() {}

const MenuItemProvider* Graphics_GetMenu() {
    return &kMenu;
}
