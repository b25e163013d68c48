// Display settings: the list of full-screen modes and the switch to one of them.
#pragma once
#include "platform/win32/wintypes.h"

// The fields of the display-mode record that the game reads and sets.
struct DEVMODEA {
    WORD dmSize;
    DWORD dmFields;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFrequency;
};

inline constexpr DWORD CDS_TEST = 0x00000002;
inline constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
inline constexpr LONG DISP_CHANGE_FAILED = -1;
inline constexpr LONG DISP_CHANGE_BADMODE = -2;

// Mode number i of the display; FALSE_ past the last one.
BOOL EnumDisplaySettingsA(const char* device, DWORD modeNumber, DEVMODEA* mode);
// CDS_TEST only checks that the mode exists; flags 0 makes the main window full screen in
// that mode; a null mode goes back to the desktop.
LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags);

// Tests: a simulated list of modes (count 0: the real display again), and the mode in
// force (all zero for the desktop).
void Win32_SimulateDisplayModes(const DEVMODEA* modes, int count);
DEVMODEA Win32_CurrentDisplayMode();
