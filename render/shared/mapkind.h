// Which kind of mark an object or soul object gets on the map, told once for both renderers' maps;
// each map draws a kind in its own shape or icon.
#pragma once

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
