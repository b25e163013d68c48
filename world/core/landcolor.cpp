// Procedural land colours: the noise map tiled over the land and the coder from noise plus height
// code to a mission-palette colour.
#include "world/core/land.h"

#include "common/untraced.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

std::array<uint8_t, LAND_CODER_SIZE> LandColorCoder{};
int LandProcedural = 0;

namespace {

constexpr int kNoiseLevels = 251;
alignas(8) std::array<uint8_t, NOISE_SIDE * NOISE_SIDE> g_noise{};

uint8_t CellColour(int x, int y) {
    const int noise = g_noise[size_t((y & (NOISE_SIDE - 1)) * NOISE_SIDE + (x & (NOISE_SIDE - 1)))];
    return LandColorCoder[size_t(noise + LandCode(x, y))];
}

} // namespace

uint8_t* CMap_GetAddrOfNoiseMap() {
    return g_noise.data();
}

// A table look-up per pattern byte: the clamp below is branch-free, and tracing its comparisons per
// byte tells a search nothing.
KUV_UNTRACED void CMap_BuildNoiseHMap(const uint8_t* raw, int amplitude) {
    // Kept within +-127, the noise stays within 0..254, so noise + height code always lies inside
    // the 510-entry coder.
    amplitude = std::clamp(amplitude, -127, 127);
    std::array<uint8_t, kNoiseLevels> lookup{};
    for (int i = 0; i < kNoiseLevels; i++) {
        lookup[size_t(i)] = uint8_t(int(127.0 + 0.008 * amplitude * (i - 125)));
    }
    // Pattern bytes are mission data: those above the table's last entry read the last entry.
    const uint8_t* level = lookup.data();
    uint8_t* noise = g_noise.data();
    for (size_t k = 0; k < g_noise.size(); k++) {
        noise[k] = level[std::min<size_t>(raw[k], kNoiseLevels - 1)];
    }
}

KUV_UNTRACED void CMap_ColorizeAllLand() {
    // Eight cells a step, in aligned words (height the lower byte of a cell, colour the upper) with
    // their eight noise values in one more: every procedural mission's load colours a million
    // cells, and each word read or written costs the sanitizers one look at its shadow.
    static_assert(std::endian::native == std::endian::little, "words hold their bytes lowest first");
    const uint8_t* coder = LandColorCoder.data();
    for (int y = 0; y < LAND_SIDE; y++) {
        const uint8_t* noise =
            std::assume_aligned<8>(g_noise.data() + size_t(y & (NOISE_SIDE - 1)) * NOISE_SIDE);
        uint8_t* row = std::assume_aligned<LAND_MAP_ALIGN>(LandMap.data() + 2 * (size_t(y) << 10));
        for (size_t x = 0; x < size_t(LAND_SIDE); x += 8) {
            uint64_t low = 0, high = 0, n = 0;
            std::memcpy(&low, row + 2 * x, sizeof low);
            std::memcpy(&high, row + 2 * x + 8, sizeof high);
            std::memcpy(&n, noise + (x & (NOISE_SIDE - 1)), sizeof n);
            const auto colour = [&](uint64_t four, int k) {
                const size_t at = size_t(n >> (8 * k)) & 0xFF;
                return uint64_t(coder[at + (size_t(four >> (16 * (k & 3))) & 0xFF)]) << (16 * (k & 3) + 8);
            };
            low = (low & 0x00FF00FF00FF00FFull) | colour(low, 0) | colour(low, 1) | colour(low, 2) |
                  colour(low, 3);
            high = (high & 0x00FF00FF00FF00FFull) | colour(high, 4) | colour(high, 5) | colour(high, 6) |
                   colour(high, 7);
            std::memcpy(row + 2 * x, &low, sizeof low);
            std::memcpy(row + 2 * x + 8, &high, sizeof high);
        }
    }
}

void CMap_ColorizeZone(const uint8_t*, int x, int y, int n) {
    n = std::min(n, LAND_SIDE);
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            const int cx = (x + j) & LAND_MASK;
            const int cy = (y + i) & LAND_MASK;
            LandMap[2 * ((size_t(cy) << 10) | size_t(cx)) + 1] = CellColour(cx, cy);
        }
    }
}
