// Dynamic lights and shadows: the per-frame lists of flashes and shadows, their fading with the
// fog, their spots on the quads of each landscape level and the drawing of those spots.
#include "render/dynlight.h"

#include "common/geometry.h"
#include "render/frame.h"
#include "render/landscape.h"
#include "render/picsettings.h"
#include "render/sky.h"
#include "render/sun.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>

// Collects the frame's flashes and shadows and turns them into textured spots on the landscape's
// quads. KUV2_ResetLight must run first in a frame, once eye and fog are set, since the adding
// routines measure from its origin and fade by its fog range. DrawLights then rebuilds the spot
// list for each level it is given, so spots last for one level while the lights last for the
// frame.
DynLights KUV2_Lights;

// Texture span of a 16-cell quad, indexed by the light's radius in eighths of a cell: a radius of
// 16 cells is index 128 and gives 1, the whole texture on one quad. Entry 0 stands apart to avoid
// dividing by zero.
const std::array<float, TUV_SIZE> TUV = [] {
    std::array<float, TUV_SIZE> t{};
    t[0] = 1024.0f;
    for (int i = 1; i < TUV_SIZE; i++) {
        t[size_t(i)] = 128.0f / float(i);
    }
    return t;
}();

namespace {

// Fifteen quads a side, as wide as the thirty quads of the next finer level, whose quads are half
// the size.
constexpr int kHoleFirst = 8, kHoleLast = 22;

// The fade of a record with the fog: 1 nearer than the fog start, below 0 (dropped) at the fog end.
float Fade(int32_t x, int32_t y) {
    const int a = std::abs(x) >> 16;
    const int b = std::abs(y) >> 16;
    // Approximates the distance without a square root, as the longer side plus half the shorter,
    // then halves cells into the fog's units. Offsets of 30 and 40 cells give 27.5, where the
    // exact value is 25.
    const float d = (float(std::max(a, b)) + 0.5f * float(std::min(a, b))) * 0.5f;
    if (d < KUV2_FogStart) {
        return 1.0f;
    }
    if (d >= KUV2_FogEnd) {
        return -1.0f;
    }
    // Reached just between fog start and end, so the range is above zero as long as the fog has
    // not changed since KUV2_ResetLight.
    return (KUV2_FogEnd - d) / KUV2_Lights.fogRange;
}

// Subtracts as unsigned, so that a difference beyond 32 bits wraps instead of overflowing. The
// callers fill in the strength after fading.
DynLight Relative(int32_t x, int32_t y, int32_t radius) {
    return DynLight{.x = Wrap26(int32_t(uint32_t(x) - uint32_t(KUV2_Lights.originX))),
                    .y = Wrap26(int32_t(uint32_t(y) - uint32_t(KUV2_Lights.originY))),
                    .radius = radius,
                    .strength = 0};
}

struct LevelCells {
    int cells; // cells per quad
    int shift; // of a 16.16 distance into quads
};
// The shift is 16 fraction bits plus the power of two of the cells: 16 cells give 20.
constexpr LevelCells kLevels[4] = {{16, 20}, {8, 19}, {4, 18}, {2, 17}};

// Appends one spot for each visible quad the light touches. The light's radius is in effect its
// full width, so half of it, plus a margin of one cell, reaches each way. Sums are 64-bit so that
// they cannot overflow near the ends of the range.
void AddSpots(int level, const DynLight& l, int kind, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1) {
    const int64_t half = int64_t(l.radius) / 2 + 65536;
    if (l.x + half < X0 || l.x - half > X1 || l.y + half < Y0 || l.y - half > Y1) {
        return;
    }
    const LevelCells lc = kLevels[level];
    const float t = TUV[size_t(std::min(l.radius >> 13, TUV_SIZE - 1))] * float(lc.cells) / 16.0f;
    const int64_t xr = int64_t(l.x) - X0;
    const int64_t yr = int64_t(l.y) - Y0;
    const int64_t c0 = (xr - half) >> lc.shift, c1 = (xr + half) >> lc.shift;
    const int64_t r0 = (yr - half) >> lc.shift, r1 = (yr + half) >> lc.shift;
    const float quad = float(lc.cells) * 65536.0f;
    // Places texture coordinate 0.5 at the light's centre. At level 0, a light 40 cells from X0
    // with radius 32 has t 0.5 and touches quads 1 to 3; u0 is -0.25, so quad 2 runs from 0.25 to
    // 0.75 with the centre in its middle.
    const float u0 = 0.5f - (float(xr) / quad - float(c0)) * t;
    const float v0 = 0.5f - (float(yr) / quad - float(r0)) * t;
    DynLights& d = KUV2_Lights;
    // only quads 0..29 take spots
    for (int r = int(std::max<int64_t>(r0, 0)); r <= std::min<int64_t>(r1, 29); r++) {
        for (int c = int(std::max<int64_t>(c0, 0)); c <= std::min<int64_t>(c1, 29); c++) {
            if (d.spotCount >= SPOTS_MAX || !KUV2_QuadVisible(c, r)) {
                continue;
            }
            // The three coarser levels leave their middle to the finer ones; blending a spot on
            // both would apply it twice.
            if (level < 3 && c >= kHoleFirst && c <= kHoleLast && r >= kHoleFirst && r <= kHoleLast) {
                continue;
            }
            const float u = u0 + float(c - c0) * t;
            const float v = v0 + float(r - r0) * t;
            d.spots[size_t(d.spotCount++)] = LightSpot{.left = u,
                                                       .top = v,
                                                       .right = u + t,
                                                       .bottom = v + t,
                                                       .strength = l.strength,
                                                       .kind = kind,
                                                       .column = c,
                                                       .row = r};
        }
    }
}

void DrawSpots(int kind) {
    const DynLights& d = KUV2_Lights;
    for (int i = 0; i < d.spotCount; i++) {
        const LightSpot& s = d.spots[size_t(i)];
        if (s.kind != kind) {
            continue;
        }
        const float k = s.strength;
        if (kind == SPOT_FLASH) {
            // Green falls faster than red, so weak flashes look redder: strength 1 gives 1, 0.7,
            // 0.2 and strength 0.5 gives 0.5, 0.225, 0.1.
            glColor3f(k, (0.5f * k + 0.2f) * k, 0.2f * k);
        } else {
            glColor3f(k, k, k);
        }
        const float uv[4][2] = {{s.left, s.top}, {s.right, s.top}, {s.right, s.bottom}, {s.left, s.bottom}};
        // Corners are stored row first but KUV2_GridPosition takes the column first, hence the
        // swapped indices below. Their order must match that of the texture coordinates.
        const int corner[4][2] = {
            {s.row, s.column}, {s.row, s.column + 1}, {s.row + 1, s.column + 1}, {s.row + 1, s.column}};
        glBegin(GL_QUADS);
        for (int i2 = 0; i2 < 4; i2++) {
            glTexCoord2f(uv[i2][0], uv[i2][1]);
            const float* p = KUV2_GridPosition(corner[i2][1], corner[i2][0]);
            glVertex3f(p[0], p[1], p[2]);
        }
        glEnd();
    }
}

} // namespace

void KUV2_ResetLight() {
    DynLights& d = KUV2_Lights;
    // Doubling turns the frame's units into cells, kept with 16 fraction bits like the lights'
    // positions.
    d.originX = int32_t(KUV2_Frame.eyeX * 2 * 65536);
    d.originY = int32_t(KUV2_Frame.eyeY * 2 * 65536);
    d.fogRange = KUV2_FogEnd - KUV2_FogStart;
    d.flashCount = 0;
    d.shadowCount = 0;
}

void KUV2_AddFlash(int32_t x, int32_t y, int32_t radius, int32_t intensity) {
    DynLights& d = KUV2_Lights;
    if (d.flashCount >= LIGHTS_MAX) {
        return;
    }
    DynLight l = Relative(x, y, radius);
    const float f = Fade(l.x, l.y);
    // An intensity of 63 in 16.16 gives strength 1 before the fog.
    l.strength = float(intensity) / 65536.0f * (1.0f / 63.0f) * f;
    if (f < 0 || l.strength < 0.02f) {
        return;
    }
    // Beyond 20 flashes the list is thinned: a new one within half its radius of the last one
    // added takes no slot. The larger of the two stays, and their strengths are not added up.
    if (d.flashCount > 20) {
        DynLight& last = d.flashes[size_t(d.flashCount - 1)];
        const int32_t near = radius / 2;
        if (std::abs(l.x - last.x) <= near && std::abs(l.y - last.y) <= near) {
            if (radius > last.radius) {
                last = l;
            }
            return;
        }
    }
    d.flashes[size_t(d.flashCount++)] = l;
}

void KUV2_AddShadow(int32_t x, int32_t y, int32_t radius) {
    DynLights& d = KUV2_Lights;
    if (d.shadowCount >= LIGHTS_MAX) {
        return;
    }
    DynLight l = Relative(x, y, radius);
    const float f = Fade(l.x, l.y);
    // Shadows have one fixed strength, so they drop out once the fog leaves less than about a
    // fifteenth of it.
    l.strength = 0.3f * f;
    if (f < 0 || l.strength < 0.02f) {
        return;
    }
    d.shadows[size_t(d.shadowCount++)] = l;
}

void KUV2_MakeLightTable(int level, float x0, float y0, float x1, float y1) {
    DynLights& d = KUV2_Lights;
    // Cleared before the tests, so with the setting off or a level out of range DrawSpots finds
    // nothing to draw.
    d.spotCount = 0;
    if (!GraphicsCfg.LightAndShadows || level < 0 || level > 3) {
        return;
    }
    const int32_t X0 = int32_t(x0 * 2 * 65536), Y0 = int32_t(y0 * 2 * 65536);
    const int32_t X1 = int32_t(x1 * 2 * 65536), Y1 = int32_t(y1 * 2 * 65536);
    // Shadows go first, so when the spot list fills up it is flashes that are lost.
    for (int i = 0; i < d.shadowCount; i++) {
        AddSpots(level, d.shadows[size_t(i)], SPOT_SHADOW, X0, Y0, X1, Y1);
    }
    for (int i = 0; i < d.flashCount; i++) {
        AddSpots(level, d.flashes[size_t(i)], SPOT_FLASH, X0, Y0, X1, Y1);
    }
}

void DrawLights(int level) {
    const float* first = KUV2_GridPosition(0, 0);
    const float* last = KUV2_GridPosition(31, 31);
    KUV2_MakeLightTable(level, first[0], first[2], last[0], last[2]);
    glEnable(GL_BLEND);
    // The strengths already carry the fade with the fog, and fogging the spots would mix the fog's
    // colour into the light added.
    glDisable(GL_FOG);
    glBlendFunc(GL_ONE, GL_ONE);
    glBindTexture(GL_TEXTURE_2D, LightSpotTex);
    DrawSpots(SPOT_FLASH);
    // Flashes were added to the frame; shadows scale down what is there, the flashes' light
    // included, which is why they come second. Blending stays on and fog off on return, so later
    // drawing must set the states it needs.
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    glBindTexture(GL_TEXTURE_2D, ShadowSpotTex);
    DrawSpots(SPOT_SHADOW);
    glColor3f(1, 1, 1);
}
