// The screen and the view window: the video mode in force, the view buffer, the video mode's
// palette and the frame's flash colour. Placeholders until the screen, video-mode and frame
// modules exist.
#pragma once
#include "render/palette.h"

#include <cstdint>

// Resets the screen state and sets mode; returns the mode in force.
int InitScr(int mode);
// Switches the video mode; returns the mode in force.
int SetVideoMode(int mode);
int GetCurrentVideoMode();

// The software renderers' view: one 2-byte pixel per screen position (colour, then depth).
extern uint8_t* ViewBuf;

// The palette last given to the current video mode.
extern Palette V_LastPal;
void V_SetPal(const Palette& palette);
// All black but entry 255, which is white.
void V_SetBlackPal();

// The palette-flash colour laid over the frame; values of 256 and more are stored as 255.
struct BlendColor {
    uint8_t r, g, b, a;
};
extern BlendColor ScreenBlend;
void zGL_BlendScreen(int r, int g, int b, int a);

// The hero's exit state kept by the game-state loop: 0 playing, 1 teleporting out, 2 completed.
extern int HeroExitState;
