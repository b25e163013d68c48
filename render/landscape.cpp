// The landscape pass: the four nested grids of the relief around the eye, their ground and detail
// textures, the dynamic light spots, the objects, the water surface with the clouds' reflection and
// the sun's glitter.
#include "render/landscape.h"

#include "common/eyespace.h"
#include "render/frame.h"
#include "render/picsettings.h"
#include "world/core/land.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

// Draws the land from the coarsest grid to the finest, then the objects, then the blended water.
// KUV2_Relief drives the pass: for each level KUV2_FillGrid overwrites the one shared KUV2_Grid,
// and the base, light and detail passes read it before the next level replaces it. What the water
// needs later is therefore copied aside: the corners of level 0 and the vertices of level 2.
// Positions are relative to the eye, while cells and texture coordinates follow an eye snapped to
// 8 units.
LandGrid KUV2_Grid;
int KUV2_LandBuilt = 0;
int32_t KUV2_BaseQuads[GRID_LEVELS] = {};

// Two cells make one renderer unit, so cellStep is twice unitStep, and texStep is cellStep / 64,
// the share of a ground block that one quad covers (16 / 64 = 0.25). Keep the three in step when
// changing a level.
const std::array<GridLevel, GRID_LEVELS> KUV2_Levels = {{
    {.cellStep = 16, .unitStep = 8, .quads = 31, .hole = true, .texStep = 0.25f},
    {.cellStep = 8, .unitStep = 4, .quads = 30, .hole = true, .texStep = 0.125f},
    {.cellStep = 4, .unitStep = 2, .quads = 30, .hole = true, .texStep = 0.0625f},
    {.cellStep = 2, .unitStep = 1, .quads = 30, .hole = false, .texStep = 0.03125f},
}};

namespace {

// Quads 8 to 22 are exactly what the next finer level covers. On level 0 they run from -128 + 8 x
// 8 = -64 to -128 + 23 x 8 = 56, and level 1 starts at -64 and ends at -64 + 30 x 4 = 56.
constexpr int kHoleFirst = 8, kHoleLast = 22;
constexpr float kHeightUnit = 0.12f; // renderer units of one height code

// Level 2 kept aside for the overlay under water, and the four corners of level 0 for the water.
struct SavedLevel {
    std::array<std::array<float, 3>, GRID_VERTICES> pos{};
    std::array<std::array<float, 2>, GRID_VERTICES> tex{};
    std::array<uint8_t, GRID_VERTICES> vis{};
    float detailStep = 0;
};
SavedLevel g_level2;
// Taken from level 0 in order around the square; the water uses only their horizontal coordinates
// and puts in its own height.
std::array<std::array<float, 3>, 4> g_corners{};
// The level last filled, from which Draw4X takes its texture step.
int g_level = 0;
// Strength of the second detail layer, worked out in DetailLayers before DetailRow multiplies by
// it.
float g_heightFactor = 0;

int At(int column, int row) {
    return row * GRID_SIDE + column;
}

bool InHole(int level, int column, int row) {
    return KUV2_Levels[size_t(level)].hole && column >= kHoleFirst && column <= kHoleLast &&
           row >= kHoleFirst && row <= kHoleLast;
}

void Vertex(int v, float u, float t) {
    const std::array<float, 3>& p = KUV2_Grid.pos[size_t(v)];
    glTexCoord2f(u, t);
    glVertex3f(p[0], p[1], p[2]);
}

// The quad (column, row) with texture coordinates from its first vertex's base (scaled and
// shifted) and a step for the far corners.
void QuadAt(int c, int r, float scale, float shift, float step) {
    const std::array<float, 2>& b = KUV2_Grid.tex[size_t(At(c, r))];
    // The far corners add a step instead of reading their own vertices, because stored coordinates
    // wrap at a block edge: on level 0 a quad starting at 0.75 must end at 1, but the next vertex
    // holds 0.
    const float u = b[0] * scale + shift, v = b[1] * scale + shift;
    Vertex(At(c, r), u, v);
    Vertex(At(c + 1, r), u + step, v);
    Vertex(At(c + 1, r + 1), u + step, v + step);
    Vertex(At(c, r + 1), u, v + step);
}

// Binds a texture between primitives only when the next quad needs another one.
struct Binder {
    TexID bound = 0;
    bool open = false;
    void Need(TexID tex) {
        if (open && tex == bound) {
            return;
        }
        // A texture cannot be bound between glBegin and glEnd, so the running batch is ended
        // first. Whoever uses a Binder must call Close after the last quad.
        Close();
        glBindTexture(GL_TEXTURE_2D, tex);
        glBegin(GL_QUADS);
        bound = tex;
        open = true;
    }
    void Close() {
        if (open) {
            glEnd();
            open = false;
        }
    }
};

void RebuildChangedBlocks() {
    int rebuilt = 0;
    // At most four blocks are rebuilt a frame, which bounds the cost of a large change. The scan
    // resumes after the block where it last stopped, so marks at the start of the array cannot
    // starve the later ones.
    for (int n = 0; n < GROUND_BLOCKS * GROUND_BLOCKS && rebuilt < 4; n++) {
        GroundScanPos = (GroundScanPos + 1) % (GROUND_BLOCKS * GROUND_BLOCKS);
        int32_t& mark = GroundChanged[size_t(GroundScanPos)];
        if (mark) {
            // Block 35, for example, is column 3 of row 2.
            KUV2_UpdateQuad(GroundScanPos % GROUND_BLOCKS, GroundScanPos / GROUND_BLOCKS);
            mark = 0;
            rebuilt++;
        }
    }
}

void AdvanceClouds() {
    const float t = KUV2_Frame.frameTime;
    KUV2_CloudScroll[0] += t * 0.02f;
    KUV2_CloudScroll[1] += t * 0.01f;
    for (float& o : KUV2_CloudScroll) {
        if (o > 1) {
            // A whole unit is one repeat of the texture, so dropping it keeps the offset small
            // without a visible jump.
            o -= 1;
        }
    }
}

void BasePass(int level) {
    const GridLevel& L = KUV2_Levels[size_t(level)];
    glDisable(GL_BLEND);
    glEnable(GL_FOG);
    glColor3f(1, 1, 1);
    Binder binder;
    KUV2_BaseQuads[level] = 0;
    for (int r = 0; r < L.quads; r++) {
        for (int c = 0; c < L.quads; c++) {
            if (InHole(level, c, r) || !KUV2_QuadVisible(c, r)) {
                continue;
            }
            binder.Need(KUV2_Grid.quadTex[size_t(At(c, r))]);
            // The scale and shift move the start of a block from 0 to 1/128, half a texel in, and
            // keep its far edge below 1: on level 0 a base of 0.75 becomes 0.746, and the step of
            // 0.25 takes it to 0.996.
            QuadAt(c, r, 63.0f / 64.0f, 1.0f / 128.0f, L.texStep);
            KUV2_BaseQuads[level]++;
        }
    }
    binder.Close();
}

void MarkMixed() {
    LandGrid& g = KUV2_Grid;
    // The last row and column start no quad, so they are left out and the reads of c + 1 and r + 1
    // stay inside the grid.
    for (int r = 0; r < GRID_SIDE - 1; r++) {
        for (int c = 0; c < GRID_SIDE - 1; c++) {
            const uint8_t a = g.cls[size_t(At(c, r))];
            g.mixed[size_t(At(c, r))] = a != g.cls[size_t(At(c + 1, r))] ||
                                        a != g.cls[size_t(At(c, r + 1))] ||
                                        a != g.cls[size_t(At(c + 1, r + 1))];
        }
    }
}

// One quad of a detail layer with a colour per corner: full detail towards the corners whose class
// uses the bound texture, none (black, alpha 1) at the others.
void MixedQuad(int c, int r, int set, float k, float scale, float step) {
    const LandGrid& g = KUV2_Grid;
    const int corners[4] = {At(c, r), At(c + 1, r), At(c, r + 1), At(c + 1, r + 1)};
    TexID seen[4] = {};
    int seenCount = 0;
    for (int v : corners) {
        const int cls = g.cls[size_t(v)];
        const TexID tex = DetailTex[size_t(set * 4 + cls)];
        // Textures are compared, not classes, so two classes sharing one texture get a single pass
        // and the detail is not applied twice.
        if (std::find(seen, seen + seenCount, tex) != seen + seenCount) {
            continue;
        }
        seen[seenCount++] = tex;
        // The caller must have a primitive open: it is ended here to change the texture, and the
        // one begun below is left open on return.
        glEnd();
        glBindTexture(GL_TEXTURE_2D, tex);
        glBegin(GL_QUADS);
        const std::array<float, 2>& b = g.tex[size_t(At(c, r))];
        const float u = b[0] * scale, t = b[1] * scale;
        // GL_QUADS needs the corners in order around the quad, unlike the row order used above to
        // collect the textures.
        const int order[4] = {At(c, r), At(c + 1, r), At(c + 1, r + 1), At(c, r + 1)};
        const float uv[4][2] = {{u, t}, {u + step, t}, {u + step, t + step}, {u, t + step}};
        for (int i = 0; i < 4; i++) {
            const int corner = order[i];
            const int cornerClass = g.cls[size_t(corner)];
            if (DetailTex[size_t(set * 4 + cornerClass)] == tex) {
                glColor4f(k, k, k, 1 + k * DetailOffset[size_t(set * 4 + cornerClass)]);
            } else {
                glColor4f(0, 0, 0, 1);
            }
            Vertex(corner, uv[i][0], uv[i][1]);
        }
    }
}

// One row of quads of a detail layer (set 0: the first, 1: the second).
void DetailRow(int level, int r, int set, Binder& binder, int& boundClass) {
    const GridLevel& L = KUV2_Levels[size_t(level)];
    const float scale = set == 0 ? 8.0f : 32.0f;
    const float step = L.texStep * scale;
    for (int c = 0; c < L.quads; c++) {
        if (InHole(level, c, r) || !KUV2_QuadVisible(c, r)) {
            continue;
        }
        const std::array<float, 3>& p = KUV2_Grid.pos[size_t(At(c, r))];
        float k = set == 0 ? SurfKP(p[0], p[2]) : SurfKPa(p[0], p[2]);
        // A factor of 0 gives colour 0 and alpha 1, which leaves the frame as it is, so these
        // quads can be skipped.
        if ((set == 1 || level == 2) && k <= 0) {
            continue;
        }
        if (set == 1) {
            k *= g_heightFactor;
        }
        const int v = At(c, r);
        const int cls = KUV2_Grid.cls[size_t(v)];
        if (KUV2_Grid.mixed[size_t(v)]) {
            // MixedQuad begins with glEnd, so a primitive has to be open even when no quad of this
            // layer has been drawn yet.
            if (!binder.open) {
                glBegin(GL_QUADS);
                binder.open = true;
            }
            if (set == 0) {
                Draw4X(c, r);
            } else {
                MixedQuad(c, r, set, k, scale, step);
            }
            boundClass = -1; // the next quad binds again
            binder.bound = 0;
            continue;
        }
        if (cls != boundClass || !binder.open) {
            binder.Need(DetailTex[size_t(set * 4 + cls)]);
            boundClass = cls;
        }
        glColor4f(k, k, k, 1 + k * DetailOffset[size_t(set * 4 + cls)]);
        QuadAt(c, r, scale, 0, step);
    }
}

// F: how near the eye is to the ground of the finest level (1 on it, 0 from 7 units above).
float HeightFactor() {
    const FrameState& f = KUV2_Frame;
    float highest =
        float(LandCode(int(std::floor(2 * f.eyeX)), int(std::floor(2 * f.eyeY)))) * kHeightUnit - f.eyeZ;
    for (int v : {At(0, 0), At(GRID_SIDE - 1, 0), At(GRID_SIDE - 1, GRID_SIDE - 1), At(0, GRID_SIDE - 1)}) {
        highest = std::max(highest, KUV2_Grid.pos[size_t(v)][1]);
    }
    // Only the drop from the eye to the highest sampled ground counts: 3.5 units give 0.5, and
    // ground level with the eye or above it gives 1.
    return SurfKPa(0, highest < 0 ? -highest : 0);
}

void DetailLayers(int level) {
    const int detail = GraphicsCfg.LandscapeDetail;
    if (detail <= 0) {
        return;
    }
    MarkMixed();
    glEnable(GL_BLEND);
    // The frame colour is multiplied by texel x k + alpha. As alpha is 1 - k x mean, the factor is
    // 1 + k x (texel - mean), which keeps the average brightness: k 0.5, mean 0.4 and texel 0.6
    // give 0.3 + 0.8 = 1.1.
    glBlendFunc(GL_DST_COLOR, GL_SRC_ALPHA);
    glDisable(GL_FOG);
    // The order of the tests matters: HeightFactor reads the grid in hand, which must be level 3.
    // The limit of 0.1 drops the second layer from 6.3 units above the ground.
    const bool second = level == 3 && detail >= 3 && (g_heightFactor = HeightFactor()) > 0.1f;
    const GridLevel& L = KUV2_Levels[size_t(level)];
    Binder first, next;
    int firstClass = -1, nextClass = -1;
    for (int r = 0; r < L.quads; r++) {
        DetailRow(level, r, 0, first, firstClass);
        if (second) {
            // Both layers draw into the same GL state, so one batch must be closed before the
            // other opens its own. Resetting the class makes the next row bind its texture again.
            first.Close();
            firstClass = -1;
            DetailRow(level, r, 1, next, nextClass);
            next.Close();
            nextClass = -1;
        }
    }
    first.Close();
    glColor4f(1, 1, 1, 1);
}

void SaveLevel2() {
    g_level2.pos = KUV2_Grid.pos;
    g_level2.tex = KUV2_Grid.tex;
    g_level2.vis = KUV2_Grid.vis;
    g_level2.detailStep = KUV2_Levels[2].texStep * 8;
}

// The scrolling water over the visible quads of the grid in hand (outside the hole of level 2).
void UnderwaterOverlay(int level, float step) {
    const GridLevel& L = KUV2_Levels[size_t(level)];
    const float o = KUV2_CloudScroll[0];
    glBegin(GL_QUADS);
    for (int r = 0; r < L.quads; r++) {
        for (int c = 0; c < L.quads; c++) {
            if (InHole(level, c, r) || !KUV2_QuadVisible(c, r)) {
                continue;
            }
            const std::array<float, 3>& p = KUV2_Grid.pos[size_t(At(c, r))];
            glColor4f(1, 1, 1, SurfKP(p[0], p[2]) * 0.5f);
            // The step passed in must be texStep x 4 to match the scale of 4 here: 0.125 on level
            // 3 and 0.25 on level 2. The water texture is still bound from Water.
            QuadAt(c, r, 4, o, step);
        }
    }
    glEnd();
}

void WaterPlaneAt(float height, const float tex[4][2]) {
    float corners[4][3];
    for (int i = 0; i < 4; i++) {
        corners[i][0] = g_corners[size_t(i)][0];
        corners[i][1] = height;
        corners[i][2] = g_corners[size_t(i)][2];
    }
    DrawGGLQuad(tex, corners);
}

void Water() {
    const FrameState& f = KUV2_Frame;
    const float sx = KUV2_SnapEye(f.eyeX), sy = KUV2_SnapEye(f.eyeY);
    // One repeat spans 16 units, and the plane starts 128 units before the snapped eye, hence the
    // 8; its 31 x 8 = 248 units make 15.5 repeats. Using the snapped eye keeps the pattern fixed
    // to the land as the eye moves.
    const float s0 = sx / 16 - 8 + KUV2_CloudScroll[0];
    const float t0 = sy / 16 - 8 + KUV2_CloudScroll[0];
    const float tex[4][2] = {{s0, t0}, {s0 + 15.5f, t0}, {s0 + 15.5f, t0 + 15.5f}, {s0, t0 + 15.5f}};
    if (KUV2_UnderWater) {
        glEnable(GL_FOG);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1, 1, 1, 0.3f);
        glBindTexture(GL_TEXTURE_2D, WaterTex);
        WaterPlaneAt(KUV2_EyeDepth, tex);
        glDisable(GL_FOG);
        // Level 3 is still in the grid, so its overlay comes first; then level 2 is copied back
        // for its own. Only positions, texture coordinates and visibility are restored, which is
        // all the overlay reads.
        UnderwaterOverlay(3, KUV2_Levels[3].texStep * 8 * 0.5f);
        KUV2_Grid.pos = g_level2.pos;
        KUV2_Grid.tex = g_level2.tex;
        KUV2_Grid.vis = g_level2.vis;
        UnderwaterOverlay(2, g_level2.detailStep * 0.5f);
        glEnable(GL_FOG);
        return;
    }
    if (f.waterLevel <= 0) {
        return;
    }
    const float d = f.waterLevel - f.eyeZ;
    glEnable(GL_FOG);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 0.4f);
    glBindTexture(GL_TEXTURE_2D, WaterTex);
    WaterPlaneAt(d, tex);
    if (GraphicsCfg.Clouds && GraphicsCfg.Water) {
        // The reflection is added to the frame, so its fog must be black: distant parts then add
        // nothing instead of adding the sky colour. The halved range makes it fade out sooner, and
        // the normal fog is put back below.
        const GLfloat black[4] = {0, 0, 0, 0};
        glFogfv(GL_FOG_COLOR, black);
        glFogf(GL_FOG_START, KUV2_FogStart / 2);
        glFogf(GL_FOG_END, KUV2_FogEnd / 2);
        // With the eye at 10 and the water at 5, d is -5 and k is (5.2 + 10) / 5 / 64 = 0.0475
        // repeats per unit.
        const float k = ((6 - 0.08f * f.eyeZ) - 2 * d) / (-d) / 64;
        const float o = KUV2_CloudScroll[1];
        float sky[4][2];
        for (int i = 0; i < 4; i++) {
            sky[i][0] = g_corners[size_t(i)][0] * k + o;
            sky[i][1] = g_corners[size_t(i)][2] * k + o;
        }
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glBindTexture(GL_TEXTURE_2D, SkyTex);
        glColor4f(1, 1, 1, 0.34f);
        WaterPlaneAt(d, sky);
        const GLfloat colour[4] = {KUV2_SkyColor[0], KUV2_SkyColor[1], KUV2_SkyColor[2], 1};
        glFogfv(GL_FOG_COLOR, colour);
        glFogf(GL_FOG_START, KUV2_FogStart);
        glFogf(GL_FOG_END, KUV2_FogEnd);
    }
    SunShine(1);
}

} // namespace

// Rounds down, also below zero: 13.5 gives 8 and -3 gives -8. Eight units is the coarsest vertex
// spacing, so every level keeps its vertices on the same land cells while the eye moves within a
// step.
float KUV2_SnapEye(float eye) {
    return std::floor(eye / 8) * 8;
}

// For an eye at 100 on level 1 the snapped eye is 96, and the first cell is 192 - 128 = 64. The
// mask wraps origins that fall before the land's edge.
int KUV2_LevelOrigin(float eye, int level) {
    return (int(2 * KUV2_SnapEye(eye)) - (256 >> level)) & LAND_MASK;
}

const float* KUV2_GridPosition(int column, int row) {
    return KUV2_Grid.pos[size_t(At(column, row))].data();
}

bool KUV2_QuadVisible(int column, int row) {
    return KUV2_Grid.vis[size_t(At(column, row))] != 0;
}

float SurfKP(float x, float y) {
    const float ax = std::fabs(x), ay = std::fabs(y);
    // Estimates the distance without a square root as the longer side plus half the shorter. For
    // (16, 8) that is 20, giving 1 - 20 / 25.6 = 0.21875.
    const float d = std::max(ax, ay) + 0.5f * std::min(ax, ay);
    return d >= 25.6f ? 0.0f : 1.0f - d * 0.0390625f;
}

float SurfKPa(float x, float y) {
    const float ax = std::fabs(x), ay = std::fabs(y);
    const float d = std::max(ax, ay) + 0.5f * std::min(ax, ay);
    // The same estimate with a reach of 7 units: 3.5 gives 0.5.
    return d >= 7.0f ? 0.0f : 1.0f - d / 7.0f;
}

void KUV2_FillGrid(int level) {
    const FrameState& f = KUV2_Frame;
    const GridLevel& L = KUV2_Levels[size_t(level)];
    LandGrid& g = KUV2_Grid;
    g_level = level;
    const int ox = KUV2_LevelOrigin(f.eyeX, level);
    const int oy = KUV2_LevelOrigin(f.eyeY, level);
    g.originCellX = ox;
    g.originCellY = oy;
    // Must use the same snapped eye as the origin cell, or heights would slide against their
    // positions. An eye at 13.5 on level 1 starts the grid at 8 - 13.5 - 64 = -69.5.
    const float px = KUV2_SnapEye(f.eyeX) - f.eyeX - float(128 >> level);
    const float py = KUV2_SnapEye(f.eyeY) - f.eyeY - float(128 >> level);
    for (int r = 0; r < GRID_SIDE; r++) {
        // Only the cell wraps, not the position, so the land repeats past its edges.
        const int cy = (oy + r * L.cellStep) & LAND_MASK;
        for (int c = 0; c < GRID_SIDE; c++) {
            const int cx = (ox + c * L.cellStep) & LAND_MASK;
            const size_t v = size_t(At(c, r));
            g.pos[v] = {px + float(c) * L.unitStep, float(LandCode(cx, cy)) * kHeightUnit - f.eyeZ,
                        py + float(r) * L.unitStep};
            g.tex[v] = {float(cx & 63) / 64.0f, float(cy & 63) / 64.0f};
            // Cell (130, 70) lies in block (2, 1), index 18, at texture coordinates 2/64 and 6/64.
            g.quadTex[v] = GroundBlockTex[size_t((cy >> 6) * GROUND_BLOCKS + (cx >> 6))];
            // Detail layers are drawn from level 2 on, so the coarser levels need no class.
            g.cls[v] = level >= 2 ? GroundClass[LandCellColor(cx, cy)] : 0;
        }
    }
    // Level 0 has no coarser neighbour to join. Needle changes heights, so it has to run before
    // Clip tests them.
    if (level > 0) {
        Needle(0.05f);
    }
    Clip();
}

void Clip() {
    const std::array<float, 16>& m = FrameViewMatrix;
    LandGrid& g = KUV2_Grid;
    for (int v = 0; v < GRID_VERTICES; v++) {
        const std::array<float, 3>& p = g.pos[size_t(v)];
        // Sideways offset and depth in view space; the matrix's translation is left out because
        // positions are already relative to the eye.
        const float e = m[0] * p[0] + m[4] * p[1] + m[8] * p[2];
        const float d = -(m[2] * p[0] + m[6] * p[1] + m[10] * p[2]);
        // Keeps a 90-degree wedge up to 128 units deep: at depth 50 an offset of 40 passes and 60
        // does not. Height on the screen is not tested.
        g.vis[size_t(v)] = d >= 0 && d <= 128 && std::fabs(e) <= d;
    }
    // A quad is judged by its first vertex alone, so the visible area is widened by two vertices
    // to keep quads that only partly enter the wedge.
    for (int round = 0; round < 2; round++) {
        // Reading from a copy limits each round to one step; otherwise a vertex just marked would
        // spread on along the scan.
        const std::array<uint8_t, GRID_VERTICES> before = g.vis;
        for (int r = 1; r < GRID_SIDE - 1; r++) {
            for (int c = 1; c < GRID_SIDE - 1; c++) {
                if (!before[size_t(At(c, r))]) {
                    continue;
                }
                for (int dr = -1; dr <= 1; dr++) {
                    for (int dc = -1; dc <= 1; dc++) {
                        g.vis[size_t(At(c + dc, r + dr))] = 1;
                    }
                }
            }
        }
    }
}

void Needle(float lift) {
    constexpr int last = GRID_SIDE - 2; // 31 x 31 vertices are used: 0..30
    LandGrid& g = KUV2_Grid;
    auto h = [&](int c, int r) -> float& { return g.pos[size_t(At(c, r))][1]; };
    // The coarser level has vertices only at the even places, so the odd ones are set to the
    // midpoint of its straight edge, which closes the cracks between levels.
    for (int i = 1; i < last; i += 2) {
        h(i, 0) = (h(i - 1, 0) + h(i + 1, 0)) * 0.5f + lift;
        h(i, last) = (h(i - 1, last) + h(i + 1, last)) * 0.5f + lift;
        h(0, i) = (h(0, i - 1) + h(0, i + 1)) * 0.5f + lift;
        h(last, i) = (h(last, i - 1) + h(last, i + 1)) * 0.5f + lift;
    }
    // The even vertices rise only after the averages are taken, or the lift would count twice at
    // the odd ones. Heights 1 and 2 give 1.55 between them, then become 1.05 and 2.05.
    for (int i = 0; i <= last; i += 2) {
        h(i, 0) += lift;
        h(i, last) += lift;
        h(0, i) += lift;
        h(last, i) += lift;
    }
}

void Draw4X(int column, int row) {
    const std::array<float, 3>& p = KUV2_Grid.pos[size_t(At(column, row))];
    MixedQuad(column, row, 0, SurfKP(p[0], p[2]), 8, KUV2_Levels[size_t(g_level)].texStep * 8);
}

void DrawGGLQuad(const float tex[4][2], const float corners[4][3]) {
    float qt[4][2], qp[4][3];
    for (int i = 0; i < 4; i++) {
        // The opposite corner, so the corners must come in order around the quad. Each inner
        // corner moves 30 percent of the way there: between 0 and 10 the inner ones lie at 3 and
        // 7.
        const int o = (i + 2) % 4;
        for (int a = 0; a < 2; a++) {
            qt[i][a] = 0.7f * tex[i][a] + 0.3f * tex[o][a];
        }
        for (int a = 0; a < 3; a++) {
            qp[i][a] = 0.7f * corners[i][a] + 0.3f * corners[o][a];
        }
    }
    glBegin(GL_QUAD_STRIP);
    // Corner 0 is sent again at the end to close the ring around the inner quad.
    for (int n = 0; n <= 4; n++) {
        const int i = n % 4;
        glTexCoord2f(tex[i][0], tex[i][1]);
        glVertex3f(corners[i][0], corners[i][1], corners[i][2]);
        glTexCoord2f(qt[i][0], qt[i][1]);
        glVertex3f(qp[i][0], qp[i][1], qp[i][2]);
    }
    glEnd();
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; i++) {
        glTexCoord2f(qt[i][0], qt[i][1]);
        glVertex3f(qp[i][0], qp[i][1], qp[i][2]);
    }
    glEnd();
}

void KUV2_Relief() {
    if (!KUV2_LandBuilt) {
        KUV2_DrawObjects();
        return;
    }
    RebuildChangedBlocks();
    AdvanceClouds();
    for (int level = 0; level < GRID_LEVELS; level++) {
        KUV2_FillGrid(level);
        if (level == 0) {
            // along x first, as the water's texture runs
            const int corners[4] = {At(0, 0), At(GRID_SIDE - 1, 0), At(GRID_SIDE - 1, GRID_SIDE - 1),
                                    At(0, GRID_SIDE - 1)};
            for (int i = 0; i < 4; i++) {
                g_corners[size_t(i)] = KUV2_Grid.pos[size_t(corners[i])];
            }
        }
        // The base colour must be in the frame first, since the detail layers multiply what is
        // already there.
        BasePass(level);
        DrawLights(level);
        if (level >= 2) {
            DetailLayers(level);
        }
        if (level == 2) {
            // The next round fills the grid with level 3, so this is the last chance to keep level
            // 2.
            SaveLevel2();
        }
    }
    KUV2_DrawObjects();
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    // Drawn after the land and the objects because it blends over whatever already lies beneath
    // the surface.
    Water();
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
}
