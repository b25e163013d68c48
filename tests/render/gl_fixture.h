// A rendering context for the renderer's tests: the GL subset on the Direct3D stand-in at a window
// size of the test's choice, the renderer's services pointing at it (ready, frames presented with
// SwapBuffers), and the presented frames read back.
#pragma once
#include "glwrap/glcontext.h"
#include "platform/directx/ddrawctl.h"
#include "render/2d/rendsvc.h"
#include "render/stillframe.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

class RenderGL : public ::testing::Test {
  protected:
    // A w x h context with a 32-bit colour and 16-bit depth buffer, set up as the program entry sets
    // it (viewport, the perspective projection, the initial state).
    void OpenGL(int w, int h) {
        width = w;
        height = h;
        DXConfig config = DX_DefaultConfig();
        config.modes.push_back(DXMode{uint32_t(w), uint32_t(h), 32});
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
        p.cColorBits = 32;
        p.cDepthBits = 16;
        const int n = ChoosePixelFormat(dc, &p);
        ASSERT_GT(n, 0);
        ASSERT_TRUE(SetPixelFormat(dc, n, &p));
        ASSERT_EQ(wglCreateContext(dc), GLW_Handle(1));
        ASSERT_TRUE(wglMakeCurrent(dc, GLW_Handle(1)));
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        glDepthFunc(GL_LEQUAL);
        glShadeModel(GL_SMOOTH);
        glEnable(GL_DEPTH_TEST);
        glViewport(0, 0, w, h);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        const double zn = 0.25, hh = zn * 0.6745085168, hw = hh * double(w) / double(h); // 68 degrees
        glFrustum(-hw, hw, -hh, hh, zn, 117.76);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glGetError();
        // a new context's window shows no frame yet
        StillFrame_Forget();
        saved = RenderSvc;
        current = this;
        RenderSvc.glReady = [] { return 1; };
        RenderSvc.swapBuffers = [] {
            current->frames++;
            SwapBuffers(current->dc);
        };
    }
    void TearDown() override {
        if (current == this) {
            RenderSvc = saved;
            current = nullptr;
        }
        if (GLW_Ctx.context) {
            wglDeleteContext(GLW_Handle(1));
        }
        GLW_StopDevice();
        GLW_Ctx.initialised = 0;
        GLW_Ctx.primitive = GLW_OUTSIDE;
        GLW_Ctx.pendingError = 0;
        DX_Configure(DX_DefaultConfig());
    }
    // The presented frame as 0x00RRGGBB, row 0 at the top.
    std::vector<uint32_t> Frame() {
        std::vector<uint32_t> px;
        uint32_t w = 0, h = 0;
        EXPECT_TRUE(DX_ReadFrontBuffer(px, w, h));
        EXPECT_EQ(int(w), width);
        EXPECT_EQ(int(h), height);
        return px;
    }
    uint32_t At(const std::vector<uint32_t>& frame, int x, int y) const {
        return frame[size_t(y) * size_t(width) + size_t(x)];
    }
    static uint32_t Rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

    HDC dc = reinterpret_cast<HDC>(0x2000);
    int width = 0, height = 0;
    int frames = 0;
    RenderServices saved{};
    static inline RenderGL* current = nullptr;
};
