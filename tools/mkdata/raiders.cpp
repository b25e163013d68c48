// The sample set's raiders: the phase pictures of the car, the two frogs, the ball and the suicide
// flyer (with the size fields their modules measure), their sounds and the "Raiders" mission that
// places them around the hero on the boats' lake land.
#include "base/lbrformat.h"
#include "tools/mkdata/missions.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/mksprites.h"
#include "tools/mkdata/wavwriter.h"

#include "common/bytes.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kPi = 3.14159265358979323846;

enum Shape { CAR, FROG, BALL, FLYER };

// One phase: its item name, its pictures' name stem (one picture, or eight directions stem0..7),
// the picture size, what it shows and its size fields.
struct RaiderLook {
    const char* phase;
    const char* stem;
    Shape shape;
    int w, h;
    int step;           // the frog's crouch or stretch, the ball's opening, the flyer's frame
    bool lit;           // the flyer's light
    MkEnemySizes sizes; // height, shadow, float offset, top, bottom, radius, gun forward, side, height
};

// Pixels are measured at half scale: the picture height is the world size (car 420 cm, frogs 300 cm,
// ball 160 cm, flyer 200 cm). A frog's top and gun rise as it stretches; the ball's box grows open.
constexpr RaiderLook kLooks[] = {
    {"Car", "RD_CAR", CAR, 56, 22, 0, false, {22, 34, 3, 14, -3, 14, 18, 0, 9}},
    {"Frog_0", "RD_FA0", FROG, 40, 20, 0, false, {20, 26, 2, 10, -2, 9, 8, 4, 6}},
    {"Frog_1", "RD_FA1", FROG, 40, 20, 1, false, {20, 26, 2, 12, -2, 9, 8, 4, 7}},
    {"Frog_2", "RD_FA2", FROG, 40, 20, 2, false, {20, 26, 2, 14, -2, 9, 8, 4, 8}},
    {"Frog_3", "RD_FA3", FROG, 40, 20, 3, false, {20, 26, 2, 16, -2, 9, 8, 4, 9}},
    {"Frog_4", "RD_FA4", FROG, 40, 20, 4, false, {20, 26, 2, 18, -2, 9, 8, 4, 11}},
    {"FrogB_0", "RD_FB0", FROG, 40, 20, 0, false, {20, 26, 2, 10, -2, 9, 9, 0, 6}},
    {"FrogB_1", "RD_FB1", FROG, 40, 20, 1, false, {20, 26, 2, 12, -2, 9, 9, 0, 7}},
    {"FrogB_2", "RD_FB2", FROG, 40, 20, 2, false, {20, 26, 2, 14, -2, 9, 9, 0, 8}},
    {"FrogB_3", "RD_FB3", FROG, 40, 20, 3, false, {20, 26, 2, 16, -2, 9, 9, 0, 9}},
    {"FrogB_4", "RD_FB4", FROG, 40, 20, 4, false, {20, 26, 2, 18, -2, 9, 9, 0, 11}},
    {"BallShp1", "RD_BAL1", BALL, 16, 16, 0, false, {16, 20, 2, 7, -7, 7, 6, 3, 1}},
    {"BallShp2", "RD_BAL2", BALL, 16, 16, 1, false, {16, 20, 2, 9, -8, 7, 6, 3, 1}},
    {"BallShp3", "RD_BAL3", BALL, 16, 16, 2, false, {16, 20, 2, 11, -9, 7, 6, 3, 1}},
};
constexpr MkEnemySizes kFlyerSizes = {12, 16, 2, 6, -6, 6, 0, 0, 0};
constexpr int kFlyerFrames = 8;

// The flyer's sixteen phases: "Suici000".."Suici007" dark, "Suici100".."Suici107" lit.
std::string FlyerPhase(int frame, bool lit) {
    char name[16];
    std::snprintf(name, sizeof name, "Suici%03i", (lit ? 100 : 0) + frame);
    return name;
}
std::string FlyerPicture(int frame, bool lit) {
    char name[16];
    std::snprintf(name, sizeof name, "RD_SU%c%i", lit ? 'L' : 'D', frame);
    return name;
}

using Pixels = std::vector<uint8_t>;

void Put(Pixels& px, int w, int h, int x, int y, uint8_t c) {
    if (x >= 0 && x < w && y >= 0 && y < h) {
        px[size_t(y) * size_t(w) + size_t(x)] = c;
    }
}

// A low hull seen from direction d of 8, a cabin on it and a gun pointing the way it drives.
Pixels CarPixels(const RaiderLook& l, int d) {
    Pixels px(size_t(l.w) * size_t(l.h), 0);
    const double a = d * kPi / 4;
    const double half = (l.w / 2.0) * (0.45 + 0.55 * std::fabs(std::sin(a)));
    const double cx = (l.w - 1) / 2.0;
    for (int y = l.h / 2; y < l.h - 2; y++) {
        for (int x = 0; x < l.w; x++) {
            if (std::fabs(x - cx) <= half) {
                Put(px, l.w, l.h, x, y, uint8_t(224 + (y - l.h / 2) * 15 / (l.h / 2)));
            }
        }
    }
    for (int y = l.h / 4; y < l.h / 2; y++) {
        for (int x = 0; x < l.w; x++) {
            if (std::fabs(x - cx) <= half * 0.5) {
                Put(px, l.w, l.h, x, y, uint8_t(24 + y));
            }
        }
    }
    for (int x = 0; x < l.w; x++) {
        for (int y = l.h - 2; y < l.h; y++) {
            if (std::fmod(std::fabs(x - cx), half / 2) < 2.5 && std::fabs(x - cx) <= half) {
                Put(px, l.w, l.h, x, y, 6); // wheels
            }
        }
    }
    const int dir = std::cos(a) >= 0 ? 1 : -1;
    const int length = int(std::lround(half * std::fabs(std::sin(a)))) + 2;
    for (int k = 0; k < length; k++) {
        Put(px, l.w, l.h, int(cx) + dir * k, l.h / 3, 10);
    }
    return px;
}

// A squat body that rises with the crouch (step 0 resting .. 4 stretched in the air), legs below and
// the eyes on the side it faces.
Pixels FrogPixels(const RaiderLook& l, int d) {
    Pixels px(size_t(l.w) * size_t(l.h), 0);
    const double a = d * kPi / 4;
    const double cx = (l.w - 1) / 2.0;
    const double rx = l.w * (0.25 + 0.15 * std::fabs(std::sin(a)));
    const double ry = l.h * (0.22 + 0.05 * l.step);
    const double cy = l.h - 3 - ry;
    for (int y = 0; y < l.h; y++) {
        for (int x = 0; x < l.w; x++) {
            const double u = (x - cx) / rx, v = (y - cy) / ry;
            if (u * u + v * v <= 1.0) {
                Put(px, l.w, l.h, x, y, uint8_t(226 + int((v + 1.0) * 6.5)));
            }
        }
    }
    for (int k = 0; k < 3; k++) {
        Put(px, l.w, l.h, int(cx - rx * 0.6), l.h - 1 - k, 12);
        Put(px, l.w, l.h, int(cx + rx * 0.6), l.h - 1 - k, 12);
    }
    const int dir = std::cos(a) >= 0 ? 1 : -1;
    Put(px, l.w, l.h, int(cx + dir * rx * 0.5), int(cy - ry * 0.6), 62);
    return px;
}

// A sphere painted in the camouflage; opening shows a dark slit that widens with a gun in it.
Pixels BallPixels(const RaiderLook& l) {
    Pixels px(size_t(l.w) * size_t(l.h), 0);
    const double c = (l.w - 1) / 2.0, r = l.w / 2.0;
    for (int y = 0; y < l.h; y++) {
        for (int x = 0; x < l.w; x++) {
            const double u = (x - c) / r, v = (y - c) / r;
            if (u * u + v * v <= 1.0) {
                Put(px, l.w, l.h, x, y, Mk_Camo(4 + int((1.0 - v) * 4.5)));
            }
        }
    }
    for (int k = 0; k < l.step * 2; k++) {
        for (int x = 2; x < l.w - 2; x++) {
            Put(px, l.w, l.h, x, int(c) - l.step + k, 4);
        }
    }
    if (l.step == 2) {
        Put(px, l.w, l.h, int(c), int(c), 60);
    }
    return px;
}

// A round bomb in the camouflage with stubby wings whose stripe turns with the frame; lit frames carry a red
// lamp.
Pixels FlyerPixels(int frame, bool lit) {
    const int w = 16, h = kFlyerSizes[0];
    Pixels px(size_t(w) * size_t(h), 0);
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const double u = (x - cx) / 5.0, v = (y - cy) / 5.0;
            if (u * u + v * v <= 1.0) {
                Put(px, w, h, x, y, Mk_Camo(6 + int((1.0 - v) * 3.5)));
            } else if (std::fabs(y - cy) < 1.0) {
                Put(px, w, h, x, y, 30); // wings
            }
        }
    }
    const double a = frame * kPi / kFlyerFrames;
    for (int k = -4; k <= 4; k++) {
        Put(px, w, h, int(std::lround(cx + k * std::cos(a))), int(std::lround(cy + k * std::sin(a))), 8);
    }
    if (lit) {
        for (int y = 0; y < 3; y++) {
            for (int x = 6; x < 10; x++) {
                Put(px, w, h, x, y, y == 0 ? Mk_Fixed(MK_LIGHT) : MK_RED);
            }
        }
    }
    return px;
}

std::vector<uint8_t> SizedItem(uint8_t kind, const std::vector<std::string>& names, const MkEnemySizes& sizes,
                               int width) {
    std::vector<uint8_t> item = Mk_PhaseItem(kind, names, sizes[0], int16_t(width));
    for (size_t i = 0; i < sizes.size(); i++) {
        PutI16(item.data() + 2 + 2 * i, sizes[i]);
    }
    return item;
}

void AddPreset(MkData& data, const std::string& name, const PrsPreset& p) {
    Mk_AddBytes(data, "kuv2w.sfs", "Sounds\\" + name + ".prs", Prs_Build(p));
}

} // namespace

std::optional<MkEnemySizes> Mk_RaiderPhaseSizes(const std::string& phase) {
    for (const RaiderLook& look : kLooks) {
        if (phase == look.phase) {
            return look.sizes;
        }
    }
    for (int frame = 0; frame < kFlyerFrames; frame++) {
        if (phase == FlyerPhase(frame, false) || phase == FlyerPhase(frame, true)) {
            return kFlyerSizes;
        }
    }
    return std::nullopt;
}

void Mk_RaiderLibraryItems(std::vector<MkLbrItem>& phases, std::vector<MkLbrItem>& pictures) {
    static const std::array<uint8_t, PIC_PALETTE_SIZE> palette = Mk_SpritePalette();
    for (const RaiderLook& look : kLooks) {
        if (look.shape == BALL) {
            phases.push_back({look.phase, SizedItem(0, {look.stem}, look.sizes, look.w)});
            pictures.push_back({look.stem, Mk_PlainPicture(look.w, look.h, BallPixels(look), palette)});
            continue;
        }
        std::vector<std::string> names;
        for (int d = 0; d < 8; d++) {
            names.push_back(look.stem + std::to_string(d));
            const Pixels px = look.shape == CAR ? CarPixels(look, d) : FrogPixels(look, d);
            pictures.push_back({names.back(), Mk_PlainPicture(look.w, look.h, px, palette)});
        }
        phases.push_back({look.phase, SizedItem(1, names, look.sizes, look.w)});
    }
    for (const bool lit : {false, true}) {
        for (int frame = 0; frame < kFlyerFrames; frame++) {
            const std::string pic = FlyerPicture(frame, lit);
            phases.push_back({FlyerPhase(frame, lit), SizedItem(0, {pic}, kFlyerSizes, 16)});
            pictures.push_back({pic, Mk_PlainPicture(16, kFlyerSizes[0], FlyerPixels(frame, lit), palette)});
        }
    }
}

// On the boats' lake land (written by the enemies step): the hero on the shore, frogs by the water,
// balls over the shore and the lake, cars and suicide flyers on the plain east of him.
MkMission Mk_RaiderMission() {
    MkMission m;
    m.name = "Raiders";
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
        Mk_ObjLine("Car", "D", "+++", 1, 1, "NONE", "NONE", 600, 470, 180),
        Mk_ObjLine("Car", "D", "+++", 1, 1, "NONE", "NONE", 620, 560, 180),
        Mk_ObjLine("Car", "D", "-++", 1, 1, "NONE", "NONE", 700, 520, 90),
        Mk_ObjLine("Frog", "D", "+++", 1, 1, "NONE", "NONE", 470, 460, 0),
        Mk_ObjLine("FrogB", "D", "+++", 1, 1, "NONE", "NONE", 475, 570, 0),
        Mk_ObjLine("Frog", "D", "+++", 1, 1, "NONE", "NONE", 540, 530, 180),
        Mk_ObjLine("FrogB", "D", "-++", 1, 1, "NONE", "NONE", 530, 480, 180),
        Mk_ObjLine("Ball", "D", "+++", 1, 1, "NONE", "NONE", 540, 490, 0),
        Mk_ObjLine("Ball", "D", "+++", 1, 1, "NONE", "NONE", 550, 545, 0),
        Mk_ObjLine("Ball", "D", "+++", 1, 1, "NONE", "NONE", 420, 512, 0),
        Mk_ObjLine("Suicide", "D", "+++", 1, 1, "NONE", "NONE", 660, 400, 180),
        Mk_ObjLine("Suicide", "D", "+++", 1, 1, "NONE", "NONE", 660, 630, 180),
    };
    return m;
}

// The car's engine loops the synthesized engine; the shots, the frog's jump and the flyer's beep play
// the shot at their own pitches.
void Mk_Raiders(MkData& data) {
    PrsPreset engine;
    engine.level = 60.0f;
    engine.flags = 0x1;
    engine.pitch = 1.1f;
    engine.samples = {{65535, "engine.wav"}};
    AddPreset(data, "CAR", engine);
    PrsPreset shot;
    shot.level = 80.0f;
    shot.priority = 20;
    shot.lifetime = 10;
    shot.samples = {{1, "shot.wav"}};
    // "EnemyFlame", "EnemyPlasma" and the shell's "EnemyPopOpen" and "EnemyPopClose" are the outpost's.
    const std::pair<const char*, float> kShots[] = {
        {"CARSHOT", 0.8f}, {"FROGSHOT", 1.2f}, {"JUMPFROG", 2.0f}, {"SuicideBeep", 3.0f}};
    for (const auto& [name, pitch] : kShots) {
        shot.pitch = pitch;
        AddPreset(data, name, shot);
    }
    const MkMission m = Mk_RaiderMission();
    Mk_AddText(data, "KUV1.SFS", "missions\\" + m.name + ".mis", Mk_MissionText(m));
}
