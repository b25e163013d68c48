// The sample set's submarines, walkers, turrets, pop-up guns and the cluster: their phase pictures
// (with the size fields the enemy modules measure), engine loops and shot sounds, and the "Outpost"
// mission that places them around the hero: a deep bay of submarines, guns on the plateau above it
// and walkers in the hills.
#include "base/lbrformat.h"
#include "tools/mkdata/missions.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/wavwriter.h"

#include "common/bytes.h"
#include "common/cp866.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using Palette = std::array<uint8_t, PIC_PALETTE_SIZE>;
using Pixels = std::vector<uint8_t>;

// One drawn look: its tint and what is drawn.
enum class Shape { SUB, WALKER, TURRET, POP_LID, POP_HALF, POP_RAISED, CLUSTER };

struct Look {
    Shape shape;
    int w, h;
    int r, g, b;
};

// The grey ramp 1..64, the tint's ramp 224..239.
Palette TintPalette(const Look& look) {
    Palette p{};
    for (int k = 1; k <= 64; k++) {
        const uint8_t level = uint8_t(k * 4 - 1);
        p[size_t(k) * 3] = p[size_t(k) * 3 + 1] = p[size_t(k) * 3 + 2] = level;
    }
    for (int k = 0; k < 16; k++) {
        p[size_t(224 + k) * 3] = uint8_t(look.r * (k + 4) / 19);
        p[size_t(224 + k) * 3 + 1] = uint8_t(look.g * (k + 4) / 19);
        p[size_t(224 + k) * 3 + 2] = uint8_t(look.b * (k + 4) / 19);
    }
    return p;
}

struct Canvas {
    int w, h;
    Pixels px;
    Canvas(int width, int height) : w(width), h(height), px(size_t(width) * size_t(height), 0) {}
    void Set(int x, int y, uint8_t c) {
        if (x >= 0 && x < w && y >= 0 && y < h) {
            px[size_t(y) * size_t(w) + size_t(x)] = c;
        }
    }
    // A filled ellipse, shaded in the tint ramp from the top down.
    void Ellipse(double cx, double cy, double rx, double ry, bool tint) {
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                const double dx = (x - cx) / rx, dy = (y - cy) / ry;
                if (dx * dx + dy * dy <= 1.0) {
                    const int shade = std::clamp(int((dy + 1.0) * 7.5), 0, 15);
                    Set(x, y, uint8_t(tint ? 224 + shade : 16 + shade * 2));
                }
            }
        }
    }
    void Box(int x0, int y0, int x1, int y1, bool tint) {
        for (int y = y0; y <= y1; y++) {
            for (int x = x0; x <= x1; x++) {
                const int shade = y1 > y0 ? (y - y0) * 15 / (y1 - y0) : 8;
                Set(x, y, uint8_t(tint ? 224 + shade : 16 + shade * 2));
            }
        }
    }
    void Line(double x0, double y0, double x1, double y1, uint8_t c) {
        const int n = int(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
        for (int i = 0; i <= n; i++) {
            Set(int(std::lround(x0 + (x1 - x0) * i / n)), int(std::lround(y0 + (y1 - y0) * i / n)), c);
        }
    }
};

// The picture of a look seen from direction d (of 8), at walking frame f of frames.
Pixels Draw(const Look& look, int d, int f, int frames) {
    Canvas c(look.w, look.h);
    const double a = d * 0.78539816339744831;
    const double side = 0.35 + 0.65 * std::fabs(std::sin(a)); // the hull's length as seen
    const double cx = (look.w - 1) / 2.0;
    const int dir = std::cos(a) >= 0 ? 1 : -1;
    switch (look.shape) {
    case Shape::SUB:
        c.Ellipse(cx, look.h * 0.65, look.w / 2.0 * side, look.h * 0.3, true);
        c.Box(int(cx - 3), look.h / 5, int(cx + 3), int(look.h * 0.5), false);
        break;
    case Shape::WALKER: {
        // Two legs swinging through the cycle, a body on top with the gun forward.
        const double swing = std::sin(6.2831853 * f / frames) * look.w * 0.2 * side;
        const double hip = look.h * 0.45;
        c.Line(cx - 3, hip, cx - 3 + swing, look.h - 1, 12);
        c.Line(cx + 3, hip, cx + 3 - swing, look.h - 1, 12);
        c.Ellipse(cx, look.h * 0.3, look.w * 0.3 * (0.6 + 0.4 * side), look.h * 0.18, true);
        c.Line(cx, look.h * 0.3, cx + dir * look.w * 0.45 * side, look.h * 0.3, 8);
        break;
    }
    case Shape::TURRET:
    case Shape::POP_RAISED:
        c.Box(int(cx - look.w * 0.35), int(look.h * 0.6), int(cx + look.w * 0.35), look.h - 1, false);
        c.Ellipse(cx, look.h * 0.45, look.w * 0.3, look.h * 0.2, true);
        c.Line(cx, look.h * 0.42, cx + dir * look.w * 0.48 * side, look.h * 0.42 - (1 - side) * 4, 8);
        break;
    case Shape::POP_HALF:
        c.Box(int(cx - look.w * 0.35), int(look.h * 0.8), int(cx + look.w * 0.35), look.h - 1, false);
        c.Ellipse(cx, look.h * 0.72, look.w * 0.3, look.h * 0.12, true);
        break;
    case Shape::POP_LID:
        c.Ellipse(cx, look.h * 0.9, look.w * 0.4, look.h * 0.1, false);
        break;
    case Shape::CLUSTER:
        c.Ellipse(cx, look.h / 2.0, look.w * 0.3, look.h * 0.3, true);
        for (int k = 0; k < 8; k++) {
            const double t = k * 0.78539816339744831;
            c.Line(cx, look.h / 2.0, cx + std::cos(t) * look.w * 0.48,
                   look.h / 2.0 + std::sin(t) * look.h * 0.48, 40);
        }
        break;
    }
    return c.px;
}

// One phase: its name, its kind (0 one picture, 1 eight directions), its pictures' name stem and
// its size fields (only the first phase of a type carries the ones the module measures).
struct Phase {
    std::string name;
    uint8_t kind;
    std::string stem;
    MkEnemySizes sizes;
    Look look;
    int frame, frames;
};

// Sizes: height, shadow, float offset, top, bottom, radius, gun forward, gun side, gun height; the
// float offset lifts the reference point (the box's z) above the feet or the base on the land.
constexpr MkEnemySizes kSubSizes = {24, 40, 0, 8, -6, 16, 20, 6, 4};
constexpr MkEnemySizes kWalkerSizes = {40, 30, 16, 24, -16, 12, 10, 6, 14};
constexpr MkEnemySizes kGunSizes = {32, 30, 8, 20, -8, 14, 14, 5, 12};
constexpr MkEnemySizes kPopSizes = {32, 30, 8, 22, -8, 14, 12, 4, 10};
constexpr MkEnemySizes kClusterSizes = {32, 24, 0, 14, -14, 12, 16, 0, 0};

std::vector<Phase> Phases() {
    std::vector<Phase> p;
    const std::array<std::array<int, 3>, 3> subTints = {{{60, 80, 90}, {80, 80, 70}, {50, 60, 110}}};
    for (int s = 0; s < 3; s++) {
        const char l = char('A' + s);
        p.push_back(
            {std::string("Sub_") + l,
             1,
             std::string("EN_S") + l + "_",
             kSubSizes,
             {Shape::SUB, 56, 24, subTints[size_t(s)][0], subTints[size_t(s)][1], subTints[size_t(s)][2]},
             0,
             1});
    }
    for (int s = 0; s < 2; s++) {
        const int frames = s == 0 ? 6 : 8;
        const char l = char('A' + s);
        for (int f = 0; f < frames; f++) {
            const char fl = char('A' + f);
            p.push_back({std::string("Walk_") + l + "_" + fl,
                         1,
                         std::string("WK") + l + fl + "_",
                         kWalkerSizes,
                         {Shape::WALKER, 32, 40, s == 0 ? 140 : 120, s == 0 ? 110 : 70, s == 0 ? 60 : 60},
                         f,
                         frames});
        }
    }
    for (int s = 0; s < 11; s++) {
        const char l = char('A' + s);
        p.push_back({std::string("Tur_") + l,
                     1,
                     std::string("EN_U") + l + "_",
                     kGunSizes,
                     {Shape::TURRET, 32, 32, 80 + 12 * s, 120 - 5 * s, 60 + 6 * s},
                     0,
                     1});
    }
    for (int s = 0; s < 12; s++) {
        const char l = char('A' + s);
        const Look tint = {Shape::POP_LID, 32, 32, 150 - 6 * s, 90 + 5 * s, 70};
        const std::string stem = std::string("PP") + l;
        Look lid = tint, half = tint, raised = tint;
        half.shape = Shape::POP_HALF;
        raised.shape = Shape::POP_RAISED;
        p.push_back({std::string("Pop_") + l + "_1", 0, stem + "1", kPopSizes, lid, 0, 1});
        p.push_back({std::string("Pop_") + l + "_2", 1, stem + "2_", kPopSizes, half, 0, 1});
        p.push_back({std::string("Pop_") + l + "_3", 1, stem + "3_", kPopSizes, raised, 0, 1});
    }
    p.push_back({"Cluster", 0, "EN_CLUS", kClusterSizes, {Shape::CLUSTER, 32, 32, 170, 60, 40}, 0, 1});
    return p;
}

std::vector<std::string> PictureNames(const Phase& ph) {
    if (ph.kind == 0) {
        return {ph.stem};
    }
    std::vector<std::string> names;
    for (int d = 0; d < 8; d++) {
        names.push_back(ph.stem + std::to_string(d));
    }
    return names;
}

std::vector<uint8_t> PhaseItem(const Phase& ph) {
    std::vector<uint8_t> item = Mk_PhaseItem(ph.kind, PictureNames(ph), ph.sizes[0], int16_t(ph.look.w));
    for (size_t i = 0; i < ph.sizes.size(); i++) {
        PutI16(item.data() + 2 + 2 * i, ph.sizes[i]);
    }
    return item;
}

// The outpost's land: a deep bay in the south-west under the water, a plateau above it and a
// ridge of hills in the east.
constexpr int kBayX = 300, kBayY = 300, kBayRadius = 170, kBayShore = 40;
constexpr uint8_t kSeaFloor = 10, kPlateau = 150, kWater = 130;
constexpr std::array<std::array<int, 3>, 3> kHills = {{{760, 420, 70}, {820, 560, 60}, {700, 640, 50}}};
constexpr int kHillRise = 60;

void AddOnce(MkData& data, const std::string& name, const PrsPreset& p) {
    const std::string file = "Sounds\\" + name + ".prs";
    const SfsArchive& archive = Mk_Archive(data, "kuv2w.sfs");
    for (const SfsFile& f : archive.files) {
        if (f.name == file) {
            return;
        }
    }
    Mk_AddBytes(data, "kuv2w.sfs", file, Prs_Build(p));
}

} // namespace

std::optional<MkEnemySizes> Mk_OutpostPhaseSizes(const std::string& phase) {
    for (const Phase& ph : Phases()) {
        if (ph.name == phase) {
            return ph.sizes;
        }
    }
    return std::nullopt;
}

void Mk_OutpostLibraryItems(std::vector<MkLbrItem>& phases, std::vector<MkLbrItem>& pictures) {
    for (const Phase& ph : Phases()) {
        phases.push_back({ph.name, PhaseItem(ph)});
        const Palette palette = TintPalette(ph.look);
        const std::vector<std::string> names = PictureNames(ph);
        for (size_t d = 0; d < names.size(); d++) {
            pictures.push_back(
                {names[d],
                 Mk_PlainPicture(ph.look.w, ph.look.h, Draw(ph.look, int(d), ph.frame, ph.frames), palette)});
        }
    }
}

std::vector<uint8_t> Mk_OutpostHeights() {
    std::vector<uint8_t> h(size_t(1024) * 1024, kPlateau);
    for (int y = 0; y < 1024; y++) {
        for (int x = 0; x < 1024; x++) {
            const double r = std::hypot(x - kBayX, y - kBayY);
            double code = kPlateau;
            if (r < kBayRadius) {
                code = kSeaFloor;
            } else if (r < kBayRadius + kBayShore) {
                code = kSeaFloor + (kPlateau - kSeaFloor) * (r - kBayRadius) / kBayShore;
            }
            for (const auto& [hx, hy, hr] : kHills) {
                const double d = std::hypot(x - hx, y - hy);
                if (d < hr) {
                    code = std::max(code, kPlateau + kHillRise * (1.0 - d / hr));
                }
            }
            h[size_t(y) * 1024 + size_t(x)] = uint8_t(code);
        }
    }
    return h;
}

// The hero on the plateau above the bay; turrets and pop-up guns around him, walkers in the hills,
// clusters over the plateau, submarines in the bay.
MkMission Mk_OutpostMission() {
    MkMission m;
    m.name = "Outpost";
    m.colors = {"land\\OutpostC"};
    m.heights = "land\\Outpost";
    m.solids = "AllSoft";
    m.sky = "Day";
    m.waterImage = "Sea";
    m.depth1 = kWater;
    m.depth2 = kWater;
    m.objects = {
        Mk_ObjLine("Player", "-", "+++", 0, 0, "NONE", "NONE", 560, 440, 0),
        Mk_ObjLine("Exit", "-", "+++", 0, 1, "NONE", "NONE", 600, 300, 0),
        Mk_ObjLine("Sub_A", "D", "+++", 1, 1, "NONE", "NONE", 300, 300, 0),
        Mk_ObjLine("Sub_B", "D", "+++", 1, 1, "NONE", "NONE", 250, 360, 120),
        Mk_ObjLine("Sub_C", "D", "-++", 1, 1, "NONE", "NONE", 360, 250, 240),
        Mk_ObjLine("Walker", "D", "+++", 1, 1, "NONE", "NONE", 700, 420, 180),
        Mk_ObjLine("Walker", "D", "++-", 1, 1, "NONE", "NONE", 760, 500, 180),
        Mk_ObjLine("WalkerB", "D", "+++", 1, 1, "NONE", "NONE", 720, 560, 180),
        Mk_ObjLine("WalkerB", "D", "-++", 1, 1, "NONE", "NONE", 680, 620, 180),
        Mk_ObjLine("Cluster", "D", "+++", 1, 1, "NONE", "NONE", 600, 480, 0),
        Mk_ObjLine("Cluster", "D", "+++", 1, 1, "NONE", "NONE", 520, 500, 0),
        Mk_ObjLine("Cluster", "D", "-++", 1, 1, "NONE", "NONE", 620, 400, 0),
    };
    // Eleven turrets on a ring around the hero, twelve pop-up guns on a closer one.
    for (int i = 0; i < 11; i++) {
        const double t = 6.2831853 * i / 11;
        m.objects.push_back(Mk_ObjLine(std::string("Tur_") + char('A' + i), "D", "+++", 1, 1, "NONE", "NONE",
                                       560 + int(std::lround(70 * std::cos(t))),
                                       440 + int(std::lround(70 * std::sin(t))), i * 33));
    }
    for (int i = 0; i < 12; i++) {
        const double t = 6.2831853 * (i + 0.5) / 12;
        m.objects.push_back(Mk_ObjLine(std::string("Pop_") + char('A' + i), "D", "+++", 1, 1, "NONE", "NONE",
                                       560 + int(std::lround(40 * std::cos(t))),
                                       440 + int(std::lround(40 * std::sin(t))), 0));
    }
    return m;
}

// Engines loop the synthesized engine at their own pitches; shots and the pop-up guns' hatches play
// the shot (sounds another step already wrote are kept).
void Mk_Outpost(MkData& data) {
    PrsPreset engine;
    engine.level = 60.0f;
    engine.flags = 0x1;
    engine.samples = {{65535, "engine.wav"}};
    const std::pair<const char*, float> kEngines[] = {
        {"WALKER", 0.5f}, {"SUB01", 0.4f}, {"SUB02", 0.45f}, {"SUB03", 0.55f}};
    for (const auto& [name, pitch] : kEngines) {
        engine.pitch = pitch;
        AddOnce(data, name, engine);
    }
    PrsPreset shot;
    shot.level = 80.0f;
    shot.priority = 20;
    shot.lifetime = 10;
    shot.samples = {{1, "shot.wav"}};
    const std::pair<const char*, float> kShots[] = {
        {"WALKERSHOT", 0.6f}, {"EnemyMegaFlame", 0.5f}, {"EnemyFlame", 0.8f},    {"EnemyPlasma", 1.6f},
        {"EnemyGun", 1.2f},   {"EnemyPopOpen", 0.3f},   {"EnemyPopClose", 0.35f}};
    for (const auto& [name, pitch] : kShots) {
        shot.pitch = pitch;
        AddOnce(data, name, shot);
    }
    const MkMission m = Mk_OutpostMission();
    Mk_AddText(data, "KUV1.SFS", "missions\\" + m.name + ".mis", Mk_MissionText(m));
    // The briefing and the words after a lost mission.
    Mk_AddBytes(data, "KUVR.SFS", "BRIEF\\Outpost.shr",
                Mk_SrlText({Cp866_FromUtf8("Аванпост над бухтой охраняют пушки."),
                            Cp866_FromUtf8("В бухте ходят подводные лодки, в холмах - шагающие машины.")}));
    Mk_AddBytes(data, "KUVR.SFS", "BRIEF\\Outpost.fal", Mk_SrlText({Cp866_FromUtf8("Аванпост устоял.")}));
    const std::vector<uint8_t> h = Mk_OutpostHeights();
    Mk_AddBytes(data, "KUV2.SFS", "land\\Outpost.pip", Mk_PipFile(1024, 1024, h, Mk_PaletteFile(0, {})));
    Mk_AddBytes(data, "KUV2.SFS", "land\\OutpostC.pip",
                Mk_PipFile(1024, 1024, Mk_ColourMap(h, 35), Mk_LandPalette()));
}
