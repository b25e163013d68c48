// Multimedia timer: the system millisecond time and periodic callbacks on a timer thread.
#pragma once
#include "platform/win32/wintypes.h"

// Milliseconds of the program's clock (platform/sys/clock.h), wrapping at 2^32.
DWORD timeGetTime();

using LPTIMECALLBACK = void (*)(UINT id, UINT msg, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2);

inline constexpr UINT TIME_ONESHOT = 0x0000;
inline constexpr UINT TIME_PERIODIC = 0x0001;

// Starts a timer whose callback runs on its own thread every delay milliseconds
// (once with TIME_ONESHOT). Returns its id, 0 when it cannot start.
UINT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);

// Stops a timer synchronously: once it returns the callback is not running and never
// runs again (unless called from the callback itself). Returns 0, or 97 for an unknown id.
UINT timeKillEvent(UINT id);
