// The fixed-width types the Windows code of the game is written in.
#pragma once
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using BOOL = int32_t;
using HRESULT = int32_t;
using DWORD_PTR = uintptr_t;
using UINT_PTR = uintptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// An interface's, a driver's or a device's identifier (the display, sound and input stand-ins'
// alike).
struct GUID {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};
    bool operator==(const GUID&) const = default;
};

// Handles are opaque pointers to records the stand-in owns.
struct WindowRecord;
using HWND = WindowRecord*;

inline constexpr BOOL TRUE_ = 1;
inline constexpr BOOL FALSE_ = 0;
