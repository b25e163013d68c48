// The sample set's convoy: the carrier's and the factory's phase pictures (the builds that draw the
// factory's mesh read only its item's size fields), the sounds of the factory and the volcano, the
// convoy mission over the hills that uses the carrier, the factory, the volcano and the lightning
// (written with the sample missions), and its briefing.
#include "base/lbrformat.h"
#include "tools/mkdata/missions.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/mksprites.h"
#include "tools/mkdata/wavwriter.h"

#include "common/bytes.h"
#include "common/cp866.h"

#include <cmath>

namespace {

struct ConvoyLook;
using LookDrawing = std::vector<uint8_t> (*)(const ConvoyLook& look, int d);

struct ConvoyLook {
    const char* phase;
    const char* stem; // pictures stem0 .. stem7
    int w, h;
    MkEnemySizes sizes; // height, shadow, ride or base offset, top, bottom, radius, three unused
    LookDrawing pixels; // the picture of direction d (of 8)
    uint32_t viewClass; // the views shown around it: 0 one (the first), 3 all eight
};

// A long flat hull seen from direction d (of 8) with a dark skirt under it and a cargo box on top:
// a hovercraft, which the world keeps above the ground.
std::vector<uint8_t> CarrierPixels(const ConvoyLook& look, int d) {
    const int w = look.w, h = look.h;
    std::vector<uint8_t> px(size_t(w) * size_t(h), 0);
    const double a = d * 0.78539816339744831;
    const double half = (w / 2.0) * (0.45 + 0.55 * std::fabs(std::sin(a)));
    const double cx = (w - 1) / 2.0;
    for (int y = h / 3; y < h; y++) {
        for (int x = 0; x < w; x++) {
            if (std::fabs(x - cx) <= half) {
                // the skirt glows above its lowest row where the lift fans blow: it hovers on them
                const bool skirt = y >= h - h / 6;
                const bool fan = y == h - 2 && int(std::fabs(x - cx)) % 6 < 3;
                px[size_t(y) * size_t(w) + size_t(x)] = fan ? Mk_Fixed(MK_YELLOW)
                                                        : skirt
                                                            ? Mk_Grey(12)
                                                            : Mk_Camo(15 - (y - h / 3) * 15 / (h - h / 3));
            }
        }
    }
    for (int y = 0; y < h / 3; y++) {
        for (int x = 0; x < w; x++) {
            if (std::fabs(x - cx) <= half * 0.6) {
                px[size_t(y) * size_t(w) + size_t(x)] = y < 2 ? Mk_Fixed(MK_RUST) : Mk_Grey(30 + y * 2);
            }
        }
    }
    return px;
}

// The factory of its mesh seen from direction d (of 8): a hexagonal hall as high as the top its size
// fields give (18 of 40 rows) and as wide as its mesh, its concrete walls with their band of lit windows
// and a door in each face (the mesh's wall, the face turned towards the view lit), a rust roof seen
// from a little above, and the brick chimney rising through the roof on its +x side to the picture's
// top, which moves across the hall as the view goes round.
std::vector<uint8_t> FactoryPixels(const ConvoyLook& look, int d) {
    constexpr double kPi = 3.14159265358979;
    constexpr int kRoofRows = 2, kChimneyTopRows = 2;
    const int w = look.w, h = look.h;
    const int hall = look.sizes[3] / 2; // rows: the hall's height, the unit of the mesh's sizes
    const int top = h - hall;
    std::vector<uint8_t> px(size_t(w) * size_t(h), 0);
    auto put = [&](int x, int y, uint8_t c) { px[size_t(y) * size_t(w) + size_t(x)] = c; };
    const double a = d * kPi / 4;
    const double cx = (w - 1) / 2.0, radius = MK_FACTORY_FACE * hall;
    // view d shows the factory from the direction d x 45 degrees round from -x: the chimney, out along
    // +x, stands in the middle in views 0 and 4, on the left in view 2
    const double chimney = cx - MK_CHIMNEY_OUT * hall * std::sin(a);
    const double chimneyHalf = MK_CHIMNEY_RADIUS * hall;
    auto drawChimney = [&] {
        for (int y = 0; y < h; y++) {
            for (int x = int(std::lround(chimney - chimneyHalf)); x < int(std::lround(chimney + chimneyHalf));
                 x++) {
                put(x, y, y < kChimneyTopRows ? Mk_PlateCode(1) : Mk_ChimneyWall(double(y) / h, 0));
            }
        }
    };
    // the chimney rises from within the hall: the walls hide its foot from every side
    drawChimney();
    const double sector = kPi / 3; // a face of the hexagon
    for (int x = 0; x < w; x++) {
        const double across = (x + 0.5 - cx) / radius;
        if (std::fabs(across) >= 1.0) {
            continue;
        }
        // the angle round the hall of the point the column shows, from the view's left
        const double round = std::asin(across) + kPi / 2 + a;
        const double inFace = std::fmod(round, sector) / sector;
        const int face = int(std::floor(std::asin(across) / sector + 0.5)); // -1, 0, 1: 0 faces the view
        for (int y = top; y < h; y++) {
            const double down = (y + 0.5 - top) / hall;
            put(x, y,
                y < top + kRoofRows ? Mk_RoofCode(0)
                                    : Mk_FactoryWall(inFace * MK_FACTORY_FACE, down, face == 0 ? 0 : 1));
        }
    }
    return px;
}

// A carrier of 24 pixels is its 420 cm; the factory of 40 pixels its 600 cm (doors 17.8 units out,
// beyond its radius of 12 units).
constexpr ConvoyLook kLooks[] = {
    {"Carrier", "CV_CA_", 64, 24, {24, 36, 4, 20, -4, 22, 0, 0, 0}, CarrierPixels, 0},
    {"FactA", "CV_FA_", 64, 40, {40, 60, 0, 36, 0, 40, 0, 0, 0}, FactoryPixels, 3},
};

std::vector<uint8_t> LookPhaseItem(const ConvoyLook& look) {
    std::vector<std::string> names;
    for (int d = 0; d < 8; d++) {
        names.push_back(look.stem + std::to_string(d));
    }
    std::vector<uint8_t> item = Mk_PhaseItem(1, names, look.sizes[0], look.sizes[1]);
    for (size_t i = 0; i < look.sizes.size(); i++) {
        PutI16(item.data() + 2 + 2 * i, look.sizes[i]);
    }
    PutU32(item.data() + 20, look.viewClass);
    return item;
}

std::string Ru(const char* utf8) {
    return Cp866_FromUtf8(utf8);
}

void AddPreset(MkData& data, const std::string& name, const PrsPreset& p) {
    Mk_AddBytes(data, "kuv2w.sfs", "Sounds\\" + name + ".prs", Prs_Build(p));
}

} // namespace

std::optional<MkEnemySizes> Mk_ConvoyPhaseSizes(const std::string& phase) {
    for (const ConvoyLook& look : kLooks) {
        if (phase == look.phase) {
            return look.sizes;
        }
    }
    return std::nullopt;
}

void Mk_ConvoyLibraryItems(std::vector<MkLbrItem>& phases, std::vector<MkLbrItem>& pictures) {
    for (const ConvoyLook& look : kLooks) {
        phases.push_back({look.phase, LookPhaseItem(look)});
        static const std::array<uint8_t, PIC_PALETTE_SIZE> palette = Mk_SpritePalette();
        for (int d = 0; d < 8; d++) {
            pictures.push_back({look.stem + std::to_string(d),
                                Mk_PlainPicture(look.w, look.h, look.pixels(look, d), palette)});
        }
    }
}

// The convoy drives from beside the hero round three points keyed out of order (the route sorts them)
// and arrives within seconds. The hero's own task is an abandoned fuel depot (of no army, so that no
// army sees the hero through it): it stands straight ahead of him, down the slope, with the exit on the
// way to it, and the machine gun lies at his feet, so that level fire from where he stands strikes the
// depot; the exit opens once the depot has fallen and the convoy has arrived. A volcano smokes beside
// the way, a walker factory of the other army in the east sends its walkers out, which come within
// range of the hero some fifteen seconds in (ten at the hard difficulty), and a thunderstorm comes
// every 7 to 21 seconds.
MkMission Mk_ConvoyMission() {
    MkMission m;
    m.name = "Convoy";
    m.colors = {"land\\HillsC"};
    m.heights = "land\\Hills";
    m.solids = "AllSoft";
    m.camouflage = "Desert"; // the carrier's and the walkers' hulls are drawn in it
    m.sky = "Dusk";
    m.ambient = 90;
    m.shadow = 50;
    m.objects = {
        Mk_ObjLine("Player", "-", "+++", 0, 0, "NONE", "NONE", 400, 400, 315),
        Mk_ObjLine("Exit", "-", "+++", 0, 1, "NONE", "NONE", 412, 388, 0),
        Mk_ObjLine("Carrier", "S", "+++", 0, 1, "NONE", "NONE", 410, 420, 0),
        Mk_ObjLine("Navigate", "-", "+++", 0, 0, "NONE", "NONE", 470, 450, 30),
        Mk_ObjLine("Navigate", "-", "+++", 0, 0, "NONE", "NONE", 446, 424, 10),
        Mk_ObjLine("Navigate", "-", "+++", 0, 0, "NONE", "NONE", 460, 455, 20),
        Mk_ObjLine("Volcano", "-", "+++", 255, 0, "NONE", "NONE", 560, 470, 0),
        Mk_ObjLine("Lightning", "-", "+++", 255, 0, "NONE", "NONE", 0, 0, 10),
        Mk_ObjLine("FactA", "-", "+++", 1, 1, "NONE", "NONE", 800, 250, 4),
        Mk_ObjLine("Walker", "-", "+++", 1, 1, "NONE", "NONE", 780, 230, 0),
        Mk_ObjLine("Walker", "-", "+++", 1, 1, "NONE", "NONE", 820, 230, 0),
        Mk_ObjLine("Walker", "-", "+++", 1, 1, "NONE", "NONE", 800, 280, 0),
        Mk_ObjLine("Walker", "-", "--+", 1, 1, "NONE", "NONE", 840, 260, 0),
        Mk_ObjLine("Walker", "-", "--+", 1, 1, "NONE", "NONE", 760, 260, 0),
        Mk_ObjLine("Walker", "-", "--+", 1, 1, "NONE", "NONE", 800, 210, 0),
        // last: the objects before it draw from the generator at their placing as they would without it
        Mk_ObjLine("Bld_F", "D", "+++", 255, 1, "NONE", "NONE", 435, 365, 0),
    };
    m.souls = {Mk_SoulLine("BonEnergy", "+++", 420, 400, 0, {50}),
               Mk_SoulLine("BonGMachineGun", "+++", 400, 400, 0, {100})};
    return m;
}

// The factory's birth and the volcano's rumble are the shot at their own pitches. The carrier's engine
// "CAR" and the lightning's thunder "CARSHOT" are the car's sounds (raiders.cpp). The mission's
// summary and failure texts come with it; its briefing (briefings.cpp) and its place in the campaign
// list (texts.cpp) with the other missions'.
void Mk_Convoy(MkData& data) {
    Mk_AddBytes(data, "KUVR.SFS", "BRIEF\\Convoy.shr",
                Mk_SrlText({Ru("Уничтожьте склад горючего впереди."),
                            Ru("Телепорт откроется, когда дойдет транспорт.")}));
    Mk_AddBytes(data, "KUVR.SFS", "BRIEF\\Convoy.fal", Mk_SrlText({Ru("Транспорт потерян.")}));
    PrsPreset blast;
    blast.level = 85.0f;
    blast.priority = 20;
    blast.lifetime = 20;
    blast.samples = {{1, "shot.wav"}};
    const std::pair<const char*, float> kBlasts[] = {{"EnemyBorn", 1.6f}, {"Volcano", 0.4f}};
    for (const auto& [name, pitch] : kBlasts) {
        blast.pitch = pitch;
        AddPreset(data, name, blast);
    }
}
