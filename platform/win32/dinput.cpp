// DirectInput's system mouse over SDL2's relative mouse mode. The window thread gathers
// the motion from its events; an acquired device owns the pointer (hidden, held inside
// the window), as an exclusive foreground device does.
#include "platform/win32/dinput.h"
#include "platform/win32/sdlhost.h"

#include <atomic>
#include <cstring>

// Carries mouse input from the window thread to a polling reader through atomics.
// SdlHost_MouseMotion and SdlHost_MouseButton add to them, and GetDeviceState takes the motion and
// clicks out, so each is reported once. This state belongs to the process, not to a device object,
// so all devices share it. A device needs SetDataFormat and SetCooperativeLevel before Acquire,
// and GetDeviceState fails until then.
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const DIDATAFORMAT c_dfDIMouse = {sizeof(DIDATAFORMAT), sizeof(DIMOUSESTATE)};

namespace {
std::atomic<int> g_acquired{0};
std::atomic<int32_t> g_dx{0}, g_dy{0}, g_dz{0};
std::atomic<uint32_t> g_buttons{0}; // held now
std::atomic<uint32_t> g_clicked{0}; // went down since the last read, so a short click is seen

bool SameGuid(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

struct MouseDevice final : IDirectInputDeviceA {
    bool formatSet = false;
    HWND window = nullptr;

    HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
        // Only the record size is compared, since GetDeviceState fills a single fixed layout.
        if (!format || format->dwDataSize != sizeof(DIMOUSESTATE)) {
            return DIERR_INVALIDPARAM;
        }
        formatSet = true;
        return DI_OK;
    }
    HRESULT SetCooperativeLevel(HWND w, DWORD) override {
        if (!IsWindow(w)) {
            return DIERR_INVALIDPARAM;
        }
        window = w;
        return DI_OK;
    }
    HRESULT Acquire() override {
        if (!formatSet || !SdlHost_Window(window)) {
            return DIERR_INVALIDPARAM;
        }
        // The exchange lets only the change from free to acquired drop old motion and switch the
        // mode; a repeated call keeps the motion gathered so far.
        if (!g_acquired.exchange(1)) {
            g_dx = g_dy = g_dz = 0;
            SDL_SetRelativeMouseMode(SDL_TRUE);
        }
        return DI_OK;
    }
    HRESULT Unacquire() override {
        // Does nothing when not acquired, so Release can call it in any state.
        if (g_acquired.exchange(0) && Win32_HasDisplay()) {
            SDL_SetRelativeMouseMode(SDL_FALSE);
        }
        return DI_OK;
    }
    HRESULT GetDeviceState(DWORD size, void* state) override {
        if (size != sizeof(DIMOUSESTATE) || !state) {
            return DIERR_INVALIDPARAM;
        }
        if (!g_acquired.load()) {
            return DIERR_NOTACQUIRED;
        }
        DIMOUSESTATE s{};
        // Reads and zeroes in one step, so motion added by the window thread meanwhile is kept for
        // the next read.
        s.lX = g_dx.exchange(0);
        s.lY = g_dy.exchange(0);
        s.lZ = g_dz.exchange(0);
        // A press and release of button 0 between two reads leaves held 0 and clicked 1: this read
        // reports 0x80, the next one 0.
        uint32_t buttons = g_buttons.load() | g_clicked.exchange(0);
        for (int b = 0; b < 3; b++) {
            s.rgbButtons[b] = (buttons & (1u << b)) ? 0x80 : 0;
        }
        std::memcpy(state, &s, sizeof s);
        return DI_OK;
    }
    // There is no reference count: the first call frees the pointer and destroys the device.
    uint32_t Release() override {
        Unacquire();
        delete this;
        return 0;
    }
};

struct Input final : IDirectInputA {
    HRESULT CreateDevice(const GUID& guid, IDirectInputDeviceA** device, void*) override {
        if (!device || !SameGuid(guid, GUID_SysMouse)) {
            return DIERR_DEVICENOTREG;
        }
        *device = new MouseDevice;
        return DI_OK;
    }
    uint32_t Release() override {
        delete this;
        return 0;
    }
};
} // namespace

// Called by the window thread for every relative motion event.
void SdlHost_MouseMotion(int dx, int dy, int dz) {
    // Motion while no device is acquired is dropped, so it cannot show up as a jump later.
    if (g_acquired.load()) {
        g_dx += dx;
        g_dy += dy;
        g_dz += dz;
    }
}

void SdlHost_MouseButton(int button, bool down) {
    // Keeps the shift below within the three buttons that GetDeviceState reports.
    if (button < 0 || button > 2) {
        return;
    }
    if (down) {
        g_buttons |= 1u << button;
        g_clicked |= 1u << button;
    } else {
        g_buttons &= ~(1u << button);
    }
}

int SdlHost_MouseAcquired() {
    return g_acquired.load();
}

HRESULT DirectInputCreateA(HINSTANCE, DWORD version, IDirectInputA** input, void*) {
    if (!input || version < 0x0300) {
        return DIERR_INVALIDPARAM;
    }
    // The output is cleared on this path, so the caller is not left with a stale pointer.
    if (!Win32_HasDisplay()) {
        *input = nullptr;
        return DIERR_DEVICENOTREG;
    }
    *input = new Input;
    return DI_OK;
}
