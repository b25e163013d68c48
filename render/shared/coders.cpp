// Colour lookup tables (coders): translucency, light, soot, Gouraud steps, fog ranges and palette conversion.
#include "render/shared/coders.h"

#include "base/error.h"
#include "common/depthstep.h"
#include "common/untraced.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Fills lookup tables that turn palette indices into other palette indices, so that a tint, a
// light level or a colour ramp costs one table read per pixel. Build_SetPalette has to run first,
// because the table builders search CoderPalette and the colour cube made from it; a later palette
// change leaves the built tables as they were until their builders run again. The Gouraud table is
// filled in two stages, coarse and then row by row, while the fog ranges and the ConvertPal
// conversion stand apart from CoderPalette.
Palette CoderPalette;
std::array<CoderRow, TRBW_ROWS> TrBWCoder;
std::array<CoderRow, TRSP_ROWS> TrSpCoder;
std::array<CoderRow, LT_ROWS> LtCoder;
std::array<CoderRow, SOOT_ROWS> SootCoder;
std::array<std::array<std::array<uint8_t, 4>, 256>, 256> GCoder;
int GCoderPending = 0;
int GCoderNextRow = 0;
CoderRow ConvertPal;

namespace {

int g_barTotal = 1;
int g_barPrint = 0;

int Nearest(RGB c) {
    return GetNearestColorIndexByCCube(CoderPalette, c);
}

RGB Grey(int g) {
    return RGB{uint8_t(g), uint8_t(g), uint8_t(g)};
}

// wa * a + (1 - wa) * b, each component rounded by trunc(x + 0.5).
RGB Mix(RGB a, RGB b, double wa) {
    RGB out;
    MixPalettes(&out, &a, &b, wa, 1);
    return out;
}

// A light-type row: colours 0 and 255 stay, the others are scaled by f.
void ScaledRow(CoderRow& row, double f) {
    row[0] = 0;
    row[255] = 255;
    for (int c = 1; c <= 254; c++) {
        RGB s;
        MulPalette(&s, &CoderPalette[c], f, 1);
        row[c] = uint8_t(Nearest(s));
    }
}

} // namespace

void ProcessBar_Start(const char* caption, int total) {
    g_barTotal = total;
    if (g_barPrint && caption) {
        std::printf("\r\n%s  0%%", caption);
    }
}

void ProcessBar_Show(int step) {
    if (g_barPrint && g_barTotal > 0) {
        // The four backspaces wipe the previous figure, which has four characters both here and in
        // the caption's "  0%". Steps count from 0, so step 255 of 256 shows 100%.
        std::printf("\b\b\b\b%3i%%", (step + 1) * 100 / g_barTotal);
    }
}

void ProcessBar_AllowPrint(int flag) {
    g_barPrint = flag;
}

void Build_SetPalette(const Palette& palette) {
    CoderPalette = palette;
    BuildCCubeLists(CoderPalette);
}

void Build_TranslucencyBWCoder() {
    ProcessBar_Start("Build TrBW Coder: ", TRBW_ROWS);
    Palette ramp;
    for (int g = 0; g < 256; g++) {
        ramp[g] = Grey(g);
    }
    uint8_t greyIndex[256];
    BuildConvertPaletteCCube(CoderPalette, ramp.data(), 256, greyIndex);
    Palette bw;
    ConvertPaletteToBW(CoderPalette, bw);
    for (int level = 0; level < 16; level++) {
        // The weight runs from 0.08 at level 0 to 0.69 at level 15.
        const double w = level * 0.61 * (1.0 / 15) + 0.08;
        for (int tint = 0; tint < 16; tint++) {
            // Spreads 16 tints over 0..255 in steps of 17: tint 1 gives 17, tint 15 gives 255.
            const int t = std::min(255, int(std::trunc(255 * tint * (1.0 / 15) + 0.5)));
            Palette blended;
            BlendPalette(blended.data(), bw.data(), Grey(t), w, 256);
            CoderRow& row = TrBWCoder[level * 16 + tint];
            for (int c = 0; c < 256; c++) {
                // Both the palette and the tint are grey here, so the red component alone selects
                // the entry. The nearest colours of the 256 greys were found once above, which
                // spares a search per table cell.
                row[c] = greyIndex[blended[c].R];
            }
            ProcessBar_Show(level * 16 + tint);
        }
    }
}

void Build_TranslucencySpriteCoder() {
    ProcessBar_Start("Build TrSp Coder: ", TRSP_ROWS);
    for (int r = 0; r < TRSP_ROWS; r++) {
        CoderRow& row = TrSpCoder[r];
        if (r == 0) {
            for (int c = 0; c < 256; c++) {
                row[c] = uint8_t(c);
            }
        } else if (r <= 63) {
            // Rows 1..63 are solid greys that ignore the screen colour. Adding 31, half the
            // divisor, rounds to nearest: row 1 gives 0, row 2 gives 4, row 63 gives 255.
            const int g = std::min(255, (31 + 255 * (r - 1)) / 62);
            row.fill(uint8_t(Nearest(Grey(g))));
        } else if (r <= 95) {
            // Rows 64..79 blend the screen colour toward black and 80..95 toward white, with s
            // running 0..15 and the weight 0.1..0.83 in each group.
            const int s = r < 80 ? r - 64 : r - 80;
            const RGB toward = r < 80 ? Grey(0) : Grey(255);
            const double w = 0.1 + (0.83 - 0.1) * s * (1.0 / 15);
            for (int c = 0; c < 256; c++) {
                RGB b;
                BlendPalette(&b, &CoderPalette[c], toward, w, 1);
                row[c] = uint8_t(Nearest(b));
            }
        } else {
            // The remaining rows are solid palette indices: row 96 gives 17, row 103 gives 24.
            row.fill(uint8_t(r - 79));
        }
        ProcessBar_Show(r);
    }
}

void Build_LightCoder(float fMin, float fMax) {
    ProcessBar_Start("Build Lt Coder: ", LT_ROWS);
    for (int k = 0; k < LT_ROWS; k++) {
        // The last level is exactly fMax, whatever the rounding of the steps.
        const float f = k == LT_ROWS - 1 ? fMax : fMin + k * (fMax - fMin) / 63;
        ScaledRow(LtCoder[k], f);
        ProcessBar_Show(k);
    }
}

void Build_SootCoder(float lightest, float darkest) {
    ProcessBar_Start("Build Soot Coder: ", SOOT_ROWS);
    for (int r = 0; r < SOOT_ROWS; r++) {
        if (r == 0) {
            for (int c = 0; c < 256; c++) {
                SootCoder[0][c] = uint8_t(c);
            }
        } else {
            // Row 31 gets exactly darkest, but row 1 stops a step short of lightest: with 1 and 0
            // it gets 30/31, about 0.97. Row 0 is the unchanged colour.
            const int k = 31 - r;
            const float f = k * (lightest - darkest) / 31 + darkest;
            ScaledRow(SootCoder[r], f);
        }
        ProcessBar_Show(r);
    }
}

void Build_GuroCoderFast() {
    ProcessBar_Start("Build G-Coder Fast: ", 256);
    const Palette& P = CoderPalette;
    for (int i = 0; i < 256; i++) {
        for (int j = i; j < 256; j++) {
            const uint8_t c1 = uint8_t(Nearest(Mix(P[i], P[j], 0.4)));
            const uint8_t c2 = uint8_t(Nearest(Mix(P[i], P[j], 0.6)));
            // The two middle steps are final here; the outer ones hold the plain end colours until
            // refined. The mirrored entry is the same ramp reversed, so only pairs with j >= i are
            // searched.
            GCoder[i][j] = {uint8_t(j), c1, c2, uint8_t(i)};
            GCoder[j][i] = {uint8_t(i), c2, c1, uint8_t(j)};
        }
        ProcessBar_Show(i);
    }
    GCoderPending = 1;
    GCoderNextRow = 0;
}

// Replaces the outer steps of one row and its mirrored column, so the table stays usable between
// calls. Rows 0..255 take 256 calls, and the next call clears GCoderPending. The diagonal is
// skipped, since a ramp between equal colours keeps its own index at both ends.
void Compute_GuroCoderStep_MorePrecisely() {
    if (GCoderNextRow >= 256) {
        GCoderPending = 0;
        return;
    }
    const Palette& P = CoderPalette;
    const int i = GCoderNextRow;
    for (int j = i + 1; j < 256; j++) {
        const uint8_t n = uint8_t(Nearest(Mix(P[i], P[j], 0.2)));
        const uint8_t o = uint8_t(Nearest(Mix(P[i], P[j], 0.8)));
        GCoder[i][j][0] = n;
        GCoder[i][j][3] = o;
        GCoder[j][i][0] = o;
        GCoder[j][i][3] = n;
    }
    GCoderNextRow = i + 1;
}

void Compute_FogRanges(int& first, int& last, float start, float end, float power) {
    if (power < 0.01f || power > 10.0f) {
        InternalERROR("r: Fog power");
    }
    if (start >= 1) {
        // An empty range, first above last: the fog begins beyond the farthest depth.
        first = DEPTH_STEPS;
        last = DEPTH_STEPS - 1;
        return;
    }
    if (start <= 0) {
        start = 0;
    }
    if (end >= 1 || end <= 0) {
        end = 1;
    }
    if (end - start <= 0) {
        InternalERROR("Fog dist");
    }
    first = 0;
    last = DEPTH_STEPS - 1;
    // The added 1 keeps the farthest step's fraction below 1.
    const double far = double(DepthStep[DEPTH_STEPS - 1]) + 1;
    for (int i = 0; i < DEPTH_STEPS; i++) {
        const double d = DepthStep[i] / far;
        if (d <= start) {
            first = i + 1;
        } else if (d < end) {
            // Fog under 0.5% counts as none and over 99.5% as full. With start 0.2, end 0.6 and
            // power 1, fractions up to about 0.202 push first onward, and the first one from about
            // 0.598 fixes last.
            const double q = std::pow((d - double(start)) / (double(end) - double(start)), double(power));
            if (q <= 0.005) {
                first = i + 1;
            } else if (q >= 0.995 && last == DEPTH_STEPS - 1) {
                last = i - 1;
            }
        } else if (last == DEPTH_STEPS - 1) {
            last = i - 1;
        }
    }
    // Last becomes -1 when step 0 is already fully fogged.
    if (last < 0) {
        InternalERROR("Too havy fog");
    }
}

void BuildConvertPalette(const Palette& target, const Palette& source, int n) {
    n = std::clamp(n, 0, 256);
    // Index 0 maps to itself and is left out of the search on both sides. Entries from n upward
    // keep what an earlier call put there.
    ConvertPal[0] = 0;
    if (n > 1) {
        BuildConvertPalette(target.data() + 1, 255, source.data() + 1, n - 1, 1, ConvertPal.data() + 1);
    }
}

void GetConvertPalette(uint8_t* dst, int n) {
    std::copy_n(ConvertPal.begin(), std::clamp(n, 0, 256), dst);
}

KUV_UNTRACED void ConvertColors(uint8_t* pixels, int n) {
    // Eight pixels a step, in words: a mission's land colours are a million of them.
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t in = 0;
        std::memcpy(&in, pixels + i, sizeof in);
        // Each byte returns to the bit position it came from, so the result does not depend on the
        // machine's byte order.
        const auto at = [&](int b) { return uint64_t(ConvertPal[(in >> b) & 0xFF]) << b; };
        const uint64_t out = at(0) | at(8) | at(16) | at(24) | at(32) | at(40) | at(48) | at(56);
        std::memcpy(pixels + i, &out, sizeof out);
    }
    for (; i < n; i++) {
        pixels[i] = ConvertPal[pixels[i]];
    }
}
