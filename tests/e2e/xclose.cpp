// Test aid: asks a window to close the way a window manager does (a WM_DELETE_WINDOW
// client message), instead of destroying it under the program. Exit status 0 when the request was
// delivered, 3 when the window no longer exists, 1 on other failures.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr int kWindowGone = 3;
// A display server busy with many clients may refuse a connection for a while.
constexpr auto kConnectLimit = std::chrono::seconds(20);

bool g_windowGone = false;

int NoteError(Display*, XErrorEvent* e) {
    if (e->error_code == BadWindow) {
        g_windowGone = true;
    }
    return 0;
}

Display* Connect() {
    const auto until = std::chrono::steady_clock::now() + kConnectLimit;
    for (;;) {
        if (Display* d = XOpenDisplay(nullptr)) {
            return d;
        }
        if (std::chrono::steady_clock::now() > until) {
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: xclose WINDOW-ID\n");
        return 2;
    }
    Display* display = Connect();
    if (!display) {
        std::fprintf(stderr, "xclose: no display\n");
        return 1;
    }
    XSetErrorHandler(NoteError);
    Window window = Window(std::strtoul(argv[1], nullptr, 0));
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    Status sent = XSendEvent(display, window, False, NoEventMask, &e);
    XSync(display, False); // an error for the request has come back by now
    XCloseDisplay(display);
    if (g_windowGone) {
        std::fprintf(stderr, "xclose: window %s no longer exists\n", argv[1]);
        return kWindowGone;
    }
    return sent ? 0 : 1;
}
