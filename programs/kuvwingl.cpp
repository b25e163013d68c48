// KuvWinGL: the game drawing through the system's OpenGL.
#include "glwin/glwin.h"
#include "platform/winmain/winentry.h"

int WinMain(HINSTANCE instance, HINSTANCE, char* commandLine, int) {
    return Win_Start(GLWin_Variant(), instance, commandLine);
}
