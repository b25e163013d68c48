// A GL context on the DirectDraw/Direct3D stand-in for the pipeline tests: a small display mode and
// freshly reset GL state for every test.
#pragma once
#include "glwrap/glcontext.h"
#include "platform/directx/ddrawctl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

class GlFrame : public ::testing::Test {
  protected:
    // Adds a w x h mode of the given bits to the configuration and creates a context on it.
    void Open(int w = 80, int h = 60, int bits = 32, int depth = 16, DXConfig config = DX_DefaultConfig()) {
        width = w;
        height = h;
        config.modes.push_back(
            DXMode{static_cast<uint32_t>(w), static_cast<uint32_t>(h), static_cast<uint32_t>(bits)});
        GLW_SetWindowServices(nullptr);
        GLW_SetHeadlessWindowSize(w, h);
        ASSERT_TRUE(DX_Configure(config));
        GLW_StopDevice();
        GLW_NameClear();
        GLW_ResetState();
        PIXELFORMATDESCRIPTOR p;
        std::memset(&p, 0, sizeof(p));
        p.nSize = sizeof(p);
        p.nVersion = 1;
        p.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        p.iPixelType = PFD_TYPE_RGBA;
        p.cColorBits = static_cast<BYTE>(bits);
        p.cDepthBits = static_cast<BYTE>(depth);
        int n = ChoosePixelFormat(dc, &p);
        ASSERT_GT(n, 0);
        ASSERT_TRUE(SetPixelFormat(dc, n, &p));
        ASSERT_EQ(wglCreateContext(dc), GLW_Handle(1));
        ASSERT_TRUE(wglMakeCurrent(dc, GLW_Handle(1)));
        ASSERT_EQ(GLW_Ctx.modes[GLW_Ctx.mode].width, w);
        glViewport(0, 0, w, h);
        glGetError();
    }
    void TearDown() override {
        DX_StopRecording();
        DX_ClearFailures();
        if (GLW_Ctx.context) {
            wglDeleteContext(GLW_Handle(1));
        }
        GLW_StopDevice();
        GLW_Ctx.initialised = 0;
        GLW_Ctx.primitive = GLW_OUTSIDE;
        GLW_Ctx.pendingError = 0;
        EXPECT_EQ(DX_LiveObjects(), 0) << "stand-in objects leaked";
        DX_Configure(DX_DefaultConfig());
    }
    // The presented frame as 0x00RRGGBB, row 0 at the top.
    std::vector<uint32_t> Frame() {
        std::vector<uint32_t> px;
        uint32_t w = 0, h = 0;
        EXPECT_TRUE(DX_ReadFrontBuffer(px, w, h));
        EXPECT_EQ(w, static_cast<uint32_t>(width));
        EXPECT_EQ(h, static_cast<uint32_t>(height));
        return px;
    }
    // Pixel (x, y) of a frame with y counted from the bottom, as GL counts it.
    uint32_t At(const std::vector<uint32_t>& frame, int x, int y) const {
        return frame[static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) +
                     static_cast<size_t>(x)];
    }
    static std::vector<DXCall> Draws() {
        std::vector<DXCall> out;
        for (const DXCall& c : DX_Calls()) {
            if (c.name == "DrawIndexedPrimitive" || c.name == "DrawPrimitive") {
                out.push_back(c);
            }
        }
        return out;
    }
    HDC dc = reinterpret_cast<HDC>(0x2000);
    int width = 0, height = 0;
};
