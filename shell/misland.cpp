// The loading mission's land: solid mask, height and colour maps, and their interleaving.
#include "shell/misland.h"

#include "common/text.h"
#include "common/untraced.h"
#include "render/coders.h"
#include "render/landpal.h"
#include "render/mispal.h"
#include "shell/base/error.h"
#include "shell/base/files.h"
#include "world/core/elemlist.h"
#include "world/core/environ.h"
#include "world/core/land.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

constexpr int ROW = LAND_SIDE;           // bytes of a plane's row
constexpr int PHYS_ROWS = 2 * LAND_SIDE; // 1024-byte rows of the land map
constexpr int NONE = -1;

uint8_t* PhysRow(int row) {
    return LandMap.data() + size_t(row) * ROW;
}

// Widens four bytes b0..b3 to b0 0 b1 0 b2 0 b3 0 in memory order.
KUV_UNTRACED uint64_t SpreadBytes(uint32_t four) {
    uint64_t v = four;
    v = (v | v << 16) & 0x0000FFFF0000FFFFull;
    return (v | v << 8) & 0x00FF00FF00FF00FFull;
}

// One row of cells: height, colour, height, colour... Eight cells a step, in words: the load of
// every mission goes through here a million cells at a time.
KUV_UNTRACED void InterleaveRow(const uint8_t* heights, const uint8_t* colours, uint8_t* out) {
    static_assert(std::endian::native == std::endian::little, "words hold their bytes lowest first");
    for (int x = 0; x < ROW; x += 8) {
        uint64_t h = 0, c = 0;
        std::memcpy(&h, heights + x, sizeof h);
        std::memcpy(&c, colours + x, sizeof c);
        const std::array<uint64_t, 2> pairs = {SpreadBytes(uint32_t(h)) | SpreadBytes(uint32_t(c)) << 8,
                                               SpreadBytes(uint32_t(h >> 32)) | SpreadBytes(uint32_t(c >> 32))
                                                                                    << 8};
        std::memcpy(out + 2 * x, pairs.data(), sizeof pairs);
    }
}

// The n-th value of [Maps] "Colors" (its count was checked when the palette kind was set).
const char* ColorsValue(int n) {
    return GetParam(MissionElement("[Maps]", "Colors"), n);
}

} // namespace

void LoadSolidMap() {
    const char* solids = MissionText("[Maps]", "Solids");
    if (StrIEq(solids, "AllSoft") || StrIEq(solids, "Empty")) {
        LandSoftizeAll();
    } else if (StrIEq(solids, "AllHard")) {
        LandSolidizeAll();
    } else {
        ReadDataFromFile(BuildFileName("%s.sol", solids), LandSolid.data(), 0, uint32_t(LandSolid.size()));
    }
}

void LoadHeightMap() {
    ReadDataFromFile(BuildFileName("%s.pip", MissionText("[Maps]", "Heights")), LandHeightPlane(), 8,
                     LAND_CELLS);
}

void LoadColourMap() {
    if (MisPaletteKind != PALKIND_PROCEDURAL) {
        Palette pal;
        ReadData2FromFile(BuildFileName("%s.pip", ColorsValue(0)), 8, LandColorPlane(), LAND_CELLS,
                          pal.data(), sizeof pal);
        BuildConvertPalette(MisPalette, pal, 256);
        ConvertColors(LandColorPlane(), int(LAND_CELLS));
        InterleaveMaps();
        LandProcedural = 0;
        return;
    }
    // the colours are computed below; the plane is cleared so nothing of an earlier mission shows
    std::memset(LandColorPlane(), 0, LAND_CELLS);
    InterleaveMaps();
    CMap_BuildCoder_SumHC2PI(MisPalette.data());
    ReadDataFromFile(BuildFileName("pattern\\%s.pip", ColorsValue(1)), CMap_GetAddrOfNoiseMap(), 8,
                     128 * 128);
    CMap_BuildNoiseHMap(CMap_GetAddrOfNoiseMap(), ParamToInt(ColorsValue(2)));
    CMap_ColorizeAllLand();
    LandProcedural = 1;
}

void InterleaveMaps() {
    static std::array<uint8_t, 2 * ROW> spare;
    // holds[p]: the height row physical row p holds (NONE when free or a colour row);
    // where[h]: the physical row that holds height row h.
    static std::array<int16_t, PHYS_ROWS> holds;
    static std::array<int16_t, LAND_SIDE> where;
    for (int p = 0; p < PHYS_ROWS; p++) {
        holds[size_t(p)] = int16_t(p < LAND_SIDE ? p : NONE);
    }
    for (int h = 0; h < LAND_SIDE; h++) {
        where[size_t(h)] = int16_t(h);
    }
    for (int y = 0; y < LAND_SIDE; y++) {
        InterleaveRow(PhysRow(where[size_t(y)]), PhysRow(LAND_SIDE + y),
                      spare.data()); // colour rows never move
        holds[size_t(where[size_t(y)])] = NONE;
        // The two rows the output covers may still hold unused height rows: move them into the rows
        // just freed that lie outside the output.
        std::array<int, 2> freed = {where[size_t(y)], LAND_SIDE + y};
        int nextFree = 0;
        for (int p = 2 * y; p <= 2 * y + 1; p++) {
            const int h = holds[size_t(p)];
            if (h == NONE) {
                continue;
            }
            while (nextFree < 2 && freed[size_t(nextFree)] >= 2 * y && freed[size_t(nextFree)] <= 2 * y + 1) {
                nextFree++;
            }
            if (nextFree == 2) {
                InternalERROR("InterleaveMaps");
            }
            const int to = freed[size_t(nextFree++)];
            std::memcpy(PhysRow(to), PhysRow(p), ROW);
            holds[size_t(to)] = int16_t(h);
            holds[size_t(p)] = NONE;
            where[size_t(h)] = int16_t(to);
        }
        std::memcpy(PhysRow(2 * y), spare.data(), spare.size());
    }
}
