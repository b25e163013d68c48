// Rain and snow (the droppings layer): the Droppings object sets the layer up and hands it to the
// frame; each frame one translucent cut per depth row draws the particles the view's line at that
// depth crosses, falling streaks of rain or small flakes of snow.
#include "world/shots/rain.h"

#include "base/error.h"
#include "base/files.h"
#include "base/timerwin.h"
#include "common/angles.h"
#include "common/depthstep.h"
#include "common/random.h"
#include "world/core/camera.h"
#include "world/core/drawlist.h"
#include "world/core/environ.h"
#include "world/core/land.h"
#include "world/core/targeting.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr int kLayerLimit = 695;
constexpr int kLayerStep = 256;
constexpr std::array<uint32_t, 2> kFallSpeed = {98304, 6553}; // rain 1.5, snow 0.1 (16.16)
constexpr int kFlakeSide = 8;

RainState g_rain;
RainViewFn g_viewSource;
RainPrepareFn g_prepareHook;
RainSplashFn g_splashHook;
std::array<uint8_t, FLAKE_TABLE_SIZE> g_flakes;
bool g_flakesSet;

// The cut being drawn and its view.
struct CutContext {
    const RainView* view;
    int d;
    int L;
    int w;
    const uint8_t* depthRow;
    const uint8_t* blendRow;
};

int32_t StreakHeight(int32_t ppu) {
    const int64_t code128 = int64_t(128) * HEIGHT_CODE_STEP;
    return int32_t((((code128 * ppu) >> 16) + 2) >> 2);
}

void ComputeStreaks(const RainView* view) {
    for (int d = 0; d < RAIN_ROWS; d++) {
        g_rain.streak[d] =
            view != nullptr && view->pixPerUnit != nullptr ? StreakHeight(view->pixPerUnit[d]) : 0;
    }
}

bool CurrentView(RainView& v) {
    v = RainView{};
    return g_viewSource != nullptr && g_viewSource(&v) && v.width > 0 && v.height > 0 && v.rows != nullptr &&
           v.pixPerUnit != nullptr;
}

void Colour(const CutContext& c, uint8_t* pixel, const uint8_t* blendRow) {
    if (c.d < pixel[1]) {
        pixel[0] = c.depthRow[blendRow[pixel[0]]];
    }
}

void DrawParticle_Rain(const CutContext& c, int q, int y) {
    int k = c.L;
    if (y < 0) {
        k += y;
        y = 0;
    }
    if (y + k > c.view->height) {
        k = c.view->height - y;
    }
    for (int i = 0; i < k; i++) {
        Colour(c, c.view->rows[y + i] + 2 * q, c.blendRow);
    }
}

void DrawParticle_Snow(const CutContext& c, int q, int y, int shape) {
    if (c.w <= 4 || c.L <= 4) {
        return;
    }
    // Views larger than 800 x 600 make flakes the table has no blocks for: the largest block serves.
    const int fw = std::min(c.w / 4, kFlakeSide);
    const int fh = std::min(c.L / 4, kFlakeSide);
    const int x0 = q - fw / 2;
    const int y0 = y - fh / 2;
    if (x0 < 0 || y0 < 0 || fw + fh < 2 || x0 + fw > c.view->width || y0 + fh > c.view->height) {
        return;
    }
    const uint8_t* block = g_flakes.data() + shape * 4096 + (fh - 1) * 512 + (fw - 1) * 64;
    for (int i = 0; i < fh; i++) {
        uint8_t* row = c.view->rows[y0 + i] + 2 * x0;
        for (int j = 0; j < fw; j++) {
            const uint8_t* blend = c.view->trspCoder + size_t(block[i * 8 + j]) * 256;
            Colour(c, row + 2 * j, blend);
        }
    }
}

// The particles the view's line at depth row d crosses: per view column where the line enters a
// cell that holds one, the column in the high 16 bits and the particle's value in the low byte.
void CollectParticles(const RainView& v, int d, std::vector<uint32_t>& out) {
    out.clear();
    const int a1 = (v.hAngle / 2 + v.camHeading) & ANGLE_MASK;
    const int a2 = (v.camHeading - 1024) & ANGLE_MASK;
    const int64_t P = v.alongEdge[d];
    const int64_t Q = v.across[d];
    const int64_t W = int64_t(v.width) << 16;
    int64_t x = 2 * (int64_t(v.camX) + ((P * Cos(a1)) >> 16));
    int64_t y = 2 * (int64_t(v.camY) + ((P * Sin(a1)) >> 16));
    const int64_t sx = 2 * ((Q * Cos(a2)) / W);
    const int64_t sy = 2 * ((Q * Sin(a2)) / W);
    x -= sx;
    y -= sy;
    int previous = -1;
    for (int q = 0; q < v.width; q++) {
        x += sx;
        y += sy;
        const int cell = int(((y >> 16) & 63) * 64 + ((x >> 16) & 63));
        if (cell != previous && g_rain.map[cell] != 0) {
            out.push_back(uint32_t(q) << 16 | g_rain.map[cell]);
        }
        previous = cell;
    }
}

// The top row of a drop's streak in a layer D of the cut, for a fall offset.
int64_t DropRow(int64_t A, int64_t E, int value, int D, uint32_t fall) {
    const int64_t phase = (uint32_t(value) * 32 - fall) & 8191;
    return (A - (phase + int64_t(D) * 32) * E) >> 14;
}

// The end depth of the air's fog: the rows beyond it are fogged out and get no cuts.
int32_t FogEndDepth() {
    return MisFog[FOG_AIR].endDepth;
}

} // namespace

void Rain_SetViewSource(RainViewFn source) {
    g_viewSource = source;
}

void Rain_SetDrawHooks(RainPrepareFn prepare, RainSplashFn splash) {
    g_prepareHook = prepare;
    g_splashHook = splash;
}

int Rain_SetFlakePatterns(std::span<const uint8_t> table) {
    if (table.size() != FLAKE_TABLE_SIZE) {
        return 0;
    }
    for (uint8_t b : table) {
        if (b != 63 && (b < RAIN_BLEND_BASE || b > RAIN_BLEND_BASE + 15)) {
            return 0;
        }
    }
    std::copy(table.begin(), table.end(), g_flakes.begin());
    g_flakesSet = true;
    return 1;
}

const RainState& Rain_State() {
    return g_rain;
}

void Rain_Init(int kept, int rows, int kind, int factor) {
    g_rain.rows = std::clamp(rows, 0, RAIN_ROWS);
    g_rain.kind = kind == RAIN_SNOW ? RAIN_SNOW : RAIN_RAIN;
    g_rain.factor = factor;
    g_rain.layerLimit = kLayerLimit;
    g_rain.enabled = 1;
    g_rain.splash = g_rain.kind == RAIN_RAIN ? 1 : 0;
    g_rain.starts++;
    RainView v;
    ComputeStreaks(CurrentView(v) ? &v : nullptr);
    for (int i = 0; i < RAIN_MAP_CELLS; i++) {
        g_rain.map[i] = uint8_t(Random() % 255 + 1);
    }
    for (int i = std::clamp(kept, 0, RAIN_MAP_CELLS); i < RAIN_MAP_CELLS; i++) {
        g_rain.map[Random() % RAIN_MAP_CELLS] = 0;
    }
}

void Rain_Done() {
    g_rain.enabled = 0;
    g_rain.splash = 0;
}

void Rain_PrepareDraw(uint32_t ticks) {
    g_rain.previousFall = g_rain.fall;
    g_rain.fall = (ticks * kFallSpeed[size_t(g_rain.kind)]) >> 11;
    if (g_prepareHook != nullptr) {
        g_prepareHook();
    }
    RainView v;
    if (!g_rain.enabled || !CurrentView(v)) {
        return;
    }
    if (WaterLevel > 0 && CamUnderWater) {
        return;
    }
    // The view may have changed size since the layer was set up.
    ComputeStreaks(&v);
    // Tiny or missing views give streaks under 32: the divisor stays at least 1.
    const int32_t m = std::max(g_rain.streak[16] / 32, 1);
    for (int i = 0; i < g_rain.rows; i++) {
        const int32_t e = std::min(g_rain.streak[i] / m, 32);
        uint8_t cut[4] = {uint8_t(i), 0, 0, 0};
        if (g_rain.kind == RAIN_RAIN) {
            const int32_t L = ((32 * e * v.height) / 480) / 32;
            const int32_t s = std::min(e / 3, 15);
            if (L < 2 || s < 1) {
                continue;
            }
            cut[1] = uint8_t(s);
            cut[3] = uint8_t(std::min(L, 255));
        } else {
            const int32_t w = (v.width * e) / 800;
            const int32_t h = (v.height * e) / 600;
            int32_t s = 15;
            if (w <= 4 || h <= 4) {
                s = std::min((w * h) / 16, 15);
                if (s < 7) {
                    continue;
                }
            }
            cut[1] = uint8_t(s);
            cut[2] = uint8_t(std::min(w, 255));
            cut[3] = uint8_t(std::min(h, 255));
        }
        Droppings_AddDrawOneCut(cut);
    }
}

void Rain_DrawCut(const uint8_t cut[4]) {
    RainView v;
    if (!g_rain.enabled || !CurrentView(v) || v.depthCoder == nullptr || v.trspCoder == nullptr ||
        v.alongEdge == nullptr || v.across == nullptr || v.rowOffset == nullptr) {
        return;
    }
    const int d = std::min<int>(cut[0], RAIN_ROWS - 1);
    const int s = cut[1];
    const CutContext c{&v,
                       d,
                       cut[3],
                       cut[2],
                       v.depthCoder + size_t(d) * 256,
                       v.trspCoder + size_t(std::min(s + RAIN_BLEND_BASE, RAIN_CODER_ROWS - 1)) * 256};
    const int64_t A = ((int64_t(v.camZ) + v.rowOffset[d]) >> 2) * v.pixPerUnit[d] >> 16;
    const int64_t S = g_rain.streak[d];
    const int64_t E = (S / 32) / 128;
    const int64_t u = S / 128;
    const bool snow = g_rain.kind == RAIN_SNOW;
    if (snow && !g_flakesSet && s >= 15) {
        return; // no flake patterns loaded
    }
    static std::vector<uint32_t> particles;
    bool collected = false;
    for (int D = 0; D < g_rain.layerLimit; D += kLayerStep) {
        const int64_t low = (A - u * D) >> 14;
        const int64_t high = (A - u * (D + 255)) >> 14;
        if (low <= 0) {
            return;
        }
        if (high >= v.height) {
            continue;
        }
        if (!collected) {
            CollectParticles(v, d, particles);
            collected = true;
        }
        for (uint32_t p : particles) {
            const int q = int(p >> 16);
            const int value = int(p & 255);
            const int64_t row64 = DropRow(A, E, value, D, g_rain.fall);
            if (row64 < -c.L || row64 >= v.height) {
                continue;
            }
            const int row = int(row64);
            if (snow && s < 15) {
                if (row >= 0) {
                    Colour(c, v.rows[row] + 2 * q, c.blendRow);
                }
            } else if (snow) {
                DrawParticle_Snow(c, q, row, std::min(value % 4, 2));
            } else {
                DrawParticle_Rain(c, q, row);
                if (g_rain.splash && g_splashHook != nullptr) {
                    const int64_t before = DropRow(A, E, value, D, g_rain.previousFall);
                    const RainDrop drop{
                        d,          q,
                        row,        int32_t(std::clamp<int64_t>(before, INT32_MIN, INT32_MAX)),
                        c.depthRow, c.blendRow};
                    g_splashHook(v, drop);
                }
            }
        }
    }
}

// A cut's depth is the depth of its row among the view's depth steps.
int32_t Rain_RowDepth(int row) {
    return DepthStep[size_t(row < 0 ? 0 : row >= DEPTH_STEPS ? DEPTH_STEPS - 1 : row)];
}

// The Droppings object: its placement sets the layer up, its draw handler hands the layer to the
// frame; it never moves, collides or is hit.
void DroppingsMove() {}
int DroppingsHit() {
    return 0;
}
void DroppingsRelations(int) {}

int DroppingsInitPhases(int) {
    std::vector<uint8_t> table(FLAKE_TABLE_SIZE);
    LoadAFile(FLAKE_FILE, table.data(), FLAKE_TABLE_SIZE, FLAKE_TABLE_SIZE);
    if (!Rain_SetFlakePatterns(table)) {
        ERROR("Error in %s", FLAKE_FILE);
    }
    return 1;
}
int DroppingsInitPhases2(int) {
    return 1;
}

int DroppingsPlace(Object* o, ObjectPlace* place) {
    o->army = NO_ARMY;
    o->flags = OF_DELETED | OF_NOCLIP;
    o->x = o->y = o->z = 0;
    o->heading = 0;
    o->energy = 0;
    o->light = 0;
    o->scale = o->radius = o->top = o->bottom = 0;
    o->phase = NO_PHASE;
    o->type = place->type;
    o->area[0] = place->angle < 0 ? RAIN_SNOW : RAIN_RAIN;
    return 1;
}

int DroppingsPlace2(Object* o, int pass) {
    if (pass != 1) {
        return 1;
    }
    Rain_Init(RAIN_MAP_CELLS, DepthCodeOf(FogEndDepth()), o->area[0], 32);
    return 1;
}

// The layer decides itself which cuts to add, whether or not the object is in view.
void Droppings_AddDraw(Object*) {
    Rain_PrepareDraw(TickCounter.load(std::memory_order_relaxed));
}
