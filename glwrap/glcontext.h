// The GL subset's one context block and the internal routines its modules share.
#pragma once
#include "glwrap/wgl.h"
#include "platform/directx/d3d.h"

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>

// The primitive value meaning "outside glBegin/glEnd".
inline constexpr uint32_t GLW_OUTSIDE = 0x1A00;

struct GLMode {
    int32_t width, height, bits;
};
struct GLPixelFormat {
    int32_t doubleBuffered, colorBits, depthBits;
};

// Dirty bits: which Direct3D states the next flush must bring up to date.
inline constexpr uint32_t GLW_DIRTY_ALL = 0x7107F;

struct GLContext {
    // ---- device and context ----
    int32_t initialised;               // a device start-up has been attempted
    int32_t ready;                     // DirectDraw, Direct3D and the tables below are valid
    int32_t context;                   // 1 while a context exists (the HGLRC value)
    HWND window;                       // window of the context
    HDC dc;                            // DC last given to wglCreateContext or wglMakeCurrent
    int32_t windowWidth, windowHeight; // window size remembered at start-up
    IDirectDraw* ddraw;
    IDirectDraw2* ddraw2;
    IDirect3D2* d3d;
    GUID deviceGuid;
    IDirect3DDevice2* device;
    IDirect3DViewport2* viewport;
    IDirect3DMaterial2* background;
    IDirectDrawSurface* primary; // holds the back buffer and z-buffer; the two below are not counted
    IDirectDrawSurface* back;
    IDirectDrawSurface* zbuffer;
    char driverText[128];
    DDCAPS driverCaps, emulationCaps;
    D3DDEVICEDESC deviceDesc; // hardware description of the chosen device
    int32_t modeCount;
    GLMode modes[32];
    int32_t mode; // index of the display mode in use
    int32_t formatCount;
    GLPixelFormat formats[24];        // pixel format n is formats[n - 1]
    int32_t pixelFormat;              // set by SetPixelFormat, 0 = none
    uint32_t pendingError;            // waiting for glGetError, 0 = none
    uint32_t primitive = GLW_OUTSIDE; // mode given to glBegin, or GLW_OUTSIDE

    // ---- state the other modules keep (reset here, used by context creation) ----
    GLfloat modelview[16], projection[16];
    GLenum matrixMode;
    GLint viewport_[4];
    GLfloat displayHeight;
    GLfloat depthNear, depthFar, zScale, zOffset;
    uint32_t color; // current colour, 0xAARRGGBB
    GLfloat texCoord[4];
    uint8_t alphaTest, alphaUnsupported;
    GLenum alphaFunc;
    int32_t alphaRef;
    uint8_t blend, blendUnsupported;
    GLenum blendSrc, blendDst;
    uint8_t depthTest, depthWrite, depthUnsupported;
    GLenum depthFunc;
    uint8_t fog, vertexFog, fogUnsupported;
    GLfloat fogScale, fogColor[4], fogStart, fogEnd;
    GLenum fogMode;
    uint8_t cull;
    GLenum cullFace, frontFace, polygonMode[2];
    GLenum shadeModel;
    uint8_t dither;
    uint8_t texturing;
    GLenum texEnvMode;
    DWORD d3dShadeMode, d3dTexBlend, d3dTexMin, d3dTexMag, d3dAddressU, d3dAddressV, d3dAddress;
    D3DTEXTUREHANDLE d3dTexHandle;
    uint32_t dirty;
    GLfloat clearColor[4];
    uint32_t pendingClear;
    int32_t sceneOpen;
    uint32_t frameCounter;
};

extern GLContext GLW_Ctx;

inline bool GLW_InsideBeginEnd() {
    return GLW_Ctx.primitive != GLW_OUTSIDE;
}
// Keeps the first error until glGetError reads it; returns the code.
GLenum GLW_RecordError(GLenum code);
bool GLW_StartDevice(HWND window);
void GLW_StopDevice();
void GLW_ReleaseRendering();
void GLW_ResetState();
void GLW_FailWin32(); // SetLastError (0)
HWND GLW_WindowFromDC(HDC dc);

// Private memory (the ordinary heap stands behind it).
void* GLW_HeapAlloc(size_t bytes);
void GLW_HeapFree(void* p);

// The name table of texture objects.
void GLW_NameClear();
void* GLW_NameFind(uint32_t name);
bool GLW_NameInsert(uint32_t name, void* object);
void GLW_NameRemove(uint32_t name);
uint32_t GLW_NameFreeRun(uint32_t n);

// Routines of the other modules that context creation calls.
bool GLW_ChooseTexFormats();                                  // texture formats
bool GLW_SetViewport(GLint x, GLint y, GLsizei w, GLsizei h); // matrices and transform
void GLW_ApplyDither();                                       // render state
void GLW_ApplyCull();                                         // render state
void GLW_Present();                                           // drawing and presentation
