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

// Handles are opaque pointers to records the stand-in owns.
struct WindowRecord;
using HWND = WindowRecord*;

inline constexpr BOOL TRUE_ = 1;
inline constexpr BOOL FALSE_ = 0;
