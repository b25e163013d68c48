// Display modes over SDL2's mode list; headless there are none.
#include "platform/win32/display.h"
#include "platform/win32/sdlhost.h"

#include <mutex>
#include <vector>

namespace {
// Lists display modes and switches the main window between them. ModeOf is the one source of
// modes, either the simulated list or SDL's list for display 0, and both the enumeration and the
// check before a switch go through it. The public functions take the lock, and the helpers rely on
// it being held.
std::mutex g_lock;
std::vector<DEVMODEA> g_simulated;
DEVMODEA g_current{};

bool ModeOf(int i, DEVMODEA& out) {
    // A simulated list that is not empty hides the real display completely.
    if (!g_simulated.empty()) {
        if (i < 0 || size_t(i) >= g_simulated.size()) {
            return false;
        }
        out = g_simulated[size_t(i)];
        return true;
    }
    SDL_DisplayMode m;
    if (!Win32_HasDisplay() || i >= SDL_GetNumDisplayModes(0) || SDL_GetDisplayMode(0, i, &m) != 0) {
        return false;
    }
    // 24-bit colour in 32-bit pixels counts as 32 bits, as the game's depth values mean it
    DWORD bits = SDL_BITSPERPIXEL(m.format);
    out.dmBitsPerPel = bits == 24 ? 32 : bits;
    out.dmPelsWidth = DWORD(m.w);
    out.dmPelsHeight = DWORD(m.h);
    out.dmDisplayFrequency = DWORD(m.refresh_rate);
    return true;
}

// The size and fields members are ignored, but the refresh rate must match: a request with rate 0
// does not match a 60 Hz mode.
bool Same(const DEVMODEA& a, const DEVMODEA& b) {
    return a.dmBitsPerPel == b.dmBitsPerPel && a.dmPelsWidth == b.dmPelsWidth &&
           a.dmPelsHeight == b.dmPelsHeight && a.dmDisplayFrequency == b.dmDisplayFrequency;
}

bool Exists(const DEVMODEA& mode) {
    DEVMODEA m{};
    for (int i = 0; ModeOf(i, m); i++) {
        if (Same(m, mode)) {
            return true;
        }
    }
    return false;
}

void SwitchWindow(const DEVMODEA* mode) {
    SDL_Window* w = SdlHost_Window(SdlHost_MainWindow());
    // With simulated modes only the recorded mode changes; the real window is left alone.
    if (!w || !g_simulated.empty()) {
        return;
    }
    if (!mode) {
        SDL_SetWindowFullscreen(w, 0);
        return;
    }
    SDL_DisplayMode m{};
    m.w = int(mode->dmPelsWidth);
    m.h = int(mode->dmPelsHeight);
    m.refresh_rate = int(mode->dmDisplayFrequency);
    SDL_DisplayMode closest;
    if (SDL_GetClosestDisplayMode(0, &m, &closest)) {
        // Set before going full screen, because SDL's full-screen switch uses the mode stored for
        // the window.
        SDL_SetWindowDisplayMode(w, &closest);
        SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN);
    }
}
} // namespace

BOOL EnumDisplaySettingsA(const char*, DWORD modeNumber, DEVMODEA* mode) {
    std::lock_guard<std::mutex> hold(g_lock);
    // The limit keeps the conversion to int from turning negative.
    if (!mode || modeNumber > 0x7FFFFFFF) {
        return FALSE_;
    }
    DEVMODEA m{};
    if (!ModeOf(int(modeNumber), m)) {
        return FALSE_;
    }
    // The whole record is overwritten next, so the caller's size is carried over.
    m.dmSize = mode->dmSize;
    *mode = m;
    return TRUE_;
}

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!mode) {
        if (!(flags & CDS_TEST)) {
            g_current = DEVMODEA{};
            SwitchWindow(nullptr);
        }
        return DISP_CHANGE_SUCCESSFUL;
    }
    // Tested for CDS_TEST and real switches alike, before anything changes.
    if (!Exists(*mode)) {
        return DISP_CHANGE_BADMODE;
    }
    if (!(flags & CDS_TEST)) {
        g_current = *mode;
        SwitchWindow(mode);
    }
    return DISP_CHANGE_SUCCESSFUL;
}

void Win32_SimulateDisplayModes(const DEVMODEA* modes, int count) {
    std::lock_guard<std::mutex> hold(g_lock);
    // A count of zero or less empties the list, which brings the real display's modes back.
    g_simulated.assign(modes, modes + (count > 0 ? count : 0));
    g_current = DEVMODEA{};
}

DEVMODEA Win32_CurrentDisplayMode() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_current;
}
