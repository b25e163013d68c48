// Picture stretching: the stored size that fits a screen best, whole-number enlargement, free
// resampling, and full-screen pictures shown with fades.
#pragma once
#include "render/shared/palette.h"

#include <cstdint>

// The stored size whose enlargement by whole factors sx, sy has the shape closest to W x H; returns
// its file-name prefix ("", "~" or "_").
const char* SelectBestStretch(int W, int H, int& sx, int& sy, int& width, int& height);
void MakeStretchedPic(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh, int dstride);
// Resamples into the screen buffer (rows of dw bytes).
void MakeScaledScreen(const uint8_t* src, int dw, int dh, int sw, int sh);
void ScalePic(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh);
// 1, or 0 when Escape ended the wait.
int ShowFullScreen(const char* name, int fadeUp, int delay, int fadeDown);

// The full-screen work picture, made width x height bytes (the briefing draws into it too), and the
// palette the last full-screen picture brought.
uint8_t* FullScreen_WorkPicture(int width, int height);
Palette& FullScreen_Palette();

// The wait that a key cuts short (the menu framework's): true when Escape ended it.
extern bool (*FullScreen_Wait)(int milliseconds);
