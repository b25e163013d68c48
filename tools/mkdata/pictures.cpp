// The sample picture library: procedurally drawn sprites of several name families, the
// phase items of every layout kind, and the accelerated library LbrConv makes from it.
#include "base/lbrformat.h"
#include "common/bytes.h"
#include "tools/lbrconv/lbrconv.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/mksprites.h"
#include "tools/mkdata/mkstatics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace {

using Palette = std::array<uint8_t, PIC_PALETTE_SIZE>;

// Marked translucent: the pixels are translucent-sprite codes, the colours are not used.
Palette TranslucentPalette() {
    Palette p{};
    p[0] = PIC_TRANSLUCENT_MARK;
    return p;
}

// Entry 1 runs red > green > blue: the converter turns the family translucent.
Palette FirePalette() {
    Palette p = Mk_SpritePalette();
    for (int k = 1; k <= 8; k++) {
        p[size_t(k) * 3] = 250;
        p[size_t(k) * 3 + 1] = uint8_t(200 - k * 10);
        p[size_t(k) * 3 + 2] = uint8_t(60 - k * 5);
    }
    return p;
}

using Pixels = std::vector<uint8_t>;

// A shaded hull: the camouflage ramp by distance from the centre, a grey band along the middle, a
// red and a green marker whose places turn with the direction, a row of fixed colours.
Pixels Hull(int w, int h, int direction, bool fillWidth) {
    Pixels px(size_t(w) * size_t(h), 0);
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            double dx = (x - cx) / (w / 2.0), dy = (y - cy) / (h / 2.0);
            double d = fillWidth ? std::fabs(dy) : dx * dx + dy * dy;
            if (d > 1.0) {
                continue;
            }
            uint8_t v = Mk_Camo(int((1.0 - d) * 15.99));
            if (y == h / 2) {
                v = Mk_Grey(20 + x * 40 / w);
            }
            px[size_t(y) * size_t(w) + size_t(x)] = v;
        }
    }
    double a = direction * 0.785398;
    int mx = int(cx + std::cos(a) * w / 4), my = int(cy + std::sin(a) * h / 4);
    px[size_t(my) * size_t(w) + size_t(mx)] = MK_RED;
    px[size_t(h / 2 + (h > 2 ? 1 : 0)) * size_t(w) + size_t(w / 2)] = MK_GREEN;
    for (int k = 0; k < 8 && k < w; k++) {
        if (h > 3) {
            px[size_t(h / 2 - 1) * size_t(w) + size_t(k)] = Mk_Fixed(k);
        }
    }
    return px;
}

// A soft puff of translucent codes: dark ramp outside, light ramp inside, coloured core.
Pixels Puff(int size, int phase) {
    Pixels px(size_t(size) * size_t(size), 0);
    const double c = (size - 1) / 2.0, r = size / 2.0 - phase;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            double d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c)) / r;
            if (d > 1.0) {
                continue;
            }
            int step = int((1.0 - d) * 15.99);
            px[size_t(y) * size_t(size) + size_t(x)] = uint8_t(d < 0.3   ? 96 + (step & 7)
                                                               : d < 0.6 ? 80 + step
                                                                         : 64 + step);
        }
    }
    return px;
}

// A flame of the first eight colours, flickering with the phase.
Pixels Flame(int w, int h, int phase) {
    Pixels px(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; y++) {
        int half = (w / 2) * y / h + ((y + phase) % 3);
        for (int x = w / 2 - half; x <= w / 2 + half && x < w; x++) {
            if (x >= 0) {
                px[size_t(y) * size_t(w) + size_t(x)] = uint8_t(1 + (y * 8 / h));
            }
        }
    }
    return px;
}

// The open teleport, a flare of the fire ramp round a white core, and its sparks' first frames: a
// disc filling its square with eight rays through its rim, turned and pulsing from frame to frame
// so that the three frames flicker. Every ring is thicker than a pixel and only the rim touches the
// transparent surround, which the accelerated renderers cut away: the disc shows whole in all four
// programs.
constexpr int kTeleportSide = 32, kTeleportFrames = 3;

Pixels Teleport(int frame) {
    constexpr int n = kTeleportSide;
    Pixels px(size_t(n) * size_t(n), 0);
    const double c = (n - 1) / 2.0;
    const double turn = frame * 0.26;        // radians: a third of the rays' spacing a frame
    const double pulse = 0.06 * (frame % 2); // the core swells every other frame
    for (int y = 0; y < n; y++) {
        for (int x = 0; x < n; x++) {
            const double dx = x - c, dy = y - c;
            const double r = std::sqrt(dx * dx + dy * dy) / (n / 2.0);
            const double ray = std::pow(std::fabs(std::cos(4.0 * (std::atan2(dy, dx) + turn))), 8.0);
            if (r > 0.94 + 0.5 * ray) {
                continue;
            }
            const double heat = r - pulse - 0.2 * ray; // lower is hotter
            px[size_t(y) * size_t(n) + size_t(x)] = heat < 0.36   ? Mk_Grey(63)
                                                    : heat < 0.5  ? Mk_Fixed(MK_CREAM)
                                                    : heat < 0.62 ? Mk_Fixed(MK_LIGHT)
                                                    : heat < 0.72 ? Mk_Fixed(MK_YELLOW)
                                                    : heat < 0.8  ? Mk_Fixed(MK_GOLD)
                                                                  : Mk_Fixed(MK_ORANGE);
        }
    }
    return px;
}

constexpr int32_t kFootHotY = 0x10000; // the hot spot on the bottom edge

struct Picture {
    std::string name;
    int w, h;
    Pixels pixels;
    const Palette* palette;
    int32_t hotY = kFootHotY;
};

std::string Numbered(const std::string& stem, int n) {
    return stem + std::to_string(n);
}

std::vector<std::string> Cycle(const std::vector<std::string>& names, size_t count, size_t emptyEvery) {
    std::vector<std::string> out;
    for (size_t i = 0; i < count; i++) {
        out.push_back(emptyEvery && i % emptyEvery == emptyEvery - 1 ? "" : names[i % names.size()]);
    }
    return out;
}

} // namespace

std::vector<uint8_t> Mk_LbrBuild(const std::vector<MkLbrItem>& items, uint8_t signature0) {
    std::vector<uint8_t> out(LBR_HEADER_SIZE);
    std::vector<LibDirEntry> dir;
    for (const MkLbrItem& item : items) {
        LibDirEntry e{uint32_t(out.size()), uint32_t(item.data.size()), {}};
        for (size_t i = 0; i < LBR_NAME_SIZE && i < item.name.size(); i++) {
            e.name[i] = item.name[i];
        }
        dir.push_back(e);
        out.insert(out.end(), item.data.begin(), item.data.end());
    }
    Lbr_PutHeader(out.data(),
                  LibHeader{{signature0, 'L', 'B', 'R'}, int32_t(items.size()), int32_t(out.size())});
    for (const LibDirEntry& e : dir) {
        uint8_t bytes[LBR_DIRENTRY_SIZE];
        Lbr_PutDirEntry(bytes, e);
        out.insert(out.end(), bytes, bytes + LBR_DIRENTRY_SIZE);
    }
    return out;
}

std::vector<uint8_t> Mk_PlainPicture(int32_t width, int32_t height, std::span<const uint8_t> pixels,
                                     std::span<const uint8_t> palette, int32_t hotY) {
    std::vector<uint8_t> packed(SPRITE_MAX_DATA);
    uint32_t length = 0;
    if (Sprite_Pack(pixels, width, height, false, packed, length) != SpriteError::None) {
        throw std::runtime_error("picture cannot be packed");
    }
    std::vector<uint8_t> item(PIC_HEADER_SIZE + length + PIC_PALETTE_SIZE);
    Pic_PutHeader(item.data(), PicHeader{width, height, 0x8000, hotY});
    std::copy_n(packed.begin(), length, item.begin() + PIC_HEADER_SIZE);
    std::copy_n(palette.begin(), PIC_PALETTE_SIZE, item.end() - PIC_PALETTE_SIZE);
    return item;
}

std::vector<uint8_t> Mk_GlPicture(int32_t width, int32_t height, std::span<const uint8_t> pixels,
                                  std::span<const uint8_t> palette, uint32_t drawnWidth, uint32_t drawnHeight,
                                  int32_t hotX, int32_t hotY) {
    std::vector<uint8_t> packed(SPRITE_MAX_DATA);
    uint32_t length = 0;
    if (Sprite_Pack(pixels, width, height, false, packed, length) != SpriteError::None) {
        throw std::runtime_error("picture cannot be packed");
    }
    std::vector<uint8_t> item(PIC_GL_HEADER_SIZE + length + PIC_PALETTE_SIZE);
    Pic_PutGlHeader(item.data(), PicGlHeader{{width, height, hotX, hotY}, drawnWidth, drawnHeight});
    std::copy_n(packed.begin(), length, item.begin() + PIC_GL_HEADER_SIZE);
    std::copy_n(palette.begin(), PIC_PALETTE_SIZE, item.end() - PIC_PALETTE_SIZE);
    return item;
}

std::vector<uint8_t> Mk_PhaseItem(uint8_t kind, const std::vector<std::string>& names, int16_t height,
                                  int16_t width) {
    std::vector<uint8_t> item(Phase_MinSize(kind), 0);
    item[0] = kind;
    PutI16(item.data() + 2, height);
    PutI16(item.data() + 4, width);
    const PhaseKind& k = kPhaseKinds[kind];
    for (size_t i = 0; i < k.names && i < names.size(); i++) {
        for (size_t c = 0; c < LBR_NAME_SIZE && c < names[i].size(); c++) {
            item[k.firstName + i * LBR_NAME_SIZE + c] = uint8_t(names[i][c]);
        }
    }
    return item;
}

namespace {

// ---- effects

// The explosions and visual effects are seen from close by: a shell bursts a few steps from the hero,
// a bullet hits the ground at his feet. Their pictures are kEffectSide pixels a side, so that an
// effect standing as tall as the tallest view of the DOS builds (480 rows) shows a pixel at most four
// rows tall; the converter keeps the side unscaled for the accelerated renderers. They are drawn in
// the translucent-sprite codes, which every renderer colours alike: a core of the fire ramp, a haze
// that lightens what lies behind it and fades to its rim, smoke that darkens it. Their phases are
// marked translucent, so that the DOS builds put the codes through their translucency table rather
// than taking them for colours.
constexpr int kEffectSide = 128;
constexpr uint8_t kDarkenCode = 64, kLightenCode = 80, kFireCode = 96;
constexpr int kTranslucentSteps = 16;

// A step of the darkening or the lightening ramp, 0 (faintest) .. 15; a colour of the fire ramp.
uint8_t Darken(int step) {
    return uint8_t(kDarkenCode + std::clamp(step, 0, kTranslucentSteps - 1));
}
uint8_t Lighten(int step) {
    return uint8_t(kLightenCode + std::clamp(step, 0, kTranslucentSteps - 1));
}
uint8_t FireCode(int k) {
    return uint8_t(kFireCode + std::clamp(k, 0, MK_CREAM));
}

// Where a point of a picture lies in a shape: 0 at its middle, 1 at its rim, more outside. The
// picture runs from -1 to 1 across and down.
using Shape = double (*)(double x, double y, int frame);
constexpr double kOutside = 2.0;

// A ball whose rim wavers with the direction, differently from frame to frame.
double Ragged(double x, double y, int frame) {
    const double a = std::atan2(y, x);
    const double rim =
        1.0 - 0.05 * (1 + std::sin(7 * a + 1.7 * frame)) - 0.03 * (1 + std::sin(3 * a - 2.3 * frame));
    return std::sqrt(x * x + y * y) / rim;
}

// A flame: a round foot low in the picture and a tongue swaying up to a flickering tip.
double Tongue(double x, double y, int frame) {
    constexpr double foot = 0.35, halfWidth = 0.8;
    const double tip = -0.92 + 0.06 * std::sin(2.1 * frame);
    if (y >= foot) {
        return std::hypot(x / halfWidth, (y - foot) / (1.0 - foot));
    }
    if (y <= tip) {
        return kOutside;
    }
    const double along = (foot - y) / (foot - tip); // 0 at the foot, 1 at the tip
    x -= 0.12 * std::sin(4.0 * y + 1.9 * frame) * along;
    return std::hypot(x / (halfWidth * std::sqrt(1.0 - along)), along * along);
}

// A shape reaching `reach` of a w x h picture, each of its pixels coloured by where it lies in it.
template <typename Colour> Pixels Fill(int w, int h, Shape shape, int frame, double reach, Colour colour) {
    Pixels px(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const double r = shape((2.0 * x + 1 - w) / (w * reach), (2.0 * y + 1 - h) / (h * reach), frame);
            if (r < 1.0) {
                px[size_t(y) * size_t(w) + size_t(x)] = colour(r);
            }
        }
    }
    return px;
}

// How a frame burns: the fire core's share of the shape, the coolest fire colour at the core's rim
// and the haze's strongest step, just outside the core.
struct Heat {
    double core;
    int coolest;
    int haze;
};

// A shape filled by its heat: the fire ramp from cream in the middle down to the coolest colour, then
// the haze fading step by step to the faintest at the rim.
Pixels Burn(int w, int h, Shape shape, int frame, double reach, const Heat& heat) {
    return Fill(w, h, shape, frame, reach, [&heat](double r) {
        return r < heat.core ? FireCode(MK_CREAM - int((MK_CREAM - heat.coolest + 1) * r / heat.core))
                             : Lighten(int((heat.haze + 1) * (1.0 - r) / (1.0 - heat.core)));
    });
}

// Smoke darkest in the middle, thinning to its rim.
Pixels Smoke(int frame, double reach, int darkest) {
    return Fill(kEffectSide, kEffectSide, Ragged, frame, reach,
                [darkest](double r) { return Darken(int((darkest + 1) * std::sqrt(1.0 - r))); });
}

// From `first` at t = 0 to 1, reached when t is 1 / quick; a step from first to last.
double Swell(double first, double t, double quick) {
    return first + (1.0 - first) * std::min(1.0, t * quick);
}

int Fade(int first, int last, double t) {
    return first + int(std::lround((last - first) * t));
}

// The frames of each look, t running from 0 at the first to 1 at the last: a fireball that swells
// and cools to a fading haze; a flash, smaller and whiter; smoke that spreads and thins; a flame that
// burns down; the small flickering flames of the flame and napalm shots.
Pixels FireFrame(int frame, double t) {
    return Burn(kEffectSide, kEffectSide, Ragged, frame, Swell(0.7, t, 3.0),
                Heat{0.55 * (1.0 - t), MK_ORANGE, Fade(15, 5, t)});
}
Pixels FlashFrame(int frame, double t) {
    return Burn(kEffectSide, kEffectSide, Ragged, frame, Swell(0.55, t, 4.0),
                Heat{0.35 * (1.0 - t), MK_YELLOW, Fade(15, 3, t)});
}
Pixels SmokeFrame(int frame, double t) {
    return Smoke(frame, Swell(0.6, t, 1.0), Fade(11, 2, t));
}
Pixels FlameFrame(int frame, double t) {
    return Burn(kEffectSide, kEffectSide, Tongue, frame, Swell(0.8, t, 3.0),
                Heat{0.6 * (1.0 - t), MK_RUST, Fade(13, 5, t)});
}
// The flame and napalm shots read their world sizes from their first phase's size fields: their
// flames keep the size those fields give.
constexpr int kShotFlameW = 24, kShotFlameH = 40;
Pixels ShotFlameFrame(int frame, double) {
    return Burn(kShotFlameW, kShotFlameH, Tongue, frame, 1.0, Heat{0.5, MK_RUST, 12});
}
// The spark gun's ball: a white-hot core in a yellow glow, pulsing from frame to frame. The world reads
// no size of its phases but their height, which its drawn height follows.
Pixels SparkBallFrame(int frame, double) {
    return Burn(kEffectSide, kEffectSide, Ragged, frame, 0.75 + 0.1 * (frame % 2), Heat{0.45, MK_YELLOW, 15});
}

struct EffectLook {
    const char* stem; // its pictures: the stem and the frame number
    int frames;
    int w, h;
    Pixels (*draw)(int frame, double t);
    bool flickers; // its phases go round its frames (shots) rather than play them once (effects)
};
enum EffectLookId { FIREBALL, FLASH, SMOKE, BURST_FLAME, SHOT_FLAME, SPARK_BALL, EFFECT_LOOKS };
constexpr EffectLook kEffectLooks[] = {
    {"FXFIR_", 8, kEffectSide, kEffectSide, FireFrame, false},
    {"FXFLS_", 8, kEffectSide, kEffectSide, FlashFrame, false},
    {"FXSMK_", 6, kEffectSide, kEffectSide, SmokeFrame, false},
    {"FXFLM_", 8, kEffectSide, kEffectSide, FlameFrame, false},
    {"FLAMT_", 4, kShotFlameW, kShotFlameH, ShotFlameFrame, true},
    {"FXSPB_", 4, kEffectSide, kEffectSide, SparkBallFrame, true},
};
static_assert(sizeof(kEffectLooks) / sizeof(kEffectLooks[0]) == EFFECT_LOOKS);

void AddEffectPictures(std::vector<Picture>& pics, const Palette* palette) {
    for (const EffectLook& look : kEffectLooks) {
        for (int f = 0; f < look.frames; f++) {
            const double t = look.frames > 1 ? double(f) / (look.frames - 1) : 0.0;
            pics.push_back({Numbered(look.stem, f), look.w, look.h, look.draw(f, t), palette});
        }
    }
}

// ---- debris

// The pieces that blasts and destroyed objects throw fly past the camera, a dozen from a building's
// fall. Their pictures are kEffectSide pixels a side like the effects', so that a piece as tall as the
// tallest view of the DOS builds shows a pixel at most four rows tall. The world draws a piece twice its
// size tall over its first phase's height and reads no box from its phases (sizes 3 to 5 are 0): each
// phase is as tall as its picture, so that the pieces are drawn as tall as they ever were and the world
// is the one it was. A piece is an opaque chunk in the codes every renderer colours, lit from the upper
// left with a dark rim, and turns over its four frames: camouflage plates of the armour (the DOS builds
// paint them in the mission's camouflage, as the hulls they come from), rust-streaked scraps of metal, rusty
// tubes with their hollow ends, and clods of earth with stones in them.
constexpr int kDebrisFrames = 4;
constexpr int kShades = 16;
constexpr int kShadowed = 5, kHalfLit = 8, kLit = 11; // shades: below these, in shadow .. lit
constexpr int kRimCorners = 7;
constexpr double kPi = 3.14159265358979;
// radians a frame turns a chunk: a little more than an eighth of a turn, so that it tumbles
constexpr double kTurnPerFrame = kPi / 4 + 0.3;

// Where a point lies in a chunk turned to the frame: its shade 0 (darkest) .. 15, or -1 outside.
// x and y run from -1 to 1 across and down the picture.
using ChunkShade = int (*)(double x, double y, int variant);
// The ink of a shade, given the pixel's place for speckles.
using ChunkInk = uint8_t (*)(int shade, int x, int y);

// The light falls from the upper left: 1 on the lit side of a point at distance 1, -1 on the far side.
double LitSide(double x, double y) {
    return -(x + y) / std::sqrt(2.0);
}

int Shade(double light, double depth) {
    constexpr double kRim = 0.08; // the dark edge, a share of the way in
    if (depth < kRim) {
        return 1;
    }
    return std::clamp(int(std::lround(7.5 + 5.5 * light + 4.0 * (depth - 0.5))), 2, kShades - 1);
}

// A flat lump: seven corners at even angles and their distances from the middle, straight edges
// between them.
int Lump(double x, double y, int variant) {
    static constexpr double kRims[2][kRimCorners] = {{0.92, 0.55, 0.85, 0.62, 0.95, 0.48, 0.78},
                                                     {0.70, 0.95, 0.50, 0.88, 0.66, 0.90, 0.58}};
    const double* rim = kRims[variant % 2];
    const double step = 2 * kPi / kRimCorners;
    const double a = std::atan2(y, x) + kPi; // 0 .. 2 pi
    const int k = std::min(kRimCorners - 1, int(a / step));
    const int next = (k + 1) % kRimCorners;
    // where the ray from the middle through the point crosses the edge from corner k to the next
    const double ax = rim[k] * std::cos(k * step - kPi), ay = rim[k] * std::sin(k * step - kPi);
    const double ex = rim[next] * std::cos((k + 1) * step - kPi) - ax;
    const double ey = rim[next] * std::sin((k + 1) * step - kPi) - ay;
    const double r = std::hypot(x, y);
    const double dx = x / std::max(r, 1e-9), dy = y / std::max(r, 1e-9);
    const double edge = (ax * ey - ay * ex) / (dx * ey - dy * ex);
    if (r >= edge) {
        return -1;
    }
    return Shade(LitSide(x, y) / edge, 1.0 - r / edge);
}

// A tube lying across the picture, long and thin (the second variant shorter and thicker): its round
// side lit from above, its far end an open dark ring.
int Tube(double x, double y, int variant) {
    const double halfLength = variant == 0 ? 0.9 : 0.7, halfWidth = variant == 0 ? 0.3 : 0.42;
    const double endWidth = halfWidth * 0.45; // the ellipse of an end seen at a slant
    constexpr double kHollow = 0.7;           // of the end's ellipse: the hole
    const double across = y / halfWidth;      // -1 top .. 1 bottom
    const double beyond = std::fabs(x) - halfLength;
    if (std::fabs(across) >= 1.0 || (beyond > 0 && std::hypot(beyond / endWidth, across) >= 1.0)) {
        return -1;
    }
    if (x > halfLength - endWidth && std::hypot((x - halfLength) / endWidth, across) < kHollow) {
        return 0; // the hollow
    }
    return Shade(-across, 1.0 - std::fabs(across));
}

uint8_t CamoInk(int shade, int, int) {
    return Mk_Camo(shade);
}
// Metal: grey, rust running down it in streaks of uneven length, two columns of every four.
uint8_t MetalInk(int shade, int x, int y) {
    constexpr int kStreakWidth = 5, kStreakLength = 48, kColumns = 4, kRustyColumns = 2;
    const int column = x / kStreakWidth;
    const bool rust =
        column % kColumns < kRustyColumns && (y + column * 23) % kStreakLength < kStreakLength * 3 / 4;
    return rust ? Mk_Fixed(shade < kHalfLit ? MK_BRICK : MK_RUST) : Mk_Grey(12 + 3 * shade);
}
// Rusty tubes; shade 0 is the hollow.
uint8_t RustInk(int shade, int, int) {
    return shade == 0 ? Mk_Grey(4)
                      : Mk_Fixed(shade < kShadowed ? MK_BRICK
                                 : shade < kLit    ? MK_RUST
                                                   : MK_ORANGE);
}
// Earth: brick brown going dark grey in the shade, a pale stone here and there.
uint8_t EarthInk(int shade, int x, int y) {
    constexpr int kStoneCell = 9, kStoneEvery = 11;
    const bool stone = ((x / kStoneCell) * 7 + (y / kStoneCell) * 13) % kStoneEvery == 0;
    return stone ? Mk_Grey(20 + 2 * shade) : shade < kShadowed ? Mk_Grey(4 + 2 * shade) : Mk_Fixed(MK_BRICK);
}

struct DebrisLook {
    const char* phase; // the phases' pattern: "%i" the frame
    const char* stem;  // the pictures' stem
    ChunkShade shape;
    int variant;
    ChunkInk ink;
};
constexpr DebrisLook kDebrisLooks[] = {
    {"P_Cam1_%i", "PCAM1_", Lump, 0, CamoInk},  {"P_Cam2_%i", "PCAM2_", Lump, 1, CamoInk},
    {"P_Met1_%i", "PMET1_", Lump, 1, MetalInk}, {"P_Met2_%i", "PMET2_", Lump, 0, MetalInk},
    {"P_Tub1_%i", "PTUB1_", Tube, 0, RustInk},  {"P_Tub2_%i", "PTUB2_", Tube, 1, RustInk},
    {"P_Grn1_%i", "PGRN1_", Lump, 0, EarthInk}, {"P_Grn2_%i", "PGRN2_", Lump, 1, EarthInk},
};

// A chunk turned to its frame.
Pixels DebrisFrame(const DebrisLook& look, int frame) {
    constexpr int n = kEffectSide;
    const double turn = frame * kTurnPerFrame;
    const double c = std::cos(turn), s = std::sin(turn);
    Pixels px(size_t(n) * size_t(n), 0);
    for (int y = 0; y < n; y++) {
        for (int x = 0; x < n; x++) {
            const double u = (2.0 * x + 1 - n) / n, v = (2.0 * y + 1 - n) / n;
            const int shade = look.shape(u * c + v * s, v * c - u * s, look.variant);
            if (shade >= 0) {
                px[size_t(y) * size_t(n) + size_t(x)] = look.ink(shade, x, y);
            }
        }
    }
    return px;
}

void AddDebris(std::vector<Picture>& pics, std::vector<MkLbrItem>& items, const Palette* palette) {
    for (const DebrisLook& look : kDebrisLooks) {
        for (int f = 0; f < kDebrisFrames; f++) {
            char phase[16];
            std::snprintf(phase, sizeof phase, look.phase, f);
            const std::string picture = Numbered(look.stem, f);
            pics.push_back({picture, kEffectSide, kEffectSide, DebrisFrame(look, f), palette});
            items.push_back({phase, Mk_PhaseItem(0, {picture}, kEffectSide, kEffectSide)});
        }
    }
}

std::vector<uint8_t> TranslucentPhase(const std::string& picture, int h, int w) {
    std::vector<uint8_t> item = Mk_PhaseItem(0, {picture}, int16_t(h), int16_t(w));
    item[1] = 1; // drawn among the translucent sprites
    return item;
}

// The phases that shots, effects, debris and the network heroes' souls load with every mission whose
// types use them: numbered runs of simple phases. The effects play their look's frames from the first
// to the last over their phases; the shots show the puffs, the spark, the teleport's flare and the
// small flames. A phase showing translucent pictures is marked translucent.
void AddShotPhases(std::vector<MkLbrItem>& items, const std::vector<std::string>& puffs) {
    enum Look { PUFF, SPARK, TELEPORT, EFFECT };
    struct Run {
        const char* pattern;
        int from, to;
        Look look;
        EffectLookId effect = EFFECT_LOOKS;
    };
    // The exit and its circling sparks show the first three "SpkEx" frames, the teleport's flare; the
    // sparks fading away show the small spark. The spark shot flies as the first four "Spark" phases,
    // a glowing ball, its end (an effect) shows the rest. The debris pieces show their chunks.
    static constexpr Run kRuns[] = {
        {"ExplA%03i", 0, 18, EFFECT, FIREBALL},
        {"FxNap%03i", 0, 9, EFFECT, BURST_FLAME},
        {"FxPls%03i", 0, 10, EFFECT, FLASH},
        {"FxPuf%03i", 0, 12, EFFECT, SMOKE},
        {"Spark%03i", 0, 3, EFFECT, SPARK_BALL},
        {"Spark%03i", 4, 8, EFFECT, FLASH},
        {"FxBuA%03i", 0, 9, EFFECT, FLASH},
        {"FxBuB%03i", 0, 5, EFFECT, FLASH},
        {"FxShA%03i", 0, 12, EFFECT, FIREBALL},
        {"FxShB%03i", 0, 15, EFFECT, FIREBALL},
        {"Grena%03i", 0, 3, SPARK},
        {"Napal%03i", 0, 7, EFFECT, SHOT_FLAME},
        {"Crack%03i", 5, 24, SPARK},
        {"SpkEx%03i", 0, 2, TELEPORT},
        {"SpkEx%03i", 3, 8, SPARK},
        {"Torna%03i", 0, 14, PUFF},
        {"Soul_%03i", 0, 2, PUFF},
        {"P_FxG_%i", 0, 7, PUFF},
    };
    for (const Run& r : kRuns) {
        const int count = r.to - r.from + 1;
        for (int n = r.from; n <= r.to; n++) {
            char name[16];
            std::snprintf(name, sizeof name, r.pattern, n);
            const int i = n - r.from;
            if (r.look == EFFECT) {
                const EffectLook& look = kEffectLooks[r.effect];
                const int frame = look.flickers ? i % look.frames : i * look.frames / count;
                items.push_back({name, TranslucentPhase(Numbered(look.stem, frame), look.h, look.w)});
            } else if (r.look == PUFF) {
                items.push_back({name, TranslucentPhase(puffs[size_t(i) % puffs.size()], 32, 32)});
            } else if (r.look == TELEPORT) {
                items.push_back(
                    {name, Mk_PhaseItem(0, {Numbered("TPORT_", n)}, kTeleportSide, kTeleportSide)});
            } else {
                items.push_back({name, Mk_PhaseItem(0, {"SPK__A"}, 5, 3)});
            }
        }
    }
    for (const char* single : {"Mine", "Plasma", "Bullet", "Rocket", "Harpn"}) {
        items.push_back({single, Mk_PhaseItem(0, {"SPK__A"}, 5, 3)});
    }
}

// ---- bonuses

// The game draws a bonus picture as tall as twice its kind's world size, however many pixels high
// it is: 280 cm for the energy and the guns, 200 cm for the ammunition, where the hero stands 200
// cm tall. Each bonus is drawn at the foot of a transparent canvas tall enough that its largest
// side comes to at most half the hero's height: a pick-up floating before his chest, not a band
// across his view.
constexpr int kHeroHeightCm = 200;
constexpr int kPickUpMostCm = kHeroHeightCm / 2;
constexpr int kEnergyWorldCm = 140, kAmmoWorldCm = 100, kGunWorldCm = 140;
// The drawings: the energy ball at its largest, the ammunition box, the gun case.
constexpr int kEnergySide = 24;
constexpr int kAmmoWidth = 20, kAmmoHeight = 16;
constexpr int kGunWidth = 32, kGunHeight = 12;
constexpr int kEnergyFirstFrame = 4, kEnergyLastFrame = 15, kEnergyWholeFrames = 4;
constexpr int kEnergyShrinkStep = 2; // pixels a vanishing frame loses

// The smallest power of two of at least n: the accelerated converter keeps such a side unscaled.
int Pow2AtLeast(int n) {
    int s = 1;
    while (s < n) {
        s *= 2;
    }
    return s;
}

struct Canvas {
    int w, h;
};

// The canvas for a drawing `width` pixels wide and `side` at its largest, of a kind of world size
// worldCm, that keeps it within the pick-up size.
Canvas CanvasFor(int width, int side, int worldCm) {
    const int tall = (side * 2 * worldCm + kPickUpMostCm - 1) / kPickUpMostCm;
    return Canvas{Pow2AtLeast(width), Pow2AtLeast(tall)};
}

// The drawing w x h put on the canvas, centred across, its top at row top.
Pixels OnCanvas(const Pixels& drawing, int w, int h, const Canvas& c, int top) {
    Pixels px(size_t(c.w) * size_t(c.h), 0);
    const int left = (c.w - w) / 2;
    for (int y = 0; y < h; y++) {
        std::copy_n(drawing.begin() + y * w, w, px.begin() + (top + y) * c.w + left);
    }
    return px;
}

// The energy bonus's twelve frames: a ball that keeps its centre and shrinks as it vanishes.
void AddEnergyBonus(std::vector<Picture>& pics, std::vector<MkLbrItem>& items, const Palette* palette) {
    const Canvas canvas = CanvasFor(kEnergySide, kEnergySide, kEnergyWorldCm);
    for (int f = kEnergyFirstFrame; f <= kEnergyLastFrame; f++) {
        const std::string pic = "ENRGY_" + std::to_string(f / 10) + std::to_string(f % 10);
        const int vanished = std::max(0, f - (kEnergyFirstFrame + kEnergyWholeFrames - 1));
        const int size = kEnergySide - vanished * kEnergyShrinkStep;
        const Pixels ball = Hull(size, size, f, false);
        const int top = canvas.h - (kEnergySide + size) / 2;
        pics.push_back({pic, canvas.w, canvas.h, OnCanvas(ball, size, size, canvas, top), palette});
        char phase[16];
        std::snprintf(phase, sizeof phase, "Enrgy%03i", f);
        items.push_back({phase, Mk_PhaseItem(0, {pic}, int16_t(canvas.h), int16_t(canvas.w))});
    }
}

// Every bonus: the energy ball, and the ammunition and gun bonuses, a box and a longer case marked by
// a stripe of their gun's colour.
void AddBonuses(std::vector<Picture>& pics, std::vector<MkLbrItem>& items, const Palette* palette) {
    AddEnergyBonus(pics, items, palette);
    static const char* const kBonusNames[2][10] = {{"B_APlsm", "B_AMach", "B_ASprk", "B_AFlam", "B_ACann",
                                                    "B_AGren", "B_ARckt", "B_ATorn", "B_AMgFl", "B_AMine"},
                                                   {"B_GPlsm", "B_GMach", "B_GSprk", "B_GFlam", "B_GCann",
                                                    "B_GGren", "B_GRckt", "B_GTorn", "B_GMgFl", nullptr}};
    for (int g = 0; g < 10; g++) {
        for (int k = 0; k < 2; k++) {
            if (kBonusNames[k][g] == nullptr) {
                continue;
            }
            const std::string pic = std::string(k == 0 ? "BA" : "BG") + "_" + std::to_string(g);
            const int w = k == 0 ? kAmmoWidth : kGunWidth;
            const int h = k == 0 ? kAmmoHeight : kGunHeight;
            Pixels px = Hull(w, h, 0, true);
            for (int x = 2; x < w - 2; x++) {
                px[size_t(h / 2) * size_t(w) + size_t(x)] = g < 8 ? Mk_Fixed(g) : g == 8 ? MK_RED : MK_GREEN;
            }
            const Canvas canvas = CanvasFor(w, std::max(w, h), k == 0 ? kAmmoWorldCm : kGunWorldCm);
            pics.push_back({pic, canvas.w, canvas.h, OnCanvas(px, w, h, canvas, canvas.h - h), palette});
            items.push_back(
                {kBonusNames[k][g], Mk_PhaseItem(0, {pic}, int16_t(canvas.h), int16_t(canvas.w))});
        }
    }
}

// ---- network heroes

// The game draws another player's hero 400 cm tall, however many pixels high his phase is, with the
// hot spot at his eye, 183 cm over his feet. His walker is drawn at the foot of a transparent canvas
// twice its height (powers of two, which the converter keeps unscaled), the hot spot at its eye
// row: he stands his own height, his feet on the ground.
constexpr int kHeroSpriteCm = 400, kHeroEyeCm = 183;
constexpr int kHeroCanvasW = 64, kHeroCanvasH = 128;
constexpr int kHeroDrawnH = kHeroCanvasH * kHeroHeightCm / kHeroSpriteCm;
constexpr int kHeroDirections = 5, kHeroNarrowest = 40;
constexpr char kFirstHeroFrame = 'A', kLastHeroFrame = 'I'; // standing, then walking
constexpr int kHeroPhaseNames = 51;

void AddNetworkHeroes(std::vector<Picture>& pics, std::vector<MkLbrItem>& items, const Palette* palette) {
    constexpr int64_t canvasCm = int64_t(kHeroCanvasH) * kHeroHeightCm;
    constexpr int32_t eyeHotY = int32_t(((canvasCm - int64_t(kHeroDrawnH) * kHeroEyeCm) << 16) / canvasCm);
    const Canvas canvas{kHeroCanvasW, kHeroCanvasH};
    std::vector<std::string> heroes;
    for (int d = 0; d < kHeroDirections; d++) {
        const int w = kHeroNarrowest + d;
        heroes.push_back(Numbered("PLAYR_", d));
        const Pixels walker = Hull(w, kHeroDrawnH, d, d % 2 == 1);
        pics.push_back({heroes.back(), canvas.w, canvas.h,
                        OnCanvas(walker, w, kHeroDrawnH, canvas, canvas.h - kHeroDrawnH), palette, eyeHotY});
    }
    for (char c = kFirstHeroFrame; c <= kLastHeroFrame; c++) {
        items.push_back({std::string("Hero_") + c, Mk_PhaseItem(4, Cycle(heroes, kHeroPhaseNames, 0),
                                                                int16_t(canvas.h), int16_t(canvas.w))});
    }
}

} // namespace

std::vector<uint8_t> Mk_PictureLibrary() {
    // the ordinary families share one palette: their colours are the renderers' own
    static const Palette ordinary = Mk_SpritePalette(), puff = TranslucentPalette(), fire = FirePalette();
    std::vector<Picture> pics;
    std::vector<std::string> boats, aeros, walkers, puffs, flames;
    for (int d = 0; d < 8; d++) {
        boats.push_back(Numbered("BOAT_A", d));
        pics.push_back({boats.back(), 100, 20, Hull(100, 20, d, false), &ordinary});
    }
    for (int d = 0; d < 4; d++) {
        aeros.push_back(Numbered("AERO_A", d));
        pics.push_back({aeros.back(), 120, 15, Hull(120, 15, d * 2, false), &ordinary});
    }
    pics.push_back({"TREE_A", 200, 250, Hull(200, 250, 3, false), &ordinary});
    pics.push_back({"TREE_B", 30, 57, Hull(30, 57, 1, false), &ordinary});
    pics.push_back({"BLD__A", 64, 48, Hull(64, 48, 5, true), &ordinary});
    for (int d = 0; d < 5; d++) {
        walkers.push_back(Numbered("WALK_A", d));
        pics.push_back({walkers.back(), 40 + d, 60 - d, Hull(40 + d, 60 - d, d, d % 2 == 1), &ordinary});
    }
    for (int p = 0; p < 4; p++) {
        puffs.push_back(Numbered("FXPUF", p));
        pics.push_back({puffs.back(), 32, 32, Puff(32, p * 2), &puff});
    }
    for (int p = 0; p < 3; p++) {
        flames.push_back(Numbered("FIRE_A", p));
        pics.push_back({flames.back(), 24, 40, Flame(24, 40, p), &fire});
    }
    pics.push_back({"DOT__A", 1, 1, Pixels{Mk_Camo(8)}, &ordinary});
    for (int f = 0; f < kTeleportFrames; f++) {
        pics.push_back({Numbered("TPORT_", f), kTeleportSide, kTeleportSide, Teleport(f), &ordinary});
    }
    AddEffectPictures(pics, &puff);
    pics.push_back(
        {"SPK__A", 3, 5,
         Pixels{0, Mk_Fixed(MK_CREAM), 0, Mk_Fixed(MK_YELLOW), Mk_Fixed(MK_LIGHT), Mk_Fixed(MK_YELLOW), 0,
                MK_RED, 0, Mk_Fixed(MK_ORANGE), Mk_Fixed(MK_AMBER), Mk_Fixed(MK_ORANGE), 0, Mk_Grey(63), 0},
         &ordinary});

    std::vector<MkLbrItem> items;
    items.push_back({"S_PHASES", {}});
    items.push_back({"Spin16", Mk_PhaseItem(2, Cycle(aeros, 16, 0), 15, 120)});
    items.push_back({"Spin17", Mk_PhaseItem(3, Cycle(aeros, 17, 5), 15, 120)});
    items.push_back({"Tree_A", Mk_PhaseItem(0, {"TREE_A"}, 250, 200)});
    items.push_back({"Tree_B", Mk_PhaseItem(0, {"TREE_B"}, 57, 30)});
    items.push_back({"Walk_A", Mk_PhaseItem(4, Cycle(walkers, 51, 0), 60, 40)});
    items.push_back({"Walk_B", Mk_PhaseItem(5, Cycle(walkers, 85, 7), 60, 40)});
    items.push_back({"Walk_C", Mk_PhaseItem(6, Cycle(walkers, 85, 0), 60, 40)});
    items.push_back(
        {"Karl_A", Mk_PhaseItem(7, Cycle({"BOAT_A0", "WALK_A1", "TREE_B", "AERO_A2"}, 160, 9), 60, 40)});
    for (int p = 0; p < 4; p++) {
        items.push_back({Numbered("FxPuf", p), TranslucentPhase(puffs[size_t(p)], 32, 32)});
    }
    for (int p = 0; p < 3; p++) {
        items.push_back({Numbered("Fire_", p), Mk_PhaseItem(0, {flames[size_t(p)]}, 40, 24)});
    }
    items.push_back({"Dot_A", Mk_PhaseItem(0, {"DOT__A"}, 1, 1)});
    items.push_back({"Spk_A", Mk_PhaseItem(0, {"SPK__A"}, 5, 3)});
    AddShotPhases(items, puffs);
    AddDebris(pics, items, &ordinary);
    AddBonuses(pics, items, &ordinary);
    AddNetworkHeroes(pics, items, &ordinary);
    std::vector<MkLbrItem> staticPictures;
    Mk_StaticFamilies(items, staticPictures);
    std::vector<MkLbrItem> enemyPictures;
    Mk_EnemyLibraryItems(items, enemyPictures);
    Mk_ConvoyLibraryItems(items, enemyPictures);
    items.push_back({"E_PHASES", {}});
    items.push_back({"S_PICS", {}});
    for (const Picture& p : pics) {
        items.push_back({p.name, Mk_PlainPicture(p.w, p.h, p.pixels, *p.palette, p.hotY)});
    }
    items.insert(items.end(), staticPictures.begin(), staticPictures.end());
    items.insert(items.end(), enemyPictures.begin(), enemyPictures.end());
    items.push_back({"E_PICS", {}});
    std::string note = "K.U.V. sample picture library\r\n";
    items.push_back({"README", std::vector<uint8_t>(note.begin(), note.end())});
    return Mk_LbrBuild(items);
}

void Mk_Pictures(MkData& data) {
    Mk_AddBytes(data, "KUV0.SFS", "KUV.LBR", Mk_PictureLibrary());
    // The accelerated library comes from the converter run on the archive as written, in the data
    // folder, the way a user makes it; the archive is written again later with all its files. The
    // library stays in memory until it is saved with the other files beside the archives, and the
    // converter takes the archive without following a link at its name: in a folder others may
    // write, a link put there while mkdata runs would bring the file it names, the player's own and
    // shut to them, into the set, where they may read it.
    const std::filesystem::path dir = std::filesystem::absolute(data.dir);
    std::filesystem::create_directories(dir);
    Sfs_Write(Mk_Archive(data, "KUV0.SFS"), (dir / "KUV0.SFS").string());
    struct InFolder {
        std::filesystem::path previous = std::filesystem::current_path();
        ~InFolder() { std::filesystem::current_path(previous); }
    } inFolder;
    std::filesystem::current_path(dir);
    // the converter's line per picture is a detail: dropped unless the caller shows details
    struct Output {
        std::FILE* sink = nullptr;
        ~Output() {
            LbrConv_SetOutput(nullptr);
            if (sink != nullptr) {
                std::fclose(sink);
            }
        }
    } output;
    if (data.details == nullptr) {
        output.sink = std::fopen("/dev/null", "w");
    }
    LbrConv_SetOutput(data.details != nullptr ? data.details : output.sink);
    try {
        LbrConv_Convert("KUV0.SFS", data.plain["kuvgl.lbr"]);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("the picture converter in " + dir.string() + ": " + e.what());
    }
}
