// 16.16 fixed point: the unit of positions, speeds and ratios throughout the game.
#pragma once
#include <cstdint>

using fixed = int32_t;

inline constexpr fixed FIX_ONE = 65536;

// Products take a 64-bit intermediate and shift right arithmetically, as the game always did.
constexpr fixed FixMul(fixed a, fixed b) {
    return fixed((int64_t(a) * int64_t(b)) >> 16);
}

// Quotients truncate toward zero (C division), never round.
constexpr fixed FixDiv(fixed a, fixed b) {
    return fixed((int64_t(a) * 65536) / int64_t(b));
}

constexpr fixed IntToFix(int32_t v) {
    return fixed(uint32_t(v) << 16);
}

// Centimetres to 16.16 world units (one unit is 50 cm).
constexpr fixed CmToFix(int32_t cm) {
    return fixed(int64_t(cm) * 1311);
}
