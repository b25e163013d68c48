// Drawing in bands of rows: a pipeline drawing band by band, and a device drawing on several threads,
// make the very pixels (and depths) that one whole draw on one thread makes.
#include "platform/directx/raster.h"
#include "platform/directx/rasterbands.h"
#include "tests/platform/directx/chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// Random numbers for the scenes: integers from the generator alone, so every run draws the same.
struct Dice {
    std::mt19937 rng;
    explicit Dice(uint32_t seed) : rng(seed) {}
    uint32_t Below(uint32_t n) { return rng() % n; }
    float Between(float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(rng() % 65536) / 65535.0f;
    }
    bool Chance(uint32_t percent) { return Below(100) < percent; }
};

// A vertex somewhere around a w x h screen: mostly small primitives, some as large as the screen and
// beyond its edges, now and then one the rasterizer must drop.
D3DTLVERTEX RandomVertex(Dice& d, float cx, float cy, float spread) {
    D3DTLVERTEX v;
    v.sx = cx + d.Between(-spread, spread);
    v.sy = cy + d.Between(-spread, spread);
    v.sz = d.Between(-0.1f, 1.1f);
    v.rhw = d.Between(0.05f, 2.0f);
    v.color = d.rng();
    v.specular = d.rng();
    v.tu = d.Between(-1.5f, 2.5f);
    v.tv = d.Between(-1.5f, 2.5f);
    if (d.Chance(1)) {
        v.sy = d.Chance(50) ? std::numeric_limits<float>::quiet_NaN() : 3.0e6f;
    }
    return v;
}

std::vector<D3DTLVERTEX> RandomVertices(Dice& d, int w, int h, DWORD count) {
    const uint32_t size = d.Below(100);
    const float extent = static_cast<float>(std::max(w, h));
    const float spread = size < 70 ? extent / 16 : size < 95 ? extent / 3 : extent;
    const float cx = d.Between(-0.2f * w, 1.2f * w), cy = d.Between(-0.2f * h, 1.2f * h);
    std::vector<D3DTLVERTEX> v(count);
    for (D3DTLVERTEX& x : v) {
        x = RandomVertex(d, cx, cy, spread);
    }
    return v;
}

// ---- a pipeline drawing band by band ----

struct Target {
    std::vector<uint8_t> pixels, z;
    RasterTarget t;
    Target(int w, int h, int bits)
        : pixels(static_cast<size_t>(w * h * bits / 8)), z(static_cast<size_t>(w * h * 2)) {
        for (size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = static_cast<uint8_t>(i * 7 + i / 5);
        }
        std::fill(z.begin(), z.end(), uint8_t{0xC0});
        t.pixels = pixels.data();
        t.pitch = w * bits / 8;
        t.width = w;
        t.height = h;
        t.bits = bits;
        t.z = z.data();
        t.zPitch = w * 2;
        t.zBits = 16;
    }
};

RasterState RandomState(Dice& d, const RasterTexture* texture) {
    RasterState s;
    s.texture = d.Chance(60) ? texture : nullptr;
    s.shade = d.Chance(80) ? D3DSHADE_GOURAUD : D3DSHADE_FLAT;
    s.fill = d.Chance(90) ? D3DFILL_SOLID : d.Chance(50) ? D3DFILL_WIREFRAME : D3DFILL_POINT;
    s.perspective = d.Chance(80);
    s.textureBlend = static_cast<D3DTEXTUREBLEND>(1 + d.Below(6));
    s.minFilter = d.Chance(50) ? D3DFILTER_LINEAR : D3DFILTER_NEAREST;
    s.magFilter = d.Chance(50) ? D3DFILTER_LINEAR : D3DFILTER_NEAREST;
    s.addressU = static_cast<D3DTEXTUREADDRESS>(1 + d.Below(3));
    s.addressV = static_cast<D3DTEXTUREADDRESS>(1 + d.Below(3));
    s.alphaTest = d.Chance(30);
    s.alphaFunc = static_cast<D3DCMPFUNC>(1 + d.Below(8));
    s.alphaRef = d.Below(65536);
    s.blend = d.Chance(40);
    s.srcBlend = static_cast<D3DBLEND>(1 + d.Below(11));
    s.dstBlend = static_cast<D3DBLEND>(1 + d.Below(11));
    s.zEnable = d.Chance(70);
    s.zFunc = static_cast<D3DCMPFUNC>(1 + d.Below(8));
    s.zWrite = d.Chance(70);
    s.fog = d.Chance(40);
    s.fogColor = d.rng();
    return s;
}

struct Primitive {
    RasterState state;
    D3DPRIMITIVETYPE type;
    std::vector<D3DTLVERTEX> vertices;
};

std::vector<Primitive> RandomPrimitives(uint32_t seed, int w, int h, const RasterTexture* texture,
                                        int count) {
    Dice d(seed);
    std::vector<Primitive> out;
    for (int i = 0; i < count; ++i) {
        Primitive p;
        p.state = RandomState(d, texture);
        p.type = static_cast<D3DPRIMITIVETYPE>(D3DPT_POINTLIST + d.Below(6));
        p.vertices = RandomVertices(d, w, h, 1 + d.Below(8));
        out.push_back(p);
    }
    return out;
}

void DrawInRows(const std::vector<Primitive>& prims, const RasterTarget& t, RasterPath path, int32_t top,
                int32_t bottom) {
    RasterPipeline p;
    p.bandTop = top;
    p.bandBottom = bottom;
    for (const Primitive& q : prims) {
        Raster_Prepare(p, t, q.state, path);
        const D3DTLVERTEX* v = q.vertices.data();
        Raster_DrawPrimitive(p, q.type, static_cast<DWORD>(q.vertices.size()),
                             [v](DWORD i) -> const D3DTLVERTEX& { return v[i]; });
    }
}

// The first pixel where two targets differ, "" when none does.
std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int w, int bytes,
                            const char* what) {
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            size_t pixel = i / static_cast<size_t>(bytes);
            return std::string(what) + " differs at " + std::to_string(pixel % static_cast<size_t>(w)) + "," +
                   std::to_string(pixel / static_cast<size_t>(w));
        }
    }
    return "";
}

TEST(RasterBands, BandByBandIsTheWholeDraw) {
    const uint32_t texels[8 * 4] = {
        0x80FF0000, 0xFF00FF00, 0x400000FF, 0xFFFFFFFF, 0x00123456, 0xC0ABCDEF, 0xFF000000, 0x7F7F7F7F,
        0x10203040, 0xF0E0D0C0, 0x33445566, 0x778899AA, 0xBBCCDDEE, 0xFF102030, 0x01020304, 0xFEFDFCFB,
        0x80FF0000, 0xFF00FF00, 0x400000FF, 0xFFFFFFFF, 0x00123456, 0xC0ABCDEF, 0xFF000000, 0x7F7F7F7F,
        0x10203040, 0xF0E0D0C0, 0x33445566, 0x778899AA, 0xBBCCDDEE, 0xFF102030, 0x01020304, 0xFEFDFCFB};
    RasterTexture texture{texels, 8, 4, true};
    struct Case {
        int w, h, bits;
        RasterPath path;
        int32_t rows; // band height
    };
    const Case cases[] = {{61, 47, 32, RasterPath::General, 1},   {61, 47, 16, RasterPath::Narrow, 3},
                          {130, 97, 32, RasterPath::Wide, 16},    {130, 97, 16, RasterPath::Wide, 7},
                          {200, 150, 32, RasterPath::Narrow, 50}, {200, 150, 32, RasterPath::General, 13}};
    for (const Case& c : cases) {
        const auto prims =
            RandomPrimitives(static_cast<uint32_t>(c.w * 31 + c.rows), c.w, c.h, &texture, 300);
        Target whole(c.w, c.h, c.bits), banded(c.w, c.h, c.bits);
        DrawInRows(prims, whole.t, c.path, 0, INT32_MAX);
        // the bands from the bottom up: no band may rely on the ones above it being drawn first
        for (int32_t top = (c.h - 1) / c.rows * c.rows; top >= 0; top -= c.rows) {
            DrawInRows(prims, banded.t, c.path, top, top + c.rows);
        }
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " bands of " + std::to_string(c.rows));
        EXPECT_EQ(FirstDifference(whole.pixels, banded.pixels, c.w, c.bits / 8, "colour"), "");
        EXPECT_EQ(FirstDifference(whole.z, banded.z, c.w, 2, "depth"), "");
        EXPECT_NE(whole.pixels, Target(c.w, c.h, c.bits).pixels) << "the scene drew nothing";
    }
}

// ---- a device drawing on several threads ----

class RasterBandsDevice : public ::testing::Test {
  protected:
    void TearDown() override {
        EXPECT_EQ(DX_LiveObjects(), 0) << "objects leaked";
        DX_Configure(DX_DefaultConfig());
    }
    HWND window = reinterpret_cast<HWND>(0x100);
};

// A texture: system-memory images loaded into a video-memory texture, as the GL subset keeps them.
struct Texture {
    IDirectDrawSurface* images[2] = {};
    IDirectDrawSurface* video = nullptr;
    D3DTEXTUREHANDLE handle = 0;
    Texture(Chain& ch, DWORD w, DWORD h, int format) {
        DDSURFACEDESC d = Desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT, DDSCAPS_TEXTURE);
        d.dwWidth = w;
        d.dwHeight = h;
        d.ddpfPixelFormat = DX_Config().textureFormats[static_cast<size_t>(format)];
        for (IDirectDrawSurface*& image : images) {
            EXPECT_EQ(ch.dd->CreateSurface(&d, &image, nullptr), DD_OK);
        }
        d.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY | DDSCAPS_ALLOCONLOAD;
        EXPECT_EQ(ch.dd->CreateSurface(&d, &video, nullptr), DD_OK);
        EXPECT_EQ(video->GetHandle(ch.device, &handle), DD_OK);
    }
    // New texels from the dice in one image, loaded into the video texture.
    void Fill(Dice& d, int which) {
        DDSURFACEDESC l = Desc(0, 0);
        ASSERT_EQ(images[which]->Lock(nullptr, &l, DDLOCK_WAIT, nullptr), DD_OK);
        auto* p = static_cast<uint8_t*>(l.lpSurface);
        for (size_t i = 0; i < static_cast<size_t>(l.lPitch) * l.dwHeight; ++i) {
            p[i] = static_cast<uint8_t>(d.rng());
        }
        images[which]->Unlock(nullptr);
        Load(which);
    }
    void Load(int which) { ASSERT_EQ(video->Load(images[which]), DD_OK); }
    ~Texture() {
        video->Release();
        for (IDirectDrawSurface* image : images) {
            image->Release();
        }
    }
};

void RandomStates(Dice& d, IDirect3DDevice2* dev, const Texture& a, const Texture& b) {
    struct Choice {
        D3DRENDERSTATETYPE state;
        DWORD first, count;
    };
    static constexpr Choice kChoices[] = {
        {D3DRENDERSTATE_TEXTUREMAPBLEND, 1, 6},
        {D3DRENDERSTATE_TEXTUREMAG, 1, 2},
        {D3DRENDERSTATE_TEXTUREMIN, 1, 2},
        {D3DRENDERSTATE_TEXTUREADDRESS, 1, 3},
        {D3DRENDERSTATE_TEXTUREADDRESSV, 1, 3},
        {D3DRENDERSTATE_ALPHABLENDENABLE, 0, 2},
        {D3DRENDERSTATE_SRCBLEND, 1, 11},
        {D3DRENDERSTATE_DESTBLEND, 1, 11},
        {D3DRENDERSTATE_ALPHATESTENABLE, 0, 2},
        {D3DRENDERSTATE_ALPHAFUNC, 1, 8},
        {D3DRENDERSTATE_ALPHAREF, 0, 65536},
        {D3DRENDERSTATE_ZENABLE, 0, 2},
        {D3DRENDERSTATE_ZFUNC, 1, 8},
        {D3DRENDERSTATE_ZWRITEENABLE, 0, 2},
        {D3DRENDERSTATE_FOGENABLE, 0, 2},
        {D3DRENDERSTATE_FOGCOLOR, 0, 0xFFFFFF},
        {D3DRENDERSTATE_SHADEMODE, 1, 2},
        {D3DRENDERSTATE_CULLMODE, 1, 3},
        {D3DRENDERSTATE_TEXTUREPERSPECTIVE, 0, 2},
    };
    for (const Choice& c : kChoices) {
        if (d.Chance(30)) {
            dev->SetRenderState(c.state, c.first + d.Below(c.count));
        }
    }
    if (d.Chance(10)) {
        dev->SetRenderState(D3DRENDERSTATE_FILLMODE, 1 + d.Below(3));
    } else {
        dev->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
    }
    const DWORD textures[] = {0, a.handle, b.handle};
    dev->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, textures[d.Below(3)]);
}

struct Picture {
    std::vector<uint32_t> presented; // the first frame
    std::vector<uint8_t> colour, depth;
    uint64_t flushes = 0; // the device's flushes that drew, 0 on one thread
};

std::vector<uint8_t> LockedBytes(IDirectDrawSurface* s) {
    DDSURFACEDESC l = Desc(0, 0);
    EXPECT_EQ(s->Lock(nullptr, &l, DDLOCK_WAIT, nullptr), DD_OK);
    const auto* p = static_cast<const uint8_t*>(l.lpSurface);
    std::vector<uint8_t> bytes(p, p + static_cast<size_t>(l.lPitch) * l.dwHeight);
    s->Unlock(nullptr);
    return bytes;
}

// Two frames of random draw calls with random states through the device, with what the game does
// between draw calls: textures reloaded, part of the screen cleared, the back buffer written while
// locked; the first frame flipped away.
Picture DrawScene(HWND window, uint32_t seed, DWORD w, DWORD h, DWORD bits, uint32_t threads) {
    DXConfig config = DX_DefaultConfig();
    config.modes.push_back(DXMode{w, h, bits});
    config.rasterThreads = threads;
    EXPECT_TRUE(DX_Configure(config));
    Picture out;
    Dice d(seed);
    Chain ch(window, w, h, bits);
    if (ch.device->bands) {
        RasterBands_SetSoloPixels(*ch.device->bands, 0); // every flush on the threads
    }
    Texture a(ch, 16, 16, 2), b(ch, 8, 32, 3);
    for (int which : {1, 0}) {
        a.Fill(d, which);
        b.Fill(d, which);
    }
    ch.Background(0.25f, 0.5f, 0.75f);
    const int iw = static_cast<int>(w), ih = static_cast<int>(h);
    for (int frame = 0; frame < 2; ++frame) {
        D3DRECT all{0, 0, iw, ih};
        ch.viewport->Clear(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
        EXPECT_EQ(ch.device->BeginScene(), D3D_OK);
        for (int i = 0; i < 240; ++i) {
            if (i % 40 == 20) {
                // another picture for a texture, nothing else touched
                (d.Chance(50) ? a : b).Load(static_cast<int>(d.Below(2)));
            }
            if (i % 60 == 59) {
                (d.Chance(50) ? a : b).Fill(d, static_cast<int>(d.Below(2)));
                const auto x = static_cast<LONG>(d.Below(w)), y = static_cast<LONG>(d.Below(h));
                D3DRECT part{x, y, x + static_cast<LONG>(d.Below(w)), y + static_cast<LONG>(d.Below(h))};
                ch.viewport->Clear(1, &part, d.Chance(50) ? D3DCLEAR_TARGET : D3DCLEAR_ZBUFFER);
                DDSURFACEDESC l = Desc(0, 0);
                EXPECT_EQ(ch.back->Lock(nullptr, &l, DDLOCK_WAIT, nullptr), DD_OK);
                auto* row = static_cast<uint8_t*>(l.lpSurface) + static_cast<size_t>(d.Below(h)) * l.lPitch;
                for (int k = 0; k < l.lPitch; ++k) {
                    row[k] ^= 0x5A;
                }
                ch.back->Unlock(nullptr);
            }
            RandomStates(d, ch.device, a, b);
            const auto type = static_cast<D3DPRIMITIVETYPE>(D3DPT_POINTLIST + d.Below(6));
            std::vector<D3DTLVERTEX> v = RandomVertices(d, iw, ih, 1 + d.Below(10));
            const auto n = static_cast<DWORD>(v.size());
            if (d.Chance(50)) {
                ch.device->DrawPrimitive(type, D3DVT_TLVERTEX, v.data(), n, 0);
                continue;
            }
            std::vector<WORD> indices(1 + d.Below(12));
            for (WORD& k : indices) {
                k = static_cast<WORD>(d.Below(n));
            }
            ch.device->DrawIndexedPrimitive(type, D3DVT_TLVERTEX, v.data(), n, indices.data(),
                                            static_cast<DWORD>(indices.size()), 0);
        }
        EXPECT_EQ(ch.device->EndScene(), D3D_OK);
        if (frame == 0) {
            // a clear after the scene, as the GL subset clears when nothing was drawn
            D3DRECT corner{0, 0, iw / 2, ih / 2};
            ch.viewport->Clear(1, &corner, D3DCLEAR_TARGET);
            EXPECT_EQ(ch.primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
            uint32_t fw = 0, fh = 0;
            EXPECT_TRUE(DX_ReadFrontBuffer(out.presented, fw, fh));
        }
    }
    if (ch.device->bands) {
        out.flushes = RasterBands_Flushes(*ch.device->bands);
    }
    out.colour = LockedBytes(ch.back);
    DDSCAPS zcaps{DDSCAPS_ZBUFFER};
    IDirectDrawSurface* z = nullptr;
    EXPECT_EQ(ch.back->GetAttachedSurface(&zcaps, &z), DD_OK);
    out.depth = LockedBytes(z);
    z->Release();
    return out;
}

TEST_F(RasterBandsDevice, ThreadsDrawWhatOneThreadDraws) {
    struct Case {
        DWORD w, h, bits;
        uint32_t threads;
    };
    const Case cases[] = {{64, 48, 16, 2}, {333, 217, 32, 3}, {800, 600, 16, 8}, {1024, 768, 32, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + "x" + std::to_string(c.bits) + " on " +
                     std::to_string(c.threads) + " threads");
        const uint32_t seed = c.w * 7 + c.threads;
        Picture one = DrawScene(window, seed, c.w, c.h, c.bits, 1);
        Picture many = DrawScene(window, seed, c.w, c.h, c.bits, c.threads);
        EXPECT_EQ(one.flushes, 0u);
        // drawn where something needed the pixels (texture loads and locks, some twenty times a
        // frame) and at the ends of the scenes, never call by call (240 calls a frame)
        EXPECT_GE(many.flushes, 2u);
        EXPECT_LE(many.flushes, 2u * 20u);
        const int bytes = static_cast<int>(c.bits / 8);
        EXPECT_TRUE(one.presented == many.presented) << "the first frame differs";
        EXPECT_EQ(FirstDifference(one.colour, many.colour, static_cast<int>(c.w), bytes, "colour"), "");
        EXPECT_EQ(FirstDifference(one.depth, many.depth, static_cast<int>(c.w), 2, "depth"), "");
    }
}

// Whatever needs the pixels gets them drawn: a lock in the middle of a scene sees every call before it,
// and a device released with calls recorded draws them before its threads end.
TEST_F(RasterBandsDevice, PixelsAreDrawnBeforeAnyoneReadsThem) {
    DXConfig config = DX_DefaultConfig();
    config.rasterThreads = 4;
    ASSERT_TRUE(DX_Configure(config));
    Chain ch(window, 640, 480, 32);
    ASSERT_NE(ch.device->bands, nullptr);
    ch.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(ch.device->BeginScene(), D3D_OK);
    D3DTLVERTEX v[4] = {{0, 0, 0.5f, 1, 0xFF00FF00, 0xFF000000, 0, 0},
                        {640, 0, 0.5f, 1, 0xFF00FF00, 0xFF000000, 0, 0},
                        {0, 480, 0.5f, 1, 0xFF00FF00, 0xFF000000, 0, 0},
                        {640, 480, 0.5f, 1, 0xFF00FF00, 0xFF000000, 0, 0}};
    ASSERT_EQ(ch.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DVT_TLVERTEX, v, 4, 0), D3D_OK);
    std::vector<uint8_t> mid = LockedBytes(ch.back);
    for (int y : {0, 100, 479}) {
        uint32_t p;
        std::memcpy(&p, &mid[static_cast<size_t>(y) * 640 * 4 + 300 * 4], 4);
        EXPECT_EQ(p & 0xFFFFFF, 0x00FF00u) << "row " << y;
    }
    for (D3DTLVERTEX& x : v) {
        x.color = 0xFFFF0000;
    }
    ASSERT_EQ(ch.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DVT_TLVERTEX, v, 4, 0), D3D_OK);
    // the scene is left open: the release draws the red square into the back buffer, which the chain
    // still holds
    IDirectDrawSurface* back = ch.back;
    back->AddRef();
    ch.device->Release();
    ch.device = nullptr;
    std::vector<uint8_t> after = LockedBytes(back);
    back->Release();
    uint32_t p;
    std::memcpy(&p, &after[240 * 640 * 4 + 320 * 4], 4);
    EXPECT_EQ(p & 0xFFFFFF, 0xFF0000u);
}

// A flush that reaches few pixels (a menu frame) is drawn without waking the workers; one that reaches
// more than three 640 x 480 screens' worth is shared. Both draw every pixel they reach.
TEST_F(RasterBandsDevice, OnlyLargeFlushesWakeTheWorkers) {
    DXConfig config = DX_DefaultConfig();
    config.rasterThreads = 4;
    ASSERT_TRUE(DX_Configure(config));
    Chain ch(window, 640, 480, 32);
    ASSERT_NE(ch.device->bands, nullptr);
    ch.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    // `times` full-screen quads of a colour, then a lock: the colour of the centre and the shared flushes
    const auto quads = [&](int times, D3DCOLOR colour) {
        EXPECT_EQ(ch.device->BeginScene(), D3D_OK);
        D3DTLVERTEX v[4] = {{0, 0, 0.5f, 1, colour, 0xFF000000, 0, 0},
                            {640, 0, 0.5f, 1, colour, 0xFF000000, 0, 0},
                            {0, 480, 0.5f, 1, colour, 0xFF000000, 0, 0},
                            {640, 480, 0.5f, 1, colour, 0xFF000000, 0, 0}};
        for (int i = 0; i < times; ++i) {
            EXPECT_EQ(ch.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DVT_TLVERTEX, v, 4, 0), D3D_OK);
        }
        std::vector<uint8_t> px = LockedBytes(ch.back);
        EXPECT_EQ(ch.device->EndScene(), D3D_OK);
        uint32_t p;
        std::memcpy(&p, &px[240 * 640 * 4 + 320 * 4], 4);
        return std::pair{p & 0xFFFFFF, RasterBands_SharedFlushes(*ch.device->bands)};
    };
    // the rectangles of the calls count, clipped to the target: 3 x 640 x 480 pixels at most alone
    EXPECT_EQ(quads(3, 0xFF00FF00), std::pair(0x00FF00u, uint64_t{0}));
    EXPECT_EQ(quads(4, 0xFFFF0000), std::pair(0xFF0000u, uint64_t{1}));
    EXPECT_EQ(quads(1, 0xFF0000FF), std::pair(0x0000FFu, uint64_t{1}));
    EXPECT_EQ(RasterBands_Flushes(*ch.device->bands), 3u);
}

} // namespace
