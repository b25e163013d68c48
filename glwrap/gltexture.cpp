// Texture formats, image upload and the cache of video textures (least recently used first out, with a
// ring of surfaces whose release waits for the end of the frame that used them).
#include "glwrap/glcontext.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

// Wanted bits per channel for one class of internal formats. A zero alpha also means that the
// class must get a format without alpha.
struct Wanted {
    int32_t r, g, b, a;
};
// Indexed by the result of ClassOf, so the two must change together: 0 to 4 are alpha, 5 to 10
// luminance, 11 to 18 luminance with alpha, 19 to 23 intensity, 24 to 32 RGB and 33 to 41 RGBA.
constexpr std::array<Wanted, GLW_TEX_CLASSES> kClasses = {{
    {0, 0, 0, 8},     {0, 0, 0, 4},    {0, 0, 0, 8},    {0, 0, 0, 12},   {0, 0, 0, 16},    {8, 8, 8, 0},
    {8, 8, 8, 0},     {4, 4, 4, 0},    {8, 8, 8, 0},    {12, 12, 12, 0}, {16, 16, 16, 0},  {8, 8, 8, 8},
    {8, 8, 8, 8},     {4, 4, 4, 4},    {6, 6, 6, 2},    {8, 8, 8, 8},    {12, 12, 12, 4},  {12, 12, 12, 12},
    {16, 16, 16, 16}, {8, 8, 8, 8},    {4, 4, 4, 4},    {8, 8, 8, 8},    {12, 12, 12, 12}, {16, 16, 16, 16},
    {8, 8, 8, 0},     {8, 8, 8, 0},    {3, 3, 2, 0},    {4, 4, 4, 0},    {5, 5, 5, 0},     {8, 8, 8, 0},
    {10, 10, 10, 0},  {12, 12, 12, 0}, {16, 16, 16, 0}, {8, 8, 8, 8},    {8, 8, 8, 8},     {2, 2, 2, 2},
    {4, 4, 4, 4},     {5, 5, 5, 1},    {8, 8, 8, 8},    {10, 10, 10, 2}, {12, 12, 12, 12}, {16, 16, 16, 16},
}};

// Relies on the sized GL formats having consecutive values within a family. GL_RGB5_A1 lies two
// after GL_RGBA2, so it gives 35 + 2 = 37, whose entry in kClasses is 5, 5, 5, 1.
int32_t ClassOf(GLint f) {
    if (f == GL_ALPHA) {
        return 0;
    }
    if (f >= GL_ALPHA4 && f <= GL_ALPHA16) {
        return 1 + (f - GL_ALPHA4);
    }
    if (f == 1) {
        return 5;
    }
    if (f == GL_LUMINANCE) {
        return 6;
    }
    if (f >= GL_LUMINANCE4 && f <= GL_LUMINANCE16) {
        return 7 + (f - GL_LUMINANCE4);
    }
    if (f == 2) {
        return 11;
    }
    if (f == GL_LUMINANCE_ALPHA) {
        return 12;
    }
    if (f >= GL_LUMINANCE4_ALPHA4 && f <= GL_LUMINANCE16_ALPHA16) {
        return 13 + (f - GL_LUMINANCE4_ALPHA4);
    }
    if (f == GL_INTENSITY) {
        return 19;
    }
    if (f >= GL_INTENSITY4 && f <= GL_INTENSITY16) {
        return 20 + (f - GL_INTENSITY4);
    }
    if (f == 3) {
        return 24;
    }
    if (f == GL_R3_G3_B2) {
        return 26;
    }
    if (f >= GL_RGB4 && f <= GL_RGB16) {
        return 27 + (f - GL_RGB4);
    }
    if (f == 4) {
        return 33;
    }
    if (f == GL_RGBA) {
        return 34;
    }
    if (f >= GL_RGBA2 && f <= GL_RGBA16) {
        return 35 + (f - GL_RGBA2);
    }
    // Meant for plain GL_RGB, which has no test above. An unknown format would land here too, but
    // glTexImage2D has refused those through BaseOf.
    return 25;
}

// The base format of an internal format, 0 when it is none.
GLenum BaseOf(GLint f) {
    // The plain numbers 1 to 4 are the old component counts, which GL still accepts as internal
    // formats.
    if (f == 1 || f == GL_LUMINANCE || (f >= GL_LUMINANCE4 && f <= GL_LUMINANCE16)) {
        return GL_LUMINANCE;
    }
    if (f == 2 || f == GL_LUMINANCE_ALPHA || (f >= GL_LUMINANCE4_ALPHA4 && f <= GL_LUMINANCE16_ALPHA16)) {
        return GL_LUMINANCE_ALPHA;
    }
    if (f == GL_INTENSITY || (f >= GL_INTENSITY4 && f <= GL_INTENSITY16)) {
        return GL_INTENSITY;
    }
    if (f == 3 || f == GL_RGB || f == GL_R3_G3_B2 || (f >= GL_RGB4 && f <= GL_RGB16)) {
        return GL_RGB;
    }
    if (f == 4 || f == GL_RGBA || (f >= GL_RGBA2 && f <= GL_RGBA16)) {
        return GL_RGBA;
    }
    if (f == GL_ALPHA || (f >= GL_ALPHA4 && f <= GL_ALPHA16)) {
        return GL_ALPHA;
    }
    return 0;
}

// Bytes per source pixel at one byte per component; glTexImage2D accepts no type but
// GL_UNSIGNED_BYTE. Single-component formats take the default.
int32_t SourceBytes(GLenum format) {
    switch (format) {
    case GL_LUMINANCE_ALPHA:
        return 2;
    case GL_RGB:
        return 3;
    case GL_RGBA:
        return 4;
    default:
        return 1;
    }
}

bool KnownSource(GLenum format) {
    switch (format) {
    case GL_RED:
    case GL_GREEN:
    case GL_BLUE:
    case GL_ALPHA:
    case GL_RGB:
    case GL_RGBA:
    case GL_LUMINANCE:
    case GL_LUMINANCE_ALPHA:
        return true;
    default:
        return false;
    }
}

// Turns a channel mask into the shifts that place an 8-bit value in it. Mask 0xF800 gives bits 5,
// rshift 3 and lshift 11, so 255 becomes 31 and then 0xF800. The bits of the mask must be
// adjacent.
void ChannelShifts(DWORD mask, int32_t& rshift, int32_t& lshift, int32_t& bits) {
    // Counting trailing zeros of 0 is undefined, so a missing channel is handled apart. Shifting
    // right by 8 turns any byte into 0.
    if (mask == 0) {
        rshift = 8;
        lshift = bits = 0;
        return;
    }
    lshift = __builtin_ctz(mask);
    bits = __builtin_popcount(mask);
    rshift = 8 - bits;
    // A channel wider than a byte takes the value at its top end: ten bits starting at bit 20 give
    // lshift 22, and the two lowest bits stay 0.
    if (bits > 8) {
        rshift = 0;
        lshift += bits - 8;
    }
}

// Called by Direct3D for each texture format it offers; usable ones are appended to texFormats. It
// asks to go on even after a refusal or a full array, and the count test then turns the remaining
// formats away.
HRESULT KeepFormat(DDSURFACEDESC* d, void*) {
    GLContext& c = GLW_Ctx;
    const DDPIXELFORMAT& f = d->ddpfPixelFormat;
    constexpr DWORD kRefused = DDPF_ALPHA | DDPF_FOURCC | DDPF_YUV | DDPF_ZBUFFER | DDPF_ZPIXELS |
                               DDPF_PALETTEINDEXED1 | DDPF_PALETTEINDEXED2 | DDPF_PALETTEINDEXED4 |
                               DDPF_PALETTEINDEXED8;
    bool alphaFlag = (f.dwFlags & DDPF_ALPHAPIXELS) != 0;
    // The alpha flag and the alpha mask have to agree, because GLW_ChooseTexFormats selects by the
    // flag while BuildTable derives the shifts from the mask.
    bool usable = c.texFormatCount < GLW_TEX_FORMATS && f.dwRGBBitCount >= 8 && f.dwRGBBitCount <= 32 &&
                  (f.dwFlags & DDPF_RGB) && !(f.dwFlags & kRefused) &&
                  alphaFlag == (f.dwRGBAlphaBitMask != 0);
    if (usable) {
        GLTexFormat& t = c.texFormats[c.texFormatCount++];
        t = GLTexFormat{};
        t.pf = f;
    }
    return D3DENUMRET_OK;
}

// Works out the shifts for the format and, for 16-bit ones, a table with the finished bits of each
// byte value per channel. False means that the table could not be allocated.
bool BuildTable(GLTexFormat& f) {
    const DWORD masks[4] = {f.pf.dwRBitMask, f.pf.dwGBitMask, f.pf.dwBBitMask, f.pf.dwRGBAlphaBitMask};
    for (int ch = 0; ch < 4; ++ch) {
        ChannelShifts(masks[ch], f.rshift[ch], f.lshift[ch], f.bits[ch]);
    }
    if (f.pf.dwRGBBitCount != 16) {
        return true;
    }
    // Four blocks of 256 entries in the order red, green, blue, alpha. TableTexel depends on this
    // layout for its offsets.
    f.table = static_cast<int32_t*>(GLW_HeapAlloc(4 * 256 * sizeof(int32_t)));
    if (!f.table) {
        return false;
    }
    for (int ch = 0; ch < 4; ++ch) {
        int32_t rs = f.rshift[ch];
        // Rounding by half a step of the shift would set a one-bit channel from a quarter of full
        // scale: the opaque sprites' faded edges would stand as solid texels where GL drops them.
        // Its bit is the byte's top bit, the nearer of its two values.
        int32_t round = (rs >= 1 && rs <= 6) ? 1 << (rs - 1) : 0;
        for (int v = 0; v < 256; ++v) {
            uint32_t value = static_cast<uint32_t>(((v + round) >> rs) << f.lshift[ch]);
            // Rounding can carry past the top of the channel. For six green bits at bit 5, 255
            // gives (255 + 2) >> 2 = 64, and 64 << 5 is 0x800, the lowest red bit of a 5-6-5
            // format. Such values become the full mask.
            if (value & ~masks[ch]) {
                value = masks[ch];
            }
            f.table[ch * 256 + v] = static_cast<int32_t>(value);
        }
    }
    return true;
}

// Sum of the differences in bits; smaller is better. Alpha-only classes look at alpha alone, and
// elsewhere alpha counts double. For a wanted 4, 4, 4, 4 a 5-5-5-1 format scores 3 + 2 * 3 = 9 and
// an 8-8-8-8 format 12 + 2 * 4 = 20.
int32_t Distance(const GLTexFormat& f, const Wanted& w, int32_t cls) {
    int32_t da = std::abs(f.bits[3] - w.a);
    if (w.a != 0 && cls <= 4) {
        return da;
    }
    int32_t rgb = std::abs(f.bits[0] - w.r) + std::abs(f.bits[1] - w.g) + std::abs(f.bits[2] - w.b);
    return w.a != 0 ? rgb + 2 * da : rgb;
}

// ---- conversion ----

struct Texel {
    uint32_t r, g, b, a;
};

// The general channel rules: the base first, then the source, then intensity.
Texel GeneralTexel(GLenum base, GLenum source, const uint8_t* p) {
    Texel t{0, 0, 0, 0};
    if (base == GL_ALPHA) {
        t.r = t.g = t.b = 255;
    } else if (base == GL_RGB || base == GL_LUMINANCE) {
        t.a = 255;
    }
    switch (source) {
    case GL_RED:
        t = {p[0], 0, 0, 255};
        break;
    case GL_GREEN:
        t = {0, p[0], 0, 255};
        break;
    case GL_BLUE:
        t = {0, 0, p[0], 255};
        break;
    case GL_ALPHA:
        t = {255, 255, 255, p[0]};
        break;
    case GL_RGB:
        t = {p[0], p[1], p[2], 255};
        break;
    case GL_RGBA:
        t = {p[0], p[1], p[2], p[3]};
        break;
    case GL_LUMINANCE:
        // As the 16-bit tables make it: opaque grey, or white with the value as alpha for an alpha
        // base. A luminance image stored with alpha would otherwise vanish when blended.
        t = base == GL_ALPHA ? Texel{255, 255, 255, p[0]} : Texel{p[0], p[0], p[0], 255};
        break;
    case GL_LUMINANCE_ALPHA:
        t = {p[0], p[0], p[0], p[1]};
        break;
    default:
        break;
    }
    if (base == GL_INTENSITY) {
        // Intensity has a single value for all four channels, the average of the colour: 30, 60,
        // 90 gives 60 everywhere.
        uint32_t i = (t.r + t.g + t.b) / 3;
        t = {i, i, i, i};
    }
    return t;
}

// Cuts off the low bits without the rounding that the tables apply. In a 5-6-5 format 255, 128, 0
// gives 31 << 11 plus 32 << 5, which is 0xFC00. Adding works like a bitwise or, since the channels
// do not overlap.
uint32_t PackShifted(const GLTexFormat& f, const Texel& t) {
    const uint32_t v[4] = {t.r, t.g, t.b, t.a};
    uint32_t out = 0;
    for (int ch = 0; ch < 4; ++ch) {
        if (f.bits[ch] != 0) {
            out += (v[ch] >> f.rshift[ch]) << f.lshift[ch];
        }
    }
    return out;
}

// The 16-bit table path for the sources alpha, RGB, RGBA and luminance.
uint32_t TableTexel(const GLTexFormat& f, GLenum base, GLenum source, const uint8_t* p) {
    const int32_t* T = f.table;
    bool colorSource = source == GL_RGB || source == GL_RGBA;
    uint32_t v = p[0];
    // One-component sources put their single byte in every role, so the cases below need not tell
    // luminance from RGB.
    uint32_t r = v, g = v, b = v, l = v;
    if (colorSource) {
        r = p[0];
        g = p[1];
        b = p[2];
        l = (r + g + b) / 3;
    }
    // Only alpha and RGBA images carry an alpha; the others are opaque.
    uint32_t a = source == GL_RGBA ? p[3] : (source == GL_ALPHA ? v : 255);
    // The table entries are already shifted into place, so a texel is just its channels combined
    // with or.
    auto rgb = [&](uint32_t x, uint32_t y, uint32_t z) {
        return static_cast<uint32_t>(T[x] | T[256 + y] | T[512 + z]);
    };
    auto alpha = [&](uint32_t x) { return static_cast<uint32_t>(T[768 + x]); };
    switch (base) {
    case GL_ALPHA:
        // An alpha texture is white, with its alpha from the RGBA source's alpha, from the average
        // of an RGB source, or from the single byte.
        return rgb(255, 255, 255) | alpha(colorSource ? (source == GL_RGBA ? p[3] : l) : v);
    case GL_RGB:
        return rgb(r, g, b);
    case GL_RGBA:
        return source == GL_ALPHA ? rgb(255, 255, 255) | alpha(v) : rgb(r, g, b) | alpha(a);
    case GL_LUMINANCE:
        return rgb(l, l, l);
    case GL_LUMINANCE_ALPHA:
        return source == GL_ALPHA ? rgb(255, 255, 255) | alpha(v) : rgb(l, l, l) | alpha(a);
    default: // intensity
        return rgb(l, l, l) | alpha(l);
    }
}

bool UsesTable(const GLTexFormat& f, GLenum source) {
    return f.table && (source == GL_ALPHA || source == GL_RGB || source == GL_RGBA || source == GL_LUMINANCE);
}

// Writes the lowest byte first, the order of a little-endian pixel, and so handles 24-bit formats
// as well as whole words.
void PutTexel(uint8_t* out, uint32_t texel, uint32_t bytes) {
    for (uint32_t k = 0; k < bytes; ++k) {
        out[k] = static_cast<uint8_t>(texel >> (8 * k));
    }
}

// Smallest n with 2^n at least v. Surface sides are powers of two, so for them it is exact and a
// right shift by n divides by the side.
int32_t Log2(int32_t v) {
    int32_t n = 0;
    while ((1 << n) < v) {
        ++n;
    }
    return n;
}

// Converts (or, when the sizes differ, point-samples) the image into the object's image surface.
void Convert(GLTexObj* t, GLenum source, const uint8_t* pixels) {
    // The same lookup is used where the surfaces are created. It has to give the same format here,
    // or the texels would be packed for another layout.
    const GLTexFormat& f =
        GLW_Ctx.texFormats[GLW_Ctx.texClassFormat[ClassOf(static_cast<GLint>(t->internalFormat))]];
    DDSURFACEDESC d;
    d.dwSize = sizeof(DDSURFACEDESC);
    if (t->image->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) != DD_OK) {
        return;
    }
    auto* base = static_cast<uint8_t*>(d.lpSurface);
    uint32_t bytes = f.pf.dwRGBBitCount / 8;
    size_t srcBytes = static_cast<size_t>(SourceBytes(source));
    // The surface is larger or smaller than the image when the sides were rounded to powers of two
    // or brought within the device's limits.
    bool resample = t->imageWidth != t->surfaceWidth || t->imageHeight != t->surfaceHeight;
    bool table = !resample && UsesTable(f, source);
    int32_t lw = Log2(t->surfaceWidth), lh = Log2(t->surfaceHeight);
    for (int32_t y = 0; y < t->surfaceHeight; ++y) {
        // Rows are stepped by the pitch the lock reports, which may be more than the width times
        // the texel size.
        uint8_t* row = base + static_cast<size_t>(y) * static_cast<size_t>(d.lPitch);
        int64_t sy = resample ? (static_cast<int64_t>(y) * t->imageHeight) >> lh : y;
        for (int32_t x = 0; x < t->surfaceWidth; ++x) {
            // Scales the column to the image by multiplying first and shifting afterwards. For a
            // 100-wide image on a 128-wide surface, column 64 reads 6400 >> 7 = 50 and column 127
            // reads 99, the last one. 64 bits keep the product from overflowing.
            int64_t sx = resample ? (static_cast<int64_t>(x) * t->imageWidth) >> lw : x;
            const uint8_t* p = pixels + (static_cast<size_t>(sy) * static_cast<size_t>(t->imageWidth) +
                                         static_cast<size_t>(sx)) *
                                            srcBytes;
            uint32_t texel = table ? TableTexel(f, t->baseFormat, source, p)
                                   : PackShifted(f, GeneralTexel(t->baseFormat, source, p));
            PutTexel(row + static_cast<size_t>(x) * bytes, texel, bytes);
        }
    }
    t->image->Unlock(nullptr);
}

// ---- the resident list ----

bool InList(const GLTexObj* t) {
    // Linked objects have at least the head sentinel before them, so a null lruPrev means the
    // object is in no list.
    return t->lruPrev != nullptr;
}

// Harmless on an object that is not listed. The byteSize subtracted must be the one PushFront
// added, so it may not change while the object is linked.
void Unlink(GLTexObj* t) {
    if (!InList(t)) {
        return;
    }
    t->lruPrev->lruNext = t->lruNext;
    t->lruNext->lruPrev = t->lruPrev;
    t->lruPrev = t->lruNext = nullptr;
    GLW_Ctx.residentBytes -= t->byteSize;
}

// The newest texture goes to the head, and eviction takes from the tail. The object must not be
// linked yet, or its neighbours would be left pointing at it and its bytes counted twice.
void PushFront(GLTexObj* t) {
    GLContext& c = GLW_Ctx;
    t->lruNext = c.lruHead.lruNext;
    t->lruPrev = &c.lruHead;
    c.lruHead.lruNext->lruPrev = t;
    c.lruHead.lruNext = t;
    c.residentBytes += t->byteSize;
}

// True for textures used in this frame or the one before: in frame 10, those of frames 10 and 9
// but not of 8.
bool UsedRecently(const GLTexObj* t) {
    uint32_t now = GLW_Ctx.frameCounter;
    return t->lastUsed == now || t->lastUsed + 1 == now;
}

// Takes the texture off the device before its surface goes. Clearing the shadow matters too: if a
// new texture got the same handle value, GLW_ApplyTexParams would otherwise take it for already
// set.
void ForgetHandle(D3DTEXTUREHANDLE h) {
    GLContext& c = GLW_Ctx;
    if (h != 0 && h == c.d3dTexHandle) {
        c.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, 0);
        c.d3dTexHandle = 0;
    }
}

// Drops the video copy alone. The image surface stays, so GLW_MakeResident can build the copy
// again. The resident list is left to the callers.
void ReleaseVideo(GLTexObj* t) {
    ForgetHandle(t->handle);
    if (t->video) {
        t->video->Release();
    }
    t->video = nullptr;
    t->handle = 0;
}

bool ReleaseOldestDeferred() {
    GLContext& c = GLW_Ctx;
    // The read and write counters run on without being wrapped and are reduced to a slot at use.
    // Equal counters mean an empty ring, and false lets the drain loop end.
    if (c.ringRead == c.ringWrite) {
        return false;
    }
    uint32_t k = c.ringRead++ % GLW_RELEASE_RING;
    ForgetHandle(c.releaseHandles[k]);
    c.releaseRing[k]->Release();
    c.releaseRing[k] = nullptr;
    return true;
}

// Gives t the video surface of an old texture with the same internal format and size, which saves
// an allocation when memory is short. It starts at the least recently used end and stops after
// about half of the resident bytes.
bool TakeOver(GLTexObj* t) {
    GLContext& c = GLW_Ctx;
    int32_t budget = c.residentBytes / 2;
    for (GLTexObj* o = c.lruTail.lruPrev; o != &c.lruHead && budget > 0; o = o->lruPrev) {
        // The list is ordered by use, so once one texture is recent, those nearer the head are too
        // and the search can end.
        if (UsedRecently(o)) {
            return false;
        }
        if (o->video && o->internalFormat == t->internalFormat && o->surfaceWidth == t->surfaceWidth &&
            o->surfaceHeight == t->surfaceHeight) {
            // Ownership moves with the pointer, and clearing the donor's copy prevents a second
            // release. The donor leaves the list but keeps its image, so it can be made resident
            // again later.
            t->video = o->video;
            t->handle = o->handle;
            o->video = nullptr;
            o->handle = 0;
            Unlink(o);
            return true;
        }
        budget -= o->byteSize;
    }
    return false;
}

// Loads the video surface from the image surface, retrying after a restore or an eviction.
bool LoadVideo(GLTexObj* t) {
    GLContext& c = GLW_Ctx;
    void* dst = nullptr;
    void* src = nullptr;
    bool ok = t->video->QueryInterface(IID_IDirect3DTexture2, &dst) == DD_OK &&
              t->image->QueryInterface(IID_IDirect3DTexture2, &src) == DD_OK;
    // t must be outside the resident list at this point, or GLW_EvictTextures could pick the very
    // surface that is being loaded.
    for (int attempt = 0; ok && attempt < 8; ++attempt) {
        HRESULT hr = static_cast<IDirect3DTexture2*>(dst)->Load(static_cast<IDirect3DTexture2*>(src));
        if (hr == DD_OK) {
            break;
        }
        if (hr == DDERR_SURFACELOST) {
            t->video->Restore();
        } else if (!(hr == DDERR_OUTOFVIDEOMEMORY && !c.noEviction && GLW_EvictTextures(t->byteSize))) {
            // Gives up unless memory was short, eviction is permitted and something was really
            // freed; without that another try would fail the same way.
            ok = false;
        }
        // Success leaves the loop before this, so reaching it on the eighth try means that the
        // load has failed, even if a restore or an eviction just took place.
        if (attempt == 7) {
            ok = false;
        }
    }
    if (dst) {
        static_cast<IDirect3DTexture2*>(dst)->Release();
    }
    if (src) {
        static_cast<IDirect3DTexture2*>(src)->Release();
    }
    return ok;
}

bool CreateVideo(GLTexObj* t) {
    GLContext& c = GLW_Ctx;
    const GLTexFormat& f = c.texFormats[c.texClassFormat[ClassOf(static_cast<GLint>(t->internalFormat))]];
    // Each round tries a new surface, then a matching old one, and then evicts before trying
    // again. It ends because GLW_EvictTextures returns false once neither the list nor the release
    // ring has anything left.
    for (;;) {
        DDSURFACEDESC d;
        d.dwSize = sizeof(DDSURFACEDESC);
        d.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        d.ddpfPixelFormat = f.pf;
        d.dwWidth = static_cast<DWORD>(t->surfaceWidth);
        d.dwHeight = static_cast<DWORD>(t->surfaceHeight);
        // With DDSCAPS_ALLOCONLOAD the video memory is claimed when the texture is loaded, so
        // LoadVideo must cope with running out of memory even after this call succeeded.
        d.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY | DDSCAPS_ALLOCONLOAD;
        HRESULT hr = c.ddraw2->CreateSurface(&d, &t->video, nullptr);
        if (hr == DD_OK) {
            return true;
        }
        t->video = nullptr;
        if (TakeOver(t)) {
            return true;
        }
        if (hr != DDERR_OUTOFVIDEOMEMORY || c.noEviction || !GLW_EvictTextures(t->byteSize)) {
            return false;
        }
    }
}

} // namespace

// ---- format choice ----

void GLW_FreeTexFormats() {
    GLContext& c = GLW_Ctx;
    for (int32_t i = 0; i < c.texFormatCount; ++i) {
        GLW_HeapFree(c.texFormats[i].table);
        c.texFormats[i].table = nullptr;
    }
    // With the count back at 0, KeepFormat fills the array from its start again.
    c.texFormatCount = 0;
}

// On success each class has a valid index in texClassFormat, so later lookups need no check. It
// takes at least one format with alpha and one without, or some class is left empty and the result
// is false.
bool GLW_ChooseTexFormats() {
    GLContext& c = GLW_Ctx;
    GLW_FreeTexFormats();
    if (c.device->EnumTextureFormats(KeepFormat, nullptr) != D3D_OK || c.texFormatCount == 0) {
        return false;
    }
    for (int32_t i = 0; i < c.texFormatCount; ++i) {
        if (!BuildTable(c.texFormats[i])) {
            return false;
        }
    }
    for (int32_t cls = 0; cls < GLW_TEX_CLASSES; ++cls) {
        const Wanted& w = kClasses[static_cast<size_t>(cls)];
        int32_t best = -1, bestDistance = 10000;
        for (int32_t i = 0; i < c.texFormatCount; ++i) {
            const GLTexFormat& f = c.texFormats[i];
            bool hasAlpha = (f.pf.dwFlags & DDPF_ALPHAPIXELS) != 0;
            // Alpha is a condition, not part of the score: an RGB class does not take an alpha
            // format however well its colours fit.
            if (hasAlpha != (w.a != 0)) {
                continue;
            }
            int32_t d = Distance(f, w, cls);
            // A strict comparison, so of equally good formats the one enumerated first is kept.
            if (d < bestDistance) {
                best = i;
                bestDistance = d;
            }
        }
        if (best < 0) {
            return false;
        }
        c.texClassFormat[cls] = best;
    }
    return true;
}

// ---- the cache ----

bool GLW_EvictTextures(int32_t bytesNeeded) {
    GLContext& c = GLW_Ctx;
    // With no resident textures left, the surfaces waiting in the release ring are the last source
    // of memory. One is released per call, and the callers come back if that was not enough.
    if (c.lruTail.lruPrev == &c.lruHead) {
        return ReleaseOldestDeferred();
    }
    int32_t freed = 0;
    bool any = false;
    while (c.lruTail.lruPrev != &c.lruHead) {
        GLTexObj* o = c.lruTail.lruPrev;
        bool recent = UsedRecently(o);
        ReleaseVideo(o);
        Unlink(o);
        freed += o->byteSize;
        any = true;
        // Stops once enough was freed, or after the first texture that is still in recent use. For
        // 3 MB and old textures of 1 MB it takes three, but just two when the second is recent.
        // True therefore means that something was freed, not that the request was met.
        if (recent || freed >= bytesNeeded) {
            break;
        }
    }
    return any;
}

// Sees to it that t has a loaded video surface and a handle. False leaves it without a video copy;
// its image, if it has one, is kept and a later call can try again.
bool GLW_MakeResident(GLTexObj* t) {
    GLContext& c = GLW_Ctx;
    if (!t->image) {
        return false;
    }
    if (t->video) {
        // The quick way out for a texture that is already set on the device, up to date and not
        // lost.
        if (t->handle != 0 && t->handle == c.d3dTexHandle && !t->reloadNeeded &&
            t->video->IsLost() == DD_OK) {
            return true;
        }
        // Out of the list before anything below can evict, so that t is not chosen to make room
        // for itself.
        Unlink(t);
        bool lost = false;
        if (t->video->IsLost() == DDERR_SURFACELOST) {
            HRESULT hr = t->video->Restore();
            if (hr == DDERR_OUTOFVIDEOMEMORY && !c.noEviction && GLW_EvictTextures(t->byteSize)) {
                hr = t->video->Restore();
            }
            if (hr != DD_OK) {
                ReleaseVideo(t);
                return false;
            }
            // Restoring a lost surface returns its memory but not its contents, so the image has
            // to be loaded again even without a pending upload.
            lost = true;
        }
        if (lost || t->reloadNeeded) {
            t->reloadNeeded = 0;
            if (!LoadVideo(t)) {
                ReleaseVideo(t);
                return false;
            }
        }
    } else {
        if (!CreateVideo(t)) {
            return false;
        }
        D3DTEXTUREHANDLE h = 0;
        // A handle of 0 stands for no texture throughout, so it is treated as a failure even if
        // the call reports success.
        if (!LoadVideo(t) || t->video->GetHandle(c.device, &h) != DD_OK || h == 0) {
            ReleaseVideo(t);
            return false;
        }
        t->handle = h;
    }
    t->lastUsed = c.frameCounter;
    PushFront(t);
    return true;
}

// Hands the video surface over to the ring, which then owns the reference. t->video must not be
// null, because the ring calls Release on what it holds.
void GLW_DeferRelease(GLTexObj* t) {
    GLContext& c = GLW_Ctx;
    // The difference of the counters is the number of waiting surfaces. When the ring is full, its
    // oldest entry is released early so that its slot is not overwritten.
    if (c.ringWrite - c.ringRead == GLW_RELEASE_RING) {
        ReleaseOldestDeferred();
    }
    uint32_t k = c.ringWrite++ % GLW_RELEASE_RING;
    c.releaseRing[k] = t->video;
    c.releaseHandles[k] = t->handle;
    t->video = nullptr;
    t->handle = 0;
}

void GLW_DrainReleaseRing() {
    while (ReleaseOldestDeferred()) {
    }
}

void GLW_ReleaseTexSurfaces(GLTexObj* t) {
    GLContext& c = GLW_Ctx;
    Unlink(t);
    ForgetHandle(t->handle);
    // A surface used in the current frame may still be needed by drawing already issued, so it
    // goes to the ring. Its pointer is null afterwards, and ReleaseVideo below finds nothing to
    // release.
    if (t->video && t->lastUsed == c.frameCounter && c.device) {
        GLW_DeferRelease(t);
    }
    if (t->image) {
        t->image->Release();
    }
    t->image = nullptr;
    ReleaseVideo(t);
}

void GLW_ReleaseAllTextures() {
    GLContext& c = GLW_Ctx;
    // The objects are freed during the walk while the table still points at them, so the table
    // must be cleared straight afterwards.
    GLW_NameForEach([](void* object) {
        auto* t = static_cast<GLTexObj*>(object);
        GLW_ReleaseTexSurfaces(t);
        GLW_HeapFree(t);
    });
    GLW_NameClear();
    // The default texture is not in the name table and belongs to the context: its surfaces are
    // released, but its memory is not freed.
    GLW_ReleaseTexSurfaces(&c.defaultTex);
    // The releases above may have put surfaces in the ring, so it is drained after them.
    GLW_DrainReleaseRing();
    // boundTex may still point at an object freed above until this makes the default texture
    // current again.
    GLW_ResetTextures();
    GLW_FreeTexFormats();
}

// ---- upload ----

void GLAPIENTRY glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                             GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
    GLContext& c = GLW_Ctx;
    if (GLW_InsideBeginEnd()) {
        GLW_RecordError(GL_INVALID_OPERATION);
        return;
    }
    if (target != GL_TEXTURE_2D) {
        GLW_RecordError(GL_INVALID_ENUM);
        return;
    }
    GLenum base = BaseOf(internalFormat);
    if (level != 0 || base == 0 || border != 0 || width < 0 || height < 0) {
        GLW_RecordError(GL_INVALID_VALUE);
        return;
    }
    // Sides of 0 remain when width or height is 0; the texture then keeps its description but gets
    // no surface.
    int64_t sw = 0, sh = 0;
    if (width > 0 && height > 0) {
        sw = 1;
        sh = 1;
        // Each side is rounded up to a power of two, so 100 by 60 becomes 128 by 64. Convert then
        // stretches the image to fit.
        while (sw < width) {
            sw <<= 1;
        }
        while (sh < height) {
            sh <<= 1;
        }
        const D3DDEVICEDESC& d = c.deviceDesc;
        if (d.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_SQUAREONLY) {
            // A device limited to square textures gets the longer side for both, so 128 by 64
            // becomes 128 by 128. A limit of 0 is taken as no limit here and below.
            sw = sh = sw > sh ? sw : sh;
            int64_t maxSide =
                d.dwMaxTextureWidth < d.dwMaxTextureHeight ? d.dwMaxTextureWidth : d.dwMaxTextureHeight;
            int64_t minSide =
                d.dwMinTextureHeight < d.dwMinTextureWidth ? d.dwMinTextureWidth : d.dwMinTextureHeight;
            while (maxSide != 0 && sw > maxSide && sw > 1) {
                sw = sh = sw / 2;
            }
            while (minSide != 0 && sw < minSide) {
                sw = sh = sw * 2;
            }
        } else {
            while (d.dwMaxTextureWidth != 0 && sw > d.dwMaxTextureWidth && sw > 1) {
                sw /= 2;
            }
            while (d.dwMinTextureWidth != 0 && sw < d.dwMinTextureWidth) {
                sw *= 2;
            }
            while (d.dwMaxTextureHeight != 0 && sh > d.dwMaxTextureHeight && sh > 1) {
                sh /= 2;
            }
            while (d.dwMinTextureHeight != 0 && sh < d.dwMinTextureHeight) {
                sh *= 2;
            }
        }
    }
    // The last of the argument checks; up to here the bound texture has not been touched, so a
    // refused call leaves it as it was.
    if (!KnownSource(format) || type != GL_UNSIGNED_BYTE) {
        GLW_RecordError(GL_INVALID_ENUM);
        return;
    }
    GLTexObj* t = c.boundTex;
    const auto* src = static_cast<const uint8_t*>(pixels);
    // The image surface can be kept when the internal format and surface size match, even if the
    // image size differs: 100 by 60 and 120 by 64 may share a 128 by 64 surface.
    if (t->image && static_cast<GLint>(t->internalFormat) == internalFormat && t->surfaceWidth == sw &&
        t->surfaceHeight == sh && src) {
        t->imageWidth = width;
        t->imageHeight = height;
        Convert(t, format, src);
        Unlink(t);
        if (t->video) {
            // Drawing from this frame may still use the old texels, so that video surface is set
            // aside and a new one made later. An older surface is simply loaded again in place.
            if (t->lastUsed == c.frameCounter) {
                GLW_DeferRelease(t);
            } else {
                t->reloadNeeded = 1;
            }
        }
    } else {
        // Must precede the new fields: leaving the resident list subtracts the old byteSize.
        GLW_ReleaseTexSurfaces(t);
        t->reloadNeeded = 0;
        t->baseFormat = base;
        t->internalFormat = static_cast<GLenum>(internalFormat);
        t->imageWidth = width;
        t->imageHeight = height;
        t->surfaceWidth = static_cast<int32_t>(sw);
        t->surfaceHeight = static_cast<int32_t>(sh);
        // Without pixels just the size and format are recorded. There is no image then, so a later
        // upload comes through this branch again and creates it.
        if (sw > 0 && src) {
            const GLTexFormat& f = c.texFormats[c.texClassFormat[ClassOf(internalFormat)]];
            DDSURFACEDESC d;
            d.dwSize = sizeof(DDSURFACEDESC);
            d.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
            d.ddpfPixelFormat = f.pf;
            d.dwWidth = static_cast<DWORD>(sw);
            d.dwHeight = static_cast<DWORD>(sh);
            // The image stays in system memory, where loss of video memory does not reach it, and
            // serves as the source for every load of the video copy.
            d.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
            if (c.ddraw2->CreateSurface(&d, &t->image, nullptr) != DD_OK) {
                t->image = nullptr;
                GLW_RecordError(GL_OUT_OF_MEMORY);
                return;
            }
            // Counted once the surface exists: its sides are then within what the device can hold.
            t->byteSize = static_cast<int32_t>(sw * sh * f.pf.dwRGBBitCount / 8);
            Convert(t, format, src);
        }
    }
    if (!c.sceneOpen && t->image) {
        // In a new frame loading ahead is allowed again, whatever happened in the last one.
        if (c.preloadFrame != c.frameCounter) {
            c.preloadFrame = c.frameCounter;
            c.preloadAllowed = 1;
        }
        if (c.preloadAllowed) {
            // Loading ahead may use free memory but must not push out other textures. After a
            // failure further attempts are dropped for the rest of the frame, and the flag has to
            // be cleared again or later drawing could not evict.
            c.noEviction = 1;
            c.preloadAllowed = GLW_MakeResident(t) ? 1 : 0;
            c.noEviction = 0;
        }
    }
    c.dirty |= GLW_DIRTY_TEXPARAMS;
}
