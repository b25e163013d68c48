// DirectInput's system mouse: relative motion and three buttons, read by polling.
#pragma once
#include "platform/win32/winuser.h"

extern const GUID GUID_SysMouse;

struct DIDATAFORMAT {
    DWORD dwSize;
    DWORD dwDataSize; // bytes of the state record
};
extern const DIDATAFORMAT c_dfDIMouse;

// The 16-byte mouse state: motion since the last read, wheel, button bytes (bit 7 = down).
struct DIMOUSESTATE {
    LONG lX;
    LONG lY;
    LONG lZ;
    BYTE rgbButtons[4];
};
static_assert(sizeof(DIMOUSESTATE) == 16);

inline constexpr HRESULT DI_OK = 0;
inline constexpr HRESULT DIERR_INPUTLOST = HRESULT(0x8007001Eu);
inline constexpr HRESULT DIERR_NOTACQUIRED = HRESULT(0x8007000Cu);
inline constexpr HRESULT DIERR_INVALIDPARAM = HRESULT(0x80070057u);
inline constexpr HRESULT DIERR_DEVICENOTREG = HRESULT(0x80040154u);
inline constexpr DWORD DISCL_EXCLUSIVE = 0x00000001;
inline constexpr DWORD DISCL_FOREGROUND = 0x00000004;

struct IDirectInputDeviceA {
    virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    virtual HRESULT GetDeviceState(DWORD size, void* state) = 0;
    virtual uint32_t Release() = 0;

  protected:
    ~IDirectInputDeviceA() = default;
};

struct IDirectInputA {
    virtual HRESULT CreateDevice(const GUID& guid, IDirectInputDeviceA** device, void* outer) = 0;
    virtual uint32_t Release() = 0;

  protected:
    ~IDirectInputA() = default;
};

// Fails without a display: the game then reads the mouse from window messages.
HRESULT DirectInputCreateA(HINSTANCE instance, DWORD version, IDirectInputA** input, void* outer);
