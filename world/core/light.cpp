// Relief lighting and the dynamic lights of a frame.
#include "world/core/light.h"

#include "base/error.h"
#include "common/fixed.h"
#include "world/core/camera.h"
#include "world/core/drawlist.h"
#include "world/core/land.h"
#include "world/core/objects.h"
#include "world/rendslots.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Turns the land's height codes into a light code per cell, with sun shadows cast along each row,
// and passes the frame's object shadows and flashes to the renderer. Light_BuildLightCodesByValues
// sets the codes that Light_ComputeReliefLightALL then uses to build the slope table and light the
// whole map. Later height changes enter through Light_ReliefWasChanged and wait as merged zones of
// rows. Light_TryToComputeReliefLight lights them again a few rows at a time, paced by the
// countdown that Light_SomeTimePassed lowers.
MissionLight MisLight{};
int32_t LightShadowCode = 0, LightMaxCode = LIGHT_CODES - 1, LightSunCode = LIGHT_CODES - 1,
        LightFlatCode = -1;
std::array<uint8_t, 1024 * 1024> LightMap{};
std::array<uint8_t, 511> LightSlope{};
int32_t LightShadowStep = 0;
std::array<LightZone, LIGHT_ZONES_MAX> LightZones{};
int32_t LightZoneCount = 0;
// Zone index of each row, -1 for none. It can't start zeroed, because 0 is a valid zone.
std::array<int16_t, 1024> LightRowZone = [] {
    std::array<int16_t, 1024> a{};
    a.fill(-1);
    return a;
}();
int32_t LightCountdown = 0;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRow = 1024;
constexpr int kStepRows = 10; // rows lit again per step
constexpr int kStepTicks = 4; // ticks between steps
constexpr int32_t kUnit = 65536;

// Smoothing needs unsmoothed neighbours, so its result is gathered here and copied over LightMap
// only at the end.
std::array<uint8_t, 1024 * 1024> g_smoothed{};
std::array<uint8_t, kRow> g_rowAbove{};

// The cache of the last slope table: elevation, shadow code, sun code.
int g_cacheElevation = std::numeric_limits<int>::min();
int g_cacheShadow = -1;
int g_cacheSun = -1;

// A light value as a code between the shadow (0) and the maximum (63) light.
int32_t CodeOf(float value) {
    const double shadow = MisLight.shadow;
    const double span = double(MisLight.max) - shadow;
    // Mission data: a maximum not above the shadow light leaves no range to spread the codes over.
    const double ratio = span > 0 ? (value - shadow) / span : (value > shadow ? 1.0 : 0.0);
    const double code = ratio * (LIGHT_CODES - 1) + 0.5;
    // Written as a negation so that a NaN also ends as code 0.
    if (!(code >= 0)) {
        return 0;
    }
    return code >= LIGHT_CODES - 1 ? LIGHT_CODES - 1 : int32_t(code);
}

// Entry d + 255 holds the light for a rise of d codes to the next cell. The angle phi lies between
// the ground's normal and the sun; 12 to 50 is the 0.24 units of a height code against a cell one
// unit wide. With the sun at 45 degrees, shadow code 0 and sun code 63, level ground gets int(63 x
// 0.707) = 44.
void BuildSlopeTable(int elevation) {
    const double theta = elevation * kPi / 180.0;
    const int delta = LightSunCode - LightShadowCode;
    LightSlope.fill(uint8_t(LightShadowCode));
    for (int d = -255; d <= 255; d++) {
        double phi = 0;
        if (d < 0) {
            phi = std::fabs(kPi - std::atan(50.0 / (12.0 * -d)) - theta);
        } else if (d == 0) {
            phi = std::fabs(kPi / 2 - theta);
        } else {
            phi = std::fabs(std::atan(50.0 / (12.0 * d)) - theta);
        }
        // Slopes turned 90 degrees or more from the sun keep the shadow code filled in above.
        if (phi < kPi / 2) {
            LightSlope[size_t(d + 255)] = uint8_t(int(LightShadowCode + delta * std::cos(phi)));
        }
    }
}

void EmptyZones() {
    LightZoneCount = 0;
    LightRowZone.fill(-1);
    LightCountdown = 0;
}

void MarkZoneRows(int zone) {
    const LightZone& z = LightZones[size_t(zone)];
    for (int r = z.first; r < z.first + z.count; r++) {
        LightRowZone[size_t(r)] = int16_t(zone);
    }
}

// Removes a zone: the last zone takes its slot.
void RemoveZone(int zone) {
    LightZoneCount--;
    if (zone != LightZoneCount) {
        LightZones[size_t(zone)] = LightZones[size_t(LightZoneCount)];
        MarkZoneRows(zone);
    }
}

template <class R> void AddShadow(const R* r, int size) {
    int32_t depth = 0, lateral = 0;
    DepthAndLateral(FrameCam, r->x, r->y, depth, lateral);
    if (depth < 0 || depth > CamViewFar || RendFuncs.AddShadow == nullptr) {
        return;
    }
    RendFuncs.AddShadow(r->x, r->y, (2 * size + 1) * kUnit);
}

template <class R> void AddFlash(const R* r, int n) {
    int32_t depth = 0, lateral = 0;
    DepthAndLateral(FrameCam, r->x, r->y, depth, lateral);
    // The margin keeps flashes centred slightly outside the visible depth range.
    if (int64_t(depth) <= -36 * kUnit || int64_t(depth) >= int64_t(CamViewFar) + 36 * kUnit) {
        return;
    }
    const int32_t ten = 10 * kUnit;
    const int64_t ground =
        (int64_t(LandHeightAt(r->x, r->y - ten)) + LandHeightAt(r->x - ten, r->y) + LandHeightAt(r->x, r->y) +
         LandHeightAt(r->x + ten, r->y) + LandHeightAt(r->x, r->y + ten) + 2) /
        5;
    // At least one unit, which also keeps the division below from dividing by zero or a negative
    // height.
    const int32_t h = int32_t(std::max<int64_t>(int64_t(r->z) - ground, kUnit));
    int64_t intensity = (int64_t(n) * 114688 * kUnit) / h; // 1.75 n / h
    if (intensity < kUnit) {
        return;
    }
    if (intensity >= 65 * kUnit) {
        intensity = 64 * kUnit;
    }
    // Taking off the one-unit threshold lets a flash fade in from zero. For n = 40 at 10 units
    // above ground, 1.75 x 40 / 10 = 7 becomes 6, and the radius is 2 x (10 - 2.5) = 15 units.
    intensity -= kUnit;
    int32_t radius = 2 * ((n * kUnit) / 4 - h / 4);
    if (radius < kUnit) {
        return;
    }
    if (radius >= 71 * kUnit) {
        radius = 70 * kUnit;
    }
    if (RendFuncs.AddFlash != nullptr) {
        RendFuncs.AddFlash(r->x, r->y, radius, int32_t(intensity));
    }
}

template <class R> void AddRecordLight(const R* r) {
    if (r->light == 0) {
        return;
    }
    // Bit 7 picks the kind and the low seven bits give the size: 0x94 is a flash of strength 20,
    // 0x14 a shadow of size 20.
    if (r->light & 0x80) {
        LightDyna_ObjectAddFlash(r, r->light & 0x7F);
    } else {
        LightDyna_ObjectAddShadow(r, r->light);
    }
}

} // namespace

void Light_BuildLightCodesByValues() {
    LightShadowCode = 0;
    LightMaxCode = LIGHT_CODES - 1;
    LightSunCode = CodeOf(MisLight.sun);
    LightFlatCode = MisLight.flat < 0 ? -1 : CodeOf(MisLight.flat);
}

void Light_ComputeReliefLightALL(int elevation) {
    // Rows queued by the last mission's craters are forgotten either way.
    EmptyZones();
    if (LightFlatCode >= 0) {
        LightMap.fill(uint8_t(LightFlatCode));
        return;
    }
    // Keeps the tangent below finite and the shadow step above zero.
    elevation = std::clamp(elevation, 2, 88);
    if (elevation != g_cacheElevation || LightShadowCode != g_cacheShadow || LightSunCode != g_cacheSun) {
        g_cacheElevation = elevation;
        g_cacheShadow = LightShadowCode;
        g_cacheSun = LightSunCode;
        BuildSlopeTable(elevation);
    }
    // Height codes, in 16.16, by which a shadow's edge drops per cell: about 4.17 at 45 degrees.
    LightShadowStep = int32_t(std::tan(elevation * kPi / 180.0) * 50.0 * (1.0 / 12.0) * 65536.0);
    L_ComputeReliefLight(0, kRow);
}

// Walks each row away from the sun, carrying the height of the shadow's edge. A cell at or below
// the edge is dark; a higher one is lit by its slope and casts a new shadow. Rows don't affect
// each other here.
void L_ComputeStaticLight(uint8_t* light, const uint8_t* land, int rows) {
    const uint8_t shadowCode = uint8_t(LightShadowCode);
    const int32_t step = LightShadowStep;
    for (int r = 0; r < rows; r++, light += kRow, land += 2 * kRow) {
        auto h = [land](int c) { return int32_t(land[2 * c]); };
        // Starts as if the row's last cell were lit, since rows wrap. The end of the row checks
        // this guess.
        int32_t shadow = (h(kRow - 1) << 16) - step;
        for (int c = 0; c < kRow - 1; c++) {
            if (shadow >= h(c) << 16) {
                light[c] = shadowCode;
                shadow -= step;
            } else {
                light[c] = LightSlope[size_t(h(c + 1) - h(c) + 255)];
                shadow = (h(c) << 16) - step;
            }
        }
        if (shadow < h(kRow - 1) << 16) {
            light[kRow - 1] = LightSlope[size_t(h(0) - h(kRow - 1) + 255)];
            continue;
        }
        // The last cell lies in shadow: the shadow goes on over the first cells of the row.
        light[kRow - 1] = shadowCode;
        shadow -= step;
        // Stops at the first cell above the edge: the first pass used a lower edge, so it already
        // lit that cell and the rest stands.
        for (int c = 0; c < kRow - 1 && shadow >= h(c) << 16; c++) {
            light[c] = shadowCode;
            shadow -= step;
        }
    }
}

void L_ComputeReliefLight(int firstRow, int count) {
    if (firstRow < 0 || count <= 0 || firstRow + count > kRow) {
        InternalERROR("Light rows %i+%i", firstRow, count);
    }
    // LightMap already holds smoothed values for the row above, so its raw light is computed
    // afresh. Row 0 takes row 1023.
    L_ComputeStaticLight(g_rowAbove.data(), &LandMap[size_t((firstRow - 1) & (kRow - 1)) * 2 * kRow], 1);
    uint8_t* raw = &LightMap[size_t(firstRow) * kRow];
    L_ComputeStaticLight(raw, &LandMap[size_t(firstRow) * 2 * kRow], count);
    for (int k = 0; k < count; k++) {
        const uint8_t* prev = k == 0 ? g_rowAbove.data() : raw + (k - 1) * kRow;
        const uint8_t* cur = raw + k * kRow;
        uint8_t* out = &g_smoothed[size_t(k) * kRow];
        for (int c = 0; c < kRow; c++) {
            const int l = (c - 1) & (kRow - 1);
            const int r = (c + 1) & (kRow - 1);
            // The weights 1, 2, 1, 2, 2 add up to 8, so uniform light stays unchanged; the 4
            // rounds.
            out[c] = uint8_t((prev[l] + 2 * prev[c] + prev[r] + 2 * cur[l] + 2 * cur[c] + 4) >> 3);
        }
    }
    std::copy_n(g_smoothed.begin(), size_t(count) * kRow, raw);
    if (RendFuncs.MapChanges_Light != nullptr) {
        RendFuncs.MapChanges_Light(0, firstRow, kRow, count);
    }
}

void Light_ReliefWasChanged(int row, int count) {
    if (LightFlatCode != -1 || count <= 0) {
        return;
    }
    // The double remainder brings negative rows into range: -3 becomes 1021.
    row = ((row % kRow) + kRow) % kRow;
    count = std::min(count, kRow);
    // Zones never wrap: 10 rows from 1020 become 1020 to 1023 and 0 to 5.
    if (row + count > kRow) {
        L_AddLightZone(row, kRow - row);
        L_AddLightZone(0, row + count - kRow);
        return;
    }
    L_AddLightZone(row, count);
}

// Keeps zones from overlapping or touching by merging. With zones 10 to 19 and 25 to 29, adding 20
// to 24 first stretches back to 10, then takes in row 25, and ends as one zone 10 to 29.
void L_AddLightZone(int row, int count) {
    if (row < 0 || row >= kRow || count <= 0) {
        return;
    }
    count = std::min(count, kRow - row);
    const int in = LightRowZone[size_t(row)];
    if (in >= 0 && LightZones[size_t(in)].first + LightZones[size_t(in)].count >= row + count) {
        return;
    }
    if (row > 0 && LightRowZone[size_t(row - 1)] >= 0) {
        const int first = LightZones[size_t(LightRowZone[size_t(row - 1)])].first;
        count += row - first;
        row = first;
    }
    if (row + count < kRow) {
        const int next = LightRowZone[size_t(row + count)];
        if (next >= 0 && LightZones[size_t(next)].first == row + count) {
            // One row of overlap makes the loop below absorb the zone that starts right after.
            count++;
        }
    }
    for (int z = 0; z < LightZoneCount;) {
        const LightZone zone = LightZones[size_t(z)];
        if (zone.first < row || zone.first >= row + count) {
            z++;
            continue;
        }
        count = std::max(count, zone.first + zone.count - row);
        // The index stays put, because another zone may have moved into this slot.
        RemoveZone(z);
    }
    if (LightZoneCount >= LIGHT_ZONES_MAX) {
        InternalERROR("Light zones");
    }
    LightZones[size_t(LightZoneCount)] = {row, count};
    MarkZoneRows(LightZoneCount);
    LightZoneCount++;
}

void Light_SomeTimePassed(int ticks) {
    LightCountdown = std::max(0, LightCountdown - ticks);
}

void Light_TryToComputeReliefLight() {
    if (LightCountdown > 0) {
        return;
    }
    // Restarts even with nothing queued, so a new change can wait up to four ticks.
    LightCountdown = kStepTicks;
    if (LightZoneCount == 0) {
        return;
    }
    LightZone& z = LightZones[0];
    const int k = std::min(kStepRows, z.count);
    L_ComputeReliefLight(z.first, k);
    for (int r = z.first; r < z.first + k; r++) {
        // Rows already lit leave the zone, so a later change to them is queued again.
        LightRowZone[size_t(r)] = -1;
    }
    z.first += k;
    z.count -= k;
    if (z.count == 0) {
        RemoveZone(0);
    }
}

void LightDyna_AddLighting() {
    if (RendFuncs.ResetLight != nullptr) {
        RendFuncs.ResetLight();
    }
    for (int p = 0; p < ObjCount; p++) {
        AddRecordLight(&ObjectsArray[ObjList[p]]);
    }
    for (int i = 0; i < SoulCount; i++) {
        AddRecordLight(&SoulArray[i]);
    }
    if (RendFuncs.LightDone != nullptr) {
        RendFuncs.LightDone();
    }
}

void LightDyna_ObjectAddShadow(const Object* o, int size) {
    AddShadow(o, size);
}
void LightDyna_ObjectAddShadow(const SoulObject* s, int size) {
    AddShadow(s, size);
}
void LightDyna_ObjectAddFlash(const Object* o, int strength) {
    AddFlash(o, strength);
}
void LightDyna_ObjectAddFlash(const SoulObject* s, int strength) {
    AddFlash(s, strength);
}
