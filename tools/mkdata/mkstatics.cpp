// The static families' sample data: drawn sprites of buildings (the mesh buildings' pictures among
// them, for the builds without meshes), trees and cacti, fire flowers, fans and lamps with their phase
// items, and the flake pattern table of snow.
#include "tools/mkdata/mkstatics.h"

#include "base/lbrformat.h"
#include "common/bytes.h"
#include "tools/mkdata/mksprites.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using Pixels = std::vector<uint8_t>;

// Inks of the blobs, from the rim inward.
uint8_t Leaves(int step) {
    return Mk_Camo(2 + step);
}
uint8_t Charred(int step) {
    return Mk_Grey(6 + step * 2);
}
uint8_t Flame(int step) {
    return Mk_Fixed(step);
}
uint8_t Blossom(int step) {
    return step < 4 ? MK_RED : Mk_Fixed(step);
}

struct Canvas {
    int w, h;
    Pixels px;
    Canvas(int width, int height) : w(width), h(height), px(size_t(width) * size_t(height), 0) {}
    void Put(int x, int y, int c) {
        if (x >= 0 && x < w && y >= 0 && y < h) {
            px[size_t(y) * size_t(w) + size_t(x)] = uint8_t(c);
        }
    }
    void Rect(int x0, int y0, int x1, int y1, int c) {
        for (int y = y0; y < y1; y++) {
            for (int x = x0; x < x1; x++) {
                Put(x, y, c);
            }
        }
    }
    // A filled ellipse, shaded from its rim (ink(0)) to its centre (ink(steps - 1)).
    void Blob(double cx, double cy, double rx, double ry, uint8_t (*ink)(int), int steps) {
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                const double d = dx * dx + dy * dy;
                if (d <= 1.0) {
                    Put(x, y, ink(int((1.0 - d) * (steps - 1))));
                }
            }
        }
    }
};

// A tree of frame f: growing frames 0..S from a sapling, burning frames after S blacken and
// shrink it in flames. The canvas is the same for every frame; height is what is drawn.
Canvas TreeFrame(int f, int standing, int frames, bool cactus, int& height) {
    Canvas c(48, 96);
    const double grown = f <= standing ? double(f + 1) / (standing + 1)
                                       : 1.0 - 0.9 * double(f - standing) / double(frames - standing);
    height = std::max(4, int(96 * grown));
    const int top = 96 - height;
    const bool burning = f > standing;
    // green in the camouflage ramp while standing, charred grey when burning
    const uint8_t body = burning ? Mk_Grey(14) : Mk_Camo(6);
    if (cactus) {
        c.Rect(20, top, 28, 96, body);
        c.Rect(24, top, 26, 96, burning ? Mk_Grey(20) : Mk_Camo(9));
        c.Rect(10, top + height / 3, 14, top + height / 2, body);
        c.Rect(14, top + height / 2 - 4, 20, top + height / 2, body);
        c.Rect(34, top + height / 4, 38, top + height / 2, body);
        c.Rect(28, top + height / 2 - 4, 34, top + height / 2, body);
    } else {
        c.Rect(21, top + height / 2, 27, 96, burning ? Mk_Grey(8) : Mk_Fixed(MK_BRICK));
        c.Blob(24, top + height * 0.35, 6 + 18 * grown, height * 0.35, burning ? Charred : Leaves, 12);
    }
    if (burning) {
        for (int k = 0; k < 6; k++) {
            c.Blob(12 + k * 5 + (f % 3), top + (k % 3) * 4 + 4, 3, 6, Flame, 8);
        }
    }
    return c;
}

// A fire flower: a stem and a blossom that opens and closes, orange (A) or red and yellow (B).
Canvas FlowerFrame(int f, bool second) {
    Canvas c(32, 40);
    c.Rect(14, 16, 18, 40, Mk_Camo(5));
    const double open = 0.6 + 0.4 * std::sin(f * 6.2831853 / 13);
    c.Blob(16, 12, 10 * open + 2, 8 * open + 2, second ? Blossom : Flame, 8);
    return c;
}

// A fan: a mast painted in the camouflage, three broad rust-red blades turning about a yellow hub.
Canvas FanFrame(int f, int variant) {
    Canvas c(64, 80);
    c.Rect(27, 30, 37, 80, Mk_Camo(4 + variant * 3));
    c.Rect(31, 30, 33, 80, Mk_Camo(7 + variant * 3));
    for (int blade = 0; blade < 3; blade++) {
        const double a = f * 2.0944 / 3 + blade * 2.0944;
        for (int r = 3; r < 26; r++) {
            for (int across = -2; across <= 2; across++) {
                const double x = 32 + r * std::cos(a) - across * std::sin(a);
                const double y = 26 + (r * std::sin(a) + across * std::cos(a)) * 0.8;
                c.Put(int(std::lround(x)), int(std::lround(y)), Mk_Fixed(across == 0 ? MK_ORANGE : MK_RUST));
            }
        }
    }
    c.Blob(32, 26, 4, 4, Flame, 8);
    return c;
}

// A house: walls of brick (A, C), camouflage (B) or concrete (D) with a brick or rust roof and lit
// windows.
Canvas BuildingPicture(int variant) {
    const int w = 64, h = variant == 0 ? 56 : 40 + variant * 4;
    Canvas c(w, h);
    const uint8_t walls[4] = {Mk_Fixed(MK_BRICK), Mk_Camo(7), Mk_Fixed(MK_BRICK), Mk_Grey(40)};
    c.Rect(4, 10, w - 4, h, walls[variant]);
    c.Rect(4, h - 4, w - 4, h, Mk_Grey(24));
    for (int y = 0; y < 10; y++) {
        // the roof narrows to its ridge
        c.Rect(10 - y, y, w - 10 + y, y + 1, Mk_Fixed(variant == 3 ? MK_BRICK : MK_RUST));
    }
    for (int y = 16; y < h - 8; y += 10) {
        for (int x = 10; x < w - 10; x += 12) {
            c.Rect(x, y, x + 6, y + 6, Mk_Grey(10));
            c.Rect(x + 1, y + 1, x + 5, y + 5, Mk_Fixed(variant == 1 ? MK_CREAM : MK_LIGHT));
        }
    }
    return c;
}

constexpr int kMeshBuildingRows = MK_MESH_BUILDING_SIZES[0];
constexpr int kMeshBuildingTop = kMeshBuildingRows - MK_MESH_BUILDING_SIZES[3] / 2; // the row of the roof
constexpr int kMeshWallRows = kMeshBuildingRows - kMeshBuildingTop;

// The face of a prism of n sides about a vertical axis seen from the side that column x shows (0 at the
// left edge .. n / 2 - 1 at the right), with the light from the left; -1 outside its half-width r.
int PrismFace(double x, double cx, double r, int sides) {
    const double across = (x + 0.5 - cx) / r;
    if (across < -1.0 || across > 1.0) {
        return -1;
    }
    const double a = std::asin(across) + 1.5707963;
    return std::min(sides / 2 - 1, int(a / (6.2831853 / sides)));
}

// Where row y lies down a mesh building's wall: 0 at its top, 1 at its foot.
double Down(int y) {
    return (y + 0.5 - kMeshBuildingTop) / kMeshWallRows;
}

// The energy station, the octagonal tower of its mesh: walls in grey facets up to the roof, banded in
// the yellow of the energy it holds (the mesh's wall, shaded by the facets' light), a flat grey roof
// seen from a little above, and a mast with a red lamp.
Canvas StationPicture() {
    Canvas c(64, kMeshBuildingRows);
    const double cx = 32, r = 22;
    for (int y = kMeshBuildingTop; y < c.h; y++) {
        for (int x = 0; x < c.w; x++) {
            const int face = PrismFace(x, cx, r, 8);
            if (face >= 0) {
                c.Put(x, y, Mk_StationWall(Down(y), face));
            }
        }
    }
    c.Blob(
        cx, kMeshBuildingTop, r, 4, [](int step) { return Mk_PlateCode(std::max(0, 2 - step / 2)); }, 6);
    c.Rect(31, 4, 33, kMeshBuildingTop - 3, Mk_PlateCode(1)); // the mast
    c.Blob(
        32, 3, 3, 3, [](int) { return MK_RED; }, 1);
    return c;
}

// The depot, the square block of its mesh seen from a little to its side: walls of its mesh's brick
// under a grey coping, the side in shadow, and the gate of its front.
Canvas DepotPicture() {
    Canvas c(100, kMeshBuildingRows);
    constexpr int kLeft = 2, kFront = 72, kRight = 98;
    for (int y = kMeshBuildingTop; y < c.h; y++) {
        for (int x = kLeft; x < kRight; x++) {
            const bool side = x >= kFront;
            const double along = double(side ? x - kFront : x - kLeft) / kMeshWallRows;
            c.Put(x, y, Mk_DepotWall(along, Down(y), side ? 1 : 0));
        }
    }
    // the gate in the middle of the front
    constexpr int kGateWidth = int((kFront - kLeft) * MK_GATE_WIDTH + 0.5);
    constexpr int kGateLeft = kLeft + (kFront - kLeft - kGateWidth) / 2, kGateRight = kGateLeft + kGateWidth;
    constexpr int kGateTop = kMeshBuildingRows - int(kMeshWallRows * MK_GATE_HEIGHT + 0.5);
    for (int y = kGateTop; y < c.h; y++) {
        for (int x = kGateLeft; x < kGateRight; x++) {
            c.Put(x, y,
                  Mk_DepotGate((x + 0.5 - kGateLeft) / (kGateRight - kGateLeft),
                               (y + 0.5 - kGateTop) / (c.h - kGateTop)));
        }
    }
    return c;
}

// The barrel, the drum of its mesh: its orange body with grey hoops lit from the left, and its grey
// lid seen from a little above, whose far edge is the top.
Canvas BarrelPicture() {
    Canvas c(64, kMeshBuildingRows);
    const double cx = 32, r = 28, lid = 6;
    const int rim = kMeshBuildingTop + int(lid);
    for (int y = rim; y < c.h; y++) {
        for (int x = 0; x < c.w; x++) {
            const int face = PrismFace(x, cx, r, 12);
            if (face >= 0) {
                // the drum's side runs from its rim down: the lid hides the first rows of it
                c.Put(x, y, Mk_BarrelSide((y + 0.5 - rim) / (c.h - rim), face / 2));
            }
        }
    }
    c.Blob(
        cx, rim, r, lid, [](int step) { return Mk_PlateCode(std::max(0, 2 - step / 3)); }, 8);
    c.Blob(
        cx + 12, rim, 3, 2, [](int) { return Mk_Grey(6); }, 1); // the bung
    return c;
}

std::array<int16_t, 9> SpriteSizes(int height, int width, int drawnHeight) {
    // z is the sprite's foot: no base offset, the top the drawn height, the footprint its width.
    return {int16_t(height), int16_t(width), 0, int16_t(2 * drawnHeight), 0, int16_t(width), 0, 0, 0};
}

void Add(std::vector<MkLbrItem>& phases, std::vector<MkLbrItem>& pictures, const std::string& phase,
         const std::string& picture, const Canvas& c, const std::array<int16_t, 9>& sizes) {
    static const std::array<uint8_t, PIC_PALETTE_SIZE> palette = Mk_SpritePalette();
    phases.push_back({phase, Mk_SizedPhaseItem(picture, sizes)});
    pictures.push_back({picture, Mk_PlainPicture(c.w, c.h, c.px, palette)});
}

} // namespace

std::vector<uint8_t> Mk_SizedPhaseItem(const std::string& picture, const std::array<int16_t, 9>& sizes) {
    std::vector<uint8_t> item = Mk_PhaseItem(0, {picture}, sizes[0], sizes[1]);
    for (size_t i = 0; i < sizes.size(); i++) {
        PutI16(item.data() + 2 + 2 * i, sizes[i]);
    }
    return item;
}

void Mk_StaticFamilies(std::vector<MkLbrItem>& phases, std::vector<MkLbrItem>& pictures) {
    char phase[16], picture[16];
    for (int b = 0; b < 4; b++) {
        const Canvas c = BuildingPicture(b);
        std::snprintf(phase, sizeof phase, "Bld_%c", 'A' + b);
        std::snprintf(picture, sizeof picture, "BLDS_%c", 'A' + b);
        Add(phases, pictures, phase, picture, c, SpriteSizes(c.h, c.w, c.h));
    }
    // The mesh buildings: the builds that draw meshes read only the sizes of their phase items, the
    // others draw their pictures.
    const Canvas meshBuildings[] = {StationPicture(), DepotPicture(), BarrelPicture()};
    for (int b = 4; b < 7; b++) {
        std::snprintf(phase, sizeof phase, "Bld_%c", 'A' + b);
        std::snprintf(picture, sizeof picture, "BLDS_%c", 'A' + b);
        Add(phases, pictures, phase, picture, meshBuildings[b - 4], MK_MESH_BUILDING_SIZES);
    }
    struct TreeKind {
        const char* phase;
        const char* picture;
        int frames, standing;
        bool cactus;
    };
    static constexpr TreeKind kTrees[] = {{"TreeA", "TRA_", 20, 6, false},
                                          {"TreeB", "TRB_", 20, 6, false},
                                          {"CactA", "CTA_", 16, 7, true},
                                          {"CactB", "CTB_", 16, 7, true}};
    for (const TreeKind& t : kTrees) {
        for (int f = 0; f < t.frames; f++) {
            int drawn = 0;
            const Canvas c = TreeFrame(f, t.standing, t.frames, t.cactus, drawn);
            std::snprintf(phase, sizeof phase, "%s%03i", t.phase, f);
            std::snprintf(picture, sizeof picture, "%s%02i", t.picture, f);
            Add(phases, pictures, phase, picture, c, SpriteSizes(c.h, 32, drawn));
        }
    }
    for (int k = 0; k < 2; k++) {
        for (int f = 0; f < 13; f++) {
            const Canvas c = FlowerFrame(f, k == 1);
            std::snprintf(phase, sizeof phase, "Flow%c%03i", 'A' + k, f);
            std::snprintf(picture, sizeof picture, "FL%c_%02i", 'A' + k, f);
            Add(phases, pictures, phase, picture, c, SpriteSizes(c.h, 20, c.h));
        }
    }
    for (int k = 0; k < 3; k++) {
        for (int f = 1; f <= 3; f++) {
            const Canvas c = FanFrame(f, k);
            std::snprintf(phase, sizeof phase, "Fan_%c_%i", 'A' + k, f);
            std::snprintf(picture, sizeof picture, "FAN%c_%i", 'A' + k, f);
            Add(phases, pictures, phase, picture, c, SpriteSizes(c.h, 40, c.h));
        }
    }
    Canvas lamp(24, 24);
    lamp.Blob(12, 12, 11, 11, Flame, 8);
    Add(phases, pictures, "Lamp", "LAMP", lamp, SpriteSizes(24, 24, 24));
}

std::vector<uint8_t> Mk_FlakePatterns() {
    std::vector<uint8_t> table(12288, 80);
    for (int shape = 0; shape < 3; shape++) {
        for (int h = 1; h <= 8; h++) {
            for (int w = 1; w <= 8; w++) {
                uint8_t* block = table.data() + shape * 4096 + (h - 1) * 512 + (w - 1) * 64;
                for (int i = 0; i < h; i++) {
                    for (int j = 0; j < w; j++) {
                        const double dy = (i + 0.5 - h / 2.0) / (h / 2.0);
                        const double dx = (j + 0.5 - w / 2.0) / (w / 2.0);
                        const double r = std::sqrt(dx * dx + dy * dy);
                        int v = 80 + int(std::lround(15 * std::max(0.0, 1.0 - r)));
                        if (shape == 1) {
                            // a small star: strong along the two middle lines, faint between
                            const bool line = i == h / 2 || j == w / 2;
                            v = line ? std::max(v, 90) : std::min(v, 84);
                        } else if (shape == 2 && r < 0.5) {
                            v = 63; // a solid core
                        }
                        block[i * 8 + j] = uint8_t(v);
                    }
                }
            }
        }
    }
    return table;
}

void Mk_Statics(MkData& data) {
    Mk_AddBytes(data, "KUV0.SFS", MK_FLAKE_FILE, Mk_FlakePatterns());
}
