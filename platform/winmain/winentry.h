// The entry that the program's main calls: the game defines it.
#pragma once
#include "platform/win32/winuser.h"

int WinMain(HINSTANCE instance, HINSTANCE previous, char* commandLine, int showCommand);
