// The program's window and threads.
#pragma once
#include "platform/win32/wintypes.h"

// The main window, null before it exists.
HWND Main_Window();
