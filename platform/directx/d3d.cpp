// Direct3D stand-in: the device enumeration, the device with its render states and draw calls, viewports,
// materials, and the texture and material handle tables.
#include "platform/directx/ddrawint.h"
#include "platform/directx/raster.h"
#include "platform/directx/rasterbands.h"

#include <algorithm>
#include <cmath>

namespace {

// Implements the Direct3D objects on top of a software rasterizer. A program enumerates the one
// device, creates it on a 3D-capable surface, attaches viewports and draws between BeginScene and
// EndScene. Draw calls are checked first; Assemble then turns the stored render states into raster
// settings and either draws at once or records the work in bands, which EndScene and
// DXI_FinishDrawing flush. Textures and materials are named by handles from two tables shared by
// all devices. Objects count their references and delete themselves when the last one is released.
const GUID kDeviceGuid{0x4B550200, 0x0001, 0x0004, {}};

// Created on first use, so the order of static initialisation does not matter. The pointers are
// not owned, and a dropped entry is null.
std::vector<IDirectDrawSurface*>& Textures() {
    static std::vector<IDirectDrawSurface*> t;
    return t;
}

std::vector<IDirect3DMaterial2*>& Materials() {
    static std::vector<IDirect3DMaterial2*> m;
    return m;
}

// Handles start at 1, leaving 0 to mean none. The first free place is used again: with places 1
// and 3 taken the next handle is 2, and with all three taken it is 4.
template <typename T> DWORD NewId(std::vector<T*>& table, T* object) {
    for (size_t i = 0; i < table.size(); ++i) {
        if (!table[i]) {
            table[i] = object;
            return static_cast<DWORD>(i + 1);
        }
    }
    table.push_back(object);
    return static_cast<DWORD>(table.size());
}

// Zero, a number past the end and a dropped handle all give null.
template <typename T> T* FromId(std::vector<T*>& table, DWORD id) {
    return (id >= 1 && id <= table.size()) ? table[id - 1] : nullptr;
}

template <typename T> void DropId(std::vector<T*>& table, DWORD id) {
    if (id >= 1 && id <= table.size()) {
        // The entry is nulled and not erased, because erasing would shift the places that later
        // handles name.
        table[id - 1] = nullptr;
    }
}

// The live devices: what they recorded is drawn before anyone touches surface memory.
std::vector<IDirect3DDevice2*>& Devices() {
    static std::vector<IDirect3DDevice2*> d;
    return d;
}

const D3DPRIMCAPS& TriCaps() {
    return DX_Config().device.dpcTriCaps;
}

// Capability masks hold value n in bit n-1: D3DCMP_LESSEQUAL is 4 and needs bit 3, mask 0x8. The
// range test comes first so that the shift stays within 0..31.
bool HasBit(DWORD caps, DWORD value) {
    return value >= 1 && value <= 32 && (caps >> (value - 1)) & 1;
}

// Whether the device can take this value for this state.
HRESULT CheckState(D3DRENDERSTATETYPE state, DWORD value) {
    const D3DPRIMCAPS& c = TriCaps();
    switch (state) {
    case D3DRENDERSTATE_TEXTUREHANDLE:
        // Zero unbinds the texture and is accepted; any other value must name a live entry.
        return value == 0 || DXI_TextureFromHandle(value) ? D3D_OK : D3DERR_INVALIDHANDLE;
    case D3DRENDERSTATE_ZFUNC:
        return HasBit(c.dwZCmpCaps, value) ? D3D_OK : DDERR_INVALIDPARAMS;
    case D3DRENDERSTATE_ALPHAFUNC:
        return HasBit(c.dwAlphaCmpCaps, value) ? D3D_OK : DDERR_INVALIDPARAMS;
    case D3DRENDERSTATE_SRCBLEND:
        return HasBit(c.dwSrcBlendCaps, value) ? D3D_OK : DDERR_INVALIDPARAMS;
    case D3DRENDERSTATE_DESTBLEND:
        return HasBit(c.dwDestBlendCaps, value) ? D3D_OK : DDERR_INVALIDPARAMS;
    case D3DRENDERSTATE_TEXTUREMAPBLEND: {
        static constexpr DWORD kCap[] = {0,
                                         D3DPTBLENDCAPS_DECAL,
                                         D3DPTBLENDCAPS_MODULATE,
                                         D3DPTBLENDCAPS_DECALALPHA,
                                         D3DPTBLENDCAPS_MODULATEALPHA,
                                         D3DPTBLENDCAPS_COPY,
                                         D3DPTBLENDCAPS_ADD};
        return value >= 1 && value <= 6 && (c.dwTextureBlendCaps & kCap[value]) ? D3D_OK
                                                                                : DDERR_INVALIDPARAMS;
    }
    case D3DRENDERSTATE_TEXTUREMIN:
    case D3DRENDERSTATE_TEXTUREMAG:
        return HasBit(c.dwTextureFilterCaps, value) ? D3D_OK : DDERR_INVALIDPARAMS;
    case D3DRENDERSTATE_TEXTUREADDRESS:
    case D3DRENDERSTATE_TEXTUREADDRESSU:
    case D3DRENDERSTATE_TEXTUREADDRESSV:
        return HasBit(c.dwTextureAddressCaps, value) ? D3D_OK : DDERR_INVALIDPARAMS;
    case D3DRENDERSTATE_FILLMODE:
    case D3DRENDERSTATE_CULLMODE:
        return value >= 1 && value <= 3 ? D3D_OK : DDERR_INVALIDPARAMS;
    case D3DRENDERSTATE_SHADEMODE:
        return value >= 1 && value <= 2 ? D3D_OK : DDERR_INVALIDPARAMS;
    case D3DRENDERSTATE_FOGTABLEMODE:
        // These modes are accepted and can be read back, but MakeState does not use them.
        return value <= 3 ? D3D_OK : DDERR_INVALIDPARAMS;
    default:
        // States without a rule above take any value.
        return D3D_OK;
    }
}

// Sets the states whose default is not left to the array's starting contents; a new device gets
// these before the caller sees it.
void DefaultStates(DWORD* s) {
    s[D3DRENDERSTATE_TEXTUREADDRESS] = D3DTADDRESS_WRAP;
    s[D3DRENDERSTATE_TEXTUREADDRESSU] = D3DTADDRESS_WRAP;
    s[D3DRENDERSTATE_TEXTUREADDRESSV] = D3DTADDRESS_WRAP;
    s[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = 1;
    s[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
    s[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
    s[D3DRENDERSTATE_ZWRITEENABLE] = 1;
    s[D3DRENDERSTATE_TEXTUREMAG] = D3DFILTER_NEAREST;
    s[D3DRENDERSTATE_TEXTUREMIN] = D3DFILTER_NEAREST;
    s[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    s[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    s[D3DRENDERSTATE_TEXTUREMAPBLEND] = D3DTBLEND_MODULATE;
    s[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    s[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    s[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
    s[D3DRENDERSTATE_FOGTABLEMODE] = D3DFOG_NONE;
}

// The result holds raw pointers into surface memory, so it is built for each draw or clear and
// must not outlive the surface.
RasterTarget MakeTarget(IDirectDrawSurface* s) {
    RasterTarget t;
    t.pixels = s->memory.data();
    t.pitch = s->desc.lPitch;
    t.width = static_cast<int32_t>(s->desc.dwWidth);
    t.height = static_cast<int32_t>(s->desc.dwHeight);
    t.bits = static_cast<int32_t>(s->desc.ddpfPixelFormat.dwRGBBitCount);
    // Without a depth surface, or with a lost one, the depth fields keep their defaults.
    if (IDirectDrawSurface* z = DXI_AttachedZ(s); z && !z->lost) {
        t.z = z->memory.data();
        t.zPitch = z->desc.lPitch;
        t.zBits = static_cast<int32_t>(z->desc.dwZBufferBitDepth);
    }
    return t;
}

// The returned state may point at the caller's texture argument, which therefore has to live as
// long as the state is used.
RasterState MakeState(const DWORD* s, RasterTexture& texture) {
    RasterState r;
    IDirectDrawSurface* tex = DXI_TextureFromHandle(s[D3DRENDERSTATE_TEXTUREHANDLE]);
    // A missing or lost texture leaves r.texture unset, so the primitive is drawn untextured
    // instead of failing.
    if (tex && !tex->lost) {
        // Decoding must come before argb and argbHasAlpha are read, since those are taken from its
        // result.
        DXI_Decode(tex);
        texture.argb = tex->argb.data();
        texture.width = static_cast<int32_t>(tex->desc.dwWidth);
        texture.height = static_cast<int32_t>(tex->desc.dwHeight);
        texture.hasAlpha = tex->argbHasAlpha;
        r.texture = &texture;
    }
    // The casts below rely on SetRenderState having passed each value through CheckState before
    // storing it.
    r.shade = static_cast<D3DSHADEMODE>(s[D3DRENDERSTATE_SHADEMODE]);
    r.fill = static_cast<D3DFILLMODE>(s[D3DRENDERSTATE_FILLMODE]);
    r.cull = static_cast<D3DCULL>(s[D3DRENDERSTATE_CULLMODE]);
    r.perspective = s[D3DRENDERSTATE_TEXTUREPERSPECTIVE] != 0;
    r.textureBlend = static_cast<D3DTEXTUREBLEND>(s[D3DRENDERSTATE_TEXTUREMAPBLEND]);
    r.minFilter = static_cast<D3DTEXTUREFILTER>(s[D3DRENDERSTATE_TEXTUREMIN]);
    r.magFilter = static_cast<D3DTEXTUREFILTER>(s[D3DRENDERSTATE_TEXTUREMAG]);
    // Sampling follows the separate U and V states; the combined address state reaches it through
    // the copies made in SetRenderState.
    r.addressU = static_cast<D3DTEXTUREADDRESS>(s[D3DRENDERSTATE_TEXTUREADDRESSU]);
    r.addressV = static_cast<D3DTEXTUREADDRESS>(s[D3DRENDERSTATE_TEXTUREADDRESSV]);
    r.alphaTest = s[D3DRENDERSTATE_ALPHATESTENABLE] != 0;
    r.alphaFunc = static_cast<D3DCMPFUNC>(s[D3DRENDERSTATE_ALPHAFUNC]);
    r.alphaRef = s[D3DRENDERSTATE_ALPHAREF];
    r.blend = s[D3DRENDERSTATE_ALPHABLENDENABLE] != 0;
    r.srcBlend = static_cast<D3DBLEND>(s[D3DRENDERSTATE_SRCBLEND]);
    r.dstBlend = static_cast<D3DBLEND>(s[D3DRENDERSTATE_DESTBLEND]);
    r.zEnable = s[D3DRENDERSTATE_ZENABLE] != 0;
    r.zFunc = static_cast<D3DCMPFUNC>(s[D3DRENDERSTATE_ZFUNC]);
    r.zWrite = s[D3DRENDERSTATE_ZWRITEENABLE] != 0;
    // Only vertex fog exists here; the device never offers table fog.
    r.fog = s[D3DRENDERSTATE_FOGENABLE] != 0;
    r.fogColor = s[D3DRENDERSTATE_FOGCOLOR];
    return r;
}

// Draws a primitive whose i-th vertex is vertices[indices[i]] (vertices[i] without indices), or records
// it when the device draws on several threads.
void Assemble(IDirect3DDevice2* dev, D3DPRIMITIVETYPE type, const D3DTLVERTEX* vx, DWORD vertexCount,
              const WORD* indices, DWORD n) {
    // Kept in this frame because the state made on the next line may point to it.
    RasterTexture texture;
    RasterState s = MakeState(dev->states, texture);
    // With several threads the draw is handed over here and reaches the surface at a later flush.
    if (dev->bands) {
        RasterBands_Draw(*dev->bands, MakeTarget(dev->target), s, type, std::span(vx, vertexCount), indices,
                         n);
        return;
    }
    // Made at the first direct draw and kept by the device for later ones.
    if (!dev->raster) {
        dev->raster = std::make_unique<RasterPipeline>();
    }
    RasterPipeline& p = *dev->raster;
    // Prepared again for each primitive, since states, texture or surface memory may have changed
    // since the last.
    Raster_Prepare(p, MakeTarget(dev->target), s);
    // The choice between indexed and plain fetching is made once here and not for each vertex.
    if (indices) {
        Raster_DrawPrimitive(p, type, n,
                             [vx, indices](DWORD i) -> const D3DTLVERTEX& { return vx[indices[i]]; });
    } else {
        Raster_DrawPrimitive(p, type, n, [vx](DWORD i) -> const D3DTLVERTEX& { return vx[i]; });
    }
}

// The tests run in a fixed order, so a call with several faults reports the first: vertex type,
// primitive type, null vertices, no open scene, lost surface. D3DVT_TLVERTEX means vertices
// already transformed and lit, the one kind drawn here.
HRESULT CheckDraw(IDirect3DDevice2* dev, D3DPRIMITIVETYPE type, D3DVERTEXTYPE vt, const void* vertices) {
    if (vt != D3DVT_TLVERTEX) {
        return D3DERR_INVALIDVERTEXTYPE;
    }
    if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN) {
        return D3DERR_INVALIDPRIMITIVETYPE;
    }
    if (!vertices) {
        return DDERR_INVALIDPARAMS;
    }
    if (!dev->inScene) {
        return D3DERR_SCENE_NOT_IN_SCENE;
    }
    return dev->target->lost ? DDERR_SURFACELOST : D3D_OK;
}

} // namespace

// Has to run before surface memory is read or written directly. Devices without bands have already
// drawn and are passed over.
void DXI_FinishDrawing() {
    for (IDirect3DDevice2* d : Devices()) {
        if (d->bands) {
            RasterBands_Flush(*d->bands);
        }
    }
}

// The table takes no reference on the surface, so the handle must be dropped before the surface
// goes away.
D3DTEXTUREHANDLE DXI_NewTextureHandle(IDirectDrawSurface* s) {
    return NewId(Textures(), s);
}
IDirectDrawSurface* DXI_TextureFromHandle(D3DTEXTUREHANDLE h) {
    return FromId(Textures(), h);
}
// From here on the handle resolves to null, until the table gives the same number to a new
// texture.
void DXI_DropTextureHandle(D3DTEXTUREHANDLE h) {
    DropId(Textures(), h);
}
D3DMATERIALHANDLE DXI_NewMaterialHandle(IDirect3DMaterial2* m) {
    return NewId(Materials(), m);
}
IDirect3DMaterial2* DXI_MaterialFromHandle(D3DMATERIALHANDLE h) {
    return FromId(Materials(), h);
}
void DXI_DropMaterialHandle(D3DMATERIALHANDLE h) {
    DropId(Materials(), h);
}

// ---- Direct3D object -----------------------------------------------------------------------------

ULONG IDirect3D2::AddRef() {
    return ++refs;
}

ULONG IDirect3D2::Release() {
    // The result is ignored, so a reference is given up whatever DXI_Enter returns. The count
    // passed on is the one after this release.
    DXI_Enter("Direct3D.Release", id, {refs - 1});
    if (--refs > 0) {
        return refs;
    }
    // Gives up the hold on the DirectDraw object. After the delete below no member may be touched.
    ddraw->Release();
    delete this;
    DXI_Destroyed();
    return 0;
}

// Reports a single device and ignores the callback's answer, as there is nothing further to
// enumerate.
HRESULT IDirect3D2::EnumDevices(LPD3DENUMDEVICESCALLBACK callback, void* context) {
    if (HRESULT hr = DXI_Enter("EnumDevices", id, {}); hr != D3D_OK) {
        return hr;
    }
    if (!callback) {
        return DDERR_INVALIDPARAMS;
    }
    // The callback receives pointers it can write through, so it gets local copies and the
    // configuration stays as it was.
    GUID guid = kDeviceGuid;
    D3DDEVICEDESC hw = DX_Config().device;
    hw.dwSize = sizeof(D3DDEVICEDESC);
    // Apart from its size this description keeps its defaults; the configured capabilities are
    // reported under the hardware one.
    D3DDEVICEDESC hel;
    hel.dwSize = sizeof(D3DDEVICEDESC);
    std::string description = "Software rasterizer";
    std::string name = "RGB device";
    // Depending on the configuration the callback gets a null GUID, so it has to allow for that.
    callback(DX_Config().deviceHasGuid ? &guid : nullptr, description.data(), name.data(), &hw, &hel,
             context);
    return D3D_OK;
}

HRESULT IDirect3D2::CreateDevice(REFCLSID guid, IDirectDrawSurface* target, IDirect3DDevice2** out) {
    if (HRESULT hr = DXI_Enter("CreateDevice", id, {target ? target->desc.ddsCaps.dwCaps : 0});
        hr != D3D_OK) {
        return hr;
    }
    // Accepts the GUID that EnumDevices reports and a surface made with the 3D device capability.
    if (!out || !target || !(guid == kDeviceGuid) || !(target->desc.ddsCaps.dwCaps & DDSCAPS_3DDEVICE)) {
        return DDERR_INVALIDPARAMS;
    }
    *out = nullptr;
    uint32_t bits = target->desc.ddpfPixelFormat.dwRGBBitCount;
    // Other pixel depths give 0, which fails the mask test: a 24-bit target is refused as
    // unsupported.
    DWORD depthBit = bits == 16 ? DDBD_16 : bits == 32 ? DDBD_32 : 0;
    if (!(DX_Config().device.dwDeviceRenderBitDepth & depthBit)) {
        return DDERR_UNSUPPORTED;
    }
    auto* dev = new IDirect3DDevice2;
    // The device holds its own reference on the target until its last Release.
    target->AddRef();
    dev->target = target;
    DefaultStates(dev->states);
    // With one thread bands stays unset, and that is how draws and clears know to work at once.
    if (int32_t threads = RasterBands_Threads(DX_Config().rasterThreads); threads > 1) {
        dev->bands = RasterBands_Start(threads);
    }
    // Registered so that DXI_FinishDrawing can flush this device before surface memory is used.
    Devices().push_back(dev);
    DXI_Created();
    DXI_NoteCreated(dev->id);
    *out = dev;
    return D3D_OK;
}

// The new viewport belongs to no device; SetViewport2 and Clear refuse to work until AddViewport
// has attached it.
HRESULT IDirect3D2::CreateViewport(IDirect3DViewport2** out, void*) {
    if (HRESULT hr = DXI_Enter("CreateViewport", id, {}); hr != D3D_OK) {
        return hr;
    }
    if (!out) {
        return DDERR_INVALIDPARAMS;
    }
    *out = new IDirect3DViewport2;
    DXI_Created();
    DXI_NoteCreated((*out)->id);
    return D3D_OK;
}

// The new material has no handle yet; GetHandle makes one on request.
HRESULT IDirect3D2::CreateMaterial(IDirect3DMaterial2** out, void*) {
    if (HRESULT hr = DXI_Enter("CreateMaterial", id, {}); hr != D3D_OK) {
        return hr;
    }
    if (!out) {
        return DDERR_INVALIDPARAMS;
    }
    *out = new IDirect3DMaterial2;
    DXI_Created();
    DXI_NoteCreated((*out)->id);
    return D3D_OK;
}

// ---- device --------------------------------------------------------------------------------------

ULONG IDirect3DDevice2::AddRef() {
    return ++refs;
}

ULONG IDirect3DDevice2::Release() {
    DXI_Enter("Device.Release", id, {refs - 1});
    if (--refs > 0) {
        return refs;
    }
    // Ended before the target is released, because recorded work draws into that surface.
    RasterBands_End(bands);
    // Without this DXI_FinishDrawing would later follow a pointer to a deleted device.
    std::erase(Devices(), this);
    for (IDirect3DViewport2* v : viewports) {
        // The program may still hold the viewport, so its link to the device is cut before the
        // reference from AddViewport is given up.
        v->device = nullptr;
        v->Release();
    }
    // The current viewport carries a second reference, taken by SetCurrentViewport, which keeps it
    // alive through the loop above.
    if (viewport) {
        viewport->Release();
    }
    target->Release();
    delete this;
    DXI_Destroyed();
    return 0;
}

HRESULT IDirect3DDevice2::GetCaps(D3DDEVICEDESC* hw, D3DDEVICEDESC* hel) {
    if (HRESULT hr = DXI_Enter("Device.GetCaps", id, {}); hr != D3D_OK) {
        return hr;
    }
    // Both descriptions are checked before either is written, so a failing call leaves both
    // untouched. The caller must set dwSize beforehand.
    for (D3DDEVICEDESC* d : {hw, hel}) {
        if (!d || d->dwSize != sizeof(D3DDEVICEDESC)) {
            return DDERR_INVALIDPARAMS;
        }
    }
    *hw = DX_Config().device;
    hw->dwSize = sizeof(D3DDEVICEDESC);
    *hel = D3DDEVICEDESC{};
    hel->dwSize = sizeof(D3DDEVICEDESC);
    return D3D_OK;
}

HRESULT IDirect3DDevice2::EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK callback, void* context) {
    if (HRESULT hr = DXI_Enter("EnumTextureFormats", id, {}); hr != D3D_OK) {
        return hr;
    }
    if (!callback) {
        return DDERR_INVALIDPARAMS;
    }
    for (const DDPIXELFORMAT& f : DX_Config().textureFormats) {
        // A fresh description is filled for each format, so changes the callback makes do not
        // carry over to the next.
        DDSURFACEDESC d;
        d.dwSize = sizeof(DDSURFACEDESC);
        d.dwFlags = DDSD_CAPS | DDSD_PIXELFORMAT;
        d.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
        d.ddpfPixelFormat = f;
        // A cancel from the callback ends the listing early and still counts as success.
        if (callback(&d, context) == D3DENUMRET_CANCEL) {
            break;
        }
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice2::AddViewport(IDirect3DViewport2* v) {
    if (HRESULT hr = DXI_Enter("AddViewport", id, {}); hr != D3D_OK) {
        return hr;
    }
    // A viewport belongs to one device at a time; adding it a second time, even to the same
    // device, is refused.
    if (!v || v->device) {
        return DDERR_INVALIDPARAMS;
    }
    v->AddRef();
    v->device = this;
    viewports.push_back(v);
    return D3D_OK;
}

HRESULT IDirect3DDevice2::SetCurrentViewport(IDirect3DViewport2* v) {
    if (HRESULT hr = DXI_Enter("SetCurrentViewport", id, {}); hr != D3D_OK) {
        return hr;
    }
    // The viewport must have been added to this device first.
    if (!v || v->device != this) {
        return DDERR_INVALIDPARAMS;
    }
    // The new reference is taken before the old one is released, so choosing the current viewport
    // again does not let its count dip.
    v->AddRef();
    if (viewport) {
        viewport->Release();
    }
    viewport = v;
    return D3D_OK;
}

HRESULT IDirect3DDevice2::BeginScene() {
    if (HRESULT hr = DXI_Enter("BeginScene", id, {}); hr != D3D_OK) {
        return hr;
    }
    // Scenes do not nest; a second BeginScene fails and leaves the open one as it is.
    if (inScene) {
        return D3DERR_SCENE_IN_SCENE;
    }
    if (target->lost) {
        return DDERR_SURFACELOST;
    }
    inScene = true;
    return D3D_OK;
}

HRESULT IDirect3DDevice2::EndScene() {
    if (HRESULT hr = DXI_Enter("EndScene", id, {}); hr != D3D_OK) {
        return hr;
    }
    if (!inScene) {
        return D3DERR_SCENE_NOT_IN_SCENE;
    }
    inScene = false;
    // Recorded draws must reach the surface before it may be presented below.
    if (bands) {
        RasterBands_Flush(*bands);
    }
    // A single front buffer is on the screen as soon as the scene is finished.
    if (target->desc.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) {
        DXI_Present(target);
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice2::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (HRESULT hr = DXI_Enter("SetRenderState", id, {state, value}); hr != D3D_OK) {
        return hr;
    }
    // Guards the index into the state array; state 0 is not valid either.
    if (state < 1 || state >= D3DRENDERSTATE_COUNT) {
        return D3DERR_INVALIDRENDERSTATE;
    }
    // A refused value leaves the previous one in force.
    if (HRESULT hr = CheckState(state, value); hr != D3D_OK) {
        return hr;
    }
    states[state] = value;
    // The combined address state overwrites both axes. Setting one axis afterwards changes that
    // axis alone, and the combined state still reads back its old value.
    if (state == D3DRENDERSTATE_TEXTUREADDRESS) {
        states[D3DRENDERSTATE_TEXTUREADDRESSU] = value;
        states[D3DRENDERSTATE_TEXTUREADDRESSV] = value;
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice2::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (HRESULT hr = DXI_Enter("GetRenderState", id, {state}); hr != D3D_OK) {
        return hr;
    }
    // A null output pointer gives the same error as an unknown state.
    if (state < 1 || state >= D3DRENDERSTATE_COUNT || !value) {
        return D3DERR_INVALIDRENDERSTATE;
    }
    *value = states[state];
    return D3D_OK;
}

// Draws the vertices in the order given. The flags are passed to DXI_Enter and have no effect on
// the drawing.
HRESULT IDirect3DDevice2::DrawPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vt, void* vertices, DWORD count,
                                        DWORD flags) {
    if (HRESULT hr = DXI_Enter("DrawPrimitive", id, {type, vt, count, flags}); hr != D3D_OK) {
        return hr;
    }
    if (HRESULT hr = CheckDraw(this, type, vt, vertices); hr != D3D_OK) {
        return hr;
    }
    auto* vx = static_cast<const D3DTLVERTEX*>(vertices);
    DXI_RecordVertices(vx, nullptr, count);
    // Without indices the number of vertices and the number of elements to draw are the same,
    // hence count twice.
    Assemble(this, type, vx, count, nullptr, count);
    return D3D_OK;
}

HRESULT IDirect3DDevice2::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vt, void* vertices,
                                               DWORD count, WORD* indices, DWORD indexCount, DWORD flags) {
    HRESULT hr = DXI_Enter("DrawIndexedPrimitive", id, {type, vt, count, indexCount, flags});
    if (hr != D3D_OK) {
        return hr;
    }
    if (HRESULT bad = CheckDraw(this, type, vt, vertices); bad != D3D_OK) {
        return bad;
    }
    // A null index array is allowed when there are no indices to read.
    if (!indices && indexCount) {
        return DDERR_INVALIDPARAMS;
    }
    // Assemble looks vertices up without a bounds check, so every index is tested first. One bad
    // index refuses the whole call before anything is drawn: with 4 vertices, index 4 fails.
    for (DWORD i = 0; i < indexCount; ++i) {
        if (indices[i] >= count) {
            return DDERR_INVALIDPARAMS;
        }
    }
    auto* vx = static_cast<const D3DTLVERTEX*>(vertices);
    DXI_RecordVertices(vx, indices, indexCount);
    Assemble(this, type, vx, count, indices, indexCount);
    return D3D_OK;
}

// ---- viewport ------------------------------------------------------------------------------------

ULONG IDirect3DViewport2::AddRef() {
    return ++refs;
}

// A device that lists the viewport holds a reference too, so the program's own releases do not
// delete it while it is attached.
ULONG IDirect3DViewport2::Release() {
    DXI_Enter("Viewport.Release", id, {refs - 1});
    if (--refs > 0) {
        return refs;
    }
    delete this;
    DXI_Destroyed();
    return 0;
}

HRESULT IDirect3DViewport2::SetViewport2(D3DVIEWPORT2* d) {
    // A null description is reported as zeros here and refused below.
    HRESULT hr = DXI_Enter("SetViewport2", id,
                           {d ? d->dwX : 0, d ? d->dwY : 0, d ? d->dwWidth : 0, d ? d->dwHeight : 0});
    if (hr != D3D_OK) {
        return hr;
    }
    if (!d || d->dwSize != sizeof(D3DVIEWPORT2)) {
        return DDERR_INVALIDPARAMS;
    }
    if (!device) {
        return D3DERR_VIEWPORTHASNODEVICE;
    }
    // The whole description is stored for GetViewport2; Clear does not consult it.
    data = *d;
    return D3D_OK;
}

HRESULT IDirect3DViewport2::GetViewport2(D3DVIEWPORT2* d) {
    if (HRESULT hr = DXI_Enter("GetViewport2", id, {}); hr != D3D_OK) {
        return hr;
    }
    // The caller must set dwSize before the call, as the stored data is copied over the whole
    // structure.
    if (!d || d->dwSize != sizeof(D3DVIEWPORT2)) {
        return DDERR_INVALIDPARAMS;
    }
    *d = data;
    return D3D_OK;
}

HRESULT IDirect3DViewport2::SetBackground(D3DMATERIALHANDLE material) {
    if (HRESULT hr = DXI_Enter("SetBackground", id, {material}); hr != D3D_OK) {
        return hr;
    }
    // The handle is stored rather than the material, and no reference is taken; Clear looks it up
    // again each time.
    if (!DXI_MaterialFromHandle(material)) {
        return D3DERR_INVALIDHANDLE;
    }
    background = material;
    return D3D_OK;
}

HRESULT IDirect3DViewport2::Clear(DWORD count, D3DRECT* rects, DWORD flags) {
    // Of the rectangles only the first is reported, and zeros stand in when there is none.
    HRESULT hr = DXI_Enter("Clear", id,
                           {count, flags, count && rects ? rects[0].x1 : 0, count && rects ? rects[0].y1 : 0,
                            count && rects ? rects[0].x2 : 0, count && rects ? rects[0].y2 : 0});
    if (hr != D3D_OK) {
        return hr;
    }
    if (!device) {
        return D3DERR_VIEWPORTHASNODEVICE;
    }
    // A count of zero is accepted and clears nothing; it does not mean the whole surface.
    if (count && !rects) {
        return DDERR_INVALIDPARAMS;
    }
    if (device->target->lost) {
        return DDERR_SURFACELOST;
    }
    // Stays black when no background is set or its material has gone.
    D3DCOLOR colour = 0;
    if (IDirect3DMaterial2* m = DXI_MaterialFromHandle(background)) {
        auto byte = [](float c) {
            // Clamped before scaling, so out-of-range colours cannot spill into the neighbouring
            // channel: 0.5 gives 128 and 2.0 gives 255.
            return static_cast<uint32_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f));
        };
        // Packed as red, green, blue from the top with the highest byte zero: (1, 0.5, 0) becomes
        // 0xFF8000.
        colour = (byte(m->data.diffuse.r) << 16) | (byte(m->data.diffuse.g) << 8) | byte(m->data.diffuse.b);
    }
    RasterTarget t = MakeTarget(device->target);
    for (DWORD i = 0; i < count; ++i) {
        // With bands the clear takes the same route as the draws; clearing directly could overtake
        // draws recorded earlier and not yet flushed.
        if (device->bands) {
            RasterBands_Clear(*device->bands, t, rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2,
                              flags & D3DCLEAR_TARGET, colour, flags & D3DCLEAR_ZBUFFER);
            continue;
        }
        Raster_Clear(t, rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2, flags & D3DCLEAR_TARGET, colour,
                     flags & D3DCLEAR_ZBUFFER);
    }
    return D3D_OK;
}

// ---- material ------------------------------------------------------------------------------------

ULONG IDirect3DMaterial2::AddRef() {
    return ++refs;
}

ULONG IDirect3DMaterial2::Release() {
    DXI_Enter("Material.Release", id, {refs - 1});
    if (--refs > 0) {
        return refs;
    }
    // The table entry has to go before the object does, or the handle would lead to deleted
    // memory.
    if (handle) {
        DXI_DropMaterialHandle(handle);
    }
    delete this;
    DXI_Destroyed();
    return 0;
}

HRESULT IDirect3DMaterial2::SetMaterial(D3DMATERIAL* d) {
    // Colour parts are reported by their float bits, so no precision is lost.
    HRESULT hr = DXI_Enter("SetMaterial", id,
                           {d ? DXI_FloatBits(d->diffuse.r) : 0, d ? DXI_FloatBits(d->diffuse.g) : 0,
                            d ? DXI_FloatBits(d->diffuse.b) : 0, d ? d->dwRampSize : 0});
    if (hr != D3D_OK) {
        return hr;
    }
    if (!d || d->dwSize != sizeof(D3DMATERIAL)) {
        return DDERR_INVALIDPARAMS;
    }
    // Clear reads the diffuse colour when it runs, so a change here shows at the next clear
    // without setting the background again.
    data = *d;
    return D3D_OK;
}

HRESULT IDirect3DMaterial2::GetMaterial(D3DMATERIAL* d) {
    if (HRESULT hr = DXI_Enter("GetMaterial", id, {}); hr != D3D_OK) {
        return hr;
    }
    // As with SetMaterial, the caller must have set dwSize or the call fails without writing.
    if (!d || d->dwSize != sizeof(D3DMATERIAL)) {
        return DDERR_INVALIDPARAMS;
    }
    *d = data;
    return D3D_OK;
}

HRESULT IDirect3DMaterial2::GetHandle(IDirect3DDevice2* device, D3DMATERIALHANDLE* out) {
    if (HRESULT hr = DXI_Enter("Material.GetHandle", id, {}); hr != D3D_OK) {
        return hr;
    }
    if (!device || !out) {
        return DDERR_INVALIDPARAMS;
    }
    // The handle is made at the first request and returned unchanged afterwards. The device is
    // merely tested for null, since the material table is common to all devices.
    if (handle == 0) {
        handle = DXI_NewMaterialHandle(this);
    }
    *out = handle;
    return D3D_OK;
}
