// The OpenGL build's start-up: the display-mode switch and the window variant.
#pragma once
#include "shell/win/winmain.h"

// Picks the smallest full-screen mode at the configured depth that holds the configured
// size and switches to it; 1 when switched, 0 when no mode qualified or the test failed.
int SetDisplay();
// The OpenGL build's window, context trace and display handling.
const WinStartVariant& GLWin_Variant();
