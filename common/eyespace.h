// World points in the eye space of a frame: the one transform that sprites, meshes and the network
// players' markers share, so that whatever is drawn or marked at a place lines up.
#pragma once
#include "common/geometry.h"

#include <array>
#include <cmath>
#include <cstdint>

// 16.16 world units to renderer units: the renderer's unit is two land cells (half a world unit).
inline constexpr float EYE_UNITS_PER_FIX = 0.5f / 65536.0f;

// The view of a frame: the model-view matrix as GL hands it back (16 floats, column-major). The
// scene is given to GL as (east, up, north), so its 3 x 3 part turns those axes into eye axes
// (x right, y up, looking along -z).
using ViewMatrix = std::array<float, 16>;

// The view of a camera with a heading and pitch (1/4096 turn) as the accelerated renderer sets it up
// (a turn about the x axis by the pitch after one about the up axis by the heading, the depth axis
// flipped), for a renderer that has no GL matrix to fetch.
inline ViewMatrix EyeViewMatrix(int32_t heading, int32_t pitch) {
    constexpr double kTurn = 2.0 * 3.14159265358979323846 / 4096.0;
    const double yaw = 3.14159265358979323846 / 2 - double(heading) * kTurn;
    const double tilt = -double(pitch) * kTurn;
    const float cy = float(std::cos(yaw)), sy = float(std::sin(yaw));
    const float ct = float(std::cos(tilt)), st = float(std::sin(tilt));
    return {cy, st * sy, -ct * sy, 0, 0, ct, st, 0, -sy, st * cy, -ct * cy, 0, 0, 0, 0, 1};
}

struct EyePoint {
    float x, y, z;
};

// An offset in renderer units, east, north and up, in eye space.
inline EyePoint EyeRotate(const ViewMatrix& m, float east, float north, float up) {
    return {east * m[0] + up * m[4] + north * m[8], east * m[1] + up * m[5] + north * m[9],
            east * m[2] + up * m[6] + north * m[10]};
}

// The renderer-unit offset (east, north, up) of a world point from the camera: x and y take the short
// way round the wrapping world.
inline EyePoint WorldOffset(int32_t x, int32_t y, int32_t z, int32_t camX, int32_t camY, int32_t camZ) {
    const int32_t dx = Wrap26(int32_t(uint32_t(x) - uint32_t(camX)));
    const int32_t dy = Wrap26(int32_t(uint32_t(y) - uint32_t(camY)));
    const int64_t dz = int64_t(z) - int64_t(camZ);
    return {float(dx) * EYE_UNITS_PER_FIX, float(dy) * EYE_UNITS_PER_FIX, float(dz) * EYE_UNITS_PER_FIX};
}

// A world point (16.16) as seen from a camera position, in eye space.
inline EyePoint WorldToEye(const ViewMatrix& m, int32_t x, int32_t y, int32_t z, int32_t camX, int32_t camY,
                           int32_t camZ) {
    const EyePoint d = WorldOffset(x, y, z, camX, camY, camZ);
    return EyeRotate(m, d.x, d.y, d.z);
}
