// A surface description and a full-screen flipping chain with a device, for the stand-in's tests.
#pragma once
#include "platform/directx/ddrawctl.h"

#include <gtest/gtest.h>

// The caller still has to fill in each field that its flags announce, such as the width and height
// behind DDSD_WIDTH and DDSD_HEIGHT.
inline DDSURFACEDESC Desc(DWORD flags, DWORD caps) {
    DDSURFACEDESC d;
    d.dwSize = sizeof(d);
    d.dwFlags = flags;
    d.ddsCaps.dwCaps = caps;
    return d;
}

// A full-screen flipping chain of the given mode with a 16-bit z-buffer on the back buffer.
struct Chain {
    IDirectDraw* dd = nullptr;
    IDirect3D2* d3d = nullptr;
    IDirectDrawSurface* primary = nullptr;
    IDirectDrawSurface* back = nullptr;
    IDirect3DDevice2* device = nullptr;
    IDirect3DViewport2* viewport = nullptr;
    IDirect3DMaterial2* material = nullptr;

    // The checks are EXPECT and not ASSERT, because a constructor cannot use the return statement
    // inside ASSERT.
    Chain(HWND window, DWORD w, DWORD h, DWORD bits) {
        EXPECT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
        // Exclusive mode has to come first: without it SetDisplayMode answers
        // DDERR_NOEXCLUSIVEMODE.
        EXPECT_EQ(dd->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
        EXPECT_EQ(dd->SetDisplayMode(w, h, bits, 0, 0), DD_OK);
        DDSURFACEDESC d = Desc(DDSD_CAPS | DDSD_BACKBUFFERCOUNT,
                               DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE);
        d.dwBackBufferCount = 1;
        EXPECT_EQ(dd->CreateSurface(&d, &primary, nullptr), DD_OK);
        DDSCAPS caps{DDSCAPS_BACKBUFFER};
        // GetAttachedSurface hands out a counted reference, which the destructor gives back.
        EXPECT_EQ(primary->GetAttachedSurface(&caps, &back), DD_OK);
        DDSURFACEDESC z = Desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_ZBUFFERBITDEPTH, DDSCAPS_ZBUFFER);
        z.dwWidth = w;
        z.dwHeight = h;
        z.dwZBufferBitDepth = 16;
        IDirectDrawSurface* zs = nullptr;
        EXPECT_EQ(dd->CreateSurface(&z, &zs, nullptr), DD_OK);
        EXPECT_EQ(back->AddAttachedSurface(zs), DD_OK);
        // The attachment holds its own reference, so the z-buffer lives on with the back buffer
        // after this one is dropped.
        zs->Release();
        void* p = nullptr;
        EXPECT_EQ(dd->QueryInterface(IID_IDirect3D2, &p), DD_OK);
        d3d = static_cast<IDirect3D2*>(p);
        GUID guid;
        // The callback copies the GUID out and cancels at once, so the first device enumerated is
        // the one created.
        d3d->EnumDevices(
            [](GUID* g, char*, char*, D3DDEVICEDESC*, D3DDEVICEDESC*, void* out) {
                *static_cast<GUID*>(out) = *g;
                return D3DENUMRET_CANCEL;
            },
            &guid);
        // The z-buffer is attached before this call so that the device is created on a target that
        // already has depth.
        EXPECT_EQ(d3d->CreateDevice(guid, back, &device), D3D_OK);
        EXPECT_EQ(d3d->CreateViewport(&viewport, nullptr), D3D_OK);
        EXPECT_EQ(device->AddViewport(viewport), D3D_OK);
        EXPECT_EQ(device->SetCurrentViewport(viewport), D3D_OK);
        EXPECT_EQ(d3d->CreateMaterial(&material, nullptr), D3D_OK);
    }
    // Sets the colour that a later viewport Clear fills the target with. The components run from 0
    // to 1, so 0.5 reads back as 0x80 in a 32-bit mode.
    void Background(float r, float g, float b) {
        D3DMATERIAL m;
        m.dwSize = sizeof(m);
        m.diffuse = D3DCOLORVALUE{r, g, b, 1};
        D3DMATERIALHANDLE h = 0;
        EXPECT_EQ(material->SetMaterial(&m), D3D_OK);
        EXPECT_EQ(material->GetHandle(device, &h), D3D_OK);
        EXPECT_EQ(viewport->SetBackground(h), D3D_OK);
    }
    // Releases run from the dependent objects back to the DirectDraw object. The null check lets a
    // test release the device early, provided it also clears the pointer.
    ~Chain() {
        material->Release();
        viewport->Release();
        if (device) {
            device->Release();
        }
        back->Release();
        primary->Release();
        d3d->Release();
        dd->Release();
    }
};
