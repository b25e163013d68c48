// Which kind of mark an object or soul object gets on the map, told once for both renderers' maps;
// each map draws a kind in its own shape or icon.
#pragma once
#include <array>
#include <cstddef>

enum MapMarkKind : int {
    MAPKIND_NONE = 0, // not on the map
    MAPKIND_ARMY,     // an object of the player's army
    MAPKIND_EXIT,     // an exit of the player's army
    MAPKIND_SPARK,    // a teleport spark while it is active
    MAPKIND_ENERGY,   // the energy bonus
    MAPKIND_AMMO,     // an ammunition bonus
    MAPKIND_GUN,      // a gun bonus
    MAPKIND_KINDS
};

// The kind of an object of the player's army other than the player (whose blinking mark each map
// draws itself) and other than a hidden one (no phase).
int MapKind_Object(int type);
// The kind of a soul object: the spark ball while active, a bonus while it can be picked up.
int MapKind_Soul(int type, int sparkActive, int noCollision);

// One row of a map's marks: the kind and that map's shape or icon for it.
struct MapKindRow {
    int kind;
    int mark;
};

// Each row sits at its own kind's number and every kind has a row: a short table would quietly give
// the missing kinds mark 0 (the player's own triangle on the software map).
template <size_t N> constexpr bool MapKind_RowsInOrder(const MapKindRow (&rows)[N]) {
    if (N != MAPKIND_KINDS) {
        return false;
    }
    for (size_t i = 0; i < N; i++) {
        if (size_t(rows[i].kind) != i) {
            return false;
        }
    }
    return true;
}

// The marks indexed by kind, built while compiling from rows MapKind_RowsInOrder accepts.
template <size_t N> constexpr std::array<int, MAPKIND_KINDS> MapKind_Marks(const MapKindRow (&rows)[N]) {
    std::array<int, MAPKIND_KINDS> marks{};
    for (size_t i = 0; i < N && i < marks.size(); i++) {
        marks[i] = rows[i].mark;
    }
    return marks;
}
