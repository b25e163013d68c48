// Texture objects, their parameters and the texture environment.
#include "glwrap/glcontext.h"

// Placeholders until the texture-object module is built.
void GLAPIENTRY glTexEnvf(GLenum /*target*/, GLenum /*pname*/, GLfloat /*param*/) {}
void GLAPIENTRY glTexEnvi(GLenum /*target*/, GLenum /*pname*/, GLint /*param*/) {}
void GLAPIENTRY glTexEnvfv(GLenum /*target*/, GLenum /*pname*/, const GLfloat* /*params*/) {}
void GLAPIENTRY glTexEnviv(GLenum /*target*/, GLenum /*pname*/, const GLint* /*params*/) {}
void GLAPIENTRY glGetTexEnvfv(GLenum /*target*/, GLenum /*pname*/, GLfloat* /*params*/) {}
void GLAPIENTRY glGetTexEnviv(GLenum /*target*/, GLenum /*pname*/, GLint* /*params*/) {}
void GLAPIENTRY glTexParameterf(GLenum /*target*/, GLenum /*pname*/, GLfloat /*param*/) {}
void GLAPIENTRY glTexParameteri(GLenum /*target*/, GLenum /*pname*/, GLint /*param*/) {}
void GLAPIENTRY glTexParameterfv(GLenum /*target*/, GLenum /*pname*/, const GLfloat* /*params*/) {}
void GLAPIENTRY glTexParameteriv(GLenum /*target*/, GLenum /*pname*/, const GLint* /*params*/) {}
void GLAPIENTRY glGetTexParameterfv(GLenum /*target*/, GLenum /*pname*/, GLfloat* /*params*/) {}
void GLAPIENTRY glGetTexParameteriv(GLenum /*target*/, GLenum /*pname*/, GLint* /*params*/) {}
void GLAPIENTRY glGetTexLevelParameterfv(GLenum /*target*/, GLint /*level*/, GLenum /*pname*/,
                                         GLfloat* /*params*/) {}
void GLAPIENTRY glGetTexLevelParameteriv(GLenum /*target*/, GLint /*level*/, GLenum /*pname*/,
                                         GLint* /*params*/) {}
void GLAPIENTRY glGenTextures(GLsizei /*n*/, GLuint* /*textures*/) {}
void GLAPIENTRY glDeleteTextures(GLsizei /*n*/, const GLuint* /*textures*/) {}
void GLAPIENTRY glBindTexture(GLenum /*target*/, GLuint /*texture*/) {}
void GLAPIENTRY glPrioritizeTextures(GLsizei /*n*/, const GLuint* /*textures*/,
                                     const GLclampf* /*priorities*/) {}
GLboolean GLAPIENTRY glAreTexturesResident(GLsizei /*n*/, const GLuint* /*textures*/,
                                           GLboolean* /*residences*/) {
    return GL_FALSE;
}
GLboolean GLAPIENTRY glIsTexture(GLuint /*texture*/) {
    return GL_FALSE;
}
