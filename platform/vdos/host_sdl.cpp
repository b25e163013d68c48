// The machine's window through SDL: the picture scaled to 4:3, keys, mouse and joystick turned
// into the machine's device input. Runs on the machine's thread inside Idle.
#include "platform/vdos/hostinput.h"
#include "platform/vdos/vdosint.h"
#include "platform/vdos/video.h"

// after our own: the window system's headers it takes in define macros (None) that our names use
#include "platform/sys/sdlvideo.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace vdos {
namespace {

struct Window {
    SDL_Window* window = nullptr;
    RgbPicture picture;
    // The window's pixels before they go to a window surface of another pixel format.
    std::vector<uint32_t> canvas;
    SDL_Joystick* joystick = nullptr;
    // What the window shows (the scan-out's key; empty: nothing yet) and whether the window system
    // lost it since.
    std::vector<uint8_t> shownKey;
    std::vector<uint8_t> key;
    bool shownNothing = false;
    bool lost = true;
    // The window system's connection, when the wait can sleep on it (-1: SDL's own wait), and the
    // descriptors a wait sleeps on.
    int connection = -1;
    std::vector<pollfd> waitSet;
};
Window g_win;

// The X display the window is on, and whether it went away under the program (its server ended):
// from then on nothing asks it anything, and no window opens again. Only the machine's thread calls
// the window system, so the X library finds the loss there.
Display* g_display = nullptr;
bool g_displayLost = false;

// The X library's handler of a lost display connection, inside the call that found the loss: for
// the window's display the machine goes on without it (that call fails, then Lost says so); any
// other display ends the program with its line (SdlVideo_DisplayLost).
int DisplayWentAway(Display* display) {
    if (display == nullptr || display != g_display) {
        return SdlVideo_DisplayLost(display);
    }
    if (!g_displayLost) {
        SdlVideo_SayDisplayLost(display);
        g_displayLost = true;
    }
    return 0;
}

bool Lost() {
    return g_displayLost;
}

void OpenJoystick() {
    if (g_win.joystick || SDL_NumJoysticks() < 1) {
        return;
    }
    g_win.joystick = SDL_JoystickOpen(0);
}

void CloseJoystick() {
    if (g_win.joystick) {
        SDL_JoystickClose(g_win.joystick);
        g_win.joystick = nullptr;
    }
    HostJoystick(false, 0, 0, 0);
}

void ReadJoystick() {
    if (!g_win.joystick) {
        return;
    }
    uint8_t buttons = 0;
    for (int b = 0; b < 4 && b < SDL_JoystickNumButtons(g_win.joystick); b++) {
        if (SDL_JoystickGetButton(g_win.joystick, b)) {
            buttons = uint8_t(buttons | (1u << b));
        }
    }
    HostJoystick(true, SDL_JoystickGetAxis(g_win.joystick, 0), SDL_JoystickGetAxis(g_win.joystick, 1),
                 buttons);
}

int ButtonOf(uint8_t sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        return -1;
    }
}

// The window system started for the question and let go again: the machine's window opens on its
// own start later, once the program holds its folder.
std::string Probe() {
    std::string why;
    if (!SdlVideo_Start(SDL_INIT_VIDEO, &why)) {
        return why;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return "";
}

bool Start(const char* title) {
    if (g_displayLost) {
        return false;
    }
    if (std::string why; !SdlVideo_Start(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK, &why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return false;
    }
    // The picture goes straight to the window's own pixels, shared with the X server: a renderer
    // (SDL's own behind a window surface too) would have each frame drawn again, by a software
    // rasteriser's threads where the display has no accelerator. Other window systems have no
    // such pixels and keep SDL's renderer behind the surface.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    g_win.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                                    SDL_WINDOW_RESIZABLE);
    if (!g_win.window || !SDL_GetWindowSurface(g_win.window)) {
        std::fprintf(stderr, "no window: %s\n", SDL_GetError());
        if (g_win.window) {
            SDL_DestroyWindow(g_win.window);
        }
        g_win = Window{};
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
        return false;
    }
    if (Display* display = SdlVideo_Display(g_win.window)) {
        g_win.connection = ConnectionNumber(display);
        g_display = display;
        SdlVideo_GoOnAfterLoss(display);
        XSetIOErrorHandler(DisplayWentAway);
    }
    SDL_SetRelativeMouseMode(SDL_TRUE);
    OpenJoystick();
    ReadJoystick();
    return true;
}

// The window and SDL's video go with the process, whose end closes the window system's connection
// and has the server take the window away: nothing here waits on a display that may be going. SDL's
// destruction of the window waits for the server's word that the window is unmapped, and a server
// that ends meanwhile (a session's end stops the program and its display at once) would hold the
// program for good, as the X library's wait for an event looks at the lost connection again and
// again.
void Stop() {
    CloseJoystick();
    g_win = Window{};
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

void Take(const SDL_Event& e, bool* quit) {
    switch (e.type) {
    case SDL_QUIT:
        *quit = true;
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            g_win.lost = true;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        HostKeyEvent(uint16_t(e.key.keysym.scancode), e.type == SDL_KEYDOWN, e.key.repeat != 0);
        break;
    case SDL_MOUSEMOTION:
        HostMouseMotion(e.motion.xrel, e.motion.yrel);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        HostMouseButton(ButtonOf(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_JOYDEVICEADDED:
        OpenJoystick();
        break;
    case SDL_JOYDEVICEREMOVED:
        if (g_win.joystick && e.jdevice.which == SDL_JoystickInstanceID(g_win.joystick)) {
            CloseJoystick();
        }
        break;
    default:
        break;
    }
}

// Takes what the window system has sent; false when nothing came. A pump that found the display
// gone is the last.
bool TakeAll(bool* quit) {
    SDL_Event e;
    bool took = false;
    while (!g_displayLost && SDL_PollEvent(&e)) {
        Take(e, quit);
        took = true;
    }
    return took;
}

void Pump(bool* quit) {
    TakeAll(quit);
    ReadJoystick();
}

// A window surface whose pixels take 0xAARRGGBB words as they are.
bool TakesArgb(const SDL_Surface* surface) {
    const SDL_PixelFormat* f = surface->format;
    return f->BytesPerPixel == 4 && f->Rmask == 0x00FF0000u && f->Gmask == 0x0000FF00u &&
           f->Bmask == 0x000000FFu && surface->pitch % 4 == 0;
}

// The picture into the window surface's pixels, through the canvas when their format differs.
void Fill(SDL_Surface* surface, const RgbPicture& picture) {
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        return;
    }
    if (TakesArgb(surface)) {
        ScalePicture(picture, surface->w, surface->h, static_cast<uint32_t*>(surface->pixels),
                     surface->pitch / 4);
    } else {
        g_win.canvas.resize(size_t(surface->w) * size_t(surface->h));
        ScalePicture(picture, surface->w, surface->h, g_win.canvas.data(), surface->w);
        SDL_ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_ARGB8888, g_win.canvas.data(),
                          surface->w * 4, surface->format->format, surface->pixels, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
}

// Whether the window shows this picture already (a program waiting in a menu shows the same one 70
// times a second); otherwise it becomes the one shown.
bool Shown(const Scanout* picture) {
    if (!picture) {
        const bool same = g_win.shownNothing && !g_win.lost;
        g_win.shownNothing = true;
        g_win.shownKey.clear();
        return same;
    }
    ScanoutKey(*picture, &g_win.key);
    const bool same = !g_win.shownNothing && !g_win.lost && g_win.key == g_win.shownKey;
    g_win.shownNothing = false;
    std::swap(g_win.key, g_win.shownKey);
    return same;
}

// The picture fills the 4:3 window; two eyes side by side keep each eye's 4:3 shape. Nothing to show
// (or a picture that cannot be composed) shows black.
void Present(const Scanout* picture) {
    if (Shown(picture)) {
        return;
    }
    g_win.lost = false;
    SDL_Surface* surface = SDL_GetWindowSurface(g_win.window);
    if (g_displayLost || !surface || surface->w <= 0 || surface->h <= 0) {
        return;
    }
    if (!picture || !ComposePicture(*picture, &g_win.picture)) {
        g_win.picture = RgbPicture{};
    }
    Fill(surface, g_win.picture);
    SDL_UpdateWindowSurface(g_win.window);
}

// Without the window system's connection its input is looked at this often while a wait sleeps on
// other descriptors.
constexpr uint64_t kForeignWaitUs = 4000;

void WaitForInput(uint64_t us, std::span<const int> fds, bool* quit) {
    if (g_win.connection < 0 && fds.empty()) {
        // SDL's wait counts whole milliseconds: a shorter one would wake before the time
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, int((us + 999) / 1000))) {
            Take(e, quit);
        }
        return;
    }
    if (TakeAll(quit) || g_displayLost) {
        return;
    }
    // the descriptor shows only what is still in the connection: input already on this side of it
    // is taken now, and the machine's next poll point comes back here to sleep
    if (SdlVideo_InputQueued(g_display)) {
        TakeAll(quit);
        return;
    }
    g_win.waitSet.clear();
    if (g_win.connection >= 0) {
        g_win.waitSet.push_back(pollfd{g_win.connection, POLLIN, 0});
    } else {
        us = std::min(us, kForeignWaitUs);
    }
    for (int fd : fds) {
        g_win.waitSet.push_back(pollfd{fd, POLLIN, 0});
    }
    const timespec span{time_t(us / 1000000), long(us % 1000000) * 1000};
    if (ppoll(g_win.waitSet.data(), nfds_t(g_win.waitSet.size()), &span, nullptr) > 0) {
        TakeAll(quit);
    }
}

const HostOps kSdlHost = {.Start = Start,
                          .Stop = Stop,
                          .Pump = Pump,
                          .Present = Present,
                          .WaitForInput = WaitForInput,
                          .Lost = Lost,
                          .Probe = Probe};

} // namespace

const HostOps* WindowHost() {
    return &kSdlHost;
}

} // namespace vdos
