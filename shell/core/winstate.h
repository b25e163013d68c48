// The window's values that the game thread, the menus and the overlays read: the window, its size
// and depth, the drawing threads and the window's state. Each build's start-up sets them.
#pragma once
#include "platform/win32/wintypes.h"

#include <atomic>

// The main window, null before it exists.
extern HWND MainWnd;
// Window size and colour depth: the settled values, then the ones granted.
extern int WindowWidth;
extern int WindowHeight;
extern int ColorDepth;
// Threads that draw the picture (KuvWinD3): the settled value, 0 for one for each processor.
extern int RasterThreads;
// 1 while the window is the active, non-minimised window.
extern std::atomic<int> WindowActive;
// 1 from the end of the GL set-up until StopGL: frame slots do nothing while 0.
extern std::atomic<int> GLReady;
// Set when the window system asked to close the window while the game runs: the game
// loop then quits the way the quit menu does (the configuration is saved).
extern std::atomic<int> CloseRequested;
