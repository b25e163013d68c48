// The screen of the DOS builds: the screen record, buffers, view window and tables that every
// renderer keeps (render/shared/view.h) set up for the modes of the DOS video-mode registry, and the
// overlay window the automap draws in. InitScr, SetVideoMode, SetWinScale and ReComputeCamWin
// are this renderer's forms of the routines render/shared/view.h declares.
#pragma once
#include "render/shared/view.h"

#include <cstdint>

// The horizontal view angle of the DOS builds: 76 degrees in 1/4096 of a turn.
inline constexpr int32_t SOFT_VIEW_ANGLE = (76 * 4096 + 180) / 360;

struct OverlayWindow {
    int32_t left, top, width, height;
};
// The whole screen, for the automap.
extern OverlayWindow OverlayWin;
