// The open teleport seen from afar, as the frame tests of every renderer look at it: the sample missions
// that place an exit, the exit among the loaded objects opened or closed, the camera on the ground west
// of it looking up at it, and the pixels it changes in a frame.
#pragma once
#include "tools/mkdata/missions.h"
#include "world/core/land.h"
#include "world/core/objects.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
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

// The pixels that differ between two R, G, B frames of one size.
inline int Teleport_ChangedPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int changed = 0;
    for (size_t p = 0; p + 2 < a.size() && p + 2 < b.size(); p += 3) {
        int d = 0;
        for (size_t c = 0; c < 3; c++) {
            d += std::abs(int(a[p + c]) - int(b[p + c]));
        }
        changed += d >= TELEPORT_CHANNEL_STEP ? 1 : 0;
    }
    return changed;
}
