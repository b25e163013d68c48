// The depth-step table, built by its rule when the program loads.
#include "common/depthstep.h"

#include <cmath>

const std::array<int32_t, DEPTH_STEPS> DepthStep = [] {
    std::array<int32_t, DEPTH_STEPS> t{};
    const double ratio = double(DEPTH_FARTHEST) / double(DEPTH_NEAREST);
    for (int i = 0; i < DEPTH_STEPS; i++) {
        t[i] = int32_t(std::lround(DEPTH_NEAREST * std::pow(ratio, i / double(DEPTH_STEPS - 1))));
    }
    return t;
}();
