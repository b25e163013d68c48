// Joins the GL subset to the window stand-in: the subset asks it for a DC's window and that
// window's size, and every flipped frame is shown in the window the caller names.
#pragma once
#include "glwrap/glwgl.h"

// windowOf names the window that shows the frames (read at every present). Null disconnects.
void GLW_ShowInWindows(HWND (*windowOf)());
