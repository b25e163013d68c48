// The landscape model both DOS builds share: the ramp reciprocals, the block maxima of the far
// test, the column tops and the fog row count the renderers leave, and the plane rows of the sky.
#include "softrender/softland.h"

#include "world/core/land.h"
#include "world/core/light.h"

#include <algorithm>

std::array<int32_t, LAND_RECIP_ENTRIES> LandRecip{};
std::array<uint8_t, LAND_BLOCKS * LAND_BLOCKS> LandBlockMax{};
std::array<int32_t, LAND_COLUMNS_MAX> ColumnTop{};
std::array<int32_t, LAND_COLUMNS_MAX> LandNearTop{};
int32_t LandFogRows = 0;
constinit const uint8_t* LandLightMap = LightMap.data();
LandSkipState LandSkip{};
LandFrameStats LandStats{};
PlaneRowState PlaneRow{};
void (*LandRenderer)() = nullptr;
int32_t LandSliceStep = 1;
int32_t LandSingleView = 1;
int32_t LandDetail = 4;

void Land_BuildRecip() {
    LandRecip[0] = 0;
    for (int k = 1; k < LAND_RECIP_ENTRIES; k++) {
        LandRecip[size_t(k)] = (393216 / (k + 1)) >> 8;
    }
}

void Soft_BuildBlockMax() {
    constexpr int kCells = LAND_SIDE / LAND_BLOCKS;
    LandBlockMax.fill(0);
    for (int y = 0; y < LAND_SIDE; y++) {
        const uint8_t* row = LandMap.data() + 2 * size_t(y) * LAND_SIDE;
        uint8_t* blocks = LandBlockMax.data() + size_t(y / kCells) * LAND_BLOCKS;
        for (int x = 0; x < LAND_SIDE; x++) {
            uint8_t& m = blocks[x / kCells];
            m = std::max(m, row[2 * x]);
        }
    }
}

void Soft_DrawPlaneRow(int n, uint8_t* row) {
    n &= ~3;
    const PlaneRowState& p = PlaneRow;
    if (n <= 0 || row == nullptr || p.texture == nullptr || p.colours == nullptr) {
        return;
    }
    uint32_t u = p.u, v = p.v;
    for (int i = 0; i < n; i++) {
        // The sky loader leaves shades 0..15; the mask keeps any other texel inside the colour row.
        const uint8_t shade = p.texture[((v >> 24) << 8) | (u >> 24)] & 15;
        row[2 * i] = p.colours[shade];
        row[2 * i + 1] = 255;
        u += p.du;
        v += p.dv;
    }
    PlaneRow.u = u;
    PlaneRow.v = v;
}
