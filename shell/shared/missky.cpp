// The mission's sky, water, tide and fog.
#include "shell/shared/missky.h"

#include "common/depthstep.h"
#include "render/shared/coders.h"
#include "world/core/environ.h"
#include "world/core/targeting.h"
#include "world/rendslots.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr int32_t HEIGHT_CODE = 15729;   // a mission unit (a height code) in 16.16
constexpr int64_t TICKS_16 = 36 * 65536; // ticks a second, in 16.16
constexpr int32_t STEP_MIN = 50;         // the slowest tide moves 50/65536 a tick
constexpr double FARTHEST_UNITS = DEPTH_FARTHEST / 65536.0;

// trunc(v) of a value clamped to the 64-bit range first.
int64_t Trunc64(double v) {
    return int64_t(std::clamp(v, -9.0e18, 9.0e18));
}

int32_t Clamp32(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A wait at one end of the tide in ticks; a negative time counts as 0.
int32_t WaitTicks(const char* key) {
    return Clamp32(std::max<int64_t>(0, Trunc64(MissionReal("[Water]", key) * 36)));
}

// The change per tick for a passage of d (16.16) lasting the key's seconds. A passage of no time
// (or less than 1/65536 of a tick) takes one tick; a step never goes past d, so a level and its
// step cannot overflow together.
int32_t PassageStep(int64_t d, const char* key) {
    int64_t t = Trunc64(MissionReal("[Water]", key) * double(TICKS_16));
    if (t == 0) {
        t = 65536;
    }
    const int64_t step = (d * 65536) / t;
    if (step <= STEP_MIN) {
        return STEP_MIN;
    }
    return int32_t(std::min(step, std::max<int64_t>(d, STEP_MIN)));
}

void StartTide(int32_t level1, int32_t level2) {
    const int32_t wait1 = WaitTicks("TimeDepth1");
    const int32_t wait2 = WaitTicks("TimeDepth2");
    const int64_t d = std::abs(int64_t(level2) - int64_t(level1));
    const int32_t step12 = PassageStep(d, "TimeDepth1to2");
    const int32_t step21 = PassageStep(d, "TimeDepth2to1");
    if (level1 < level2) {
        Tide.low = level1;
        Tide.high = level2;
        Tide.waitLow = wait1;
        Tide.waitHigh = wait2;
        Tide.riseStep = step12;
        Tide.fallStep = step21;
        Tide.state = TIDE_WAIT_LOW;
        Tide.level = Tide.low;
    } else {
        Tide.low = level2;
        Tide.high = level1;
        Tide.waitLow = wait2;
        Tide.waitHigh = wait1;
        Tide.riseStep = step21;
        Tide.fallStep = step12;
        Tide.state = TIDE_WAIT_HIGH;
        Tide.level = Tide.high;
    }
    Tide.waitCounter = wait1;
}

} // namespace

int32_t MissionDepthToLevel(double depth) {
    const int64_t fixed = int64_t(std::clamp(depth, -32768.0, 32767.0) * 65536);
    return int32_t((fixed * HEIGHT_CODE) >> 16);
}

void LoadFogRanges(int medium) {
    const char* section = medium == FOG_WATER ? "[Water]" : "[Atmosphere]";
    const float start = float(MissionReal(section, "FogStartDist") / FARTHEST_UNITS);
    const float end = float(MissionReal(section, "FogAbsolDist") / FARTHEST_UNITS);
    const float power = float(MissionReal(section, "FogPower"));
    int first = 0;
    int last = 0;
    Compute_FogRanges(first, last, start, end, power);
    FogRecord& fog = MisFog[size_t(medium)];
    fog.first = first;
    fog.last = last;
    fog.endDepth = DepthStep[size_t(std::clamp(last, 0, DEPTH_STEPS - 1))];
    fog.clipDepth = std::min(fog.endDepth, FOG_CLIP_MAX);
}

void LoadSky() {
    MisSkySpeed = std::clamp(MissionInt("[Atmosphere]", "SkySpeed"), 0, 5);
    LoadFogRanges(FOG_AIR);
    if (RendFuncs.SetSky != nullptr) {
        RendFuncs.SetSky(MissionText("[Atmosphere]", "SkyImage"));
    }
}

namespace {

// How far the armies see: in air and in water as far as the mission's fog lets anything show,
// and between the two nobody sees anybody.
void FillVisibilityTable() {
    VisibilityTable = {MisFog[FOG_AIR].endDepth, VISIBILITY_ACROSS_WATER, VISIBILITY_ACROSS_WATER,
                       MisFog[FOG_WATER].endDepth};
}

} // namespace

void LoadWater() {
    Tide = WaterTide{};
    MisFog[FOG_WATER] = FogRecord{};
    if (!MissionHasWater()) {
        FillVisibilityTable();
        return;
    }
    const int32_t level1 = MissionDepthToLevel(MissionReal("[Water]", "Depth1"));
    Tide.level = level1;
    int32_t level2 = MissionDepthToLevel(MissionReal("[Water]", "Depth2"));
    if (level2 == level1) {
        level2 = -65536;
    }
    if (level2 > 0) {
        StartTide(level1, level2);
    }
    Tide.levelIndex = int32_t(((int64_t(Tide.level) * 65536) / HEIGHT_CODE) >> 16);
    LoadFogRanges(FOG_WATER);
    FillVisibilityTable();
    if (RendFuncs.SetWater != nullptr) {
        RendFuncs.SetWater(MissionText("[Water]", "WaterImage"));
    }
}
