// Pitch following of the land: an enemy that climbs and dives with the ground ahead of it looks at
// two points along its course, pitches toward the steeper of the two slopes within its limits and
// moves along the pitch.
#pragma once
#include "common/angles.h"
#include "common/fixed.h"
#include "common/geometry.h"
#include "world/core/land.h"

#include <algorithm>
#include <cstdint>

// A module's look-ahead (whole units) and near divisor, and how fast its pitch may change a tick.
struct PitchLimits {
    int32_t ahead;
    int32_t nearShift; // the near probe at ahead >> nearShift, its slope times 1 << nearShift
    int32_t rise, fall, dive;
};

// The land heights under the far and the near probe along a course.
struct PitchProbes {
    int32_t far, near;
};
inline PitchProbes Pitch_Probes(int32_t x, int32_t y, int course, const PitchLimits& l) {
    const int32_t cw = l.ahead * Cos(course), sw = l.ahead * Sin(course);
    return {LandHeightAt(WrapCoord(x + cw), WrapCoord(y + sw)),
            LandHeightAt(WrapCoord(x + (cw >> l.nearShift)), WrapCoord(y + (sw >> l.nearShift)))};
}

// The pitch after one tick toward the steeper of the slopes up to h1 (far) and h2 (near) from z.
inline int32_t Pitch_Step(int32_t pitch, int32_t z, int32_t h1, int32_t h2, const PitchLimits& l) {
    const int farPitch = AtanRatio((h1 - z) / l.ahead);
    const int nearPitch = AtanRatio(((h2 - z) / l.ahead) * (1 << l.nearShift));
    const int32_t wanted = std::max(farPitch, nearPitch);
    if (wanted > pitch) {
        return std::min(wanted, pitch + l.rise);
    }
    return std::max(wanted, pitch - (pitch >= 0 ? l.fall : l.dive));
}

// Where speed along the course at the pitch takes (x, y, z) in a tick.
inline void Pitch_Move(int32_t x, int32_t y, int32_t z, int course, int32_t pitch, int32_t speed,
                       int32_t out[3]) {
    const int32_t horizontal = FixMul(speed, Cos(pitch));
    out[0] = WrapCoord(x + FixMul(horizontal, Cos(course)));
    out[1] = WrapCoord(y + FixMul(horizontal, Sin(course)));
    out[2] = z + FixMul(speed, Sin(pitch));
}
