// The DirectDraw and Direct3D stand-in: surfaces, flip chain, lost surfaces, handles, recording, failures.
#include "tests/platform/directx/chain.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Every test starts from the default machine and must leave no object alive.
class DirectX : public ::testing::Test {
  protected:
    // DX_Configure refuses while objects are alive, so the ASSERT also stops a test that would
    // start on top of objects leaked by an earlier one.
    void SetUp() override {
        ASSERT_TRUE(DX_Configure(DX_DefaultConfig()));
        DX_ClearFailures();
        DX_ClearCalls();
        DX_SetPresentHook(nullptr);
    }
    // A Chain declared in a test body is already destroyed when this runs, so its objects do not
    // count as leaks.
    void TearDown() override {
        DX_StopRecording();
        DX_ClearFailures();
        EXPECT_EQ(DX_LiveObjects(), 0) << "objects leaked";
    }

    // A made-up non-null handle; no window is created for these tests.
    HWND window = reinterpret_cast<HWND>(0x100);
};

TEST_F(DirectX, EnumeratesDriversAndModes) {
    DXConfig c = DX_DefaultConfig();
    c.drivers.push_back(DXDriver{true, "Second adapter", true});
    ASSERT_TRUE(DX_Configure(c));
    std::vector<std::pair<bool, std::string>> seen;
    // The callback notes whether a GUID came with each driver: the first entry, the primary
    // display, has a null one, the added adapter has its own. Returning TRUE_ keeps the
    // enumeration going.
    DirectDrawEnumerateA(
        [](GUID* g, char* d, char*, void* ctx) {
            static_cast<decltype(seen)*>(ctx)->push_back({g != nullptr, d});
            return TRUE_;
        },
        &seen);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].first);
    EXPECT_TRUE(seen[1].first);
    EXPECT_EQ(seen[1].second, "Second adapter");

    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    std::vector<DXMode> modes;
    // Each mode is copied out of the description during the callback, so the checks below do not
    // depend on how long that description lives.
    dd->EnumDisplayModes(0, nullptr, &modes, [](DDSURFACEDESC* d, void* ctx) {
        static_cast<std::vector<DXMode>*>(ctx)->push_back(
            DXMode{d->dwWidth, d->dwHeight, d->ddpfPixelFormat.dwRGBBitCount});
        return DDENUMRET_OK;
    });
    ASSERT_EQ(modes.size(), 6u);
    EXPECT_EQ(modes[1].width, 800u);
    EXPECT_EQ(modes[5].bits, 32u);
    // The same mode is asked for before and after exclusive mode is taken, so the cooperative
    // level alone explains the different answers. The 601-line request in between shows that a
    // mode outside the list is refused even with exclusive access.
    EXPECT_EQ(dd->SetDisplayMode(800, 600, 16, 0, 0), DDERR_NOEXCLUSIVEMODE);
    dd->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE);
    EXPECT_EQ(dd->SetDisplayMode(800, 601, 16, 0, 0), DDERR_INVALIDMODE);
    EXPECT_EQ(dd->SetDisplayMode(800, 600, 16, 0, 0), DD_OK);
    dd->Release();
}

TEST_F(DirectX, ClearDrawAndFlipReachTheFrontBuffer) {
    Chain ch(window, 640, 480, 32);
    ch.Background(1.0f, 0.5f, 0.0f);
    D3DRECT r{0, 0, 640, 480};
    ASSERT_EQ(ch.viewport->Clear(1, &r, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER), D3D_OK);
    ASSERT_EQ(ch.device->BeginScene(), D3D_OK);
    // A blue right-angled triangle with its corner at (10,10) and legs of 20 pixels, given
    // directly in screen coordinates.
    D3DTLVERTEX v[3] = {{10, 10, 0.5f, 1, 0xFF0000FF, 0xFF000000, 0, 0},
                        {30, 10, 0.5f, 1, 0xFF0000FF, 0xFF000000, 0, 0},
                        {10, 30, 0.5f, 1, 0xFF0000FF, 0xFF000000, 0, 0}};
    // With culling off the result does not depend on the winding of the three vertices.
    ch.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(ch.device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, v, 3, D3DDP_DONOTCLIP), D3D_OK);
    ASSERT_EQ(ch.device->EndScene(), D3D_OK);
    // The counter is compared with its value just before the flip, so earlier presents do not
    // matter.
    uint32_t before = DX_PresentCount();
    ASSERT_EQ(ch.primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(DX_PresentCount(), before + 1);
    std::vector<uint32_t> px;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(DX_ReadFrontBuffer(px, w, h));
    ASSERT_EQ(w, 640u);
    // The buffer is indexed by row times width plus column. The centre of pixel (12,12) is
    // (12.5,12.5), and 12.5 + 12.5 is less than the 40 of the sloping edge, so the pixel is blue.
    // Pixel (100,100) lies outside and shows the background, whose green of 0.5 became 0x80.
    EXPECT_EQ(px[12 * 640 + 12], 0x0000FFu);
    EXPECT_EQ(px[100 * 640 + 100], 0xFF8000u);
}

TEST_F(DirectX, PresentHookReceivesSixteenBitFrames) {
    // The hook is a lambda without captures, so it reaches its results through statics. They
    // outlive the test, which is why the counter is set to zero by hand when the test starts.
    static uint32_t frames, width, bits, first;
    frames = 0;
    DX_SetPresentHook([](const DXFrame& f) {
        ++frames;
        width = f.width;
        bits = f.bits;
        // Puts the first pixel together from its two bytes, low byte first.
        first = f.pixels[0] | (f.pixels[1] << 8);
    });
    // The hook is installed before the chain is built, so the count of one below also shows that
    // the setup itself presents no frame.
    Chain ch(window, 800, 600, 16);
    ch.Background(0.0f, 1.0f, 0.0f);
    D3DRECT r{0, 0, 800, 600};
    ch.viewport->Clear(1, &r, D3DCLEAR_TARGET);
    ch.primary->Flip(nullptr, DDFLIP_WAIT);
    EXPECT_EQ(frames, 1u);
    EXPECT_EQ(width, 800u);
    EXPECT_EQ(bits, 16u);
    // Full green in a 5-6-5 pixel is 63 shifted left by 5, which is 0x07E0.
    EXPECT_EQ(first, 0x07E0u);
    // TearDown leaves the hook in place, so the test removes it here itself.
    DX_SetPresentHook(nullptr);
}

TEST_F(DirectX, LostSurfacesAndRestore) {
    Chain ch(window, 640, 480, 16);
    // From here the surfaces report themselves lost, and the device refuses to begin a scene on
    // them.
    DX_LoseSurfaces(true);
    DDSURFACEDESC d = Desc(0, 0);
    EXPECT_EQ(ch.back->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(ch.primary->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(ch.device->BeginScene(), DDERR_SURFACELOST);
    // Restoring fails until the display mode has been set again, even though the mode asked for is
    // the one the chain was built with.
    EXPECT_EQ(ch.primary->Restore(), DDERR_WRONGMODE);
    ASSERT_EQ(ch.dd->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
    EXPECT_EQ(ch.primary->Restore(), DD_OK);
    // The test restores the back buffer with a call of its own before locking it.
    EXPECT_EQ(ch.back->Restore(), DD_OK);
    EXPECT_EQ(ch.back->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    // Locks do not nest: a second Lock fails while the first is held, a single Unlock ends it, and
    // another Unlock has nothing left to release.
    EXPECT_EQ(ch.back->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(ch.back->Unlock(nullptr), DD_OK);
    EXPECT_EQ(ch.back->Unlock(nullptr), DDERR_NOTLOCKED);
}

TEST_F(DirectX, TextureHandlesAreCheckedIds) {
    Chain ch(window, 640, 480, 32);
    // Two surfaces of the same size and format are made from this description: one to write texels
    // into and one in video memory to load them into. The size and format are kept for the second,
    // and the caps alone are replaced.
    DDSURFACEDESC d = Desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT, DDSCAPS_TEXTURE);
    d.dwWidth = d.dwHeight = 2;
    d.ddpfPixelFormat = DX_Config().textureFormats[2]; // 4-4-4-4
    IDirectDrawSurface* image = nullptr;
    IDirectDrawSurface* video = nullptr;
    ASSERT_EQ(ch.dd->CreateSurface(&d, &image, nullptr), DD_OK);
    // DDSCAPS_ALLOCONLOAD puts off the allocation of the texture's memory until Load fills it.
    d.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY | DDSCAPS_ALLOCONLOAD;
    ASSERT_EQ(ch.dd->CreateSurface(&d, &video, nullptr), DD_OK);
    DDSURFACEDESC l = Desc(0, 0);
    l.dwSize = sizeof(l);
    ASSERT_EQ(image->Lock(nullptr, &l, DDLOCK_WAIT, nullptr), DD_OK);
    auto* p = static_cast<uint16_t*>(l.lpSurface);
    p[0] = p[1] = p[2] = p[3] = 0xFF00; // opaque red
    image->Unlock(nullptr);
    void* t = nullptr;
    // QueryInterface adds a reference, so both the texture interface and the surface have to be
    // released at the end.
    ASSERT_EQ(video->QueryInterface(IID_IDirect3DTexture2, &t), DD_OK);
    auto* tex = static_cast<IDirect3DTexture2*>(t);
    ASSERT_EQ(tex->Load(image), DD_OK);
    D3DTEXTUREHANDLE h = 0;
    ASSERT_EQ(tex->GetHandle(ch.device, &h), DD_OK);
    EXPECT_NE(h, 0u);
    // The handle is looked up and not taken on trust: a number that this test was not given is
    // rejected, and the real handle is accepted right after.
    EXPECT_EQ(ch.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, h + 7), D3DERR_INVALIDHANDLE);
    ASSERT_EQ(ch.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, h), D3D_OK);
    // Decal blending shows the texel colour. The vertices are white, so a red pixel has to come
    // from the texture.
    ch.device->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECAL);
    ch.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    ch.device->BeginScene();
    D3DTLVERTEX v[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0xFF000000, 0, 0},
                        {8, 0, 0.5f, 1, 0xFFFFFFFF, 0xFF000000, 1, 0},
                        {0, 8, 0.5f, 1, 0xFFFFFFFF, 0xFF000000, 0, 1}};
    ch.device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, v, 3, 0);
    ch.device->EndScene();
    ASSERT_EQ(ch.back->Lock(nullptr, &l, DDLOCK_WAIT, nullptr), DD_OK);
    uint32_t pixel;
    // One pitch down and four bytes in is pixel (1,1) of the 32-bit target. Its centre (1.5,1.5)
    // lies well inside the triangle, whose legs are 8 long. The copy avoids reading the bytes
    // through a pointer of another type.
    std::memcpy(&pixel, static_cast<uint8_t*>(l.lpSurface) + l.lPitch + 4, 4);
    ch.back->Unlock(nullptr);
    EXPECT_EQ(pixel & 0xFFFFFF, 0xFF0000u);
    // All three references go while the device is still alive, so the stale handle can be tried on
    // it afterwards.
    tex->Release();
    video->Release();
    image->Release();
    // The handle died with its surface: it no longer names a texture.
    EXPECT_EQ(ch.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, h), D3DERR_INVALIDHANDLE);
}

TEST_F(DirectX, RecordsCallsAndInjectsFailures) {
    // Recording starts before the DirectDraw object is made, so that creation is entry 0 of the
    // log.
    DX_StartRecording();
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    // The number is how many calls pass before the failure: with 1 the first CreateSurface
    // succeeds and the second fails. The third succeeds again, so the failure is used up after one
    // hit.
    DX_FailCall("CreateSurface", 1, DDERR_OUTOFVIDEOMEMORY);
    DDSURFACEDESC d = Desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_TEXTURE);
    // Width and height differ so that swapped arguments in the log would show.
    d.dwWidth = 4;
    d.dwHeight = 2;
    IDirectDrawSurface *a = nullptr, *b = nullptr, *c = nullptr;
    EXPECT_EQ(dd->CreateSurface(&d, &a, nullptr), DD_OK);
    EXPECT_EQ(dd->CreateSurface(&d, &b, nullptr), DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(dd->CreateSurface(&d, &c, nullptr), DD_OK);
    const auto& calls = DX_Calls();
    // One creation and three CreateSurface calls make four entries; the call that was made to fail
    // is recorded too. The log is checked before the Releases below, so these checks do not depend
    // on whether those are recorded.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].Text(), "DirectDrawCreate(0)");
    EXPECT_EQ(calls[2].name, "CreateSurface");
    EXPECT_EQ(calls[2].args[2], 4);
    EXPECT_EQ(calls[2].args[3], 2);
    // The second surface was never created, so the first and third are the ones to release.
    a->Release();
    c->Release();
    dd->Release();
}

TEST_F(DirectX, VideoMemoryRunsOut) {
    DXConfig cfg = DX_DefaultConfig();
    // Exactly two textures fit: 32 x 32 pixels at 2 bytes each is 2048 bytes, and twice that is
    // 4096. The test works without a Chain so that its textures are the only surfaces created.
    cfg.videoMemory = 4096;
    ASSERT_TRUE(DX_Configure(cfg));
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    DDSURFACEDESC d =
        Desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT, DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY);
    d.dwWidth = d.dwHeight = 32;
    d.ddpfPixelFormat = DX_Config().textureFormats[0];
    IDirectDrawSurface *a = nullptr, *b = nullptr;
    ASSERT_EQ(dd->CreateSurface(&d, &a, nullptr), DD_OK); // 2048 bytes
    ASSERT_EQ(dd->CreateSurface(&d, &b, nullptr), DD_OK);
    IDirectDrawSurface* c = nullptr;
    EXPECT_EQ(dd->CreateSurface(&d, &c, nullptr), DDERR_OUTOFVIDEOMEMORY);
    // Releasing the first texture gives its 2048 bytes back, so the request that was just refused
    // now succeeds.
    a->Release();
    EXPECT_EQ(dd->CreateSurface(&d, &c, nullptr), DD_OK);
    b->Release();
    c->Release();
    dd->Release();
}

TEST_F(DirectX, DrawCallsCheckTheirArguments) {
    Chain ch(window, 640, 480, 32);
    D3DTLVERTEX v[3] = {};
    // Index 3 is one past the end of the three vertices, so the indexed draw has to be refused.
    WORD bad[3] = {0, 1, 3};
    // The arguments of this draw are valid; it fails because no scene has begun.
    EXPECT_EQ(ch.device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, v, 3, 0),
              D3DERR_SCENE_NOT_IN_SCENE);
    ch.device->BeginScene();
    // A refused second BeginScene leaves the first scene open, so the checks below still run
    // inside it.
    EXPECT_EQ(ch.device->BeginScene(), D3DERR_SCENE_IN_SCENE);
    EXPECT_EQ(ch.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, v, 3, bad, 3, 0),
              DDERR_INVALIDPARAMS);
    EXPECT_EQ(ch.device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_LVERTEX, v, 3, 0), D3DERR_INVALIDVERTEXTYPE);
    EXPECT_EQ(ch.device->SetRenderState(D3DRENDERSTATE_COUNT, 0), D3DERR_INVALIDRENDERSTATE);
    ch.device->EndScene();
    // The chain is still in scope, so its objects are alive and the configuration may not change.
    // SetUp relies on the same rule.
    EXPECT_EQ(DX_Configure(DX_DefaultConfig()), false) << "configuration changed under live objects";
}

TEST_F(DirectX, DeviceRefusesWhatItsCapsLack) {
    DXConfig cfg = DX_DefaultConfig();
    // Takes away a single blend factor and leaves the others, so that a refusal can be set against
    // an accepted factor on the same device.
    cfg.device.dpcTriCaps.dwDestBlendCaps &= ~D3DPBLENDCAPS_INVSRCALPHA;
    cfg.device.dpcTriCaps.dwTextureFilterCaps = D3DPTFILTERCAPS_NEAREST;
    // The capabilities have to be configured before the chain is built, since live objects block
    // any change.
    ASSERT_TRUE(DX_Configure(cfg));
    Chain ch(window, 640, 480, 32);
    // Any error code will do here; the test does not fix which one the device returns.
    EXPECT_NE(ch.device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA), D3D_OK);
    EXPECT_EQ(ch.device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE), D3D_OK);
    EXPECT_NE(ch.device->SetRenderState(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR), D3D_OK);
    DWORD v = 0;
    ch.device->GetRenderState(D3DRENDERSTATE_DESTBLEND, &v);
    // The value read back is the last one the device accepted.
    EXPECT_EQ(v, static_cast<DWORD>(D3DBLEND_ONE));
}

TEST_F(DirectX, StripsAndFansKeepOneWinding) {
    // A quad as a strip (0,1,2,3) and as a fan (0,1,2,3) whose first triangle runs counter-clockwise on
    // the screen: culling clockwise faces keeps the whole quad, culling counter-clockwise ones drops it.
    D3DTLVERTEX strip[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0xFF000000, 0, 0},
                            {0, 8, 0.5f, 1, 0xFFFFFFFF, 0xFF000000, 0, 0},
                            {8, 0, 0.5f, 1, 0xFFFFFFFF, 0xFF000000, 0, 0},
                            {8, 8, 0.5f, 1, 0xFFFFFFFF, 0xFF000000, 0, 0}};
    // The fan lists the corners around the outline, so the last two change places. In the strip,
    // the second triangle taken as vertices 1, 2, 3 would run the other way from the first. Its
    // winding has to be turned over, or culling would keep one half of the quad and drop the
    // other.
    D3DTLVERTEX fan[4] = {strip[0], strip[1], strip[3], strip[2]};
    struct Case {
        D3DPRIMITIVETYPE type;
        const D3DTLVERTEX* v;
        D3DCULL cull;
        // Pixels expected in the 8 x 8 corner: 64 when the quad is kept whole and 0 when it is
        // culled.
        int expected;
    } cases[] = {{D3DPT_TRIANGLESTRIP, strip, D3DCULL_CW, 64},
                 {D3DPT_TRIANGLESTRIP, strip, D3DCULL_CCW, 0},
                 {D3DPT_TRIANGLEFAN, fan, D3DCULL_CW, 64},
                 {D3DPT_TRIANGLEFAN, fan, D3DCULL_CCW, 0}};
    Chain ch(window, 640, 480, 32);
    for (const Case& k : cases) {
        // One chain serves all cases, so the target is cleared to black each time, or pixels of
        // the previous case would be counted.
        ch.Background(0, 0, 0);
        D3DRECT r{0, 0, 640, 480};
        ch.viewport->Clear(1, &r, D3DCLEAR_TARGET);
        ch.device->SetRenderState(D3DRENDERSTATE_CULLMODE, k.cull);
        ch.device->BeginScene();
        // The indices follow the vertex order, so the strip or fan assembly alone decides the
        // triangles.
        WORD idx[4] = {0, 1, 2, 3};
        ASSERT_EQ(ch.device->DrawIndexedPrimitive(k.type, D3DVT_TLVERTEX, const_cast<D3DTLVERTEX*>(k.v), 4,
                                                  idx, 4, 0),
                  D3D_OK);
        ch.device->EndScene();
        DDSURFACEDESC l = Desc(0, 0);
        ASSERT_EQ(ch.back->Lock(nullptr, &l, DDLOCK_WAIT, nullptr), DD_OK);
        int drawn = 0;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                uint32_t p;
                std::memcpy(&p, static_cast<uint8_t*>(l.lpSurface) + y * l.lPitch + x * 4, 4);
                // The quad is white on black, so any colour bit marks a drawn pixel; the mask
                // leaves out the top byte.
                drawn += (p & 0xFFFFFF) != 0;
            }
        }
        ch.back->Unlock(nullptr);
        EXPECT_EQ(drawn, k.expected) << "type " << k.type << " cull " << k.cull;
    }
}

} // namespace
