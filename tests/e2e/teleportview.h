// The open teleport seen from afar, as the frame tests of every renderer look at it: the sample missions
// that place an exit, the exit among the loaded objects opened or closed, the camera on the ground west
// of it looking up at it, the view of a new player at the first campaign mission's start, where the
// flare lands in a view, and the pixels it changes in a frame.
#pragma once
#include "base/files.h"
#include "base/textread.h"
#include "common/geometry.h"
#include "tools/mkdata/missions.h"
#include "world/core/land.h"
#include "world/core/objects.h"
#include "world/core/objtypes.h"
#include "world/hero/hero.h"
#include "world/hero/player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// How far west of the exit the camera stands (units), and how high over the ground.
inline constexpr int TELEPORT_DISTANCE = 150;
inline constexpr double TELEPORT_EYE = 2.0;
// A pixel the teleport changed: its three channels differ by that much together.
inline constexpr int TELEPORT_CHANNEL_STEP = 48;

inline std::vector<std::string> Teleport_Missions() {
    std::vector<std::string> names;
    for (const MkMission& m : Mk_SampleMissions()) {
        for (const std::string& line : m.objects) {
            if (line.rfind("Exit,", 0) == 0) {
                names.push_back(m.name);
            }
        }
    }
    return names;
}

// The loaded mission's exit, or none.
inline Object* Teleport_Exit() {
    for (int i = 0; i < ObjCount; i++) {
        Object& o = ObjectsArray[ObjList[i]];
        if (o.type == OT_EXIT) {
            return &o;
        }
    }
    return nullptr;
}

// Opened as the exit's move opens it (its first frame in full light), or closed (not drawn).
inline void Teleport_Show(Object& exit, bool open) {
    exit.phase = open ? 0 : NO_PHASE;
    exit.light = open ? 255 : 0;
}

// The camera: in map units, heading east, pitched up at the teleport hanging at its height.
struct TeleportCamera {
    int x, y;
    double z;
    int heading, pitch;
};
inline TeleportCamera Teleport_Camera(const Object& exit) {
    TeleportCamera c{(exit.x >> 16) - TELEPORT_DISTANCE, exit.y >> 16, 0, 0, 0};
    c.z = double(int32_t(LandCode(c.x, c.y)) * HEIGHT_CODE_STEP) / 65536.0 + TELEPORT_EYE;
    const double rise = double(exit.z) / 65536.0 - c.z;
    c.pitch = int(std::lround(std::atan2(rise, double(TELEPORT_DISTANCE)) * 4096.0 / (2 * M_PI)));
    return c;
}

// Whether the pixel at byte p of two R, G, B frames differs.
inline bool Teleport_Changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t p) {
    int d = 0;
    for (size_t c = 0; c < 3; c++) {
        d += std::abs(int(a[p + c]) - int(b[p + c]));
    }
    return d >= TELEPORT_CHANNEL_STEP;
}

// The pixels that differ between two R, G, B frames of one size.
inline int Teleport_ChangedPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int changed = 0;
    for (size_t p = 0; p + 2 < a.size() && p + 2 < b.size(); p += 3) {
        changed += Teleport_Changed(a, b, p) ? 1 : 0;
    }
    return changed;
}

// ---- the first campaign mission's start

// The flare stands on the exit's point, 960 cm (twice the exit's world size) tall and as wide: the
// sample set's picture is square with its hot spot at the middle of its bottom edge.
inline constexpr double TELEPORT_FLARE_SIZE = 960.0 * 1311.0 / 65536.0;

// The first mission of the campaign list of the data set in the current folder, read as the game
// reads the list (the file system started); empty when the list names none.
inline std::string Teleport_FirstCampaignMission() {
    BlockedTextFile list;
    LoadBlockedTextFile(list, LanguagedFileName("MisSng_%c.txt"), 1, 1000, 2, 2);
    std::string name;
    for (int b = 0; b < list.nBlocks && name.empty(); b++) {
        name = GetStrFromBlock(list, b, 1);
    }
    return name;
}

// A camera in map units and 1/4096 of a turn, level.
struct TeleportView {
    double x, y, z;
    int heading;
};

// What a new player of the loaded campaign mission sees when it starts: from the mission's first
// birth point, his eye over the ground there, looking level the way the point turns him. Every
// object of the mission is in its place, the gun lying a step ahead of him too.
inline TeleportView Teleport_StartView() {
    const BirthPoint& start = BirthPoints[0];
    return TeleportView{start.x / 65536.0, start.y / 65536.0,
                        double(LandHeightAt(start.x, start.y) + HERO_EYE) / 65536.0, int(start.heading)};
}

// The flare's box in a view of width x height pixels whose half angles have the tangents tanAcross
// and tanUp, seen from a level camera: columns [left, right), rows [top, bottom), fractional.
struct TeleportBox {
    double left, right, top, bottom;
};
inline TeleportBox Teleport_FlareBox(const Object& exit, const TeleportView& v, int width, int height,
                                     double tanAcross, double tanUp) {
    const double a = v.heading * 2 * M_PI / 4096.0;
    const double dx = Wrap26(exit.x - int32_t(std::lround(v.x * 65536))) / 65536.0;
    const double dy = Wrap26(exit.y - int32_t(std::lround(v.y * 65536))) / 65536.0;
    const double depth = dx * std::cos(a) + dy * std::sin(a);
    const double lateral = dy * std::cos(a) - dx * std::sin(a); // to the left
    const double across = width / 2.0 / tanAcross / depth, up = height / 2.0 / tanUp / depth;
    const double centre = width / 2.0 - lateral * across;
    const double bottom = height / 2.0 - (exit.z / 65536.0 - v.z) * up;
    return TeleportBox{centre - TELEPORT_FLARE_SIZE / 2 * across, centre + TELEPORT_FLARE_SIZE / 2 * across,
                       bottom - TELEPORT_FLARE_SIZE * up, bottom};
}

// The pixels of the box (those wholly inside it) that differ between two R, G, B frames of the
// width, and how many the box holds.
inline std::pair<int, int> Teleport_ChangedInBox(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                                                 int width, const TeleportBox& box) {
    int changed = 0, all = 0;
    const int height = int(a.size() / 3) / width;
    for (int y = std::max(0, int(std::ceil(box.top))); y < std::min(height, int(std::floor(box.bottom)));
         y++) {
        for (int x = std::max(0, int(std::ceil(box.left))); x < std::min(width, int(std::floor(box.right)));
             x++) {
            changed += Teleport_Changed(a, b, (size_t(y) * size_t(width) + size_t(x)) * 3) ? 1 : 0;
            all++;
        }
    }
    return {changed, all};
}

// The flare of the mission's exit shows in the width x height frames: its box lies inside the
// frame and most of the box's pixels differ between the frames with the exit open and shut.
inline void Teleport_ExpectFlareShown(const std::vector<uint8_t>& open, const std::vector<uint8_t>& closed,
                                      int width, int height, const TeleportBox& box,
                                      const std::string& mission) {
    const std::string where = mission + ": the flare's box (" + std::to_string(box.left) + ".." +
                              std::to_string(box.right) + ", " + std::to_string(box.top) + ".." +
                              std::to_string(box.bottom) + ")";
    EXPECT_GE(box.top, 0) << where << " lies above the view";
    EXPECT_LE(box.bottom, height) << where;
    EXPECT_GE(box.left, 0) << where;
    EXPECT_LE(box.right, width) << where;
    const auto [changed, all] = Teleport_ChangedInBox(open, closed, width, box);
    EXPECT_GE(changed * 2, all) << where << ": " << changed << " of its " << all << " pixels show the flare";
}
