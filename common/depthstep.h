// The distances of the landscape's 250 depth steps (16.16 world units).
#pragma once
#include <array>
#include <cstdint>

inline constexpr int DEPTH_STEPS = 250;
inline constexpr int32_t DEPTH_NEAREST = 52000;     // about 0.79 units
inline constexpr int32_t DEPTH_FARTHEST = 31440280; // about 479.7 units

// D[i] = round(52000 * (31440280 / 52000)^(i / 249)): a geometric series between the
// nearest and the farthest row, so that rows thin out evenly in perspective.
extern const std::array<int32_t, DEPTH_STEPS> DepthStep;
