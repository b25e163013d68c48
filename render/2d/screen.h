// The screen of the Windows builds: the screen record, buffers, view window and tables that every
// renderer keeps (render/shared/view.h) set up for the video-mode table's modes; also the frame's flash
// colour, which the frame holds here from when it is set until the frame is drawn.
#pragma once
#include "render/2d/modetable.h"
#include "render/shared/palette.h"
#include "render/shared/view.h"

#include <cstdint>

// The Windows builds' own routine beside the shared ones: a step of the window scale (the menus'
// and hot keys').
int ChangeWinScale(int direction);

// The palette-flash colour laid over the frame; values of 256 and more are stored as 255.
struct BlendColor {
    uint8_t r, g, b, a;
};
extern BlendColor ScreenBlend;
void zGL_BlendScreen(int r, int g, int b, int a);
