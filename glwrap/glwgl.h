// The context and pixel-format calls of the GL subset (wgl and the GDI pixel-format calls), and the
// window services it asks of the window stand-in.
#pragma once
#include "platform/win32/wgl.h"

#include <cstdint>

// The handles, the pixel-format record and the calls the game's start-up makes are the window
// stand-in's (platform/win32/wgl.h); the subset defines those calls and adds the rest.
// The one context of the subset is the handle value 1 (GLW_Handle (1)).
inline HGLRC GLW_Handle(int32_t value) {
    return reinterpret_cast<HGLRC>(static_cast<uintptr_t>(value));
}

inline constexpr DWORD PFD_STEREO = 0x0002;
inline constexpr DWORD PFD_DRAW_TO_BITMAP = 0x0008;
inline constexpr DWORD PFD_SUPPORT_GDI = 0x0010;
inline constexpr BYTE PFD_TYPE_COLORINDEX = 1;

HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();
BOOL wglShareLists(HGLRC a, HGLRC b);
int GetPixelFormat(HDC dc);

// What the subset needs of the window system. The window stand-in installs its own; without one, a
// headless window stands behind every DC (the DC token is the window token) with a size the caller sets.
struct GLWindowServices {
    HWND (*windowFromDC)(HDC dc);
    bool (*getWindowSize)(HWND window, int32_t* width, int32_t* height);
    void (*setWindowSize)(HWND window, int32_t width, int32_t height); // keeps the position and z-order
    void (*setLastError)(DWORD code);
};
void GLW_SetWindowServices(const GLWindowServices* services); // null: the headless services
void GLW_SetHeadlessWindowSize(int32_t width, int32_t height);
