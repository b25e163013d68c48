// DirectDraw stand-in: drivers, display modes, cooperative levels, surfaces in memory, the flip chain.
#pragma once
#include "platform/win32/wintypes.h"

#include <cstdint>
#include <vector>

using ULONG = uint32_t;

// Interface and driver identifiers (GUID, platform/win32/wintypes.h).
using REFIID = const GUID&;
using REFCLSID = const GUID&;

inline constexpr GUID IID_IDirectDraw2{0x4B555602, 0x0001, 0x0002, {}};
inline constexpr GUID IID_IDirect3D2{0x4B555603, 0x0001, 0x0002, {}};
inline constexpr GUID IID_IDirect3DTexture2{0x4B555604, 0x0001, 0x0002, {}};

// Result codes: 0 is success, failures are negative.
constexpr HRESULT MakeDDError(uint32_t n) {
    return static_cast<HRESULT>(0x88760000u + n);
}
inline constexpr HRESULT DD_OK = 0;
inline constexpr HRESULT DDERR_GENERIC = MakeDDError(1);
inline constexpr HRESULT DDERR_INVALIDPARAMS = MakeDDError(2);
inline constexpr HRESULT DDERR_INVALIDOBJECT = MakeDDError(3);
inline constexpr HRESULT DDERR_OUTOFMEMORY = MakeDDError(4);
inline constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = MakeDDError(5);
inline constexpr HRESULT DDERR_SURFACELOST = MakeDDError(6);
inline constexpr HRESULT DDERR_WRONGMODE = MakeDDError(7);
inline constexpr HRESULT DDERR_UNSUPPORTED = MakeDDError(8);
inline constexpr HRESULT DDERR_INVALIDMODE = MakeDDError(9);
inline constexpr HRESULT DDERR_NOEXCLUSIVEMODE = MakeDDError(10);
inline constexpr HRESULT DDERR_SURFACEBUSY = MakeDDError(11);
inline constexpr HRESULT DDERR_NOTFOUND = MakeDDError(12);
inline constexpr HRESULT DDERR_NOTLOCKED = MakeDDError(13);
inline constexpr HRESULT DDERR_SURFACEALREADYATTACHED = MakeDDError(14);
inline constexpr HRESULT DDERR_NOFLIPHW = MakeDDError(15);
inline constexpr HRESULT E_NOINTERFACE = MakeDDError(16);

// Enumeration callbacks answer whether to go on.
inline constexpr HRESULT DDENUMRET_CANCEL = 0;
inline constexpr HRESULT DDENUMRET_OK = 1;

// Driver capabilities.
inline constexpr DWORD DDCAPS_3D = 0x00000001;
struct DDCAPS {
    DWORD dwSize = 0;
    DWORD dwCaps = 0;
    DWORD dwCaps2 = 0;
    DWORD dwVidMemTotal = 0;
    DWORD dwVidMemFree = 0;
};

// Surface capabilities.
inline constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x0001;
inline constexpr DWORD DDSCAPS_FLIP = 0x0002;
inline constexpr DWORD DDSCAPS_COMPLEX = 0x0004;
inline constexpr DWORD DDSCAPS_3DDEVICE = 0x0008;
inline constexpr DWORD DDSCAPS_BACKBUFFER = 0x0010;
inline constexpr DWORD DDSCAPS_FRONTBUFFER = 0x0020;
inline constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x0040;
inline constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x0080;
inline constexpr DWORD DDSCAPS_ZBUFFER = 0x0100;
inline constexpr DWORD DDSCAPS_TEXTURE = 0x0200;
inline constexpr DWORD DDSCAPS_ALLOCONLOAD = 0x0400;
struct DDSCAPS {
    DWORD dwCaps = 0;
};

// Pixel formats.
inline constexpr DWORD DDPF_ALPHAPIXELS = 0x0001;
inline constexpr DWORD DDPF_ALPHA = 0x0002;
inline constexpr DWORD DDPF_FOURCC = 0x0004;
inline constexpr DWORD DDPF_PALETTEINDEXED4 = 0x0008;
inline constexpr DWORD DDPF_PALETTEINDEXED8 = 0x0010;
inline constexpr DWORD DDPF_RGB = 0x0020;
inline constexpr DWORD DDPF_YUV = 0x0040;
inline constexpr DWORD DDPF_ZBUFFER = 0x0080;
inline constexpr DWORD DDPF_PALETTEINDEXED1 = 0x0100;
inline constexpr DWORD DDPF_PALETTEINDEXED2 = 0x0200;
inline constexpr DWORD DDPF_ZPIXELS = 0x0400;
struct DDPIXELFORMAT {
    DWORD dwSize = 0;
    DWORD dwFlags = 0;
    DWORD dwFourCC = 0;
    DWORD dwRGBBitCount = 0; // also the z depth of a z-buffer format
    DWORD dwRBitMask = 0;
    DWORD dwGBitMask = 0;
    DWORD dwBBitMask = 0;
    DWORD dwRGBAlphaBitMask = 0;
};

// Surface descriptions.
inline constexpr DWORD DDSD_CAPS = 0x0001;
inline constexpr DWORD DDSD_HEIGHT = 0x0002;
inline constexpr DWORD DDSD_WIDTH = 0x0004;
inline constexpr DWORD DDSD_PITCH = 0x0008;
inline constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x0020;
inline constexpr DWORD DDSD_ZBUFFERBITDEPTH = 0x0040;
inline constexpr DWORD DDSD_LPSURFACE = 0x0800;
inline constexpr DWORD DDSD_PIXELFORMAT = 0x1000;
inline constexpr DWORD DDSD_REFRESHRATE = 0x40000;
struct DDSURFACEDESC {
    DWORD dwSize = 0;
    DWORD dwFlags = 0;
    DWORD dwHeight = 0;
    DWORD dwWidth = 0;
    LONG lPitch = 0;
    DWORD dwBackBufferCount = 0;
    DWORD dwZBufferBitDepth = 0;
    DWORD dwRefreshRate = 0;
    void* lpSurface = nullptr;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};

inline constexpr DWORD DDLOCK_WAIT = 0x0001;
inline constexpr DWORD DDLOCK_READONLY = 0x0010;
inline constexpr DWORD DDLOCK_WRITEONLY = 0x0020;
inline constexpr DWORD DDFLIP_WAIT = 0x0001;

inline constexpr DWORD DDSCL_FULLSCREEN = 0x0001;
inline constexpr DWORD DDSCL_ALLOWREBOOT = 0x0002;
inline constexpr DWORD DDSCL_NORMAL = 0x0008;
inline constexpr DWORD DDSCL_EXCLUSIVE = 0x0010;

class IDirect3DDevice2;
using D3DTEXTUREHANDLE = DWORD;

// Every stand-in object gets a serial number, so that recordings can tell objects apart.
uint32_t DX_NextObjectId();

// A surface in memory. The same object answers as the texture interface (Load, GetHandle).
class IDirectDrawSurface {
  public:
    ULONG AddRef();
    ULONG Release();
    HRESULT QueryInterface(REFIID iid, void** out);
    HRESULT GetCaps(DDSCAPS* caps);
    HRESULT GetSurfaceDesc(DDSURFACEDESC* desc);
    // Only whole-surface locks: rect must be null.
    HRESULT Lock(const void* rect, DDSURFACEDESC* desc, DWORD flags, void* event);
    HRESULT Unlock(void* rect);
    HRESULT IsLost();
    HRESULT Restore();
    HRESULT Flip(IDirectDrawSurface* target, DWORD flags);
    HRESULT GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** out);
    HRESULT AddAttachedSurface(IDirectDrawSurface* surface);
    // Texture interface.
    HRESULT Load(IDirectDrawSurface* source);
    HRESULT GetHandle(IDirect3DDevice2* device, D3DTEXTUREHANDLE* handle);

    // Stand-in state, read by the device and the rasterizer.
    uint32_t refs = 1;
    uint32_t id = DX_NextObjectId();
    DDSURFACEDESC desc;                        // size, pitch, format, caps
    std::vector<uint8_t> memory;               // the pixels, pitch bytes per row
    std::vector<IDirectDrawSurface*> attached; // back buffer or z-buffer (one reference each)
    IDirectDrawSurface* flipPartner = nullptr; // the back buffer of a flipping primary (not counted)
    bool lost = false;
    bool locked = false;
    uint32_t version = 0;        // bumped at every change of the pixels by Unlock or Load
    uint32_t videoBytes = 0;     // bytes counted against video memory
    D3DTEXTUREHANDLE handle = 0; // texture-handle table id, 0 when none
    std::vector<uint32_t> argb;  // decoded texels for the rasterizer
    uint32_t argbVersion = UINT32_MAX;
    bool argbHasAlpha = false;
};
using IDirect3DTexture2 = IDirectDrawSurface;

using LPDDENUMCALLBACKA = BOOL (*)(GUID* guid, char* description, char* name, void* context);
using LPDDENUMMODESCALLBACK = HRESULT (*)(DDSURFACEDESC* mode, void* context);

// The DirectDraw object; it also answers as the second DirectDraw interface.
class IDirectDraw {
  public:
    ULONG AddRef();
    ULONG Release();
    HRESULT QueryInterface(REFIID iid, void** out);
    HRESULT GetCaps(DDCAPS* driver, DDCAPS* emulation);
    HRESULT SetCooperativeLevel(HWND window, DWORD flags);
    HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC* templ, void* context,
                             LPDDENUMMODESCALLBACK callback);
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits, DWORD refresh, DWORD flags);
    HRESULT RestoreDisplayMode();
    HRESULT GetDisplayMode(DDSURFACEDESC* desc);
    HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** out, void* outer);

    uint32_t refs = 1;
    uint32_t id = DX_NextObjectId();
    int driver = 0; // index of the configured driver
    DWORD level = DDSCL_NORMAL;
    HWND window = nullptr;
};
using IDirectDraw2 = IDirectDraw;

HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, void* context);
HRESULT DirectDrawCreate(GUID* guid, IDirectDraw** out, void* outer);
