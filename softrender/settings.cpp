// The graphics settings of the DOS builds: their keys in the configuration, the steps of the hot
// keys and the menu, the synchronisation around a mode switch and the graphics menu's rows.
#include "softrender/settings.h"

#include "common/cp866.h"
#include "dos/videomodes.h"
#include "render/view.h"
#include "softrender/land.h"
#include "softrender/slots.h"
#include "world/camera.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace {

struct Key {
    const char* name;
    int32_t SoftGraphicsSettings::*field;
    int32_t low, high;
};
constexpr std::array<Key, 5> kKeys = {{
    {"ScreenSize", &SoftGraphicsSettings::ScreenSize, 0, 6},
    {"LandscapeDetail", &SoftGraphicsSettings::LandscapeDetail, 0, LAND_DETAILS - 1},
    {"Clouds", &SoftGraphicsSettings::Clouds, 0, 1},
    {"Water", &SoftGraphicsSettings::Water, 0, 1},
    {"Brightness", &SoftGraphicsSettings::Brightness, 0, SOFT_BRIGHTNESS_MAX},
}};

int g_walk = 0;
char g_valueText[16];

// A decimal number as the configuration writes it; a text beyond the int32 range ends at its
// limit, which every key's clamp then takes in.
int32_t ToInt32(const char* text) {
    const long long v = std::strtoll(text, nullptr, 10);
    return int32_t(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// ---- the graphics menu ----

constexpr int kItems = 6;
constexpr std::array<const char*, kItems> kNames = {
    CP866("Размер экрана:"), CP866("Ландшафт:"), CP866("Облака:"),
    CP866("Вода:"),          CP866("Яркость:"),  CP866("ВИДЕОРЕЖИМЫ..."),
};
char g_itemText[32];

// The menu framework's slider text: 242, then positions x 240 with 241 at the position, then 243.
void Slider(int position, int positions) {
    int n = 0;
    g_itemText[n++] = char(242);
    for (int i = 0; i < positions; i++) {
        g_itemText[n++] = char(i == position ? 241 : 240);
    }
    g_itemText[n++] = char(243);
    g_itemText[n] = 0;
}

const char* GetTitle() {
    return CP866("НАСТРОЙКА ИЗОБРАЖЕНИЯ");
}

int GetNumItems() {
    return kItems;
}

int GetItemInfo(int i) {
    return i < GetNumItems() - 2 ? 0 : 2;
}

const char* GetItemName(int i) {
    return i >= 0 && i < kItems ? kNames[size_t(i)] : "";
}

const char* GetItemValue(int i) {
    g_itemText[0] = 0;
    const SoftGraphicsSettings& g = SoftGraphicsCfg;
    switch (i) {
    case 0:
        Slider(GetWinScale(), 7);
        break;
    case 1:
        Slider(LandDetail, LAND_DETAILS);
        break;
    case 2:
        std::snprintf(g_itemText, sizeof g_itemText, "%s", g.Clouds == 1 ? CP866("Да") : CP866("Нет"));
        break;
    case 3:
        Slider(g.Water, 2);
        break;
    case 4:
        Slider(g.Brightness, SOFT_BRIGHTNESS_MAX + 1);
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
        g.Clouds = g.Clouds == 1 ? 0 : 1;
        break;
    case 3:
        g.Water = g.Water == 1 ? 0 : 1;
        break;
    case 4:
        g.Brightness = std::clamp(g.Brightness + step, 0, SOFT_BRIGHTNESS_MAX);
        V_ReSetPal();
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
    if (key == nullptr || value == nullptr) {
        return 0;
    }
    for (const Key& k : kKeys) {
        if (strcasecmp(key, k.name) == 0) {
            SoftGraphicsCfg.*k.field = std::clamp(ToInt32(value), k.low, k.high);
            return 1;
        }
    }
    return 0;
}

void Graphics_GetParamStart() {
    g_walk = 0;
}

int Graphics_GetNextParam(const char** key, const char** value) {
    if (g_walk < 0 || g_walk >= int(kKeys.size())) {
        return 0;
    }
    const Key& k = kKeys[size_t(g_walk++)];
    std::snprintf(g_valueText, sizeof g_valueText, "%i", int(SoftGraphicsCfg.*k.field));
    *key = k.name;
    *value = g_valueText;
    return 1;
}

void Graphics_SetDefaultParams() {
    SoftGraphicsCfg = SoftGraphicsSettings{};
}

void Graphics_SyncCfgWithCurrentBeforeVMode() {
    if (SoftGraphicsCfg.LandscapeDetail != LandDetail) {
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
    const int64_t next = int64_t(LandDetail) + step;
    if (next >= 0 && next < LAND_DETAILS) {
        LandDetail = int32_t(next);
    }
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
