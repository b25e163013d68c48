// The auto-target ray cast: a coarse depth picture of the land in the view buffer, so that the
// automatic aim does not pick targets hidden behind hills.
#pragma once
#include <cstdint>

// The land map the rays read: 1024 x 1024 cells of two bytes (height code, colour), row-major.
// Mission loading points it at its map; null casts nothing.
extern const uint8_t* RayCast_LandMap;

// Fills the depth bytes of the view rows for a window of the given width starting at the given
// view column: pixel j of a row stands for ray column j, 255 where only sky is seen.
void RayCastLandAutotarget(int windowWidth, int firstColumn);
