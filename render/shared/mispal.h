// The mission palette: the reserved entries every mission palette keeps, the candidate colours of
// a mission's pictures reduced to one palette, and the small tables that map uniform and network
// player colours into it. The renderer's BeginLoading slot builds the palette for every mission
// load; mission loading builds the two colour tables.
#pragma once
#include "render/shared/palette.h"

#include <array>
#include <cstdint>

// The palette in force for the mission or the menus.
extern Palette MisPalette;
// The 16 camouflage colours of the current uniform: the mission's camouflage picture (shaded by the
// mission's light), or in the menus the static screen's colours 32..47.
extern std::array<RGB, 16> CamouflageColors;
// The menu colours of the static screen's palette (its entries 32..47), kept by the static
// screen's loading into the missions after it.
extern std::array<RGB, 16> StaticScreenMenuColours;

// NetPlayerColors and FireRampColors (common/palcolours.h) are the colours it fixes.

// Clears the usage table and the candidates, fixes the reserved entries (black 0, the sky's 16
// colours in 1..16 when given, the fire ramp, red and green or the network players' colours in
// 208.., the grey ramp 224..254, white 255) and starts the palette builder on MisPalette.
void BuildPalette_Prepare(int netGame, const RGB* skyColors);
// Builds MisPalette from the loading mission's pictures and makes it the coders' palette; 1.
int BuildMissionPalette();
// The uniform coder and its 81-entry companion (world/core/environ.h) for MisPalette and the camouflage.
void BuildUniformCamoufCoder();
// The network players' colours in MisPalette (world/core/environ.h NetPlayerCoder).
void BuildNetPlayColorCoder();
// A colour given as three integers 0..255 ("30 60 90"); anything else is the fatal "Wrong RGB".
void GetTextRGB(uint8_t out[3], const char* text);
