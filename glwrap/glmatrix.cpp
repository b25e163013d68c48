// Matrices, the viewport and the transform of the batch.
#include "glwrap/glcontext.h"

bool GLW_SetViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    GLContext& c = GLW_Ctx;
    if (w < 0 || h < 0) {
        GLW_RecordError(GL_INVALID_VALUE);
        return false;
    }
    const GLMode& mode = c.modes[c.mode];
    w = w == 0 ? 1 : (w > mode.width ? mode.width : w);
    h = h == 0 ? 1 : (h > mode.height ? mode.height : h);
    c.viewport_[0] = x;
    c.viewport_[1] = y;
    c.viewport_[2] = w;
    c.viewport_[3] = h;
    c.displayHeight = static_cast<GLfloat>(mode.height);
    c.dirty = GLW_DIRTY_ALL;
    if (!c.viewport) {
        return true;
    }
    D3DVIEWPORT2 vp;
    vp.dwSize = sizeof(D3DVIEWPORT2);
    vp.dwWidth = static_cast<DWORD>(w);
    vp.dwHeight = static_cast<DWORD>(h);
    vp.dvClipWidth = static_cast<D3DVALUE>(w);
    vp.dvClipHeight = static_cast<D3DVALUE>(h);
    vp.dvMinZ = 0.0f;
    vp.dvMaxZ = 1.0f;
    return c.viewport->SetViewport2(&vp) == D3D_OK;
}

// Placeholders until the matrix module is built.
void GLAPIENTRY glGetFloatv(GLenum /*pname*/, GLfloat* /*params*/) {}
void GLAPIENTRY glDepthRange(GLclampd /*near_val*/, GLclampd /*far_val*/) {}
void GLAPIENTRY glMatrixMode(GLenum /*mode*/) {}
void GLAPIENTRY glOrtho(GLdouble /*left*/, GLdouble /*right*/, GLdouble /*bottom*/, GLdouble /*top*/,
                        GLdouble /*near_val*/, GLdouble /*far_val*/) {}
void GLAPIENTRY glFrustum(GLdouble /*left*/, GLdouble /*right*/, GLdouble /*bottom*/, GLdouble /*top*/,
                          GLdouble /*near_val*/, GLdouble /*far_val*/) {}
void GLAPIENTRY glViewport(GLint /*x*/, GLint /*y*/, GLsizei /*width*/, GLsizei /*height*/) {}
void GLAPIENTRY glPushMatrix() {}
void GLAPIENTRY glPopMatrix() {}
void GLAPIENTRY glLoadIdentity() {}
void GLAPIENTRY glLoadMatrixd(const GLdouble* /*m*/) {}
void GLAPIENTRY glLoadMatrixf(const GLfloat* /*m*/) {}
void GLAPIENTRY glMultMatrixd(const GLdouble* /*m*/) {}
void GLAPIENTRY glMultMatrixf(const GLfloat* /*m*/) {}
void GLAPIENTRY glRotated(GLdouble /*angle*/, GLdouble /*x*/, GLdouble /*y*/, GLdouble /*z*/) {}
void GLAPIENTRY glRotatef(GLfloat /*angle*/, GLfloat /*x*/, GLfloat /*y*/, GLfloat /*z*/) {}
void GLAPIENTRY glScaled(GLdouble /*x*/, GLdouble /*y*/, GLdouble /*z*/) {}
void GLAPIENTRY glScalef(GLfloat /*x*/, GLfloat /*y*/, GLfloat /*z*/) {}
void GLAPIENTRY glTranslated(GLdouble /*x*/, GLdouble /*y*/, GLdouble /*z*/) {}
void GLAPIENTRY glTranslatef(GLfloat /*x*/, GLfloat /*y*/, GLfloat /*z*/) {}
