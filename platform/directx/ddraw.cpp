// DirectDraw stand-in: the simulated adapter, recording and failure injection, display modes, surfaces
// in memory, lost surfaces, the flip chain and presentation.
#include "platform/directx/ddrawint.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// A plan for making one named call fail. DXI_Enter counts skip down first, letting those calls
// through, then counts times down while returning result.
struct Failure {
    int skip = 0;
    HRESULT result = DD_OK;
    int times = 0;
};

// The whole simulated computer: configuration, recording, planned failures, memory accounting,
// display mode and visible image. There is one per process, so every DirectDraw object shares it,
// and nothing here takes a lock.
struct Machine {
    DXConfig config = DX_DefaultConfig();
    // Raised by DXI_Created and lowered by DXI_Destroyed. DX_Configure relies on it to know
    // whether the configuration can still be replaced.
    int live = 0;
    bool recording = false;
    std::vector<DXCall> calls;
    std::map<std::string, Failure> failures;
    // Plain pointers without references. NewSurface adds an entry and the final Release removes
    // it, so DX_LoseSurfaces can walk the list without meeting a deleted surface.
    std::vector<IDirectDrawSurface*> surfaces;
    uint32_t videoUsed = 0;
    // While this is false the mode field is ignored and the desktop mode applies.
    bool modeSet = false;
    DXMode mode;
    bool modeChanged = false; // another program switched the mode: the primary needs it set again
    DXPresentHook hook = nullptr;
    // The last presented image as 0xRRGGBB pixels without padding. It is written when no present
    // hook is installed.
    std::vector<uint32_t> front;
    uint32_t frontWidth = 0, frontHeight = 0;
    uint32_t presents = 0;
};

// The machine is built on first use, so it is ready even for calls made during static
// initialization. DX_DefaultConfig runs inside that construction and therefore must not call M(),
// which would enter the unfinished initialization again.
Machine& M() {
    static Machine m;
    return m;
}

constexpr uint32_t kMaxSide = 16384;
// The side limit alone is not enough: 16384 x 16384 at 4 bytes would be 1 GiB. Staying within 256
// MiB also means that the byte count fits the 32-bit videoBytes field and the pitch fits a LONG.
constexpr uint64_t kMaxBytes = 256u << 20;

// The index is folded into the first field, so driver 2 gets 0x4B550102. DirectDrawCreate finds a
// driver by rebuilding these values, so enumeration and creation must both use this function.
GUID DriverGuid(int i) {
    return GUID{0x4B550100u + static_cast<uint32_t>(i), 0x0001, 0x0003, {}};
}

// The desktop takes the first configured mode of 16 or 32 bits, which makes the order of the mode
// list significant. A list without such a mode falls back to 640 x 480 at 16 bits.
DXMode DesktopMode() {
    for (const DXMode& m : M().config.modes) {
        if (m.bits == 16 || m.bits == 32) {
            return m;
        }
    }
    return DXMode{640, 480, 16};
}

DXMode CurrentMode() {
    return M().modeSet ? M().mode : DesktopMode();
}

// Any depth other than 16 gets the 32-bit layout, so callers that care must check or correct the
// depth themselves. CreatePrimary does this by refusing other modes beforehand.
DDPIXELFORMAT TargetFormat(uint32_t bits) {
    return bits == 16 ? DX_RgbFormat(16, 0xF800, 0x07E0, 0x001F, 0)
                      : DX_RgbFormat(32, 0xFF0000, 0xFF00, 0xFF, 0);
}

// Makes a surface of the given size and format; counts video memory.
HRESULT NewSurface(uint32_t width, uint32_t height, const DDPIXELFORMAT& format, DWORD caps,
                   IDirectDrawSurface** out) {
    // Whole-number division makes depths under 8 bits come out as 0, and the check below refuses
    // them.
    uint32_t bytesPerPixel = format.dwRGBBitCount / 8;
    uint64_t bytes = static_cast<uint64_t>(width) * height * bytesPerPixel;
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || bytesPerPixel == 0 ||
        bytes > kMaxBytes) {
        return DDERR_INVALIDPARAMS;
    }
    Machine& m = M();
    // Only surfaces marked as video memory are charged against the budget. The sum is formed in 64
    // bits, so it cannot wrap around before the comparison.
    if ((caps & DDSCAPS_VIDEOMEMORY) && m.videoUsed + bytes > m.config.videoMemory) {
        return DDERR_OUTOFVIDEOMEMORY;
    }
    auto* s = new IDirectDrawSurface;
    s->desc.dwSize = sizeof(DDSURFACEDESC);
    s->desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    s->desc.dwWidth = width;
    s->desc.dwHeight = height;
    // Rows are packed without padding: 640 pixels at 16 bits give a pitch of 1280. Load depends on
    // this, because surfaces of equal size and format then have buffers of equal length.
    s->desc.lPitch = static_cast<LONG>(width * bytesPerPixel);
    s->desc.ddpfPixelFormat = format;
    s->desc.ddsCaps.dwCaps = caps;
    if (format.dwFlags & DDPF_ZBUFFER) {
        s->desc.dwFlags |= DDSD_ZBUFFERBITDEPTH;
        // The cell size cannot tell a 24-bit depth from a 32-bit one, so 24 is assumed here and
        // CreateZBuffer writes the requested depth afterwards.
        s->desc.dwZBufferBitDepth = format.dwRGBBitCount == 16 ? 16 : 24;
    }
    s->memory.assign(static_cast<size_t>(bytes), 0);
    if (caps & DDSCAPS_VIDEOMEMORY) {
        // The charge is remembered on the surface so that the final Release gives back exactly
        // what was taken.
        s->videoBytes = static_cast<uint32_t>(bytes);
        m.videoUsed += s->videoBytes;
    }
    m.surfaces.push_back(s);
    DXI_Created();
    *out = s;
    return DD_OK;
}

// The size and format come from the current display mode, and any width or height in the
// description is ignored. A flip chain is the primary plus one back buffer.
HRESULT CreatePrimary(const DDSURFACEDESC& d, IDirectDrawSurface** out) {
    DXMode mode = CurrentMode();
    if (mode.bits != 16 && mode.bits != 32) {
        return DDERR_UNSUPPORTED;
    }
    DWORD want = d.ddsCaps.dwCaps;
    bool flipping = (want & DDSCAPS_FLIP) != 0;
    // A flipping request must also be marked complex and state a back buffer count of exactly 1.
    // Without the count flag the number is not trusted, even if it is 1.
    if (flipping &&
        (!(want & DDSCAPS_COMPLEX) || !(d.dwFlags & DDSD_BACKBUFFERCOUNT) || d.dwBackBufferCount != 1)) {
        return DDERR_INVALIDPARAMS;
    }
    // Only the listed requests are carried over. Video memory is added whatever the caller asked,
    // so the primary always counts against the budget.
    DWORD caps = (want & (DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE)) |
                 DDSCAPS_VIDEOMEMORY | (flipping ? DDSCAPS_FRONTBUFFER : 0);
    IDirectDrawSurface* primary = nullptr;
    if (HRESULT hr = NewSurface(mode.width, mode.height, TargetFormat(mode.bits), caps, &primary);
        hr != DD_OK) {
        return hr;
    }
    if (flipping) {
        // The configuration decides where the back buffer lives. In video memory at 640 x 480 and
        // 16 bits, the pair costs 2 x 614400 = 1228800 bytes; in system memory only the primary is
        // charged, and DX_LoseSurfaces leaves the back buffer alone.
        DWORD backCaps = DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX | (want & DDSCAPS_3DDEVICE) |
                         (M().config.backBufferInVideoMemory ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY);
        IDirectDrawSurface* back = nullptr;
        if (HRESULT hr = NewSurface(mode.width, mode.height, TargetFormat(mode.bits), backCaps, &back);
            hr != DD_OK) {
            // Undoes the half-built chain and returns its video memory. This goes through the
            // normal Release, so a recording shows it as a call.
            primary->Release();
            return hr;
        }
        // The creation reference of the back buffer passes to the attached list, so releasing the
        // primary releases it too. flipPartner is a second pointer to the same surface and holds
        // no count.
        primary->attached.push_back(back);
        primary->flipPartner = back;
    }
    *out = primary;
    return DD_OK;
}

HRESULT CreateZBuffer(const DDSURFACEDESC& d, IDirectDrawSurface** out) {
    DWORD need = DDSD_ZBUFFERBITDEPTH | DDSD_WIDTH | DDSD_HEIGHT;
    // All three flags are required, so the comparison is with the whole mask; testing for nonzero
    // would accept a description with just one of them.
    if ((d.dwFlags & need) != need) {
        return DDERR_INVALIDPARAMS;
    }
    uint32_t depth = d.dwZBufferBitDepth;
    if (depth != 16 && depth != 24 && depth != 32) {
        return DDERR_INVALIDPARAMS;
    }
    DDPIXELFORMAT f;
    f.dwSize = sizeof(DDPIXELFORMAT);
    f.dwFlags = DDPF_ZBUFFER;
    // Depths 24 and 32 both use 4-byte cells, so a 640 x 480 buffer takes 1228800 bytes at either
    // depth and half that at 16.
    f.dwRGBBitCount = depth == 16 ? 16 : 32;
    DWORD caps = DDSCAPS_ZBUFFER |
                 (d.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY ? DDSCAPS_SYSTEMMEMORY : DDSCAPS_VIDEOMEMORY);
    HRESULT hr = NewSurface(d.dwWidth, d.dwHeight, f, caps, out);
    // NewSurface has put 24 in the depth field for any 4-byte cell. The requested depth is
    // restored here so that a request for 32 reports 32.
    if (hr == DD_OK) {
        (*out)->desc.dwZBufferBitDepth = depth;
    }
    return hr;
}

HRESULT CreatePlain(const DDSURFACEDESC& d, IDirectDrawSurface** out) {
    if ((d.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT)) {
        return DDERR_INVALIDPARAMS;
    }
    // Without a pixel format the surface takes the layout of the current mode, so the same
    // description can give different surfaces before and after SetDisplayMode.
    DDPIXELFORMAT f = (d.dwFlags & DDSD_PIXELFORMAT) ? d.ddpfPixelFormat : TargetFormat(CurrentMode().bits);
    uint32_t bits = f.dwRGBBitCount;
    if (!(f.dwFlags & DDPF_RGB) || (bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
        return DDERR_INVALIDPARAMS;
    }
    DWORD caps = d.ddsCaps.dwCaps & (DDSCAPS_TEXTURE | DDSCAPS_ALLOCONLOAD | DDSCAPS_3DDEVICE);
    // A request that names no memory lands in system memory. One that names both kinds counts as
    // video memory.
    caps |= (d.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY) ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY;
    return NewSurface(d.dwWidth, d.dwHeight, f, caps, out);
}

// Scales one colour field to 0..255 with rounding. For mask 0x07E0 the shift is 5 and the maximum
// 63, so a field value of 32 gives (32 * 255 + 31) / 63 = 130, and 63 gives 255. The mask must be
// one unbroken run of bits. A zero mask returns early because counting its trailing zeros is
// undefined.
uint32_t Expand(uint32_t pixel, uint32_t mask) {
    if (mask == 0) {
        return 0;
    }
    uint32_t shift = static_cast<uint32_t>(__builtin_ctz(mask));
    uint32_t max = mask >> shift;
    return (((pixel & mask) >> shift) * 255 + max / 2) / max;
}

} // namespace

// ---- control -------------------------------------------------------------------------------------

DDPIXELFORMAT DX_RgbFormat(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    DDPIXELFORMAT f;
    f.dwSize = sizeof(DDPIXELFORMAT);
    // The alpha flag follows from the mask, so the two cannot disagree in formats built here.
    f.dwFlags = DDPF_RGB | (a ? DDPF_ALPHAPIXELS : 0);
    f.dwRGBBitCount = bits;
    f.dwRBitMask = r;
    f.dwGBitMask = g;
    f.dwBBitMask = b;
    f.dwRGBAlphaBitMask = a;
    return f;
}

DXConfig DX_DefaultConfig() {
    DXConfig c;
    c.drivers.push_back(DXDriver{false, "Primary Display Driver", true});
    // The 16-bit modes come first, which makes 640 x 480 at 16 bits the desktop mode of the
    // default configuration.
    for (uint32_t bits : {16u, 32u}) {
        for (auto [w, h] : {std::pair{640u, 480u}, {800u, 600u}, {1024u, 768u}}) {
            c.modes.push_back(DXMode{w, h, bits});
        }
    }
    D3DDEVICEDESC& d = c.device;
    d.dwSize = sizeof(D3DDEVICEDESC);
    d.dcmColorModel = D3DCOLOR_RGB;
    d.dwDevCaps = D3DDEVCAPS_FLOATTLVERTEX;
    D3DPRIMCAPS& t = d.dpcTriCaps;
    t.dwSize = sizeof(D3DPRIMCAPS);
    t.dwRasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_SUBPIXEL | D3DPRASTERCAPS_FOGVERTEX;
    // The literal masks cover whole enums: 0xFF for the 8 compare functions, 0x7FF for the 11
    // blend factors and 0x3F below for the 6 texture filters.
    t.dwZCmpCaps = 0xFF;
    t.dwAlphaCmpCaps = 0xFF;
    t.dwSrcBlendCaps = 0x7FF;
    t.dwDestBlendCaps = 0x7FF;
    t.dwTextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_ALPHA;
    t.dwTextureFilterCaps = 0x3F;
    t.dwTextureBlendCaps = D3DPTBLENDCAPS_DECAL | D3DPTBLENDCAPS_MODULATE | D3DPTBLENDCAPS_DECALALPHA |
                           D3DPTBLENDCAPS_MODULATEALPHA | D3DPTBLENDCAPS_COPY | D3DPTBLENDCAPS_ADD;
    t.dwTextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP;
    // This is a copy, so it must come after the triangle capabilities are complete. Later changes
    // to t would not reach the line capabilities.
    d.dpcLineCaps = t;
    d.dwDeviceRenderBitDepth = DDBD_16 | DDBD_32;
    d.dwDeviceZBufferBitDepth = DDBD_16 | DDBD_24;
    d.dwMinTextureWidth = d.dwMinTextureHeight = 1;
    d.dwMaxTextureWidth = d.dwMaxTextureHeight = 1024;
    // The list holds 16-bit formats with 0, 1 and 4 alpha bits, followed by 32-bit formats with 0
    // and 8 alpha bits.
    c.textureFormats = {
        DX_RgbFormat(16, 0xF800, 0x07E0, 0x001F, 0),
        DX_RgbFormat(16, 0x7C00, 0x03E0, 0x001F, 0x8000),
        DX_RgbFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000),
        DX_RgbFormat(32, 0xFF0000, 0xFF00, 0xFF, 0),
        DX_RgbFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u),
    };
    return c;
}

// Refuses while any object is alive, because live objects depend on the configuration;
// IDirectDraw, for one, keeps an index into the driver list. On success the display mode is reset
// too, but recorded calls, planned failures, the front image and the present count stay as they
// were.
bool DX_Configure(const DXConfig& config) {
    if (M().live != 0) {
        return false;
    }
    M().config = config;
    M().modeSet = false;
    M().modeChanged = false;
    return true;
}

const DXConfig& DX_Config() {
    return M().config;
}
int DX_LiveObjects() {
    return M().live;
}
void DXI_Created() {
    ++M().live;
}
void DXI_Destroyed() {
    --M().live;
}

// Builds text such as Flip(1) or SetDisplayMode(640,480,16). The object id is left out, so calls
// of the same name and arguments on different objects read the same.
std::string DXCall::Text() const {
    std::string s = name + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        s += (i ? "," : "") + std::to_string(args[i]);
    }
    return s + ")";
}

void DX_StartRecording() {
    M().recording = true;
}
// Stopping keeps the recorded calls, and starting again adds to them. DX_ClearCalls is what
// empties the list.
void DX_StopRecording() {
    M().recording = false;
}
const std::vector<DXCall>& DX_Calls() {
    return M().calls;
}
void DX_ClearCalls() {
    M().calls.clear();
}

// A new plan replaces the earlier one for the same name. With skip 2 and times 1, the first two
// calls pass, the third returns result and later ones pass again.
void DX_FailCall(const std::string& name, int skip, HRESULT result, int times) {
    M().failures[name] = Failure{skip, result, times};
}
void DX_ClearFailures() {
    M().failures.clear();
}

// The common entrance of the simulated calls. The call is recorded before the failure plan is
// consulted, so an injected failure still appears in the recording. Callers return a result other
// than DD_OK before changing their own state; the Release methods ignore it.
HRESULT DXI_Enter(const char* name, uint32_t object, std::initializer_list<int64_t> args) {
    Machine& m = M();
    if (m.recording) {
        m.calls.push_back(DXCall{name, object, 0, std::vector<int64_t>(args), {}});
    }
    // The lookup uses the exact name string passed by the caller, so renaming a call silently
    // disconnects any plan made for the old name.
    auto it = m.failures.find(name);
    if (it == m.failures.end()) {
        return DD_OK;
    }
    Failure& f = it->second;
    if (f.skip > 0) {
        --f.skip;
        return DD_OK;
    }
    if (f.times > 0) {
        --f.times;
        return f.result;
    }
    return DD_OK;
}

// The first id is 1, which leaves 0 free for calls that belong to no object, such as
// DirectDrawCreate.
uint32_t DX_NextObjectId() {
    static uint32_t next = 0;
    return ++next;
}

// Attaches the id to the most recent recorded call. A creating function must therefore call this
// before anything else is recorded, or the id would end up on the wrong entry.
void DXI_NoteCreated(uint32_t id) {
    Machine& m = M();
    if (m.recording && !m.calls.empty()) {
        m.calls.back().created = id;
    }
}

// Like DXI_NoteCreated, this adds to the last recorded call. With indices, count is the number of
// indices and each one is resolved here, so indices 0, 2, 1 store copies of vertices 0, 2 and 1 in
// that order. Without them the first count vertices are stored.
void DXI_RecordVertices(const D3DTLVERTEX* vertices, const WORD* indices, DWORD count) {
    Machine& m = M();
    if (!m.recording || m.calls.empty()) {
        return;
    }
    auto& out = m.calls.back().vertices;
    for (DWORD i = 0; i < count; ++i) {
        out.push_back(vertices[indices ? indices[i] : i]);
    }
}

// Keeps the exact bit pattern so that a recorded float can be compared without rounding. The value
// passes through an unsigned type and is never negative: 1.0 gives 1065353216 and -1.0 gives
// 3212836864.
int64_t DXI_FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

void DX_LoseSurfaces(bool modeChanged) {
    // Drawing that is still pending has to end before surfaces change state under it. The surface
    // methods that touch pixels or free memory begin the same way.
    DXI_FinishDrawing();
    for (IDirectDrawSurface* s : M().surfaces) {
        if (s->desc.ddsCaps.dwCaps & (DDSCAPS_VIDEOMEMORY | DDSCAPS_PRIMARYSURFACE)) {
            s->lost = true;
        }
    }
    if (modeChanged) {
        M().modeChanged = true;
        // The display falls back to the desktop mode. Together with modeChanged this makes Restore
        // refuse the primary until SetDisplayMode succeeds.
        M().modeSet = false;
    }
}

void DX_SetPresentHook(DXPresentHook hook) {
    M().hook = hook;
}
uint32_t DX_PresentCount() {
    return M().presents;
}

bool DX_ReadFrontBuffer(std::vector<uint32_t>& pixels, uint32_t& width, uint32_t& height) {
    // A zero width means that no image has been stored yet, which is also the case when every
    // present went to a hook. The output arguments are then left untouched.
    if (M().frontWidth == 0) {
        return false;
    }
    pixels = M().front;
    width = M().frontWidth;
    height = M().frontHeight;
    return true;
}

void DXI_Present(const IDirectDrawSurface* s) {
    Machine& m = M();
    ++m.presents;
    DXFrame f;
    f.width = s->desc.dwWidth;
    f.height = s->desc.dwHeight;
    f.bits = s->desc.ddpfPixelFormat.dwRGBBitCount;
    f.pitch = s->desc.lPitch;
    // The frame points straight into the surface memory without a copy. A hook that wants to keep
    // the image must copy the pixels before it returns.
    f.pixels = s->memory.data();
    if (m.hook) {
        // With a hook installed the front image is not updated, though the present is still
        // counted.
        m.hook(f);
        return;
    }
    m.front.resize(static_cast<size_t>(f.width) * f.height);
    for (uint32_t y = 0; y < f.height; ++y) {
        const uint8_t* row = f.pixels + static_cast<size_t>(y) * f.pitch;
        for (uint32_t x = 0; x < f.width; ++x) {
            uint32_t c;
            if (f.bits == 16) {
                // The pixel is put together from its bytes, low byte first, and read as 5-6-5. The
                // value 0xF800 becomes 0xFF0000.
                uint32_t p = row[x * 2] | (row[x * 2 + 1] << 8);
                c = (Expand(p, 0xF800) << 16) | (Expand(p, 0x07E0) << 8) | Expand(p, 0x001F);
            } else {
                std::memcpy(&c, row + x * 4, 4);
                // The top byte of a 32-bit pixel is not colour and is cleared, so the front image
                // has the same form for both depths.
                c &= 0xFFFFFF;
            }
            m.front[static_cast<size_t>(y) * f.width + x] = c;
        }
    }
    m.frontWidth = f.width;
    m.frontHeight = f.height;
}

// Converts the pixels to 0xAARRGGBB once per content version. Any code that changes the memory
// must raise version, or the old conversion stays in use; Unlock, Restore, Flip and Load do so.
void DXI_Decode(IDirectDrawSurface* s) {
    if (s->argbVersion == s->version) {
        return;
    }
    const DDPIXELFORMAT& f = s->desc.ddpfPixelFormat;
    uint32_t bpp = f.dwRGBBitCount / 8;
    uint32_t w = s->desc.dwWidth, h = s->desc.dwHeight;
    s->argb.resize(static_cast<size_t>(w) * h);
    // Both the flag and a nonzero mask are needed for alpha to count. Otherwise every pixel
    // decodes as opaque, with alpha 255.
    s->argbHasAlpha = (f.dwFlags & DDPF_ALPHAPIXELS) && f.dwRGBAlphaBitMask;
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* row = s->memory.data() + static_cast<size_t>(y) * s->desc.lPitch;
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t p = 0;
            for (uint32_t k = 0; k < bpp; ++k) {
                // Gathers one to four bytes, low byte first, so one loop serves every depth that
                // CreatePlain accepts. For 24 bits the bytes 11, 22, 33 in hexadecimal become
                // 0x332211.
                p |= static_cast<uint32_t>(row[x * bpp + k]) << (8 * k);
            }
            uint32_t a = s->argbHasAlpha ? Expand(p, f.dwRGBAlphaBitMask) : 255;
            s->argb[static_cast<size_t>(y) * w + x] = (a << 24) | (Expand(p, f.dwRBitMask) << 16) |
                                                      (Expand(p, f.dwGBitMask) << 8) |
                                                      Expand(p, f.dwBBitMask);
        }
    }
    s->argbVersion = s->version;
}

IDirectDrawSurface* DXI_AttachedZ(const IDirectDrawSurface* s) {
    for (IDirectDrawSurface* a : s->attached) {
        if (a->desc.ddsCaps.dwCaps & DDSCAPS_ZBUFFER) {
            return a;
        }
    }
    return nullptr;
}

// ---- enumeration and the DirectDraw object ------------------------------------------------------

HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, void* context) {
    if (HRESULT hr = DXI_Enter("DirectDrawEnumerateA", 0, {}); hr != DD_OK) {
        return hr;
    }
    if (!callback) {
        return DDERR_INVALIDPARAMS;
    }
    const auto& drivers = M().config.drivers;
    for (size_t i = 0; i < drivers.size(); ++i) {
        // The GUID and both strings are locals of this pass, so a callback must copy what it wants
        // to keep. A driver without a GUID is reported with a null pointer, the same value that
        // selects it in DirectDrawCreate.
        GUID g = DriverGuid(static_cast<int>(i));
        std::string description = drivers[i].description;
        std::string name = "display";
        if (!callback(drivers[i].hasGuid ? &g : nullptr, description.data(), name.data(), context)) {
            break;
        }
    }
    return DD_OK;
}

HRESULT DirectDrawCreate(GUID* guid, IDirectDraw** out, void*) {
    if (HRESULT hr = DXI_Enter("DirectDrawCreate", 0, {guid != nullptr}); hr != DD_OK) {
        return hr;
    }
    if (!out) {
        return DDERR_INVALIDPARAMS;
    }
    *out = nullptr;
    const auto& drivers = M().config.drivers;
    for (size_t i = 0; i < drivers.size(); ++i) {
        // A null guid picks the first driver that has none, and a given guid must match a driver
        // that does have one. If nothing matches, the output stays null and the result is
        // DDERR_NOTFOUND.
        bool match =
            guid ? (drivers[i].hasGuid && *guid == DriverGuid(static_cast<int>(i))) : !drivers[i].hasGuid;
        if (match) {
            auto* dd = new IDirectDraw;
            // The index is used later to look up the driver's abilities. It stays valid because
            // DX_Configure refuses to change the list while this object lives.
            dd->driver = static_cast<int>(i);
            DXI_Created();
            DXI_NoteCreated(dd->id);
            *out = dd;
            return DD_OK;
        }
    }
    return DDERR_NOTFOUND;
}

ULONG IDirectDraw::AddRef() {
    return ++refs;
}

ULONG IDirectDraw::Release() {
    // The result is ignored, so a planned failure cannot keep an object alive. The recorded
    // argument is the count that remains after this call.
    DXI_Enter("DirectDraw.Release", id, {refs - 1});
    if (--refs > 0) {
        return refs;
    }
    delete this;
    DXI_Destroyed();
    return 0;
}

HRESULT IDirectDraw::QueryInterface(REFIID iid, void** out) {
    if (HRESULT hr = DXI_Enter("DirectDraw.QueryInterface", id, {static_cast<int64_t>(iid.data1)});
        hr != DD_OK) {
        return hr;
    }
    if (!out) {
        return DDERR_INVALIDPARAMS;
    }
    *out = nullptr;
    if (iid == IID_IDirectDraw2) {
        // The newer interface is the same object with one shared count, so each successful query
        // needs its own Release.
        AddRef();
        *out = this;
        return DD_OK;
    }
    if (iid == IID_IDirect3D2 && M().config.drivers[driver].has3D) {
        // Every query makes a new Direct3D object with its own id and count. It takes a reference
        // on this object, since it keeps the pointer.
        auto* d3d = new IDirect3D2;
        d3d->ddraw = this;
        AddRef();
        DXI_Created();
        DXI_NoteCreated(d3d->id);
        *out = d3d;
        return DD_OK;
    }
    return E_NOINTERFACE;
}

HRESULT IDirectDraw::GetCaps(DDCAPS* drv, DDCAPS* emulation) {
    if (HRESULT hr = DXI_Enter("DirectDraw.GetCaps", id, {}); hr != DD_OK) {
        return hr;
    }
    // Both sizes are checked before either structure is written, so a bad second argument leaves
    // the first unchanged. A null pointer just skips that half.
    for (DDCAPS* c : {drv, emulation}) {
        if (c && c->dwSize != sizeof(DDCAPS)) {
            return DDERR_INVALIDPARAMS;
        }
    }
    if (drv) {
        *drv = DDCAPS{};
        drv->dwSize = sizeof(DDCAPS);
        drv->dwCaps = M().config.drivers[driver].has3D ? DDCAPS_3D : 0;
        drv->dwVidMemTotal = M().config.videoMemory;
        // The free amount follows surface creation and release, because NewSurface and
        // Surface::Release keep videoUsed up to date.
        drv->dwVidMemFree = M().config.videoMemory - M().videoUsed;
    }
    if (emulation) {
        *emulation = DDCAPS{};
        emulation->dwSize = sizeof(DDCAPS);
    }
    return DD_OK;
}

HRESULT IDirectDraw::SetCooperativeLevel(HWND w, DWORD flags) {
    if (HRESULT hr = DXI_Enter("SetCooperativeLevel", id, {flags}); hr != DD_OK) {
        return hr;
    }
    // Exclusive access is accepted only together with fullscreen. On refusal the previous level
    // and window are kept.
    if ((flags & DDSCL_EXCLUSIVE) && !(flags & DDSCL_FULLSCREEN)) {
        return DDERR_INVALIDPARAMS;
    }
    level = flags;
    window = w;
    return DD_OK;
}

HRESULT IDirectDraw::EnumDisplayModes(DWORD flags, DDSURFACEDESC*, void* context,
                                      LPDDENUMMODESCALLBACK callback) {
    if (HRESULT hr = DXI_Enter("EnumDisplayModes", id, {flags}); hr != DD_OK) {
        return hr;
    }
    if (!callback) {
        return DDERR_INVALIDPARAMS;
    }
    for (const DXMode& m : M().config.modes) {
        DDSURFACEDESC d;
        d.dwSize = sizeof(DDSURFACEDESC);
        d.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
        d.dwWidth = m.width;
        d.dwHeight = m.height;
        // The depth is rounded up to whole bytes, so a 15-bit mode counts 2 bytes per pixel and
        // 640 pixels give a pitch of 1280.
        d.lPitch = static_cast<LONG>(m.width * ((m.bits + 7) / 8));
        d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        d.ddpfPixelFormat.dwFlags = DDPF_RGB;
        d.ddpfPixelFormat.dwRGBBitCount = m.bits;
        if (callback(&d, context) == DDENUMRET_CANCEL) {
            break;
        }
    }
    return DD_OK;
}

HRESULT IDirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bits, DWORD, DWORD) {
    if (HRESULT hr = DXI_Enter("SetDisplayMode", id, {width, height, bits}); hr != DD_OK) {
        return hr;
    }
    // The level stored by SetCooperativeLevel is checked here, so that call has to come first.
    if (!(level & DDSCL_EXCLUSIVE)) {
        return DDERR_NOEXCLUSIVEMODE;
    }
    for (const DXMode& m : M().config.modes) {
        if (m.width == width && m.height == height && m.bits == bits) {
            M().mode = m;
            M().modeSet = true;
            // Setting a mode, even the same one again, is what lets Restore bring back the primary
            // after another program changed the mode. Existing surfaces keep their size and
            // contents.
            M().modeChanged = false;
            return DD_OK;
        }
    }
    return DDERR_INVALIDMODE;
}

HRESULT IDirectDraw::RestoreDisplayMode() {
    if (HRESULT hr = DXI_Enter("RestoreDisplayMode", id, {}); hr != DD_OK) {
        return hr;
    }
    M().modeSet = false;
    return DD_OK;
}

HRESULT IDirectDraw::GetDisplayMode(DDSURFACEDESC* d) {
    if (HRESULT hr = DXI_Enter("GetDisplayMode", id, {}); hr != DD_OK) {
        return hr;
    }
    if (!d || d->dwSize != sizeof(DDSURFACEDESC)) {
        return DDERR_INVALIDPARAMS;
    }
    DXMode m = CurrentMode();
    *d = DDSURFACEDESC{};
    d->dwSize = sizeof(DDSURFACEDESC);
    d->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d->dwWidth = m.width;
    d->dwHeight = m.height;
    d->ddpfPixelFormat = TargetFormat(m.bits);
    // TargetFormat knows two layouts and reports 32 for any depth but 16, so the real depth of the
    // mode is written over it.
    d->ddpfPixelFormat.dwRGBBitCount = m.bits;
    return DD_OK;
}

HRESULT IDirectDraw::CreateSurface(DDSURFACEDESC* d, IDirectDrawSurface** out, void*) {
    // The call is recorded before its arguments are checked, hence the null tests on d. A null
    // description is recorded as six zeros.
    HRESULT hr = DXI_Enter("CreateSurface", id,
                           {d ? d->dwFlags : 0, d ? d->ddsCaps.dwCaps : 0, d ? d->dwWidth : 0,
                            d ? d->dwHeight : 0, d ? d->dwBackBufferCount : 0, d ? d->dwZBufferBitDepth : 0});
    if (hr != DD_OK) {
        return hr;
    }
    if (!d || !out || d->dwSize != sizeof(DDSURFACEDESC) || !(d->dwFlags & DDSD_CAPS)) {
        return DDERR_INVALIDPARAMS;
    }
    *out = nullptr;
    DWORD caps = d->ddsCaps.dwCaps;
    // The primary bit wins over the z-buffer bit, and whatever has neither is a plain surface or
    // texture.
    if (caps & DDSCAPS_PRIMARYSURFACE) {
        hr = CreatePrimary(*d, out);
    } else if (caps & DDSCAPS_ZBUFFER) {
        hr = CreateZBuffer(*d, out);
    } else {
        hr = CreatePlain(*d, out);
    }
    if (hr == DD_OK) {
        // For a flip chain the noted id is that of the primary. The back buffer has an id as well,
        // but it is not noted here.
        DXI_NoteCreated((*out)->id);
    }
    return hr;
}

// ---- surfaces ------------------------------------------------------------------------------------

ULONG IDirectDrawSurface::AddRef() {
    return ++refs;
}

ULONG IDirectDrawSurface::Release() {
    DXI_FinishDrawing();
    DXI_Enter("Surface.Release", id, {refs - 1});
    if (--refs > 0) {
        return refs;
    }
    // Gives up the references held through attachment. An attached back buffer is usually deleted
    // here, while a z-buffer lives on if its creator still holds it.
    for (IDirectDrawSurface* a : attached) {
        a->Release();
    }
    if (handle) {
        // The handle table refers to this surface, so the entry has to go before the memory does.
        DXI_DropTextureHandle(handle);
    }
    Machine& m = M();
    m.videoUsed -= videoBytes;
    // The surface must leave the list before it is deleted, or the next DX_LoseSurfaces would
    // write to freed memory.
    m.surfaces.erase(std::remove(m.surfaces.begin(), m.surfaces.end(), this), m.surfaces.end());
    delete this;
    DXI_Destroyed();
    return 0;
}

HRESULT IDirectDrawSurface::QueryInterface(REFIID iid, void** out) {
    if (HRESULT hr = DXI_Enter("Surface.QueryInterface", id, {static_cast<int64_t>(iid.data1)});
        hr != DD_OK) {
        return hr;
    }
    if (!out) {
        return DDERR_INVALIDPARAMS;
    }
    *out = nullptr;
    // The texture interface is the surface itself, so both share one reference count. Surfaces
    // created without the texture capability do not offer it.
    if (iid == IID_IDirect3DTexture2 && (desc.ddsCaps.dwCaps & DDSCAPS_TEXTURE)) {
        AddRef();
        *out = this;
        return DD_OK;
    }
    return E_NOINTERFACE;
}

HRESULT IDirectDrawSurface::GetCaps(DDSCAPS* caps) {
    if (HRESULT hr = DXI_Enter("Surface.GetCaps", id, {}); hr != DD_OK) {
        return hr;
    }
    if (!caps) {
        return DDERR_INVALIDPARAMS;
    }
    *caps = desc.ddsCaps;
    return DD_OK;
}

HRESULT IDirectDrawSurface::GetSurfaceDesc(DDSURFACEDESC* d) {
    if (HRESULT hr = DXI_Enter("GetSurfaceDesc", id, {}); hr != DD_OK) {
        return hr;
    }
    if (!d || d->dwSize != sizeof(DDSURFACEDESC)) {
        return DDERR_INVALIDPARAMS;
    }
    *d = desc;
    return DD_OK;
}

HRESULT IDirectDrawSurface::Lock(const void* rect, DDSURFACEDESC* d, DWORD flags, void*) {
    DXI_FinishDrawing();
    if (HRESULT hr = DXI_Enter("Lock", id, {flags}); hr != DD_OK) {
        return hr;
    }
    // Only the whole surface can be locked, so a rectangle is refused instead of being ignored.
    if (rect || !d || d->dwSize != sizeof(DDSURFACEDESC)) {
        return DDERR_INVALIDPARAMS;
    }
    if (lost) {
        return DDERR_SURFACELOST;
    }
    if (locked) {
        return DDERR_SURFACEBUSY;
    }
    locked = true;
    *d = desc;
    // The pointer goes into the caller's copy alone. The stored description never holds it, so
    // GetSurfaceDesc does not hand it out.
    d->dwFlags |= DDSD_LPSURFACE;
    d->lpSurface = memory.data();
    return DD_OK;
}

HRESULT IDirectDrawSurface::Unlock(void*) {
    DXI_FinishDrawing();
    if (HRESULT hr = DXI_Enter("Unlock", id, {}); hr != DD_OK) {
        return hr;
    }
    if (!locked) {
        return DDERR_NOTLOCKED;
    }
    locked = false;
    // The caller may have written through the pointer, and the lock flags are not kept, so each
    // unlock counts as a change and leads to a new decode.
    ++version;
    return DD_OK;
}

HRESULT IDirectDrawSurface::IsLost() {
    if (HRESULT hr = DXI_Enter("IsLost", id, {static_cast<int64_t>(desc.ddsCaps.dwCaps)}); hr != DD_OK) {
        return hr;
    }
    return lost ? DDERR_SURFACELOST : DD_OK;
}

HRESULT IDirectDrawSurface::Restore() {
    DXI_FinishDrawing();
    if (HRESULT hr = DXI_Enter("Restore", id, {static_cast<int64_t>(desc.ddsCaps.dwCaps)}); hr != DD_OK) {
        return hr;
    }
    // A surface that was not lost keeps its pixels. Clearing happens only after a real loss.
    if (!lost) {
        return DD_OK;
    }
    // After a mode change the primary stays lost until SetDisplayMode succeeds. Other surfaces can
    // be restored meanwhile.
    if ((desc.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) && M().modeChanged) {
        return DDERR_WRONGMODE;
    }
    // What another program drew over it is gone; the owner must draw or load it again.
    std::fill(memory.begin(), memory.end(), 0);
    lost = false;
    // The cleared pixels are new content, so a conversion made before the loss must not be reused.
    ++version;
    return DD_OK;
}

HRESULT IDirectDrawSurface::Flip(IDirectDrawSurface*, DWORD flags) {
    DXI_FinishDrawing();
    if (HRESULT hr = DXI_Enter("Flip", id, {flags}); hr != DD_OK) {
        return hr;
    }
    // CreatePrimary gives a partner to the primary of a flip chain alone, so flipping the back
    // buffer itself ends here.
    if (!flipPartner) {
        return DDERR_NOFLIPHW;
    }
    if (lost || flipPartner->lost) {
        return DDERR_SURFACELOST;
    }
    // A locked surface has handed out a pointer to its buffer. Swapping now would leave the caller
    // writing to the other surface.
    if (locked || flipPartner->locked) {
        return DDERR_SURFACEBUSY;
    }
    // The buffers trade places while the surface objects stay put, so pointers held by the program
    // keep their roles. No pixels are copied, and the back buffer then holds the previous front
    // image.
    std::swap(memory, flipPartner->memory);
    ++version;
    ++flipPartner->version;
    // This has to follow the swap, because the frame is read from this surface, which now holds
    // what was drawn on the back buffer.
    DXI_Present(this);
    return DD_OK;
}

HRESULT IDirectDrawSurface::GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** out) {
    if (HRESULT hr = DXI_Enter("GetAttachedSurface", id, {caps ? caps->dwCaps : 0}); hr != DD_OK) {
        return hr;
    }
    if (!caps || !out) {
        return DDERR_INVALIDPARAMS;
    }
    for (IDirectDrawSurface* a : attached) {
        // A surface matches when it has every requested bit, and extra bits do not matter. The
        // first match in order of attachment wins, and a request of 0 matches the first one
        // attached.
        if ((a->desc.ddsCaps.dwCaps & caps->dwCaps) == caps->dwCaps) {
            // The caller receives its own reference and must release it, separately from the one
            // held by the attachment.
            a->AddRef();
            *out = a;
            return DD_OK;
        }
    }
    *out = nullptr;
    return DDERR_NOTFOUND;
}

HRESULT IDirectDrawSurface::AddAttachedSurface(IDirectDrawSurface* s) {
    if (HRESULT hr = DXI_Enter("AddAttachedSurface", id, {s ? s->desc.ddsCaps.dwCaps : 0}); hr != DD_OK) {
        return hr;
    }
    if (!s || s == this || !(s->desc.ddsCaps.dwCaps & DDSCAPS_ZBUFFER)) {
        return DDERR_INVALIDPARAMS;
    }
    // The z-buffer must match this surface pixel for pixel; even a larger one is refused.
    if (s->desc.dwWidth != desc.dwWidth || s->desc.dwHeight != desc.dwHeight) {
        return DDERR_INVALIDPARAMS;
    }
    if (DXI_AttachedZ(this)) {
        return DDERR_SURFACEALREADYATTACHED;
    }
    // The attachment holds its own reference, so the creator can release the z-buffer right away.
    // It is given up when this surface is deleted.
    s->AddRef();
    attached.push_back(s);
    return DD_OK;
}

HRESULT IDirectDrawSurface::Load(IDirectDrawSurface* source) {
    DXI_FinishDrawing();
    if (HRESULT hr = DXI_Enter("Load", id, {}); hr != DD_OK) {
        return hr;
    }
    if (!source || !(desc.ddsCaps.dwCaps & DDSCAPS_TEXTURE)) {
        return DDERR_INVALIDPARAMS;
    }
    const DDPIXELFORMAT &a = desc.ddpfPixelFormat, &b = source->desc.ddpfPixelFormat;
    // Pixels are copied without conversion, so depth and all four masks must agree. The format
    // flags are not compared.
    bool sameFormat = a.dwRGBBitCount == b.dwRGBBitCount && a.dwRBitMask == b.dwRBitMask &&
                      a.dwGBitMask == b.dwGBitMask && a.dwBBitMask == b.dwBBitMask &&
                      a.dwRGBAlphaBitMask == b.dwRGBAlphaBitMask;
    if (!sameFormat || source->desc.dwWidth != desc.dwWidth || source->desc.dwHeight != desc.dwHeight) {
        return DDERR_INVALIDPARAMS;
    }
    if (lost || source->lost) {
        return DDERR_SURFACELOST;
    }
    // The whole buffer is copied, so later changes to the source do not show here. Raising the
    // version makes the next decode pick up the new pixels.
    memory = source->memory;
    ++version;
    return DD_OK;
}

HRESULT IDirectDrawSurface::GetHandle(IDirect3DDevice2* device, D3DTEXTUREHANDLE* out) {
    if (HRESULT hr = DXI_Enter("Texture.GetHandle", id, {}); hr != DD_OK) {
        return hr;
    }
    if (!device || !out || !(desc.ddsCaps.dwCaps & DDSCAPS_TEXTURE)) {
        return DDERR_INVALIDPARAMS;
    }
    // The handle is made on the first request and then reused, with 0 meaning none yet. The device
    // must be given but plays no part in the choice, so asking with another device returns the
    // same handle.
    if (handle == 0) {
        handle = DXI_NewTextureHandle(this);
    }
    *out = handle;
    return DD_OK;
}
