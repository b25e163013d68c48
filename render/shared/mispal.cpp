// The mission palette: reserved entries, the mission's candidate colours, and the uniform and
// network player colour tables.
#include "render/shared/mispal.h"

#include "base/error.h"
#include "base/files.h"
#include "base/gamestate.h"
#include "render/shared/coders.h"
#include "render/shared/landpal.h"
#include "world/core/environ.h"
#include "world/core/light.h"
#include "world/worldsvc.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

// Builds the 256-colour palette of a mission and the small tables that map other colours into it.
// BuildMissionPalette fixes the reserved entries, offers the colours of the mission's pictures to
// the shared palette builder as candidates, and lets the builder fill the entries still free.
// MisPalette and CamouflageColors carry the result on: the coder tables look up nearest entries in
// the first and take uniform colours from the second, so they must be built after the palette.
Palette MisPalette{};
std::array<RGB, 16> CamouflageColors{};
std::array<RGB, 16> StaticScreenMenuColours{};

namespace {

constexpr int FIRE_FIRST = 17;
constexpr int NET_FIRST = 208;
constexpr int GREY_FIRST = 224;
// Offsets in the pictures: the colour map's palette follows its 8-byte header and 1024 x 1024
// pixels; the water picture's follows its 128 x 128 pixels.
constexpr int32_t COLORMAP_PALETTE = 8 + 1024 * 1024;
constexpr uint32_t WATER_PIXELS = 128 * 128;

enum : uint8_t { USAGE_FREE = 0, USAGE_FIXED = 1 };

// Marking the entry keeps BuildPalette from overwriting it, and makes InitPaletteBuilder take its
// colour as one that candidates are compared with.
void Fix(uint8_t* usage, int entry, RGB color) {
    usage[entry] = USAGE_FIXED;
    MisPalette[size_t(entry)] = color;
}

// The first value of [Maps] "Colors": the colour map, or the palette file of procedural colours.
const char* ColorsName() {
    return MissionText("[Maps]", "Colors");
}

void AddPictureColors() {
    Palette pal;
    ReadDataFromFile(BuildFileName("%s.pip", ColorsName()), pal.data(), COLORMAP_PALETTE, sizeof pal);
    if (MisPaletteKind == PALKIND_SHADED) {
        CMap_AddLandColors(CMap_GetAddrOfOrigLandPal(), pal.data(), 256, 0, MisLight.shadow, MisLight.max);
        return;
    }
    // The plain colours go in before MulPalette darkens pal in place; a flat light below 1 then
    // offers the darkened set as well.
    AddColorsToGlobalPal(pal.data(), 256);
    if (MisLight.flat < 1.0f) {
        MulPalette(pal.data(), MisLight.flat, 256);
        AddColorsToGlobalPal(pal.data(), 256);
    }
}

// The land's key colours: from the first entry that is not black up to the next black one.
void AddPaletteFileColors() {
    Palette pal;
    ReadDataFromFile(BuildFileName("palette\\%s.pal", ColorsName()), pal.data(), 0, sizeof pal);
    const RGB black{};
    auto first = std::find_if(pal.begin(), pal.end(), [&](const RGB& c) { return !(c == black); });
    if (first == pal.end()) {
        ERROR("CM: Empty pal");
    }
    // The search starts at the first colour, so black entries in front are skipped but one inside
    // the run ends it: black, five colours, black gives n = 5.
    auto last = std::find(first, pal.end(), black);
    std::array<RGB, 256> keys{};
    const int n = int(std::copy(first, last, keys.begin()) - keys.begin());
    CMap_AddLandColors(CMap_GetAddrOfOrigLandPal(), keys.data(), n, 0, MisLight.shadow, MisLight.max);
}

void AddCamouflageColors() {
    ReadDataFromFile(BuildFileName("camoufla\\%s.pip", MissionText("[Maps]", "Camouflage")),
                     CamouflageColors.data(), -720, sizeof CamouflageColors);
    // For a picture palette the factor lies halfway between the flat light and full brightness, so
    // flat 0.5 gives 0.75. The other kinds use the sun, capped at 1 so that the colours are not
    // brightened.
    const double f = MisPaletteKind == PALKIND_PICTURE ? (double(MisLight.flat) + 1.0) * 0.5
                                                       : std::min(double(MisLight.sun), 1.0);
    // The scaling is done in place because BuildUniformCamoufCoder later needs the same shaded
    // colours that were offered to the palette.
    MulPalette(CamouflageColors.data(), f, 16);
    AddColorsToGlobalPal(CamouflageColors.data(), 16);
}

// The water picture's colours; entries no pixel uses are left out (made black).
void AddWaterColors() {
    static std::array<uint8_t, WATER_PIXELS> pixels;
    Palette pal;
    ReadData2FromFile(BuildFileName("water\\%s.pip", MissionText("[Water]", "WaterImage")), 8, pixels.data(),
                      WATER_PIXELS, pal.data(), sizeof pal);
    std::array<bool, 256> used{};
    for (uint8_t p : pixels) {
        used[p] = true;
    }
    for (int i = 0; i < 256; i++) {
        if (!used[size_t(i)]) {
            // Black works as a skip mark here, since AddColorsToGlobalPal drops black colours.
            pal[size_t(i)] = RGB{};
        }
    }
    AddColorsToGlobalPal(pal.data(), 256);
    uint8_t fog[3];
    GetTextRGB(fog, GetMissionStrMust("[Water]", "FogColor"));
}

// The nearest MisPalette entry (1..255) of each source colour, for entries 0..n-1 (entry 0 gives 0).
void NearestOf(const Palette& source, int n, uint8_t* out) {
    BuildConvertPalette(MisPalette, source, n);
    GetConvertPalette(out, n);
}

Palette GreyRampSource() {
    Palette s{};
    for (int i = 1; i <= 64; i++) {
        // Entries 1..64 become the greys 0, 4, 8 .. 252; entry 0 and those from 65 up stay black
        // until a caller fills them.
        const uint8_t g = uint8_t(4 * (i - 1));
        s[size_t(i)] = RGB{g, g, g};
    }
    return s;
}

} // namespace

// The usage table and the fixed colours must be complete before InitPaletteBuilder, which counts
// the free entries and copies the fixed colours to the front of its list. Without sky colours,
// entries 1..16 stay free and receive generated colours.
void BuildPalette_Prepare(int netGame, const RGB* skyColors) {
    uint8_t* usage = GetAddrOfPalUsageTbl();
    std::fill_n(usage, 256, USAGE_FREE);
    MisPalette.fill(RGB{});
    Fix(usage, 0, RGB{});
    if (skyColors != nullptr) {
        for (int i = 0; i < 16; i++) {
            Fix(usage, 1 + i, skyColors[i]);
        }
    }
    for (int i = 0; i < 8; i++) {
        Fix(usage, FIRE_FIRST + i, FireRampColors[size_t(i)]);
    }
    // A network game reserves 208..223; otherwise only 208 and 209 are taken and 210..223 are left
    // to the builder.
    if (netGame) {
        for (int i = 0; i < 16; i++) {
            Fix(usage, NET_FIRST + i, NetPlayerColors[size_t(i)]);
        }
    } else {
        Fix(usage, NET_FIRST, RGB{255, 0, 0});
        Fix(usage, NET_FIRST + 1, RGB{0, 255, 0});
    }
    for (int i = 0; i <= 30; i++) {
        // Adding 15, half of 30, rounds to nearest: step 1 gives 9, step 15 gives 128 and step 30
        // gives 255.
        const uint8_t g = uint8_t((255 * i + 15) / 30);
        Fix(usage, GREY_FIRST + i, RGB{g, g, g});
    }
    Fix(usage, 255, RGB{255, 255, 255});
    InitPaletteBuilder(MisPalette);
}

int BuildMissionPalette() {
    std::array<RGB, 16> sky;
    ReadDataFromFile(BuildFileName("sky\\%s.pip", MissionText("[Atmosphere]", "SkyImage")), sky.data(), -765,
                     sizeof sky);
    // This must come before the colours are added, because it empties the builder's candidate
    // list.
    BuildPalette_Prepare(WorldSvc.gameState() == GS_NETCONNECT, sky.data());
    if (MisPaletteKind == PALKIND_PROCEDURAL) {
        AddPaletteFileColors();
    } else {
        AddPictureColors();
    }
    AddCamouflageColors();
    if (MissionHasWater()) {
        AddWaterColors();
    }
    // The result arrives in MisPalette through the pointer InitPaletteBuilder kept, so
    // Build_SetPalette has to follow.
    BuildPalette();
    Build_SetPalette(MisPalette);
    return 1;
}

void BuildUniformCamoufCoder() {
    Palette s = GreyRampSource();
    std::copy(CamouflageColors.begin(), CamouflageColors.end(), s.begin() + 224);
    NearestOf(s, 256, UniformCoder.data());
    // These direct assignments come after NearestOf, which fills the whole table and would
    // overwrite them. Source entries 248..255 go straight to the fire ramp at 17..24 rather than
    // to a nearest colour.
    UniformCoder[65] = NET_FIRST;
    UniformCoder[66] = NET_FIRST + 1;
    for (int i = 0; i < 8; i++) {
        UniformCoder[size_t(248 + i)] = uint8_t(FIRE_FIRST + i);
    }
    // The ramp is made afresh because the companion table expects the camouflage directly after
    // the greys, at 65..80, which ends exactly at its 81 entries.
    s = GreyRampSource();
    std::copy(CamouflageColors.begin(), CamouflageColors.end(), s.begin() + 65);
    NearestOf(s, int(UniformInfoCoder.size()), UniformInfoCoder.data());
}

void BuildNetPlayColorCoder() {
    Palette s{};
    // The colours are placed from entry 1 because NearestOf gives 0 for entry 0; that first result
    // is left out of the copy below.
    std::copy(NetPlayerColors.begin(), NetPlayerColors.end(), s.begin() + 1);
    uint8_t nearest[17];
    NearestOf(s, 17, nearest);
    std::copy(nearest + 1, nearest + 17, NetPlayerCoder.begin());
}

void GetTextRGB(uint8_t out[3], const char* text) {
    const char* p = text;
    for (int i = 0; i < 3; i++) {
        char* end = nullptr;
        errno = 0;
        // "%i": decimal, or octal and hexadecimal by their prefixes
        const long v = std::strtol(p, &end, 0);
        // No digits leave end at p, and a number too large for long sets errno. Only white space
        // may stand between numbers: in "30,60,90" the second read stops at the comma and fails.
        // Text after the third number is not looked at.
        if (end == p || errno != 0 || v < 0 || v > 255) {
            ERROR("Wrong RGB");
        }
        out[i] = uint8_t(v);
        p = end;
    }
}
