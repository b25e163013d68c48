// The OpenGL 1.1 entry points the subset does not implement: each records GL_INVALID_OPERATION (first
// error wins), inside glBegin/glEnd or not, and ignores its arguments; glHint is accepted silently.
#include "glwrap/glcontext.h"

namespace {

void NoEffect() {
    GLW_RecordError(GL_INVALID_OPERATION);
}

} // namespace

void GLAPIENTRY glHint(GLenum /*target*/, GLenum /*mode*/) {}

void GLAPIENTRY glClearIndex(GLfloat /*c*/) {
    NoEffect();
}
void GLAPIENTRY glIndexMask(GLuint /*mask*/) {
    NoEffect();
}
void GLAPIENTRY glColorMask(GLboolean /*red*/, GLboolean /*green*/, GLboolean /*blue*/, GLboolean /*alpha*/) {
    NoEffect();
}
void GLAPIENTRY glLogicOp(GLenum /*opcode*/) {
    NoEffect();
}
void GLAPIENTRY glPointSize(GLfloat /*size*/) {
    NoEffect();
}
void GLAPIENTRY glLineWidth(GLfloat /*width*/) {
    NoEffect();
}
void GLAPIENTRY glLineStipple(GLint /*factor*/, GLushort /*pattern*/) {
    NoEffect();
}
void GLAPIENTRY glPolygonOffset(GLfloat /*factor*/, GLfloat /*units*/) {
    NoEffect();
}
void GLAPIENTRY glPolygonStipple(const GLubyte* /*mask*/) {
    NoEffect();
}
void GLAPIENTRY glGetPolygonStipple(GLubyte* /*mask*/) {
    NoEffect();
}
void GLAPIENTRY glEdgeFlag(GLboolean /*flag*/) {
    NoEffect();
}
void GLAPIENTRY glEdgeFlagv(const GLboolean* /*flag*/) {
    NoEffect();
}
void GLAPIENTRY glScissor(GLint /*x*/, GLint /*y*/, GLsizei /*width*/, GLsizei /*height*/) {
    NoEffect();
}
void GLAPIENTRY glClipPlane(GLenum /*plane*/, const GLdouble* /*equation*/) {
    NoEffect();
}
void GLAPIENTRY glGetClipPlane(GLenum /*plane*/, GLdouble* /*equation*/) {
    NoEffect();
}
void GLAPIENTRY glDrawBuffer(GLenum /*mode*/) {
    NoEffect();
}
void GLAPIENTRY glEnableClientState(GLenum /*cap*/) {
    NoEffect();
}
void GLAPIENTRY glDisableClientState(GLenum /*cap*/) {
    NoEffect();
}
void GLAPIENTRY glGetBooleanv(GLenum /*pname*/, GLboolean* /*params*/) {
    NoEffect();
}
void GLAPIENTRY glGetDoublev(GLenum /*pname*/, GLdouble* /*params*/) {
    NoEffect();
}
void GLAPIENTRY glPushAttrib(GLbitfield /*mask*/) {
    NoEffect();
}
void GLAPIENTRY glPopAttrib() {
    NoEffect();
}
void GLAPIENTRY glPushClientAttrib(GLbitfield /*mask*/) {
    NoEffect();
}
void GLAPIENTRY glPopClientAttrib() {
    NoEffect();
}
GLint GLAPIENTRY glRenderMode(GLenum /*mode*/) {
    NoEffect();
    return 0;
}
void GLAPIENTRY glFinish() {
    NoEffect();
}
void GLAPIENTRY glFlush() {
    NoEffect();
}
void GLAPIENTRY glClearDepth(GLclampd /*depth*/) {
    NoEffect();
}
void GLAPIENTRY glClearAccum(GLfloat /*red*/, GLfloat /*green*/, GLfloat /*blue*/, GLfloat /*alpha*/) {
    NoEffect();
}
void GLAPIENTRY glAccum(GLenum /*op*/, GLfloat /*value*/) {
    NoEffect();
}
GLboolean GLAPIENTRY glIsList(GLuint /*list*/) {
    NoEffect();
    return GL_FALSE;
}
void GLAPIENTRY glDeleteLists(GLuint /*list*/, GLsizei /*range*/) {
    NoEffect();
}
GLuint GLAPIENTRY glGenLists(GLsizei /*range*/) {
    NoEffect();
    return 0;
}
void GLAPIENTRY glNewList(GLuint /*list*/, GLenum /*mode*/) {
    NoEffect();
}
void GLAPIENTRY glEndList() {
    NoEffect();
}
void GLAPIENTRY glCallList(GLuint /*list*/) {
    NoEffect();
}
void GLAPIENTRY glCallLists(GLsizei /*n*/, GLenum /*type*/, const GLvoid* /*lists*/) {
    NoEffect();
}
void GLAPIENTRY glListBase(GLuint /*base*/) {
    NoEffect();
}
void GLAPIENTRY glNormal3b(GLbyte /*nx*/, GLbyte /*ny*/, GLbyte /*nz*/) {
    NoEffect();
}
void GLAPIENTRY glNormal3d(GLdouble /*nx*/, GLdouble /*ny*/, GLdouble /*nz*/) {
    NoEffect();
}
void GLAPIENTRY glNormal3f(GLfloat /*nx*/, GLfloat /*ny*/, GLfloat /*nz*/) {
    NoEffect();
}
void GLAPIENTRY glNormal3i(GLint /*nx*/, GLint /*ny*/, GLint /*nz*/) {
    NoEffect();
}
void GLAPIENTRY glNormal3s(GLshort /*nx*/, GLshort /*ny*/, GLshort /*nz*/) {
    NoEffect();
}
void GLAPIENTRY glNormal3bv(const GLbyte* /*v*/) {
    NoEffect();
}
void GLAPIENTRY glNormal3dv(const GLdouble* /*v*/) {
    NoEffect();
}
void GLAPIENTRY glNormal3fv(const GLfloat* /*v*/) {
    NoEffect();
}
void GLAPIENTRY glNormal3iv(const GLint* /*v*/) {
    NoEffect();
}
void GLAPIENTRY glNormal3sv(const GLshort* /*v*/) {
    NoEffect();
}
void GLAPIENTRY glIndexd(GLdouble /*c*/) {
    NoEffect();
}
void GLAPIENTRY glIndexf(GLfloat /*c*/) {
    NoEffect();
}
void GLAPIENTRY glIndexi(GLint /*c*/) {
    NoEffect();
}
void GLAPIENTRY glIndexs(GLshort /*c*/) {
    NoEffect();
}
void GLAPIENTRY glIndexub(GLubyte /*c*/) {
    NoEffect();
}
void GLAPIENTRY glIndexdv(const GLdouble* /*c*/) {
    NoEffect();
}
void GLAPIENTRY glIndexfv(const GLfloat* /*c*/) {
    NoEffect();
}
void GLAPIENTRY glIndexiv(const GLint* /*c*/) {
    NoEffect();
}
void GLAPIENTRY glIndexsv(const GLshort* /*c*/) {
    NoEffect();
}
void GLAPIENTRY glIndexubv(const GLubyte* /*c*/) {
    NoEffect();
}
void GLAPIENTRY glRasterPos2d(GLdouble /*x*/, GLdouble /*y*/) {
    NoEffect();
}
void GLAPIENTRY glRasterPos2f(GLfloat /*x*/, GLfloat /*y*/) {
    NoEffect();
}
void GLAPIENTRY glRasterPos2i(GLint /*x*/, GLint /*y*/) {
    NoEffect();
}
void GLAPIENTRY glRasterPos2s(GLshort /*x*/, GLshort /*y*/) {
    NoEffect();
}
void GLAPIENTRY glRasterPos3d(GLdouble /*x*/, GLdouble /*y*/, GLdouble /*z*/) {
    NoEffect();
}
void GLAPIENTRY glRasterPos3f(GLfloat /*x*/, GLfloat /*y*/, GLfloat /*z*/) {
    NoEffect();
}
void GLAPIENTRY glRasterPos3i(GLint /*x*/, GLint /*y*/, GLint /*z*/) {
    NoEffect();
}
void GLAPIENTRY glRasterPos3s(GLshort /*x*/, GLshort /*y*/, GLshort /*z*/) {
    NoEffect();
}
void GLAPIENTRY glRasterPos4d(GLdouble /*x*/, GLdouble /*y*/, GLdouble /*z*/, GLdouble /*w*/) {
    NoEffect();
}
void GLAPIENTRY glRasterPos4f(GLfloat /*x*/, GLfloat /*y*/, GLfloat /*z*/, GLfloat /*w*/) {
    NoEffect();
}
void GLAPIENTRY glRasterPos4i(GLint /*x*/, GLint /*y*/, GLint /*z*/, GLint /*w*/) {
    NoEffect();
}
void GLAPIENTRY glRasterPos4s(GLshort /*x*/, GLshort /*y*/, GLshort /*z*/, GLshort /*w*/) {
    NoEffect();
}
void GLAPIENTRY glRasterPos2dv(const GLdouble* /*v*/) {
    NoEffect();
}
void GLAPIENTRY glRasterPos2fv(const GLfloat* /*v*/) {
    NoEffect();
}
void GLAPIENTRY glRasterPos2iv(const GLint* /*v*/) {
    NoEffect();
}
void GLAPIENTRY glRasterPos2sv(const GLshort* /*v*/) {
    NoEffect();
}
void GLAPIENTRY glRasterPos3dv(const GLdouble* /*v*/) {
    NoEffect();
}
void GLAPIENTRY glRasterPos3fv(const GLfloat* /*v*/) {
    NoEffect();
}
void GLAPIENTRY glRasterPos3iv(const GLint* /*v*/) {
    NoEffect();
}
void GLAPIENTRY glRasterPos3sv(const GLshort* /*v*/) {
    NoEffect();
}
void GLAPIENTRY glRasterPos4dv(const GLdouble* /*v*/) {
    NoEffect();
}
void GLAPIENTRY glRasterPos4fv(const GLfloat* /*v*/) {
    NoEffect();
}
void GLAPIENTRY glRasterPos4iv(const GLint* /*v*/) {
    NoEffect();
}
void GLAPIENTRY glRasterPos4sv(const GLshort* /*v*/) {
    NoEffect();
}
void GLAPIENTRY glRectd(GLdouble /*x1*/, GLdouble /*y1*/, GLdouble /*x2*/, GLdouble /*y2*/) {
    NoEffect();
}
void GLAPIENTRY glRectf(GLfloat /*x1*/, GLfloat /*y1*/, GLfloat /*x2*/, GLfloat /*y2*/) {
    NoEffect();
}
void GLAPIENTRY glRecti(GLint /*x1*/, GLint /*y1*/, GLint /*x2*/, GLint /*y2*/) {
    NoEffect();
}
void GLAPIENTRY glRects(GLshort /*x1*/, GLshort /*y1*/, GLshort /*x2*/, GLshort /*y2*/) {
    NoEffect();
}
void GLAPIENTRY glRectdv(const GLdouble* /*v1*/, const GLdouble* /*v2*/) {
    NoEffect();
}
void GLAPIENTRY glRectfv(const GLfloat* /*v1*/, const GLfloat* /*v2*/) {
    NoEffect();
}
void GLAPIENTRY glRectiv(const GLint* /*v1*/, const GLint* /*v2*/) {
    NoEffect();
}
void GLAPIENTRY glRectsv(const GLshort* /*v1*/, const GLshort* /*v2*/) {
    NoEffect();
}
void GLAPIENTRY glVertexPointer(GLint /*size*/, GLenum /*type*/, GLsizei /*stride*/, const GLvoid* /*ptr*/) {
    NoEffect();
}
void GLAPIENTRY glNormalPointer(GLenum /*type*/, GLsizei /*stride*/, const GLvoid* /*ptr*/) {
    NoEffect();
}
void GLAPIENTRY glColorPointer(GLint /*size*/, GLenum /*type*/, GLsizei /*stride*/, const GLvoid* /*ptr*/) {
    NoEffect();
}
void GLAPIENTRY glIndexPointer(GLenum /*type*/, GLsizei /*stride*/, const GLvoid* /*ptr*/) {
    NoEffect();
}
void GLAPIENTRY glTexCoordPointer(GLint /*size*/, GLenum /*type*/, GLsizei /*stride*/,
                                  const GLvoid* /*ptr*/) {
    NoEffect();
}
void GLAPIENTRY glEdgeFlagPointer(GLsizei /*stride*/, const GLvoid* /*ptr*/) {
    NoEffect();
}
void GLAPIENTRY glGetPointerv(GLenum /*pname*/, GLvoid** /*params*/) {
    NoEffect();
}
void GLAPIENTRY glArrayElement(GLint /*i*/) {
    NoEffect();
}
void GLAPIENTRY glDrawArrays(GLenum /*mode*/, GLint /*first*/, GLsizei /*count*/) {
    NoEffect();
}
void GLAPIENTRY glDrawElements(GLenum /*mode*/, GLsizei /*count*/, GLenum /*type*/,
                               const GLvoid* /*indices*/) {
    NoEffect();
}
void GLAPIENTRY glInterleavedArrays(GLenum /*format*/, GLsizei /*stride*/, const GLvoid* /*pointer*/) {
    NoEffect();
}
void GLAPIENTRY glLightf(GLenum /*light*/, GLenum /*pname*/, GLfloat /*param*/) {
    NoEffect();
}
void GLAPIENTRY glLighti(GLenum /*light*/, GLenum /*pname*/, GLint /*param*/) {
    NoEffect();
}
void GLAPIENTRY glLightfv(GLenum /*light*/, GLenum /*pname*/, const GLfloat* /*params*/) {
    NoEffect();
}
void GLAPIENTRY glLightiv(GLenum /*light*/, GLenum /*pname*/, const GLint* /*params*/) {
    NoEffect();
}
void GLAPIENTRY glGetLightfv(GLenum /*light*/, GLenum /*pname*/, GLfloat* /*params*/) {
    NoEffect();
}
void GLAPIENTRY glGetLightiv(GLenum /*light*/, GLenum /*pname*/, GLint* /*params*/) {
    NoEffect();
}
void GLAPIENTRY glLightModelf(GLenum /*pname*/, GLfloat /*param*/) {
    NoEffect();
}
void GLAPIENTRY glLightModeli(GLenum /*pname*/, GLint /*param*/) {
    NoEffect();
}
void GLAPIENTRY glLightModelfv(GLenum /*pname*/, const GLfloat* /*params*/) {
    NoEffect();
}
void GLAPIENTRY glLightModeliv(GLenum /*pname*/, const GLint* /*params*/) {
    NoEffect();
}
void GLAPIENTRY glMaterialf(GLenum /*face*/, GLenum /*pname*/, GLfloat /*param*/) {
    NoEffect();
}
void GLAPIENTRY glMateriali(GLenum /*face*/, GLenum /*pname*/, GLint /*param*/) {
    NoEffect();
}
void GLAPIENTRY glMaterialfv(GLenum /*face*/, GLenum /*pname*/, const GLfloat* /*params*/) {
    NoEffect();
}
void GLAPIENTRY glMaterialiv(GLenum /*face*/, GLenum /*pname*/, const GLint* /*params*/) {
    NoEffect();
}
void GLAPIENTRY glGetMaterialfv(GLenum /*face*/, GLenum /*pname*/, GLfloat* /*params*/) {
    NoEffect();
}
void GLAPIENTRY glGetMaterialiv(GLenum /*face*/, GLenum /*pname*/, GLint* /*params*/) {
    NoEffect();
}
void GLAPIENTRY glColorMaterial(GLenum /*face*/, GLenum /*mode*/) {
    NoEffect();
}
void GLAPIENTRY glPixelZoom(GLfloat /*xfactor*/, GLfloat /*yfactor*/) {
    NoEffect();
}
void GLAPIENTRY glPixelStoref(GLenum /*pname*/, GLfloat /*param*/) {
    NoEffect();
}
void GLAPIENTRY glPixelStorei(GLenum /*pname*/, GLint /*param*/) {
    NoEffect();
}
void GLAPIENTRY glPixelTransferf(GLenum /*pname*/, GLfloat /*param*/) {
    NoEffect();
}
void GLAPIENTRY glPixelTransferi(GLenum /*pname*/, GLint /*param*/) {
    NoEffect();
}
void GLAPIENTRY glPixelMapfv(GLenum /*map*/, GLsizei /*mapsize*/, const GLfloat* /*values*/) {
    NoEffect();
}
void GLAPIENTRY glPixelMapuiv(GLenum /*map*/, GLsizei /*mapsize*/, const GLuint* /*values*/) {
    NoEffect();
}
void GLAPIENTRY glPixelMapusv(GLenum /*map*/, GLsizei /*mapsize*/, const GLushort* /*values*/) {
    NoEffect();
}
void GLAPIENTRY glGetPixelMapfv(GLenum /*map*/, GLfloat* /*values*/) {
    NoEffect();
}
void GLAPIENTRY glGetPixelMapuiv(GLenum /*map*/, GLuint* /*values*/) {
    NoEffect();
}
void GLAPIENTRY glGetPixelMapusv(GLenum /*map*/, GLushort* /*values*/) {
    NoEffect();
}
void GLAPIENTRY glBitmap(GLsizei /*width*/, GLsizei /*height*/, GLfloat /*xorig*/, GLfloat /*yorig*/,
                         GLfloat /*xmove*/, GLfloat /*ymove*/, const GLubyte* /*bitmap*/) {
    NoEffect();
}
void GLAPIENTRY glCopyPixels(GLint /*x*/, GLint /*y*/, GLsizei /*width*/, GLsizei /*height*/,
                             GLenum /*type*/) {
    NoEffect();
}
void GLAPIENTRY glStencilFunc(GLenum /*func*/, GLint /*ref*/, GLuint /*mask*/) {
    NoEffect();
}
void GLAPIENTRY glStencilMask(GLuint /*mask*/) {
    NoEffect();
}
void GLAPIENTRY glStencilOp(GLenum /*fail*/, GLenum /*zfail*/, GLenum /*zpass*/) {
    NoEffect();
}
void GLAPIENTRY glClearStencil(GLint /*s*/) {
    NoEffect();
}
void GLAPIENTRY glTexGend(GLenum /*coord*/, GLenum /*pname*/, GLdouble /*param*/) {
    NoEffect();
}
void GLAPIENTRY glTexGenf(GLenum /*coord*/, GLenum /*pname*/, GLfloat /*param*/) {
    NoEffect();
}
void GLAPIENTRY glTexGeni(GLenum /*coord*/, GLenum /*pname*/, GLint /*param*/) {
    NoEffect();
}
void GLAPIENTRY glTexGendv(GLenum /*coord*/, GLenum /*pname*/, const GLdouble* /*params*/) {
    NoEffect();
}
void GLAPIENTRY glTexGenfv(GLenum /*coord*/, GLenum /*pname*/, const GLfloat* /*params*/) {
    NoEffect();
}
void GLAPIENTRY glTexGeniv(GLenum /*coord*/, GLenum /*pname*/, const GLint* /*params*/) {
    NoEffect();
}
void GLAPIENTRY glGetTexGendv(GLenum /*coord*/, GLenum /*pname*/, GLdouble* /*params*/) {
    NoEffect();
}
void GLAPIENTRY glGetTexGenfv(GLenum /*coord*/, GLenum /*pname*/, GLfloat* /*params*/) {
    NoEffect();
}
void GLAPIENTRY glGetTexGeniv(GLenum /*coord*/, GLenum /*pname*/, GLint* /*params*/) {
    NoEffect();
}
void GLAPIENTRY glTexImage1D(GLenum /*target*/, GLint /*level*/, GLint /*internalFormat*/, GLsizei /*width*/,
                             GLint /*border*/, GLenum /*format*/, GLenum /*type*/, const GLvoid* /*pixels*/) {
    NoEffect();
}
void GLAPIENTRY glGetTexImage(GLenum /*target*/, GLint /*level*/, GLenum /*format*/, GLenum /*type*/,
                              GLvoid* /*pixels*/) {
    NoEffect();
}
void GLAPIENTRY glTexSubImage1D(GLenum /*target*/, GLint /*level*/, GLint /*xoffset*/, GLsizei /*width*/,
                                GLenum /*format*/, GLenum /*type*/, const GLvoid* /*pixels*/) {
    NoEffect();
}
void GLAPIENTRY glTexSubImage2D(GLenum /*target*/, GLint /*level*/, GLint /*xoffset*/, GLint /*yoffset*/,
                                GLsizei /*width*/, GLsizei /*height*/, GLenum /*format*/, GLenum /*type*/,
                                const GLvoid* /*pixels*/) {
    NoEffect();
}
void GLAPIENTRY glCopyTexImage1D(GLenum /*target*/, GLint /*level*/, GLenum /*internalformat*/, GLint /*x*/,
                                 GLint /*y*/, GLsizei /*width*/, GLint /*border*/) {
    NoEffect();
}
void GLAPIENTRY glCopyTexImage2D(GLenum /*target*/, GLint /*level*/, GLenum /*internalformat*/, GLint /*x*/,
                                 GLint /*y*/, GLsizei /*width*/, GLsizei /*height*/, GLint /*border*/) {
    NoEffect();
}
void GLAPIENTRY glCopyTexSubImage1D(GLenum /*target*/, GLint /*level*/, GLint /*xoffset*/, GLint /*x*/,
                                    GLint /*y*/, GLsizei /*width*/) {
    NoEffect();
}
void GLAPIENTRY glCopyTexSubImage2D(GLenum /*target*/, GLint /*level*/, GLint /*xoffset*/, GLint /*yoffset*/,
                                    GLint /*x*/, GLint /*y*/, GLsizei /*width*/, GLsizei /*height*/) {
    NoEffect();
}
void GLAPIENTRY glMap1d(GLenum /*target*/, GLdouble /*u1*/, GLdouble /*u2*/, GLint /*stride*/,
                        GLint /*order*/, const GLdouble* /*points*/) {
    NoEffect();
}
void GLAPIENTRY glMap1f(GLenum /*target*/, GLfloat /*u1*/, GLfloat /*u2*/, GLint /*stride*/, GLint /*order*/,
                        const GLfloat* /*points*/) {
    NoEffect();
}
void GLAPIENTRY glMap2d(GLenum /*target*/, GLdouble /*u1*/, GLdouble /*u2*/, GLint /*ustride*/,
                        GLint /*uorder*/, GLdouble /*v1*/, GLdouble /*v2*/, GLint /*vstride*/,
                        GLint /*vorder*/, const GLdouble* /*points*/) {
    NoEffect();
}
void GLAPIENTRY glMap2f(GLenum /*target*/, GLfloat /*u1*/, GLfloat /*u2*/, GLint /*ustride*/,
                        GLint /*uorder*/, GLfloat /*v1*/, GLfloat /*v2*/, GLint /*vstride*/, GLint /*vorder*/,
                        const GLfloat* /*points*/) {
    NoEffect();
}
void GLAPIENTRY glGetMapdv(GLenum /*target*/, GLenum /*query*/, GLdouble* /*v*/) {
    NoEffect();
}
void GLAPIENTRY glGetMapfv(GLenum /*target*/, GLenum /*query*/, GLfloat* /*v*/) {
    NoEffect();
}
void GLAPIENTRY glGetMapiv(GLenum /*target*/, GLenum /*query*/, GLint* /*v*/) {
    NoEffect();
}
void GLAPIENTRY glEvalCoord1d(GLdouble /*u*/) {
    NoEffect();
}
void GLAPIENTRY glEvalCoord1f(GLfloat /*u*/) {
    NoEffect();
}
void GLAPIENTRY glEvalCoord1dv(const GLdouble* /*u*/) {
    NoEffect();
}
void GLAPIENTRY glEvalCoord1fv(const GLfloat* /*u*/) {
    NoEffect();
}
void GLAPIENTRY glEvalCoord2d(GLdouble /*u*/, GLdouble /*v*/) {
    NoEffect();
}
void GLAPIENTRY glEvalCoord2f(GLfloat /*u*/, GLfloat /*v*/) {
    NoEffect();
}
void GLAPIENTRY glEvalCoord2dv(const GLdouble* /*u*/) {
    NoEffect();
}
void GLAPIENTRY glEvalCoord2fv(const GLfloat* /*u*/) {
    NoEffect();
}
void GLAPIENTRY glMapGrid1d(GLint /*un*/, GLdouble /*u1*/, GLdouble /*u2*/) {
    NoEffect();
}
void GLAPIENTRY glMapGrid1f(GLint /*un*/, GLfloat /*u1*/, GLfloat /*u2*/) {
    NoEffect();
}
void GLAPIENTRY glMapGrid2d(GLint /*un*/, GLdouble /*u1*/, GLdouble /*u2*/, GLint /*vn*/, GLdouble /*v1*/,
                            GLdouble /*v2*/) {
    NoEffect();
}
void GLAPIENTRY glMapGrid2f(GLint /*un*/, GLfloat /*u1*/, GLfloat /*u2*/, GLint /*vn*/, GLfloat /*v1*/,
                            GLfloat /*v2*/) {
    NoEffect();
}
void GLAPIENTRY glEvalPoint1(GLint /*i*/) {
    NoEffect();
}
void GLAPIENTRY glEvalPoint2(GLint /*i*/, GLint /*j*/) {
    NoEffect();
}
void GLAPIENTRY glEvalMesh1(GLenum /*mode*/, GLint /*i1*/, GLint /*i2*/) {
    NoEffect();
}
void GLAPIENTRY glEvalMesh2(GLenum /*mode*/, GLint /*i1*/, GLint /*i2*/, GLint /*j1*/, GLint /*j2*/) {
    NoEffect();
}
void GLAPIENTRY glFeedbackBuffer(GLsizei /*size*/, GLenum /*type*/, GLfloat* /*buffer*/) {
    NoEffect();
}
void GLAPIENTRY glPassThrough(GLfloat /*token*/) {
    NoEffect();
}
void GLAPIENTRY glSelectBuffer(GLsizei /*size*/, GLuint* /*buffer*/) {
    NoEffect();
}
void GLAPIENTRY glInitNames() {
    NoEffect();
}
void GLAPIENTRY glLoadName(GLuint /*name*/) {
    NoEffect();
}
void GLAPIENTRY glPushName(GLuint /*name*/) {
    NoEffect();
}
void GLAPIENTRY glPopName() {
    NoEffect();
}
