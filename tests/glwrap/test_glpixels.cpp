// Golden pixels through the GL calls on the software device: what the subset draws, to the pixel, with
// every expectation computed here from the colour rules (no stored images).
#include "glfixture.h"
#include "glwrap/glwindow.h"
#include "platform/win32/winuser.h"

#include <array>
#include <cmath>

namespace {

uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
    return (r << 16) | (g << 8) | b;
}
// x * y / 255 rounded: the device's 8-bit product.
uint32_t Mul(uint32_t x, uint32_t y) {
    return static_cast<uint32_t>(std::lround(x * y / 255.0));
}
// A clear colour component as the device stores it.
uint32_t ClearByte(float c) {
    return static_cast<uint32_t>(std::lround(c * 255.0f));
}

void Quad(float x0, float y0, float x1, float y1, float z = 0.0f) {
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(x0, y0, z);
    glTexCoord2f(1, 0);
    glVertex3f(x1, y0, z);
    glTexCoord2f(1, 1);
    glVertex3f(x1, y1, z);
    glTexCoord2f(0, 1);
    glVertex3f(x0, y1, z);
    glEnd();
}

// A triangle over the lower left half of an 80 x 60 frame, its corners in three colours.
void ShadedTriangle() {
    glBegin(GL_TRIANGLES);
    glColor3ub(250, 20, 130);
    glVertex2f(0, 0);
    glColor3ub(10, 240, 60);
    glVertex2f(80, 0);
    glColor3ub(90, 90, 255);
    glVertex2f(0, 60);
    glEnd();
}

class GlPixels : public GlFrame {
  protected:
    // Pixel units: x 0..80, y 0..60 from the bottom, eye z = -z.
    void PixelProjection() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, width, 0, height, 0, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
};

TEST_F(GlPixels, TexturedModulatedFoggedAlphaTestedQuadOverTheClearColour) {
    Open();
    PixelProjection();
    const float clear[3] = {0.2f, 0.4f, 0.6f};
    glClearColor(clear[0], clear[1], clear[2], 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // 2 x 2 texels, first row at the bottom: two opaque enough to pass the alpha test, two not.
    const std::array<std::array<uint8_t, 4>, 4> texels = {
        {{200, 100, 40, 255}, {10, 250, 90, 0}, {255, 255, 255, 200}, {60, 60, 60, 100}}};
    glBindTexture(GL_TEXTURE_2D, 9);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);
    const float fogColour[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    glFogfv(GL_FOG_COLOR, fogColour);
    glFogf(GL_FOG_START, 10.0f);
    glFogf(GL_FOG_END, 50.0f);
    glEnable(GL_FOG);
    glColor4f(1.0f, 0.5f, 1.0f, 1.0f);
    Quad(16, 12, 48, 44, -30.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ASSERT_TRUE(SwapBuffers(dc));

    const uint32_t background = Rgb(ClearByte(clear[0]), ClearByte(clear[1]), ClearByte(clear[2]));
    const uint32_t colour[4] = {255, 128, 255, 255};
    const uint32_t fog = 128; // (50 - 30) / (50 - 10) = 0.5 of 256
    auto shaded = [&](const std::array<uint8_t, 4>& t) -> int64_t {
        uint32_t a = Mul(colour[3], t[3]);
        if (a <= 127) { // alpha test: greater than 0.5 x 255, truncated
            return -1;
        }
        uint32_t rgb[3];
        for (int k = 0; k < 3; ++k) {
            uint32_t m = Mul(colour[k], t[static_cast<size_t>(k)]);
            uint32_t f = static_cast<uint32_t>(fogColour[k] * 255.0f);
            rgb[k] = Mul(m, fog) + Mul(f, 255 - fog);
        }
        return Rgb(rgb[0], rgb[1], rgb[2]);
    };
    std::vector<uint32_t> frame = Frame();
    int drawn = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int64_t want = background;
            if (x >= 16 && x < 48 && y >= 12 && y < 44) {
                size_t texel = static_cast<size_t>((y - 12) / 16 * 2 + (x - 16) / 16);
                int64_t s = shaded(texels[texel]);
                want = s < 0 ? background : s;
                drawn += s < 0 ? 0 : 1;
            }
            ASSERT_EQ(At(frame, x, y), static_cast<uint32_t>(want)) << "pixel " << x << "," << y;
        }
    }
    EXPECT_EQ(drawn, 2 * 16 * 16) << "two texels pass the alpha test";
}

TEST_F(GlPixels, FrontFacesKeptAndBackFacesCulled) {
    Open();
    PixelProjection();
    struct Case {
        bool cull;
        GLenum cullFace, frontFace;
        bool ccwShown, cwShown;
    };
    const Case cases[] = {
        {false, GL_BACK, GL_CCW, true, true},  {true, GL_BACK, GL_CCW, true, false},
        {true, GL_FRONT, GL_CCW, false, true}, {true, GL_BACK, GL_CW, false, true},
        {true, GL_FRONT, GL_CW, true, false},
    };
    for (const Case& c : cases) {
        c.cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
        glCullFace(c.cullFace);
        glFrontFace(c.frontFace);
        glClear(GL_COLOR_BUFFER_BIT);
        glBegin(GL_TRIANGLES);
        glColor3ub(255, 0, 0); // counter-clockwise on the left
        glVertex2f(5, 5);
        glVertex2f(35, 5);
        glVertex2f(5, 55);
        glColor3ub(0, 255, 0); // clockwise on the right
        glVertex2f(45, 5);
        glVertex2f(45, 55);
        glVertex2f(75, 5);
        glEnd();
        // A strip of two counter-clockwise triangles in the top right corner.
        glBegin(GL_TRIANGLE_STRIP);
        glColor3ub(0, 0, 255);
        glVertex2f(60, 40);
        glVertex2f(78, 40);
        glVertex2f(60, 58);
        glVertex2f(78, 58);
        glEnd();
        SwapBuffers(dc);
        std::vector<uint32_t> frame = Frame();
        EXPECT_EQ(At(frame, 10, 10), c.ccwShown ? 0xFF0000u : 0u)
            << "CCW, case cull " << c.cull << " " << c.cullFace << " " << c.frontFace;
        EXPECT_EQ(At(frame, 50, 10), c.cwShown ? 0x00FF00u : 0u)
            << "CW, case " << c.cullFace << " " << c.frontFace;
        for (auto [x, y] : {std::pair{62, 42}, std::pair{76, 56}}) {
            EXPECT_EQ(At(frame, x, y), c.ccwShown ? 0x0000FFu : 0u) << "strip pixel " << x << "," << y;
        }
    }
}

TEST_F(GlPixels, OverlappingQuadsWithTheDepthFunction) {
    Open();
    struct Case {
        GLenum func;
        bool equalDepthWins;
    };
    for (const Case& c : {Case{GL_LEQUAL, true}, Case{GL_LESS, false}}) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(c.func);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor3ub(255, 0, 0);
        Quad(-0.5f, -0.5f, 0.25f, 0.5f, -0.2f); // near
        glColor3ub(0, 255, 0);
        Quad(-0.25f, -0.5f, 0.5f, 0.5f, 0.3f); // far, drawn later
        glColor3ub(0, 0, 255);
        Quad(-0.5f, -0.5f, -0.375f, 0.5f, -0.2f); // as near as the first
        SwapBuffers(dc);
        std::vector<uint32_t> frame = Frame();
        // Screen x = (X + 1) * 40: first 20..50, second 30..60, third 20..25.
        EXPECT_EQ(At(frame, 22, 30), c.equalDepthWins ? 0x0000FFu : 0xFF0000u)
            << "equal depth, func " << c.func;
        EXPECT_EQ(At(frame, 27, 30), 0xFF0000u) << "first quad alone";
        EXPECT_EQ(At(frame, 40, 30), 0xFF0000u) << "the nearer quad hides the later farther one";
        EXPECT_EQ(At(frame, 55, 30), 0x00FF00u) << "second quad alone";
        EXPECT_EQ(At(frame, 70, 30), 0u) << "cleared";
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlPixels, ReadPixelsReturnsThePresentedFrame) {
    for (int bits : {32, 16}) {
        Open(80, 60, bits, 16);
        PixelProjection();
        glClearColor(0.1f, 0.2f, 0.3f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ShadedTriangle();
        SwapBuffers(dc);
        // The back buffer now differs: reading must still give the frame on show.
        glClearColor(1, 1, 1, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glBegin(GL_POINTS);
        glVertex2f(1, 1);
        glEnd();
        std::vector<uint32_t> frame = Frame();
        std::vector<uint8_t> rgb(80 * 60 * 3, 0xEE);
        glReadPixels(0, 0, 80, 60, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 80; ++x) {
                const uint8_t* p = &rgb[static_cast<size_t>(y * 80 + x) * 3];
                ASSERT_EQ(Rgb(p[0], p[1], p[2]), At(frame, x, y)) << bits << "-bit pixel " << x << "," << y;
            }
        }
        // A window reaching past the frame: RGBA, outside pixels zero with opaque alpha.
        std::vector<uint8_t> rgba(4 * 3 * 4, 0xEE);
        glReadPixels(78, 58, 4, 3, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) {
                const uint8_t* p = &rgba[static_cast<size_t>(y * 4 + x) * 4];
                bool inside = 78 + x < 80 && 58 + y < 60;
                uint32_t want = inside ? At(frame, 78 + x, 58 + y) : 0;
                EXPECT_EQ(Rgb(p[0], p[1], p[2]), want) << "window pixel " << x << "," << y;
                EXPECT_EQ(p[3], 255);
            }
        }
        glReadPixels(0, 0, 1, 1, GL_BGR, GL_UNSIGNED_BYTE, rgb.data());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
        glReadPixels(0, 0, -1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE));
        TearDown();
    }
}

// A picture kept from the back buffer before the frame is finished and put back in a later frame
// shows the same pixels: what a still world under a menu is drawn from.
TEST_F(GlPixels, BackBufferReadAndDrawnBackShowsTheSameFrame) {
    for (int bits : {32, 16}) {
        Open(80, 60, bits, 16);
        PixelProjection();
        GLint buffer = 0;
        glGetIntegerv(GL_READ_BUFFER, &buffer);
        EXPECT_EQ(buffer, GL_FRONT) << "screenshots read the presented frame";
        glClearColor(0.1f, 0.2f, 0.3f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ShadedTriangle();
        glReadBuffer(GL_BACK);
        glGetIntegerv(GL_READ_BUFFER, &buffer);
        EXPECT_EQ(buffer, GL_BACK);
        std::vector<uint8_t> kept(80 * 60 * 4, 0xEE);
        glReadPixels(0, 0, 80, 60, GL_RGBA, GL_UNSIGNED_BYTE, kept.data());
        glReadBuffer(GL_FRONT);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        SwapBuffers(dc);
        const std::vector<uint32_t> drawn = Frame();
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 80; ++x) {
                const uint8_t* p = &kept[static_cast<size_t>(y * 80 + x) * 4];
                ASSERT_EQ(Rgb(p[0], p[1], p[2]), At(drawn, x, y))
                    << bits << "-bit back pixel " << x << "," << y;
            }
        }
        // another frame: cleared white with a point, depth test and texturing on; the kept
        // picture replaces all of it
        glClearColor(1, 1, 1, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBegin(GL_POINTS);
        glVertex2f(1, 1);
        glEnd();
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_TEXTURE_2D);
        glDrawPixels(80, 60, GL_RGBA, GL_UNSIGNED_BYTE, kept.data());
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        SwapBuffers(dc);
        EXPECT_EQ(Frame(), drawn) << bits << "-bit frame drawn back from the kept picture";
        glReadBuffer(GL_LEFT);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
        glDrawPixels(80, 60, GL_BGR, GL_UNSIGNED_BYTE, kept.data());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
        TearDown();
    }
}

// A window showing the frames: a flipped frame equal to the one before (a menu frame between two
// steps of its cursor) is not handed to the window again, a changed one is.
HWND g_shownIn = nullptr;

LRESULT ShowProc(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

TEST_F(GlPixels, OnlyAChangedFrameGoesToTheWindow) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ShowProc;
    wc.lpszClassName = "GlPixelsWindow";
    RegisterClassA(&wc);
    g_shownIn =
        CreateWindowExA(0, "GlPixelsWindow", "t", WS_POPUP, 0, 0, 80, 60, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(g_shownIn, nullptr);
    for (int bits : {16, 32}) {
        Open(80, 60, bits, 16);
        GLW_ShowInWindows([] { return g_shownIn; });
        PixelProjection();
        const auto frame = [&](uint8_t red) {
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            glBegin(GL_POINTS);
            glColor3ub(red, 0, 0);
            glVertex2f(10.5f, 10.5f);
            glEnd();
            SwapBuffers(dc);
            return Win32_FramesChanged(g_shownIn);
        };
        // the round before left a red pixel: this one starts with another
        const uint8_t red = bits == 16 ? 255 : 128;
        const uint32_t before = Win32_FramesChanged(g_shownIn);
        EXPECT_EQ(frame(red), before + 1) << bits << " bits: the first frame";
        EXPECT_EQ(frame(red), before + 1) << bits << " bits: the same again";
        EXPECT_EQ(frame(0), before + 2) << bits << " bits: a pixel changed";
        EXPECT_EQ(frame(0), before + 2);
        EXPECT_EQ(frame(red), before + 3) << bits << " bits: changed back";
        GLW_ShowInWindows(nullptr);
        TearDown();
    }
    DestroyWindow(g_shownIn);
}

TEST_F(GlPixels, LostSurfacesAreRestoredAndTexturesReloaded) {
    Open();
    PixelProjection();
    std::vector<uint8_t> texels(4 * 4 * 3);
    for (size_t i = 0; i < texels.size(); ++i) {
        texels[i] = static_cast<uint8_t>(40 + i * 13);
    }
    glBindTexture(GL_TEXTURE_2D, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 4, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    glEnable(GL_TEXTURE_2D);
    auto draw = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        Quad(8, 8, 72, 52);
        SwapBuffers(dc);
    };
    draw();
    std::vector<uint32_t> before = Frame();
    EXPECT_NE(before[static_cast<size_t>(30 * 80 + 40)], 0u);

    DX_LoseSurfaces(true); // another program took the screen and changed the mode
    DX_ClearCalls();
    DX_StartRecording();
    draw();
    DX_StopRecording();
    bool modeSet = false, loaded = false;
    for (const DXCall& c : DX_Calls()) {
        modeSet = modeSet || c.name == "SetDisplayMode";
        loaded = loaded || c.name == "Load";
    }
    EXPECT_TRUE(modeSet) << "the display mode is set again";
    EXPECT_TRUE(loaded) << "the texture is loaded again from its image";
    EXPECT_EQ(Frame(), before);
}

TEST_F(GlPixels, ClearAloneIsPresentedAndOnlyTheLastMaskCounts) {
    Open();
    glClearColor(0, 1, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    SwapBuffers(dc);
    EXPECT_EQ(At(Frame(), 5, 5), 0x00FF00u);
    glClearColor(1, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glClear(GL_DEPTH_BUFFER_BIT);
    SwapBuffers(dc); // shows the other buffer, still from the first frame's start (never cleared)
    SwapBuffers(dc);
    EXPECT_EQ(At(Frame(), 5, 5), 0x00FF00u) << "the colour clear was replaced by the depth-only clear";
}

} // namespace
