// Posting a message to a window's queue.
#pragma once
#include "platform/win32/wintypes.h"

// Until the window stand-in exists, no window receives anything: returns FALSE_.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
