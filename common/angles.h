// Angle tables: headings are 1/4096 of a turn; sines and tangents are 16.16.
#pragma once
#include <array>
#include <cstdint>

inline constexpr int ANGLE_STEPS = 4096;
inline constexpr int ANGLE_MASK = 4095;
inline constexpr int ATAN_ENTRIES = 3072;

// Entry a = round(sin or cos(a * 2pi / 4096) * 65536).
extern const std::array<int32_t, ANGLE_STEPS> SinTab;
extern const std::array<int32_t, ANGLE_STEPS> CosTab;
// Entry a = round(tan(a * 2pi / 4096) * 65536), saturated to the int32 range.
extern const std::array<int32_t, ANGLE_STEPS> TanTab;
// Entry i = round(atan(i / 1024) * 4096 / 2pi): ratios 0 .. 3.0 in steps of 1/1024.
extern const std::array<int16_t, ATAN_ENTRIES> AtanTab;

inline int32_t Sin(int angle) {
    return SinTab[angle & ANGLE_MASK];
}
inline int32_t Cos(int angle) {
    return CosTab[angle & ANGLE_MASK];
}
inline int32_t Tan(int angle) {
    return TanTab[angle & ANGLE_MASK];
}

// The angle whose tangent is the 16.16 ratio: table index ratio >> 6; ratios of
// 3.0 and above give a quarter turn (1024); negative ratios the negated angle.
int AtanRatio(int32_t ratio);
