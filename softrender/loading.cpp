// The loading slots of the DOS builds: palette and colour tables, the sky and the water, their
// fog coders and the land's preparation for the landscape renderer of each build.
#include "softrender/loading.h"

#include "base/files.h"
#include "render/shared/coders.h"
#include "render/shared/mispal.h"
#include "softrender/landmmx.h"
#include "softrender/maplevels.h"
#include "softrender/palreg.h"
#include "softrender/picload.h"
#include "softrender/softcoders.h"
#include "softrender/softland.h"
#include "softrender/softsvc.h"
#include "world/core/environ.h"

#include <algorithm>
#include <cmath>

std::array<uint8_t, SKY_TEX_SIDE * SKY_TEX_SIDE> SkyTexture{};
std::array<uint8_t, WATER_TEX_SIDE * WATER_TEX_SIDE> WaterTexture{};
int32_t WaterFogIndex = 16;

const std::array<std::array<uint8_t, SKY_SHADES>, SKY_ROWS> SkyColourRows = [] {
    std::array<std::array<uint8_t, SKY_SHADES>, SKY_ROWS> rows{};
    for (int k = 0; k < SKY_ROWS; k++) {
        for (int s = 0; s < SKY_SHADES; s++) {
            const double rise = std::ceil(double(15 - s) * (double(k) - 4.19) / 63.0);
            rows[size_t(k)][size_t(s)] = uint8_t(s + 1 + int(rise));
        }
    }
    return rows;
}();

namespace {

RGB TextRGB(const char* section, const char* key) {
    uint8_t c[3];
    GetTextRGB(c, GetMissionStrMust(section, key));
    return RGB{c[0], c[1], c[2]};
}

// The start of a load in both DOS builds: the mission's palette takes over, and the pictures and
// rain marks made in the previous mission's colours go. True when the colour tables are to be
// built: for a mission other than the one loaded last (kind 0); the last one's tables still hold.
bool LoadPalette(int kind) {
    if (kind < 0) {
        return false;
    }
    // The pictures and the rain marks of the previous mission are in its colours.
    Soft_PicturesReset();
    Soft_ResetRainMarks();
    SoftSvc.buildMissionPalette();
    BasePal.main = MisPalette;
    if (kind != 0) {
        return false;
    }
    Build_GCoderFast();
    SoftSvc.massageNet();
    return true;
}

} // namespace

void Soft_BeginLoading(int kind) {
    if (!LoadPalette(kind)) {
        return;
    }
    Build_Hi2PalCoder(Hi2Pal8, Hi2Pal16);
    SoftSvc.massageNet();
    MMX_BuildColourTables(BasePal.main);
    SoftSvc.massageNet();
}

void Soft_BeginLoadingPlain(int kind) {
    LoadPalette(kind);
}

void Soft_SetSky(const char* name) {
    ReadDataFromFile(BuildFileName("sky\\%s.pip", name), SkyTexture.data(), 8, uint32_t(SkyTexture.size()));
    // Pictures hold shades 1..16; anything else is taken to the nearest shade so that a colour
    // row is never read past its 16 entries.
    for (uint8_t& t : SkyTexture) {
        t = uint8_t(std::clamp(int(t) - 1, 0, SKY_SHADES - 1));
    }
    Soft_BuildFogCoder(0);
}

void Soft_SetWater(const char* name) {
    const RGB tint = TextRGB("[Water]", "WaterPalColor");
    const double power = MissionReal("[Water]", "WaterPalPower");
    BlendPalette(BasePal.water.data(), BasePal.main.data(), tint, power, 256);
    BasePal.water[0] = RGB{0, 0, 0};
    BasePal.water[255] = RGB{255, 255, 255};
    Palette picture{};
    ReadData2FromFile(BuildFileName("water\\%s.pip", name), 8, WaterTexture.data(),
                      uint32_t(WaterTexture.size()), picture.data(), uint32_t(sizeof picture));
    BuildConvertPalette(BasePal.main, picture, 256);
    ConvertColors(WaterTexture.data(), int(WaterTexture.size()));
    Soft_BuildFogCoder(1);
}

void Soft_BuildFogCoder(int water) {
    const char* section = water ? "[Water]" : "[Atmosphere]";
    RGB fog = CoderPalette[16];
    int index = 16;
    if (water) {
        fog = TextRGB(section, "FogColor");
        index = GetNearestColorIndexByCCube(CoderPalette, fog);
        WaterFogIndex = index;
    }
    const float start = float(MissionReal(section, "FogStartDist") / SOFT_FAR_DISTANCE);
    const float end = float(MissionReal(section, "FogAbsolDist") / SOFT_FAR_DISTANCE);
    const float power = float(MissionReal(section, "FogPower"));
    Build_FogCoder(water ? FogCoderWater : FogCoderAir, index, start, end, power, fog, water);
}

void Soft_LandReady() {
    Soft_BuildMapLevels(1);
    SoftSvc.massageNet();
}

void Soft_LandReadyPlain() {
    Soft_BuildBlockMax();
    SoftSvc.massageNet();
}
