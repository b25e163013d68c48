// The start of SDL's video on the window system the environment names, shared by the window
// stand-in and the DOS machine's host window (only code that links SDL includes it).
#pragma once
#include "platform/sys/exitguard.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

// The line that says why a program whose display went away ends.
inline void SdlVideo_SayDisplayLost(Display* display) {
    std::fprintf(stderr, "the display %s went away: the game ends\n", DisplayString(display));
}

// The X library's handler of a lost display connection (the server ended, the session closed): the
// program cannot go on, and the library would end it by exit() under the game's running threads,
// one of which may be drawing into a static that exit() has just destroyed.
inline int SdlVideo_DisplayLost(Display* display) {
    SdlVideo_SayDisplayLost(display);
    Sys_Exit(1);
}

// What the X library does after a handler of a lost display that lets the program go on without
// it: it returns, and the call that found the loss fails.
inline void SdlVideo_LetTheCallFail(Display*, void*) {}

// From now on a loss of the display is left to the program: after the handler (XSetIOErrorHandler)
// the call that found it fails, and every later call on the display fails without asking it.
inline void SdlVideo_GoOnAfterLoss(Display* display) {
    XSetIOErrorExitHandler(display, SdlVideo_LetTheCallFail, nullptr);
}

// An environment variable's value when it names something; null when it is unset or empty.
inline const char* SdlVideo_Named(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// The line that says why SDL's video did not start, naming the display it tried (the X display of
// DISPLAY, the Wayland display of WAYLAND_DISPLAY, or the driver SDL_VIDEODRIVER chose) and SDL's
// reason.
inline std::string SdlVideo_Refusal() {
    const char* driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const std::string reason = std::string(" (") + SDL_GetError() + ")";
    if (driver != nullptr && std::strcmp(driver, "x11") == 0) {
        const char* display = SdlVideo_Named("DISPLAY");
        return std::string("no display: the X display \"") + (display ? display : "") + "\" does not answer" +
               reason;
    }
    if (driver != nullptr && std::strcmp(driver, "wayland") == 0) {
        // the Wayland library's own choice when the variable names none
        const char* display = SdlVideo_Named("WAYLAND_DISPLAY");
        return std::string("no display: the Wayland display \"") + (display ? display : "wayland-0") +
               "\" does not answer" + reason;
    }
    return std::string("no display: SDL's video driver \"") + (driver ? driver : "") + "\" does not start" +
           reason;
}

// Starts SDL's video (with the other subsystems in flags) on the window system that DISPLAY names,
// else Wayland's, unless SDL_VIDEODRIVER chooses one. Left to itself, SDL falls back to its offscreen
// driver when the display refuses the connection, and the program then runs with a window that shows
// nowhere. A busy display server may refuse the first connections: the start is tried for up to five
// seconds; with no display named at all, or a Wayland display that cannot be looked for, it is not
// tried. A lost X display ends the program with status 1 (SdlVideo_DisplayLost). A write to a lost
// connection fails, and the call that made it finds the loss, instead of SIGPIPE ending the program
// without a word (a display that goes while the program starts, or while a frame is handed to it).
// False when the video did not start, with the line that says why in *why.
inline bool SdlVideo_Start(Uint32 flags, std::string* why) {
    std::signal(SIGPIPE, SIG_IGN);
    if (SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr) {
        const char* display = SdlVideo_Named("DISPLAY");
        const char* wayland = SdlVideo_Named("WAYLAND_DISPLAY");
        if (display == nullptr && wayland == nullptr) {
            *why = "no display: neither DISPLAY nor WAYLAND_DISPLAY names one";
            return false;
        }
        // the Wayland library looks for a display's name in XDG_RUNTIME_DIR, and without it says so on
        // the terminal at every try
        if (display == nullptr && wayland[0] != '/' && SdlVideo_Named("XDG_RUNTIME_DIR") == nullptr) {
            *why = std::string("no display: the Wayland display \"") + wayland +
                   "\" cannot be found without XDG_RUNTIME_DIR";
            return false;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, display != nullptr ? "x11" : "wayland");
    }
    int r = SDL_InitSubSystem(flags);
    for (int tries = 1; r != 0 && tries < 20; tries++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        r = SDL_InitSubSystem(flags);
    }
    XSetIOErrorHandler(SdlVideo_DisplayLost);
    if (r != 0) {
        *why = SdlVideo_Refusal();
        return false;
    }
    return true;
}

// Whether input waits on the program's side of the window system's connection, where a sleep on the
// connection's descriptor cannot see it: in SDL's queue (events behind the sentinel of a poll, whose
// pass ends there without reading the connection again) or in the X library's (events that came in
// with the answer of a round trip, such as a picture's update, or that another call read). The
// library's requests still held go out first. display: the X connection, null where there is none.
// On the thread that takes the window's events.
inline bool SdlVideo_InputQueued(Display* display) {
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
        return true;
    }
    return display != nullptr && XEventsQueued(display, QueuedAfterFlush) > 0;
}

// The X display behind a window; null on other window systems.
inline Display* SdlVideo_Display(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return nullptr;
    }
    return info.info.x11.display;
}
