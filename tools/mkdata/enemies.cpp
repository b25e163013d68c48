// The sample set's enemies: the phase pictures of every boat and tank type (eight directions each,
// with the size fields the enemy modules measure), their engine loops and shot sounds.
#include "base/lbrformat.h"
#include "tools/mkdata/briefings.h"
#include "tools/mkdata/missions.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/mksprites.h"
#include "tools/mkdata/wavwriter.h"

#include "common/bytes.h"
#include "common/cp866.h"

#include <cmath>
#include <cstdio>

namespace {

// One enemy type's look: its phase item, its pictures' name stem, picture size, colour and sizes.
struct EnemyLook {
    const char* phase;
    const char* stem; // pictures stem0 .. stem7
    int w, h;
    MkEnemySizes sizes; // height, shadow, float offset, top, bottom, radius, gun forward, side, height
    int mark;           // the fixed colour of its markings (sprites.h)
    bool tank;
};

// Pixels are measured at half scale: a boat of 24 pixels is its 540 cm world size tall.
constexpr EnemyLook kLooks[] = {
    {"Boat_A", "EN_BA_", 64, 24, {24, 36, 2, 20, -4, 20, 22, 6, 12}, MK_AMBER, false},
    {"Boat_B", "EN_BB_", 56, 20, {20, 30, 2, 16, -4, 18, 20, 5, 10}, MK_CREAM, false},
    {"Tank_A", "EN_TA_", 60, 34, {34, 40, 0, 26, -6, 22, 24, 8, 20}, MK_BRICK, true},
    {"Tank_B", "EN_TB_", 60, 34, {34, 40, 0, 26, -6, 22, 24, 8, 20}, MK_RUST, true},
    {"Tank_C", "EN_TC_", 60, 34, {34, 40, 0, 26, -6, 22, 24, 8, 20}, MK_ORANGE, true},
    {"Tank_D", "EN_TD_", 48, 26, {26, 32, 0, 20, -5, 17, 18, 6, 15}, MK_AMBER, true},
    {"Tank_E", "EN_TE_", 48, 26, {26, 32, 0, 20, -5, 17, 18, 6, 15}, MK_GOLD, true},
    {"Tank_F", "EN_TF_", 48, 26, {26, 32, 0, 20, -5, 17, 18, 6, 15}, MK_YELLOW, true},
    {"Tank_G", "EN_TG_", 48, 26, {26, 32, 0, 20, -5, 17, 18, 6, 15}, MK_LIGHT, true},
    {"Tank_H", "EN_TH_", 48, 26, {26, 32, 0, 20, -5, 17, 18, 6, 15}, MK_CREAM, true},
};

// The hull seen from direction d (of 8): as long as the picture side-on, shorter end-on, in the
// camouflage ramp with a band of the type's mark along its top; a grey cabin or turret on top; a
// tank's barrel points the way it heads.
std::vector<uint8_t> EnemyPixels(const EnemyLook& look, int d) {
    const int w = look.w, h = look.h;
    std::vector<uint8_t> px(size_t(w) * size_t(h), 0);
    const double a = d * 0.78539816339744831;
    const double half = (w / 2.0) * (0.4 + 0.6 * std::fabs(std::sin(a)));
    const double cx = (w - 1) / 2.0;
    const int hullTop = h / 2;
    for (int y = hullTop; y < h; y++) {
        const double taper = look.tank ? 1.0 : 1.0 - 0.5 * (y - hullTop) / double(h - hullTop);
        for (int x = 0; x < w; x++) {
            if (std::fabs(x - cx) <= half * taper) {
                px[size_t(y) * size_t(w) + size_t(x)] =
                    y < hullTop + 2 ? Mk_Fixed(look.mark) : Mk_Camo(15 - (y - hullTop) * 15 / (h - hullTop));
            }
        }
    }
    const double cab = half * 0.45;
    for (int y = h / 5; y < hullTop; y++) {
        for (int x = 0; x < w; x++) {
            if (std::fabs(x - cx) <= cab) {
                px[size_t(y) * size_t(w) + size_t(x)] = Mk_Grey(20 + (y * 40) / h);
            }
        }
    }
    if (look.tank) {
        // three rows thick: the accelerated renderers clear the alpha of every pixel beside a hole
        const int dir = std::cos(a) >= 0 ? 1 : -1;
        const int length = int(std::lround(half * 0.9 * std::fabs(std::sin(a)))) + 2;
        for (int y = h / 3 - 1; y <= h / 3 + 1; y++) {
            for (int k = 0; k < length; k++) {
                const int x = int(cx) + dir * (int(cab) + k);
                if (x >= 0 && x < w) {
                    px[size_t(y) * size_t(w) + size_t(x)] = Mk_Grey(10);
                }
            }
        }
    }
    return px;
}

// Kind 1: eight horizontal directions, the nine size fields before the names.
std::vector<uint8_t> EnemyPhaseItem(const EnemyLook& look) {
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

// The enemy mission's land: a lake basin in the west, a flat plain around it with a few mounds.
constexpr int kLakeX = 300, kLakeY = 512, kLakeRadius = 150, kShore = 20;
constexpr uint8_t kLakeBed = 20, kPlain = 60, kMound = 80;
constexpr std::array<std::array<int, 3>, 3> kMounds = {{{700, 400, 20}, {760, 620, 25}, {880, 512, 30}}};

void AddPreset(MkData& data, const std::string& name, const PrsPreset& p) {
    Mk_AddBytes(data, "kuv2w.sfs", "Sounds\\" + name + ".prs", Prs_Build(p));
}

} // namespace

std::optional<MkEnemySizes> Mk_EnemyPhaseSizes(const std::string& phase) {
    for (const EnemyLook& look : kLooks) {
        if (phase == look.phase) {
            return look.sizes;
        }
    }
    if (auto sizes = Mk_FlierPhaseSizes(phase)) {
        return sizes;
    }
    if (auto sizes = Mk_OutpostPhaseSizes(phase)) {
        return sizes;
    }
    return Mk_RaiderPhaseSizes(phase);
}

void Mk_EnemyLibraryItems(std::vector<MkLbrItem>& phases, std::vector<MkLbrItem>& pictures) {
    for (const EnemyLook& look : kLooks) {
        phases.push_back({look.phase, EnemyPhaseItem(look)});
        static const std::array<uint8_t, PIC_PALETTE_SIZE> palette = Mk_SpritePalette();
        for (int d = 0; d < 8; d++) {
            pictures.push_back({look.stem + std::to_string(d),
                                Mk_PlainPicture(look.w, look.h, EnemyPixels(look, d), palette)});
        }
    }
    Mk_FlierLibraryItems(phases, pictures);
    Mk_OutpostLibraryItems(phases, pictures);
    Mk_RaiderLibraryItems(phases, pictures);
}

namespace {

void Mk_EnemyMissionFiles(MkData& data) {
    const MkMission m = Mk_EnemyMission();
    Mk_AddText(data, "KUV1.SFS", "missions\\" + m.name + ".mis", Mk_MissionText(m));
    // started like a campaign mission, it has a briefing and a failure text as those have
    Mk_AddBytes(data, "KUVR.SFS", "BRIEF\\" + m.name + ".shr",
                Mk_SrlText({Cp866_FromUtf8("Лодки на озере, танки на равнине."),
                            Cp866_FromUtf8("Они уже видят вас.")}));
    Mk_AddBytes(data, "KUVR.SFS", "BRIEF\\" + m.name + ".fal",
                Mk_SrlText({Cp866_FromUtf8("Вы погибли у озера.")}));
    Mk_AddBytes(
        data, "KUVR.SFS", "BRIEF\\" + m.name + ".brf",
        Mk_BriefText(Cp866_FromUtf8("~Озеро~^Лодки охраняют озеро, танки стоят на равнине к востоку.")));
    Mk_AddBytes(data, "KUVR.SFS", "BRIEF\\" + m.name + ".pal", Mk_BriefPalette());
    const std::vector<uint8_t> h = Mk_EnemyHeights();
    Mk_AddBytes(data, "KUV2.SFS", "land\\Lakes.pip", Mk_PipFile(1024, 1024, h, Mk_PaletteFile(0, {})));
    Mk_AddBytes(data, "KUV2.SFS", "land\\LakesC.pip",
                Mk_PipFile(1024, 1024, Mk_ColourMap(h, 61), Mk_LandPalette()));
}

} // namespace

// Engines loop the synthesized engine; shots play the shot at their own pitches (the blast, "ExplodeMesh",
// is the static objects').
void Mk_Enemies(MkData& data) {
    PrsPreset engine;
    engine.level = 60.0f;
    engine.flags = 0x1;
    engine.samples = {{65535, "engine.wav"}};
    const std::pair<const char*, float> kEngines[] = {
        {"BOAT01", 1.3f}, {"BOAT02", 1.5f}, {"TANK01", 0.8f}, {"TANK02", 0.6f}};
    for (const auto& [name, pitch] : kEngines) {
        engine.pitch = pitch;
        AddPreset(data, name, engine);
    }
    PrsPreset shot;
    shot.level = 80.0f;
    shot.priority = 20;
    shot.lifetime = 10;
    shot.samples = {{1, "shot.wav"}};
    const std::pair<const char*, float> kShots[] = {
        {"EnemyRocket", 0.9f}, {"EnemyMachineGun", 1.4f}, {"EnemyCannon", 0.7f}, {"EnemyGrenade", 1.1f}};
    for (const auto& [name, pitch] : kShots) {
        shot.pitch = pitch;
        AddPreset(data, name, shot);
    }
    Mk_EnemyMissionFiles(data);
}

std::vector<uint8_t> Mk_EnemyHeights() {
    std::vector<uint8_t> h(size_t(1024) * 1024, kPlain);
    for (int y = 0; y < 1024; y++) {
        for (int x = 0; x < 1024; x++) {
            const double r = std::hypot(x - kLakeX, y - kLakeY);
            uint8_t code = kPlain;
            if (r < kLakeRadius) {
                code = kLakeBed;
            } else if (r < kLakeRadius + kShore) {
                code = uint8_t(kLakeBed + (kPlain - kLakeBed) * (r - kLakeRadius) / kShore);
            }
            for (const auto& [mx, my, mr] : kMounds) {
                if (std::hypot(x - mx, y - my) < mr) {
                    code = kMound;
                }
            }
            h[size_t(y) * 1024 + size_t(x)] = code;
        }
    }
    return h;
}

// The lake's water stands at height code 40: boats on the lake, tanks on the plain east of it, the
// hero on the shore between them.
MkMission Mk_EnemyMission() {
    MkMission m;
    m.name = "Enemies";
    m.colors = {"land\\LakesC"};
    m.heights = "land\\Lakes";
    m.solids = "AllSoft";
    m.sky = "Day";
    m.waterImage = "Sea";
    m.depth1 = 40;
    m.depth2 = 40;
    m.objects = {
        Mk_ObjLine("Player", "-", "+++", 0, 0, "NONE", "NONE", 500, 512, 0),
        Mk_ObjLine("Exit", "-", "+++", 0, 1, "NONE", "NONE", 500, 620, 0),
        Mk_ObjLine("BoatA", "D", "+++", 1, 1, "NONE", "NONE", 380, 480, 90),
        Mk_ObjLine("BoatA", "D", "+++", 1, 1, "NONE", "NONE", 360, 560, 180),
        Mk_ObjLine("BoatB", "D", "+++", 1, 1, "NONE", "NONE", 300, 512, 0),
        Mk_ObjLine("BoatB", "D", "-++", 1, 1, "NONE", "NONE", 250, 450, 270),
    };
    const char* tanks[] = {"TankA", "TankB", "TankC", "TankD", "TankE", "TankF", "TankG", "TankH"};
    for (int i = 0; i < 8; i++) {
        m.objects.push_back(Mk_ObjLine(tanks[i], "D", "+++", 1, 1, "NONE", "NONE", 580 + 25 * (i % 4),
                                       470 + 30 * (i / 4) + 10 * (i % 2), 180));
    }
    return m;
}
