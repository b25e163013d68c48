// The GL subset's context: device start-up on DirectDraw and Direct3D, pixel formats, the wgl calls,
// the state reset, private memory, the texture name table, the error rule and glGetString.
#include "glwrap/glcontext.h"

#include "common/text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

// Brings up and takes down the single context that the wrapper shares through this block. The
// pixel-format calls other than GetPixelFormat, and wglCreateContext, enter through
// GLW_StartDevice, which opens DirectDraw and builds the mode and format lists. SetPixelFormat
// must then store a format before wglCreateContext can make the surfaces and the device.
// GLW_StopDevice undoes it in reverse, and several refused calls end there too, so the format has
// to be chosen again afterwards. The name table and the heap count are kept outside the block.
GLContext GLW_Ctx;

namespace {

// ---- window services -----------------------------------------------------------------------------

int32_t g_headlessWidth = 640, g_headlessHeight = 480;

// Without a real window system the DC value itself serves as the window, so a null DC gives a null
// window, which HeadlessGetSize refuses.
HWND HeadlessWindowFromDC(HDC dc) {
    return reinterpret_cast<HWND>(dc);
}
bool HeadlessGetSize(HWND window, int32_t* w, int32_t* h) {
    if (!window) {
        return false;
    }
    *w = g_headlessWidth;
    *h = g_headlessHeight;
    return true;
}
// One size is kept for every headless window, so the handle is ignored.
void HeadlessSetSize(HWND, int32_t w, int32_t h) {
    g_headlessWidth = w;
    g_headlessHeight = h;
}
void HeadlessSetLastError(DWORD) {}

// The entries are matched by position, so their order must follow the members of GLWindowServices.
const GLWindowServices kHeadless{HeadlessWindowFromDC, HeadlessGetSize, HeadlessSetSize,
                                 HeadlessSetLastError};
// Never null: GLW_SetWindowServices puts kHeadless back for a null argument, so the callers use it
// unchecked.
const GLWindowServices* g_win = &kHeadless;

// ---- state outside the block ---------------------------------------------------------------------

bool g_once = false;
// Set by DriverCallback when the primary display can draw in 3D, and read by OpenDirectDraw once
// no secondary adapter was taken.
bool g_primary3D = false;
char g_primaryText[128];

constexpr const char* kVendor = "KUV Software Rendering";

// A null text becomes an empty one, and the size of the array is passed as the limit.
void CopyText(char (&out)[128], const char* in) {
    StrCopyN(out, in ? in : "", sizeof(out));
}

// Gives the window back the size it had when GLW_StartDevice began; nothing happens before a
// window is known.
void ResizeWindowBack() {
    GLContext& c = GLW_Ctx;
    if (c.window) {
        g_win->setWindowSize(c.window, c.windowWidth, c.windowHeight);
    }
}

// ---- name table ----------------------------------------------------------------------------------

struct NameEntry {
    uint32_t name;
    // Not owned by the table: removing or clearing entries frees the entry and leaves the object
    // to the caller.
    void* object;
    NameEntry* next;
};
// A name's chain is its remainder, so names 1, 1002 and 2003 share bucket 1.
constexpr uint32_t kBuckets = 1001;
NameEntry* g_buckets[kBuckets];
// The highest name given to GLW_NameInsert since the last clear. Removing a name does not lower
// it.
uint32_t g_largestName = 0;

// ---- device start-up -----------------------------------------------------------------------------

BOOL DriverCallback(GUID* guid, char* description, char*, void*) {
    // Runs once for each DirectDraw driver. TRUE_ asks for the next one and FALSE_ ends the
    // enumeration, so a driver that cannot be opened is just passed over.
    GLContext& c = GLW_Ctx;
    IDirectDraw* dd = nullptr;
    if (DirectDrawCreate(guid, &dd, nullptr) != DD_OK) {
        return TRUE_;
    }
    CopyText(c.driverText, description);
    c.driverCaps = DDCAPS{};
    // DirectDraw checks dwSize to know the structure's version, so it has to be set before
    // GetCaps.
    c.driverCaps.dwSize = sizeof(DDCAPS);
    c.emulationCaps = DDCAPS{};
    c.emulationCaps.dwSize = sizeof(DDCAPS);
    bool has3D = dd->GetCaps(&c.driverCaps, &c.emulationCaps) == DD_OK && (c.driverCaps.dwCaps & DDCAPS_3D);
    // The primary display is reported with a null GUID, so a GUID marks another adapter.
    if (has3D && guid) {
        c.ddraw = dd; // a secondary 3D adapter: taken at once
        return FALSE_;
    }
    if (has3D) {
        // The primary is only noted and released below, because a secondary adapter may still
        // follow. OpenDirectDraw opens it again if none does.
        g_primary3D = true;
        CopyText(g_primaryText, description);
    }
    dd->Release();
    return TRUE_;
}

// Collects display modes of 16 bits and more, up to the 32 that are kept. DDENUMRET_OK goes on
// with the enumeration, so a refused mode is skipped rather than ending it.
HRESULT ModeCallback(DDSURFACEDESC* d, void*) {
    GLContext& c = GLW_Ctx;
    int32_t w = static_cast<int32_t>(d->dwWidth), h = static_cast<int32_t>(d->dwHeight);
    int32_t bits = static_cast<int32_t>(d->ddpfPixelFormat.dwRGBBitCount);
    if (c.modeCount >= 32 || bits <= 15) {
        return DDENUMRET_OK;
    }
    // The same size and depth can be reported more than once, for instance at several refresh
    // rates; one entry is enough.
    for (int32_t i = 0; i < c.modeCount; ++i) {
        if (c.modes[i].width == w && c.modes[i].height == h && c.modes[i].bits == bits) {
            return DDENUMRET_OK;
        }
    }
    c.modes[c.modeCount++] = GLMode{w, h, bits};
    return DDENUMRET_OK;
}

// Takes the first device with a GUID, RGB colour, render and depth-buffer depths, and support for
// float TL vertices, then cancels the enumeration. The flag behind found tells the caller, since
// an enumeration that accepts nothing can still succeed.
HRESULT DeviceCallback(GUID* guid, char*, char*, D3DDEVICEDESC* hw, D3DDEVICEDESC*, void* found) {
    bool usable = guid && hw->dcmColorModel == D3DCOLOR_RGB && hw->dwDeviceRenderBitDepth != 0 &&
                  hw->dwDeviceZBufferBitDepth != 0 && (hw->dwDevCaps & D3DDEVCAPS_FLOATTLVERTEX);
    if (!usable) {
        return D3DENUMRET_OK;
    }
    GLW_Ctx.deviceGuid = *guid;
    GLW_Ctx.deviceDesc = *hw;
    *static_cast<bool*>(found) = true;
    return D3DENUMRET_CANCEL;
}

bool HasModeWithBits(int32_t bits) {
    for (int32_t i = 0; i < GLW_Ctx.modeCount; ++i) {
        if (GLW_Ctx.modes[i].bits == bits) {
            return true;
        }
    }
    return false;
}

// Combines each colour depth that both the device and a display mode offer with every depth-buffer
// depth of the device and with none. With 16-bit colour and 16- and 24-bit depth buffers this
// gives depths 16, 24 and 0, each single and double buffered: six formats.
void BuildPixelFormats() {
    GLContext& c = GLW_Ctx;
    constexpr DWORD kDepths[3] = {DDBD_16, DDBD_24, DDBD_32};
    constexpr int32_t kBits[3] = {16, 24, 32};
    DWORD mask = DDBD_16 | DDBD_24 | DDBD_32;
    DWORD r = c.deviceDesc.dwDeviceRenderBitDepth & mask, z = c.deviceDesc.dwDeviceZBufferBitDepth & mask;
    c.formatCount = 0;
    // The fullest case is 3 colour depths by 4 depth choices by 2 bufferings, exactly the limit of
    // 24. A device with no usable colour or depth bits leaves the list empty.
    for (int i = 0; i < 3 && r && z && c.formatCount < 24; ++i) {
        if (!(r & kDepths[i])) {
            continue;
        }
        r &= ~kDepths[i];
        if (!HasModeWithBits(kBits[i])) {
            continue;
        }
        int32_t depths[4];
        int n = 0;
        for (int j = 0; j < 3; ++j) {
            if (z & kDepths[j]) {
                depths[n++] = kBits[j];
            }
        }
        // The closing zero is the choice without a depth buffer; for it CreateRendering makes
        // none.
        depths[n++] = 0;
        for (int j = 0; j < n && c.formatCount < 24; ++j) {
            c.formats[c.formatCount++] = GLPixelFormat{0, kBits[i], depths[j]};
            if (c.formatCount < 24) {
                c.formats[c.formatCount++] = GLPixelFormat{1, kBits[i], depths[j]};
            }
        }
    }
}

// Lets the interfaces go in the reverse of the order they were obtained. The pointers are cleared
// so that a second call releases nothing.
void ReleaseDirectDraw() {
    GLContext& c = GLW_Ctx;
    if (c.d3d) {
        c.d3d->Release();
    }
    if (c.ddraw2) {
        c.ddraw2->Release();
    }
    if (c.ddraw) {
        c.ddraw->Release();
    }
    c.d3d = nullptr;
    c.ddraw2 = nullptr;
    c.ddraw = nullptr;
}

// The driver that can draw in 3D (a secondary 3D adapter first, else the primary display when it
// can), its display modes, Direct3D and a device for it: the pixel formats offered are built from
// what was found, so that none promises a depth the device or the display modes cannot give.
// False on any failure.
bool OpenDirectDraw(HWND window) {
    GLContext& c = GLW_Ctx;
    g_primary3D = false;
    // A failed enumeration is forgiven if the callback had already taken an adapter.
    if (DirectDrawEnumerateA(DriverCallback, nullptr) != DD_OK && !c.ddraw) {
        return false;
    }
    if (!c.ddraw && g_primary3D) {
        // The callback released the primary after looking at it, so it is opened anew here with
        // the null GUID.
        if (DirectDrawCreate(nullptr, &c.ddraw, nullptr) != DD_OK) {
            c.ddraw = nullptr;
        }
        CopyText(c.driverText, g_primaryText);
    }
    if (!c.ddraw) {
        return false;
    }
    c.ddraw->SetCooperativeLevel(window, DDSCL_NORMAL);
    void* dd2 = nullptr;
    if (c.ddraw->QueryInterface(IID_IDirectDraw2, &dd2) != DD_OK || !dd2) {
        return false;
    }
    c.ddraw2 = static_cast<IDirectDraw2*>(dd2);
    // The callback overwrote these caps for each driver it opened, so they may describe another
    // one. They are read again from the driver that was chosen.
    c.driverCaps = DDCAPS{};
    c.driverCaps.dwSize = sizeof(DDCAPS);
    c.emulationCaps = DDCAPS{};
    c.emulationCaps.dwSize = sizeof(DDCAPS);
    c.ddraw2->GetCaps(&c.driverCaps, &c.emulationCaps);

    c.modeCount = 0;
    // The modes are listed in exclusive full-screen mode. The normal level is restored before the
    // result is looked at, so the failure return below does not leave the screen taken.
    c.ddraw2->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE);
    HRESULT enumerated = c.ddraw2->EnumDisplayModes(0, nullptr, nullptr, ModeCallback);
    c.ddraw2->SetCooperativeLevel(window, DDSCL_NORMAL);
    if (enumerated != DD_OK || c.modeCount == 0) {
        return false;
    }
    void* d3d = nullptr;
    if (c.ddraw2->QueryInterface(IID_IDirect3D2, &d3d) != DD_OK || !d3d) {
        return false;
    }
    c.d3d = static_cast<IDirect3D2*>(d3d);
    bool found = false;
    // Both tests are needed: the call can succeed although DeviceCallback accepted no device.
    if (c.d3d->EnumDevices(DeviceCallback, &found) != D3D_OK || !found) {
        return false;
    }
    BuildPixelFormats();
    return true;
}

// ---- context creation ----------------------------------------------------------------------------

int32_t ChooseMode(int32_t bits, int32_t w, int32_t h) {
    // Index of the mode with the wanted depth whose width and height differ least in sum, or -1 if
    // none has that depth. For a 700 by 500 window, 640 by 480 is 80 away and 800 by 600 is 200
    // away. On a tie the earlier mode stays.
    const GLContext& c = GLW_Ctx;
    int32_t best = -1, bestDistance = 100000;
    for (int32_t i = 0; i < c.modeCount; ++i) {
        if (c.modes[i].bits != bits) {
            continue;
        }
        int32_t d = std::abs(c.modes[i].width - w) + std::abs(c.modes[i].height - h);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void ReleaseSurface(IDirectDrawSurface*& s) {
    if (s) {
        s->Release();
        s = nullptr;
    }
}

bool CreateFlippingPrimary() {
    // Makes a primary surface with one back buffer to flip to. It counts as a success only if the
    // back buffer lies in video memory; otherwise both are given up and CreateFrontSurfaces tries
    // a plain primary.
    GLContext& c = GLW_Ctx;
    DDSURFACEDESC d;
    d.dwSize = sizeof(DDSURFACEDESC);
    d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    d.dwBackBufferCount = 1;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    if (c.ddraw2->CreateSurface(&d, &c.primary, nullptr) != DD_OK) {
        c.primary = nullptr;
        return false;
    }
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    DDSURFACEDESC bd;
    bd.dwSize = sizeof(DDSURFACEDESC);
    bool kept = c.primary->GetAttachedSurface(&caps, &c.back) == DD_OK && c.back &&
                c.back->GetSurfaceDesc(&bd) == DD_OK && (bd.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY);
    if (c.back) {
        // The primary holds the back buffer; the context keeps it without a reference of its own.
        c.back->Release();
    }
    if (!kept) {
        // The back buffer goes with the primary that holds it, so its pointer must be cleared too.
        c.back = nullptr;
        ReleaseSurface(c.primary);
    }
    return kept;
}

bool CreateFrontSurfaces(bool doubleBuffered) {
    // A plain primary also serves a double-buffered format whose flipping chain failed. c.back
    // then stays null, and later code goes by that pointer rather than by the format.
    GLContext& c = GLW_Ctx;
    if (doubleBuffered && CreateFlippingPrimary()) {
        return true;
    }
    DDSURFACEDESC d;
    d.dwSize = sizeof(DDSURFACEDESC);
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_3DDEVICE;
    if (c.ddraw2->CreateSurface(&d, &c.primary, nullptr) != DD_OK) {
        c.primary = nullptr;
        return false;
    }
    return true;
}

bool CreateZBuffer(const GLMode& mode, int32_t depthBits) {
    GLContext& c = GLW_Ctx;
    DDSURFACEDESC d;
    d.dwSize = sizeof(DDSURFACEDESC);
    d.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_ZBUFFERBITDEPTH;
    // The depth buffer takes the size of the display mode, because it has to match the surface it
    // is attached to.
    d.dwWidth = static_cast<DWORD>(mode.width);
    d.dwHeight = static_cast<DWORD>(mode.height);
    d.dwZBufferBitDepth = static_cast<DWORD>(depthBits);
    d.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
    if (c.ddraw2->CreateSurface(&d, &c.zbuffer, nullptr) != DD_OK) {
        c.zbuffer = nullptr;
        return false;
    }
    // This must be the same choice of surface that CreateRendering hands to CreateDevice, or the
    // device would draw to one without a depth buffer.
    IDirectDrawSurface* holder = c.back ? c.back : c.primary;
    bool attached = holder->AddAttachedSurface(c.zbuffer) == DD_OK;
    // Attached, the z-buffer lives as long as its holder; the context keeps no reference of its own.
    c.zbuffer->Release();
    if (!attached) {
        c.zbuffer = nullptr;
    }
    return attached;
}

bool CreateViewportAndBackground(const GLMode& mode) {
    // The viewport has to be added to the device before its values are set and before it is made
    // current. Objects made before a failure stay in the context, where GLW_ReleaseRendering finds
    // them.
    GLContext& c = GLW_Ctx;
    if (c.d3d->CreateViewport(&c.viewport, nullptr) != D3D_OK) {
        c.viewport = nullptr;
        return false;
    }
    if (c.device->AddViewport(c.viewport) != D3D_OK) {
        return false;
    }
    GLW_SetViewport(0, 0, mode.width, mode.height);
    if (c.device->SetCurrentViewport(c.viewport) != D3D_OK) {
        return false;
    }
    if (c.d3d->CreateMaterial(&c.background, nullptr) != D3D_OK) {
        c.background = nullptr;
        return false;
    }
    D3DMATERIAL m;
    m.dwSize = sizeof(D3DMATERIAL);
    m.dwRampSize = 1;
    D3DMATERIALHANDLE handle = 0;
    // Each step needs the one before: the handle comes from the filled material, and the viewport
    // takes the handle as its background.
    return c.background->SetMaterial(&m) == D3D_OK && c.background->GetHandle(c.device, &handle) == D3D_OK &&
           c.viewport->SetBackground(handle) == D3D_OK;
}

void SetInitialRenderStates() {
    // Writes the state held in the context to the fresh device, so that the two agree from the
    // first draw. The remaining values are fixed ones.
    GLContext& c = GLW_Ctx;
    IDirect3DDevice2* d = c.device;
    d->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, 0);
    d->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1);
    d->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, c.alphaTest);
    d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, c.blend);
    // Without a depth buffer there is nothing to write to, so depth writes follow the surface's
    // presence.
    d->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, c.zbuffer != nullptr);
    d->SetRenderState(D3DRENDERSTATE_ZENABLE, c.depthTest);
    d->SetRenderState(D3DRENDERSTATE_SHADEMODE, c.d3dShadeMode);
    GLW_ApplyDither();
    d->SetRenderState(D3DRENDERSTATE_FOGENABLE, 0);
    d->SetRenderState(D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_NONE);
    d->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
    GLW_ApplyCull();
    d->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, c.d3dTexBlend);
    d->SetRenderState(D3DRENDERSTATE_TEXTUREMIN, c.d3dTexMin);
    d->SetRenderState(D3DRENDERSTATE_TEXTUREMAG, c.d3dTexMag);
    d->SetRenderState(D3DRENDERSTATE_TEXTUREADDRESSU, c.d3dAddressU);
    d->SetRenderState(D3DRENDERSTATE_TEXTUREADDRESSV, c.d3dAddressV);
    d->SetRenderState(D3DRENDERSTATE_TEXTUREADDRESS, c.d3dAddress);
    d->SetRenderState(D3DRENDERSTATE_WRAPU, 0);
    d->SetRenderState(D3DRENDERSTATE_WRAPV, 0);
}

// The rendering wglCreateContext sets up once the driver is open and a format is set: the display
// mode nearest the window in the format's colour depth, the surfaces, the depth buffer, the
// device, its texture formats and viewport, and the initial render state. False on any failure,
// with whatever was made released again.
bool CreateRendering(HDC dc, HWND window) {
    GLContext& c = GLW_Ctx;
    c.window = window;
    c.dc = dc;
    int32_t w = 0, h = 0;
    g_win->getWindowSize(window, &w, &h);
    // Format numbers start at 1. wglCreateContext has already refused 0, so the index cannot be
    // negative here.
    const GLPixelFormat& pf = c.formats[c.pixelFormat - 1];
    c.mode = ChooseMode(pf.colorBits, w, h);
    if (c.mode < 0) {
        return false;
    }
    const GLMode mode = c.modes[c.mode];
    // DirectDraw lets the display mode be changed in exclusive full-screen mode, so this comes
    // before SetDisplayMode.
    c.ddraw2->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE);
    // The chain stops at the first failure. Its order matters: the surfaces are made in the new
    // mode, and the depth buffer must be attached before the device is created on its holder.
    bool ok = c.ddraw2->SetDisplayMode(mode.width, mode.height, mode.bits, 0, 0) == DD_OK &&
              CreateFrontSurfaces(pf.doubleBuffered != 0) &&
              (pf.depthBits == 0 || CreateZBuffer(mode, pf.depthBits));
    if (ok) {
        ok = c.d3d->CreateDevice(c.deviceGuid, c.back ? c.back : c.primary, &c.device) == D3D_OK;
        if (!ok) {
            c.device = nullptr;
        }
    }
    if (ok) {
        // The device reports its own caps into deviceDesc, replacing those of the enumeration,
        // before the texture formats and viewport are set up. The software description is required
        // by the call and not used.
        D3DDEVICEDESC hel;
        hel.dwSize = sizeof(D3DDEVICEDESC);
        c.deviceDesc.dwSize = sizeof(D3DDEVICEDESC);
        c.device->GetCaps(&c.deviceDesc, &hel);
        ok = GLW_ChooseTexFormats() && CreateViewportAndBackground(mode);
    }
    if (!ok) {
        // Copes with a half-built set, as it releases just what is there, and puts the display
        // mode back.
        GLW_ReleaseRendering();
        return false;
    }
    SetInitialRenderStates();
    g_win->setWindowSize(window, mode.width, mode.height);
    // Set last, so a nonzero context means that everything above succeeded. It is also the number
    // wglCreateContext turns into the handle.
    c.context = 1;
    return true;
}

} // namespace

// ---- window services, errors, memory -------------------------------------------------------------

void GLW_SetWindowServices(const GLWindowServices* services) {
    // The table is kept by pointer, so it must outlive its use here.
    g_win = services ? services : &kHeadless;
}

void GLW_SetHeadlessWindowSize(int32_t width, int32_t height) {
    g_headlessWidth = width;
    g_headlessHeight = height;
}

// Reports a failed call to the window services with code 0; the callers give the failure itself
// through their return value.
void GLW_FailWin32() {
    g_win->setLastError(0);
}
HWND GLW_WindowFromDC(HDC dc) {
    return g_win->windowFromDC(dc);
}

// The first error stays until glGetError takes it, so later ones are dropped meanwhile. The code
// comes back unchanged, whether it was stored or not.
GLenum GLW_RecordError(GLenum code) {
    if (GLW_Ctx.pendingError == 0) {
        GLW_Ctx.pendingError = code;
    }
    return code;
}

// The private heap: blocks of the ordinary heap under a budget of 1 MB, so that running out of it
// behaves as the bounded heap does (a null pointer, reported by the callers as GL_OUT_OF_MEMORY).
namespace {
constexpr size_t kHeapLimit = 1u << 20;
constexpr size_t kHeader = 16; // keeps the block size; keeps the caller's pointer 16-byte aligned
// Counts the headers as well as the blocks: an allocation of 100 bytes uses 116.
size_t g_heapUsed = 0;
} // namespace

void* GLW_HeapAlloc(size_t bytes) {
    // The first test keeps the sum in the second from wrapping round for a huge request.
    if (bytes > kHeapLimit || g_heapUsed + bytes + kHeader > kHeapLimit) {
        return nullptr;
    }
    auto* block = static_cast<uint8_t*>(std::malloc(bytes + kHeader));
    if (!block) {
        return nullptr;
    }
    std::memcpy(block, &bytes, sizeof(bytes));
    g_heapUsed += bytes + kHeader;
    return block + kHeader;
}

void GLW_HeapFree(void* p) {
    if (!p) {
        return;
    }
    // The pointer must come from GLW_HeapAlloc, as the size is read from the header before it.
    // Null has been let through above as nothing to free.
    uint8_t* block = static_cast<uint8_t*>(p) - kHeader;
    size_t bytes;
    std::memcpy(&bytes, block, sizeof(bytes));
    g_heapUsed -= bytes + kHeader;
    std::free(block);
}

// ---- name table ----------------------------------------------------------------------------------

void GLW_NameClear() {
    // Head is a reference into the table, so each bucket ends up null. The next pointer is saved
    // first because the entry is freed before the step.
    for (NameEntry*& head : g_buckets) {
        while (head) {
            NameEntry* next = head->next;
            GLW_HeapFree(head);
            head = next;
        }
    }
    g_largestName = 0;
}

void GLW_NameForEach(void (*visit)(void* object)) {
    for (NameEntry* head : g_buckets) {
        // The step reads e->next after the visit, so visit must not remove the entry it was called
        // for.
        for (NameEntry* e = head; e; e = e->next) {
            visit(e->object);
        }
    }
}

// Null stands both for an unknown name and for a name stored with a null object.
void* GLW_NameFind(uint32_t name) {
    for (NameEntry* e = g_buckets[name % kBuckets]; e; e = e->next) {
        if (e->name == name) {
            return e->object;
        }
    }
    return nullptr;
}

bool GLW_NameInsert(uint32_t name, void* object) {
    // Raised before the allocation, so a name counts here even if its entry then cannot be made.
    if (name > g_largestName) {
        g_largestName = name;
    }
    NameEntry*& head = g_buckets[name % kBuckets];
    for (NameEntry* e = head; e; e = e->next) {
        if (e->name == name) {
            // A known name gets the new object in place; the old one is not freed here. No
            // allocation is needed, so this path cannot fail.
            e->object = object;
            return true;
        }
    }
    auto* e = static_cast<NameEntry*>(GLW_HeapAlloc(sizeof(NameEntry)));
    if (!e) {
        return false;
    }
    *e = NameEntry{name, object, head};
    // The new entry already points to the old head, so the chain stays whole.
    head = e;
    return true;
}

void GLW_NameRemove(uint32_t name) {
    // Walks the links rather than the entries, so that removing the head of a chain and one in its
    // middle are the same assignment. An unknown name changes nothing.
    for (NameEntry** link = &g_buckets[name % kBuckets]; *link; link = &(*link)->next) {
        if ((*link)->name == name) {
            NameEntry* dead = *link;
            *link = dead->next;
            GLW_HeapFree(dead);
            return;
        }
    }
}

uint32_t GLW_NameFreeRun(uint32_t n) {
    // The usual case: the run fits above the highest name. After a clear this gives 1, and with 5
    // as the highest it gives 6.
    if (UINT32_MAX - n > g_largestName) {
        return g_largestName + 1;
    }
    // The first run of n unused names from 0 upward, found between the used names in order (the same
    // answer as testing every name, without walking four billion of them).
    std::vector<uint32_t> used;
    for (NameEntry* head : g_buckets) {
        for (NameEntry* e = head; e; e = e->next) {
            used.push_back(e->name);
        }
    }
    std::sort(used.begin(), used.end());
    // 64 bits wide so that stepping past the name UINT32_MAX does not wrap to 0. For used names 1,
    // 2 and 6 and n = 3, start moves to 2, then 3; the gap before 6 is 3 wide, so the run begins
    // at 3.
    uint64_t start = 0;
    for (uint32_t name : used) {
        if (name - start >= n) {
            break;
        }
        start = static_cast<uint64_t>(name) + 1;
    }
    // The gap after the last used name has not been measured by the loop, so its end is checked
    // against the name range. Without room the result is 0.
    bool fits = start + n - 1 <= UINT32_MAX && n > 0;
    return fits ? static_cast<uint32_t>(start) : 0;
}

// ---- state reset ---------------------------------------------------------------------------------

void GLW_ResetState() {
    // Clears the whole block, then sets the defaults that are not zero. Interface pointers are
    // overwritten without a release, so no device may be open at this time.
    GLContext& c = GLW_Ctx;
    c = GLContext{};
    c.primitive = GLW_OUTSIDE;
    for (int i = 0; i < 16; ++i) {
        // Every fifth element of a 4 by 4 matrix is on the diagonal (0, 5, 10, 15), which makes
        // both matrices the identity.
        c.modelview[i] = c.projection[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
    c.matrixMode = GL_MODELVIEW;
    c.color = 0xFFFFFFFF;
    c.texCoord[3] = 1.0f;
    c.alphaFunc = GL_ALWAYS;
    c.blendSrc = GL_ONE;
    c.blendDst = GL_ZERO;
    c.depthFunc = GL_LESS;
    c.depthWrite = 1;
    c.depthNear = 0.0f;
    c.depthFar = 1.0f;
    c.zScale = c.zOffset = 0.4995f;
    c.shadeModel = GL_SMOOTH;
    c.d3dShadeMode = D3DSHADE_GOURAUD;
    c.fogMode = GL_LINEAR;
    c.fogEnd = 1.0f;
    c.fogScale = 1.0f;
    c.polygonMode[0] = c.polygonMode[1] = GL_FILL;
    c.cullFace = GL_BACK;
    c.frontFace = GL_CCW;
    c.texEnvMode = GL_MODULATE;
    c.d3dTexBlend = D3DTBLEND_MODULATE;
    c.d3dTexMin = c.d3dTexMag = D3DFILTER_NEAREST;
    c.d3dAddressU = c.d3dAddressV = c.d3dAddress = D3DTADDRESS_WRAP;
    c.displayHeight = 1.0f;
    c.dirty = GLW_DIRTY_ALL;
    c.modelviewClass = c.projectionClass = 1;
    // All six plane bits are set, the neutral start for an AND over the vertices' codes.
    c.batch.clipAnd = 63;
    c.batch.posWidth = 2;
    for (D3DTLVERTEX& v : c.tl) {
        v = D3DTLVERTEX{0.0f, 0.0f, 0.0f, 1.0f, 0xFFFFFFFFu, 0xFF000000u, 0.0f, 0.0f};
    }
    c.preloadFrame = UINT32_MAX; // the frame before the first: uploads at start-up preload
    GLW_ResetTextures();
    // These two choose by the state set above, so they must stay at the end.
    GLW_ChooseVertexRoutines();
    GLW_ChooseClipAttributes();
}

// ---- device start and stop -----------------------------------------------------------------------

bool GLW_StartDevice(HWND window) {
    GLContext& c = GLW_Ctx;
    // The full reset happens on the first start alone. A later restart after GLW_StopDevice keeps
    // the GL state as it was.
    if (!g_once) {
        GLW_NameClear();
        GLW_ResetState();
        g_once = true;
    }
    // Repeats the outcome of the earlier attempt. Since initialised is set before the attempt and
    // GLW_StopDevice leaves a device that never became ready alone, a failed opening is
    // remembered, not tried again.
    if (c.initialised) {
        return c.ready != 0;
    }
    c.initialised = 1;
    c.window = window;
    c.windowWidth = c.windowHeight = 0;
    // The size is taken before OpenDirectDraw switches to exclusive mode, as ResizeWindowBack
    // needs the original.
    g_win->getWindowSize(window, &c.windowWidth, &c.windowHeight);
    bool ok = OpenDirectDraw(window);
    if (!ok) {
        ReleaseDirectDraw();
        ResizeWindowBack();
        return false;
    }
    c.context = 0;
    c.device = nullptr;
    c.pixelFormat = 0;
    c.ready = 1;
    ResizeWindowBack();
    return true;
}

void GLW_ReleaseRendering() {
    GLContext& c = GLW_Ctx;
    // The textures go first, while the device they belong to still exists. After them follow the
    // objects made from the device or for it, then the device, then its surfaces.
    if (c.device) {
        GLW_ReleaseAllTextures();
    }
    if (c.background) {
        c.background->Release();
    }
    if (c.viewport) {
        c.viewport->Release();
    }
    if (c.device) {
        c.device->Release();
    }
    if (c.primary) {
        c.primary->Release();
    }
    c.background = nullptr;
    c.viewport = nullptr;
    c.device = nullptr;
    // Back and zbuffer are only cleared: the context holds no reference to them, and releasing the
    // primary lets them go.
    c.primary = c.back = c.zbuffer = nullptr;
    c.sceneOpen = 0;
    if (c.ddraw2) {
        // ddraw2 outlives the rendering, so the desktop mode and the normal level can be restored
        // here, before ReleaseDirectDraw.
        c.ddraw2->RestoreDisplayMode();
        c.ddraw2->SetCooperativeLevel(c.window, DDSCL_NORMAL);
    }
}

void GLW_StopDevice() {
    GLContext& c = GLW_Ctx;
    // Stopping twice, or before a start, does nothing, so the failure paths can call this without
    // checking.
    if (!c.initialised || !c.ready) {
        return;
    }
    if (c.device) {
        GLW_ReleaseRendering();
    }
    c.context = 0;
    c.pixelFormat = 0;
    ReleaseDirectDraw();
    c.ready = 0;
    // Clearing this lets the next GLW_StartDevice open DirectDraw again.
    c.initialised = 0;
}

// ---- pixel formats -------------------------------------------------------------------------------

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd) {
    // Result is the format number counted from 1, or 0 on failure. A bad descriptor or an unmet
    // request also stops the device, including one that was already running.
    GLContext& c = GLW_Ctx;
    if (!pfd || pfd->nSize != sizeof(PIXELFORMATDESCRIPTOR) || pfd->nVersion != 1) {
        GLW_StopDevice();
        GLW_FailWin32();
        return 0;
    }
    if (!GLW_StartDevice(GLW_WindowFromDC(dc))) {
        GLW_FailWin32();
        return 0;
    }
    // These features are in none of the formats, so asking for one refuses the request outright.
    // The loop below is then skipped.
    bool refused = (pfd->dwFlags & (PFD_STEREO | PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI)) ||
                   pfd->iPixelType != PFD_TYPE_RGBA || pfd->cAlphaBits || pfd->cAccumBits ||
                   pfd->cStencilBits || pfd->cAuxBuffers;
    int best = -1, bestScore = 10000;
    int32_t wantDouble = (pfd->dwFlags & PFD_DOUBLEBUFFER) ? 1 : 0;
    for (int i = 0; i < c.formatCount && !refused && bestScore != 0; ++i) {
        const GLPixelFormat& f = c.formats[i];
        // Double buffering and the presence of a depth buffer must match; the number of bits may
        // differ and is scored instead.
        if (f.doubleBuffered != wantDouble || (pfd->cDepthBits != 0) != (f.depthBits != 0)) {
            continue;
        }
        // Colour counts sixteen times as much as depth. For 24-bit colour and depth, a 24/16
        // format scores 8 and a 32/24 format 16 * 8 = 128, so the first is chosen. A score of 0
        // ends the search.
        int score = std::abs(f.colorBits - pfd->cColorBits);
        if (pfd->cDepthBits) {
            score = 16 * score + std::abs(f.depthBits - pfd->cDepthBits);
        }
        if (score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    if (refused || best < 0) {
        GLW_StopDevice();
        GLW_FailWin32();
        return 0;
    }
    return best + 1;
}

int DescribePixelFormat(HDC dc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* pfd) {
    GLContext& c = GLW_Ctx;
    if (bytes != sizeof(PIXELFORMATDESCRIPTOR) || !pfd) {
        GLW_FailWin32();
        return 0;
    }
    // Remembers whether the device was running, so that a mere question does not leave it open.
    bool wasReady = c.ready != 0;
    bool ready = GLW_StartDevice(GLW_WindowFromDC(dc));
    if (!ready || format < 1 || format > c.formatCount) {
        if (!wasReady) {
            GLW_StopDevice();
        }
        GLW_FailWin32();
        return 0;
    }
    const GLPixelFormat& f = c.formats[format - 1];
    std::memset(pfd, 0, sizeof(PIXELFORMATDESCRIPTOR));
    pfd->nVersion = 1;
    pfd->dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (f.doubleBuffered ? PFD_DOUBLEBUFFER : 0);
    pfd->iPixelType = PFD_TYPE_RGBA;
    pfd->cColorBits = static_cast<BYTE>(f.colorBits);
    pfd->cDepthBits = static_cast<BYTE>(f.depthBits);
    // A successful call returns the number of formats, which is how a caller learns the highest
    // valid one.
    int count = c.formatCount;
    if (!wasReady) {
        GLW_StopDevice();
    }
    return count;
}

int GetPixelFormat(HDC) {
    // Unlike its neighbours this does not start the device. A result of 0 can also mean that it is
    // running with no format set yet.
    if (!GLW_Ctx.initialised || !GLW_Ctx.ready) {
        GLW_FailWin32();
        return 0;
    }
    return GLW_Ctx.pixelFormat;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
    GLContext& c = GLW_Ctx;
    bool ready = GLW_StartDevice(GLW_WindowFromDC(dc));
    // Once a device exists the format is fixed. Such a late call, like one with a bad number,
    // falls through to GLW_StopDevice and takes the existing rendering down.
    if (ready && format >= 1 && format <= c.formatCount && !c.device) {
        c.pixelFormat = format;
        return TRUE_;
    }
    GLW_StopDevice();
    GLW_FailWin32();
    return FALSE_;
}

// ---- wgl -----------------------------------------------------------------------------------------

HGLRC wglCreateContext(HDC dc) {
    GLContext& c = GLW_Ctx;
    HWND window = GLW_WindowFromDC(dc);
    bool ready = GLW_StartDevice(window);
    // Tested in this order so that CreateRendering runs just when the driver is open, no context
    // exists and a format is set. Any refusal stops the device, so asking for a second context
    // also ends the first.
    if (!ready || c.context || c.pixelFormat == 0 || !CreateRendering(dc, window)) {
        GLW_StopDevice();
        GLW_FailWin32();
        return nullptr;
    }
    return GLW_Handle(1);
}

BOOL wglDeleteContext(HGLRC h) {
    // The test for 0 comes first, so that no handle is accepted while there is no context.
    if (GLW_Ctx.context == 0 || h != GLW_Handle(GLW_Ctx.context)) {
        GLW_FailWin32();
        return FALSE_;
    }
    // Closes DirectDraw as well and clears the format, so a new context needs SetPixelFormat
    // again.
    GLW_StopDevice();
    return TRUE_;
}

BOOL wglMakeCurrent(HDC dc, HGLRC h) {
    GLContext& c = GLW_Ctx;
    // Another DC is accepted as long as it belongs to the window the device was started for, and
    // it becomes the current one.
    if (c.ready && h == GLW_Handle(c.context) && GLW_WindowFromDC(dc) == c.window) {
        c.dc = dc;
        return TRUE_;
    }
    GLW_FailWin32();
    return FALSE_;
}

HGLRC wglGetCurrentContext() {
    // No separate mark for being current is kept: the context counts as current from its creation
    // until the device stops.
    if (GLW_Ctx.ready && GLW_Ctx.context) {
        return GLW_Handle(GLW_Ctx.context);
    }
    GLW_FailWin32();
    return nullptr;
}

HDC wglGetCurrentDC() {
    if (GLW_Ctx.ready && GLW_Ctx.context) {
        return GLW_Ctx.dc;
    }
    GLW_FailWin32();
    return nullptr;
}

BOOL wglShareLists(HGLRC a, HGLRC b) {
    // With a single context, sharing can only mean sharing with itself.
    if (a == b) {
        return TRUE_;
    }
    GLW_FailWin32();
    return FALSE_;
}

// ---- errors and strings --------------------------------------------------------------------------

GLenum GLAPIENTRY glGetError() {
    // Between glBegin and glEnd the call is itself an error. It is returned at once and also
    // recorded, unless an older one is waiting, and nothing is cleared.
    if (GLW_InsideBeginEnd()) {
        GLW_RecordError(GL_INVALID_OPERATION);
        return GL_INVALID_OPERATION;
    }
    GLenum code = GLW_Ctx.pendingError;
    // Clearing makes room for the next error, as GLW_RecordError keeps the first one it gets.
    GLW_Ctx.pendingError = 0;
    return code;
}

const GLubyte* GLAPIENTRY glGetString(GLenum name) {
    if (GLW_InsideBeginEnd()) {
        GLW_RecordError(GL_INVALID_OPERATION);
        return nullptr;
    }
    // The answers are string literals, so the caller may keep the pointer and must not free it. An
    // unknown name records an error and returns null.
    const char* text = nullptr;
    switch (name) {
    case GL_VENDOR:
        text = kVendor;
        break;
    case GL_RENDERER:
        text = "DirectX v5.0";
        break;
    case GL_VERSION:
        text = "1.1 D3D Wrapper 1.0";
        break;
    case GL_EXTENSIONS:
        text = "";
        break;
    default:
        GLW_RecordError(GL_INVALID_ENUM);
        return nullptr;
    }
    return reinterpret_cast<const GLubyte*>(text);
}
