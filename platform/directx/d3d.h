// Direct3D 5 stand-in: device enumeration, one device that rasterizes transformed-and-lit vertices in
// software, viewports, materials, texture handles and render states.
#pragma once
#include "platform/directx/ddraw.h"

#include <memory>

using D3DVALUE = float;
using D3DCOLOR = uint32_t; // 0xAARRGGBB
using D3DMATERIALHANDLE = DWORD;

inline constexpr HRESULT D3D_OK = 0;
// Each error passes its own number to MakeDDError, 40 to 46 in this list. A new error needs a
// number that is not taken, or callers could not tell the two results apart.
inline constexpr HRESULT D3DERR_INVALIDVERTEXTYPE = MakeDDError(40);
inline constexpr HRESULT D3DERR_INVALIDPRIMITIVETYPE = MakeDDError(41);
inline constexpr HRESULT D3DERR_SCENE_IN_SCENE = MakeDDError(42);
inline constexpr HRESULT D3DERR_SCENE_NOT_IN_SCENE = MakeDDError(43);
inline constexpr HRESULT D3DERR_INVALIDRENDERSTATE = MakeDDError(44);
inline constexpr HRESULT D3DERR_VIEWPORTHASNODEVICE = MakeDDError(45);
inline constexpr HRESULT D3DERR_INVALIDHANDLE = MakeDDError(46);

// An enumeration callback returns one of these, not a normal result code. Cancel is 0, the same
// value as D3D_OK, so a callback that ends with D3D_OK asks for the enumeration to stop; it must
// return 1 to go on.
inline constexpr HRESULT D3DENUMRET_CANCEL = 0;
inline constexpr HRESULT D3DENUMRET_OK = 1;

// The draw calls take vertices as void*, so the field order and sizes are the contract with the
// caller: four floats, two packed colours and two floats, 32 bytes in all. Positions are already
// in screen space, and rhw is the reciprocal of the homogeneous w.
struct D3DTLVERTEX {
    D3DVALUE sx, sy, sz, rhw;
    D3DCOLOR color, specular; // the specular alpha carries the vertex fog (255 = no fog)
    D3DVALUE tu, tv;
};

// The type decides how a run of vertices is cut up. Six vertices make two separate triangles as a
// list, but four as a strip or a fan, where each vertex after the second adds one.
enum D3DPRIMITIVETYPE : DWORD {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST,
    D3DPT_LINESTRIP,
    D3DPT_TRIANGLELIST,
    D3DPT_TRIANGLESTRIP,
    D3DPT_TRIANGLEFAN,
};
// Because the vertex pointer is untyped, this value is what tells a draw call which layout it
// points to. D3DTLVERTEX goes with D3DVT_TLVERTEX.
enum D3DVERTEXTYPE : DWORD { D3DVT_VERTEX = 1, D3DVT_LVERTEX, D3DVT_TLVERTEX };
// The draw flags are single bits and can be combined with a bitwise or.
inline constexpr DWORD D3DDP_WAIT = 0x1;
inline constexpr DWORD D3DDP_DONOTCLIP = 0x4;
inline constexpr DWORD D3DDP_DONOTUPDATEEXTENTS = 0x8;

// These values are direct indexes into IDirect3DDevice2::states. They run without gaps from 1 to
// 30, which makes D3DRENDERSTATE_COUNT 31 and leaves slot 0 without a state. A new state must go
// before the count, or the array would have no room for it.
enum D3DRENDERSTATETYPE : DWORD {
    D3DRENDERSTATE_TEXTUREHANDLE = 1,
    D3DRENDERSTATE_TEXTUREADDRESS,
    D3DRENDERSTATE_TEXTUREPERSPECTIVE,
    D3DRENDERSTATE_WRAPU,
    D3DRENDERSTATE_WRAPV,
    D3DRENDERSTATE_ZENABLE,
    D3DRENDERSTATE_FILLMODE,
    D3DRENDERSTATE_SHADEMODE,
    D3DRENDERSTATE_ZWRITEENABLE,
    D3DRENDERSTATE_ALPHATESTENABLE,
    D3DRENDERSTATE_TEXTUREMAG,
    D3DRENDERSTATE_TEXTUREMIN,
    D3DRENDERSTATE_SRCBLEND,
    D3DRENDERSTATE_DESTBLEND,
    D3DRENDERSTATE_TEXTUREMAPBLEND,
    D3DRENDERSTATE_CULLMODE,
    D3DRENDERSTATE_ZFUNC,
    D3DRENDERSTATE_ALPHAREF,
    D3DRENDERSTATE_ALPHAFUNC,
    D3DRENDERSTATE_DITHERENABLE,
    D3DRENDERSTATE_ALPHABLENDENABLE,
    D3DRENDERSTATE_FOGENABLE,
    D3DRENDERSTATE_SPECULARENABLE,
    D3DRENDERSTATE_SUBPIXEL,
    D3DRENDERSTATE_FOGCOLOR,
    D3DRENDERSTATE_FOGTABLEMODE,
    D3DRENDERSTATE_FOGTABLESTART,
    D3DRENDERSTATE_FOGTABLEEND,
    D3DRENDERSTATE_TEXTUREADDRESSU,
    D3DRENDERSTATE_TEXTUREADDRESSV,
    D3DRENDERSTATE_COUNT
};

// The values start at 1, so a zeroed render state slot matches none of them and has to be set to a
// real mode before it can be used as one.
enum D3DFILLMODE : DWORD { D3DFILL_POINT = 1, D3DFILL_WIREFRAME, D3DFILL_SOLID };
enum D3DSHADEMODE : DWORD { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD };
enum D3DCULL : DWORD { D3DCULL_NONE = 1, D3DCULL_CW, D3DCULL_CCW };
// The order matters twice. It fixes the capability bit of each function, and value minus one is
// itself a mask of accepted outcomes: 1 for less, 2 for equal, 4 for greater. D3DCMP_LESSEQUAL is
// 4, and 4 - 1 = 3 = less plus equal.
enum D3DCMPFUNC : DWORD {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS,
    D3DCMP_EQUAL,
    D3DCMP_LESSEQUAL,
    D3DCMP_GREATER,
    D3DCMP_NOTEQUAL,
    D3DCMP_GREATEREQUAL,
    D3DCMP_ALWAYS
};
// The order must stay in step with the D3DPBLENDCAPS bits. D3DBLEND_DESTCOLOR is 9, so its
// capability is 1 << 8 = 0x100.
enum D3DBLEND : DWORD {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE,
    D3DBLEND_SRCCOLOR,
    D3DBLEND_INVSRCCOLOR,
    D3DBLEND_SRCALPHA,
    D3DBLEND_INVSRCALPHA,
    D3DBLEND_DESTALPHA,
    D3DBLEND_INVDESTALPHA,
    D3DBLEND_DESTCOLOR,
    D3DBLEND_INVDESTCOLOR,
    D3DBLEND_SRCALPHASAT
};
// The first four values map to capability bits by shifting 1 by the value minus one, but
// D3DTBLEND_COPY and D3DTBLEND_ADD do not; see D3DPTBLENDCAPS_COPY.
enum D3DTEXTUREBLEND : DWORD {
    D3DTBLEND_DECAL = 1,
    D3DTBLEND_MODULATE,
    D3DTBLEND_DECALALPHA,
    D3DTBLEND_MODULATEALPHA,
    D3DTBLEND_COPY,
    D3DTBLEND_ADD
};
// In the two combined names the first word is the filter inside a mip level and the part after MIP
// is the choice between levels.
enum D3DTEXTUREFILTER : DWORD {
    D3DFILTER_NEAREST = 1,
    D3DFILTER_LINEAR,
    D3DFILTER_MIPNEAREST,
    D3DFILTER_MIPLINEAR,
    D3DFILTER_LINEARMIPNEAREST,
    D3DFILTER_LINEARMIPLINEAR
};
enum D3DTEXTUREADDRESS : DWORD { D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP };
// Unlike the other mode enums this one has a meaning for 0, so a zeroed
// D3DRENDERSTATE_FOGTABLEMODE already means no table fog.
enum D3DFOGMODE : DWORD { D3DFOG_NONE = 0, D3DFOG_EXP, D3DFOG_EXP2, D3DFOG_LINEAR };
enum D3DCOLORMODEL : DWORD { D3DCOLOR_MONO = 1, D3DCOLOR_RGB = 2 };

// Bit depths of render targets and z-buffers.
inline constexpr DWORD DDBD_8 = 0x0800;
// These are flags, so a device can offer several depths at once, as in DDBD_16 | DDBD_32. The bits
// fall as the depth rises, so comparing two of them as numbers gives the wrong order.
inline constexpr DWORD DDBD_16 = 0x0400;
inline constexpr DWORD DDBD_24 = 0x0200;
inline constexpr DWORD DDBD_32 = 0x0100;

inline constexpr DWORD D3DDEVCAPS_FLOATTLVERTEX = 0x0001;

inline constexpr DWORD D3DPRASTERCAPS_DITHER = 0x0001;
inline constexpr DWORD D3DPRASTERCAPS_SUBPIXEL = 0x0020;
inline constexpr DWORD D3DPRASTERCAPS_FOGVERTEX = 0x0080;
inline constexpr DWORD D3DPRASTERCAPS_FOGTABLE = 0x0100;

// Compare capabilities: bit n-1 for D3DCMPFUNC n.
inline constexpr DWORD D3DPCMPCAPS_NEVER = 0x01;
inline constexpr DWORD D3DPCMPCAPS_LESS = 0x02;
inline constexpr DWORD D3DPCMPCAPS_EQUAL = 0x04;
inline constexpr DWORD D3DPCMPCAPS_LESSEQUAL = 0x08;
inline constexpr DWORD D3DPCMPCAPS_GREATER = 0x10;
inline constexpr DWORD D3DPCMPCAPS_NOTEQUAL = 0x20;
inline constexpr DWORD D3DPCMPCAPS_GREATEREQUAL = 0x40;
inline constexpr DWORD D3DPCMPCAPS_ALWAYS = 0x80;

// Blend capabilities: bit n-1 for D3DBLEND n.
inline constexpr DWORD D3DPBLENDCAPS_ZERO = 0x001;
inline constexpr DWORD D3DPBLENDCAPS_ONE = 0x002;
inline constexpr DWORD D3DPBLENDCAPS_SRCCOLOR = 0x004;
inline constexpr DWORD D3DPBLENDCAPS_INVSRCCOLOR = 0x008;
inline constexpr DWORD D3DPBLENDCAPS_SRCALPHA = 0x010;
inline constexpr DWORD D3DPBLENDCAPS_INVSRCALPHA = 0x020;
inline constexpr DWORD D3DPBLENDCAPS_DESTALPHA = 0x040;
inline constexpr DWORD D3DPBLENDCAPS_INVDESTALPHA = 0x080;
inline constexpr DWORD D3DPBLENDCAPS_DESTCOLOR = 0x100;
inline constexpr DWORD D3DPBLENDCAPS_INVDESTCOLOR = 0x200;
inline constexpr DWORD D3DPBLENDCAPS_SRCALPHASAT = 0x400;

inline constexpr DWORD D3DPTEXTURECAPS_PERSPECTIVE = 0x01;
inline constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x02;
inline constexpr DWORD D3DPTEXTURECAPS_ALPHA = 0x04;
inline constexpr DWORD D3DPTEXTURECAPS_SQUAREONLY = 0x20;

inline constexpr DWORD D3DPTFILTERCAPS_NEAREST = 0x01;
inline constexpr DWORD D3DPTFILTERCAPS_LINEAR = 0x02;
inline constexpr DWORD D3DPTFILTERCAPS_MIPNEAREST = 0x04;
inline constexpr DWORD D3DPTFILTERCAPS_MIPLINEAR = 0x08;
inline constexpr DWORD D3DPTFILTERCAPS_LINEARMIPNEAREST = 0x10;
inline constexpr DWORD D3DPTFILTERCAPS_LINEARMIPLINEAR = 0x20;

inline constexpr DWORD D3DPTBLENDCAPS_DECAL = 0x01;
inline constexpr DWORD D3DPTBLENDCAPS_MODULATE = 0x02;
inline constexpr DWORD D3DPTBLENDCAPS_DECALALPHA = 0x04;
inline constexpr DWORD D3DPTBLENDCAPS_MODULATEALPHA = 0x08;
// Copy and add break the shift rule of the four bits before them. D3DTBLEND_COPY is 5, yet its bit
// is 0x40 and not 1 << 4 = 0x10, so test these by name instead of computing the bit.
inline constexpr DWORD D3DPTBLENDCAPS_COPY = 0x40;
inline constexpr DWORD D3DPTBLENDCAPS_ADD = 0x80;

inline constexpr DWORD D3DPTADDRESSCAPS_WRAP = 0x1;
inline constexpr DWORD D3DPTADDRESSCAPS_MIRROR = 0x2;
inline constexpr DWORD D3DPTADDRESSCAPS_CLAMP = 0x4;

// Every field starts at zero, which claims no ability at all. Whoever fills the structure must
// also set dwSize, since the default does not hold the real size.
struct D3DPRIMCAPS {
    DWORD dwSize = 0;
    DWORD dwMiscCaps = 0;
    DWORD dwRasterCaps = 0;
    DWORD dwZCmpCaps = 0;
    DWORD dwSrcBlendCaps = 0;
    DWORD dwDestBlendCaps = 0;
    DWORD dwAlphaCmpCaps = 0;
    DWORD dwShadeCaps = 0;
    DWORD dwTextureCaps = 0;
    DWORD dwTextureFilterCaps = 0;
    DWORD dwTextureBlendCaps = 0;
    DWORD dwTextureAddressCaps = 0;
};

struct D3DDEVICEDESC {
    DWORD dwSize = 0;
    DWORD dwFlags = 0;
    D3DCOLORMODEL dcmColorModel = D3DCOLOR_RGB;
    DWORD dwDevCaps = 0;
    D3DPRIMCAPS dpcLineCaps;
    D3DPRIMCAPS dpcTriCaps;
    // Both depth fields hold a combination of DDBD flags, not a number of bits.
    DWORD dwDeviceRenderBitDepth = 0;
    DWORD dwDeviceZBufferBitDepth = 0;
    DWORD dwMinTextureWidth = 0;
    DWORD dwMinTextureHeight = 0;
    DWORD dwMaxTextureWidth = 0;
    DWORD dwMaxTextureHeight = 0;
};

struct D3DCOLORVALUE {
    D3DVALUE r = 0, g = 0, b = 0, a = 0;
};
struct D3DMATERIAL {
    DWORD dwSize = 0;
    D3DCOLORVALUE diffuse, ambient, specular, emissive;
    D3DVALUE power = 0;
    D3DTEXTUREHANDLE hTexture = 0;
    DWORD dwRampSize = 0;
};

// The first group places the viewport on the target in pixels, while the dv fields describe the
// clip volume in floats. The default depth range is 0 to 1; the sizes default to zero and must be
// filled in.
struct D3DVIEWPORT2 {
    DWORD dwSize = 0;
    DWORD dwX = 0, dwY = 0, dwWidth = 0, dwHeight = 0;
    D3DVALUE dvClipX = 0, dvClipY = 0, dvClipWidth = 0, dvClipHeight = 0;
    D3DVALUE dvMinZ = 0, dvMaxZ = 1;
};

struct D3DRECT {
    LONG x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
// Target and z-buffer are separate bits, so one Clear call can ask for both with 0x3.
inline constexpr DWORD D3DCLEAR_TARGET = 0x1;
inline constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;

class IDirect3DViewport2;
class IDirect3DMaterial2;
// This type is only declared here, yet the device owns one through a unique_ptr. Code that
// destroys an IDirect3DDevice2 needs the full definition of RasterPipeline in view, or it will not
// compile.
struct RasterPipeline;
struct RasterBands;

using LPD3DENUMDEVICESCALLBACK = HRESULT (*)(GUID* guid, char* description, char* name,
                                             D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation,
                                             void* context);
using LPD3DENUMTEXTUREFORMATSCALLBACK = HRESULT (*)(DDSURFACEDESC* format, void* context);

// The Direct3D object of a DirectDraw object.
class IDirect3D2 {
  public:
    ULONG AddRef();
    ULONG Release();
    HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, void* context);
    HRESULT CreateDevice(REFCLSID guid, IDirectDrawSurface* target, IDirect3DDevice2** out);
    HRESULT CreateViewport(IDirect3DViewport2** out, void* outer);
    HRESULT CreateMaterial(IDirect3DMaterial2** out, void* outer);

    // The object is born with one reference, which belongs to whoever asked for it, so creating
    // code must not call AddRef for that caller.
    uint32_t refs = 1;
    uint32_t id = DX_NextObjectId();
    // IDirectDraw::QueryInterface takes this reference when it makes the object, which keeps the
    // DirectDraw object alive as long as the count is held.
    IDirectDraw* ddraw = nullptr; // counted reference
};

// The rendering device: draws TL vertices into its target with the software rasterizer.
class IDirect3DDevice2 {
  public:
    ULONG AddRef();
    ULONG Release();
    HRESULT GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation);
    HRESULT EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK callback, void* context);
    HRESULT AddViewport(IDirect3DViewport2* viewport);
    HRESULT SetCurrentViewport(IDirect3DViewport2* viewport);
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value);
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, void* vertices, DWORD count,
                          DWORD flags);
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, void* vertices, DWORD count,
                                 WORD* indices, DWORD indexCount, DWORD flags);

    uint32_t refs = 1;
    uint32_t id = DX_NextObjectId();
    IDirectDrawSurface* target = nullptr;       // counted reference
    IDirect3DViewport2* viewport = nullptr;     // counted reference of the current viewport
    std::vector<IDirect3DViewport2*> viewports; // counted references
    // Indexed directly by D3DRENDERSTATETYPE, so an index must be checked against
    // D3DRENDERSTATE_COUNT first. The slots start at zero, not at the Direct3D defaults.
    DWORD states[D3DRENDERSTATE_COUNT] = {};
    bool inScene = false;
    std::unique_ptr<RasterPipeline> raster; // the state resolved for the last draw, kept while it holds
    // A raw pointer, so unlike raster it is not freed by the device's implicit destructor and has
    // to be released explicitly.
    RasterBands* bands = nullptr; // the drawing threads and the calls recorded for them; null: one thread
};

class IDirect3DViewport2 {
  public:
    ULONG AddRef();
    ULONG Release();
    HRESULT SetViewport2(D3DVIEWPORT2* data);
    HRESULT GetViewport2(D3DVIEWPORT2* data);
    HRESULT SetBackground(D3DMATERIALHANDLE material);
    HRESULT Clear(DWORD count, D3DRECT* rects, DWORD flags);

    uint32_t refs = 1;
    uint32_t id = DX_NextObjectId();
    IDirect3DDevice2* device = nullptr; // not counted: the device holds the viewport
    D3DVIEWPORT2 data;
    D3DMATERIALHANDLE background = 0;
};

class IDirect3DMaterial2 {
  public:
    ULONG AddRef();
    ULONG Release();
    HRESULT SetMaterial(D3DMATERIAL* data);
    HRESULT GetMaterial(D3DMATERIAL* data);
    HRESULT GetHandle(IDirect3DDevice2* device, D3DMATERIALHANDLE* handle);

    uint32_t refs = 1;
    uint32_t id = DX_NextObjectId();
    D3DMATERIAL data;
    D3DMATERIALHANDLE handle = 0; // material-handle table id, 0 when none
};
