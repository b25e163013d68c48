// The lighting slots of the DOS builds: cone, shadow curve and discs, the stamping of shadows and
// flashes into the dynamic light map, and the restore of the zones they touched.
#include "softrender/lighting.h"

#include "softrender/maplevels.h"
#include "softrender/softland.h"
#include "world/core/light.h"

#include <algorithm>
#include <cmath>
#include <cstring>

std::array<SoftLightZone, SOFT_LIGHT_ZONES_MAX> SoftLightZones{};
// Only the first SoftLightZoneCount entries of SoftLightZones are valid; Stamp appends to them,
// and both the static light setup and the reset empty the list by zeroing this count.
int32_t SoftLightZoneCount = 0;
std::array<uint8_t, LIGHT_SIDE * LIGHT_SIDE> DynLightMap{};
std::array<uint8_t, 256> ShadowCurve{};
LightDisc ShadowDisc{};
std::array<LightDisc, FLASH_DISCS> FlashDiscs{};

// Falls linearly with the rounded distance from cell (31, 31), from 255 at the centre to 1 at
// distance 31; cells farther out keep 0. Cell (34, 35) lies at distance 5 and gets 255 - 254 * 5 /
// 31, rounded to 214.
const std::array<std::array<uint8_t, CONE_SIDE>, CONE_SIDE> LightCone = [] {
    std::array<std::array<uint8_t, CONE_SIDE>, CONE_SIDE> cone{};
    for (int i = 0; i < CONE_SIDE; i++) {
        for (int j = 0; j < CONE_SIDE; j++) {
            const double r = std::sqrt(double((i - 31) * (i - 31) + (j - 31) * (j - 31)));
            if (r > 31.0) {
                continue;
            }
            const double R = std::round(r);
            cone[size_t(i)][size_t(j)] = uint8_t(std::lround(255.0 - 254.0 * R / 31.0));
        }
    }
    return cone;
}();

namespace {

constexpr int kMask = LIGHT_SIDE - 1;

// Both builds update DynLightMap; MMX also passes each change on to the map levels.
enum class Build { MMX, Plain };

// The discs depend on constants alone, so one build serves every later call.
void BuildFlashDiscs() {
    static bool built = false;
    if (built) {
        return;
    }
    built = true;
    for (int j = 1; j <= FLASH_DISCS; j++) {
        LightDisc& d = FlashDiscs[size_t(j - 1)];
        for (int k = 0; k < DISC_SIDE; k++) {
            for (int l = 0; l < DISC_SIDE; l++) {
                const double dk = k - 15.5, dl = l - 15.5;
                const double f = 1.0 - std::sqrt(dk * dk + dl * dl) / 15.9;
                // Adding 1 before truncation gives every cell inside radius 15.9 at least 1, and
                // the clamp keeps the centre from exceeding j. For j = 16 the middle cells have f
                // of about 0.956, so 16.29 becomes 16.
                d[size_t(k)][size_t(l)] = f <= 0 ? 0 : uint8_t(std::clamp(int(double(j) * f + 1.0), 0, j));
            }
        }
    }
}

void BuildShadowDisc() {
    const int x = LightMaxCode - LightShadowCode;
    // Taking min and max keeps lo <= hi even when x is negative. With x = 32 the two values are 12
    // and 4, so the curve climbs from 4 at entry 1 to 12 at entry 150 and stays there; entry 0
    // remains 0, so cells outside the cone are not darkened.
    const int lo = std::min((3 * x + 4) / 8, (x + 4) / 8);
    const int hi = std::max((3 * x + 4) / 8, (x + 4) / 8);
    ShadowCurve[0] = 0;
    for (int i = 1; i <= 150; i++) {
        const double v = lo + (hi - lo) * std::sqrt((i - 1) / 149.0);
        ShadowCurve[size_t(i)] = uint8_t(std::clamp(std::min(hi, int(v)), 0, 255));
    }
    std::fill(ShadowCurve.begin() + 151, ShadowCurve.end(), uint8_t(std::clamp(hi, 0, 255)));
    for (int k = 0; k < DISC_SIDE; k++) {
        for (int l = 0; l < DISC_SIDE; l++) {
            // Steps of 63/32 from half a step, in 16.16 fixed point, spread the samples over the
            // cone: k = 0 reads row 0, k = 15 row 30 and k = 31 row 62.
            const int rk = (64512 + 129024 * k) >> 16;
            const int rl = (64512 + 129024 * l) >> 16;
            ShadowDisc[size_t(k)][size_t(l)] = ShadowCurve[LightCone[size_t(rk)][size_t(rl)]];
        }
    }
}

// A zone split where it crosses column or row 1023: routine(x, y, width, height) per piece.
template <class Routine> void ForPieces(const SoftLightZone& z, Routine routine) {
    const int w = std::min<int>(z.width, LIGHT_SIDE), h = std::min<int>(z.height, LIGHT_SIDE);
    if (w <= 0 || h <= 0) {
        return;
    }
    const int x = z.x & kMask, y = z.y & kMask;
    // With x = 1020 and w = 8, w0 is 4 and the other 4 columns start again at column 0. Capping w
    // and h at LIGHT_SIDE means one wrap per direction is enough.
    const int w0 = std::min(w, LIGHT_SIDE - x), h0 = std::min(h, LIGHT_SIDE - y);
    routine(x, y, w0, h0);
    if (w0 < w) {
        routine(0, y, w - w0, h0);
    }
    if (h0 < h) {
        routine(x, 0, w0, h - h0);
        if (w0 < w) {
            routine(0, 0, w - w0, h - h0);
        }
    }
}

// The rectangle must not cross the map's edge, since each row is one straight memcpy; ForPieces
// does the splitting.
void CopyStatic(int x, int y, int width, int height) {
    for (int r = y; r < y + height; r++) {
        const size_t at = size_t(r) * LIGHT_SIDE + size_t(x);
        std::memcpy(&DynLightMap[at], &LightMap[at], size_t(width));
    }
}

void FillUniform(int x, int y, int width, int height) {
    for (int r = y; r < y + height; r++) {
        std::memset(&DynLightMap[size_t(r) * LIGHT_SIDE + size_t(x)], LightFlatCode, size_t(width));
    }
}

void StaticLightReady(Build build) {
    // From here on the landscape reads the dynamic map, so stamps show up without touching
    // LightMap.
    LandLightMap = DynLightMap.data();
    const SoftLightZone whole{0, 0, LIGHT_SIDE, LIGHT_SIDE};
    if (LightFlatCode >= 0) {
        FillUniform(0, 0, LIGHT_SIDE, LIGHT_SIDE);
        if (build == Build::MMX) {
            Soft_FillLevelLight(0, 0, LIGHT_SIDE, LIGHT_SIDE);
        }
    } else {
        // The relief light computed before this slot reaches the map the landscape reads.
        CopyStatic(0, 0, LIGHT_SIDE, LIGHT_SIDE);
        if (build == Build::MMX) {
            ForPieces(whole, Soft_MapChangesLight);
        }
    }
    // The whole map has just been rewritten, so no earlier stamp is left to undo.
    SoftLightZoneCount = 0;
    BuildShadowDisc();
    BuildFlashDiscs();
}

void ResetLight(Build build) {
    for (int i = 0; i < SoftLightZoneCount; i++) {
        // Zones may overlap; restoring a cell twice gives the same result, because the source is
        // the static light or the flat code.
        ForPieces(SoftLightZones[size_t(i)], [build](int x, int y, int w, int h) {
            if (LightFlatCode < 0) {
                CopyStatic(x, y, w, h);
                if (build == Build::MMX) {
                    Soft_MapChangesLight(x, y, w, h);
                }
                return;
            }
            if (build == Build::MMX) {
                Soft_FillLevelLight(x, y, w, h);
            }
            FillUniform(x, y, w, h);
        });
    }
    SoftLightZoneCount = 0;
}

// The s x s square centred on the cell of (x, y), recorded when there is room, each cell changed
// by apply(light, disc entry) with the disc sampled at s equal steps from half a step.
template <class Apply> void Stamp(int32_t x, int32_t y, int32_t size, const LightDisc& disc, Apply apply) {
    // A stamp larger than the map would only go over the same cells again.
    const int s = std::min(size >> 16, LIGHT_SIDE);
    if (s < 1) {
        return;
    }
    // The shift rounds negative positions down and the mask wraps them onto the map.
    const int x0 = ((x >> 16) - s / 2) & kMask;
    const int y0 = ((y >> 16) - s / 2) & kMask;
    // The recorded zone is widened to multiples of 4 columns: x0 = 5 with s = 6 gives x = 4 and
    // width 8, covering columns 4 to 11.
    if (SoftLightZoneCount < SOFT_LIGHT_ZONES_MAX) {
        SoftLightZones[size_t(SoftLightZoneCount++)] =
            SoftLightZone{int16_t(x0 & ~3), int16_t(y0), int16_t(((x0 & 3) + s + 3) & ~3), int16_t(s)};
    }
    // This is 32 disc entries in 16.16 divided by s. For s = 4 the step is 8 and the samples are
    // entries 4, 12, 20 and 28; starting at half a step keeps the index below 32.
    const int32_t step = 0x200000 / s;
    int32_t rowF = step / 2;
    for (int r = 0; r < s; r++, rowF += step) {
        const auto& discRow = disc[size_t(rowF >> 16)];
        uint8_t* mapRow = &DynLightMap[size_t((y0 + r) & kMask) * LIGHT_SIDE];
        int32_t colF = step / 2;
        for (int c = 0; c < s; c++, colF += step) {
            uint8_t& cell = mapRow[(x0 + c) & kMask];
            cell = apply(cell, discRow[size_t(colF >> 16)]);
        }
    }
}

} // namespace

void Soft_StaticLightReady() {
    StaticLightReady(Build::MMX);
}

void Soft_StaticLightReadyPlain() {
    StaticLightReady(Build::Plain);
}

void Soft_ResetLight() {
    ResetLight(Build::MMX);
}

void Soft_ResetLightPlain() {
    ResetLight(Build::Plain);
}

// Stamps work on the current cell value and clamp, so their order matters: light 60 with a flash
// of 10 and then a shadow of 5 ends at 58, the other way round at 63.
void Soft_AddShadow(int32_t x, int32_t y, int32_t size) {
    Stamp(x, y, size, ShadowDisc,
          [](uint8_t light, uint8_t d) { return uint8_t(std::max(0, int(light) - d)); });
}

void Soft_AddFlash(int32_t x, int32_t y, int32_t size, int32_t intensity) {
    // The whole part of the 16.16 intensity picks the disc, wrapping at FLASH_DISCS; whole part n
    // selects the disc that adds at most n + 1.
    const LightDisc& disc = FlashDiscs[size_t((intensity >> 16) & (FLASH_DISCS - 1))];
    Stamp(x, y, size, disc, [](uint8_t light, uint8_t d) { return uint8_t(std::min(63, int(light) + d)); });
}

// Call after the frame's stamps and before the reset, which empties the list this walks.
void Soft_LightDone() {
    for (int i = 0; i < SoftLightZoneCount; i++) {
        ForPieces(SoftLightZones[size_t(i)], Soft_MapChangesLight);
    }
}

void Soft_ReliefLightChanged(int x, int y, int width, int height) {
    Soft_ReliefLightChangedPlain(x, y, width, height);
    Soft_MapChangesLight(x, y, width, height);
}

void Soft_ReliefLightChangedPlain(int x, int y, int width, int height) {
    // Position is wrapped and size clamped before narrowing to 16 bits; a negative size becomes 0,
    // for which ForPieces does nothing.
    const SoftLightZone z{int16_t(x & kMask), int16_t(y & kMask), int16_t(std::clamp(width, 0, LIGHT_SIDE)),
                          int16_t(std::clamp(height, 0, LIGHT_SIDE))};
    ForPieces(z, CopyStatic);
}
