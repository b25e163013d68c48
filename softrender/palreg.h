// The palettes of the DOS builds: the mission's four base palettes, the frame's palette registered
// from them with the flashes and the altitude mixed in, and the palette set through the video mode.
// RegisterPalette, SetNewPalette and ForceReSetPalette are this renderer's forms of the shared
// routines; the flash levels are render/shared/palflash.h's.
#pragma once
#include "render/shared/palette.h"

#include <cstdint>

struct SoftBasePalettes {
    Palette main;      // the mission palette
    Palette mainGrey;  // the dead hero's
    Palette water;     // the main palette tinted toward the water colour
    Palette waterGrey; // the dead hero's under water
};
extern SoftBasePalettes BasePal;

// The key of the palette last registered: bit 0 dead, bit 1 under water, then five bits each of
// pain (at most 28), bonus, blinding, altitude and sequence level, and three of the sequence step.
extern uint32_t PaletteKey;
// No palette was registered since another one was put on the screen.
inline constexpr uint32_t PALKEY_NONE = 0xFFFFFFFFu;

// Entries 1..254: each component x of src moves level / 32 of the way to the colour (truncated
// toward zero); entry 0 black, entry 255 white.
void MixPaletteToColor(Palette& dst, const Palette& src, int r, int g, int b, int level);

// Slot 6 (EndLoading): the grey palettes of the main and the water palette.
void Soft_EndLoading();

// Once a frame: dead (hero energy at or below 0), camera under water, hero altitude level 0..20.
void RegisterPalette(int dead, int underWater, int altitude);

// Leaving a mission: every flash ends, and a registered palette still on the screen gives way to
// the plain current palette.
void EndPaletteEffects();
void SetNewPalette(const Palette& palette);
void ForceReSetPalette();
