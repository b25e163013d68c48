// What each type shows on the overview map, both renderers alike, told by the type tables' names (the
// names mission files use) rather than by the code's type numbers: a map that marks a type by a wrong
// number shows a wrong kind here.
#pragma once
#include "world/core/objects.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>

enum class MapKind { None, Spark, Energy, Ammo, Gun, Exit, Army, Count };

// A soul object of the named type: the spark ball while active, the bonuses while they can be
// picked up (the energy bonus, each weapon's ammunition "BonA...", each weapon "BonG..."), no shot.
inline MapKind MapKindOfSoul(std::string_view name, int sparkActive, int noCollision) {
    if (name == "SparkEx") {
        return sparkActive ? MapKind::Spark : MapKind::None;
    }
    if (noCollision) {
        return MapKind::None;
    }
    if (name == "BonEnergy") {
        return MapKind::Energy;
    }
    if (name.starts_with("BonA")) {
        return MapKind::Ammo;
    }
    return name.starts_with("BonG") ? MapKind::Gun : MapKind::None;
}

// An object of the player's army other than the player: the exit has a mark of its own.
inline MapKind MapKindOfObject(std::string_view name) {
    return name == "Exit" ? MapKind::Exit : MapKind::Army;
}

// A renderer's mark of each kind, in MapKind order.
using MapKindMarks = std::array<int, size_t(MapKind::Count)>;

// Every row of both type tables gets the renderer's mark of its kind: objectMark(type) for an object
// of the player's army, soulMark(type, sparkActive, noCollision) for a soul object.
inline void ExpectEveryTypeMarked(const std::function<int(int)>& objectMark,
                                  const std::function<int(int, int, int)>& soulMark,
                                  const MapKindMarks& marks) {
    for (int type = 0; type < N_OBJ_TYPES; type++) {
        const char* name = ObjTypes[size_t(type)].name;
        EXPECT_EQ(objectMark(type), marks[size_t(MapKindOfObject(name))]) << name;
    }
    for (int type = 0; type < N_SOUL_TYPES; type++) {
        const char* name = SoulObjTypes[size_t(type)].name;
        for (int active = 0; active < 2; active++) {
            for (int noCollision = 0; noCollision < 2; noCollision++) {
                EXPECT_EQ(soulMark(type, active, noCollision),
                          marks[size_t(MapKindOfSoul(name, active, noCollision))])
                    << name << " active " << active << " no collision " << noCollision;
            }
        }
    }
}
