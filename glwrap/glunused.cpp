// The OpenGL 1.1 entry points the subset does not implement: each records GL_INVALID_OPERATION (first
// error wins), inside glBegin/glEnd or not, and ignores its arguments; glHint is accepted silently.
#include "glwrap/glcontext.h"

namespace {

void GLW_NoEffect() {
    GLW_RecordError(GL_INVALID_OPERATION);
}

} // namespace

void GLAPIENTRY glHint(GLenum /*target*/, GLenum /*mode*/) {}

void GLAPIENTRY glClearIndex(GLfloat /*c*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glIndexMask(GLuint /*mask*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glColorMask(GLboolean /*red*/, GLboolean /*green*/, GLboolean /*blue*/, GLboolean /*alpha*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glLogicOp(GLenum /*opcode*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glPointSize(GLfloat /*size*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glLineWidth(GLfloat /*width*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glLineStipple(GLint /*factor*/, GLushort /*pattern*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glPolygonOffset(GLfloat /*factor*/, GLfloat /*units*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glPolygonStipple(const GLubyte* /*mask*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glGetPolygonStipple(GLubyte* /*mask*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glEdgeFlag(GLboolean /*flag*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glEdgeFlagv(const GLboolean* /*flag*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glScissor(GLint /*x*/, GLint /*y*/, GLsizei /*width*/, GLsizei /*height*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glClipPlane(GLenum /*plane*/, const GLdouble* /*equation*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glGetClipPlane(GLenum /*plane*/, GLdouble* /*equation*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glDrawBuffer(GLenum /*mode*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glReadBuffer(GLenum /*mode*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glEnableClientState(GLenum /*cap*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glDisableClientState(GLenum /*cap*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glGetBooleanv(GLenum /*pname*/, GLboolean* /*params*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glGetDoublev(GLenum /*pname*/, GLdouble* /*params*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glGetIntegerv(GLenum /*pname*/, GLint* /*params*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glPushAttrib(GLbitfield /*mask*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glPopAttrib() {
    GLW_NoEffect();
}
void GLAPIENTRY glPushClientAttrib(GLbitfield /*mask*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glPopClientAttrib() {
    GLW_NoEffect();
}
GLint GLAPIENTRY glRenderMode(GLenum /*mode*/) {
    GLW_NoEffect();
    return 0;
}
void GLAPIENTRY glFinish() {
    GLW_NoEffect();
}
void GLAPIENTRY glFlush() {
    GLW_NoEffect();
}
void GLAPIENTRY glClearDepth(GLclampd /*depth*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glClearAccum(GLfloat /*red*/, GLfloat /*green*/, GLfloat /*blue*/, GLfloat /*alpha*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glAccum(GLenum /*op*/, GLfloat /*value*/) {
    GLW_NoEffect();
}
GLboolean GLAPIENTRY glIsList(GLuint /*list*/) {
    GLW_NoEffect();
    return GL_FALSE;
}
void GLAPIENTRY glDeleteLists(GLuint /*list*/, GLsizei /*range*/) {
    GLW_NoEffect();
}
GLuint GLAPIENTRY glGenLists(GLsizei /*range*/) {
    GLW_NoEffect();
    return 0;
}
void GLAPIENTRY glNewList(GLuint /*list*/, GLenum /*mode*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glEndList() {
    GLW_NoEffect();
}
void GLAPIENTRY glCallList(GLuint /*list*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glCallLists(GLsizei /*n*/, GLenum /*type*/, const GLvoid* /*lists*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glListBase(GLuint /*base*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glNormal3b(GLbyte /*nx*/, GLbyte /*ny*/, GLbyte /*nz*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glNormal3d(GLdouble /*nx*/, GLdouble /*ny*/, GLdouble /*nz*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glNormal3f(GLfloat /*nx*/, GLfloat /*ny*/, GLfloat /*nz*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glNormal3i(GLint /*nx*/, GLint /*ny*/, GLint /*nz*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glNormal3s(GLshort /*nx*/, GLshort /*ny*/, GLshort /*nz*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glNormal3bv(const GLbyte* /*v*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glNormal3dv(const GLdouble* /*v*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glNormal3fv(const GLfloat* /*v*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glNormal3iv(const GLint* /*v*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glNormal3sv(const GLshort* /*v*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glIndexd(GLdouble /*c*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glIndexf(GLfloat /*c*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glIndexi(GLint /*c*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glIndexs(GLshort /*c*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glIndexub(GLubyte /*c*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glIndexdv(const GLdouble* /*c*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glIndexfv(const GLfloat* /*c*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glIndexiv(const GLint* /*c*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glIndexsv(const GLshort* /*c*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glIndexubv(const GLubyte* /*c*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRasterPos2d(GLdouble /*x*/, GLdouble /*y*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRasterPos2f(GLfloat /*x*/, GLfloat /*y*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRasterPos2i(GLint /*x*/, GLint /*y*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRasterPos2s(GLshort /*x*/, GLshort /*y*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRasterPos3d(GLdouble /*x*/, GLdouble /*y*/, GLdouble /*z*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRasterPos3f(GLfloat /*x*/, GLfloat /*y*/, GLfloat /*z*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRasterPos3i(GLint /*x*/, GLint /*y*/, GLint /*z*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRasterPos3s(GLshort /*x*/, GLshort /*y*/, GLshort /*z*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRasterPos4d(GLdouble /*x*/, GLdouble /*y*/, GLdouble /*z*/, GLdouble /*w*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRasterPos4f(GLfloat /*x*/, GLfloat /*y*/, GLfloat /*z*/, GLfloat /*w*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRasterPos4i(GLint /*x*/, GLint /*y*/, GLint /*z*/, GLint /*w*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRasterPos4s(GLshort /*x*/, GLshort /*y*/, GLshort /*z*/, GLshort /*w*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRasterPos2dv(const GLdouble* /*v*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRasterPos2fv(const GLfloat* /*v*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRasterPos2iv(const GLint* /*v*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRasterPos2sv(const GLshort* /*v*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRasterPos3dv(const GLdouble* /*v*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRasterPos3fv(const GLfloat* /*v*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRasterPos3iv(const GLint* /*v*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRasterPos3sv(const GLshort* /*v*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRasterPos4dv(const GLdouble* /*v*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRasterPos4fv(const GLfloat* /*v*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRasterPos4iv(const GLint* /*v*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRasterPos4sv(const GLshort* /*v*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRectd(GLdouble /*x1*/, GLdouble /*y1*/, GLdouble /*x2*/, GLdouble /*y2*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRectf(GLfloat /*x1*/, GLfloat /*y1*/, GLfloat /*x2*/, GLfloat /*y2*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRecti(GLint /*x1*/, GLint /*y1*/, GLint /*x2*/, GLint /*y2*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRects(GLshort /*x1*/, GLshort /*y1*/, GLshort /*x2*/, GLshort /*y2*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRectdv(const GLdouble* /*v1*/, const GLdouble* /*v2*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRectfv(const GLfloat* /*v1*/, const GLfloat* /*v2*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRectiv(const GLint* /*v1*/, const GLint* /*v2*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glRectsv(const GLshort* /*v1*/, const GLshort* /*v2*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glVertexPointer(GLint /*size*/, GLenum /*type*/, GLsizei /*stride*/, const GLvoid* /*ptr*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glNormalPointer(GLenum /*type*/, GLsizei /*stride*/, const GLvoid* /*ptr*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glColorPointer(GLint /*size*/, GLenum /*type*/, GLsizei /*stride*/, const GLvoid* /*ptr*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glIndexPointer(GLenum /*type*/, GLsizei /*stride*/, const GLvoid* /*ptr*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glTexCoordPointer(GLint /*size*/, GLenum /*type*/, GLsizei /*stride*/,
                                  const GLvoid* /*ptr*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glEdgeFlagPointer(GLsizei /*stride*/, const GLvoid* /*ptr*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glGetPointerv(GLenum /*pname*/, GLvoid** /*params*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glArrayElement(GLint /*i*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glDrawArrays(GLenum /*mode*/, GLint /*first*/, GLsizei /*count*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glDrawElements(GLenum /*mode*/, GLsizei /*count*/, GLenum /*type*/,
                               const GLvoid* /*indices*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glInterleavedArrays(GLenum /*format*/, GLsizei /*stride*/, const GLvoid* /*pointer*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glLightf(GLenum /*light*/, GLenum /*pname*/, GLfloat /*param*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glLighti(GLenum /*light*/, GLenum /*pname*/, GLint /*param*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glLightfv(GLenum /*light*/, GLenum /*pname*/, const GLfloat* /*params*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glLightiv(GLenum /*light*/, GLenum /*pname*/, const GLint* /*params*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glGetLightfv(GLenum /*light*/, GLenum /*pname*/, GLfloat* /*params*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glGetLightiv(GLenum /*light*/, GLenum /*pname*/, GLint* /*params*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glLightModelf(GLenum /*pname*/, GLfloat /*param*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glLightModeli(GLenum /*pname*/, GLint /*param*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glLightModelfv(GLenum /*pname*/, const GLfloat* /*params*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glLightModeliv(GLenum /*pname*/, const GLint* /*params*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glMaterialf(GLenum /*face*/, GLenum /*pname*/, GLfloat /*param*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glMateriali(GLenum /*face*/, GLenum /*pname*/, GLint /*param*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glMaterialfv(GLenum /*face*/, GLenum /*pname*/, const GLfloat* /*params*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glMaterialiv(GLenum /*face*/, GLenum /*pname*/, const GLint* /*params*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glGetMaterialfv(GLenum /*face*/, GLenum /*pname*/, GLfloat* /*params*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glGetMaterialiv(GLenum /*face*/, GLenum /*pname*/, GLint* /*params*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glColorMaterial(GLenum /*face*/, GLenum /*mode*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glPixelZoom(GLfloat /*xfactor*/, GLfloat /*yfactor*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glPixelStoref(GLenum /*pname*/, GLfloat /*param*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glPixelStorei(GLenum /*pname*/, GLint /*param*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glPixelTransferf(GLenum /*pname*/, GLfloat /*param*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glPixelTransferi(GLenum /*pname*/, GLint /*param*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glPixelMapfv(GLenum /*map*/, GLsizei /*mapsize*/, const GLfloat* /*values*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glPixelMapuiv(GLenum /*map*/, GLsizei /*mapsize*/, const GLuint* /*values*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glPixelMapusv(GLenum /*map*/, GLsizei /*mapsize*/, const GLushort* /*values*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glGetPixelMapfv(GLenum /*map*/, GLfloat* /*values*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glGetPixelMapuiv(GLenum /*map*/, GLuint* /*values*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glGetPixelMapusv(GLenum /*map*/, GLushort* /*values*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glBitmap(GLsizei /*width*/, GLsizei /*height*/, GLfloat /*xorig*/, GLfloat /*yorig*/,
                         GLfloat /*xmove*/, GLfloat /*ymove*/, const GLubyte* /*bitmap*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glReadPixels(GLint /*x*/, GLint /*y*/, GLsizei /*width*/, GLsizei /*height*/,
                             GLenum /*format*/, GLenum /*type*/, GLvoid* /*pixels*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glDrawPixels(GLsizei /*width*/, GLsizei /*height*/, GLenum /*format*/, GLenum /*type*/,
                             const GLvoid* /*pixels*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glCopyPixels(GLint /*x*/, GLint /*y*/, GLsizei /*width*/, GLsizei /*height*/,
                             GLenum /*type*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glStencilFunc(GLenum /*func*/, GLint /*ref*/, GLuint /*mask*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glStencilMask(GLuint /*mask*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glStencilOp(GLenum /*fail*/, GLenum /*zfail*/, GLenum /*zpass*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glClearStencil(GLint /*s*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glTexGend(GLenum /*coord*/, GLenum /*pname*/, GLdouble /*param*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glTexGenf(GLenum /*coord*/, GLenum /*pname*/, GLfloat /*param*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glTexGeni(GLenum /*coord*/, GLenum /*pname*/, GLint /*param*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glTexGendv(GLenum /*coord*/, GLenum /*pname*/, const GLdouble* /*params*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glTexGenfv(GLenum /*coord*/, GLenum /*pname*/, const GLfloat* /*params*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glTexGeniv(GLenum /*coord*/, GLenum /*pname*/, const GLint* /*params*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glGetTexGendv(GLenum /*coord*/, GLenum /*pname*/, GLdouble* /*params*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glGetTexGenfv(GLenum /*coord*/, GLenum /*pname*/, GLfloat* /*params*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glGetTexGeniv(GLenum /*coord*/, GLenum /*pname*/, GLint* /*params*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glTexImage1D(GLenum /*target*/, GLint /*level*/, GLint /*internalFormat*/, GLsizei /*width*/,
                             GLint /*border*/, GLenum /*format*/, GLenum /*type*/, const GLvoid* /*pixels*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glGetTexImage(GLenum /*target*/, GLint /*level*/, GLenum /*format*/, GLenum /*type*/,
                              GLvoid* /*pixels*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glTexSubImage1D(GLenum /*target*/, GLint /*level*/, GLint /*xoffset*/, GLsizei /*width*/,
                                GLenum /*format*/, GLenum /*type*/, const GLvoid* /*pixels*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glTexSubImage2D(GLenum /*target*/, GLint /*level*/, GLint /*xoffset*/, GLint /*yoffset*/,
                                GLsizei /*width*/, GLsizei /*height*/, GLenum /*format*/, GLenum /*type*/,
                                const GLvoid* /*pixels*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glCopyTexImage1D(GLenum /*target*/, GLint /*level*/, GLenum /*internalformat*/, GLint /*x*/,
                                 GLint /*y*/, GLsizei /*width*/, GLint /*border*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glCopyTexImage2D(GLenum /*target*/, GLint /*level*/, GLenum /*internalformat*/, GLint /*x*/,
                                 GLint /*y*/, GLsizei /*width*/, GLsizei /*height*/, GLint /*border*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glCopyTexSubImage1D(GLenum /*target*/, GLint /*level*/, GLint /*xoffset*/, GLint /*x*/,
                                    GLint /*y*/, GLsizei /*width*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glCopyTexSubImage2D(GLenum /*target*/, GLint /*level*/, GLint /*xoffset*/, GLint /*yoffset*/,
                                    GLint /*x*/, GLint /*y*/, GLsizei /*width*/, GLsizei /*height*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glMap1d(GLenum /*target*/, GLdouble /*u1*/, GLdouble /*u2*/, GLint /*stride*/,
                        GLint /*order*/, const GLdouble* /*points*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glMap1f(GLenum /*target*/, GLfloat /*u1*/, GLfloat /*u2*/, GLint /*stride*/, GLint /*order*/,
                        const GLfloat* /*points*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glMap2d(GLenum /*target*/, GLdouble /*u1*/, GLdouble /*u2*/, GLint /*ustride*/,
                        GLint /*uorder*/, GLdouble /*v1*/, GLdouble /*v2*/, GLint /*vstride*/,
                        GLint /*vorder*/, const GLdouble* /*points*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glMap2f(GLenum /*target*/, GLfloat /*u1*/, GLfloat /*u2*/, GLint /*ustride*/,
                        GLint /*uorder*/, GLfloat /*v1*/, GLfloat /*v2*/, GLint /*vstride*/, GLint /*vorder*/,
                        const GLfloat* /*points*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glGetMapdv(GLenum /*target*/, GLenum /*query*/, GLdouble* /*v*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glGetMapfv(GLenum /*target*/, GLenum /*query*/, GLfloat* /*v*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glGetMapiv(GLenum /*target*/, GLenum /*query*/, GLint* /*v*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glEvalCoord1d(GLdouble /*u*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glEvalCoord1f(GLfloat /*u*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glEvalCoord1dv(const GLdouble* /*u*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glEvalCoord1fv(const GLfloat* /*u*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glEvalCoord2d(GLdouble /*u*/, GLdouble /*v*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glEvalCoord2f(GLfloat /*u*/, GLfloat /*v*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glEvalCoord2dv(const GLdouble* /*u*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glEvalCoord2fv(const GLfloat* /*u*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glMapGrid1d(GLint /*un*/, GLdouble /*u1*/, GLdouble /*u2*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glMapGrid1f(GLint /*un*/, GLfloat /*u1*/, GLfloat /*u2*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glMapGrid2d(GLint /*un*/, GLdouble /*u1*/, GLdouble /*u2*/, GLint /*vn*/, GLdouble /*v1*/,
                            GLdouble /*v2*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glMapGrid2f(GLint /*un*/, GLfloat /*u1*/, GLfloat /*u2*/, GLint /*vn*/, GLfloat /*v1*/,
                            GLfloat /*v2*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glEvalPoint1(GLint /*i*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glEvalPoint2(GLint /*i*/, GLint /*j*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glEvalMesh1(GLenum /*mode*/, GLint /*i1*/, GLint /*i2*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glEvalMesh2(GLenum /*mode*/, GLint /*i1*/, GLint /*i2*/, GLint /*j1*/, GLint /*j2*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glFeedbackBuffer(GLsizei /*size*/, GLenum /*type*/, GLfloat* /*buffer*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glPassThrough(GLfloat /*token*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glSelectBuffer(GLsizei /*size*/, GLuint* /*buffer*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glInitNames() {
    GLW_NoEffect();
}
void GLAPIENTRY glLoadName(GLuint /*name*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glPushName(GLuint /*name*/) {
    GLW_NoEffect();
}
void GLAPIENTRY glPopName() {
    GLW_NoEffect();
}
