// The files the game reads while it starts: the soul picture (a round glow, 64 x 64).
#include "tools/mkdata/mkdata.h"

#include "common/bytes.h"

#include <algorithm>
#include <cmath>

void Mk_StartUp(MkData& data) {
    constexpr int kSide = 64;
    std::vector<uint8_t> pip(8 + kSide * kSide);
    PutU32(pip.data(), kSide);
    PutU32(pip.data() + 4, kSide);
    for (int y = 0; y < kSide; y++) {
        for (int x = 0; x < kSide; x++) {
            double d = std::hypot(x - 31.5, y - 31.5) / 32.0;
            pip[size_t(8 + y * kSide + x)] = uint8_t(std::clamp(255.0 * (1.0 - d), 0.0, 255.0));
        }
    }
    Mk_AddBytes(data, "KUV1.SFS", "Soul.pip", pip);
}
