// Direct3D drawing and presentation: the vertex array, the state flush, the scene, glClear, SwapBuffers.
#include "glwrap/glcontext.h"

// A minimal presentation until the drawing module is built: close the scene, flip, count the frame.
void GLW_Present() {
    GLContext& c = GLW_Ctx;
    if (GLW_InsideBeginEnd()) {
        GLW_RecordError(GL_INVALID_OPERATION);
        return;
    }
    if (c.sceneOpen) {
        if (c.device->EndScene() != D3D_OK) {
            return;
        }
        c.sceneOpen = 0;
    }
    if (c.back) {
        c.primary->Flip(nullptr, DDFLIP_WAIT);
    }
    ++c.frameCounter;
}

BOOL SwapBuffers(HDC) {
    if (!GLW_Ctx.device) {
        GLW_FailWin32();
        return FALSE_;
    }
    GLW_Present();
    return TRUE_;
}

// Placeholders until the drawing module is built.
void GLAPIENTRY glClearColor(GLclampf /*red*/, GLclampf /*green*/, GLclampf /*blue*/, GLclampf /*alpha*/) {}
void GLAPIENTRY glClear(GLbitfield /*mask*/) {}
