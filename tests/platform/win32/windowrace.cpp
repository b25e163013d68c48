// The window thread destroying and replacing its window while other threads wake it, run under Xvfb
// by run_windowrace.sh. Two threads hand frames to the current window and post and send messages to
// it without pause; each window is closed in turn by the window system (a WM_DELETE_WINDOW client
// message from a connection of this program's own, as a window manager sends it) and by a WM_CLOSE
// posted from another thread, and the window thread makes the next one at once. An X error on any
// of the program's connections ends it with status 1 (Xlib's own handler), as it would end the game.
// Prints "windowrace: N windows closed and replaced" and exits 0 when all went through.
#include "platform/win32/sdlhost.h"
#include "platform/winmain/winentry.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWindows = 200;
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr UINT kPing = WM_USER + 1;
constexpr UINT kAsk = WM_USER + 2;
// A window is closed once this many of its frames were handed over (or the time below has passed).
constexpr uint32_t kFramesBeforeClose = 3;
constexpr auto kLongestLife = std::chrono::seconds(2);
// Nothing in this program waits longer than this for the window thread.
constexpr auto kStuck = std::chrono::seconds(120);
constexpr auto kPace = std::chrono::microseconds(200);

// The current window, the window system's window behind it and which window of the run it is.
std::atomic<HWND> g_window{nullptr};
std::atomic<unsigned long> g_xid{0};
std::atomic<int> g_serial{0};
std::atomic<bool> g_stop{false};
std::atomic<int> g_destroyed{0};
std::atomic<int64_t> g_frames{0};
std::atomic<int64_t> g_refused{0};

unsigned long XidOf(HWND window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Window* sdl = SdlHost_Window(window);
    if (!sdl || !SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) {
        return 0;
    }
    return info.info.x11.window;
}

LRESULT RaceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        g_destroyed.fetch_add(1);
        return 0;
    }
    if (message == kAsk) {
        return LRESULT(wParam + 1);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeWindow() {
    HWND w = CreateWindowExA(0, "KUV_Race", "K.U.V. window race", WS_POPUP, 0, 0, kWidth, kHeight, nullptr,
                             nullptr, nullptr, nullptr);
    if (!w) {
        return nullptr;
    }
    ShowWindow(w, SW_SHOW);
    g_xid = XidOf(w);
    g_window = w;
    g_serial.fetch_add(1);
    return w;
}

// Hands frames that differ each time to whatever window is current, posts to it and sends to it: each
// of these wakes the window thread.
void Waker(int seed) {
    std::vector<uint32_t> frame(size_t(kWidth) * kHeight);
    uint32_t colour = uint32_t(seed) * 0x10101u;
    while (!g_stop.load()) {
        HWND w = g_window.load();
        colour += 0x0F0703u;
        std::fill(frame.begin(), frame.end(), colour);
        Win32_PresentFrame(w, frame.data(), kWidth, kHeight);
        g_frames.fetch_add(1);
        if (!PostMessageA(w, kPing, 0, 0)) {
            g_refused.fetch_add(1); // a window already gone takes nothing
        }
        if (seed == 1) {
            SendMessageA(w, kAsk, 1, 0);
        }
        std::this_thread::sleep_for(kPace);
    }
}

// Asks the window system to close a window as a window manager does.
bool SendDelete(Display* display, unsigned long xid) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = xid;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, xid, False, NoEventMask, &e);
    XFlush(display);
    return sent != 0;
}

// Closes each window once: even ones through the window system, odd ones with a posted WM_CLOSE.
// A window is closed once only, and only by this thread, so a close never reaches a window the
// window thread has destroyed.
void Closer(Display* display) {
    int closed = 0;
    while (!g_stop.load()) {
        const int serial = g_serial.load();
        if (serial == closed) {
            std::this_thread::sleep_for(kPace);
            continue;
        }
        HWND w = g_window.load();
        const unsigned long xid = g_xid.load();
        const uint32_t shownAtStart = Win32_FramesChanged(w);
        const Clock::time_point born = Clock::now();
        while (!g_stop.load() && Win32_FramesChanged(w) < shownAtStart + kFramesBeforeClose &&
               Clock::now() - born < kLongestLife) {
            std::this_thread::sleep_for(kPace);
        }
        if (serial % 2 == 0) {
            SendDelete(display, xid);
        } else {
            PostMessageA(w, WM_CLOSE, 0, 0);
        }
        closed = serial;
    }
}

} // namespace

int WinMain(HINSTANCE instance, HINSTANCE, char*, int) {
    if (!Win32_HasDisplay()) {
        std::printf("windowrace: no display\n");
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::printf("windowrace: the closer has no connection\n");
        return 1;
    }
    WNDCLASSA wc{};
    wc.lpfnWndProc = RaceProc;
    wc.hInstance = instance;
    wc.lpszClassName = "KUV_Race";
    if (!RegisterClassA(&wc) || !MakeWindow()) {
        std::printf("windowrace: no window\n");
        return 1;
    }
    std::array<std::thread, 2> wakers{std::thread(Waker, 1), std::thread(Waker, 2)};
    std::thread closer(Closer, display);
    const Clock::time_point t0 = Clock::now();
    int handled = g_destroyed.load();
    MSG msg;
    bool ok = true;
    while (g_destroyed.load() < kWindows) {
        if (Clock::now() - t0 > kStuck) {
            std::printf(
                "windowrace: FAIL only %d windows closed in %lld s\n", g_destroyed.load(),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kStuck).count()));
            ok = false;
            break;
        }
        if (!GetMessageA(&msg, nullptr, 0, 0)) {
            break;
        }
        DispatchMessageA(&msg);
        if (g_destroyed.load() != handled && g_destroyed.load() < kWindows) {
            handled = g_destroyed.load();
            if (!MakeWindow()) { // the replacement, while the other threads go on
                std::printf("windowrace: FAIL the window could not be made again\n");
                ok = false;
                break;
            }
        }
    }
    g_stop = true;
    for (std::thread& t : wakers) {
        t.join();
    }
    closer.join();
    XCloseDisplay(display);
    if (!ok) {
        return 1;
    }
    std::printf("windowrace: %d windows closed and replaced, %lld frames handed over, %lld posts refused\n",
                g_destroyed.load(), static_cast<long long>(g_frames.load()),
                static_cast<long long>(g_refused.load()));
    return 0;
}
