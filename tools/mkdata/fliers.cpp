// The sample set's fliers: the phase pictures of the three aircraft, the bee, the mushroom and the
// Karlson (eight directions each, with the size fields the flier modules measure), their engine loops,
// shot and crash sounds, and the fliers' mission over a ridge and a lake.
#include "base/lbrformat.h"
#include "tools/mkdata/missions.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/mksprites.h"
#include "tools/mkdata/wavwriter.h"

#include "common/bytes.h"

#include <cmath>

namespace {

enum class Shape { Plane, Bee, Mushroom, Karlson };

// One flier type's look: its phase item, its pictures' name stem, picture size, sizes and colour.
struct FlierLook {
    const char* phase;
    const char* stem; // pictures stem0 .. stem7
    int w, h;
    MkEnemySizes sizes; // height, shadow, flight offset, top, bottom, radius, gun forward, side, height
    int mark;           // the fixed colour of its markings (sprites.h)
    Shape shape;
};

// The picture's height is the type's world size; the flight offset lifts the reference point above
// the lowest pixel.
constexpr FlierLook kLooks[] = {
    {"Aero_A", "FL_AA_", 56, 24, {24, 30, 5, 8, -6, 10, 10, 8, -2}, MK_BRICK, Shape::Plane},
    {"Aero_B", "FL_AB_", 60, 24, {24, 32, 5, 8, -6, 11, 10, 9, -2}, MK_AMBER, Shape::Plane},
    {"Aero_C", "FL_AC_", 72, 24, {24, 36, 5, 8, -6, 12, 4, 4, -6}, MK_CREAM, Shape::Plane},
    {"Bee", "FL_BE_", 48, 24, {24, 28, 6, 9, -7, 10, 9, 8, 0}, MK_GOLD, Shape::Bee},
    {"Mushroom", "FL_MU_", 28, 20, {20, 18, 6, 8, -7, 8, 6, 5, 0}, MK_CREAM, Shape::Mushroom},
    {"Karlson", "FL_KA_", 36, 24, {24, 22, 6, 9, -8, 9, 8, 6, 0}, MK_RUST, Shape::Karlson},
};

// Inks of the ellipses, from the bottom up.
uint8_t Hull(int step) {
    return Mk_Camo(step);
}
uint8_t Honey(int step) {
    return Mk_Fixed(step);
}
uint8_t Wing(int step) {
    return Mk_Grey(36 + step);
}
// a red cap with cream bands
uint8_t Cap(int step) {
    return step % 3 == 2 ? Mk_Fixed(MK_CREAM) : MK_RED;
}

class Canvas {
  public:
    Canvas(int w, int h) : w_(w), h_(h), px_(size_t(w) * size_t(h), 0) {}
    void Put(int x, int y, uint8_t c) {
        if (x >= 0 && x < w_ && y >= 0 && y < h_) {
            px_[size_t(y) * size_t(w_) + size_t(x)] = c;
        }
    }
    // A filled ellipse around (cx, cy) shaded from its top (ink(steps - 1)) to its bottom (ink(0)).
    void Ellipse(double cx, double cy, double rx, double ry, uint8_t (*ink)(int), int steps) {
        for (int y = 0; y < h_; y++) {
            for (int x = 0; x < w_; x++) {
                const double dx = (x - cx) / std::max(rx, 0.5), dy = (y - cy) / std::max(ry, 0.5);
                if (dx * dx + dy * dy <= 1.0) {
                    Put(x, y, ink(int((1.0 - dy) / 2.0 * (steps - 1))));
                }
            }
        }
    }
    void Bar(int x0, int x1, int y0, int y1, uint8_t c) {
        for (int y = y0; y <= y1; y++) {
            for (int x = x0; x <= x1; x++) {
                Put(x, y, c);
            }
        }
    }
    std::vector<uint8_t> Take() { return std::move(px_); }

  private:
    int w_, h_;
    std::vector<uint8_t> px_;
};

// The flier seen from direction d (of 8): side-on long, end-on short; wings widest end-on.
std::vector<uint8_t> FlierPixels(const FlierLook& look, int d) {
    const int w = look.w, h = look.h;
    Canvas c(w, h);
    const double a = d * 0.78539816339744831;
    const double side = std::fabs(std::sin(a)), end = std::fabs(std::cos(a));
    const double cx = (w - 1) / 2.0;
    switch (look.shape) {
    case Shape::Plane: {
        c.Ellipse(cx, h * 0.55, (w / 2.0) * (0.3 + 0.7 * side), h * 0.18, Hull, 16);
        const int span = int((w / 2.0) * (0.25 + 0.75 * end));
        c.Bar(int(cx) - span, int(cx) + span, int(h * 0.55) - 1, int(h * 0.55) + 1, Mk_Camo(8));
        c.Bar(int(cx) - span, int(cx) - span + 3, int(h * 0.55) - 1, int(h * 0.55) + 1, Mk_Fixed(look.mark));
        c.Bar(int(cx) + span - 3, int(cx) + span, int(h * 0.55) - 1, int(h * 0.55) + 1, Mk_Fixed(look.mark));
        const int tail = int(cx + (std::cos(a) >= 0 ? -1 : 1) * (w / 2.0 - 3) * side);
        c.Bar(tail - 1, tail + 1, int(h * 0.2), int(h * 0.5), Mk_Fixed(look.mark));
        break;
    }
    case Shape::Bee:
        c.Ellipse(cx, h * 0.6, (w / 2.0) * (0.35 + 0.5 * side), h * 0.25, Honey, 8);
        for (int k = -2; k <= 2; k += 2) {
            c.Bar(int(cx) + k * 3 - 1, int(cx) + k * 3 + 1, int(h * 0.4), int(h * 0.8), Mk_Grey(6));
        }
        c.Ellipse(cx - w * 0.2 * end, h * 0.25, w * 0.12 + w * 0.1 * end, h * 0.12, Wing, 16);
        c.Ellipse(cx + w * 0.2 * end, h * 0.25, w * 0.12 + w * 0.1 * end, h * 0.12, Wing, 16);
        break;
    case Shape::Mushroom:
        c.Bar(int(cx) - 2, int(cx) + 2, int(h * 0.45), h - 2, Mk_Fixed(MK_CREAM));
        c.Ellipse(cx, h * 0.4, w / 2.0 - 1, h * 0.3, Cap, 8);
        break;
    case Shape::Karlson:
        c.Ellipse(cx, h * 0.6, w * 0.3, h * 0.32, Hull, 16);
        c.Bar(int(cx) - 1, int(cx) + 1, int(h * 0.1), int(h * 0.28), Mk_Grey(12));
        c.Bar(int(cx - (w / 2.0 - 2) * (0.4 + 0.6 * ((d & 1) ? end : side))), int(cx + (w / 2.0 - 2) * 0.5),
              int(h * 0.1) - 1, int(h * 0.1) + 1, Mk_Fixed(look.mark));
        break;
    }
    return c.Take();
}

// Kind 1: eight horizontal directions, the nine size fields before the names.
std::vector<uint8_t> FlierPhaseItem(const FlierLook& look) {
    std::vector<std::string> names;
    for (int d = 0; d < 8; d++) {
        names.push_back(look.stem + std::to_string(d));
    }
    std::vector<uint8_t> item = Mk_PhaseItem(1, names, look.sizes[0], look.sizes[1]);
    for (size_t i = 0; i < look.sizes.size(); i++) {
        PutI16(item.data() + 2 + 2 * i, look.sizes[i]);
    }
    return item;
}

// The fliers' land: a plain with a high ridge running north and south, and a lake east of it.
constexpr int kRidgeX = 520, kRidgeHalf = 40;
constexpr int kLakeX = 720, kLakeY = 512, kLakeRadius = 90, kShore = 12;
constexpr uint8_t kPlain = 50, kRidgeTop = 235, kLakeBed = 10;

void AddPreset(MkData& data, const std::string& name, const PrsPreset& p) {
    Mk_AddBytes(data, "kuv2w.sfs", "Sounds\\" + name + ".prs", Prs_Build(p));
}

} // namespace

std::optional<MkEnemySizes> Mk_FlierPhaseSizes(const std::string& phase) {
    for (const FlierLook& look : kLooks) {
        if (phase == look.phase) {
            return look.sizes;
        }
    }
    return std::nullopt;
}

void Mk_FlierLibraryItems(std::vector<MkLbrItem>& phases, std::vector<MkLbrItem>& pictures) {
    for (const FlierLook& look : kLooks) {
        phases.push_back({look.phase, FlierPhaseItem(look)});
        static const std::array<uint8_t, PIC_PALETTE_SIZE> palette = Mk_SpritePalette();
        for (int d = 0; d < 8; d++) {
            pictures.push_back({look.stem + std::to_string(d),
                                Mk_PlainPicture(look.w, look.h, FlierPixels(look, d), palette)});
        }
    }
}

std::vector<uint8_t> Mk_FlierHeights() {
    std::vector<uint8_t> h(size_t(1024) * 1024, kPlain);
    for (int y = 0; y < 1024; y++) {
        for (int x = 0; x < 1024; x++) {
            uint8_t code = kPlain;
            const int across = std::abs(x - kRidgeX);
            if (across < kRidgeHalf) {
                const double rise = 0.5 + 0.5 * std::cos(3.14159265358979 * across / kRidgeHalf);
                code = uint8_t(kPlain + std::lround((kRidgeTop - kPlain) * rise));
            }
            const double r = std::hypot(x - kLakeX, y - kLakeY);
            if (r < kLakeRadius) {
                code = kLakeBed;
            } else if (r < kLakeRadius + kShore) {
                code = uint8_t(kLakeBed + (kPlain - kLakeBed) * (r - kLakeRadius) / kShore);
            }
            h[size_t(y) * 1024 + size_t(x)] = code;
        }
    }
    return h;
}

// The lake's water stands at height code 40. The hero stands on the plain between the ridge and the
// lake; aircraft come over the ridge, the bee, mushrooms and Karlsons from over the lake.
MkMission Mk_FlierMission() {
    MkMission m;
    m.name = "Fliers";
    m.colors = {"land\\RidgeC"};
    m.heights = "land\\Ridge";
    m.solids = "AllSoft";
    m.sky = "Day";
    m.waterImage = "Sea";
    m.depth1 = 40;
    m.depth2 = 40;
    m.objects = {
        Mk_ObjLine("Player", "-", "+++", 0, 0, "NONE", "NONE", 600, 512, 0),
        Mk_ObjLine("Exit", "-", "+++", 0, 1, "NONE", "NONE", 600, 600, 0),
        Mk_ObjLine("AeroA", "D", "+++", 1, 1, "NONE", "NONE", 420, 480, 0),
        Mk_ObjLine("AeroA", "D", "-++", 1, 1, "NONE", "NONE", 430, 560, 0),
        Mk_ObjLine("AeroB", "D", "+++", 1, 1, "NONE", "NONE", 400, 520, 0),
        Mk_ObjLine("AeroC", "D", "+++", 1, 1, "NONE", "NONE", 380, 512, 0),
        Mk_ObjLine("Bee", "D", "+++", 1, 1, "NONE", "NONE", 760, 470, 180),
        Mk_ObjLine("Bee", "D", "-++", 1, 1, "NONE", "NONE", 770, 560, 180),
        Mk_ObjLine("Mushroom", "D", "+++", 1, 1, "NONE", "NONE", 700, 500, 180),
        Mk_ObjLine("Mushroom", "D", "+++", 1, 1, "NONE", "NONE", 690, 540, 180),
        Mk_ObjLine("Karlson", "D", "+++", 1, 1, "NONE", "NONE", 740, 520, 180),
        Mk_ObjLine("Karlson", "D", "-++", 1, 1, "NONE", "NONE", 660, 440, 90),
    };
    return m;
}

// Engines loop the synthesized engine; shots play the shot, the crash the explosion at a low pitch.
void Mk_Fliers(MkData& data) {
    PrsPreset engine;
    engine.level = 55.0f;
    engine.flags = 0x1;
    engine.samples = {{65535, "engine.wav"}};
    for (const auto& [name, pitch] : {std::pair{"AERO", 1.8f}, std::pair{"KARLSON", 1.1f}}) {
        engine.pitch = pitch;
        AddPreset(data, name, engine);
    }
    PrsPreset shot;
    shot.level = 80.0f;
    shot.priority = 20;
    shot.lifetime = 10;
    shot.samples = {{1, "shot.wav"}};
    for (const auto& [name, pitch] : {std::pair{"AEROBOMB", 0.6f}, std::pair{"BEESHOT", 1.0f},
                                      std::pair{"MUSHROOMSHOT", 1.6f}, std::pair{"KARLSONSHOT", 1.3f}}) {
        shot.pitch = pitch;
        AddPreset(data, name, shot);
    }
    PrsPreset crash = shot;
    crash.level = 90.0f;
    crash.pitch = 0.5f;
    crash.lifetime = 128;
    AddPreset(data, "MeshFallGround", crash);

    const MkMission m = Mk_FlierMission();
    Mk_AddText(data, "KUV1.SFS", "missions\\" + m.name + ".mis", Mk_MissionText(m));
    const std::vector<uint8_t> h = Mk_FlierHeights();
    Mk_AddBytes(data, "KUV2.SFS", "land\\Ridge.pip", Mk_PipFile(1024, 1024, h, Mk_PaletteFile(0, {})));
    Mk_AddBytes(data, "KUV2.SFS", "land\\RidgeC.pip",
                Mk_PipFile(1024, 1024, Mk_ColourMap(h, 67), Mk_LandPalette()));
}
