// The program's entry on the window thread, its window procedure and the game thread.
#pragma once
#include "platform/win32/wgl.h"
#include "platform/win32/winuser.h"
#include "shell/core/winstate.h"

#include <span>
#include <string>

inline constexpr UINT WM_KUV_STOPGL = 1026;
inline constexpr UINT WM_KUV_SYNCMOUSE = 1028;

// What differs between the programs' start-ups.
struct WinStartVariant {
    const char* title;   // window title
    const char* iniName; // window settings file in the program's folder
    DWORD exStyle;
    DWORD style;
    // true: created over the whole screen, then sized to the settled size;
    // false: created at the settled size and never moved
    bool screenSized;
    // before the window is created (e.g. ask for OpenGL windows)
    void (*BeforeWindow)();
    // with the context current on the window thread, after the GL state is set
    void (*ContextReady)();
    // after the context was released, before the game thread starts
    void (*AfterGLSetup)();
    // first step of StopGL (e.g. back to the desktop's display mode)
    void (*StopDisplay)();
    // the usage lines of the program's own options, after the ones every program takes
    std::span<const char* const> options;
    // the most drawing threads the "THREADS" option and the settings file may ask for; 0: the
    // program has no drawing threads to set, and reads neither
    int mostRasterThreads;
};

// The usage line of the window option, which both programs take (Win_Start reads it).
inline constexpr const char* kWindowOptionUsage =
    "  -window <width> [<height> [<depth>]]   Window size and colour depth\n";

// The banner and the command line, before the program's lock and window, so that the help or a
// command line in error ends the program without them (and without a display): 1 to go on, 0 to end
// with CommandLine_ExitStatus().
int GameLoop_Announce(int argc, char** argv);

// What the game's end saves: the current player's number, his settings and the global settings;
// nothing before the start-up has put them in force. Safe from another thread than the game's (a
// display lost under the game), one save at a time.
void GameLoop_SaveSettings();

// The program entry shared by both programs.
int Win_Start(const WinStartVariant& variant, HINSTANCE instance, char* commandLine);

HWND Main_Window();
DWORD Main_Func(void* param);
LRESULT MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void StopGL();
int bSetupPixelFormat(HDC dc);
void glu_Perspective(double fovy, double aspect, double zNear, double zFar);
// Copies the next blank-separated word of src into dst (max bytes with the terminator);
// returns the position after the word and its blanks, null for a null src.
const char* GetCmdWord(const char* src, char* dst, int max);

// The argument list: argv[0] is the module's path, argv[argc] is null.
struct ArgList {
    int argc;
    char** argv;
};
ArgList BuildArgList(const char* commandLine);

// What the "WINDOW" option (first) or the [WINDOW] section of iniPath asked the window to be: each
// value 0 where none above 0 is given.
struct WindowAsk {
    const char* source = nullptr; // the option as typed or iniName; null when neither asks
    int width = 0;
    int height = 0;
    int depth = 0;
    std::string notes; // a line for each value of the option that is not what it should be
};
WindowAsk AskWindowSize(int argc, char** argv, const char* iniPath, const char* iniName);
// The window size asked for, capped at 800 x 600, forced to 4:3, depth 16..32. width/height/depth
// hold the defaults on entry.
void SettleWindowSize(const WindowAsk& asked, int* width, int* height, int* depth);
// The line that says the window opened is not the one asked for (the caps above, or a program that
// opens only its display modes' sizes); empty when it is, or when nothing was asked.
std::string WindowSizeNote(const WindowAsk& asked, int width, int height, int depth);
// The drawing threads the "THREADS" option (first) or THREADS in the [WINDOW] section of iniPath
// asked for, at most `most`; 0 (one for each processor) when neither asks a number above 0.
struct RasterThreadsAsk {
    int threads = 0;
    std::string notes; // a line for each value not taken as it is (iniName names the file's)
};
RasterThreadsAsk SettleRasterThreads(int argc, char** argv, const char* iniPath, const char* iniName,
                                     int most);
