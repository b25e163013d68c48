// Message boxes: the text goes to stderr (CP866 shown as UTF-8); a window system, when
// one runs, may add a dialog through the hook below.
#pragma once
#include "platform/win32/wintypes.h"

inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_ICONWARNING = 0x00000030;
inline constexpr int IDOK = 1;

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

// Installed by the window stand-in when a display exists: shows the box and waits.
using MessageBoxDialog = void (*)(const char* utf8Text, const char* utf8Caption);
void MessageBox_SetDialog(MessageBoxDialog dialog);
