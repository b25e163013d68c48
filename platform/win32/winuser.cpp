// Windows and message queues over SDL2, or headless (no window system at all).
#include "platform/sys/clock.h"
#include "platform/sys/exitguard.h"
#include "platform/sys/headless.h"
#include "platform/sys/sdlvideo.h"
#include "platform/sys/stopsignal.h"
#include "platform/win32/msgbox.h"
#include "platform/win32/sdlhost.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

struct DeviceContextRecord {
    HWND window;
};

// A message sent across threads: the sender waits for done.
struct SentMessage {
    MSG msg{};
    LRESULT result = 0;
    bool done = false;
};

// The queue of one thread.
struct ThreadQueue {
    std::mutex lock;
    std::condition_variable ready;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    bool quit = false;
    int exitCode = 0;
    bool reading = true; // false once the thread left its message loop
};

struct WindowRecord {
    WNDPROC proc = nullptr;
    std::shared_ptr<ThreadQueue> queue;
    std::thread::id owner;
    DeviceContextRecord dc{};
    int width = 0;
    int height = 0;
    bool shown = false;
    bool alive = true;
    SDL_Window* sdl = nullptr;
    // the last frame handed over by Win32_PresentFrame
    std::mutex frameLock;
    std::vector<uint32_t> frame;
    int frameWidth = 0;
    int frameHeight = 0;
    bool frameNew = false;
    // the rows of the frame the window does not show yet: top .. bottom - 1 (a menu's cursor bar
    // changes a few)
    int newTop = 0;
    int newBottom = 0;
    // the size of the window's surface when it was last drawn on (a surface made since holds nothing)
    int surfaceWidth = 0;
    int surfaceHeight = 0;
    // frames handed over that differed from the one before (the others are not shown again)
    uint32_t framesChanged = 0;
};

namespace {
std::mutex g_lock; // guards the tables below
std::map<std::thread::id, std::shared_ptr<ThreadQueue>> g_queues;
std::map<std::string, WNDPROC> g_classes;
std::vector<std::unique_ptr<WindowRecord>> g_windows; // records live until the program ends
std::atomic<bool> g_video{false};
std::atomic<bool> g_glWindows{false};
// Set when the window system lost what an OpenGL window showed: its next frame is drawn again.
std::atomic<bool> g_glFrameLost{false};
std::thread::id g_videoThread;
// Why the window system did not start for a program that did not ask to run without a window (set
// once by SdlHost_Start, before the program's threads); empty when it started or none was wanted.
std::string g_noDisplay;
std::atomic<HWND> g_mainWindow{nullptr};
std::atomic<int> g_cursorX{0}, g_cursorY{0};

// The window thread sleeps on the window system's connection and on a descriptor of its own, which
// the other threads write to when they leave it something to do (a frame, a message). The wake-up
// names no window, so no thread can reach a window that the window thread is destroying. One
// wake-up stands for any number of them until the window thread looks again. The descriptor stays
// open until the process ends, so that a late wake-up never writes to a descriptor reused meanwhile.
std::atomic<int> g_wakeFd{-1};
std::atomic<bool> g_wakePending{false};
// The window system's connection (-1 until the first window, and on window systems that have none).
int g_connection = -1;
// The longest sleep of the window thread: a stop request (a signal, which cannot wake it) is served
// within this time.
constexpr int kEventWaitMs = 50;
// Without the window system's connection its events are looked at this often.
constexpr int kForeignWaitMs = 4;

// The window system that went away under the program (its X display's server ended): the program's
// handler of the loss, the display the windows are on, and whether it went.
std::atomic<void (*)(int)> g_lostHandler{nullptr};
std::atomic<Display*> g_display{nullptr};
std::atomic<bool> g_displayLost{false};

// The window system's window of a window while there is a window system: once it went away nothing
// may draw into it or ask it anything.
SDL_Window* LiveSdl(const WindowRecord* w) {
    return g_displayLost.load() ? nullptr : w->sdl;
}

bool IsVideoThread();

// The X library's handler of the lost display connection, on the thread whose call found it. The
// library keeps the display for that thread from now on: a call of any other thread waits for good
// rather than fail, since its caller would take the answers of a failed call for real (the system's
// GL would draw into a window of a size never read). The window thread's own call may fail: it reads
// its messages on without the window system while the program ends in order. Another thread's call
// cannot be let fail: the program's handler ends the program there. Without a handler (before the
// game runs) the program ends at once.
int WindowSystemLost(Display* display) {
    void (*handler)(int) = g_lostHandler.load();
    if (handler == nullptr || display != g_display.load()) {
        return SdlVideo_DisplayLost(display);
    }
    SdlVideo_SayDisplayLost(display);
    g_displayLost = true;
    const bool windowThread = IsVideoThread();
    handler(windowThread ? 1 : 0);
    if (!windowThread) {
        Sys_Exit(1);
    }
    return 0;
}

// Called by the thread that reads messages: a pending stop request (a stop signal) closes the main
// window when this thread owns it, so the program ends as a closed window does.
void ServeStopRequest(ThreadQueue& q) {
    if (!StopSignal_Requested()) {
        return;
    }
    HWND w = g_mainWindow.load();
    if (!w || w->owner != std::this_thread::get_id() || !StopSignal_Take()) {
        return;
    }
    q.posted.push_back(MSG{w, WM_CLOSE, 0, 0});
}

std::shared_ptr<ThreadQueue> QueueOfThisThread() {
    std::lock_guard<std::mutex> hold(g_lock);
    auto& q = g_queues[std::this_thread::get_id()];
    if (!q) {
        q = std::make_shared<ThreadQueue>();
    }
    return q;
}

bool Alive(HWND window) {
    if (!window) {
        return false;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    for (const auto& w : g_windows) {
        if (w.get() == window) {
            return w->alive;
        }
    }
    return false;
}

HWND WindowOfSdl(Uint32 id) {
    std::lock_guard<std::mutex> hold(g_lock);
    for (const auto& w : g_windows) {
        if (w->alive && w->sdl && SDL_GetWindowID(w->sdl) == id) {
            return w.get();
        }
    }
    return nullptr;
}

void WakeVideoThread() {
    const int fd = g_wakeFd.load();
    if (fd < 0 || IsVideoThread() || g_wakePending.exchange(true)) {
        return;
    }
    const uint64_t one = 1;
    // a full counter already wakes the thread: nothing is lost when the write fails
    [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
}

void Post(HWND window, const std::shared_ptr<ThreadQueue>& q, UINT message, WPARAM wParam, LPARAM lParam) {
    {
        std::lock_guard<std::mutex> hold(q->lock);
        q->posted.push_back(MSG{window, message, wParam, lParam});
        q->ready.notify_all();
    }
    if (window->owner == g_videoThread) {
        WakeVideoThread();
    }
}

// Set-1 scan codes of the keyboard, with Windows' extended-key bit (0x100) where the key
// shares its code with a key of the numeric pad.
uint16_t ScanOf(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) {
        static constexpr std::array<uint8_t, 26> kLetters = {
            0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
            0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
        return kLetters[size_t(s - SDL_SCANCODE_A)];
    }
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0) {
        return uint16_t(0x02 + (s - SDL_SCANCODE_1));
    }
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F10) {
        return uint16_t(0x3B + (s - SDL_SCANCODE_F1));
    }
    switch (s) {
    case SDL_SCANCODE_RETURN:
        return 0x1C;
    case SDL_SCANCODE_ESCAPE:
        return 0x01;
    case SDL_SCANCODE_BACKSPACE:
        return 0x0E;
    case SDL_SCANCODE_TAB:
        return 0x0F;
    case SDL_SCANCODE_SPACE:
        return 0x39;
    case SDL_SCANCODE_MINUS:
        return 0x0C;
    case SDL_SCANCODE_EQUALS:
        return 0x0D;
    case SDL_SCANCODE_LEFTBRACKET:
        return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET:
        return 0x1B;
    case SDL_SCANCODE_BACKSLASH:
        return 0x2B;
    case SDL_SCANCODE_SEMICOLON:
        return 0x27;
    case SDL_SCANCODE_APOSTROPHE:
        return 0x28;
    case SDL_SCANCODE_GRAVE:
        return 0x29;
    case SDL_SCANCODE_COMMA:
        return 0x33;
    case SDL_SCANCODE_PERIOD:
        return 0x34;
    case SDL_SCANCODE_SLASH:
        return 0x35;
    case SDL_SCANCODE_CAPSLOCK:
        return 0x3A;
    case SDL_SCANCODE_F11:
        return 0x57;
    case SDL_SCANCODE_F12:
        return 0x58;
    case SDL_SCANCODE_PRINTSCREEN:
        return 0x137;
    case SDL_SCANCODE_SCROLLLOCK:
        return 0x46;
    case SDL_SCANCODE_INSERT:
        return 0x152;
    case SDL_SCANCODE_HOME:
        return 0x147;
    case SDL_SCANCODE_PAGEUP:
        return 0x149;
    case SDL_SCANCODE_DELETE:
        return 0x153;
    case SDL_SCANCODE_END:
        return 0x14F;
    case SDL_SCANCODE_PAGEDOWN:
        return 0x151;
    case SDL_SCANCODE_RIGHT:
        return 0x14D;
    case SDL_SCANCODE_LEFT:
        return 0x14B;
    case SDL_SCANCODE_DOWN:
        return 0x150;
    case SDL_SCANCODE_UP:
        return 0x148;
    case SDL_SCANCODE_NUMLOCKCLEAR:
        return 0x145;
    case SDL_SCANCODE_KP_DIVIDE:
        return 0x135;
    case SDL_SCANCODE_KP_MULTIPLY:
        return 0x37;
    case SDL_SCANCODE_KP_MINUS:
        return 0x4A;
    case SDL_SCANCODE_KP_PLUS:
        return 0x4E;
    case SDL_SCANCODE_KP_ENTER:
        return 0x11C;
    case SDL_SCANCODE_KP_1:
        return 0x4F;
    case SDL_SCANCODE_KP_2:
        return 0x50;
    case SDL_SCANCODE_KP_3:
        return 0x51;
    case SDL_SCANCODE_KP_4:
        return 0x4B;
    case SDL_SCANCODE_KP_5:
        return 0x4C;
    case SDL_SCANCODE_KP_6:
        return 0x4D;
    case SDL_SCANCODE_KP_7:
        return 0x47;
    case SDL_SCANCODE_KP_8:
        return 0x48;
    case SDL_SCANCODE_KP_9:
        return 0x49;
    case SDL_SCANCODE_KP_0:
        return 0x52;
    case SDL_SCANCODE_KP_PERIOD:
        return 0x53;
    case SDL_SCANCODE_LCTRL:
        return 0x1D;
    case SDL_SCANCODE_LSHIFT:
        return 0x2A;
    case SDL_SCANCODE_LALT:
        return 0x38;
    case SDL_SCANCODE_RCTRL:
        return 0x11D;
    case SDL_SCANCODE_RSHIFT:
        return 0x36;
    case SDL_SCANCODE_RALT:
        return 0x138;
    default:
        return 0;
    }
}

LPARAM KeyLParam(uint16_t scan, bool down, bool repeat, bool alt) {
    uint32_t l = 1u | (uint32_t(scan & 0xFF) << 16);
    l |= (scan & 0x100) ? (1u << 24) : 0;
    l |= alt ? (1u << 29) : 0;
    l |= (repeat || !down) ? (1u << 30) : 0;
    l |= down ? 0 : (1u << 31);
    return LPARAM(l);
}

void PostKey(HWND w, const SDL_KeyboardEvent& k) {
    bool down = k.type == SDL_KEYDOWN;
    bool alt = (k.keysym.mod & KMOD_ALT) != 0;
    UINT message = alt || k.keysym.scancode == SDL_SCANCODE_LALT || k.keysym.scancode == SDL_SCANCODE_RALT
                       ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP)
                       : (down ? WM_KEYDOWN : WM_KEYUP);
    if (k.keysym.scancode == SDL_SCANCODE_PAUSE) {
        // Pause arrives as its byte sequence: the prefix 0xE1, then Ctrl's code (the break
        // form on release), so that the sequence ends inside the same key event.
        PostMessageA(w, message, 0, KeyLParam(0xE1, down, k.repeat, alt));
        PostMessageA(w, message, 0, KeyLParam(down ? 0x1D : 0x9D, down, k.repeat, alt));
        return;
    }
    uint16_t scan = ScanOf(k.keysym.scancode);
    if (scan != 0) {
        PostMessageA(w, message, 0, KeyLParam(scan, down, k.repeat, alt));
    }
}

UINT ButtonMessage(uint8_t button, bool down) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case SDL_BUTTON_RIGHT:
        return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case SDL_BUTTON_MIDDLE:
        return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default:
        return 0;
    }
}

void TranslateSdl(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        if (HWND w = g_mainWindow.load()) {
            PostMessageA(w, WM_CLOSE, 0, 0);
        }
        return;
    case SDL_WINDOWEVENT: {
        HWND w = WindowOfSdl(e.window.windowID);
        if (!w) {
            return;
        }
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            PostMessageA(w, WM_CLOSE, 0, 0);
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
            // the window system lost what the window showed: the last frame again
            g_glFrameLost = g_glWindows.load();
            std::lock_guard<std::mutex> hold(w->frameLock);
            w->frameNew = !w->frame.empty();
            w->newTop = 0;
            w->newBottom = w->frameHeight;
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            PostMessageA(w, WM_ACTIVATE, 1, 0);
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            PostMessageA(w, WM_ACTIVATE, 0, 0);
        }
        return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (HWND w = WindowOfSdl(e.key.windowID)) {
            PostKey(w, e.key);
        }
        return;
    case SDL_MOUSEMOTION:
        SdlHost_MouseMotion(e.motion.xrel, e.motion.yrel, 0);
        if (SdlHost_MouseAcquired()) {
            return; // the device owns the mouse: the window sees no motion
        }
        if (HWND w = WindowOfSdl(e.motion.windowID)) {
            g_cursorX = e.motion.x;
            g_cursorY = e.motion.y;
            PostMessageA(w, WM_MOUSEMOVE, 0, LPARAM((e.motion.x & 0xFFFF) | ((e.motion.y & 0xFFFF) << 16)));
        }
        return;
    case SDL_MOUSEWHEEL:
        SdlHost_MouseMotion(0, 0, e.wheel.y * 120);
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        SdlHost_MouseButton(e.button.button == SDL_BUTTON_LEFT     ? 0
                            : e.button.button == SDL_BUTTON_RIGHT  ? 1
                            : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                   : -1,
                            e.type == SDL_MOUSEBUTTONDOWN);
        if (SdlHost_MouseAcquired()) {
            return;
        }
        if (HWND w = WindowOfSdl(e.button.windowID)) {
            if (UINT m = ButtonMessage(e.button.button, e.type == SDL_MOUSEBUTTONDOWN)) {
                PostMessageA(w, m, 0, LPARAM((e.button.x & 0xFFFF) | ((e.button.y & 0xFFFF) << 16)));
            }
        }
        return;
    default:
        return;
    }
}

// Takes every event the window system has sent; false when none came.
bool TakeSdlEvents() {
    SDL_Event e;
    bool took = false;
    while (SDL_PollEvent(&e)) {
        TranslateSdl(e);
        took = true;
    }
    return took;
}

// The window thread's sleep: until the window system sends something, another thread wakes it, or
// the longest sleep has passed. SDL's own timed wait is not used (platform/sys/sdlvideo.h says why).
void WaitForEvents() {
    if (TakeSdlEvents()) {
        return;
    }
    // the connection's descriptor shows only what is still in the connection: input already on this
    // side of it is taken now, and the thread's next wait sleeps
    if (SdlVideo_InputQueued(g_connection >= 0 && !g_displayLost.load() ? g_display.load() : nullptr)) {
        TakeSdlEvents();
        return;
    }
    const int wakeFd = g_wakeFd.load();
    std::array<pollfd, 2> set{pollfd{wakeFd, POLLIN, 0}, pollfd{g_connection, POLLIN, 0}};
    const nfds_t count = g_connection >= 0 ? 2 : 1;
    const int waitMs = g_connection >= 0 ? kEventWaitMs : kForeignWaitMs;
    if (poll(set.data(), count, waitMs) <= 0) {
        return;
    }
    if (set[0].revents & POLLIN) {
        uint64_t wakes = 0;
        [[maybe_unused]] const ssize_t taken = read(wakeFd, &wakes, sizeof wakes);
    }
    TakeSdlEvents();
}

// Copies the rows of a frame of the window's shape that differ from its frame, and adds them to the
// rows the window does not show yet; false when none differ.
bool TakeChangedRows(WindowRecord& w, const uint32_t* pixels) {
    const size_t width = size_t(w.frameWidth);
    int first = w.frameHeight, end = 0;
    for (int y = 0; y < w.frameHeight; y++) {
        const uint32_t* row = pixels + size_t(y) * width;
        uint32_t* kept = w.frame.data() + size_t(y) * width;
        if (!std::equal(row, row + width, kept)) {
            std::copy(row, row + width, kept);
            first = std::min(first, y);
            end = y + 1;
        }
    }
    if (end == 0) {
        return false;
    }
    const bool pending = w.frameNew && w.newBottom > w.newTop;
    w.newTop = pending ? std::min(w.newTop, first) : first;
    w.newBottom = pending ? std::max(w.newBottom, end) : end;
    return true;
}

// Puts the rows of the window's frame it does not show yet on its surface: those rows alone when the
// surface has the frame's size, else the whole frame scaled.
void ShowNewRows(WindowRecord& w) {
    SDL_Surface* target = SDL_GetWindowSurface(w.sdl);
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(w.frame.data(), w.frameWidth, w.frameHeight, 32,
                                                             w.frameWidth * 4, SDL_PIXELFORMAT_RGB888);
    if (target && source) {
        SDL_Rect rows{0, w.newTop, w.frameWidth, w.newBottom - w.newTop};
        const bool kept = target->w == w.surfaceWidth && target->h == w.surfaceHeight;
        w.surfaceWidth = target->w;
        w.surfaceHeight = target->h;
        if (kept && target->w == w.frameWidth && target->h == w.frameHeight && rows.h > 0) {
            SDL_Rect to = rows;
            SDL_BlitSurface(source, &rows, target, &to);
            SDL_UpdateWindowSurfaceRects(w.sdl, &rows, 1);
        } else {
            SDL_BlitScaled(source, nullptr, target, nullptr);
            SDL_UpdateWindowSurface(w.sdl);
        }
    }
    SDL_FreeSurface(source);
}

// Shows the newest frame of each window (window thread only).
void ShowFrames() {
    std::vector<WindowRecord*> windows;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        for (const auto& w : g_windows) {
            if (w->alive && LiveSdl(w.get()) && !g_glWindows.load()) {
                windows.push_back(w.get());
            }
        }
    }
    for (WindowRecord* w : windows) {
        std::lock_guard<std::mutex> hold(w->frameLock);
        if (!w->frameNew) {
            continue;
        }
        w->frameNew = false;
        ShowNewRows(*w);
    }
}

void HandleSent(ThreadQueue& q, std::unique_lock<std::mutex>& held) {
    while (!q.sent.empty()) {
        std::shared_ptr<SentMessage> s = q.sent.front();
        q.sent.pop_front();
        held.unlock();
        LRESULT r = Alive(s->msg.hwnd)
                        ? s->msg.hwnd->proc(s->msg.hwnd, s->msg.message, s->msg.wParam, s->msg.lParam)
                        : 0;
        held.lock();
        s->result = r;
        s->done = true;
        q.ready.notify_all();
    }
}

bool IsVideoThread() {
    return g_video.load() && std::this_thread::get_id() == g_videoThread;
}
} // namespace

int SdlHost_Start() {
    // the window system would turn the stop signals into its own quit event; ours serve them
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (Sys_HeadlessAsked()) {
        return 0;
    }
    if (!SdlVideo_Start(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK, &g_noDisplay)) {
        return 0;
    }
    XSetIOErrorHandler(WindowSystemLost);
    if (g_wakeFd.load() < 0) {
        g_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
    if (g_wakeFd.load() < 0) {
        g_noDisplay =
            std::string("no wake-up descriptor for the window thread (") + std::strerror(errno) + ")";
        SDL_Quit();
        return 0;
    }
    g_videoThread = std::this_thread::get_id();
    g_video = true;
    return 1;
}

void SdlHost_Stop() {
    if (g_video.exchange(false)) {
        SDL_Quit();
        g_connection = -1;
    }
}

SDL_Window* SdlHost_Window(HWND window) {
    return Alive(window) ? LiveSdl(window) : nullptr;
}
SDL_Window* SdlHost_WindowOfDC(HDC dc) {
    return dc ? SdlHost_Window(dc->window) : nullptr;
}
HWND SdlHost_MainWindow() {
    return g_mainWindow.load();
}

int Win32_HasDisplay() {
    return g_video.load() && !g_displayLost.load() ? 1 : 0;
}

const char* Win32_NoDisplay() {
    return g_noDisplay.empty() ? nullptr : g_noDisplay.c_str();
}

void Win32_OnDisplayLost(void (*handler)(int windowThread)) {
    g_lostHandler = handler;
}

int Win32_DisplayLost() {
    return g_displayLost.load() ? 1 : 0;
}
void Win32_UseOpenGLWindows(int on) {
    g_glWindows = on != 0;
}

void Win32_PresentFrame(HWND window, const uint32_t* pixels, int width, int height) {
    if (!Alive(window) || width <= 0 || height <= 0) {
        return;
    }
    {
        std::lock_guard<std::mutex> hold(window->frameLock);
        const size_t count = size_t(width) * size_t(height);
        const bool sameShape =
            width == window->frameWidth && height == window->frameHeight && window->frame.size() == count;
        if (!sameShape) {
            window->frame.assign(pixels, pixels + count);
            window->frameWidth = width;
            window->frameHeight = height;
            window->newTop = 0;
            window->newBottom = height;
        } else if (!TakeChangedRows(*window, pixels)) {
            // a menu over a still world hands over the same picture tick after tick: the window keeps it
            return;
        }
        window->frameNew = true;
        window->framesChanged++;
    }
    WakeVideoThread();
}

int Win32_TakeNewRows(HWND window, std::vector<uint32_t>& shown) {
    if (!Alive(window)) {
        return 0;
    }
    std::lock_guard<std::mutex> hold(window->frameLock);
    if (!window->frameNew) {
        return 0;
    }
    window->frameNew = false;
    shown.resize(window->frame.size());
    const size_t width = size_t(window->frameWidth);
    std::copy(window->frame.begin() + ptrdiff_t(size_t(window->newTop) * width),
              window->frame.begin() + ptrdiff_t(size_t(window->newBottom) * width),
              shown.begin() + ptrdiff_t(size_t(window->newTop) * width));
    return 1;
}

int Win32_FrameLost() {
    return g_glFrameLost.exchange(false) ? 1 : 0;
}

uint32_t Win32_FramesChanged(HWND window) {
    if (!Alive(window)) {
        return 0;
    }
    std::lock_guard<std::mutex> hold(window->frameLock);
    return window->framesChanged;
}

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) {
        return 0;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_classes.count(windowClass->lpszClassName)) {
        return 0;
    }
    g_classes[windowClass->lpszClassName] = windowClass->lpfnWndProc;
    return ATOM(g_classes.size());
}

HWND CreateWindowExA(DWORD, const char* className, const char* title, DWORD, int x, int y, int width,
                     int height, HWND, HMENU, HINSTANCE, void*) {
    auto record = std::make_unique<WindowRecord>();
    {
        std::lock_guard<std::mutex> hold(g_lock);
        auto c = g_classes.find(className ? className : "");
        if (c == g_classes.end()) {
            return nullptr;
        }
        record->proc = c->second;
    }
    record->queue = QueueOfThisThread();
    record->owner = std::this_thread::get_id();
    record->width = width;
    record->height = height;
    if (IsVideoThread()) {
        if (g_glWindows.load()) {
            SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        } else {
            // frames are copied into the window's own surface: never through a GL renderer
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        }
        Uint32 flags = SDL_WINDOW_HIDDEN | (g_glWindows.load() ? SDL_WINDOW_OPENGL : 0);
        record->sdl = SDL_CreateWindow(title ? title : "", x, y, width, height, flags);
        if (!record->sdl) {
            std::fprintf(stderr, "cannot create the window: %s\n", SDL_GetError());
            return nullptr;
        }
        if (g_connection < 0) {
            // one connection serves every window; the window thread's call that finds it lost fails
            if (Display* display = SdlVideo_Display(record->sdl)) {
                g_connection = ConnectionNumber(display);
                SdlVideo_GoOnAfterLoss(display);
                g_display = display;
            }
        }
    }
    record->dc.window = record.get();
    HWND w = record.get();
    std::lock_guard<std::mutex> hold(g_lock);
    g_windows.push_back(std::move(record));
    g_mainWindow = w;
    return w;
}

BOOL DestroyWindow(HWND window) {
    if (!Alive(window)) {
        return FALSE_;
    }
    window->proc(window, WM_DESTROY, 0, 0);
    std::lock_guard<std::mutex> hold(g_lock);
    window->alive = false;
    if (SDL_Window* sdl = LiveSdl(window)) {
        SDL_DestroyWindow(sdl);
    }
    window->sdl = nullptr;
    HWND expected = window;
    g_mainWindow.compare_exchange_strong(expected, nullptr);
    return TRUE_;
}

BOOL IsWindow(HWND window) {
    return Alive(window) ? TRUE_ : FALSE_;
}

BOOL ShowWindow(HWND window, int) {
    if (!Alive(window)) {
        return FALSE_;
    }
    bool was = window->shown;
    window->shown = true;
    if (SDL_Window* sdl = LiveSdl(window)) {
        SDL_ShowWindow(sdl);
        SDL_RaiseWindow(sdl);
    }
    return was ? TRUE_ : FALSE_;
}

BOOL UpdateWindow(HWND window) {
    return Alive(window) ? TRUE_ : FALSE_;
}

BOOL SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags) {
    if (!Alive(window)) {
        return FALSE_;
    }
    window->width = width;
    window->height = height;
    if (SDL_Window* sdl = LiveSdl(window)) {
        SDL_SetWindowSize(sdl, width, height);
        if (!(flags & SWP_NOMOVE)) {
            SDL_SetWindowPosition(sdl, x, y);
        }
    }
    return TRUE_;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    if (!Alive(window) || !rect) {
        return FALSE_;
    }
    int w = window->width, h = window->height;
    if (window->sdl) {
        SDL_GetWindowSize(window->sdl, &w, &h);
    }
    *rect = RECT{0, 0, w, h};
    return TRUE_;
}

HWND GetActiveWindow() {
    HWND w = g_mainWindow.load();
    if (!Alive(w)) {
        return nullptr;
    }
    if (w->sdl && !(SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_INPUT_FOCUS)) {
        return nullptr;
    }
    return w;
}

BOOL IsIconic(HWND window) {
    return Alive(window) && window->sdl && (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_MINIMIZED) ? TRUE_
                                                                                                    : FALSE_;
}

int GetSystemMetrics(int index) {
    SDL_DisplayMode mode;
    if (g_video.load() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        return index == SM_CXSCREEN ? mode.w : mode.h;
    }
    return index == SM_CXSCREEN ? 640 : 480;
}

HDC GetDC(HWND window) {
    return Alive(window) ? &window->dc : nullptr;
}
int ReleaseDC(HWND window, HDC dc) {
    return Alive(window) && dc == &window->dc ? 1 : 0;
}
HWND WindowFromDC(HDC dc) {
    return dc && Alive(dc->window) ? dc->window : nullptr;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    if (paint) {
        *paint = PAINTSTRUCT{GetDC(window), FALSE_, RECT{0, 0, 0, 0}};
    }
    return GetDC(window);
}
BOOL EndPaint(HWND, const PAINTSTRUCT*) {
    return TRUE_;
}
HICON LoadIconA(HINSTANCE, const char*) {
    return nullptr;
}
HCURSOR LoadCursorA(HINSTANCE, const char*) {
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    if (Win32_HasDisplay() && IsVideoThread()) {
        SDL_ShowCursor(cursor ? SDL_ENABLE : SDL_DISABLE);
    }
    return nullptr;
}

BOOL GetCursorPos(POINT* point) {
    if (!point) {
        return FALSE_;
    }
    *point = POINT{g_cursorX.load(), g_cursorY.load()};
    return TRUE_;
}

BOOL SetCursorPos(int x, int y) {
    g_cursorX = x;
    g_cursorY = y;
    HWND w = g_mainWindow.load();
    if (IsVideoThread() && Alive(w) && LiveSdl(w)) {
        SDL_WarpMouseInWindow(w->sdl, x, y);
    }
    return TRUE_;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!Alive(window)) {
        return FALSE_;
    }
    Post(window, window->queue, message, wParam, lParam);
    return TRUE_;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!Alive(window)) {
        return 0;
    }
    if (std::this_thread::get_id() == window->owner) {
        return window->proc(window, message, wParam, lParam);
    }
    auto s = std::make_shared<SentMessage>();
    s->msg = MSG{window, message, wParam, lParam};
    ThreadQueue& q = *window->queue;
    std::unique_lock<std::mutex> held(q.lock);
    if (!q.reading) {
        return 0;
    }
    q.sent.push_back(s);
    q.ready.notify_all();
    if (window->owner == g_videoThread) {
        held.unlock();
        WakeVideoThread();
        held.lock();
    }
    // the window thread may leave its loop without answering: look again now and then
    while (!s->done && q.reading) {
        q.ready.wait_for(held, std::chrono::milliseconds(50));
    }
    return s->result;
}

BOOL GetMessageA(MSG* msg, HWND, UINT, UINT) {
    std::shared_ptr<ThreadQueue> q = QueueOfThisThread();
    std::unique_lock<std::mutex> held(q->lock);
    for (;;) {
        if (IsVideoThread()) {
            g_wakePending = false; // what woke it is looked at below
        }
        HandleSent(*q, held);
        ServeStopRequest(*q);
        if (!q->posted.empty()) {
            *msg = q->posted.front();
            q->posted.pop_front();
            return TRUE_;
        }
        if (q->quit) {
            *msg = MSG{nullptr, WM_QUIT, WPARAM(q->exitCode), 0};
            q->reading = false;
            q->ready.notify_all();
            return FALSE_;
        }
        // the window thread looks at the window system while there is one
        if (IsVideoThread() && !g_displayLost.load()) {
            held.unlock();
            ShowFrames();
            WaitForEvents();
            ShowFrames();
            held.lock();
        } else {
            q->ready.wait_for(held, std::chrono::milliseconds(50));
        }
    }
}

BOOL TranslateMessage(const MSG*) {
    return FALSE_;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg || !Alive(msg->hwnd)) {
        return 0;
    }
    const LRESULT result = msg->hwnd->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    // a thread sleeping until the next tick sees what the message changed (a key, a close) now
    Sys_Wake();
    return result;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) {
        DestroyWindow(window);
    }
    return 0;
}

void PostQuitMessage(int exitCode) {
    std::shared_ptr<ThreadQueue> q = QueueOfThisThread();
    std::lock_guard<std::mutex> hold(q->lock);
    q->quit = true;
    q->exitCode = exitCode;
    q->ready.notify_all();
}
