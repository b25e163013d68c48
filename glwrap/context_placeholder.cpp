// The GL subset's context (placeholder until the GL subset lands): a context that draws
// and presents nothing, with the entry points the start-up calls.
#include "platform/win32/wgl.h"

#include <GL/gl.h>

struct GLContextRecord {
    HDC dc;
};

namespace {
thread_local HGLRC t_current = nullptr;
thread_local GLenum t_error = GL_NO_ERROR;

void Record(GLenum error) {
    if (t_error == GL_NO_ERROR) {
        t_error = error;
    }
}
} // namespace

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor) {
    return dc && descriptor ? 1 : 0;
}
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
    return dc && format == 1 ? TRUE_ : FALSE_;
}
int DescribePixelFormat(HDC, int, UINT, PIXELFORMATDESCRIPTOR*) {
    return 0;
}
HGLRC wglCreateContext(HDC dc) {
    return dc ? new GLContextRecord{dc} : nullptr;
}

BOOL wglMakeCurrent(HDC, HGLRC context) {
    t_current = context;
    return TRUE_;
}

BOOL wglDeleteContext(HGLRC context) {
    delete context;
    return context ? TRUE_ : FALSE_;
}

BOOL SwapBuffers(HDC dc) {
    return dc ? TRUE_ : FALSE_;
}

extern "C" {
GLenum glGetError() {
    GLenum e = t_error;
    t_error = GL_NO_ERROR;
    return e;
}
// no viewport is kept: the start-up then takes the window's own size
void glGetFloatv(GLenum, GLfloat*) {
    Record(t_current ? GL_INVALID_OPERATION : GL_INVALID_ENUM);
}
void glClearColor(GLclampf, GLclampf, GLclampf, GLclampf) {}
void glClearDepth(GLclampd) {}
void glDepthFunc(GLenum) {}
void glShadeModel(GLenum) {}
void glEnable(GLenum) {}
void glPixelStorei(GLenum, GLint) {}
void glViewport(GLint, GLint, GLsizei, GLsizei) {}
void glMatrixMode(GLenum) {}
void glLoadIdentity() {}
void glFrustum(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble) {}
}
