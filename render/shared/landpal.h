// The palette side of the procedural land colours: the land's base palette (its height ramp), the
// lit shades it offers the mission palette, and the land colour coder made from the finished
// mission palette.
#pragma once
#include "render/shared/palette.h"

// The base land palette (256 colours), kept for the whole run.
RGB* CMap_GetAddrOfOrigLandPal();
// out = the 256-colour ramp through the n key colours; the ramp, its brightest (maxL) and darkest
// (minL) shades and six blends between them are added to the palette under construction.
// reserved is not read (callers pass 0).
void CMap_AddLandColors(RGB* out, const RGB* keys, int n, int reserved, double minL, double maxL);
// Builds the world's land colour coder (world/core/land.h) against the finished mission palette.
void CMap_BuildCoder_SumHC2PI(const RGB* missionPalette);
