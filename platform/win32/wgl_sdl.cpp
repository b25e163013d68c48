// Rendering contexts of the system's OpenGL over SDL2.
#include "platform/win32/sdlhost.h"
#include "platform/win32/wgl.h"

// Pairs a context with the window it was made for, which wglMakeCurrent checks. The record owns
// the context but not the window.
struct GLContextRecord {
    SDL_GLContext context;
    SDL_Window* window;
};

// There is a single format, number 1, for any window created with OpenGL support; the wishes in
// the descriptor are not compared. 0 means failure.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor) {
    SDL_Window* w = SdlHost_WindowOfDC(dc);
    if (!w || !descriptor || !(SDL_GetWindowFlags(w) & SDL_WINDOW_OPENGL)) {
        return 0;
    }
    return 1;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
    return SdlHost_WindowOfDC(dc) && format == 1 ? TRUE_ : FALSE_;
}

int DescribePixelFormat(HDC dc, int format, UINT size, PIXELFORMATDESCRIPTOR* descriptor) {
    SDL_Window* w = SdlHost_WindowOfDC(dc);
    if (!w || format != 1 || !descriptor || size < sizeof(PIXELFORMATDESCRIPTOR)) {
        return 0;
    }
    *descriptor = PIXELFORMATDESCRIPTOR{};
    descriptor->nSize = sizeof(PIXELFORMATDESCRIPTOR);
    descriptor->nVersion = 1;
    descriptor->dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor->iPixelType = PFD_TYPE_RGBA;
    int bits = SDL_BITSPERPIXEL(SDL_GetWindowPixelFormat(w));
    // SDL counts only the colour bits of a format with an unused byte, so 24 is reported as 32;
    // other depths, such as 16, pass unchanged.
    descriptor->cColorBits = BYTE(bits == 24 ? 32 : bits);
    descriptor->cDepthBits = 16;
    return 1;
}

HGLRC wglCreateContext(HDC dc) {
    SDL_Window* w = SdlHost_WindowOfDC(dc);
    if (!w) {
        return nullptr;
    }
    // SDL makes a new context current as it creates it, hence the release that follows.
    SDL_GLContext c = SDL_GL_CreateContext(w);
    if (!c) {
        return nullptr;
    }
    SDL_GL_MakeCurrent(w, nullptr); // created, not yet current: wglMakeCurrent decides
    return new GLContextRecord{c, w};
}

// A null context releases the current one, falling back to SDL's current window when the device
// context has none. Otherwise the window must be the one the context was created for.
BOOL wglMakeCurrent(HDC dc, HGLRC context) {
    if (!context) {
        SDL_Window* w = SdlHost_WindowOfDC(dc) ? SdlHost_WindowOfDC(dc) : SDL_GL_GetCurrentWindow();
        return SDL_GL_MakeCurrent(w, nullptr) == 0 ? TRUE_ : FALSE_;
    }
    SDL_Window* w = SdlHost_WindowOfDC(dc);
    if (!w || w != context->window) {
        return FALSE_;
    }
    return SDL_GL_MakeCurrent(w, context->context) == 0 ? TRUE_ : FALSE_;
}

// Frees the record too, so the handle must not be used afterwards.
BOOL wglDeleteContext(HGLRC context) {
    if (!context) {
        return FALSE_;
    }
    SDL_GL_DeleteContext(context->context);
    delete context;
    return TRUE_;
}

BOOL SwapBuffers(HDC dc) {
    SDL_Window* w = SdlHost_WindowOfDC(dc);
    if (!w) {
        return FALSE_;
    }
    // SDL reports no result for the swap: TRUE_ means only that a window was found.
    SDL_GL_SwapWindow(w);
    return TRUE_;
}
