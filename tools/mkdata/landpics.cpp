// The land maps and environment pictures of the sample missions, and the static menu screen: all
// drawn procedurally from seeds.
#include "common/bytes.h"
#include "tools/mkdata/missions.h"
#include "tools/mkdata/mksprites.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Builds the land maps, palettes and small indexed pictures from seeded hashing, keeping no state
// between calls. Hash feeds Noise, Noise feeds Fractal, and ShapeHeight turns that value into a
// height. Mk_ColourMap needs the finished height map and picks indices that fit the bands of
// Mk_LandPalette. The environment pictures pair noise-driven indices with a palette from Palette
// or Ramp and leave through Mk_PipFile. Pixel index ranges and palette keys depend on each other,
// so they must change together.
constexpr int SIDE = 1024;
constexpr double TAU = 6.283185307179586;

using Colour = std::array<uint8_t, 3>;

// Relies on uint32_t overflow wrapping. The result depends on the arguments alone, so a lattice
// point gets one value whichever cell asks for it, and neighbouring cells meet without a step.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Smooth value noise over a lattice of period cells across `period` samples, wrapping, in 0..1.
double Noise(double x, double y, int period, int cells, uint32_t seed) {
    const double fx = x * cells / period;
    const double fy = y * cells / period;
    const int ix = int(std::floor(fx));
    const int iy = int(std::floor(fy));
    const double tx = fx - ix;
    const double ty = fy - iy;
    const double sx = tx * tx * (3 - 2 * tx);
    const double sy = ty * ty * (3 - 2 * ty);
    auto v = [&](int cx, int cy) {
        // The double modulo copes with negative cells and joins the far edge to the near one: with
        // 4 cells over 1024 samples, x = 1023 lies in cell 3, whose right neighbour 4 becomes 0.
        return double(Hash(uint32_t((cx % cells + cells) % cells), uint32_t((cy % cells + cells) % cells),
                           seed) &
                      0xFFFF) /
               65535.0;
    };
    const double a = v(ix, iy) + (v(ix + 1, iy) - v(ix, iy)) * sx;
    const double b = v(ix, iy + 1) + (v(ix + 1, iy + 1) - v(ix, iy + 1)) * sx;
    return a + (b - a) * sy;
}

// Octaves of noise, about 0..1, wrapping over the land.
double Fractal(int x, int y, uint32_t seed) {
    double sum = 0;
    double amp = 0.5;
    for (int o = 0, cells = 4; o < 5; o++, cells *= 2) {
        sum += amp * Noise(x, y, SIDE, cells, seed + uint32_t(o));
        amp *= 0.5;
    }
    // The five amplitudes, 0.5 down to 0.03125, add up to 0.96875, so the result stays just below
    // 1.
    return sum / 0.97;
}

// The distance from the land's centre in a wrapping world, 0 at the centre, about 1 at the edges.
double CentreDistance(int x, int y) {
    const double dx = std::min(std::abs(x - SIDE / 2), SIDE - std::abs(x - SIDE / 2)) / double(SIDE / 2);
    const double dy = std::min(std::abs(y - SIDE / 2), SIDE - std::abs(y - SIDE / 2)) / double(SIDE / 2);
    return std::sqrt(dx * dx + dy * dy);
}

double ShapeHeight(MkLandShape shape, int x, int y, double n) {
    const double r = CentreDistance(x, y);
    switch (shape) {
    case MkLandShape::Island:
        return 30 + 170 * n * std::clamp(1.3 - r, 0.0, 1.0);
    case MkLandShape::Hills:
        return 40 + 160 * n;
    case MkLandShape::Volcano: {
        // The cone falls from 150 at the centre to nothing at r = 1 / 2.2, about 0.45. The crater
        // takes 72 off the centre and nothing at r = 0.08, so the middle stands at 113 + 90n and
        // the rim near 159 + 90n.
        const double cone = std::max(0.0, 1.0 - r * 2.2) * 150;
        const double crater = r < 0.08 ? (0.08 - r) * 900 : 0;
        return 35 + 90 * n + cone - crater;
    }
    case MkLandShape::Valley:
        // The sine is zero at x = 0 and 512 and strongest at 256 and 768, which gives two valley
        // floors running along y and edges that meet.
        return 50 + 100 * n + 90 * std::abs(std::sin(x * TAU / SIDE));
    }
    return 0;
}

// Fills 256 RGB entries by straight interpolation between neighbouring keys. Keys must rise in
// index and stay within 0..255, as nothing checks them before the write. Entries past the last key
// stay black, and keys on adjacent indices make a hard edge.
std::vector<uint8_t> Palette(const std::vector<std::pair<int, Colour>>& keys) {
    std::vector<uint8_t> pal(768);
    for (size_t k = 0; k + 1 < keys.size(); k++) {
        const auto& [i0, c0] = keys[k];
        const auto& [i1, c1] = keys[k + 1];
        for (int i = i0; i <= i1; i++) {
            for (int c = 0; c < 3; c++) {
                // Entry 20 of the land's sand gets red 70 + 130 * 19 / 39 = 133. The max prevents
                // a division by zero when two keys share an index.
                pal[size_t(i) * 3 + size_t(c)] = uint8_t(c0[size_t(c)] + (c1[size_t(c)] - c0[size_t(c)]) *
                                                                             (i - i0) / std::max(1, i1 - i0));
            }
        }
    }
    return pal;
}

std::vector<uint8_t> Ramp(Colour a, Colour b, int first, int count) {
    return Palette({{0, {0, 0, 0}}, {first, a}, {first + count - 1, b}});
}

} // namespace

std::vector<uint8_t> Mk_PipFile(int width, int height, std::span<const uint8_t> pixels,
                                std::span<const uint8_t> palette) {
    std::vector<uint8_t> out = {'P', 'I', 'C', 0, 0, 0, 0, 0};
    PutU16(out.data() + 4, uint16_t(width));
    PutU16(out.data() + 6, uint16_t(height));
    out.insert(out.end(), pixels.begin(), pixels.end());
    out.insert(out.end(), palette.begin(), palette.end());
    return out;
}

std::vector<uint8_t> Mk_HeightMap(MkLandShape shape, uint32_t seed) {
    std::vector<uint8_t> h(size_t(SIDE) * SIDE);
    for (int y = 0; y < SIDE; y++) {
        for (int x = 0; x < SIDE; x++) {
            const double v = ShapeHeight(shape, x, y, Fractal(x, y, seed));
            h[size_t(y) * SIDE + size_t(x)] = uint8_t(std::clamp(std::lround(v), 0L, 255L));
        }
    }
    return h;
}

// Mk_ColourMap clamps its indices into the bands that start at 1, 41, 141 and 211. Moving a key
// here without the matching offset there would paint heights in another band's colours.
std::vector<uint8_t> Mk_LandPalette() {
    return Palette({{0, {0, 0, 0}},
                    {1, {70, 60, 40}},
                    {40, {200, 180, 120}}, // sand
                    {41, {60, 120, 40}},
                    {140, {40, 90, 30}}, // grass
                    {141, {110, 100, 90}},
                    {210, {150, 140, 130}}, // rock
                    {211, {220, 220, 230}},
                    {254, {255, 255, 255}}, // snow
                    {255, {255, 255, 255}}});
}

std::vector<uint8_t> Mk_ColourMap(const std::vector<uint8_t>& heights, uint32_t seed) {
    std::vector<uint8_t> c(heights.size());
    for (int y = 0; y < SIDE; y++) {
        for (int x = 0; x < SIDE; x++) {
            const int h = heights[size_t(y) * SIDE + size_t(x)];
            // The mask takes the last column's neighbour from column 0, which works because SIDE
            // is a power of two.
            const int right = heights[size_t(y) * SIDE + size_t((x + 1) & (SIDE - 1))];
            const int slope = std::abs(right - h);
            const int jitter = int(Hash(uint32_t(x), uint32_t(y), seed) % 9) - 4;
            int index;
            if (h < 70) {
                index = 1 + std::clamp(h / 2 + jitter, 0, 38);
            } else if (h < 170 && slope < 4) {
                index = 41 + std::clamp((h - 70) + jitter, 0, 99);
            } else if (h < 215) {
                // Steep ground from 70 to 169 also ends up here: without jitter, height 120 with
                // slope 5 gives 141 + 10 + 20 = 171, while slope 3 gives grass at 41 + 50 = 91.
                index = 141 + std::clamp((h - 100) / 2 + slope * 4 + jitter, 0, 69);
            } else {
                index = 211 + std::clamp(h - 215 + jitter, 0, 43);
            }
            c[size_t(y) * SIDE + size_t(x)] = uint8_t(index);
        }
    }
    return c;
}

// Holds one bit per land sample, 128 bytes a row, lowest bit first: x = 10, y = 3 is bit 2 of byte
// 385. Overlapping discs merge, and a radius of 0 marks one sample.
std::vector<uint8_t> Mk_SolidMap(const std::vector<std::array<int, 3>>& discs) {
    std::vector<uint8_t> mask(size_t(SIDE) * SIDE / 8);
    for (const auto& [cx, cy, r] : discs) {
        for (int dy = -r; dy <= r; dy++) {
            for (int dx = -r; dx <= r; dx++) {
                if (dx * dx + dy * dy > r * r) {
                    continue;
                }
                // Masking turns -1 into 1023, so a disc that crosses an edge continues on the
                // opposite side.
                const int x = (cx + dx) & (SIDE - 1);
                const int y = (cy + dy) & (SIDE - 1);
                mask[size_t(y) * 128 + size_t(x >> 3)] |= uint8_t(1 << (x & 7));
            }
        }
    }
    return mask;
}

std::vector<uint8_t> Mk_SkyPicture(uint32_t seed, Colour top, Colour horizon) {
    // indices 1..16: a ramp from the top colour to the horizon colour, clouds lighten by steps
    std::vector<uint8_t> px(256 * 256);
    for (int y = 0; y < 256; y++) {
        for (int x = 0; x < 256; x++) {
            const double cloud = Noise(x, y, 256, 8, seed) * 0.7 + Noise(x, y, 256, 32, seed + 9) * 0.3;
            const int base = 1 + y * 8 / 256;
            // The row gives 1..8 and cloud above 0.45 adds steps: a value of 0.78 adds int(6.6) =
            // 6, so the top row shows 7 and the bottom row 14. Dense cloud low in the picture
            // would pass 16, the last colour of the ramp, without the cap.
            px[size_t(y) * 256 + size_t(x)] =
                uint8_t(std::min(16, base + int(std::max(0.0, cloud - 0.45) * 20)));
        }
    }
    std::vector<uint8_t> pal = Palette({{0, {0, 0, 0}}, {1, top}, {8, horizon}, {16, {250, 250, 250}}});
    return Mk_PipFile(256, 256, px, pal);
}

std::vector<uint8_t> Mk_WaterPicture(uint32_t seed, Colour deep, Colour light, int colours) {
    std::vector<uint8_t> px(128 * 128);
    for (int y = 0; y < 128; y++) {
        for (int x = 0; x < 128; x++) {
            const double w = Noise(x, y, 128, 8, seed) * 0.6 + Noise(x, y, 128, 16, seed + 3) * 0.4;
            // With 10 colours, noise of 1 gives 10, clamped to 9, hence index 10, the end of the
            // ramp. The count must be 1..255, since it also serves as a palette index.
            px[size_t(y) * 128 + size_t(x)] = uint8_t(1 + std::clamp(int(w * colours), 0, colours - 1));
        }
    }
    // the palette has colours beyond those the pixels use: the palette builder must leave them out
    std::vector<uint8_t> pal = Palette({{0, {0, 0, 0}}, {1, deep}, {colours, light}, {255, {255, 0, 255}}});
    return Mk_PipFile(128, 128, px, pal);
}

std::vector<uint8_t> Mk_TilePicture(uint32_t seed) {
    std::vector<uint8_t> px(64 * 64);
    for (int y = 0; y < 64; y++) {
        for (int x = 0; x < 64; x++) {
            px[size_t(y) * 64 + size_t(x)] = uint8_t(1 + int(Noise(x, y, 64, 8, seed) * 30));
        }
    }
    return Mk_PipFile(64, 64, px, Ramp({60, 50, 40}, {190, 170, 150}, 1, 31));
}

std::vector<uint8_t> Mk_CamouflagePicture(Colour a, Colour b) {
    std::vector<uint8_t> px(64 * 64);
    for (int y = 0; y < 64; y++) {
        for (int x = 0; x < 64; x++) {
            // A factor of 15.99 keeps noise of exactly 1 at index 31, where 16 would spill into
            // black entry 32. The seed is fixed, so calls differ in colours but not in the shape
            // of the blotches.
            px[size_t(y) * 64 + size_t(x)] = uint8_t(16 + int(Noise(x, y, 64, 4, 77) * 15.99));
        }
    }
    // Without the black key at 15, the entries below 16 would fade toward the first colour.
    std::vector<uint8_t> pal = Palette({{0, {0, 0, 0}}, {15, {0, 0, 0}}, {16, a}, {31, b}, {32, {0, 0, 0}}});
    return Mk_PipFile(64, 64, px, pal);
}

std::vector<uint8_t> Mk_PatternPicture(uint32_t seed) {
    std::vector<uint8_t> px(128 * 128);
    for (int y = 0; y < 128; y++) {
        for (int x = 0; x < 128; x++) {
            px[size_t(y) * 128 + size_t(x)] = uint8_t(100 + int(Noise(x, y, 128, 16, seed) * 54));
        }
    }
    return Mk_PipFile(128, 128, px, Ramp({0, 0, 0}, {255, 255, 255}, 1, 255));
}

std::vector<uint8_t> Mk_PaletteFile(int leadingBlack, const std::vector<Colour>& keys) {
    std::vector<uint8_t> pal(768);
    for (size_t k = 0; k < keys.size() && leadingBlack + k < 256; k++) {
        std::copy(keys[k].begin(), keys[k].end(), pal.begin() + long((size_t(leadingBlack) + k) * 3));
    }
    return pal;
}

std::vector<uint8_t> Mk_StaticPalette() {
    std::vector<uint8_t> pal = Palette({{0, {0, 0, 0}}, {1, {10, 10, 40}}, {31, {90, 110, 200}}});
    const std::vector<uint8_t> rest = Palette({{0, {0, 0, 0}},
                                               {48, {40, 20, 10}},
                                               {200, {250, 200, 120}},
                                               {201, {30, 30, 30}},
                                               {255, {255, 255, 255}}});
    // Below 48, rest holds just the fade from black to its first key, so that part is left behind.
    // This copy must come before the put calls, or it would overwrite the colours at 208..223.
    std::copy(rest.begin() + 48 * 3, rest.end(), pal.begin() + 48 * 3);
    // 32..47 the menus' camouflage, which the accelerated renderers' sprites keep in the missions;
    // 208..223 the player colours of the network screen's colour chooser
    auto put = [&](int first, const std::array<MkRgb, 16>& colours) {
        for (size_t k = 0; k < colours.size(); k++) {
            std::copy(colours[k].begin(), colours[k].end(), pal.begin() + long((size_t(first) + k) * 3));
        }
    };
    put(32, Mk_MenuCamouflage());
    put(208, MK_PLAYER_COLOURS);
    return pal;
}

std::vector<uint8_t> Mk_StaticPicture(int width, int height) {
    std::vector<uint8_t> px(size_t(width) * size_t(height));
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const double u = double(x) / width;
            const double v = double(y) / height;
            const double n = Noise(u * 256, v * 256, 256, 16, 5);
            // The upper part uses indices 1..30 and the lower part 48..205, so the picture keeps
            // clear of the entries at 32..47 and 208..223 that Mk_StaticPalette fills separately.
            px[size_t(y) * size_t(width) + size_t(x)] =
                v < 0.55 ? uint8_t(1 + int(v * 54)) : uint8_t(48 + int((n * 0.6 + (v - 0.55)) * 150));
        }
    }
    return px;
}

std::vector<uint8_t> Mk_StaticBWTable(std::span<const uint8_t> palette) {
    // level L (weight 0.08 .. 0.69), tint T (grey 0 .. 255), colour c: the palette's grey nearest to
    // the colour's grey moved toward the tint
    std::array<uint8_t, 256> nearestGrey{};
    // Searching once for each grey level leaves the large loop below with a plain lookup. Entries
    // 0 and 255 are not candidates, and a tie keeps the lowest index.
    for (int g = 0; g < 256; g++) {
        int best = 1;
        int bestD = 1 << 30;
        for (int j = 1; j <= 254; j++) {
            const int d = std::abs(palette[size_t(j) * 3] - g) + std::abs(palette[size_t(j) * 3 + 1] - g) +
                          std::abs(palette[size_t(j) * 3 + 2] - g);
            if (d < bestD) {
                best = j;
                bestD = d;
            }
        }
        nearestGrey[size_t(g)] = uint8_t(best);
    }
    std::vector<uint8_t> table(65536);
    for (int l = 0; l < 16; l++) {
        const double w = l * 0.61 / 15 + 0.08;
        for (int t = 0; t < 16; t++) {
            const int tint = std::min(255, int(255.0 * t / 15 + 0.5));
            for (int c = 0; c < 256; c++) {
                const int bw = (79 * palette[size_t(c) * 3] + 151 * palette[size_t(c) * 3 + 1] +
                                26 * palette[size_t(c) * 3 + 2] + 128) >>
                               8;
                // At level 15 and tint 15, a colour of grey 100 gives 0.31 * 100 + 0.69 * 255 +
                // 0.5 = 207.45, so 207 is looked up.
                const int g = int((1 - w) * bw + (w * tint + 0.5));
                table[size_t(l) * 4096 + size_t(t) * 256 + size_t(c)] =
                    nearestGrey[size_t(std::clamp(g, 0, 255))];
            }
        }
    }
    return table;
}
