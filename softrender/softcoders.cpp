// The DOS builds' colour tables: fast G-coder, Hi2Pal coder, fog coders and Hi2Pal packing.
#include "softrender/softcoders.h"

#include "base/error.h"
#include "common/depthstep.h"
#include "softrender/softsvc.h"

#include <cmath>
#include <cstdlib>

// Builds lookup tables that reduce colour work to byte reads, matching everything against
// CoderPalette, so that palette must be set before a builder runs and the tables go stale when it
// changes. Build_Hi2PalCoder solves all 15-bit colours once, and Soft_PackHiColor turns 32-bit
// colours into the indices of its tables. Build_FogCoder fills one row per depth level and passes
// each computed level to the MMX slot, if one is set, so both renderings share the same fog
// amounts.
FogCoder FogCoderAir;
FogCoder FogCoderWater;
int GCoderFastBuilt = 0;
std::array<uint8_t, HI2PAL_COLORS> Hi2Pal8;
std::array<uint16_t, HI2PAL_COLORS> Hi2Pal16;

namespace {

// The level distances over the largest one plus 1.
constexpr double kFarthest = double(DEPTH_FARTHEST) + 1;

void Identity(CoderRow& row) {
    for (int c = 0; c < 256; c++) {
        row[size_t(c)] = uint8_t(c);
    }
}

int Nearest(int r, int g, int b) {
    return GetNearestColorIndexByCCube(CoderPalette, r, g, b);
}

void FogLevelDone(int water, int level, float amount, RGB fog) {
    if (SoftMMX.BuildFogTablesMMX != nullptr) {
        SoftMMX.BuildFogTablesMMX(water, level, amount, fog);
    }
}

} // namespace

void Build_GCoderFast() {
    Build_GuroCoderFast();
    // The software renderer reads byte 0 as the ramp's first colour itself: no refinement.
    GCoderPending = 0;
    GCoderFastBuilt = 1;
}

void Build_Hi2PalCoder(std::span<uint8_t, HI2PAL_COLORS> table8, std::span<uint16_t, HI2PAL_COLORS> table16) {
    ProcessBar_Start("Build Hi2Pal Coder: ", 32);
    for (int r = 0; r < 32; r++) {
        for (int g = 0; g < 32; g++) {
            for (int b = 0; b < 32; b++) {
                // The target is the low corner of the 8-wide colour cell. If the target is 80 and
                // the first colour has 72, the partner sought has 2 x 80 - 72 = 88; this can fall
                // outside 0..255.
                const int first = Nearest(8 * r, 8 * g, 8 * b);
                const RGB p = CoderPalette[size_t(first)];
                // the colour that, mixed half and half with the first, gives the target
                const int candidate = Nearest(16 * r - p.R, 16 * g - p.G, 16 * b - p.B);
                const RGB q = CoderPalette[size_t(candidate)];
                const int miss = std::abs(8 * r - q.R) + std::abs(8 * g - q.G) + std::abs(8 * b - q.B);
                // A partner more than 50 from the target, summed over the channels, would show as
                // coarse grain, so the first colour then fills both bytes.
                const int second = miss <= 50 ? candidate : first;
                const size_t i = size_t(r * 1024 + g * 32 + b);
                table8[i] = uint8_t(first);
                table16[i] = uint16_t(second * 256 + first);
            }
        }
        ProcessBar_Show(r);
    }
}

void Build_FogCoder(FogCoder& coder, int fogIndex, float start, float end, float power, RGB fog, int water) {
    for (int d = FOG_LEVELS; d < 255; d++) {
        coder[size_t(d)].fill(uint8_t(fogIndex));
    }
    Identity(coder[255]);
    if (power < 0.01f || power > 10.0f) {
        InternalERROR("c: Fog power");
    }
    if (start <= 0) {
        start = 0;
    }
    if (start >= 1) {
        // Fog that starts at or past the farthest distance leaves the computed levels clear, yet
        // each is still reported with amount 0 so the MMX set is filled too.
        for (int j = 0; j < FOG_LEVELS; j++) {
            Identity(coder[size_t(j)]);
            FogLevelDone(water, j, 0, fog);
        }
        return;
    }
    if (end >= 1 || end <= 0) {
        end = 1;
    }
    if (end - start <= 0) {
        InternalERROR("Fog dist");
    }
    ProcessBar_Start("Build Fog Coder: ", FOG_LEVELS);
    for (int j = 0; j < FOG_LEVELS; j++) {
        CoderRow& row = coder[size_t(j)];
        const double r = DepthStep[size_t(j)] / kFarthest;
        double t = 0; // the fog amount: 0 none, 1 nothing but fog
        if (r >= end) {
            t = 1;
        } else if (r > start) {
            t = std::pow((r - start) / (double(end) - double(start)), double(power));
            // With start 0.2, end 0.6 and power 2, r = 0.4 gives 0.5 squared, 0.25. Snapping the
            // ends makes the exact comparisons below hold and saves a palette search for rows that
            // are practically clear or solid.
            t = t <= 0.005 ? 0 : t >= 0.995 ? 1 : t;
        }
        if (t == 0) {
            Identity(row);
        } else if (t == 1) {
            row.fill(uint8_t(fogIndex));
        } else {
            Palette blended;
            BlendPalette(blended.data(), CoderPalette.data(), fog, t, 256);
            BuildConvertPaletteCCube(CoderPalette, blended.data(), 256, row.data());
        }
        FogLevelDone(water, j, float(t), fog);
        ProcessBar_Show(j);
    }
}

void Soft_PackHiColor(const uint32_t* source, uint32_t* destination, int width, int height) {
    if (width <= 0 || height <= 0) {
        return;
    }
    // From the end of the block down, as the packed form steps; exactly width x height entries.
    for (size_t i = size_t(width) * size_t(height); i-- > 0;) {
        const uint32_t c = source[i];
        // Each channel keeps its top five bits: 0xFF8040 gives 31 x 1024 + 16 x 32 + 8 = 32264.
        destination[i] = ((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31);
    }
}
