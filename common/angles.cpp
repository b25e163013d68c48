// Angle tables built by their rules when the program loads.
#include "common/angles.h"

#include <cmath>
#include <limits>

namespace {

// Fills the sine, cosine, tangent and arctangent tables once, during static initialisation.
// AtanRatio reads AtanTab, so it must not be called from another file's static initialiser.
constexpr double kTwoPi = 6.283185307179586476925286766559;

// round(f(a * 2pi / 4096) * 65536), saturated to the int32 range (the tangent's poles).
std::array<int32_t, ANGLE_STEPS> MakeTable(double (*f)(double)) {
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    std::array<int32_t, ANGLE_STEPS> t{};
    for (int a = 0; a < ANGLE_STEPS; a++) {
        double v = std::round(f(a * kTwoPi / ANGLE_STEPS) * 65536.0);
        // The clamp comes before the cast because converting an out-of-range double to int32_t is
        // undefined.
        t[a] = int32_t(v < lo ? lo : v > hi ? hi : v);
    }
    return t;
}

std::array<int16_t, ATAN_ENTRIES> MakeAtan() {
    std::array<int16_t, ATAN_ENTRIES> t{};
    for (int i = 0; i < ATAN_ENTRIES; i++) {
        t[i] = int16_t(std::lround(std::atan(i / 1024.0) * ANGLE_STEPS / kTwoPi));
    }
    return t;
}

} // namespace

const std::array<int32_t, ANGLE_STEPS> SinTab = MakeTable([](double x) { return std::sin(x); });
const std::array<int32_t, ANGLE_STEPS> CosTab = MakeTable([](double x) { return std::cos(x); });
const std::array<int32_t, ANGLE_STEPS> TanTab = MakeTable([](double x) { return std::tan(x); });
const std::array<int16_t, ATAN_ENTRIES> AtanTab = MakeAtan();

int AtanRatio(int32_t ratio) {
    bool negative = ratio < 0;
    // Unsigned negation stays defined for INT32_MIN, giving 2147483648.
    uint32_t r = negative ? uint32_t(0) - uint32_t(ratio) : uint32_t(ratio);
    // Below the bound the index reaches at most 196607 >> 6 = 3071, the last entry; ratio 65536
    // reads entry 1024, which holds 512, an eighth of a turn.
    int angle = (r >= 3u * 65536u) ? 1024 : AtanTab[r >> 6];
    return negative ? -angle : angle;
}
