// The program's window (placeholder until the entry module lands): no window yet.
#include "shell/winmain.h"

HWND Main_Window() {
    return nullptr;
}
