// KuvMMX's map levels: the full build from the land maps, the queue of height and colour changes
// and its flush, the light updates and the one-light fill, zone by zone in aligned 8 x 8 blocks.
#include "softrender/maplevels.h"

#include "softrender/landmmx.h"
#include "softrender/softland.h"
#include "world/core/land.h"
#include "world/core/light.h"

#include <algorithm>

std::array<LevelCell, MAP_LEVEL_CELLS> MapLevelCells{};
std::array<uint32_t, 256> MMXMaterial{};
std::array<MapChange, MAP_CHANGES_MAX> MapChangeQueue{};
int32_t MapChangeCount = 0;

namespace {

constexpr int kBlock = 8; // zones are processed in aligned blocks of 8 x 8 land cells

// A zone moved down to multiples of 8 and grown to cover what it covered, at most the whole map.
struct Zone {
    int32_t x, y, width, height;
};

bool AlignZone(int x, int y, int width, int height, Zone& z) {
    if (width <= 0 || height <= 0) {
        return false;
    }
    z.x = x & ~(kBlock - 1);
    z.y = y & ~(kBlock - 1);
    const int64_t w = (int64_t(width) + (x - z.x) + kBlock - 1) & ~int64_t(kBlock - 1);
    const int64_t h = (int64_t(height) + (y - z.y) + kBlock - 1) & ~int64_t(kBlock - 1);
    z.width = int32_t(std::min<int64_t>(w, LAND_SIDE));
    z.height = int32_t(std::min<int64_t>(h, LAND_SIDE));
    return true;
}

// Per byte (a + b + c + d) >> 2.
uint32_t Mean4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    uint32_t out = 0;
    for (int k = 0; k < 32; k += 8) {
        const uint32_t s = ((a >> k) & 255) + ((b >> k) & 255) + ((c >> k) & 255) + ((d >> k) & 255);
        out |= (s >> 2) << k;
    }
    return out;
}

// The 15 bits of a colour 0x00RRGGBB.
uint32_t Pack15(uint32_t c) {
    return ((c >> 9) & 0x7C00) | ((c >> 6) & 0x3E0) | ((c >> 3) & 0x1F);
}

// A land cell as one 32-bit value: height code in the top byte, material colour below.
uint32_t LandWord(int x, int y) {
    const size_t cell = (size_t(y & LAND_MASK) << 10) | size_t(x & LAND_MASK);
    return (uint32_t(LandMap[2 * cell]) << 24) | (MMXMaterial[LandMap[2 * cell + 1]] & 0xFFFFFF);
}

// One aligned block's 8 x 8 values averaged 2 x 2 into level 1, then 2 and 3; put(level, x, y,
// value) stores each result at its level's coordinates.
template <typename Source, typename Put> void ReduceBlock(int bx, int by, Source source, Put put) {
    std::array<uint32_t, kBlock * kBlock> v{};
    for (int r = 0; r < kBlock; r++) {
        for (int c = 0; c < kBlock; c++) {
            v[size_t(r * kBlock + c)] = source(bx + c, by + r);
        }
    }
    for (int level = 1, side = kBlock / 2; level <= MAP_LEVELS; level++, side /= 2) {
        // In place: each result goes where its block's top-left value was read, row pitch kBlock.
        for (int r = 0; r < side; r++) {
            for (int c = 0; c < side; c++) {
                const size_t i = size_t(2 * r * kBlock + 2 * c) << (level - 1);
                const size_t right = size_t(1) << (level - 1), down = size_t(kBlock) << (level - 1);
                const uint32_t m = Mean4(v[i], v[i + right], v[i + down], v[i + down + right]);
                v[i] = m;
                put(level, (bx >> level) + c, (by >> level) + r, m);
            }
        }
    }
}

template <typename Source, typename Put> void ForZone(const Zone& z, Source source, Put put) {
    for (int y = z.y; y < z.y + z.height; y += kBlock) {
        for (int x = z.x; x < z.x + z.width; x += kBlock) {
            ReduceBlock(x & LAND_MASK, y & LAND_MASK, source, put);
        }
    }
}

void RebuildHeightsAndColours(const Zone& z) {
    ForZone(z, LandWord, [](int level, int x, int y, uint32_t m) {
        LevelCell& cell = MapLevelAt(level, x, y);
        cell = (cell & 0xFF000000u) | (Pack15(m) << 8) | (m >> 24);
    });
}

void Queue(int x, int y, int width, int height, int32_t kind) {
    if (MapChangeCount >= MAP_CHANGES_MAX) {
        Soft_FlushMapChanges();
    }
    MapChangeQueue[size_t(MapChangeCount++)] = MapChange{x, y, std::max(width, height), kind};
}

} // namespace

void Soft_BuildMapLevels(int form) {
    if (form != 1) {
        return;
    }
    MMXMaterial = MMXPaletteColours;
    for (int level = 1; level <= MAP_LEVELS; level++) {
        const int side = MapLevelSide(level), span = 1 << level;
        for (int y = 0; y < side; y++) {
            for (int x = 0; x < side; x++) {
                uint32_t h = 0, r = 0, g = 0, b = 0;
                for (int dy = 0; dy < span; dy++) {
                    for (int dx = 0; dx < span; dx++) {
                        const uint32_t w = LandWord(x * span + dx, y * span + dy);
                        h += w >> 24;
                        r += (w >> 16) & 255;
                        g += (w >> 8) & 255;
                        b += w & 255;
                    }
                }
                const int shift = 2 * level;
                const uint32_t colour = ((r >> shift) << 16) | ((g >> shift) << 8) | (b >> shift);
                LevelCell& cell = MapLevelAt(level, x, y);
                cell = (cell & 0xFF000000u) | (Pack15(colour) << 8) | (h >> shift);
            }
        }
    }
}

void Soft_MapChangesHeight(int x, int y, int width, int height) {
    Queue(x, y, width, height, MAP_CHANGE_HEIGHT);
}

void Soft_MapChangesColor(int x, int y, int width, int height) {
    Queue(x, y, width, height, MAP_CHANGE_COLOR);
}

void Soft_FlushMapChanges() {
    for (int i = MapChangeCount - 1; i >= 0; i--) {
        const MapChange& c = MapChangeQueue[size_t(i)];
        Zone z{};
        if (AlignZone(c.x, c.y, c.size, c.size, z)) {
            RebuildHeightsAndColours(z);
        }
    }
    MapChangeCount = 0;
}

void Soft_MapChangesLight(int x, int y, int width, int height) {
    Zone z{};
    if (!AlignZone(x, y, width, height, z)) {
        return;
    }
    const auto light = [](int cx, int cy) {
        return uint32_t(LandLightMap[(size_t(cy & LAND_MASK) << 10) | size_t(cx & LAND_MASK)]);
    };
    ForZone(z, light, [](int level, int cx, int cy, uint32_t m) {
        LevelCell& cell = MapLevelAt(level, cx, cy);
        cell = (cell & 0x00FFFFFFu) | ((m & 255) << 24);
    });
}

void Soft_FillLevelLight(int x, int y, int width, int height) {
    Zone z{};
    if (LightFlatCode < 0 || !AlignZone(x, y, width, height, z)) {
        return;
    }
    const uint32_t code = uint32_t(std::min(LightFlatCode, LIGHT_CODES - 1)) << 24;
    for (int level = 1; level <= MAP_LEVELS; level++) {
        for (int cy = z.y >> level; cy < (z.y + z.height) >> level; cy++) {
            for (int cx = z.x >> level; cx < (z.x + z.width) >> level; cx++) {
                LevelCell& cell = MapLevelAt(level, cx, cy);
                cell = (cell & 0x00FFFFFFu) | code;
            }
        }
    }
}
