// The machine's window through SDL: the picture scaled to 4:3, keys, mouse and joystick turned
// into the machine's device input. Runs on the machine's thread inside Idle.
#include "platform/vdos/input.h"
#include "platform/vdos/vdosint.h"
#include "platform/vdos/video.h"
#include "platform/sys/sdlvideo.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include <array>
#include <cstdio>
#include <vector>

namespace vdos {
namespace {

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureW = 0;
    int textureH = 0;
    RgbPicture picture;
    SDL_Joystick* joystick = nullptr;
    // What the window shows (the scan-out's key; empty: nothing yet) and whether the window system
    // lost it since.
    std::vector<uint8_t> shownKey;
    std::vector<uint8_t> key;
    bool shownNothing = false;
    bool lost = true;
    // The window system's connection, when the wait can sleep on it (-1: SDL's own wait).
    int connection = -1;
};
Window g_win;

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

// SDL's timed wait looks at the window system every millisecond while a joystick subsystem runs:
// the machine waits between its clock works on the X connection itself instead.
int ConnectionOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return -1;
    }
    return ConnectionNumber(info.info.x11.display);
}

bool Start(const char* title) {
    if (SdlVideo_Start(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) != 0) {
        std::fprintf(stderr, "no display (%s): running without a window\n", SDL_GetError());
        return false;
    }
    g_win.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                                    SDL_WINDOW_RESIZABLE);
    if (g_win.window) {
        g_win.renderer = SDL_CreateRenderer(g_win.window, -1, 0);
    }
    if (!g_win.renderer) {
        std::fprintf(stderr, "no window (%s): running without one\n", SDL_GetError());
        if (g_win.window) {
            SDL_DestroyWindow(g_win.window);
        }
        g_win = Window{};
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
        return false;
    }
    SDL_RenderSetLogicalSize(g_win.renderer, 640, 480);
    g_win.connection = ConnectionOf(g_win.window);
    SDL_SetRelativeMouseMode(SDL_TRUE);
    OpenJoystick();
    ReadJoystick();
    return true;
}

void Stop() {
    CloseJoystick();
    if (g_win.texture) {
        SDL_DestroyTexture(g_win.texture);
    }
    if (g_win.renderer) {
        SDL_DestroyRenderer(g_win.renderer);
    }
    if (g_win.window) {
        SDL_DestroyWindow(g_win.window);
    }
    g_win = Window{};
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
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

// Takes what the window system has sent; false when nothing came. Each pump reads all the
// connection holds, so input arriving after it waits on the connection.
bool TakeAll(bool* quit) {
    SDL_Event e;
    bool took = false;
    while (SDL_PollEvent(&e)) {
        Take(e, quit);
        took = true;
    }
    return took;
}

void Pump(bool* quit) {
    TakeAll(quit);
    ReadJoystick();
}

bool Upload(const RgbPicture& p) {
    if (!g_win.texture || g_win.textureW != p.width || g_win.textureH != p.height) {
        if (g_win.texture) {
            SDL_DestroyTexture(g_win.texture);
        }
        g_win.texture = SDL_CreateTexture(g_win.renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STREAMING, p.width, p.height);
        g_win.textureW = p.width;
        g_win.textureH = p.height;
    }
    if (!g_win.texture) {
        return false;
    }
    SDL_UpdateTexture(g_win.texture, nullptr, p.pixels.data(), p.width * 4);
    return true;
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

// The picture fills the 4:3 window; two eyes side by side keep each eye's 4:3 shape.
void Present(const Scanout* picture) {
    if (Shown(picture)) {
        return;
    }
    g_win.lost = false;
    SDL_SetRenderDrawColor(g_win.renderer, 0, 0, 0, 255);
    SDL_RenderClear(g_win.renderer);
    if (picture && ComposePicture(*picture, &g_win.picture) && Upload(g_win.picture)) {
        SDL_Rect pair = {0, 120, 640, 240};
        SDL_RenderCopy(g_win.renderer, g_win.texture, nullptr, g_win.picture.sideBySide ? &pair : nullptr);
    }
    SDL_RenderPresent(g_win.renderer);
}

void WaitForInput(uint32_t ms, bool* quit) {
    if (g_win.connection < 0) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, int(ms))) {
            Take(e, quit);
        }
        return;
    }
    if (TakeAll(quit)) {
        return;
    }
    pollfd p{g_win.connection, POLLIN, 0};
    if (poll(&p, 1, int(ms)) > 0) {
        TakeAll(quit);
    }
}

const HostOps kSdlHost = {
    .Start = Start, .Stop = Stop, .Pump = Pump, .Present = Present, .WaitForInput = WaitForInput};

} // namespace

const HostOps* WindowHost() {
    return &kSdlHost;
}

} // namespace vdos
