// Joysticks over SDL2; none when the program runs headless.
#include "platform/win32/mmjoy.h"
#include "platform/win32/sdlhost.h"

#include "common/text.h"

#include <array>
#include <mutex>

namespace {
// Guards the open devices and the simulated state. The public calls take it and Device relies on
// it being held; it is not recursive, so they must not call one another.
std::mutex g_lock;
// Opened on first use and kept for later calls; the index is the joystick id.
std::array<SDL_Joystick*, 2> g_open{};
bool g_simulated = false;
JOYINFO g_simState{};

// Checks the id first, as it indexes g_open, and the display before asking SDL for its count. A
// failed open leaves the slot null, so the next call tries again.
SDL_Joystick* Device(UINT id) {
    if (id >= g_open.size() || !Win32_HasDisplay() || int(id) >= SDL_NumJoysticks()) {
        return nullptr;
    }
    if (!g_open[id]) {
        g_open[id] = SDL_JoystickOpen(int(id));
    }
    return g_open[id];
}

UINT Axis(SDL_Joystick* j, int axis) {
    // Shifts SDL's signed range to start at zero: -32768 becomes 0, the centre 0 becomes 32768 and
    // 32767 becomes 65535.
    return UINT(int(SDL_JoystickGetAxis(j, axis)) + 32768);
}
} // namespace

void Win32_SimulateJoystick(const JOYINFO* state) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_simulated = state != nullptr;
    // The state is copied, so the caller's record need not outlive the call.
    g_simState = state ? *state : JOYINFO{};
}

UINT joyGetNumDevs() {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_simulated) {
        return 1;
    }
    return Win32_HasDisplay() ? UINT(SDL_NumJoysticks()) : 0;
}

MMRESULT joyGetDevCapsA(UINT id, JOYCAPSA* caps, UINT size) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!caps || size < sizeof(JOYCAPSA)) {
        return MMSYSERR_NODRIVER;
    }
    if (g_simulated && id == 0) {
        *caps = JOYCAPSA{"simulated", 0, 65535, 0, 65535, 4};
        return JOYERR_NOERROR;
    }
    SDL_Joystick* j = Device(id);
    if (!j) {
        return JOYERR_UNPLUGGED;
    }
    *caps = JOYCAPSA{{}, 0, 65535, 0, 65535, UINT(SDL_JoystickNumButtons(j))};
    const char* name = SDL_JoystickName(j);
    StrCopyN(caps->szPname, name ? name : "", sizeof caps->szPname);
    return JOYERR_NOERROR;
}

MMRESULT joyGetPos(UINT id, JOYINFO* info) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!info) {
        return MMSYSERR_NODRIVER;
    }
    if (g_simulated && id == 0) {
        *info = g_simState;
        return JOYERR_NOERROR;
    }
    SDL_Joystick* j = Device(id);
    // A handle stays in g_open after its device is pulled out, so having one does not prove the
    // device is still there.
    if (!j || !SDL_JoystickGetAttached(j)) {
        return JOYERR_UNPLUGGED;
    }
    info->wXpos = Axis(j, 0);
    info->wYpos = Axis(j, 1);
    // A device with no third axis reports 0 here, not the centre value 32768.
    info->wZpos = SDL_JoystickNumAxes(j) > 2 ? Axis(j, 2) : 0;
    info->wButtons = 0;
    for (int b = 0; b < 4 && b < SDL_JoystickNumButtons(j); b++) {
        // Buttons 0 and 2 held give 1 | 4 = 5.
        info->wButtons |= SDL_JoystickGetButton(j, b) ? (1u << b) : 0;
    }
    return JOYERR_NOERROR;
}
