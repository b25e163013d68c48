// The OpenGL build's start-up: the window of the configured size, the display-mode
// switch after the GL set-up, and the return to the desktop mode in StopGL.
#include "glwin/glwin.h"

#include "platform/win32/display.h"
#include "platform/win32/trace.h"

#include <GL/gl.h>

#include <array>

namespace {
// Start-up hook named by kVariant as BeforeWindow; it passes 1 to Win32_UseOpenGLWindows.
void AskForOpenGLWindows() {
    Win32_UseOpenGLWindows(1);
}

// glGetString returns null when no context is current, so a question mark stands in rather than
// handing a null pointer to the %s format.
void TraceContext() {
    const GLubyte* vendor = glGetString(GL_VENDOR);
    const GLubyte* renderer = glGetString(GL_RENDERER);
    Win32_Trace("GL vendor: %s", vendor ? reinterpret_cast<const char*>(vendor) : "?");
    Win32_Trace("GL renderer: %s", renderer ? reinterpret_cast<const char*>(renderer) : "?");
}

// The hook has no result, so the 0 or 1 of SetDisplay ends here and a refused switch is not passed
// on to the caller.
void SetDisplayIgnoringResult() {
    SetDisplay();
}

// A null mode with flags 0 puts back the display mode stored in the registry.
void RestoreDesktopMode() {
    ChangeDisplaySettingsA(nullptr, 0);
}

constexpr std::array<const char*, 1> kOptions = {kWindowOptionUsage};

const WinStartVariant kVariant = {
    .title = "K.U.V. GL",
    .iniName = "KuvWinGL.INI",
    .exStyle = 0,
    .style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
    .screenSized = false,
    .BeforeWindow = AskForOpenGLWindows,
    .ContextReady = TraceContext,
    .AfterGLSetup = SetDisplayIgnoringResult,
    .StopDisplay = RestoreDesktopMode,
    .options = kOptions,
    .mostRasterThreads = 0,
};
} // namespace

const WinStartVariant& GLWin_Variant() {
    return kVariant;
}

int SetDisplay() {
    DEVMODEA best{};
    bool found = false;
    // The limits start above ordinary mode sizes, so the first candidate within them is taken.
    DWORD bestW = 10000, bestH = 10000, bestF = 10000;
    DEVMODEA mode{};
    for (DWORD i = 0;; i++) {
        mode.dmSize = sizeof mode;
        if (!EnumDisplaySettingsA(nullptr, i, &mode)) {
            break;
        }
        // CDS_TEST asks the driver whether the mode would work without switching to it.
        bool candidate = ChangeDisplaySettingsA(&mode, CDS_TEST) == DISP_CHANGE_SUCCESSFUL &&
                         mode.dmBitsPerPel == DWORD(ColorDepth) && mode.dmPelsWidth >= DWORD(WindowWidth) &&
                         mode.dmPelsHeight >= DWORD(WindowHeight);
        // A mode replaces the best so far when none of width, height and frequency is larger; on a
        // tie the later one wins.
        if (candidate && mode.dmPelsWidth <= bestW && mode.dmPelsHeight <= bestH &&
            mode.dmDisplayFrequency <= bestF) {
            best = mode;
            bestW = mode.dmPelsWidth;
            bestH = mode.dmPelsHeight;
            bestF = mode.dmDisplayFrequency;
            found = true;
        }
    }
    if (!found || ChangeDisplaySettingsA(&best, CDS_TEST) != DISP_CHANGE_SUCCESSFUL) {
        return 0;
    }
    ChangeDisplaySettingsA(&best, 0);
    return 1;
}
