// The mission's environment as loading leaves it (see environ.h).
#include "world/core/environ.h"

#include "base/error.h"
#include "common/text.h"
#include "world/core/elemlist.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Holds the environment values of a mission and reads them out of its element list. MissionElement
// is the common way in: it stops on a null MissionList, finds the section, then the key. The text,
// integer and real readers build on it and take the first value only, while GetMissionStrMust
// joins them all.
List* MissionList = nullptr;
int32_t MisPaletteKind = PALKIND_PICTURE;
int32_t MisIconsColor = ICONS_RED;
int32_t MisGravity = 0;
int32_t MisSkySpeed = 0;
WaterTide Tide;
std::array<FogRecord, 2> MisFog;
std::array<uint8_t, 256> UniformCoder{};
std::array<uint8_t, 81> UniformInfoCoder{};
std::array<uint8_t, 16> NetPlayerCoder{};
std::array<uint8_t, 64 * 64> MisTile{};
std::array<uint8_t, 320 * 200> StaticPicture{};
std::array<uint8_t, 640 * 480> StaticPictureLarge{};

List* pMissionList() {
    return MissionList;
}

const char* ConcatenateParams(const Elem* e) {
    // An element's parameters fit 19 x 255 bytes at most, so the bound only guards the buffer.
    static char text[5120];
    size_t used = 0;
    text[0] = 0;
    for (int i = 0; i < e->n; i++) {
        const char* p = GetParam(e, i);
        const size_t n = std::strlen(p);
        // The 2 covers the blank and the terminator written after each value.
        if (used + n + 2 > sizeof text) {
            break;
        }
        std::memcpy(text + used, p, n);
        used += n;
        text[used++] = ' ';
        text[used] = 0;
    }
    return text;
}

Elem* MissionElement(const char* section, const char* key) {
    if (MissionList == nullptr) {
        InternalERROR("No mission list");
    }
    return FindElement(*MissionList, FindSection(*MissionList, section), key);
}

const char* GetMissionStrMust(const char* section, const char* key) {
    return ConcatenateParams(MissionElement(section, key));
}

const char* MissionText(const char* section, const char* key) {
    return GetParam(MissionElement(section, key), 0);
}

int32_t MissionInt(const char* section, const char* key) {
    return ParamToInt(MissionText(section, key));
}

double ParamToReal(const char* text) {
    // The conversion also accepts "inf" and "nan" and turns an overflow into infinity; the finite
    // test maps these to 0.
    const double v = std::strtod(text, nullptr);
    return std::isfinite(v) ? v : 0.0;
}

double MissionReal(const char* section, const char* key) {
    return ParamToReal(MissionText(section, key));
}

int MissionHasWater() {
    return StrIEq(MissionText("[Water]", "WaterImage"), "NONE") ? 0 : 1;
}
