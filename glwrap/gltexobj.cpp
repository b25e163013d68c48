// Texture objects, their parameters and the texture environment, and their Direct3D render states.
#include "glwrap/glcontext.h"

#include <cstring>

namespace {

// Zeroing the whole object is what makes it unbound, unlinked from the resident list and without
// surfaces. The old pointers are overwritten, not released, so an object in use must give up its
// surfaces first.
void SetDefaults(GLTexObj* t, uint32_t name) {
    std::memset(t, 0, sizeof(GLTexObj));
    t->name = name;
    t->wrapS = t->wrapT = GL_REPEAT;
    t->minFilter = GL_NEAREST_MIPMAP_LINEAR;
    t->magFilter = GL_LINEAR;
    t->baseFormat = t->internalFormat = GL_RGB;
}

// Returns nullptr when either the allocation or the name table insertion fails, and the half-made
// object is freed here. The new object has a bindCount of 0 until BindObject raises it.
GLTexObj* NewTexObj(uint32_t name) {
    auto* t = static_cast<GLTexObj*>(GLW_HeapAlloc(sizeof(GLTexObj)));
    if (!t) {
        return nullptr;
    }
    SetDefaults(t, name);
    if (name != 0 && !GLW_NameInsert(name, t)) {
        GLW_HeapFree(t);
        return nullptr;
    }
    return t;
}

// The object must no longer be bound. Its memory goes last, because releasing the surfaces still
// reads its list links, handle and byteSize.
void DestroyTexObj(GLTexObj* t) {
    GLW_NameRemove(t->name);
    GLW_ReleaseTexSurfaces(t);
    GLW_HeapFree(t);
}

// Name 0 gives nullptr, so the default texture is not reachable by name. That is why deletion
// skips it and glIsTexture answers GL_FALSE for it.
GLTexObj* Find(uint32_t name) {
    return name == 0 ? nullptr : static_cast<GLTexObj*>(GLW_NameFind(name));
}

bool CheckOutside() {
    if (GLW_InsideBeginEnd()) {
        GLW_RecordError(GL_INVALID_OPERATION);
        return false;
    }
    return true;
}

// Keeps bindCount in step with the binding: going from texture A to texture B takes A from 1 to 0
// and B from 0 to 1. The default texture is left out of the counting on both sides. Rebinding the
// current object returns early and sets no dirty bit.
void BindObject(GLTexObj* t) {
    GLContext& c = GLW_Ctx;
    if (t == c.boundTex) {
        return;
    }
    if (c.boundTex != &c.defaultTex) {
        --c.boundTex->bindCount;
    }
    if (t != &c.defaultTex) {
        ++t->bindCount;
    }
    c.boundTex = t;
    c.dirty |= GLW_DIRTY_TEXTURE;
}

struct ParamValue {
    GLenum value;
    DWORD cap;
};

// 0: accepted; otherwise the error to record.
GLenum CheckFilter(GLenum value, bool minification) {
    // The order matters: the first two entries are the filters legal for magnification, and the
    // loop bound below cuts the table off after them.
    static constexpr ParamValue kFilters[] = {
        {GL_NEAREST, D3DPTFILTERCAPS_NEAREST},
        {GL_LINEAR, D3DPTFILTERCAPS_LINEAR},
        {GL_NEAREST_MIPMAP_NEAREST, D3DPTFILTERCAPS_MIPNEAREST},
        {GL_LINEAR_MIPMAP_NEAREST, D3DPTFILTERCAPS_LINEARMIPNEAREST},
        {GL_NEAREST_MIPMAP_LINEAR, D3DPTFILTERCAPS_MIPLINEAR},
        {GL_LINEAR_MIPMAP_LINEAR, D3DPTFILTERCAPS_LINEARMIPLINEAR},
    };
    int n = minification ? 6 : 2;
    for (int i = 0; i < n; ++i) {
        if (kFilters[i].value == value) {
            return (GLW_Ctx.deviceDesc.dpcTriCaps.dwTextureFilterCaps & kFilters[i].cap) ? 0
                                                                                         : GL_INVALID_ENUM;
        }
    }
    // A value outside the allowed entries gives GL_INVALID_VALUE, while a known filter that the
    // device lacks gives GL_INVALID_ENUM. A mipmap filter asked for magnification therefore ends
    // here.
    return GL_INVALID_VALUE;
}

// Follows the same split as CheckFilter: a known mode without the device capability is
// GL_INVALID_ENUM, an unknown mode is GL_INVALID_VALUE.
GLenum CheckWrap(GLenum value) {
    DWORD caps = GLW_Ctx.deviceDesc.dpcTriCaps.dwTextureAddressCaps;
    if (value == GL_REPEAT) {
        return (caps & D3DPTADDRESSCAPS_WRAP) ? 0 : GL_INVALID_ENUM;
    }
    if (value == GL_CLAMP) {
        return (caps & D3DPTADDRESSCAPS_CLAMP) ? 0 : GL_INVALID_ENUM;
    }
    return GL_INVALID_VALUE;
}

DWORD D3DFilter(GLenum f) {
    switch (f) {
    case GL_LINEAR:
        return D3DFILTER_LINEAR;
    case GL_NEAREST_MIPMAP_NEAREST:
        return D3DFILTER_MIPNEAREST;
    case GL_LINEAR_MIPMAP_NEAREST:
        return D3DFILTER_LINEARMIPNEAREST;
    case GL_NEAREST_MIPMAP_LINEAR:
        return D3DFILTER_MIPLINEAR;
    case GL_LINEAR_MIPMAP_LINEAR:
        return D3DFILTER_LINEARMIPLINEAR;
    default:
        return D3DFILTER_NEAREST;
    }
}

// Any value but GL_CLAMP becomes wrap. CheckWrap has let through just the two modes, so the
// mapping loses nothing.
DWORD D3DAddress(GLenum w) {
    return w == GL_CLAMP ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP;
}

// Sets a state; on failure sets the fallback, which becomes the shadow.
void SetAndShadow(D3DRENDERSTATETYPE state, DWORD value, DWORD& shadow, DWORD fallback) {
    if (GLW_Ctx.device->SetRenderState(state, value) == D3D_OK) {
        shadow = value;
        return;
    }
    GLW_Ctx.device->SetRenderState(state, fallback);
    shadow = fallback;
}

// Sets a state when it differs from its shadow; on failure sets the fallback, which becomes the shadow.
void SetShadowed(D3DRENDERSTATETYPE state, DWORD value, DWORD& shadow, DWORD fallback) {
    // Skipping the call is right only while the shadow matches the device. Where another state may
    // have changed the device behind the shadow, SetAndShadow is used instead.
    if (value == shadow) {
        return;
    }
    if (GLW_Ctx.device->SetRenderState(state, value) == D3D_OK) {
        shadow = value;
        return;
    }
    GLW_Ctx.device->SetRenderState(state, fallback);
    shadow = fallback;
}

} // namespace

// Rebuilds the texture state from nothing. The default texture's surfaces must have been released
// before, as GLW_ReleaseAllTextures does, since SetDefaults wipes the pointers to them.
void GLW_ResetTextures() {
    GLContext& c = GLW_Ctx;
    SetDefaults(&c.defaultTex, 0);
    // BindObject skips the default texture, so binding and unbinding do not move this count.
    c.defaultTex.bindCount = 2;
    c.boundTex = &c.defaultTex;
    // The list runs between two sentinels that live in the context. An empty list is head linked
    // to tail, and thanks to the sentinels PushFront and Unlink need no null checks for
    // neighbours.
    c.lruHead.lruNext = &c.lruTail;
    c.lruTail.lruPrev = &c.lruHead;
    c.lruHead.lruPrev = c.lruTail.lruNext = nullptr;
    c.residentBytes = 0;
}

// Hands out n consecutive names, all or none, and creates their objects at once, so glIsTexture is
// true for them before the first bind. With n = 3 and a free run starting at 5 the result is 5, 6
// and 7; if 7 cannot be created, 5 and 6 are destroyed again.
void GLAPIENTRY glGenTextures(GLsizei n, GLuint* textures) {
    if (!CheckOutside()) {
        return;
    }
    if (n <= 0) {
        GLW_RecordError(GL_INVALID_VALUE);
        return;
    }
    // Cleared before anything can run out of memory, so those failures leave zeros in the caller's
    // array rather than names without objects.
    std::memset(textures, 0, sizeof(GLuint) * static_cast<size_t>(n));
    uint32_t first = GLW_NameFreeRun(static_cast<uint32_t>(n));
    if (first == 0) {
        GLW_RecordError(GL_OUT_OF_MEMORY);
        return;
    }
    for (GLsizei i = 0; i < n; ++i) {
        if (!NewTexObj(first + static_cast<uint32_t>(i))) {
            for (GLsizei k = 0; k < i; ++k) {
                DestroyTexObj(Find(first + static_cast<uint32_t>(k)));
            }
            GLW_NameRemove(first + static_cast<uint32_t>(i));
            GLW_RecordError(GL_OUT_OF_MEMORY);
            return;
        }
    }
    // The names are written in a loop of their own, after the last object exists, because the
    // rollback above does not touch the output array.
    for (GLsizei i = 0; i < n; ++i) {
        textures[i] = first + static_cast<uint32_t>(i);
    }
}

// Binding a name that has no object creates one on the spot, so names need not come from
// glGenTextures.
void GLAPIENTRY glBindTexture(GLenum target, GLuint texture) {
    GLContext& c = GLW_Ctx;
    if (!CheckOutside()) {
        return;
    }
    if (target != GL_TEXTURE_2D) {
        GLW_RecordError(GL_INVALID_ENUM);
        return;
    }
    GLTexObj* t = texture == 0 ? &c.defaultTex : Find(texture);
    if (!t) {
        t = NewTexObj(texture);
        if (!t) {
            GLW_NameRemove(texture);
            BindObject(&c.defaultTex);
            // BindObject returns without marking anything when the default texture was bound
            // already, so the bit is set here as well.
            c.dirty |= GLW_DIRTY_TEXTURE;
            GLW_RecordError(GL_OUT_OF_MEMORY);
            return;
        }
    }
    BindObject(t);
}

// Name 0 and unknown names are passed over without an error. A name given twice is found the first
// time and skipped the second, because DestroyTexObj has taken it out of the table.
void GLAPIENTRY glDeleteTextures(GLsizei n, const GLuint* textures) {
    GLContext& c = GLW_Ctx;
    if (!CheckOutside()) {
        return;
    }
    for (GLsizei i = 0; i < n; ++i) {
        GLTexObj* t = Find(textures[i]);
        if (!t) {
            continue;
        }
        // Must come before the count test: switching to the default texture drops this object's
        // bindCount to 0, which lets it be destroyed and keeps boundTex from pointing at freed
        // memory.
        if (t == c.boundTex) {
            BindObject(&c.defaultTex);
        }
        if (t->bindCount <= 0) {
            DestroyTexObj(t);
        }
    }
}

GLboolean GLAPIENTRY glIsTexture(GLuint texture) {
    if (!CheckOutside()) {
        return GL_FALSE;
    }
    return Find(texture) ? GL_TRUE : GL_FALSE;
}

void GLAPIENTRY glPrioritizeTextures(GLsizei n, const GLuint* textures, const GLclampf* priorities) {
    if (!CheckOutside()) {
        return;
    }
    if (n <= 0) {
        GLW_RecordError(GL_INVALID_VALUE);
        return;
    }
    for (GLsizei i = 0; i < n; ++i) {
        if (GLTexObj* t = Find(textures[i])) {
            // The priority is stored for GetTexParameter to return. Eviction goes by the order of
            // the resident list and does not read it.
            t->priority = GLW_Clamp01(priorities[i]);
        }
    }
}

// A texture counts as resident when it has a Direct3D handle. An unknown name, 0 included, ends
// the loop with an error: entries before it have been written by then, those after it have not.
GLboolean GLAPIENTRY glAreTexturesResident(GLsizei n, const GLuint* textures, GLboolean* residences) {
    if (!CheckOutside()) {
        return GL_FALSE;
    }
    if (n <= 0) {
        GLW_RecordError(GL_INVALID_VALUE);
        return GL_FALSE;
    }
    GLboolean all = GL_TRUE;
    for (GLsizei i = 0; i < n; ++i) {
        GLTexObj* t = Find(textures[i]);
        if (!t) {
            GLW_RecordError(GL_INVALID_VALUE);
            return GL_FALSE;
        }
        residences[i] = t->handle != 0 ? GL_TRUE : GL_FALSE;
        if (!residences[i]) {
            all = GL_FALSE;
        }
    }
    return all;
}

// ---- environment ----

void GLAPIENTRY glTexEnvfv(GLenum target, GLenum pname, const GLfloat* params) {
    GLContext& c = GLW_Ctx;
    if (!CheckOutside()) {
        return;
    }
    if (target != GL_TEXTURE_ENV || pname != GL_TEXTURE_ENV_MODE) {
        GLW_RecordError(GL_INVALID_ENUM);
        return;
    }
    GLenum mode = GLW_FloatEnum(params[0]);
    DWORD caps = c.deviceDesc.dpcTriCaps.dwTextureBlendCaps;
    // Stays 0 for an unknown mode, which makes the test below fail and report GL_INVALID_ENUM
    // without a case of its own.
    DWORD need = 0;
    switch (mode) {
    case GL_REPLACE:
        need = D3DPTBLENDCAPS_DECAL | D3DPTBLENDCAPS_MODULATE;
        break;
    case GL_MODULATE:
        need = D3DPTBLENDCAPS_MODULATE | D3DPTBLENDCAPS_MODULATEALPHA;
        break;
    case GL_DECAL:
        need = D3DPTBLENDCAPS_DECAL | D3DPTBLENDCAPS_DECALALPHA;
        break;
    default:
        break;
    }
    // One of the needed bits is enough. GL_REPLACE, for instance, passes on a device that offers
    // modulate but not decal.
    if (!(caps & need)) {
        GLW_RecordError(GL_INVALID_ENUM);
        return;
    }
    // The mode is just recorded. The Direct3D blend also depends on the base format of the bound
    // texture, so GLW_ApplyTexEnv works it out later.
    c.texEnvMode = mode;
    c.dirty |= GLW_DIRTY_TEXENV;
}

void GLAPIENTRY glTexEnvf(GLenum target, GLenum pname, GLfloat param) {
    glTexEnvfv(target, pname, &param);
}

void GLAPIENTRY glTexEnvi(GLenum target, GLenum pname, GLint param) {
    // A float holds integers up to 2^24 exactly, so enum values of this size survive the trip and
    // the float version can do the checking for both.
    GLfloat f = static_cast<GLfloat>(param);
    glTexEnvfv(target, pname, &f);
}

void GLAPIENTRY glTexEnviv(GLenum target, GLenum pname, const GLint* params) {
    glTexEnvi(target, pname, params[0]);
}

void GLAPIENTRY glGetTexEnviv(GLenum target, GLenum pname, GLint* params) {
    if (target != GL_TEXTURE_ENV || pname != GL_TEXTURE_ENV_MODE) {
        GLW_RecordError(GL_INVALID_ENUM);
        return;
    }
    params[0] = static_cast<GLint>(GLW_Ctx.texEnvMode);
}

void GLAPIENTRY glGetTexEnvfv(GLenum target, GLenum pname, GLfloat* params) {
    if (target != GL_TEXTURE_ENV || pname != GL_TEXTURE_ENV_MODE) {
        GLW_RecordError(GL_INVALID_ENUM);
        return;
    }
    params[0] = static_cast<GLfloat>(GLW_Ctx.texEnvMode);
}

// Combines the environment mode with the bound texture's base format, so the result can change
// when either does. With texturing off, the device state and its shadow stay as they are.
void GLW_ApplyTexEnv() {
    GLContext& c = GLW_Ctx;
    if (!c.texturing) {
        return;
    }
    GLenum base = c.boundTex->baseFormat;
    DWORD blend = D3DTBLEND_MODULATE;
    switch (c.texEnvMode) {
    case GL_REPLACE:
        // An alpha texture is stored with white colour. Modulating by white keeps the incoming
        // colour while alpha comes from the texture; a decal would paint the surface white.
        blend = base == GL_ALPHA ? D3DTBLEND_MODULATE : D3DTBLEND_DECAL;
        break;
    case GL_MODULATE:
        // RGB and luminance textures carry no alpha of their own, so plain modulate does; the
        // other bases need the texture's alpha multiplied in.
        blend = (base == GL_RGB || base == GL_LUMINANCE) ? D3DTBLEND_MODULATE : D3DTBLEND_MODULATEALPHA;
        break;
    case GL_DECAL:
        // Decal is defined for RGB and RGBA alone. For other bases the error is recorded at this
        // point and the previous blend stays on the device.
        if (base != GL_RGB && base != GL_RGBA) {
            GLW_RecordError(GL_INVALID_OPERATION);
            return;
        }
        blend = base == GL_RGB ? D3DTBLEND_DECAL : D3DTBLEND_DECALALPHA;
        break;
    default:
        break;
    }
    SetShadowed(D3DRENDERSTATE_TEXTUREMAPBLEND, blend, c.d3dTexBlend, D3DTBLEND_MODULATE);
}

// ---- parameters ----

void GLAPIENTRY glTexParameterfv(GLenum target, GLenum pname, const GLfloat* params) {
    GLContext& c = GLW_Ctx;
    if (!CheckOutside()) {
        return;
    }
    if (target != GL_TEXTURE_2D) {
        GLW_RecordError(GL_INVALID_ENUM);
        return;
    }
    GLenum value = GLW_FloatEnum(params[0]);
    GLTexObj* t = c.boundTex;
    GLenum error = 0;
    switch (pname) {
    case GL_TEXTURE_MAG_FILTER:
        // The value is checked before it is stored, so a refused one leaves both the object and
        // the dirty bits as they were. The same holds for the other parameters below.
        if ((error = CheckFilter(value, false)) == 0) {
            t->magFilter = value;
            c.dirty |= GLW_DIRTY_TEXMAG;
        }
        break;
    case GL_TEXTURE_MIN_FILTER:
        if ((error = CheckFilter(value, true)) == 0) {
            t->minFilter = value;
            c.dirty |= GLW_DIRTY_TEXMIN;
        }
        break;
    case GL_TEXTURE_WRAP_S:
    case GL_TEXTURE_WRAP_T:
        // Both axes share one dirty bit, because GLW_ApplyTexParams has to choose their Direct3D
        // states together.
        if ((error = CheckWrap(value)) == 0) {
            (pname == GL_TEXTURE_WRAP_S ? t->wrapS : t->wrapT) = value;
            c.dirty |= GLW_DIRTY_TEXADDR;
        }
        break;
    default:
        error = GL_INVALID_ENUM;
    }
    if (error) {
        GLW_RecordError(error);
    }
}

void GLAPIENTRY glTexParameterf(GLenum target, GLenum pname, GLfloat param) {
    glTexParameterfv(target, pname, &param);
}

void GLAPIENTRY glTexParameteri(GLenum target, GLenum pname, GLint param) {
    GLfloat f = static_cast<GLfloat>(param);
    glTexParameterfv(target, pname, &f);
}

void GLAPIENTRY glTexParameteriv(GLenum target, GLenum pname, const GLint* params) {
    glTexParameteri(target, pname, params[0]);
}

namespace {

// Serves the float and the integer query. On failure it records the error and leaves *out
// unwritten, so the caller's buffer keeps its contents.
bool GetTexParameter(GLenum target, GLenum pname, GLfloat* out) {
    const GLTexObj* t = GLW_Ctx.boundTex;
    if (target != GL_TEXTURE_2D) {
        GLW_RecordError(GL_INVALID_ENUM);
        return false;
    }
    switch (pname) {
    case GL_TEXTURE_MAG_FILTER:
        *out = static_cast<GLfloat>(t->magFilter);
        return true;
    case GL_TEXTURE_MIN_FILTER:
        *out = static_cast<GLfloat>(t->minFilter);
        return true;
    case GL_TEXTURE_WRAP_S:
        *out = static_cast<GLfloat>(t->wrapS);
        return true;
    case GL_TEXTURE_WRAP_T:
        *out = static_cast<GLfloat>(t->wrapT);
        return true;
    case GL_TEXTURE_PRIORITY:
        *out = t->priority;
        return true;
    case GL_TEXTURE_RESIDENT:
        *out = t->handle != 0 ? 1.0f : 0.0f;
        return true;
    default:
        GLW_RecordError(GL_INVALID_ENUM);
        return false;
    }
}

bool GetTexLevelParameter(GLenum target, GLint level, GLenum pname, GLint* out) {
    const GLTexObj* t = GLW_Ctx.boundTex;
    if (target != GL_TEXTURE_2D) {
        GLW_RecordError(GL_INVALID_ENUM);
        return false;
    }
    // Uploads are accepted for level 0 alone, so there is no other level to describe.
    if (level != 0) {
        GLW_RecordError(GL_INVALID_VALUE);
        return false;
    }
    switch (pname) {
    // Width and height are those of the surface, not of the image handed in: a 100 by 60 upload on
    // a device without size limits reads back as 128 by 64.
    case GL_TEXTURE_WIDTH:
        *out = t->surfaceWidth;
        return true;
    case GL_TEXTURE_HEIGHT:
        *out = t->surfaceHeight;
        return true;
    case GL_TEXTURE_COMPONENTS:
        *out = static_cast<GLint>(t->baseFormat);
        return true;
    case GL_TEXTURE_BORDER:
        *out = 0;
        return true;
    // A fixed answer for every component, not taken from the bits of the chosen format.
    case GL_TEXTURE_RED_SIZE:
    case GL_TEXTURE_GREEN_SIZE:
    case GL_TEXTURE_BLUE_SIZE:
    case GL_TEXTURE_ALPHA_SIZE:
    case GL_TEXTURE_LUMINANCE_SIZE:
    case GL_TEXTURE_INTENSITY_SIZE:
        *out = 8;
        return true;
    default:
        GLW_RecordError(GL_INVALID_ENUM);
        return false;
    }
}

} // namespace

void GLAPIENTRY glGetTexParameterfv(GLenum target, GLenum pname, GLfloat* params) {
    GetTexParameter(target, pname, params);
}

void GLAPIENTRY glGetTexParameteriv(GLenum target, GLenum pname, GLint* params) {
    GLfloat f = 0.0f;
    if (GetTexParameter(target, pname, &f)) {
        params[0] = static_cast<GLint>(f);
    }
}

void GLAPIENTRY glGetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint* params) {
    GetTexLevelParameter(target, level, pname, params);
}

void GLAPIENTRY glGetTexLevelParameterfv(GLenum target, GLint level, GLenum pname, GLfloat* params) {
    GLint v = 0;
    if (GetTexLevelParameter(target, level, pname, &v)) {
        params[0] = static_cast<GLfloat>(v);
    }
}

// Brings the device in line with the bound texture. The dirty bits are read but not cleared here,
// and the handle part at the end runs whatever they say.
void GLW_ApplyTexParams() {
    GLContext& c = GLW_Ctx;
    const GLTexObj* t = c.boundTex;
    if (c.dirty & GLW_DIRTY_TEXMIN) {
        SetShadowed(D3DRENDERSTATE_TEXTUREMIN, D3DFilter(t->minFilter), c.d3dTexMin, D3DFILTER_NEAREST);
    }
    if (c.dirty & GLW_DIRTY_TEXMAG) {
        SetShadowed(D3DRENDERSTATE_TEXTUREMAG, D3DFilter(t->magFilter), c.d3dTexMag, D3DFILTER_NEAREST);
    }
    if (c.dirty & GLW_DIRTY_TEXADDR) {
        DWORD u = D3DAddress(t->wrapS), v = D3DAddress(t->wrapT);
        // With equal modes the three states agree, so their order does not matter and the shadows
        // can be relied on to skip calls.
        if (u == v) {
            SetShadowed(D3DRENDERSTATE_TEXTUREADDRESSU, u, c.d3dAddressU, u);
            SetShadowed(D3DRENDERSTATE_TEXTUREADDRESSV, v, c.d3dAddressV, v);
            SetShadowed(D3DRENDERSTATE_TEXTUREADDRESS, u, c.d3dAddress, u);
        } else {
            // Setting the whole address state sets U and V with it, whatever their shadows say: all
            // three are set in turn.
            SetAndShadow(D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_WRAP, c.d3dAddress, D3DTADDRESS_WRAP);
            // The call above has just set U and V to wrap on the device while their shadows still
            // hold the old modes. If U was clamp and stays clamp, SetShadowed would see no
            // difference and leave the device on wrap.
            SetAndShadow(D3DRENDERSTATE_TEXTUREADDRESSU, u, c.d3dAddressU, u);
            SetAndShadow(D3DRENDERSTATE_TEXTUREADDRESSV, v, c.d3dAddressV, v);
        }
    }
    if (c.texturing) {
        GLTexObj* bound = c.boundTex;
        // Run before the comparison below, because making room can evict the texture now set on
        // the device and reset d3dTexHandle. When the texture cannot be made resident, handle 0 is
        // used and drawing goes on untextured.
        D3DTEXTUREHANDLE h = GLW_MakeResident(bound) ? bound->handle : 0;
        if (h != c.d3dTexHandle) {
            bool ok = c.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, h) == D3D_OK;
            // After a failure the shadow becomes 0, so the next pass sees a difference and tries
            // the handle again.
            c.d3dTexHandle = ok ? h : 0;
        }
    } else if (c.d3dTexHandle != 0) {
        c.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, 0);
        c.d3dTexHandle = 0;
    }
}
