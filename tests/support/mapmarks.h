// What each type shows on the overview map, both renderers alike, told by the type tables' names (the
// names mission files use) rather than by the code's type numbers: a map that marks a type by a wrong
// number shows a wrong kind here.
#pragma once
#include "world/core/objects.h"

#include <string_view>

enum class MapKind { None, Spark, Energy, Ammo, Gun, Exit, Army };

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
