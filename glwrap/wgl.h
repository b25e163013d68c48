// The context and pixel-format calls of the GL subset (wgl and the GDI pixel-format calls), and the
// window services it asks of the window stand-in.
#pragma once
#include "platform/win32/wintypes.h"

#include <cstdint>

// A device context: an opaque token the window stand-in hands out for a window.
struct DeviceContextRecord;
using HDC = DeviceContextRecord*;
// A rendering context handle; the one context of the subset is the value 1 (GLW_Handle (1)).
struct RenderingContextRecord;
using HGLRC = RenderingContextRecord*;
inline HGLRC GLW_Handle(int32_t value) {
    return reinterpret_cast<HGLRC>(static_cast<uintptr_t>(value));
}

struct PIXELFORMATDESCRIPTOR {
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits, cRedShift, cGreenBits, cGreenShift, cBlueBits, cBlueShift;
    BYTE cAlphaBits, cAlphaShift;
    BYTE cAccumBits, cAccumRedBits, cAccumGreenBits, cAccumBlueBits, cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask;
    DWORD dwVisibleMask;
    DWORD dwDamageMask;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "the descriptor's size is part of the call contract");

inline constexpr DWORD PFD_DOUBLEBUFFER = 0x0001;
inline constexpr DWORD PFD_STEREO = 0x0002;
inline constexpr DWORD PFD_DRAW_TO_WINDOW = 0x0004;
inline constexpr DWORD PFD_DRAW_TO_BITMAP = 0x0008;
inline constexpr DWORD PFD_SUPPORT_GDI = 0x0010;
inline constexpr DWORD PFD_SUPPORT_OPENGL = 0x0020;
inline constexpr BYTE PFD_TYPE_RGBA = 0;
inline constexpr BYTE PFD_TYPE_COLORINDEX = 1;

HGLRC wglCreateContext(HDC dc);
BOOL wglDeleteContext(HGLRC context);
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();
BOOL wglMakeCurrent(HDC dc, HGLRC context);
BOOL wglShareLists(HGLRC a, HGLRC b);
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd);
int DescribePixelFormat(HDC dc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* pfd);
int GetPixelFormat(HDC dc);
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd);
BOOL SwapBuffers(HDC dc);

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
