// The volcano: a landscape feature placed like an object. While the mission loads it raises a ragged
// cone with a hollow mouth into the height plane, darkens the land around it with soot and paints a
// glowing mark at its mouth; in play it glows with a drifting light and erupts in series of two or
// three blasts that throw debris, with rests of some seconds between. It takes no hits, belongs to no
// army and never collides.
#include "world/statics/volcano.h"

#include "common/random.h"
#include "world/core/camera.h"
#include "world/core/cellmap.h"
#include "world/core/land.h"
#include "world/rendslots.h"
#include "world/shots/crater.h"
#include "world/shots/shots.h"
#include "world/worldsvc.h"

#include <algorithm>
#include <utility>

const std::array<std::array<uint8_t, 9>, 9> VolcanoCone = {{
    {0, 0, 0, 1, 1, 1, 0, 0, 0},
    {0, 1, 1, 2, 2, 2, 1, 1, 0},
    {0, 1, 2, 3, 3, 3, 2, 1, 0},
    {1, 2, 3, 1, 0, 1, 3, 2, 1},
    {1, 2, 3, 0, 0, 0, 3, 2, 1},
    {1, 2, 3, 1, 0, 1, 3, 2, 1},
    {0, 1, 2, 3, 3, 3, 2, 1, 0},
    {0, 1, 1, 2, 2, 2, 1, 1, 0},
    {0, 0, 0, 1, 1, 1, 0, 0, 0},
}};

const std::array<std::array<uint8_t, 9>, 9> VolcanoSoot = {{
    {0, 0, 4, 6, 6, 6, 4, 0, 0},
    {0, 5, 12, 15, 15, 15, 12, 5, 0},
    {4, 12, 17, 21, 21, 21, 17, 12, 4},
    {6, 15, 21, 22, 24, 22, 21, 15, 6},
    {6, 15, 21, 24, 24, 24, 21, 15, 6},
    {6, 15, 21, 22, 24, 22, 21, 15, 6},
    {4, 12, 17, 21, 21, 21, 17, 12, 4},
    {0, 5, 12, 15, 15, 15, 12, 5, 0},
    {0, 0, 4, 6, 6, 6, 4, 0, 0},
}};

const std::array<uint8_t, 8> VolcanoCraterSizes = {1, 2, 1, 2, 0, 1, 0, 2};

namespace {

constexpr int32_t kLevelling = 600;
constexpr int kCones = 4;
constexpr int kBlurSide = 13;
constexpr int32_t kSoundVolume = 102;
constexpr int kGlowStep = 8;
constexpr int kMarkCentre = 16, kMarkSide = 19, kMarkCorner = 24;

int32_t g_sound;
std::array<uint8_t, VOLCANO_BLUR_CELLS> g_blur;

size_t Cell(int x, int y) {
    return (size_t(y & LAND_MASK) << 10) | size_t(x & LAND_MASK);
}

uint8_t& Colour(int x, int y) {
    return LandMap[2 * Cell(x, y) + 1];
}

// The soot coder's entry of a level for a colour; the colour stays without a coder.
uint8_t Sooted(const uint8_t* coder, int level, uint8_t colour) {
    return coder ? coder[size_t(level) * 256 + colour] : colour;
}

// stride 1: the height plane; 2: the height bytes of the interleaved map.
void Blur(int x0, int y0, int w, int h, size_t stride) {
    if (uint32_t(w) * uint32_t(h) > VOLCANO_BLUR_CELLS) {
        return;
    }
    uint8_t* map = LandMap.data();
    auto code = [&](int x, int y) { return int(map[stride * Cell(x, y)]); };
    size_t k = 0;
    for (int y = y0; y < y0 + h; y++) {
        for (int x = x0; x < x0 + w; x++) {
            g_blur[k++] =
                uint8_t((code(x, y - 1) + code(x - 1, y) + code(x + 1, y) + code(x, y + 1) + 2) / 4);
        }
    }
    k = 0;
    for (int y = y0; y < y0 + h; y++) {
        for (int x = x0; x < x0 + w; x++) {
            map[stride * Cell(x, y)] = g_blur[k++];
        }
    }
}

void SetLight(Object& o, const VolcanoArea& a) {
    o.light = uint8_t((a.glow >> 1) | 0x80);
}

void Ground(Object& o) {
    o.z = LandHeightAt(o.x, o.y);
    o.underWater = o.z < WaterLevel ? 1 : 0;
}

// The glow drifts 8 a tick toward its target; there it takes a new one, bright during a series.
void Glow(Object& o, VolcanoArea& a) {
    if (a.glow == a.glowTarget) {
        a.glowTarget = a.eruptionsLeft > 0 ? RangeRand(64, 180) : RangeRand(12, 64);
        return;
    }
    a.glow = a.glow < a.glowTarget ? std::min(a.glow + kGlowStep, a.glowTarget)
                                   : std::max(a.glow - kGlowStep, a.glowTarget);
    SetLight(o, a);
}

} // namespace

int RangeRand(int a, int b) {
    if (a > b) {
        std::swap(a, b);
    }
    if (a == b) {
        return a;
    }
    return a + Random() % (b - a + 1);
}

void DrawVolcanoHeights(int X, int Y) {
    const int dx = 1 - Random() % 3;
    const int dy = 1 - Random() % 3;
    uint8_t* plane = LandHeightPlane();
    for (int row = 0; row < 9; row++) {
        for (int col = 0; col < 9; col++) {
            uint8_t& h = plane[Cell(X + dx - 4 + col, Y + dy - 4 + row)];
            h = uint8_t(std::min(255, h + VolcanoCone[size_t(row)][size_t(col)]));
        }
    }
}

void BlurHeightMap(int x0, int y0, int w, int h) {
    Blur(x0, y0, w, h, 1);
}

void BlurHeightMapInterleaved(int x0, int y0, int w, int h) {
    Blur(x0, y0, w, h, 2);
}

void DrawVolcanoColors(int X, int Y) {
    const int cx = X + 1 - Random() % 3;
    const int cy = Y + 1 - Random() % 3;
    Colour(cx, cy) = VOLCANO_RED;
    for (int spot = 0; spot < 2; spot++) {
        const int sy = cy + 1 - Random() % 3;
        const int sx = cx + 1 - Random() % 3;
        Colour(sx, sy) = VOLCANO_RED;
    }
    const uint8_t* coder = WorldSvc.sootCoder ? WorldSvc.sootCoder() : nullptr;
    for (int row = 0; row < 9; row++) {
        for (int col = 0; col < 9; col++) {
            uint8_t& c = Colour(cx - 4 + col, cy - 4 + row);
            c = Sooted(coder, VolcanoSoot[size_t(row)][size_t(col)], c);
        }
    }
}

void VolcanoDrawRedMark(int X, int Y) {
    const uint8_t* coder = WorldSvc.sootCoder ? WorldSvc.sootCoder() : nullptr;
    const uint8_t centre = Sooted(coder, kMarkCentre, VOLCANO_RED);
    const uint8_t side = Sooted(coder, kMarkSide, VOLCANO_RED);
    const uint8_t corner = Sooted(coder, kMarkCorner, VOLCANO_RED);
    Colour(X, Y) = centre;
    Colour(X, Y - 1) = Colour(X - 1, Y) = Colour(X + 1, Y) = Colour(X, Y + 1) = side;
    Colour(X - 1, Y - 1) = Colour(X + 1, Y - 1) = Colour(X - 1, Y + 1) = Colour(X + 1, Y + 1) = corner;
}

void VolcanoRelations(int) {
    MarkUsedSoulObjType(ST_ACTION);
}

int VolcanoInitPhases(int) {
    g_sound = WorldSvc.loadSoundByName("Volcano");
    return 1;
}

int VolcanoInitPhases2(int) {
    return 1;
}

int VolcanoPlace(Object* o, ObjectPlace* place) {
    *o = Object{};
    VolcanoArea& a = VolcanoWords(o);
    o->type = place->type;
    o->flags = OF_DELETED | OF_NOCLIP;
    o->energy = 1;
    o->phase = NO_PHASE;
    o->army = NO_ARMY;
    o->target = NO_OBJECT;
    o->x = int32_t(uint32_t(uint16_t(place->x) & LAND_MASK) << 16);
    o->y = int32_t(uint32_t(uint16_t(place->y) & LAND_MASK) << 16);
    a.eruptionTimer = Random() % 180;
    a.glow = a.glowTarget = RangeRand(12, 64);
    a.eruptionsLeft = -1;
    SetLight(*o, a);
    return 1;
}

int VolcanoPlace2(Object* o, int pass) {
    const int X = o->x >> 16, Y = o->y >> 16;
    if (pass == 0) {
        LandElevate(o->x, o->y, kLevelling);
        LandSolidize(o->x, o->y, kLevelling);
        for (int i = 0; i < kCones; i++) {
            DrawVolcanoHeights(X, Y);
        }
        BlurHeightMap(X - kBlurSide / 2, Y - kBlurSide / 2, kBlurSide, kBlurSide);
        return 1;
    }
    Ground(*o);
    for (int i = 0; i < kCones; i++) {
        DrawVolcanoColors(X, Y);
    }
    VolcanoDrawRedMark(X, Y);
    return 1;
}

// The mark is repainted at a series' start (craters nearby may have sooted it); a renderer that keeps
// ground colours of its own is told, as craters tell it.
void VolcanoMove() {
    Object& o = ObjectsArray[CurObjIndex];
    VolcanoArea& a = VolcanoWords(&o);
    Ground(o);
    Glow(o, a);
    if (--a.eruptionTimer > 0) {
        return;
    }
    if (a.eruptionsLeft < 0) {
        a.eruptionsLeft = RangeRand(2, 3);
        a.glow = a.glowTarget = RangeRand(64, 180);
        SetLight(o, a);
        WorldSvc.soundFX(g_sound, kSoundVolume, o.x, o.y, o.z);
        VolcanoDrawRedMark(o.x >> 16, o.y >> 16);
        if (RendFuncs.MapChanges_Color) {
            RendFuncs.MapChanges_Color((o.x >> 16) - 1, (o.y >> 16) - 1, 3, 3);
        }
    }
    CreateAction_Crater(NO_OBJECT, VolcanoCraterSizes[size_t(Random() % 8)], CRATER_DEBRIS, o.x, o.y);
    if (--a.eruptionsLeft > 0) {
        a.eruptionTimer = RangeRand(14, 22);
        return;
    }
    a.eruptionsLeft = -1;
    a.eruptionTimer = RangeRand(180, 504);
}

int VolcanoHit() {
    return 0;
}
