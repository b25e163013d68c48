// Direct3D drawing and presentation: the vertex array, the state flush, the scene, glClear, SwapBuffers
// and reading the presented frame back.
#include "glwrap/glcontext.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr DWORD kDrawFlags = D3DDP_DONOTCLIP | D3DDP_DONOTUPDATEEXTENTS;

// The fill routines: 0 plain, 1 points, 2 fogged, 3 fogged points.
template <bool Fog, bool Points> void Fill(int32_t first, int32_t end) {
    GLContext& c = GLW_Ctx;
    const GLVertexBatch& b = c.batch;
    for (int32_t i = first; i < end; ++i) {
        if (b.code[i] != 0) {
            continue;
        }
        D3DTLVERTEX& v = c.tl[i];
        v.sx = b.screen[i][0];
        v.sy = c.displayHeight - b.screen[i][1];
        v.sz = b.screen[i][2];
        v.rhw = 1.0f / b.clip[i][3];
        v.color = b.color[i];
        if constexpr (Fog) {
            v.specular = static_cast<D3DCOLOR>(b.fog[i]) << 24;
        }
        if constexpr (!Points) {
            v.tu = b.tex[i][0];
            v.tv = b.tex[i][1];
        }
    }
}
using FillRoutine = void (*)(int32_t first, int32_t end);
constexpr std::array<FillRoutine, 4> kFill = {Fill<false, false>, Fill<false, true>, Fill<true, false>,
                                              Fill<true, true>};

bool RestoreOne(IDirectDrawSurface* s) {
    HRESULT lost = s->IsLost();
    if (lost == DD_OK) {
        return true;
    }
    return lost == DDERR_SURFACELOST && s->Restore() == DD_OK;
}

} // namespace

void GLW_FillVertices(int32_t first, int32_t end) {
    kFill[GLW_Ctx.fillRoutine & 3](first, end);
}

void GLW_DrawPoint(int32_t i) {
    GLW_Ctx.device->DrawPrimitive(D3DPT_POINTLIST, D3DVT_TLVERTEX, &GLW_Ctx.tl[i], 1, kDrawFlags);
}

void GLW_DrawLine(int32_t a, int32_t b) {
    WORD idx[2] = {static_cast<WORD>(a), static_cast<WORD>(b)};
    GLW_DrawIndexed(D3DPT_LINELIST, idx, 2);
}

void GLW_DrawIndexed(D3DPRIMITIVETYPE type, const WORD* indices, int32_t n) {
    GLW_Ctx.device->DrawIndexedPrimitive(type, D3DVT_TLVERTEX, GLW_Ctx.tl, GLW_SLOTS,
                                         const_cast<WORD*>(indices), static_cast<DWORD>(n), kDrawFlags);
}

bool GLW_RestoreSurfaces() {
    GLContext& c = GLW_Ctx;
    if (!c.primary) {
        return false;
    }
    bool restored = false;
    HRESULT lost = c.primary->IsLost();
    if (lost == DDERR_SURFACELOST) {
        HRESULT first = c.primary->Restore();
        if (first == DDERR_WRONGMODE) {
            const GLMode& m = c.modes[c.mode];
            if (c.ddraw2->SetDisplayMode(m.width, m.height, m.bits, 0, 0) != DD_OK) {
                return false;
            }
            if (c.primary->Restore() != DD_OK) {
                return false;
            }
        } else if (first != DD_OK) {
            return false; // still lost: nothing may be drawn to it
        }
        restored = true;
    } else if (lost != DD_OK) {
        return false;
    }
    for (IDirectDrawSurface* s : {c.back, c.zbuffer}) {
        if (!s) {
            continue;
        }
        if (s->IsLost() == DDERR_SURFACELOST) {
            restored = true;
        }
        if (!RestoreOne(s)) {
            return false;
        }
    }
    if (restored) {
        // Video textures were lost with the screen; the bound one must be made resident (and so
        // restored and reloaded) again even when no texture state changed since.
        c.dirty |= GLW_DIRTY_TEXPARAMS;
        D3DRECT r;
        r.x2 = c.viewport_[2];
        r.y2 = c.viewport_[3];
        c.viewport->Clear(1, &r, D3DCLEAR_TARGET | (c.zbuffer ? D3DCLEAR_ZBUFFER : 0));
    }
    return true;
}

void GLW_DoClear() {
    GLContext& c = GLW_Ctx;
    DWORD flags = ((c.pendingClear & GL_COLOR_BUFFER_BIT) ? D3DCLEAR_TARGET : 0) |
                  ((c.pendingClear & GL_DEPTH_BUFFER_BIT) ? D3DCLEAR_ZBUFFER : 0);
    c.pendingClear = 0;
    if (flags == 0) {
        return;
    }
    D3DRECT r;
    r.x2 = c.viewport_[2];
    r.y2 = c.viewport_[3];
    c.viewport->Clear(1, &r, flags);
}

bool GLW_FlushState() {
    GLContext& c = GLW_Ctx;
    bool points = c.primitive == GL_POINTS;
    bool fog = c.vertexFog && c.fog;
    c.fillRoutine = (fog ? 2 : 0) | (points ? 1 : 0);
    if (!GLW_RestoreSurfaces()) {
        return false;
    }
    if (!c.sceneOpen) {
        if (c.device->BeginScene() != D3D_OK) {
            return false;
        }
        c.sceneOpen = 1;
    }
    if (c.pendingClear) {
        GLW_DoClear();
    }
    if (c.dirty) {
        if (c.dirty & GLW_DIRTY_ALPHA) {
            GLW_ApplyAlphaTest();
        }
        if (c.dirty & GLW_DIRTY_BLEND) {
            GLW_ApplyBlend();
        }
        if (c.dirty & GLW_DIRTY_DEPTH) {
            GLW_ApplyDepth();
        }
        if (c.dirty & GLW_DIRTY_FOG) {
            GLW_ApplyFog();
        }
        if (c.dirty & GLW_DIRTY_DITHER) {
            GLW_ApplyDither();
        }
        if (c.dirty & GLW_DIRTY_FILL) {
            GLW_ApplyFillMode();
        }
        if (c.dirty & GLW_DIRTY_CULL) {
            GLW_ApplyCull();
        }
        if (c.dirty & GLW_DIRTY_TEXPARAMS) {
            GLW_ApplyTexParams();
        }
        if (c.dirty & GLW_DIRTY_TEXENV) {
            GLW_ApplyTexEnv();
        }
        c.dirty = 0;
    }
    GLW_ApplyShadeMode();
    return true;
}

void GLW_Present() {
    GLContext& c = GLW_Ctx;
    if (GLW_InsideBeginEnd()) {
        GLW_RecordError(GL_INVALID_OPERATION);
        return;
    }
    if (!GLW_RestoreSurfaces()) {
        return;
    }
    if (c.pendingClear && !c.sceneOpen) {
        GLW_DoClear();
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
    GLW_DrainReleaseRing();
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

// The subset presents whole frames only.
BOOL SwapBufferPart(HDC, int, int, int, int) {
    return FALSE_;
}

void GLAPIENTRY glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
    GLContext& c = GLW_Ctx;
    if (GLW_InsideBeginEnd()) {
        GLW_RecordError(GL_INVALID_OPERATION);
        return;
    }
    c.clearColor[0] = GLW_Clamp01(red);
    c.clearColor[1] = GLW_Clamp01(green);
    c.clearColor[2] = GLW_Clamp01(blue);
    c.clearColor[3] = GLW_Clamp01(alpha);
    if (!c.background) {
        return;
    }
    D3DMATERIAL m;
    m.dwSize = sizeof(D3DMATERIAL);
    c.background->GetMaterial(&m);
    m.diffuse.r = m.ambient.r = c.clearColor[0];
    m.diffuse.g = m.ambient.g = c.clearColor[1];
    m.diffuse.b = m.ambient.b = c.clearColor[2];
    c.background->SetMaterial(&m);
}

void GLAPIENTRY glClear(GLbitfield mask) {
    GLContext& c = GLW_Ctx;
    if (GLW_InsideBeginEnd()) {
        GLW_RecordError(GL_INVALID_OPERATION);
        return;
    }
    c.pendingClear = (mask & GL_COLOR_BUFFER_BIT) | (c.zbuffer ? (mask & GL_DEPTH_BUFFER_BIT) : 0);
}

namespace {

// A channel scaled to 0 .. 255 with rounding, the way the display shows it.
uint32_t Expand(uint32_t pixel, uint32_t mask) {
    if (mask == 0) {
        return 0;
    }
    uint32_t shift = static_cast<uint32_t>(__builtin_ctz(mask));
    uint32_t max = mask >> shift;
    return static_cast<uint32_t>(((static_cast<uint64_t>(pixel & mask) >> shift) * 255 + max / 2) / max);
}

} // namespace

namespace {

// The bytes of a pixel of a picture read or drawn (RGB or RGBA bytes); 0 after recording the error of
// arguments the subset does not take.
int32_t PixelChannels(GLsizei width, GLsizei height, GLenum format, GLenum type) {
    if (GLW_InsideBeginEnd() || !GLW_Ctx.primary) {
        GLW_RecordError(GL_INVALID_OPERATION);
        return 0;
    }
    const int32_t channels = format == GL_RGB ? 3 : (format == GL_RGBA ? 4 : 0);
    if (channels == 0 || type != GL_UNSIGNED_BYTE) {
        GLW_RecordError(GL_INVALID_ENUM);
        return 0;
    }
    if (width < 0 || height < 0) {
        GLW_RecordError(GL_INVALID_VALUE);
        return 0;
    }
    return channels;
}

// The surface glReadBuffer chose: the presented frame unless the back buffer was asked for (a
// single-buffered context draws on the front). A clear still pending is done first.
IDirectDrawSurface* GLW_ReadSurface() {
    GLContext& c = GLW_Ctx;
    if (c.readBuffer != GL_BACK || !c.back) {
        return c.primary;
    }
    if (c.pendingClear) {
        GLW_DoClear();
    }
    return c.back;
}

} // namespace

// Reads the frame glReadBuffer chose (the presented one by default) with rows from the bottom up,
// packed without gaps: screenshots allocate exactly width x height x 3 bytes. Pixels outside the
// frame read as 0.
void GLAPIENTRY glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                             GLvoid* pixels) {
    const int32_t channels = PixelChannels(width, height, format, type);
    if (channels == 0) {
        return;
    }
    if (!pixels || width == 0 || height == 0) {
        return;
    }
    IDirectDrawSurface* surface = GLW_ReadSurface();
    DDSURFACEDESC d;
    d.dwSize = sizeof(DDSURFACEDESC);
    if (surface->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK) {
        GLW_RecordError(GL_INVALID_OPERATION);
        return;
    }
    const auto* base = static_cast<const uint8_t*>(d.lpSurface);
    const DDPIXELFORMAT& pf = d.ddpfPixelFormat;
    uint32_t bytes = pf.dwRGBBitCount / 8;
    auto* out = static_cast<uint8_t*>(pixels);
    int64_t fw = d.dwWidth, fh = d.dwHeight;
    for (int64_t row = 0; row < height; ++row) {
        int64_t gy = static_cast<int64_t>(y) + row;
        for (int64_t col = 0; col < width; ++col, out += channels) {
            int64_t gx = static_cast<int64_t>(x) + col;
            std::memset(out, 0, static_cast<size_t>(channels));
            if (gx < 0 || gy < 0 || gx >= fw || gy >= fh || bytes == 0 || bytes > 4) {
                if (channels == 4) {
                    out[3] = 255;
                }
                continue;
            }
            const uint8_t* p = base + (fh - 1 - gy) * d.lPitch + gx * bytes;
            uint32_t v = 0;
            std::memcpy(&v, p, bytes);
            out[0] = static_cast<uint8_t>(Expand(v, pf.dwRBitMask));
            out[1] = static_cast<uint8_t>(Expand(v, pf.dwGBitMask));
            out[2] = static_cast<uint8_t>(Expand(v, pf.dwBBitMask));
            if (channels == 4) {
                out[3] = 255;
            }
        }
    }
    surface->Unlock(nullptr);
}

void GLAPIENTRY glReadBuffer(GLenum mode) {
    if (GLW_InsideBeginEnd()) {
        GLW_RecordError(GL_INVALID_OPERATION);
        return;
    }
    if (mode != GL_FRONT && mode != GL_BACK) {
        GLW_RecordError(GL_INVALID_ENUM);
        return;
    }
    GLW_Ctx.readBuffer = mode;
}

// Only the read buffer is answered: the one value the game asks for, to put it back.
void GLAPIENTRY glGetIntegerv(GLenum pname, GLint* params) {
    if (GLW_InsideBeginEnd() || pname != GL_READ_BUFFER) {
        GLW_RecordError(GL_INVALID_OPERATION);
        return;
    }
    if (params) {
        *params = static_cast<GLint>(GLW_Ctx.readBuffer);
    }
}

namespace {

// A channel of 0 .. 255 scaled into the mask with rounding: the inverse of Expand.
uint32_t Pack(uint32_t value, uint32_t mask) {
    if (mask == 0) {
        return 0;
    }
    uint32_t shift = static_cast<uint32_t>(__builtin_ctz(mask));
    uint32_t max = mask >> shift;
    return ((value * max + 127) / 255) << shift;
}

} // namespace

// Copies a picture into the frame being drawn with its lower left corner at the window's (0, 0): the
// raster position never moves, since the subset has no glRasterPos. The pixels replace what is
// there, whatever the depth, blend, fog or texture state (a kept picture put back under a menu).
void GLAPIENTRY glDrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type,
                             const GLvoid* pixels) {
    GLContext& c = GLW_Ctx;
    const int32_t channels = PixelChannels(width, height, format, type);
    if (channels == 0) {
        return;
    }
    if (!pixels || width == 0 || height == 0 || !GLW_RestoreSurfaces()) {
        return;
    }
    if (c.pendingClear) {
        GLW_DoClear();
    }
    IDirectDrawSurface* surface = c.back ? c.back : c.primary;
    DDSURFACEDESC d;
    d.dwSize = sizeof(DDSURFACEDESC);
    if (surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) != DD_OK) {
        GLW_RecordError(GL_INVALID_OPERATION);
        return;
    }
    auto* base = static_cast<uint8_t*>(d.lpSurface);
    const DDPIXELFORMAT& pf = d.ddpfPixelFormat;
    const uint32_t bytes = pf.dwRGBBitCount / 8;
    const int64_t rows = std::min<int64_t>(height, d.dwHeight);
    const int64_t cols = std::min<int64_t>(width, d.dwWidth);
    // each channel's part of a pixel by table: a whole screen is drawn back every frame
    std::array<std::array<uint32_t, 256>, 3> part{};
    const std::array<uint32_t, 3> masks = {pf.dwRBitMask, pf.dwGBitMask, pf.dwBBitMask};
    for (size_t k = 0; k < 3; ++k) {
        for (uint32_t v = 0; v < 256; ++v) {
            part[k][v] = Pack(v, masks[k]);
        }
    }
    const auto* in = static_cast<const uint8_t*>(pixels);
    for (int64_t row = 0; row < rows && bytes >= 1 && bytes <= 4; ++row) {
        const uint8_t* p = in + row * width * channels;
        uint8_t* out = base + (static_cast<int64_t>(d.dwHeight) - 1 - row) * d.lPitch;
        for (int64_t col = 0; col < cols; ++col, p += channels, out += bytes) {
            const uint32_t v = part[0][p[0]] | part[1][p[1]] | part[2][p[2]];
            std::memcpy(out, &v, bytes);
        }
    }
    surface->Unlock(nullptr);
}
