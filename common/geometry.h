// World-wrap differences and the cheap distance approximation used for aiming and sound.
#pragma once
#include <cstdint>
#include <cstdlib>

// The landscape wraps at 1024 units (2^26 in 16.16): differences of x or y are
// taken as 26-bit signed values so that the short way round is always chosen.
constexpr int32_t Wrap26(int32_t d) {
    return int32_t(uint32_t(d) << 6) >> 6;
}

// Wraps a coordinate into 0 .. 2^26 - 1.
constexpr int32_t WrapCoord(int32_t v) {
    return v & 0x3FFFFFF;
}

// With a >= b the larger and smaller of the absolute components:
// a + b/2 - b/8 - b/32 - b/128 (integer shifts of b), about 3.4% at worst.
constexpr int32_t ApproxDist2D(int32_t dx, int32_t dy) {
    uint32_t a = dx < 0 ? uint32_t(0) - uint32_t(dx) : uint32_t(dx);
    uint32_t b = dy < 0 ? uint32_t(0) - uint32_t(dy) : uint32_t(dy);
    if (a < b) {
        uint32_t t = a;
        a = b;
        b = t;
    }
    return int32_t(a + (b >> 1) - (b >> 3) - (b >> 5) - (b >> 7));
}

constexpr int32_t ApproxDist3D(int32_t dx, int32_t dy, int32_t dz) {
    return ApproxDist2D(ApproxDist2D(dx, dy), dz);
}
