// Land deformation: the levelling of the ground under placed buildings and the solid mask.
#include "world/core/land.h"

#include <algorithm>
#include <cmath>

alignas(LAND_MAP_ALIGN) std::array<uint8_t, 2 * LAND_CELLS> LandMap{};
std::array<uint8_t, LAND_CELLS / 8> LandSolid{};

namespace {

constexpr int kStamp = 63;
constexpr int kStampMiddle = 31;
// A disc spans at most this many cells a side (2 x 127 + 1).
constexpr int kMaxRadius = 127;

// 255 at the middle falling linearly to 1 at a distance of 31 cells, 0 beyond.
std::array<std::array<uint8_t, kStamp>, kStamp> MakeStamp() {
    std::array<std::array<uint8_t, kStamp>, kStamp> s{};
    for (int i = 0; i < kStamp; i++) {
        for (int j = 0; j < kStamp; j++) {
            double d = std::hypot(double(i - kStampMiddle), double(j - kStampMiddle));
            if (d <= kStampMiddle) {
                s[size_t(i)][size_t(j)] = uint8_t(std::lround(255.0 - d * 254.0 / kStampMiddle));
            }
        }
    }
    return s;
}
const auto g_stamp = MakeStamp();

// How much of its own height a cell keeps, by its stamp value: all of it at 0, none from 128 on,
// a smooth fall between the fixed points every 16.
std::array<uint8_t, 256> MakeWeights() {
    constexpr std::array<int, 9> points = {255, 195, 143, 99, 63, 35, 16, 4, 0};
    std::array<uint8_t, 256> w{};
    for (int s = 0; s < 128; s++) {
        int k = s / 16;
        int f = s % 16;
        w[size_t(s)] = uint8_t((points[size_t(k)] * (16 - f) + points[size_t(k + 1)] * f + 8) / 16);
    }
    return w;
}
const auto g_weights = MakeWeights();

uint8_t& HeightPlane(int x, int y) {
    return LandMap[(size_t(y & LAND_MASK) << 10) | size_t(x & LAND_MASK)];
}

void SetSolid(int x, int y, bool solid) {
    uint8_t& b = LandSolid[size_t((y & LAND_MASK) << 7) + size_t((x & LAND_MASK) >> 3)];
    uint8_t bit = uint8_t(1u << (x & 7));
    b = solid ? uint8_t(b | bit) : uint8_t(b & ~bit);
}

// Calls f(cell x, cell y, stamp value) for the e x e cells of a disc of radius r around (X, Y), the
// stamp sampled by nearest neighbour in 16.16 steps of 63 / e starting at half a step.
template <class F> void ForDisc(int X, int Y, int r, F f) {
    r = std::min(r, kMaxRadius);
    const int e = 2 * r + 1;
    const int32_t step = (kStamp << 16) / e;
    for (int i = 0; i < e; i++) {
        const int row = (step / 2 + i * step) >> 16;
        for (int j = 0; j < e; j++) {
            const int column = (step / 2 + j * step) >> 16;
            f(X - r + j, Y - r + i, g_stamp[size_t(row)][size_t(column)]);
        }
    }
}

// round(diameter x 0.01) whole units: the radius of a disc given by its diameter in centimetres.
int RadiusOfDiameter(int32_t diameterCm) {
    return diameterCm <= 0 ? 0 : int((int64_t(diameterCm) + 50) / 100);
}

void MarkDisc(int32_t x, int32_t y, int32_t diameterCm, bool solid) {
    const int r = RadiusOfDiameter(diameterCm);
    if (r <= 0) {
        return;
    }
    ForDisc((x >> 16) & LAND_MASK, (y >> 16) & LAND_MASK, r, [solid](int cx, int cy, uint8_t s) {
        if (s != 0) {
            SetSolid(cx, cy, solid);
        }
    });
}

} // namespace

uint8_t LandDiscStamp(int row, int column) {
    if (row < 0 || row >= kStamp || column < 0 || column >= kStamp) {
        return 0;
    }
    return g_stamp[size_t(row)][size_t(column)];
}

uint8_t LandFlattenWeight(int stampValue) {
    return g_weights[size_t(stampValue & 255)];
}

void LandElevate(int32_t x, int32_t y, int32_t radiusCm) {
    const int X = (x >> 16) & LAND_MASK;
    const int Y = (y >> 16) & LAND_MASK;
    const int level = (HeightPlane(X - 1, Y - 1) + HeightPlane(X + 1, Y - 1) + HeightPlane(X - 1, Y + 1) +
                       HeightPlane(X + 1, Y + 1) + 2) /
                      4;
    const int r = int((int64_t(radiusCm) * 1311 + 0x8000) >> 16);
    if (r <= 0) {
        return;
    }
    ForDisc(X, Y, r, [level](int cx, int cy, uint8_t s) {
        if (s == 0) {
            return;
        }
        uint8_t& h = HeightPlane(cx, cy);
        h = uint8_t(level + ((g_weights[s] * (h - level)) >> 8));
    });
}

void LandSolidizeAll() {
    LandSolid.fill(0xFF);
}

void LandSoftizeAll() {
    LandSolid.fill(0);
}

void LandSolidize(int32_t x, int32_t y, int32_t diameterCm) {
    MarkDisc(x, y, diameterCm, true);
}

void LandSoftizeCircle(int32_t x, int32_t y, int32_t diameterCm) {
    MarkDisc(x, y, diameterCm, false);
}

void LandSoftizeRect(int X, int Y, int width, int height) {
    width = std::min(width, LAND_SIDE);
    height = std::min(height, LAND_SIDE);
    for (int i = 0; i < height; i++) {
        for (int j = 0; j < width; j++) {
            SetSolid(X + j, Y + i, false);
        }
    }
}
