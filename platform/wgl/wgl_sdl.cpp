// Rendering contexts of the system's OpenGL over SDL2.
#include "platform/win32/sdlhost.h"
#include "platform/win32/wgl.h"

#include <GL/glx.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

// Maps the Windows OpenGL calls onto SDL2. Each call resolves its device context to an SDL window
// through SdlHost_WindowOfDC, and the setup, drawing and swap calls fail when there is none. A
// context record ties an SDL context to the window it was created on, and wglMakeCurrent binds it
// to that window only. A single pixel format, number 1, is offered. SwapBuffers shows the whole
// back buffer, while SwapBufferPart goes through a GLX entry point cached in g_subBuffer and
// returns FALSE_ where there is none.
struct GLContextRecord {
    SDL_GLContext context;
    SDL_Window* window;
};

namespace {

using CopySubBuffer = void (*)(Display* display, GLXDrawable drawable, int x, int y, int width, int height);

// The X11 window behind an SDL window and the GLX call that shows a part of its back buffer without
// swapping; looked up once per window.
struct SubBufferCopy {
    SDL_Window* window = nullptr;
    // Kept beside the pointer because a new window can be allocated at the address of a destroyed
    // one.
    Uint32 id = 0;
    Display* display = nullptr;
    ::Window drawable = 0;
    // Null means that parts cannot be shown for this window; that answer is cached too.
    CopySubBuffer copy = nullptr;
};
SubBufferCopy g_subBuffer;

// Matches whole words of a space-separated list. Looking for A_b in "A_b_c A_b", the first hit is
// followed by an underscore and skipped, and the second one counts. A null list has no extensions;
// the name must not be empty, or the search would not advance.
bool HasExtension(const char* list, const char* name) {
    const size_t n = std::strlen(name);
    for (const char* at = list; at != nullptr && (at = std::strstr(at, name)) != nullptr; at += n) {
        const bool starts = at == list || at[-1] == ' ';
        if (starts && (at[n] == ' ' || at[n] == 0)) {
            return true;
        }
    }
    return false;
}

// Call it with a context current on the window: without a GLX context the lookup stores a null
// copy, and that result stays for the window.
const SubBufferCopy& SubBufferOf(SDL_Window* w) {
    SubBufferCopy& s = g_subBuffer;
    if (s.window == w && s.id == SDL_GetWindowID(w)) {
        return s;
    }
    // Cleared before the checks, so that an early return leaves a null copy and not the previous
    // window's display and function.
    s = SubBufferCopy{};
    s.window = w;
    s.id = SDL_GetWindowID(w);
    SDL_SysWMinfo info;
    // SDL reads the version to know the layout of the record, so it must be set before the query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) {
        return s;
    }
    Display* d = info.info.x11.display;
    // a context of GLX's own (not one made through EGL), on a GLX that shows parts
    if (glXGetCurrentContext() == nullptr ||
        !HasExtension(glXQueryExtensionsString(d, DefaultScreen(d)), "GLX_MESA_copy_sub_buffer")) {
        return s;
    }
    s.display = d;
    s.drawable = info.info.x11.window;
    // GLX may return a non-null address for a function it does not support, so the extension check
    // above is what decides.
    s.copy = reinterpret_cast<CopySubBuffer>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
    return s;
}

} // namespace

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor) {
    SDL_Window* w = SdlHost_WindowOfDC(dc);
    // Zero means failure; the window must have been created with SDL's OpenGL flag.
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
    // SDL counts colour bits without padding: a 32-bit XRGB window gives 24 and is reported as 32,
    // a 565 window stays 16.
    int bits = SDL_BITSPERPIXEL(SDL_GetWindowPixelFormat(w));
    descriptor->cColorBits = BYTE(bits == 24 ? 32 : bits);
    descriptor->cDepthBits = 16;
    return 1;
}

HGLRC wglCreateContext(HDC dc) {
    SDL_Window* w = SdlHost_WindowOfDC(dc);
    if (!w) {
        return nullptr;
    }
    SDL_GLContext c = SDL_GL_CreateContext(w);
    if (!c) {
        return nullptr;
    }
    SDL_GL_MakeCurrent(w, nullptr); // created, not yet current: wglMakeCurrent decides
    // The caller owns the record until wglDeleteContext frees it.
    return new GLContextRecord{c, w};
}

BOOL wglMakeCurrent(HDC dc, HGLRC context) {
    if (!context) {
        // Releasing works without a valid device context: the window current now is used instead.
        SDL_Window* w = SdlHost_WindowOfDC(dc) ? SdlHost_WindowOfDC(dc) : SDL_GL_GetCurrentWindow();
        return SDL_GL_MakeCurrent(w, nullptr) == 0 ? TRUE_ : FALSE_;
    }
    SDL_Window* w = SdlHost_WindowOfDC(dc);
    if (!w || w != context->window) {
        return FALSE_;
    }
    return SDL_GL_MakeCurrent(w, context->context) == 0 ? TRUE_ : FALSE_;
}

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
    SDL_GL_SwapWindow(w);
    return TRUE_;
}

BOOL SwapBufferPart(HDC dc, int x, int y, int width, int height) {
    SDL_Window* w = SdlHost_WindowOfDC(dc);
    if (!w || SDL_GL_GetCurrentWindow() != w || x < 0 || y < 0 || width < 0 || height < 0) {
        return FALSE_;
    }
    const SubBufferCopy& s = SubBufferOf(w);
    if (s.copy == nullptr) {
        return FALSE_;
    }
    // Tested after the lookup, so an empty part succeeds only where parts can be shown.
    if (width <= 0 || height <= 0) {
        return TRUE_;
    }
    // a part reaching past the drawable is an X error, which the window system's handler cannot
    // take while the copy holds the display: the part is kept inside the drawable as it is now
    unsigned int drawableWidth = 0, drawableHeight = 0;
    glXQueryDrawable(s.display, s.drawable, GLX_WIDTH, &drawableWidth);
    glXQueryDrawable(s.display, s.drawable, GLX_HEIGHT, &drawableHeight);
    // The difference is signed and 64 bits wide so that it can go negative. In a drawable 640
    // wide, x 600 with width 100 is cut to 40; x 700 gives -60, so nothing is copied and the call
    // still succeeds.
    width = std::min<int64_t>(width, int64_t(drawableWidth) - x);
    height = std::min<int64_t>(height, int64_t(drawableHeight) - y);
    if (width > 0 && height > 0) {
        s.copy(s.display, s.drawable, x, y, width, height);
    }
    return TRUE_;
}
