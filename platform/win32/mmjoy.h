// The multimedia joystick calls: up to two devices, position 0..65535 per axis, four buttons.
#pragma once
#include "platform/win32/wintypes.h"

using MMRESULT = UINT;
inline constexpr MMRESULT JOYERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;
inline constexpr MMRESULT JOYERR_UNPLUGGED = 167;

struct JOYINFO {
    UINT wXpos;
    UINT wYpos;
    UINT wZpos;
    UINT wButtons; // bit i = button i + 1 held
};
struct JOYCAPSA {
    char szPname[32];
    UINT wXmin;
    UINT wXmax;
    UINT wYmin;
    UINT wYmax;
    UINT wNumButtons;
};

UINT joyGetNumDevs();
MMRESULT joyGetDevCapsA(UINT id, JOYCAPSA* caps, UINT size);
MMRESULT joyGetPos(UINT id, JOYINFO* info);

// Tests: a simulated device 0 (null: back to the real devices).
void Win32_SimulateJoystick(const JOYINFO* state);
