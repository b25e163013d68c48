// Render state: enable switches, blending, alpha and depth test, fog, faces, shading, dithering, and
// their mapping onto Direct3D render states at the flush.
#include "glwrap/glcontext.h"

#include <array>
#include <cstring>

namespace {

// The triangle capabilities stand for the whole device: every support check on alpha, blend, depth
// and fog in SetCap and the function setters reads them.
const D3DPRIMCAPS& Caps() {
    return GLW_Ctx.deviceDesc.dpcTriCaps;
}

// Guard for calls that are illegal between glBegin and glEnd. It records the error itself, so a
// caller just returns on false.
bool CheckOutside() {
    if (GLW_InsideBeginEnd()) {
        GLW_RecordError(GL_INVALID_OPERATION);
        return false;
    }
    return true;
}

// GL_NEVER .. GL_ALWAYS map to D3DCMP_NEVER .. D3DCMP_ALWAYS; 0 for anything else.
DWORD CompareFunc(GLenum f) {
    // Works because both lists run in the same order: GL_LEQUAL is 3 past GL_NEVER and becomes 4,
    // D3DCMP_LESSEQUAL. D3DCMP_NEVER is 1, which leaves 0 free to mean invalid.
    return (f >= GL_NEVER && f <= GL_ALWAYS) ? (f - GL_NEVER + D3DCMP_NEVER) : 0;
}

// One GL blend factor with the capability bit that the device must report for each side and the
// Direct3D value to send.
struct BlendFactor {
    GLenum gl;
    DWORD srcCap, dstCap; // 0: not allowed on that side
    D3DBLEND d3d;
};
// Source colour factors have no source bit, while destination colour and saturate have no
// destination bit. glBlendFunc turns such a 0 into the same error as an unknown factor. The array
// size must follow the number of rows.
constexpr std::array<BlendFactor, 11> kBlend = {{
    {GL_ZERO, D3DPBLENDCAPS_ZERO, D3DPBLENDCAPS_ZERO, D3DBLEND_ZERO},
    {GL_ONE, D3DPBLENDCAPS_ONE, D3DPBLENDCAPS_ONE, D3DBLEND_ONE},
    {GL_SRC_COLOR, 0, D3DPBLENDCAPS_SRCCOLOR, D3DBLEND_SRCCOLOR},
    {GL_ONE_MINUS_SRC_COLOR, 0, D3DPBLENDCAPS_INVSRCCOLOR, D3DBLEND_INVSRCCOLOR},
    {GL_SRC_ALPHA, D3DPBLENDCAPS_SRCALPHA, D3DPBLENDCAPS_SRCALPHA, D3DBLEND_SRCALPHA},
    {GL_ONE_MINUS_SRC_ALPHA, D3DPBLENDCAPS_INVSRCALPHA, D3DPBLENDCAPS_INVSRCALPHA, D3DBLEND_INVSRCALPHA},
    {GL_DST_ALPHA, D3DPBLENDCAPS_DESTALPHA, D3DPBLENDCAPS_DESTALPHA, D3DBLEND_DESTALPHA},
    {GL_ONE_MINUS_DST_ALPHA, D3DPBLENDCAPS_INVDESTALPHA, D3DPBLENDCAPS_INVDESTALPHA, D3DBLEND_INVDESTALPHA},
    {GL_DST_COLOR, D3DPBLENDCAPS_DESTCOLOR, 0, D3DBLEND_DESTCOLOR},
    {GL_ONE_MINUS_DST_COLOR, D3DPBLENDCAPS_INVDESTCOLOR, 0, D3DBLEND_INVDESTCOLOR},
    {GL_SRC_ALPHA_SATURATE, D3DPBLENDCAPS_SRCALPHASAT, 0, D3DBLEND_SRCALPHASAT},
}};

// Returns null for an unknown factor, which the callers test before using the row.
const BlendFactor* FindBlend(GLenum f) {
    for (const BlendFactor& b : kBlend) {
        if (b.gl == f) {
            return &b;
        }
    }
    return nullptr;
}

// Caps the subset knows but cannot do: disabling them is accepted, enabling is an error.
bool KnownUnsupported(GLenum cap) {
    switch (cap) {
    case GL_POINT_SMOOTH:
    case GL_LINE_SMOOTH:
    case GL_LINE_STIPPLE:
    case GL_POLYGON_SMOOTH:
    case GL_POLYGON_STIPPLE:
    case GL_LIGHTING:
    case GL_COLOR_MATERIAL:
    case GL_STENCIL_TEST:
    case GL_NORMALIZE:
    case GL_INDEX_LOGIC_OP:
    case GL_COLOR_LOGIC_OP:
    case GL_SCISSOR_TEST:
    case GL_TEXTURE_GEN_S:
    case GL_TEXTURE_GEN_T:
    case GL_TEXTURE_GEN_R:
    case GL_TEXTURE_GEN_Q:
    case GL_AUTO_NORMAL:
    case GL_TEXTURE_1D:
    case GL_POLYGON_OFFSET_POINT:
    case GL_POLYGON_OFFSET_LINE:
    case GL_POLYGON_OFFSET_FILL:
        return true;
    default:
        break;
    }
    // These ranges rely on GL numbering the names of each group in sequence: evaluators, clip
    // planes, lights and vertex arrays.
    return (cap >= GL_MAP1_COLOR_4 && cap <= GL_MAP1_VERTEX_4) ||
           (cap >= GL_MAP2_COLOR_4 && cap <= GL_MAP2_VERTEX_4) ||
           (cap >= GL_CLIP_PLANE0 && cap <= GL_CLIP_PLANE5) || (cap >= GL_LIGHT0 && cap <= GL_LIGHT7) ||
           (cap >= GL_VERTEX_ARRAY && cap <= GL_EDGE_FLAG_ARRAY);
}

// Stores a switch; true when it changed.
bool Store(uint8_t& flag, bool on) {
    // Compares truth values, so any nonzero flag counts as on. The caller marks state dirty on
    // true, which spares Direct3D a repeat of the same value.
    if ((flag != 0) == on) {
        return false;
    }
    flag = on ? 1 : 0;
    return true;
}

// Common path of glEnable and glDisable. It records the wish and a dirty bit; the GLW_Apply
// functions do the device calls. If the device lacks a feature, the switch is still stored as on
// but an Unsupported flag is raised, which keeps the feature off on the device and makes
// glIsEnabled answer false.
void SetCap(GLenum cap, bool on) {
    GLContext& c = GLW_Ctx;
    const D3DPRIMCAPS& caps = Caps();
    switch (cap) {
    case GL_CULL_FACE:
        c.cull = on;
        c.dirty |= GLW_DIRTY_CULL;
        return;
    case GL_FOG:
        // An unchanged switch leaves early, so repeated enables of an unsupported feature record
        // the error once, until it is disabled and enabled again.
        if ((c.fog != 0) == on) {
            return;
        }
        if (on && !(caps.dwRasterCaps & (D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE))) {
            GLW_RecordError(GL_INVALID_OPERATION);
            c.fogUnsupported = 1;
        }
        if (on) {
            // Table fog is preferred when the device has it; otherwise fog is worked out per
            // vertex by GLW_ComputeVertexFog, which needs the scale refreshed on the next line.
            c.vertexFog = (caps.dwRasterCaps & D3DPRASTERCAPS_FOGTABLE) ? 0 : 1;
            GLW_RecomputeFogScale();
        } else {
            c.fogUnsupported = 0;
        }
        c.fog = on;
        c.dirty |= GLW_DIRTY_FOG;
        return;
    case GL_DEPTH_TEST:
        if ((c.depthTest != 0) == on) {
            return;
        }
        // Depth testing needs both an attached z-buffer and at least one compare function on the
        // device.
        if (on && (!c.zbuffer || caps.dwZCmpCaps == 0)) {
            GLW_RecordError(GL_INVALID_OPERATION);
            c.depthUnsupported = 1;
        } else if (!on) {
            c.depthUnsupported = 0;
        }
        c.depthTest = on;
        c.dirty |= GLW_DIRTY_DEPTH;
        return;
    case GL_ALPHA_TEST:
        if ((c.alphaTest != 0) == on) {
            return;
        }
        if (on && caps.dwAlphaCmpCaps == 0) {
            GLW_RecordError(GL_INVALID_OPERATION);
            c.alphaUnsupported = 1;
        } else if (!on) {
            c.alphaUnsupported = 0;
        }
        c.alphaTest = on;
        c.dirty |= GLW_DIRTY_ALPHA;
        return;
    case GL_BLEND:
        if ((c.blend != 0) == on) {
            return;
        }
        if (on && (caps.dwSrcBlendCaps == 0 || caps.dwDestBlendCaps == 0)) {
            GLW_RecordError(GL_INVALID_OPERATION);
            c.blendUnsupported = 1;
        } else if (!on) {
            c.blendUnsupported = 0;
        }
        c.blend = on;
        c.dirty |= GLW_DIRTY_BLEND;
        return;
    case GL_DITHER:
        c.dither = on;
        c.dirty |= GLW_DIRTY_DITHER;
        return;
    case GL_TEXTURE_2D:
        c.texturing = on;
        c.dirty |= GLW_DIRTY_TEXTURE;
        return;
    default:
        // Disabling something known but unsupported passes silently, since it is off anyway.
        // Enabling it, or naming an unknown switch, is an error.
        if (!KnownUnsupported(cap) || on) {
            GLW_RecordError(GL_INVALID_ENUM);
        }
    }
}

// The blend, alpha and depth rule for a function or factor: false when not stored at all.
bool CheckValue(DWORD mapped, DWORD capBit, DWORD capWord, uint8_t& unsupported) {
    if (mapped == 0) {
        GLW_RecordError(GL_INVALID_ENUM);
        return false;
    }
    // The name is valid GL but the device cannot do it: the error is recorded and the feature
    // flagged, yet true is returned so that the caller still stores the value. The flag is raised
    // here and never lowered; clearing it is up to the caller.
    if (!(capWord & capBit)) {
        GLW_RecordError(GL_INVALID_ENUM);
        unsupported = 1;
    }
    return true;
}

GLfloat Clamp01(GLfloat v) {
    return GLW_Clamp01(v);
}

// The raw bits of a float. Direct3D takes float render states as a DWORD holding these bits, and
// the fog code also uses them for comparing and for packing.
uint32_t FloatBits(GLfloat f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

} // namespace

void GLAPIENTRY glEnable(GLenum cap) {
    if (CheckOutside()) {
        SetCap(cap, true);
    }
}

void GLAPIENTRY glDisable(GLenum cap) {
    if (CheckOutside()) {
        SetCap(cap, false);
    }
}

GLboolean GLAPIENTRY glIsEnabled(GLenum cap) {
    const GLContext& c = GLW_Ctx;
    // The four features with an Unsupported flag report what is really in effect: blending that
    // was enabled on a device without it answers GL_FALSE.
    auto answer = [](bool b) { return b ? GL_TRUE : GL_FALSE; };
    switch (cap) {
    case GL_ALPHA_TEST:
        return answer(c.alphaTest && !c.alphaUnsupported);
    case GL_BLEND:
        return answer(c.blend && !c.blendUnsupported);
    case GL_DEPTH_TEST:
        return answer(c.depthTest && !c.depthUnsupported);
    case GL_FOG:
        return answer(c.fog && !c.fogUnsupported);
    case GL_CULL_FACE:
        return answer(c.cull);
    case GL_TEXTURE_2D:
        return answer(c.texturing);
    case GL_DITHER:
        return answer(c.dither);
    default:
        if (!KnownUnsupported(cap)) {
            GLW_RecordError(GL_INVALID_ENUM);
        }
        return GL_FALSE;
    }
}

void GLAPIENTRY glBlendFunc(GLenum sfactor, GLenum dfactor) {
    GLContext& c = GLW_Ctx;
    if (!CheckOutside()) {
        return;
    }
    // Cleared first because new factors get a fresh verdict; CheckValue raises it again if the
    // device lacks either one.
    c.blendUnsupported = 0;
    const BlendFactor* s = FindBlend(sfactor);
    // A factor not allowed as a source has srcCap 0 and is mapped to 0, so GL_SRC_COLOR fails here
    // just as an unknown name does.
    if (!CheckValue(s && s->srcCap ? static_cast<DWORD>(s->d3d) : 0u, s ? s->srcCap : 0,
                    Caps().dwSrcBlendCaps, c.blendUnsupported)) {
        return;
    }
    bool changed = c.blendSrc != sfactor;
    c.blendSrc = sfactor;
    const BlendFactor* d = FindBlend(dfactor);
    if (CheckValue(d && d->dstCap ? static_cast<DWORD>(d->d3d) : 0u, d ? d->dstCap : 0,
                   Caps().dwDestBlendCaps, c.blendUnsupported)) {
        changed = changed || c.blendDst != dfactor;
        c.blendDst = dfactor;
    }
    if (changed) {
        c.dirty |= GLW_DIRTY_BLEND;
    }
}

void GLAPIENTRY glAlphaFunc(GLenum func, GLclampf ref) {
    GLContext& c = GLW_Ctx;
    if (!CheckOutside()) {
        return;
    }
    c.alphaUnsupported = 0;
    DWORD mapped = CompareFunc(func);
    // The compare capability bits follow the order of the functions, one bit each: GL_GREATER maps
    // to 5 and tests bit 1 << 4. The test on mapped avoids a shift by -1 for an invalid function.
    if (!CheckValue(mapped, mapped ? 1u << (mapped - 1) : 0, Caps().dwAlphaCmpCaps, c.alphaUnsupported)) {
        return;
    }
    // Kept as a whole number from 0 to 255, cut rather than rounded: 0.5 becomes 127. Comparing
    // the stored number means that references which fall on the same step do not dirty the state.
    auto r = static_cast<int32_t>(Clamp01(ref) * 255.0f);
    if (c.alphaFunc != func || c.alphaRef != r) {
        c.dirty |= GLW_DIRTY_ALPHA;
    }
    c.alphaFunc = func;
    c.alphaRef = r;
}

void GLAPIENTRY glDepthFunc(GLenum func) {
    GLContext& c = GLW_Ctx;
    if (!CheckOutside()) {
        return;
    }
    // Without a usable z-buffer the call reports an error and raises the flag but carries on, so
    // that a valid function name can still be remembered.
    if (!c.zbuffer || Caps().dwZCmpCaps == 0) {
        GLW_RecordError(GL_INVALID_OPERATION);
        c.depthUnsupported = 1;
    }
    DWORD mapped = CompareFunc(func);
    if (!CheckValue(mapped, mapped ? 1u << (mapped - 1) : 0, Caps().dwZCmpCaps, c.depthUnsupported)) {
        return;
    }
    if (c.depthFunc != func) {
        c.dirty |= GLW_DIRTY_DEPTH;
    }
    c.depthFunc = func;
}

void GLAPIENTRY glDepthMask(GLboolean flag) {
    GLContext& c = GLW_Ctx;
    if (!CheckOutside()) {
        return;
    }
    if (!c.zbuffer) {
        GLW_RecordError(GL_INVALID_OPERATION);
    }
    // The mask is remembered even while the depth test is off; GLW_ApplyDepth sends it once the
    // test is in effect.
    if (Store(c.depthWrite, flag != GL_FALSE)) {
        c.dirty |= GLW_DIRTY_DEPTH;
    }
}

void GLW_RecomputeFogScale() {
    GLContext& c = GLW_Ctx;
    // The factor that turns a distance into a fog value: start 0 and end 100 give 0.01. Equal ends
    // would divide by zero, so a large factor makes a near step instead: with both at 10, z = 9.9
    // gives about 10000, clamped to clear, and anything beyond 10 goes negative, which is full
    // fog.
    c.fogScale = c.fogEnd == c.fogStart ? 100000.0f : 1.0f / (c.fogEnd - c.fogStart);
}

// All glFog variants end here. Start, end and colour are stored and marked dirty for GLW_ApplyFog;
// a negative start or end is refused and leaves the old value.
void GLAPIENTRY glFogfv(GLenum pname, const GLfloat* params) {
    GLContext& c = GLW_Ctx;
    switch (pname) {
    case GL_FOG_START:
    case GL_FOG_END:
        if (params[0] < 0.0f) {
            GLW_RecordError(GL_INVALID_VALUE);
            return;
        }
        (pname == GL_FOG_START ? c.fogStart : c.fogEnd) = params[0];
        // The vertex-fog scale follows start and end at once; keeping the one from the last enable
        // would fog every later range with the old one.
        GLW_RecomputeFogScale();
        c.dirty |= GLW_DIRTY_FOG;
        return;
    case GL_FOG_MODE:
        // Linear is the one fog mode accepted, so there is nothing to store: any other mode is an
        // error and GL_LINEAR passes without effect.
        if (GLW_FloatEnum(params[0]) != GL_LINEAR) {
            GLW_RecordError(GL_INVALID_ENUM);
        }
        return;
    case GL_FOG_COLOR:
        for (int i = 0; i < 4; ++i) {
            c.fogColor[i] = Clamp01(params[i]);
        }
        c.dirty |= GLW_DIRTY_FOG;
        return;
    default:
        GLW_RecordError(GL_INVALID_ENUM);
    }
}

void GLAPIENTRY glFogf(GLenum pname, GLfloat param) {
    glFogfv(pname, &param);
}

void GLAPIENTRY glFogi(GLenum pname, GLint param) {
    GLfloat f = static_cast<GLfloat>(param);
    glFogfv(pname, &f);
}

void GLAPIENTRY glFogiv(GLenum pname, const GLint* params) {
    // For everything but the colour a single integer is read, since the caller may have passed
    // just one.
    GLfloat f[4] = {static_cast<GLfloat>(params[0]), 0, 0, 0};
    if (pname == GL_FOG_COLOR) {
        for (int i = 0; i < 4; ++i) {
            // Maps the full integer range to about -1 to 1, as GL does for integer colours:
            // 2147483647 gives just under 1 and 0 almost 0. The sum runs in double, so doubling
            // cannot overflow. Negative results are clamped to 0 in glFogfv.
            f[i] = static_cast<GLfloat>((2.0 * params[i] + 1.0) * (1.0 / 4294967296.0));
        }
    }
    glFogfv(pname, f);
}

void GLAPIENTRY glCullFace(GLenum mode) {
    // GL_FRONT_AND_BACK is refused too, because GLW_ApplyCull can express one culled side at a
    // time.
    if (mode != GL_FRONT && mode != GL_BACK) {
        GLW_RecordError(GL_INVALID_ENUM);
        return;
    }
    if (!CheckOutside()) {
        return;
    }
    GLW_Ctx.cullFace = mode;
    GLW_Ctx.dirty |= GLW_DIRTY_CULL;
}

void GLAPIENTRY glFrontFace(GLenum mode) {
    if (!CheckOutside()) {
        return;
    }
    if (mode != GL_CW && mode != GL_CCW) {
        GLW_RecordError(GL_INVALID_ENUM);
        return;
    }
    GLW_Ctx.frontFace = mode;
    GLW_Ctx.dirty |= GLW_DIRTY_CULL;
}

void GLAPIENTRY glPolygonMode(GLenum face, GLenum mode) {
    GLContext& c = GLW_Ctx;
    if (!CheckOutside()) {
        return;
    }
    bool faceOk = face == GL_FRONT || face == GL_BACK || face == GL_FRONT_AND_BACK;
    bool modeOk = mode == GL_POINT || mode == GL_LINE || mode == GL_FILL;
    if (!faceOk || !modeOk) {
        GLW_RecordError(GL_INVALID_ENUM);
        return;
    }
    // Slot 0 is the front and slot 1 the back; GL_FRONT_AND_BACK passes both tests and sets both.
    if (face != GL_BACK) {
        c.polygonMode[0] = mode;
    }
    if (face != GL_FRONT) {
        c.polygonMode[1] = mode;
    }
    c.dirty |= GLW_DIRTY_FILL;
}

void GLAPIENTRY glShadeModel(GLenum mode) {
    if (!CheckOutside()) {
        return;
    }
    if (mode != GL_FLAT && mode != GL_SMOOTH) {
        GLW_RecordError(GL_INVALID_ENUM);
        return;
    }
    // No dirty bit is needed: GLW_ApplyShadeMode compares the wanted mode with the last one sent.
    GLW_Ctx.shadeModel = mode;
}

// ---- apply steps ----

void GLW_ApplyAlphaTest() {
    GLContext& c = GLW_Ctx;
    IDirect3DDevice2* d = c.device;
    if (c.alphaUnsupported) {
        d->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 0);
        return;
    }
    if (!c.alphaTest) {
        d->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 0);
        c.alphaUnsupported = 0;
        return;
    }
    // The function and reference go in before the test is switched on, and the chain stops at the
    // first refusal. The reference moves up one byte, so 127 is sent as 32512.
    bool ok = d->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, CompareFunc(c.alphaFunc)) == D3D_OK &&
              d->SetRenderState(D3DRENDERSTATE_ALPHAREF, static_cast<DWORD>(c.alphaRef) << 8) == D3D_OK &&
              d->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 1) == D3D_OK;
    if (!ok) {
        // A refusal by the device is remembered, so glIsEnabled answers false and later applies
        // switch the test off at once. No GL error is recorded at this point.
        c.alphaUnsupported = 1;
        d->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 0);
    }
}

void GLW_ApplyBlend() {
    GLContext& c = GLW_Ctx;
    IDirect3DDevice2* d = c.device;
    if (c.blendUnsupported || !c.blend) {
        d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
        if (!c.blend) {
            c.blendUnsupported = 0;
        }
        return;
    }
    const BlendFactor* s = FindBlend(c.blendSrc);
    const BlendFactor* t = FindBlend(c.blendDst);
    // If a stored factor has no table row, ONE and ZERO stand in, which simply overwrites the
    // destination as if blending were off.
    d->SetRenderState(D3DRENDERSTATE_SRCBLEND, s ? s->d3d : D3DBLEND_ONE);
    bool ok = d->SetRenderState(D3DRENDERSTATE_DESTBLEND, t ? t->d3d : D3DBLEND_ZERO) == D3D_OK &&
              d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1) == D3D_OK;
    if (!ok) {
        c.blendUnsupported = 1;
        d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    }
}

// Sends the depth function, test and write mask, or turns the test off when the device cannot do
// it.
void GLW_ApplyDepth() {
    GLContext& c = GLW_Ctx;
    IDirect3DDevice2* d = c.device;
    if (c.depthUnsupported) {
        d->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
        return;
    }
    if (!c.depthTest) {
        d->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
        // GL writes no depth while the depth test is disabled, whatever glDepthMask says, so
        // writing is switched off along with the test.
        d->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
        c.depthUnsupported = 0;
        return;
    }
    bool ok = d->SetRenderState(D3DRENDERSTATE_ZFUNC, CompareFunc(c.depthFunc)) == D3D_OK &&
              d->SetRenderState(D3DRENDERSTATE_ZENABLE, 1) == D3D_OK;
    if (ok) {
        d->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, c.depthWrite ? 1 : 0);
        return;
    }
    c.depthUnsupported = 1;
    d->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
    d->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
}

// Colour, start and end are sent when they differ from the copy of what the device last accepted.
// The copy changes on success alone, so a refused value is tried again at the next apply. Fog is
// enabled last, once its parameters are in place.
void GLW_ApplyFog() {
    GLContext& c = GLW_Ctx;
    IDirect3DDevice2* d = c.device;
    if (c.fogUnsupported || !c.fog) {
        d->SetRenderState(D3DRENDERSTATE_FOGENABLE, 0);
        if (!c.fog) {
            c.fogUnsupported = 0;
        }
        return;
    }
    auto byte = [&](int i) { return static_cast<uint32_t>(c.fogColor[i] * 255.0f); };
    // Packed as red, green, blue from the high byte down, each cut to 0 to 255: a grey of 0.5
    // gives 0x7F7F7F. The alpha byte is filled for table fog alone.
    D3DCOLOR color = (byte(0) << 16) | (byte(1) << 8) | byte(2);
    if (!c.vertexFog) {
        color |= byte(3) << 24;
    }
    if (color != c.d3dFogColor && d->SetRenderState(D3DRENDERSTATE_FOGCOLOR, color) == D3D_OK) {
        c.d3dFogColor = color;
    }
    // Start, end and mode belong to the device's own fog table. With vertex fog the range is
    // already worked into the values from GLW_ComputeVertexFog.
    if (!c.vertexFog) {
        if (FloatBits(c.fogStart) != FloatBits(c.d3dFogStart) &&
            d->SetRenderState(D3DRENDERSTATE_FOGTABLESTART, FloatBits(c.fogStart)) == D3D_OK) {
            c.d3dFogStart = c.fogStart;
        }
        if (FloatBits(c.fogEnd) != FloatBits(c.d3dFogEnd) &&
            d->SetRenderState(D3DRENDERSTATE_FOGTABLEEND, FloatBits(c.fogEnd)) == D3D_OK) {
            c.d3dFogEnd = c.fogEnd;
        }
        d->SetRenderState(D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_LINEAR);
    }
    if (d->SetRenderState(D3DRENDERSTATE_FOGENABLE, 1) != D3D_OK) {
        c.fogUnsupported = 1;
        d->SetRenderState(D3DRENDERSTATE_FOGENABLE, 0);
    }
}

void GLW_ApplyDither() {
    GLContext& c = GLW_Ctx;
    c.device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, c.dither);
    // Subpixel correction is the reverse of dithering, on when dithering is off, and is touched
    // only if the device reports it.
    if (c.deviceDesc.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_SUBPIXEL) {
        c.device->SetRenderState(D3DRENDERSTATE_SUBPIXEL, !c.dither);
    }
}

void GLW_ApplyFillMode() {
    GLContext& c = GLW_Ctx;
    // Direct3D has one fill mode for both sides, so the front setting decides; a refused mode
    // falls back to solid.
    GLenum m = c.polygonMode[0];
    DWORD fill = m == GL_POINT ? D3DFILL_POINT : (m == GL_LINE ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
    if (c.device->SetRenderState(D3DRENDERSTATE_FILLMODE, fill) != D3D_OK) {
        c.device->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
    }
}

void GLW_ApplyCull() {
    GLContext& c = GLW_Ctx;
    DWORD mode = D3DCULL_NONE;
    if (c.cull) {
        // Changing either the culled side or the winding of the front flips the result, and
        // changing both restores it: back with GL_CCW and front with GL_CW both give D3DCULL_CCW,
        // the two other pairs D3DCULL_CW. If the device refuses, nothing is culled.
        bool ccw = (c.cullFace == GL_BACK) == (c.frontFace == GL_CCW);
        mode = ccw ? D3DCULL_CCW : D3DCULL_CW;
    }
    if (c.device->SetRenderState(D3DRENDERSTATE_CULLMODE, mode) != D3D_OK) {
        c.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    }
}

void GLW_ApplyShadeMode() {
    GLContext& c = GLW_Ctx;
    // Flat shading will do when colorUnchanged is set, even under GL_SMOOTH. Vertex fog forces
    // Gouraud, because the fog value differs per vertex and flat shading would not blend it across
    // the triangle.
    bool gouraud = (c.shadeModel == GL_SMOOTH && !c.colorUnchanged) || (c.fog && c.vertexFog);
    DWORD mode = gouraud ? D3DSHADE_GOURAUD : D3DSHADE_FLAT;
    if (mode != c.d3dShadeMode) {
        c.device->SetRenderState(D3DRENDERSTATE_SHADEMODE, mode);
        c.d3dShadeMode = mode;
    }
}

// Fills the fog bytes for the slots from first up to, but not including, end. 255 is clear and 0
// is full fog. The eye positions from GLW_TransformBatch and a current fogScale must be there
// first.
void GLW_ComputeVertexFog(int32_t first, int32_t end) {
    GLContext& c = GLW_Ctx;
    GLVertexBatch& b = c.batch;
    constexpr GLfloat kTop = 255.0f / 256.0f;
    for (int32_t i = first; i < end; ++i) {
        // The eye looks down -z, so the sign is dropped to get a depth.
        GLfloat z = b.eye[i][2] < 0 ? -b.eye[i][2] : b.eye[i][2];
        GLfloat f = (c.fogEnd - z) * c.fogScale;
        if (f < 0.0f) {
            b.fog[i] = 0;
        } else if (FloatBits(f) >= FloatBits(kTop)) {
            b.fog[i] = 255;
        } else {
            // Float to byte without a conversion: at 32768 the last mantissa bit is worth 1/256,
            // so after the addition the low byte holds f * 256, rounded. With fog from 100 to 300
            // and a depth of 200, f is 0.5 and the byte is 128.
            b.fog[i] = static_cast<uint8_t>(FloatBits(f + 32768.0f) & 0xFF);
        }
    }
}
