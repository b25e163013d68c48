// The static families' sample data: drawn sprites of buildings, trees and cacti, fire flowers,
// fans and lamps with their phase items, the size records of the mesh buildings, and the flake
// pattern table of snow.
#include "tools/mkdata/statics.h"

#include "common/bytes.h"
#include "tools/lbrconv/lbrformat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using Pixels = std::vector<uint8_t>;

// Greens 1..32 (foliage), browns 33..48 (wood, walls), greys 49..64, fire 65..80, the lamp's glow
// 81..96.
std::vector<uint8_t> StaticPalette() {
    // Indices outside 1..96 stay zero; 0 is also what an empty Canvas holds.
    std::vector<uint8_t> p(PIC_PALETTE_SIZE, 0);
    auto set = [&](int i, int r, int g, int b) {
        p[size_t(i) * 3] = uint8_t(r);
        p[size_t(i) * 3 + 1] = uint8_t(g);
        p[size_t(i) * 3 + 2] = uint8_t(b);
    };
    for (int k = 0; k < 32; k++) {
        set(1 + k, 20 + k * 3, 60 + k * 5, 20 + k * 2);
    }
    // Each k fills one step of four ramps. Their largest component is 255, so the casts in set
    // lose nothing; a steeper ramp would wrap round.
    for (int k = 0; k < 16; k++) {
        set(33 + k, 70 + k * 8, 45 + k * 6, 25 + k * 3);
        set(49 + k, 60 + k * 12, 60 + k * 12, 64 + k * 12);
        set(65 + k, 255, 80 + k * 10, 20 + k * 4);
        set(81 + k, 200 + k * 3, 200 + k * 3, 120 + k * 8);
    }
    return p;
}

// A row-by-row picture of palette indices, starting as all 0. Rect and Blob write through Put,
// which drops points outside, so shapes may hang over the edge.
struct Canvas {
    int w, h;
    Pixels px;
    Canvas(int width, int height) : w(width), h(height), px(size_t(width) * size_t(height), 0) {}
    void Put(int x, int y, int c) {
        if (x >= 0 && x < w && y >= 0 && y < h) {
            px[size_t(y) * size_t(w) + size_t(x)] = uint8_t(c);
        }
    }
    // x1 and y1 are excluded: Rect(15, 16, 17, 40, c) is 2 wide and 24 high. Reversed bounds draw
    // nothing.
    void Rect(int x0, int y0, int x1, int y1, int c) {
        for (int y = y0; y < y1; y++) {
            for (int x = x0; x < x1; x++) {
                Put(x, y, c);
            }
        }
    }
    // A filled ellipse, shaded from its rim (base) to its centre (base + range - 1).
    void Blob(double cx, double cy, double rx, double ry, int base, int range) {
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                // Measured from the pixel's centre in units of the radii, which must not be zero.
                // d is a squared distance: with base 65 and range 16, d = 0 gives 80, d = 0.5
                // gives 72 and the rim 65.
                const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                const double d = dx * dx + dy * dy;
                if (d <= 1.0) {
                    Put(x, y, base + int((1.0 - d) * (range - 1)));
                }
            }
        }
    }
};

// A tree of frame f: growing frames 0..S from a sapling, burning frames after S blacken and
// shrink it in flames. The canvas is the same for every frame; height is what is drawn.
Canvas TreeFrame(int f, int standing, int frames, bool cactus, int& height) {
    Canvas c(48, 96);
    // With standing 6 and frames 20, frame 0 is 1/7 grown and 13 pixels high, frame 6 the full 96;
    // frame 7 drops to 89 and frame 19 to 15. The second divisor cannot be zero as long as f is
    // below frames.
    const double grown = f <= standing ? double(f + 1) / (standing + 1)
                                       : 1.0 - 0.9 * double(f - standing) / double(frames - standing);
    height = std::max(4, int(96 * grown));
    // The foot stays on the bottom row and the tree grows upwards.
    const int top = 96 - height;
    const bool burning = f > standing;
    if (cactus) {
        c.Rect(20, top, 28, 96, burning ? 34 : 12);
        c.Rect(10, top + height / 3, 14, top + height / 2, burning ? 34 : 10);
        c.Rect(34, top + height / 4, 38, top + height / 2, burning ? 34 : 10);
    } else {
        c.Rect(22, top + height / 2, 26, 96, 36);
        // The crown covers the upper 70 percent of the height and overlaps the trunk, which starts
        // half way down. Fully grown it is 48 wide, the whole canvas.
        c.Blob(24, top + height * 0.35, 6 + 18 * grown, height * 0.35, burning ? 33 : 1, burning ? 8 : 32);
    }
    if (burning) {
        for (int k = 0; k < 6; k++) {
            // f % 3 moves the flames sideways from frame to frame so that they flicker. They are
            // drawn last, over the trunk and crown.
            c.Blob(12 + k * 5 + (f % 3), top + (k % 3) * 4 + 4, 3, 6, 65, 16);
        }
    }
    return c;
}

Canvas FlowerFrame(int f, bool second) {
    Canvas c(32, 40);
    c.Rect(15, 16, 17, 40, 8);
    // One sine period over 13 frames, the number made below, so the last frame leads back to the
    // first. open runs between about 0.2 and 1.0, and the 2 added to the radii keeps a bud
    // visible.
    const double open = 0.6 + 0.4 * std::sin(f * 6.2831853 / 13);
    c.Blob(16, 12, 10 * open + 2, 8 * open + 2, second ? 81 : 65, 16);
    return c;
}

Canvas FanFrame(int f, int variant) {
    Canvas c(64, 80);
    c.Rect(28, 30, 36, 80, 49 + variant * 2);
    for (int blade = 0; blade < 3; blade++) {
        // 2.0944 is a third of a turn, the angle between blades. Each frame turns them by a third
        // of that, 40 degrees, so after three frames the fan looks as it did at first.
        const double a = f * 2.0944 / 3 + blade * 2.0944;
        for (int r = 2; r < 26; r++) {
            c.Put(32 + int(r * std::cos(a)), 26 + int(r * std::sin(a) * 0.8), 60);
            // A second point one pixel to the right thickens the blade.
            c.Put(33 + int(r * std::cos(a)), 26 + int(r * std::sin(a) * 0.8), 58);
        }
    }
    return c;
}

Canvas BuildingPicture(int variant) {
    // Variants 0..3 are 56, 44, 48 and 52 high.
    const int w = 64, h = variant == 0 ? 56 : 40 + variant * 4;
    Canvas c(w, h);
    c.Rect(4, 6, w - 4, h, 37 + variant * 2);
    c.Rect(0, 0, w, 6, 52);
    for (int y = 12; y < h - 6; y += 10) {
        for (int x = 10; x < w - 10; x += 12) {
            c.Rect(x, y, x + 5, y + 5, 95 - variant);
        }
    }
    return c;
}

// height is that of the canvas and drawnHeight that of the visible part. They differ for trees:
// frame 0 of TreeA gives {96, 32, 0, 26, 0, 32, 0, 0, 0}, from a drawn height of 13.
std::array<int16_t, 9> SpriteSizes(int height, int width, int drawnHeight) {
    // z is the sprite's foot: no base offset, the top the drawn height, the footprint its width.
    return {int16_t(height), int16_t(width), 0, int16_t(2 * drawnHeight), 0, int16_t(width), 0, 0, 0};
}

// Adds a phase and the picture it refers to. Both use the same picture string, so the reference
// cannot miss. The palette is built on the first call and shared by the later ones.
void Add(std::vector<MkLbrItem>& phases, std::vector<MkLbrItem>& pictures, const std::string& phase,
         const std::string& picture, const Canvas& c, const std::array<int16_t, 9>& sizes) {
    static const std::vector<uint8_t> palette = StaticPalette();
    phases.push_back({phase, Mk_SizedPhaseItem(picture, sizes)});
    pictures.push_back({picture, Mk_PlainPicture(c.w, c.h, c.px, palette)});
}

} // namespace

// Builds an ordinary phase item, then writes the nine sizes over its bytes 2..19 as 16-bit values.
// This relies on the item being at least 20 bytes long and on the sizes starting at byte 2.
std::vector<uint8_t> Mk_SizedPhaseItem(const std::string& picture, const std::array<int16_t, 9>& sizes) {
    std::vector<uint8_t> item = Mk_PhaseItem(0, {picture}, sizes[0], sizes[1]);
    for (size_t i = 0; i < sizes.size(); i++) {
        PutI16(item.data() + 2 + 2 * i, sizes[i]);
    }
    return item;
}

// Appends to both lists without clearing them: 115 phases and 112 pictures, the difference being
// the three mesh buildings. Names must fit 16 bytes with the terminator, or snprintf cuts them.
void Mk_StaticFamilies(std::vector<MkLbrItem>& phases, std::vector<MkLbrItem>& pictures) {
    char phase[16], picture[16];
    for (int b = 0; b < 4; b++) {
        const Canvas c = BuildingPicture(b);
        std::snprintf(phase, sizeof phase, "Bld_%c", 'A' + b);
        std::snprintf(picture, sizeof picture, "BLDS_%c", 'A' + b);
        Add(phases, pictures, phase, picture, c, SpriteSizes(c.h, c.w, c.h));
    }
    // The mesh buildings read only the sizes of their phase items; the picture is never drawn.
    for (int b = 4; b < 7; b++) {
        std::snprintf(phase, sizeof phase, "Bld_%c", 'A' + b);
        phases.push_back({phase, Mk_SizedPhaseItem("BLDS_A", {100, 80, 0, 120, 0, 100, 0, 0, 0})});
    }
    struct TreeKind {
        const char* phase;
        const char* picture;
        // standing is the last growing frame, counted from 0; the frames after it, up to frames -
        // 1, burn.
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
            // Phases number with three digits and pictures with two: frame 7 of TreeA is TreeA007
            // and shows TRA_07.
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
        // Fan frames count from 1, unlike those of trees and flowers.
        for (int f = 1; f <= 3; f++) {
            const Canvas c = FanFrame(f, k);
            std::snprintf(phase, sizeof phase, "Fan_%c_%i", 'A' + k, f);
            std::snprintf(picture, sizeof picture, "FAN%c_%i", 'A' + k, f);
            Add(phases, pictures, phase, picture, c, SpriteSizes(c.h, 40, c.h));
        }
    }
    Canvas lamp(24, 24);
    lamp.Blob(12, 12, 11, 11, 81, 16);
    Add(phases, pictures, "Lamp", "LAMP", lamp, SpriteSizes(24, 24, 24));
}

std::vector<uint8_t> Mk_FlakePatterns() {
    // Three shapes of 8 x 8 sizes with 64 bytes each make 12288. Cells outside a flake's w x h
    // keep the 80 set here, the same value as the faint rim.
    std::vector<uint8_t> table(12288, 80);
    for (int shape = 0; shape < 3; shape++) {
        for (int h = 1; h <= 8; h++) {
            for (int w = 1; w <= 8; w++) {
                // Shape 1 with height 3 and width 5 starts at 4096 + 1024 + 256 = 5376. A row
                // takes 8 bytes whatever the width.
                uint8_t* block = table.data() + shape * 4096 + (h - 1) * 512 + (w - 1) * 64;
                for (int i = 0; i < h; i++) {
                    for (int j = 0; j < w; j++) {
                        // Distances are scaled by half the size, so r reaches 1 at the middle of
                        // each side. A 1 x 1 flake has r = 0 and gets 95; in an 8 x 8 one the
                        // pixel at row 3, column 3 has r = 0.18 and gets 92.
                        const double dy = (i + 0.5 - h / 2.0) / (h / 2.0);
                        const double dx = (j + 0.5 - w / 2.0) / (w / 2.0);
                        const double r = std::sqrt(dx * dx + dy * dy);
                        int v = 80 + int(std::lround(15 * std::max(0.0, 1.0 - r)));
                        if (shape == 1) {
                            // a small star: strong along the two middle lines, faint between
                            const bool line = i == h / 2 || j == w / 2;
                            // Pixels on the lines get at least 90 and the rest at most 84. For an
                            // even size the middle line is the one just past the centre, row 4 of
                            // 8.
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

// Stores just the flake table; the lists filled by Mk_StaticFamilies are left to its caller to
// store.
void Mk_Statics(MkData& data) {
    Mk_AddBytes(data, "KUV0.SFS", MK_FLAKE_FILE, Mk_FlakePatterns());
}
