// Render state: enable switches, blending, alpha and depth test, fog, faces, shading, dithering.
#include "glwrap/glcontext.h"

void GLW_ApplyDither() {
    GLContext& c = GLW_Ctx;
    c.device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, c.dither);
    if (c.deviceDesc.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_SUBPIXEL) {
        c.device->SetRenderState(D3DRENDERSTATE_SUBPIXEL, !c.dither);
    }
}

void GLW_ApplyCull() {
    GLContext& c = GLW_Ctx;
    DWORD mode = D3DCULL_NONE;
    if (c.cull) {
        bool ccw = (c.cullFace == GL_BACK) == (c.frontFace == GL_CCW);
        mode = ccw ? D3DCULL_CCW : D3DCULL_CW;
    }
    if (c.device->SetRenderState(D3DRENDERSTATE_CULLMODE, mode) != D3D_OK) {
        c.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    }
}

// Placeholders until the render-state module is built.
void GLAPIENTRY glAlphaFunc(GLenum /*func*/, GLclampf /*ref*/) {}
void GLAPIENTRY glBlendFunc(GLenum /*sfactor*/, GLenum /*dfactor*/) {}
void GLAPIENTRY glCullFace(GLenum /*mode*/) {}
void GLAPIENTRY glFrontFace(GLenum /*mode*/) {}
void GLAPIENTRY glPolygonMode(GLenum /*face*/, GLenum /*mode*/) {}
void GLAPIENTRY glEnable(GLenum /*cap*/) {}
void GLAPIENTRY glDisable(GLenum /*cap*/) {}
GLboolean GLAPIENTRY glIsEnabled(GLenum /*cap*/) {
    return GL_FALSE;
}
void GLAPIENTRY glDepthFunc(GLenum /*func*/) {}
void GLAPIENTRY glDepthMask(GLboolean /*flag*/) {}
void GLAPIENTRY glShadeModel(GLenum /*mode*/) {}
void GLAPIENTRY glFogf(GLenum /*pname*/, GLfloat /*param*/) {}
void GLAPIENTRY glFogi(GLenum /*pname*/, GLint /*param*/) {}
void GLAPIENTRY glFogfv(GLenum /*pname*/, const GLfloat* /*params*/) {}
void GLAPIENTRY glFogiv(GLenum /*pname*/, const GLint* /*params*/) {}
