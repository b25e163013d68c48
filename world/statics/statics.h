// What the static families (buildings, fans, lamps, trees, fire flowers) share: the sizes a phase
// gives at a world size, the land cell a static object stands on, its height there, and the end of
// a destroyed one.
#pragma once
#include "world/core/objects.h"

#include <cstdint>

// The sizes of a static object drawn with a phase at a world size: scale = ((2 x size / size 0) x
// 1311) >> 16; shadow = (size 1 x scale) >> 17; base offset, top, bottom, radius = (size 2, 3, 4, 5 x
// scale) >> 1.
struct StaticSizes {
    int32_t scale;
    int32_t shadow;
    int32_t base;
    int32_t top;
    int32_t bottom;
    int32_t radius;
};
// The nine size fields of a phase item (size 0 the picture height) by its name.
struct StaticPhaseSizes {
    int16_t s[9];
};
StaticPhaseSizes Static_ReadPhaseSizes(const char* name);
// sizeCm16: centimetres, 16.16. A height of 0 is bad library data: a fatal error naming the phase.
StaticSizes Static_Sizes(const char* phase, const StaticPhaseSizes& sizes, int32_t sizeCm16);
StaticSizes Static_SizesOf(const char* phase, int32_t sizeCm16);

// The mesh objects (the depot, the energy station, the barrel, the factory) in a form without a mesh
// renderer: the DOS builds draw sprites only and leave the world's mesh slots empty, and there such an
// object is drawn as the sprite of its phase item of the same name. Their sizes come from that phase
// item in either form, so that the world is the same however the object is drawn.
inline constexpr int32_t NO_MESH = -1;
// Sets a mesh type up to be drawn: where the form draws meshes, its AddDraw becomes meshDraw and the
// mesh file's reference is returned; otherwise its phase item is registered as a sprite type's is, its
// AddDraw is the sprites' (set again: an earlier mission may have left the mesh's) and NO_MESH returned.
int32_t Static_MeshOrSprite(int type, const char* meshFile, const char* phase, ObjAddDrawFn meshDraw);
// The scale that gives a mesh a world size (16.16); 0 for NO_MESH.
float Static_MeshScale(int32_t mesh, int32_t sizeCm16);
// Adds an object to the frame's meshes at its position and heading, its phase the mesh's frame;
// nothing for phase 255 or without a mesh.
void Static_MeshAddDraw(const Object* o, float scale, int32_t mesh);

// The land cell (x whole + 1024 x y whole, wrapped to the map) under a 16.16 position, and the
// ground height (16.16) of a cell.
int32_t Static_LandCell(int32_t x, int32_t y);
int32_t Static_CellHeight(int32_t cell);
// 1 when a box from z up to z + top lies below the water's level.
uint8_t Static_UnderWater(int32_t z, int32_t top);

// The shooter of the soul object whose hit is in progress (255 when there is none).
int Static_HitShooter();
// Takes the object whose Move runs out of the live list and steps the tick loop back to the
// object that moved into its place.
void Static_DeleteCurrent();
// The place record's flags: the mission flag and the destroy or protect role.
uint8_t Static_PlaceFlags(const ObjectPlace* place);
// The place record's angle in 1/4096 turn (not wrapped).
int32_t Static_Heading(const ObjectPlace* place);
