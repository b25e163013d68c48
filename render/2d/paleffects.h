// Palette effects of the Windows builds: the palette handed to the video-mode table, the frame's
// flash tint for the accelerated renderer, the state word and the fades; the flash levels
// themselves are render/shared/palflash.h's.
#pragma once
#include "render/shared/palette.h"
#include "render/shared/palflash.h"

#include <cstdint>

// Rebuilt by every RegisterPalette: what the frame's palette state is made of.
extern uint32_t PaletteState;
inline constexpr uint32_t PALSTATE_CHANGED = 1u << 30;

// Leaving a mission: every flash ends, and with it the tint the frames are laid under.
void EndPaletteEffects();
void SetNewPalette(const Palette& palette);
void ForceReSetPalette();
void RegisterPalette(int dead, int underWater, int skyFade);

void FadePalUp(const Palette& palette, int delay);
void FadePalDown(int delay);
