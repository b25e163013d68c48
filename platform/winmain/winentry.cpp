// The program's main: starts the window system (or runs headless), builds WinMain's
// command line from the arguments and runs the game's entry.
#include "platform/winmain/winentry.h"
#include "platform/sys/sizesignal.h"
#include "platform/sys/stopsignal.h"
#include "platform/win32/sdlhost.h"

#include <string>

struct InstanceRecord {
    int unused;
};

int main(int argc, char** argv) {
    // a write past the file-size limit fails with its line, as on a full disk, and the game goes on
    SizeSignal_Ignore();
    // Windows hands the program one line without its own name; quotes are not kept.
    std::string line;
    for (int i = 1; i < argc; i++) {
        if (i > 1) {
            line += ' ';
        }
        line += argv[i];
    }
    Win32_SetModulePath(argc > 0 ? argv[0] : nullptr);
    // a stop signal closes the main window, as the window system's close does: the game quits in order
    StopSignal_Catch();
    SdlHost_Start();
    static InstanceRecord instance{};
    int result = WinMain(&instance, nullptr, line.data(), SW_SHOWNORMAL);
    SdlHost_Stop();
    return result;
}
