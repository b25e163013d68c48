// The immediate-mode vertex path: glBegin, glEnd and the vertex, colour and texture-coordinate calls.
#include "glwrap/glcontext.h"

// glBegin and glEnd keep the Begin/End state that the error rule depends on. The batch, the current
// attributes and the vertex routines are still to come; until then vertices are accepted and dropped.
void GLAPIENTRY glBegin(GLenum mode) {
    if (GLW_InsideBeginEnd()) {
        GLW_RecordError(GL_INVALID_OPERATION);
        return;
    }
    if (mode > GL_POLYGON) {
        GLW_RecordError(GL_INVALID_ENUM);
        return;
    }
    GLW_Ctx.primitive = mode;
}

void GLAPIENTRY glEnd() {
    if (!GLW_InsideBeginEnd()) {
        GLW_RecordError(GL_INVALID_OPERATION);
        return;
    }
    GLW_Ctx.primitive = GLW_OUTSIDE;
}

// Placeholders until the vertex path is built.
void GLAPIENTRY glVertex2d(GLdouble /*x*/, GLdouble /*y*/) {}
void GLAPIENTRY glVertex2f(GLfloat /*x*/, GLfloat /*y*/) {}
void GLAPIENTRY glVertex2i(GLint /*x*/, GLint /*y*/) {}
void GLAPIENTRY glVertex2s(GLshort /*x*/, GLshort /*y*/) {}
void GLAPIENTRY glVertex3d(GLdouble /*x*/, GLdouble /*y*/, GLdouble /*z*/) {}
void GLAPIENTRY glVertex3f(GLfloat /*x*/, GLfloat /*y*/, GLfloat /*z*/) {}
void GLAPIENTRY glVertex3i(GLint /*x*/, GLint /*y*/, GLint /*z*/) {}
void GLAPIENTRY glVertex3s(GLshort /*x*/, GLshort /*y*/, GLshort /*z*/) {}
void GLAPIENTRY glVertex4d(GLdouble /*x*/, GLdouble /*y*/, GLdouble /*z*/, GLdouble /*w*/) {}
void GLAPIENTRY glVertex4f(GLfloat /*x*/, GLfloat /*y*/, GLfloat /*z*/, GLfloat /*w*/) {}
void GLAPIENTRY glVertex4i(GLint /*x*/, GLint /*y*/, GLint /*z*/, GLint /*w*/) {}
void GLAPIENTRY glVertex4s(GLshort /*x*/, GLshort /*y*/, GLshort /*z*/, GLshort /*w*/) {}
void GLAPIENTRY glVertex2dv(const GLdouble* /*v*/) {}
void GLAPIENTRY glVertex2fv(const GLfloat* /*v*/) {}
void GLAPIENTRY glVertex2iv(const GLint* /*v*/) {}
void GLAPIENTRY glVertex2sv(const GLshort* /*v*/) {}
void GLAPIENTRY glVertex3dv(const GLdouble* /*v*/) {}
void GLAPIENTRY glVertex3fv(const GLfloat* /*v*/) {}
void GLAPIENTRY glVertex3iv(const GLint* /*v*/) {}
void GLAPIENTRY glVertex3sv(const GLshort* /*v*/) {}
void GLAPIENTRY glVertex4dv(const GLdouble* /*v*/) {}
void GLAPIENTRY glVertex4fv(const GLfloat* /*v*/) {}
void GLAPIENTRY glVertex4iv(const GLint* /*v*/) {}
void GLAPIENTRY glVertex4sv(const GLshort* /*v*/) {}
void GLAPIENTRY glColor3b(GLbyte /*red*/, GLbyte /*green*/, GLbyte /*blue*/) {}
void GLAPIENTRY glColor3d(GLdouble /*red*/, GLdouble /*green*/, GLdouble /*blue*/) {}
void GLAPIENTRY glColor3f(GLfloat /*red*/, GLfloat /*green*/, GLfloat /*blue*/) {}
void GLAPIENTRY glColor3i(GLint /*red*/, GLint /*green*/, GLint /*blue*/) {}
void GLAPIENTRY glColor3s(GLshort /*red*/, GLshort /*green*/, GLshort /*blue*/) {}
void GLAPIENTRY glColor3ub(GLubyte /*red*/, GLubyte /*green*/, GLubyte /*blue*/) {}
void GLAPIENTRY glColor3ui(GLuint /*red*/, GLuint /*green*/, GLuint /*blue*/) {}
void GLAPIENTRY glColor3us(GLushort /*red*/, GLushort /*green*/, GLushort /*blue*/) {}
void GLAPIENTRY glColor4b(GLbyte /*red*/, GLbyte /*green*/, GLbyte /*blue*/, GLbyte /*alpha*/) {}
void GLAPIENTRY glColor4d(GLdouble /*red*/, GLdouble /*green*/, GLdouble /*blue*/, GLdouble /*alpha*/) {}
void GLAPIENTRY glColor4f(GLfloat /*red*/, GLfloat /*green*/, GLfloat /*blue*/, GLfloat /*alpha*/) {}
void GLAPIENTRY glColor4i(GLint /*red*/, GLint /*green*/, GLint /*blue*/, GLint /*alpha*/) {}
void GLAPIENTRY glColor4s(GLshort /*red*/, GLshort /*green*/, GLshort /*blue*/, GLshort /*alpha*/) {}
void GLAPIENTRY glColor4ub(GLubyte /*red*/, GLubyte /*green*/, GLubyte /*blue*/, GLubyte /*alpha*/) {}
void GLAPIENTRY glColor4ui(GLuint /*red*/, GLuint /*green*/, GLuint /*blue*/, GLuint /*alpha*/) {}
void GLAPIENTRY glColor4us(GLushort /*red*/, GLushort /*green*/, GLushort /*blue*/, GLushort /*alpha*/) {}
void GLAPIENTRY glColor3bv(const GLbyte* /*v*/) {}
void GLAPIENTRY glColor3dv(const GLdouble* /*v*/) {}
void GLAPIENTRY glColor3fv(const GLfloat* /*v*/) {}
void GLAPIENTRY glColor3iv(const GLint* /*v*/) {}
void GLAPIENTRY glColor3sv(const GLshort* /*v*/) {}
void GLAPIENTRY glColor3ubv(const GLubyte* /*v*/) {}
void GLAPIENTRY glColor3uiv(const GLuint* /*v*/) {}
void GLAPIENTRY glColor3usv(const GLushort* /*v*/) {}
void GLAPIENTRY glColor4bv(const GLbyte* /*v*/) {}
void GLAPIENTRY glColor4dv(const GLdouble* /*v*/) {}
void GLAPIENTRY glColor4fv(const GLfloat* /*v*/) {}
void GLAPIENTRY glColor4iv(const GLint* /*v*/) {}
void GLAPIENTRY glColor4sv(const GLshort* /*v*/) {}
void GLAPIENTRY glColor4ubv(const GLubyte* /*v*/) {}
void GLAPIENTRY glColor4uiv(const GLuint* /*v*/) {}
void GLAPIENTRY glColor4usv(const GLushort* /*v*/) {}
void GLAPIENTRY glTexCoord1d(GLdouble /*s*/) {}
void GLAPIENTRY glTexCoord1f(GLfloat /*s*/) {}
void GLAPIENTRY glTexCoord1i(GLint /*s*/) {}
void GLAPIENTRY glTexCoord1s(GLshort /*s*/) {}
void GLAPIENTRY glTexCoord2d(GLdouble /*s*/, GLdouble /*t*/) {}
void GLAPIENTRY glTexCoord2f(GLfloat /*s*/, GLfloat /*t*/) {}
void GLAPIENTRY glTexCoord2i(GLint /*s*/, GLint /*t*/) {}
void GLAPIENTRY glTexCoord2s(GLshort /*s*/, GLshort /*t*/) {}
void GLAPIENTRY glTexCoord3d(GLdouble /*s*/, GLdouble /*t*/, GLdouble /*r*/) {}
void GLAPIENTRY glTexCoord3f(GLfloat /*s*/, GLfloat /*t*/, GLfloat /*r*/) {}
void GLAPIENTRY glTexCoord3i(GLint /*s*/, GLint /*t*/, GLint /*r*/) {}
void GLAPIENTRY glTexCoord3s(GLshort /*s*/, GLshort /*t*/, GLshort /*r*/) {}
void GLAPIENTRY glTexCoord4d(GLdouble /*s*/, GLdouble /*t*/, GLdouble /*r*/, GLdouble /*q*/) {}
void GLAPIENTRY glTexCoord4f(GLfloat /*s*/, GLfloat /*t*/, GLfloat /*r*/, GLfloat /*q*/) {}
void GLAPIENTRY glTexCoord4i(GLint /*s*/, GLint /*t*/, GLint /*r*/, GLint /*q*/) {}
void GLAPIENTRY glTexCoord4s(GLshort /*s*/, GLshort /*t*/, GLshort /*r*/, GLshort /*q*/) {}
void GLAPIENTRY glTexCoord1dv(const GLdouble* /*v*/) {}
void GLAPIENTRY glTexCoord1fv(const GLfloat* /*v*/) {}
void GLAPIENTRY glTexCoord1iv(const GLint* /*v*/) {}
void GLAPIENTRY glTexCoord1sv(const GLshort* /*v*/) {}
void GLAPIENTRY glTexCoord2dv(const GLdouble* /*v*/) {}
void GLAPIENTRY glTexCoord2fv(const GLfloat* /*v*/) {}
void GLAPIENTRY glTexCoord2iv(const GLint* /*v*/) {}
void GLAPIENTRY glTexCoord2sv(const GLshort* /*v*/) {}
void GLAPIENTRY glTexCoord3dv(const GLdouble* /*v*/) {}
void GLAPIENTRY glTexCoord3fv(const GLfloat* /*v*/) {}
void GLAPIENTRY glTexCoord3iv(const GLint* /*v*/) {}
void GLAPIENTRY glTexCoord3sv(const GLshort* /*v*/) {}
void GLAPIENTRY glTexCoord4dv(const GLdouble* /*v*/) {}
void GLAPIENTRY glTexCoord4fv(const GLfloat* /*v*/) {}
void GLAPIENTRY glTexCoord4iv(const GLint* /*v*/) {}
void GLAPIENTRY glTexCoord4sv(const GLshort* /*v*/) {}
