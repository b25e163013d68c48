// The GL subset's one context block and the internal routines its modules share.
#pragma once
#include "glwrap/glwgl.h"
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
inline constexpr uint32_t GLW_DIRTY_ALPHA = 0x00001;
inline constexpr uint32_t GLW_DIRTY_BLEND = 0x00002;
inline constexpr uint32_t GLW_DIRTY_DEPTH = 0x00004;
inline constexpr uint32_t GLW_DIRTY_DITHER = 0x00008;
inline constexpr uint32_t GLW_DIRTY_FOG = 0x00010;
inline constexpr uint32_t GLW_DIRTY_FILL = 0x00020;
inline constexpr uint32_t GLW_DIRTY_CULL = 0x00040;
inline constexpr uint32_t GLW_DIRTY_TEXENV = 0x01000;
inline constexpr uint32_t GLW_DIRTY_TEXMIN = 0x10000;
inline constexpr uint32_t GLW_DIRTY_TEXMAG = 0x20000;
inline constexpr uint32_t GLW_DIRTY_TEXADDR = 0x40000;
inline constexpr uint32_t GLW_DIRTY_TEXPARAMS = 0x70000;
inline constexpr uint32_t GLW_DIRTY_TEXTURE = 0x71000;
inline constexpr uint32_t GLW_DIRTY_ALL = 0x7107F;

// The vertex batch: slots 0 .. 71 hold the primitive's vertices, 72 .. 119 those clipping makes.
inline constexpr int32_t GLW_BATCH = 72;
inline constexpr int32_t GLW_SLOTS = 120;

struct GLVertexBatch {
    GLfloat obj[GLW_SLOTS][4];
    uint32_t color[GLW_SLOTS];
    GLfloat tex[GLW_SLOTS][4];
    GLfloat eye[GLW_SLOTS][4];
    GLfloat clip[GLW_SLOTS][4];
    GLfloat screen[GLW_SLOTS][3];
    uint32_t code[GLW_SLOTS];
    uint8_t fog[GLW_SLOTS];
    int32_t count, firstNew;
    uint32_t clipOr, clipAnd;
    int32_t posWidth; // 2: no vertex gave w; 4: some did
};

// A texture object. Links and sizes stay in memory only; nothing here is stored or sent.
struct GLTexObj {
    GLTexObj *lruPrev, *lruNext;
    int32_t bindCount;
    uint32_t name;
    GLfloat priority;
    GLenum wrapS, wrapT, minFilter, magFilter;
    GLenum baseFormat, internalFormat;
    int32_t surfaceWidth, surfaceHeight;
    int32_t imageWidth, imageHeight;
    int32_t reloadNeeded;
    D3DTEXTUREHANDLE handle;
    IDirectDrawSurface* image;
    IDirectDrawSurface* video;
    int32_t byteSize;
    uint32_t lastUsed;
};

struct GLTexFormat {
    DDPIXELFORMAT pf;
    int32_t rshift[4], lshift[4], bits[4]; // red, green, blue, alpha
    int32_t* table;                        // 4 x 256 for 16-bit formats, else null
};
inline constexpr int32_t GLW_TEX_FORMATS = 20;
inline constexpr int32_t GLW_TEX_CLASSES = 42;
inline constexpr int32_t GLW_RELEASE_RING = 128;

using GLVertexRoutine4 = void (*)(GLfloat x, GLfloat y, GLfloat z, GLfloat w);
using GLVertexRoutine3 = void (*)(GLfloat x, GLfloat y, GLfloat z);
using GLVertexRoutine2 = void (*)(GLfloat x, GLfloat y);
using GLVertexRoutineV = void (*)(const GLfloat* v);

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
    GLfloat modelviewStack[31][16], projectionStack[32][16];
    uint32_t modelviewDepth, projectionDepth;
    int32_t modelviewClass = 1, projectionClass = 1;
    uint8_t modelviewChanged, projectionChanged;
    GLenum matrixMode;
    GLint viewport_[4];
    GLfloat halfWidth, halfHeight, centreX, centreY;
    GLfloat displayHeight;
    GLVertexBatch batch;
    uint8_t colorUnchanged;
    GLVertexRoutine4 vertex4;
    GLVertexRoutine3 vertex3;
    GLVertexRoutine2 vertex2;
    GLVertexRoutineV vertexV;
    uint32_t clipMask; // attributes interpolated on clipped edges: 1 colour, 2 fog, 4 texture
    int32_t clipCursor;
    D3DCOLOR d3dFogColor;
    GLfloat d3dFogStart, d3dFogEnd;
    D3DTLVERTEX tl[GLW_SLOTS];
    WORD indices[GLW_SLOTS];
    int32_t fillRoutine;
    GLTexObj defaultTex;
    GLTexObj* boundTex;
    GLTexObj lruHead, lruTail; // sentinels: most recently used after the head
    int32_t residentBytes;
    IDirectDrawSurface* releaseRing[GLW_RELEASE_RING];
    D3DTEXTUREHANDLE releaseHandles[GLW_RELEASE_RING];
    uint32_t ringWrite, ringRead;
    uint8_t noEviction;
    uint32_t preloadFrame;
    uint8_t preloadAllowed;
    int32_t texFormatCount;
    GLTexFormat texFormats[GLW_TEX_FORMATS];
    int32_t texClassFormat[GLW_TEX_CLASSES];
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
    GLenum readBuffer = GL_FRONT; // the presented frame, which screenshots read; GL_BACK the one drawn
};

extern GLContext GLW_Ctx;

// A float argument that names an enumerant, truncated; values no enumerant can have give 0.
inline GLenum GLW_FloatEnum(GLfloat f) {
    return (f >= 0.0f && f < 2147483648.0f) ? static_cast<GLenum>(static_cast<int32_t>(f)) : 0;
}
// Clamped to [0, 1]; NaN becomes 0.
inline GLfloat GLW_Clamp01(GLfloat v) {
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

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
void GLW_NameForEach(void (*visit)(void* object)); // the visit may not change the table

// Routines of the other modules that context creation calls.
bool GLW_ChooseTexFormats();                                  // texture formats
bool GLW_SetViewport(GLint x, GLint y, GLsizei w, GLsizei h); // matrices and transform
void GLW_ApplyDither();                                       // render state
void GLW_ApplyCull();                                         // render state
void GLW_Present();                                           // drawing and presentation

// Vertex path.
void GLW_ChooseVertexRoutines();
void GLW_FlushBatch(bool final);
// Matrices and transform.
void GLW_ClassifyModelview();
void GLW_ClassifyProjection();
void GLW_TransformBatch();
void GLW_ProjectBatch();
void GLW_MapBatch();
void GLW_MapSlot(int32_t slot); // one clip-space vertex to the screen, with the division
// Clipping and assembly.
void GLW_ChooseClipAttributes();
void GLW_DrawBatch();
void GLW_DrawClosingLine();
// Render state.
void GLW_ApplyAlphaTest();
void GLW_ApplyBlend();
void GLW_ApplyDepth();
void GLW_ApplyFog();
void GLW_ApplyFillMode();
void GLW_ApplyShadeMode();
void GLW_ComputeVertexFog(int32_t first, int32_t end);
void GLW_RecomputeFogScale();
// Texture objects and formats.
void GLW_ApplyTexEnv();
void GLW_ApplyTexParams();
void GLW_ResetTextures();      // default object bound, empty resident list
void GLW_ReleaseAllTextures(); // every texture surface, at device stop
bool GLW_MakeResident(GLTexObj* t);
void GLW_ReleaseTexSurfaces(GLTexObj* t);
bool GLW_EvictTextures(int32_t bytesNeeded);
void GLW_DeferRelease(GLTexObj* t);
void GLW_DrainReleaseRing();
void GLW_FreeTexFormats();
// Drawing.
bool GLW_FlushState();
bool GLW_RestoreSurfaces();
void GLW_DoClear();
void GLW_FillVertices(int32_t first, int32_t end);
void GLW_DrawPoint(int32_t i);
void GLW_DrawLine(int32_t a, int32_t b);
void GLW_DrawIndexed(D3DPRIMITIVETYPE type, const WORD* indices, int32_t n);
