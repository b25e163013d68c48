// Shared inside the platform only: the window system under the Win32 stand-in.
#pragma once
#include "platform/win32/winuser.h"

#include <SDL.h>

// Starts the window system unless the program asked to run without a window (called by the
// program's main); 1 with a display. Why one that was wanted did not start: Win32_NoDisplay.
int SdlHost_Start();
void SdlHost_Stop();
// The window system's window behind a window and a device context (null when headless).
SDL_Window* SdlHost_Window(HWND window);
SDL_Window* SdlHost_WindowOfDC(HDC dc);
// The most recently created window (the display-mode switch works on it).
HWND SdlHost_MainWindow();
// The DirectInput mouse: relative motion from the window thread, and whether it is acquired.
void SdlHost_MouseMotion(int dx, int dy, int dz);
int SdlHost_MouseAcquired();
// Buttons 0 left, 1 right, 2 middle.
void SdlHost_MouseButton(int button, bool down);
