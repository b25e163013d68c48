// The machine's window wait, run under Xvfb by run_hostwait.sh: a wait with no input sleeps on the
// window system instead of looking at it again and again, also while it watches a device's
// descriptor; input already on the program's side of the connection (in SDL's queue, in the X
// library's) ends a long wait at once; input on the device's descriptor ends it, and so does a close
// request. Prints "hostwait: idle ..." after the quiet wait, a line for each queue, "hostwait:
// waiting" when the long wait starts and "hostwait: quit after N ms" when the close request ended it.
// Exit status 1 on a fault.
#include "platform/vdos/vdosint.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point t0) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

// The thread's voluntary context switches: one for each time it went to sleep.
int64_t Sleeps() {
    rusage r{};
    getrusage(RUSAGE_THREAD, &r);
    return r.ru_nvcsw;
}

constexpr uint32_t kQuietMs = 300;
// A sleep that looks again each millisecond makes hundreds of these in a quiet wait; one that
// sleeps on the window system makes a few.
constexpr int64_t kQuietSleepsMax = 10;
constexpr int64_t kLongWaitMs = 30000;
// A long wait that input ends is over well before its time, however long a loaded machine keeps
// the writing thread or the waiter from a processor.
constexpr int64_t kWokenMs = kLongWaitMs / 2;

// Long waits until the close request that is already queued sets quit: the time they took, in ms.
int64_t WaitForQueuedClose(const vdos::HostOps* host) {
    bool quit = false;
    const Clock::time_point t0 = Clock::now();
    int64_t ms = 0;
    while (!quit && ms < kLongWaitMs) {
        host->WaitForInput(uint64_t(kLongWaitMs - ms) * 1000, {}, &quit);
        ms = MsSince(t0);
    }
    return quit ? ms : kLongWaitMs;
}

// What a pass of SDL_PollEvent leaves while it hands out events: the pass's sentinel at the head of
// SDL's queue, which ends the pass's next call there without reading the window system again.
void LeaveSentinel() {
    SDL_Event mark{};
    mark.type = SDL_USEREVENT;
    SDL_PushEvent(&mark);
    SDL_Event taken{};
    SDL_PollEvent(&taken);
}

// A close request in SDL's queue behind the sentinel ends a long wait at once.
bool SdlQueueEndsWait(const vdos::HostOps* host) {
    LeaveSentinel();
    SDL_Event close{};
    close.type = SDL_QUIT;
    SDL_PushEvent(&close);
    const int64_t ms = WaitForQueuedClose(host);
    std::printf("hostwait: a close request in SDL's queue ended the wait after %lld ms\n", (long long)ms);
    return ms < kWokenMs;
}

// A window manager's close request that a round trip read from the connection into the X library's
// queue ends a long wait at once, also with the sentinel at the head of SDL's queue.
bool XlibQueueEndsWait(const vdos::HostOps* host) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Window* window = SDL_GetKeyboardFocus();
    Display* other = XOpenDisplay(nullptr);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !other) {
        std::printf("hostwait: FAIL no X window or no second connection\n");
        if (other) {
            XCloseDisplay(other);
        }
        return false;
    }
    LeaveSentinel();
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = info.info.x11.window;
    e.xclient.message_type = XInternAtom(other, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(other, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(other, info.info.x11.window, False, NoEventMask, &e);
    // the server has passed the request on to the window's connection once the second connection's
    // round trip is over; the window's own round trip then reads it in with its answer
    XSync(other, False);
    XCloseDisplay(other);
    XSync(info.info.x11.display, False);
    const int64_t ms = WaitForQueuedClose(host);
    std::printf("hostwait: a close request in the X library's queue ended the wait after %lld ms\n",
                (long long)ms);
    return ms < kWokenMs;
}

} // namespace

int main() {
    const vdos::HostOps* host = vdos::WindowHost();
    if (!host->Start("K.U.V. host wait")) {
        std::printf("hostwait: no window\n");
        return 1;
    }
    bool quit = false;
    // a window with the focus takes the mouse as the machine's (relative motion), as the game's does
    const Clock::time_point focusT0 = Clock::now();
    while (SDL_GetKeyboardFocus() == nullptr && MsSince(focusT0) < kLongWaitMs) {
        host->Present(nullptr);
        host->WaitForInput(100000, {}, &quit);
    }
    if (SDL_GetKeyboardFocus() == nullptr) {
        std::printf("hostwait: FAIL the window did not get the focus\n");
        return 1;
    }
    // a device's descriptor to watch besides the window: a pipe that a thread writes to
    std::array<int, 2> pipeFds{};
    if (pipe(pipeFds.data()) != 0) {
        std::printf("hostwait: FAIL no pipe\n");
        return 1;
    }
    const std::array<int, 1> device = {pipeFds[0]};
    // the window's first events (shown, exposed, focused) end the first waits; a later one is quiet
    bool quiet = false;
    const Clock::time_point quietT0 = Clock::now();
    while (!quiet && MsSince(quietT0) < kLongWaitMs) {
        const Clock::time_point t0 = Clock::now();
        const int64_t before = Sleeps();
        host->WaitForInput(kQuietMs * 1000, device, &quit);
        const int64_t ms = MsSince(t0);
        const int64_t sleeps = Sleeps() - before;
        if (ms + 20 < int64_t(kQuietMs)) {
            continue; // input ended it
        }
        quiet = true;
        std::printf("hostwait: idle %lld sleeps in %lld ms\n", (long long)sleeps, (long long)ms);
        if (sleeps > kQuietSleepsMax) {
            std::printf("hostwait: FAIL the quiet wait went to sleep %lld times\n", (long long)sleeps);
            return 1;
        }
    }
    if (!quiet) {
        std::printf("hostwait: FAIL no wait lasted its time\n");
        return 1;
    }
    if (!SdlQueueEndsWait(host) || !XlibQueueEndsWait(host)) {
        std::printf("hostwait: FAIL input already queued did not end the wait\n");
        return 1;
    }
    const Clock::time_point sent = Clock::now();
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const char byte = 1;
        (void)!write(pipeFds[1], &byte, 1);
    });
    int64_t woken = 0;
    while (woken < kLongWaitMs) {
        host->WaitForInput(uint64_t(kLongWaitMs - woken) * 1000, device, &quit);
        woken = MsSince(sent);
        pollfd p{pipeFds[0], POLLIN, 0};
        if (poll(&p, 1, 0) > 0) {
            break;
        }
    }
    writer.join();
    std::printf("hostwait: the device's input ended the wait after %lld ms\n", (long long)woken);
    if (woken >= kWokenMs) {
        std::printf("hostwait: FAIL the device's input did not end the wait\n");
        return 1;
    }
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::printf("hostwait: waiting\n");
    std::fflush(stdout);
    const Clock::time_point t0 = Clock::now();
    int64_t ms = 0;
    while (!quit && ms < kLongWaitMs) {
        host->WaitForInput(uint64_t(kLongWaitMs - ms) * 1000, {}, &quit);
        ms = MsSince(t0);
    }
    host->Stop();
    if (!quit) {
        std::printf("hostwait: FAIL the close request did not end the wait\n");
        return 1;
    }
    std::printf("hostwait: quit after %lld ms\n", (long long)ms);
    return 0;
}
