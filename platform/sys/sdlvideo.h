// The start of SDL's video on the window system the environment names, shared by the window
// stand-in and the DOS machine's host window (only code that links SDL includes it).
#pragma once
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>

// Starts SDL's video (with the other subsystems in flags) on the window system that DISPLAY names,
// else Wayland's, unless SDL_VIDEODRIVER chooses one. Left to itself, SDL falls back to its offscreen
// driver when the display refuses the connection, and the program then runs with a window that shows
// nowhere. A busy display server may refuse the first connections: the start is tried for up to five
// seconds. Returns SDL_InitSubSystem's result.
inline int SdlVideo_Start(Uint32 flags) {
    if (SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr) {
        const char* display = std::getenv("DISPLAY");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, display != nullptr && *display != '\0' ? "x11" : "wayland");
    }
    int r = SDL_InitSubSystem(flags);
    for (int tries = 1; r != 0 && tries < 20; tries++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        r = SDL_InitSubSystem(flags);
    }
    return r;
}
