// The GL subset's context: pixel formats, device start-up, wgl calls, presentation, errors, names.
#include "glwrap/glcontext.h"
#include "platform/directx/ddrawctl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A window system that records what the subset asks of it.
struct WindowLog {
    // The size handed out before any resize. At 800x600 the creation test below expects a mode of
    // the same size, so changing it changes that test's expected calls.
    int32_t width = 800, height = 600;
    std::vector<std::pair<int32_t, int32_t>> resizes;
    int lastErrors = 0;
};
// Global because the callbacks in kServices are lambdas stored as plain function pointers, which
// cannot capture anything. SetUp replaces it, so no test sees another's log.
WindowLog g_log;

// The window handle is simply the DC's value cast over, so two different DCs stand for two
// different windows. The wgl test uses that to offer a DC that does not belong to the context.
const GLWindowServices kServices{
    [](HDC dc) { return reinterpret_cast<HWND>(dc); },
    [](HWND w, int32_t* width, int32_t* height) {
        // A null DC becomes a null window through the first callback, and here it has no size to
        // report.
        if (!w) {
            return false;
        }
        *width = g_log.width;
        *height = g_log.height;
        return true;
    },
    [](HWND, int32_t w, int32_t h) {
        // A resize is both logged and applied, so a later size query sees the new size as it would
        // with a real window. Tests that want another starting size must therefore set it again
        // before every context.
        g_log.resizes.push_back({w, h});
        g_log.width = w;
        g_log.height = h;
    },
    [](DWORD) { ++g_log.lastErrors; },
};

// Builds a request that passes the checks in ChoosePixelFormat. Tests of refusals start from it
// and alter a single field.
PIXELFORMATDESCRIPTOR Pfd(int colour, int depth, bool doubleBuffered) {
    PIXELFORMATDESCRIPTOR p;
    // Zeroing matters beyond tidiness: stencil, alpha, accumulation and auxiliary counts must be
    // 0, because a request for any of them is refused.
    std::memset(&p, 0, sizeof(p));
    p.nSize = sizeof(p);
    p.nVersion = 1;
    p.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (doubleBuffered ? PFD_DOUBLEBUFFER : 0);
    p.iPixelType = PFD_TYPE_RGBA;
    p.cColorBits = static_cast<BYTE>(colour);
    p.cDepthBits = static_cast<BYTE>(depth);
    return p;
}

class GlContext : public ::testing::Test {
  protected:
    // Reinstalls the default device each time, since several tests configure their own. If the
    // ASSERT fails, GoogleTest skips the test body but still runs TearDown.
    void SetUp() override {
        g_log = WindowLog{};
        GLW_SetWindowServices(&kServices);
        ASSERT_TRUE(DX_Configure(DX_DefaultConfig()));
        DX_ClearFailures();
        DX_ClearCalls();
    }
    // Recording and injected failures are switched off first, so the clean-up calls neither land
    // in a test's log nor fail on purpose. The live-object count is read only after the context is
    // deleted and the device stopped, otherwise objects still in use would be reported as leaks.
    void TearDown() override {
        DX_StopRecording();
        DX_ClearFailures();
        if (GLW_Ctx.context) {
            wglDeleteContext(GLW_Handle(1));
        }
        GLW_StopDevice();
        GLW_Ctx.initialised = 0; // a failed start-up is final for a program, not for the next test
        // Some tests leave glBegin state or an unread error behind; both live in the global
        // GLW_Ctx and would carry over into the next test.
        GLW_Ctx.primitive = GLW_OUTSIDE;
        GLW_Ctx.pendingError = 0;
        EXPECT_EQ(DX_LiveObjects(), 0) << "stand-in objects leaked";
        GLW_SetWindowServices(nullptr);
    }
    // Chooses and sets a format and creates the context; false when any step fails.
    bool Create(int colour, int depth, bool doubleBuffered) {
        // The three steps depend on each other in this order: the number from ChoosePixelFormat
        // goes to SetPixelFormat, and the context is created for the DC's set format. The && chain
        // stops at the first failure, so a 0 from ChoosePixelFormat is never passed on.
        PIXELFORMATDESCRIPTOR p = Pfd(colour, depth, doubleBuffered);
        int n = ChoosePixelFormat(dc, &p);
        return n > 0 && SetPixelFormat(dc, n, &p) && wglCreateContext(dc) == GLW_Handle(1);
    }
    HDC dc = reinterpret_cast<HDC>(0x2000);
};

// Colour depth varies slowest, then z depth in the order 16, 24, none, then single before double
// buffering. So n = 6 * colour index + 2 * z index + double + 1: 32-bit colour, 24-bit z and
// double buffering give 6 + 2 + 1 + 1 = 10. Other tests use these numbers directly.
TEST_F(GlContext, PixelFormatListOfTheDefaultDevice) {
    struct F {
        int dbl, colour, depth;
    } expected[] = {{0, 16, 16}, {1, 16, 16}, {0, 16, 24}, {1, 16, 24}, {0, 16, 0}, {1, 16, 0},
                    {0, 32, 16}, {1, 32, 16}, {0, 32, 24}, {1, 32, 24}, {0, 32, 0}, {1, 32, 0}};
    for (int n = 1; n <= 12; ++n) {
        PIXELFORMATDESCRIPTOR p;
        // The 0xCD fill exposes fields the call leaves unwritten. The zero expected in nSize and
        // cStencilBits can only come from the call itself.
        std::memset(&p, 0xCD, sizeof(p));
        // The return value is the number of formats, not the format asked for, so it is 12 for
        // each n.
        ASSERT_EQ(DescribePixelFormat(dc, n, sizeof(p), &p), 12) << "format " << n;
        const F& e = expected[n - 1];
        EXPECT_EQ(p.dwFlags, PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (e.dbl ? PFD_DOUBLEBUFFER : 0)) << n;
        EXPECT_EQ(p.cColorBits, e.colour) << "format " << n;
        EXPECT_EQ(p.cDepthBits, e.depth) << "format " << n;
        EXPECT_EQ(p.nVersion, 1) << "format " << n;
        EXPECT_EQ(p.nSize, 0) << "format " << n;
        EXPECT_EQ(p.cStencilBits, 0) << "format " << n;
    }
    // Not started before the call: stopped again after it.
    EXPECT_EQ(GLW_Ctx.ready, 0);
    PIXELFORMATDESCRIPTOR p;
    // 13 is one past the end of the list, and 39 is one byte short of the 40-byte descriptor. Both
    // must give 0 and report an error through the window services.
    EXPECT_EQ(DescribePixelFormat(dc, 13, sizeof(p), &p), 0);
    EXPECT_EQ(DescribePixelFormat(dc, 1, 39, &p), 0);
    EXPECT_GT(g_log.lastErrors, 0);
}

// The count is (colour depths the device renders and a mode offers) * (z depths + 1 for none) * 2
// for buffering. With 16-bit colour and z only that is 1 * 2 * 2 = 4; with three of each, 3 * 4 *
// 2 = 24. A device with no z depth at all gives 0, not 2.
TEST_F(GlContext, PixelFormatListFollowsDeviceAndModes) {
    struct Case {
        const char* what;
        DWORD render, z;
        std::vector<uint32_t> modeBits;
        int formats; // 0: start-up fails
    } cases[] = {
        {"16-bit only", DDBD_16, DDBD_16, {16, 32}, 4},
        {"24-bit rendering without 24-bit modes",
         DDBD_16 | DDBD_24 | DDBD_32,
         DDBD_16 | DDBD_24,
         {16, 32},
         12},
        {"8-bit modes only", DDBD_16 | DDBD_32, DDBD_16, {8}, 0},
        {"no z depths", DDBD_16, 0, {16}, 0},
        {"three z depths, three colours",
         DDBD_16 | DDBD_24 | DDBD_32,
         DDBD_16 | DDBD_24 | DDBD_32,
         {16, 24, 32},
         24},
    };
    for (const Case& k : cases) {
        DXConfig c = DX_DefaultConfig();
        c.device.dwDeviceRenderBitDepth = k.render;
        c.device.dwDeviceZBufferBitDepth = k.z;
        // Emptied first, so that the modes listed in the case are the only ones offered.
        c.modes.clear();
        for (uint32_t b : k.modeBits) {
            c.modes.push_back(DXMode{640, 480, b});
        }
        ASSERT_TRUE(DX_Configure(c));
        PIXELFORMATDESCRIPTOR p;
        EXPECT_EQ(DescribePixelFormat(dc, 1, sizeof(p), &p), k.formats) << k.what;
        // Clears the start-up result, good or bad, so the next case examines its own configuration
        // instead of reusing this one.
        GLW_Ctx.initialised = 0;
    }
}

// The expected values are format numbers from the list above. A z depth the device lacks falls to
// the nearest one: 16/32 double gives 4, which is 16-bit colour with 24-bit z. Asking for 0/0
// gives 6, the smallest colour depth without a z-buffer.
TEST_F(GlContext, ChoosePixelFormatScoresFormats) {
    struct Case {
        int colour, depth;
        bool dbl;
        int expected;
    } cases[] = {
        {24, 16, true, 2}, // 16/16 and 32/16 both score 128: the first wins
        {32, 24, true, 10}, {16, 0, false, 5}, {32, 16, true, 8}, {16, 32, true, 4}, {0, 0, true, 6},
    };
    for (const Case& k : cases) {
        PIXELFORMATDESCRIPTOR p = Pfd(k.colour, k.depth, k.dbl);
        // The descriptor is passed by non-const pointer, so a byte copy is kept to prove that
        // choosing does not write the result back into it.
        PIXELFORMATDESCRIPTOR before = p;
        EXPECT_EQ(ChoosePixelFormat(dc, &p), k.expected) << k.colour << "/" << k.depth << " double " << k.dbl;
        EXPECT_EQ(std::memcmp(&p, &before, sizeof(p)), 0) << "the descriptor was modified";
    }
    struct Refused {
        const char* what;
        void (*change)(PIXELFORMATDESCRIPTOR&);
    } refused[] = {
        {"stereo", [](PIXELFORMATDESCRIPTOR& p) { p.dwFlags |= PFD_STEREO; }},
        {"bitmap", [](PIXELFORMATDESCRIPTOR& p) { p.dwFlags |= PFD_DRAW_TO_BITMAP; }},
        {"GDI", [](PIXELFORMATDESCRIPTOR& p) { p.dwFlags |= PFD_SUPPORT_GDI; }},
        {"colour index", [](PIXELFORMATDESCRIPTOR& p) { p.iPixelType = PFD_TYPE_COLORINDEX; }},
        {"alpha bits", [](PIXELFORMATDESCRIPTOR& p) { p.cAlphaBits = 8; }},
        {"accumulation", [](PIXELFORMATDESCRIPTOR& p) { p.cAccumBits = 16; }},
        {"stencil", [](PIXELFORMATDESCRIPTOR& p) { p.cStencilBits = 8; }},
        {"aux buffers", [](PIXELFORMATDESCRIPTOR& p) { p.cAuxBuffers = 1; }},
        {"size", [](PIXELFORMATDESCRIPTOR& p) { p.nSize = 39; }},
        {"version", [](PIXELFORMATDESCRIPTOR& p) { p.nVersion = 2; }},
    };
    // Each change spoils one field of a request that is otherwise accepted as 16/16 double, so a
    // refusal can only come from that field.
    for (const Refused& r : refused) {
        PIXELFORMATDESCRIPTOR p = Pfd(16, 16, true);
        r.change(p);
        // Compared as a difference, because the log keeps counting through the loop: one refusal
        // must report exactly one error.
        int errors = g_log.lastErrors;
        EXPECT_EQ(ChoosePixelFormat(dc, &p), 0) << r.what;
        EXPECT_EQ(GLW_Ctx.ready, 0) << r.what << " left the device running";
        EXPECT_EQ(g_log.lastErrors, errors + 1) << r.what;
    }
}

// A 3D-capable secondary adapter wins over the primary, and with two of them the first is taken. A
// secondary without 3D does not help a primary that has none either.
TEST_F(GlContext, DriverAndDeviceChoice) {
    struct Case {
        const char* what;
        std::vector<DXDriver> drivers;
        bool deviceUsable;
        const char* taken; // null: start-up fails
    } cases[] = {
        {"primary without 3D", {{false, "Plain display", false}}, true, nullptr},
        {"3D primary", {{false, "Primary 3D", true}}, true, "Primary 3D"},
        {"3D secondary adapter",
         {{false, "Primary 3D", true}, {true, "Add-on 3D", true}, {true, "Third", true}},
         true,
         "Add-on 3D"},
        {"secondary without 3D",
         {{false, "Plain display", false}, {true, "Plain too", false}},
         true,
         nullptr},
        {"device without float TL vertices", {{false, "Primary 3D", true}}, false, nullptr},
    };
    for (const Case& k : cases) {
        DXConfig c = DX_DefaultConfig();
        c.drivers = k.drivers;
        if (!k.deviceUsable) {
            // Clearing all device capability bits removes support for float TL vertices, so the
            // driver is fine and the device itself is rejected.
            c.device.dwDevCaps = 0;
        }
        ASSERT_TRUE(DX_Configure(c));
        PIXELFORMATDESCRIPTOR p = Pfd(16, 16, true);
        int n = ChoosePixelFormat(dc, &p);
        EXPECT_EQ(n > 0, k.taken != nullptr) << k.what;
        if (k.taken) {
            EXPECT_STREQ(GLW_Ctx.driverText, k.taken) << k.what;
        }
        // A failed start-up is not retried: the next call fails at once.
        if (!k.taken) {
            // Recording starts after the first failure, so an empty log shows that the second call
            // answered from the remembered result without touching DirectDraw.
            DX_StartRecording();
            EXPECT_EQ(ChoosePixelFormat(dc, &p), 0) << k.what;
            EXPECT_TRUE(DX_Calls().empty()) << k.what << " retried the start-up";
            DX_StopRecording();
        }
        // The device must be stopped before the flag is cleared and the objects are counted; a
        // successful choice leaves it running.
        GLW_StopDevice();
        GLW_Ctx.initialised = 0;
        EXPECT_EQ(DX_LiveObjects(), 0) << k.what;
    }
}

TEST_F(GlContext, CreateContextBuildsTheDeviceInOrder) {
    PIXELFORMATDESCRIPTOR p = Pfd(16, 16, true);
    int n = ChoosePixelFormat(dc, &p);
    ASSERT_EQ(n, 2);
    ASSERT_TRUE(SetPixelFormat(dc, n, &p));
    // Recording begins after the format is set, so the log holds just the work of wglCreateContext
    // and none of the device probing before it.
    DX_StartRecording();
    ASSERT_EQ(wglCreateContext(dc), GLW_Handle(1));
    DX_StopRecording();
    std::vector<std::string> names;
    std::vector<std::pair<int64_t, int64_t>> states;
    std::vector<uint32_t> releases;
    // The log is split into three lists, each compared in order. How render states and releases
    // fall between the other calls is not checked.
    for (const DXCall& c : DX_Calls()) {
        if (c.name == "SetRenderState") {
            states.push_back({c.args[0], c.args[1]});
        } else if (c.name.ends_with(".Release")) {
            releases.push_back(c.object);
        } else {
            names.push_back(c.Text());
        }
    }
    // The order carries dependencies: the cooperative level precedes the mode change, the z-buffer
    // is attached before the device is created on that surface, and the viewport is added to the
    // device before it is set and made current.
    const std::vector<std::string> expectedCalls = {
        "SetCooperativeLevel(19)",
        "SetDisplayMode(800,600,16)",
        "CreateSurface(33,15,0,0,1,0)", // flipping primary with one back buffer
        "GetAttachedSurface(16)",
        "GetSurfaceDesc()",
        "CreateSurface(71,320,800,600,0,16)", // z-buffer of the mode's size
        "AddAttachedSurface(320)",
        "CreateDevice(94)", // on the back buffer (its caps: back buffer, flip, complex, 3D, video memory)
        "Device.GetCaps()",
        "EnumTextureFormats()",
        "CreateViewport()",
        "AddViewport()",
        "SetViewport2(0,0,800,600)",
        "SetCurrentViewport()",
        "CreateMaterial()",
        "SetMaterial(0,0,0,1)",
        "Material.GetHandle()",
        "SetBackground(1)",
    };
    EXPECT_EQ(names, expectedCalls);
    // The complete start state sent to the device, in order. Depth testing, blending, alpha test
    // and fog begin disabled, as OpenGL's initial state requires.
    const std::vector<std::pair<int64_t, int64_t>> expectedStates = {
        {D3DRENDERSTATE_SPECULARENABLE, 0},
        {D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1},
        {D3DRENDERSTATE_ALPHATESTENABLE, 0},
        {D3DRENDERSTATE_ALPHABLENDENABLE, 0},
        {D3DRENDERSTATE_ZWRITEENABLE, 1},
        {D3DRENDERSTATE_ZENABLE, 0},
        {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRENDERSTATE_DITHERENABLE, 0},
        {D3DRENDERSTATE_SUBPIXEL, 1},
        {D3DRENDERSTATE_FOGENABLE, 0},
        {D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_NONE},
        {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID},
        {D3DRENDERSTATE_CULLMODE, D3DCULL_NONE},
        {D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE},
        {D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_NEAREST},
        {D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_NEAREST},
        {D3DRENDERSTATE_TEXTUREADDRESSU, D3DTADDRESS_WRAP},
        {D3DRENDERSTATE_TEXTUREADDRESSV, D3DTADDRESS_WRAP},
        {D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_WRAP},
        {D3DRENDERSTATE_WRAPU, 0},
        {D3DRENDERSTATE_WRAPV, 0},
    };
    EXPECT_EQ(states, expectedStates);
    // The references GetAttachedSurface and CreateSurface gave are handed back: the primary holds both.
    ASSERT_EQ(releases.size(), 2u);
    EXPECT_EQ(releases[0], GLW_Ctx.back->id);
    EXPECT_EQ(releases[1], GLW_Ctx.zbuffer->id);
    EXPECT_EQ(GLW_Ctx.back->refs, 2u); // the primary's and the device's
    EXPECT_EQ(GLW_Ctx.zbuffer->refs, 1u);
    ASSERT_FALSE(g_log.resizes.empty());
    // The window is resized to the chosen mode even when, as here, it already has that size.
    EXPECT_EQ(g_log.resizes.back(), std::make_pair(800, 600));
    EXPECT_EQ(wglGetCurrentContext(), GLW_Handle(1));
    EXPECT_EQ(GLW_Ctx.displayHeight, 600.0f);
    // A second context is refused.
    EXPECT_EQ(wglCreateContext(dc), nullptr);
}

// The nearest mode of the format's colour depth is taken. For 720x540 both 640x480 and 800x600 are
// 80 and 60 away, so list order decides; 2000x2000 lies beyond them all and gets the largest.
TEST_F(GlContext, DisplayModeNearestTheWindow) {
    struct Case {
        int32_t w, h;
        int colour;
        DXMode expected;
    } cases[] = {
        {700, 500, 16, {640, 480, 16}},
        {720, 540, 16, {640, 480, 16}}, // equal distance: the first wins
        {1000, 700, 32, {1024, 768, 32}},
        {2000, 2000, 16, {1024, 768, 16}},
    };
    for (const Case& k : cases) {
        // Set for every case, because creating the previous context resized the fake window to its
        // mode.
        g_log.width = k.w;
        g_log.height = k.h;
        ASSERT_TRUE(Create(k.colour, 16, true)) << k.w << "x" << k.h;
        const GLMode& m = GLW_Ctx.modes[GLW_Ctx.mode];
        EXPECT_EQ(m.width, static_cast<int32_t>(k.expected.width)) << k.w << "x" << k.h;
        EXPECT_EQ(m.height, static_cast<int32_t>(k.expected.height)) << k.w << "x" << k.h;
        EXPECT_EQ(m.bits, static_cast<int32_t>(k.expected.bits)) << k.w << "x" << k.h;
        EXPECT_EQ(g_log.resizes.back(), std::make_pair(m.width, m.height));
        // Deleting the context is enough to free all the device's objects; no separate stop is
        // needed before the count.
        ASSERT_TRUE(wglDeleteContext(GLW_Handle(1)));
        EXPECT_EQ(DX_LiveObjects(), 0);
    }
}

TEST_F(GlContext, SingleBufferWhenTheBackBufferIsNotInVideoMemory) {
    DXConfig c = DX_DefaultConfig();
    c.backBufferInVideoMemory = false;
    ASSERT_TRUE(DX_Configure(c));
    ASSERT_TRUE(Create(16, 16, true));
    // Without a usable back buffer the context still comes up, drawing straight to the primary and
    // keeping its z-buffer. Code that uses GLW_Ctx.back must therefore expect null.
    EXPECT_EQ(GLW_Ctx.back, nullptr);
    ASSERT_NE(GLW_Ctx.primary, nullptr);
    EXPECT_NE(GLW_Ctx.zbuffer, nullptr);
    EXPECT_EQ(GLW_Ctx.device->target, GLW_Ctx.primary);
}

// Here skip is how many calls succeed first and times how many fail after that. {"CreateSurface",
// 1, 1} lets the primary through and fails the z-buffer, while {"CreateSurface", 0, 2} fails the
// first two attempts.
TEST_F(GlContext, FailedCreationReleasesEverything) {
    struct Case {
        const char* call;
        int skip, times;
    } cases[] = {
        {"SetDisplayMode", 0, 1},     {"CreateSurface", 0, 2},  {"CreateSurface", 1, 1}, // the z-buffer
        {"AddAttachedSurface", 0, 1}, {"CreateDevice", 0, 1},   {"EnumTextureFormats", 0, 1},
        {"CreateViewport", 0, 1},     {"CreateMaterial", 0, 1}, {"SetBackground", 0, 1},
    };
    for (const Case& k : cases) {
        PIXELFORMATDESCRIPTOR p = Pfd(16, 16, true);
        int n = ChoosePixelFormat(dc, &p);
        ASSERT_TRUE(SetPixelFormat(dc, n, &p));
        // Armed only after a format has been chosen and set, so the failure strikes inside
        // wglCreateContext.
        DX_FailCall(k.call, k.skip, DDERR_GENERIC, k.times);
        DX_StartRecording();
        int errors = g_log.lastErrors;
        EXPECT_EQ(wglCreateContext(dc), nullptr) << k.call;
        DX_StopRecording();
        DX_ClearFailures();
        EXPECT_EQ(g_log.lastErrors, errors + 1) << k.call;
        EXPECT_EQ(GLW_Ctx.ready, 0) << k.call;
        EXPECT_EQ(DX_LiveObjects(), 0) << k.call << " leaked";
        bool restored = false;
        // The mode must be restored wherever creation broke off, or the user would be left in the
        // wrong resolution. The first case expects it even though SetDisplayMode itself failed.
        for (const DXCall& c : DX_Calls()) {
            restored |= c.name == "RestoreDisplayMode";
        }
        EXPECT_TRUE(restored) << k.call << ": the display mode was not restored";
        DX_ClearCalls();
        GLW_Ctx.initialised = 0;
    }
}

TEST_F(GlContext, TextureFormatsMustIncludeOneWithoutAlpha) {
    DXConfig c = DX_DefaultConfig();
    // The only format offered is 4444, whose mask 0xF000 holds alpha, so nothing remains for
    // images without alpha.
    c.textureFormats = {DX_RgbFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000)};
    ASSERT_TRUE(DX_Configure(c));
    EXPECT_FALSE(Create(16, 16, true));
}

TEST_F(GlContext, WglCallsOnTheOneContext) {
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_FALSE(wglDeleteContext(GLW_Handle(1)));
    EXPECT_FALSE(SwapBuffers(dc)) << "before any context";
    ASSERT_TRUE(Create(32, 24, true));
    // A different DC value is a different window under kServices, and the context is tied to the
    // window it was created for.
    HDC other = reinterpret_cast<HDC>(0x3000);
    // Stricter than the wgl of Windows, where a null context releases the current one: here the
    // call fails and the context stays current.
    EXPECT_FALSE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_FALSE(wglMakeCurrent(dc, nullptr));
    EXPECT_FALSE(wglMakeCurrent(other, GLW_Handle(1))) << "another window";
    EXPECT_TRUE(wglMakeCurrent(dc, GLW_Handle(1)));
    EXPECT_EQ(wglGetCurrentDC(), dc);
    EXPECT_EQ(wglGetCurrentContext(), GLW_Handle(1));
    EXPECT_TRUE(wglShareLists(GLW_Handle(1), GLW_Handle(1)));
    EXPECT_FALSE(wglShareLists(GLW_Handle(1), GLW_Handle(2)));
    // 10 is 32-bit colour, 24-bit z, double buffered, exactly what Create asked for.
    EXPECT_EQ(GetPixelFormat(dc), 10);
    EXPECT_FALSE(wglDeleteContext(GLW_Handle(2)));
    // Changing the format under a context fails and stops the device.
    PIXELFORMATDESCRIPTOR p = Pfd(16, 16, true);
    EXPECT_FALSE(SetPixelFormat(dc, 2, &p));
    EXPECT_EQ(GLW_Ctx.ready, 0);
    EXPECT_EQ(GLW_Ctx.context, 0);
    EXPECT_EQ(DX_LiveObjects(), 0);
}

TEST_F(GlContext, SwapBuffersFlipsAndCountsFrames) {
    ASSERT_TRUE(Create(16, 16, true));
    // Both counters are compared with their values from before the swap, so the test does not
    // depend on what start-up added.
    uint32_t presents = DX_PresentCount(), frame = GLW_Ctx.frameCounter;
    EXPECT_TRUE(SwapBuffers(dc));
    EXPECT_EQ(DX_PresentCount(), presents + 1);
    EXPECT_EQ(GLW_Ctx.frameCounter, frame + 1);
    glBegin(GL_TRIANGLES);
    EXPECT_TRUE(SwapBuffers(dc)) << "still TRUE inside glBegin/glEnd";
    // glEnd comes before glGetError on purpose: inside Begin/End, glGetError returns
    // GL_INVALID_OPERATION for itself and would hide whether the swap recorded one.
    glEnd();
    EXPECT_EQ(DX_PresentCount(), presents + 1) << "presented inside glBegin/glEnd";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
    ASSERT_TRUE(wglDeleteContext(GLW_Handle(1)));
    EXPECT_FALSE(SwapBuffers(dc));
}

// No context is created here: error recording and the Begin/End state work without a device.
TEST_F(GlContext, FirstErrorIsKeptUntilRead) {
    glEnd(); // outside: GL_INVALID_OPERATION
    glBegin(99);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    glBegin(99); // GL_INVALID_ENUM, and stays outside
    glBegin(GL_LINES);
    // This error is returned directly and not stored. The GL_INVALID_ENUM from glBegin(99) stays
    // pending and comes out after glEnd.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION)) << "inside Begin/End";
    EXPECT_EQ(glGetString(GL_VENDOR), nullptr) << "inside Begin/End";
    glEnd();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM)) << "the earlier error was replaced";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    glBegin(GL_POINTS);
    glBegin(GL_POINTS); // not allowed inside
    // One glEnd closes the primitive, since the refused second glBegin did not nest.
    glEnd();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
}

TEST_F(GlContext, Strings) {
    struct Case {
        GLenum name;
        const char* text;
    } cases[] = {{GL_RENDERER, "DirectX v5.0"}, {GL_VERSION, "1.1 D3D Wrapper 1.0"}, {GL_EXTENSIONS, ""}};
    for (const Case& k : cases) {
        const GLubyte* s = glGetString(k.name);
        ASSERT_NE(s, nullptr) << k.name;
        EXPECT_STREQ(reinterpret_cast<const char*>(s), k.text);
    }
    ASSERT_NE(glGetString(GL_VENDOR), nullptr);
    EXPECT_GT(std::strlen(reinterpret_cast<const char*>(glGetString(GL_VENDOR))), 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // A valid GL enum that names no string gives null and records GL_INVALID_ENUM.
    EXPECT_EQ(glGetString(GL_TEXTURE_2D), nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
}

TEST(GlHeap, PrivateMemoryIsBoundedAtOneMegabyte) {
    std::vector<void*> blocks;
    while (void* p = GLW_HeapAlloc(4096)) {
        blocks.push_back(p);
        // Stops the loop if the heap is unbounded; 1000 blocks of 4096 bytes would be almost four
        // times the limit.
        ASSERT_LT(blocks.size(), 1000u) << "the private heap never ran out";
    }
    // One megabyte holds 256 blocks of 4096 bytes; 250 leaves room for the heap's own bookkeeping.
    EXPECT_GE(blocks.size(), 250u);
    EXPECT_EQ(GLW_HeapAlloc(2u << 20), nullptr);
    GLW_HeapFree(blocks.back());
    blocks.pop_back();
    void* again = GLW_HeapAlloc(4096);
    EXPECT_NE(again, nullptr) << "freed memory was not given back";
    blocks.push_back(again);
    for (void* p : blocks) {
        GLW_HeapFree(p);
    }
    // Freeing null must be harmless, as it is with free().
    GLW_HeapFree(nullptr);
}

TEST(GlNames, TableAndFreeRuns) {
    // The name table is global, so entries from earlier tests must go before free runs can be
    // predicted.
    GLW_NameClear();
    int objects[3];
    // Runs start at 1 in an empty table, because texture name 0 is the default texture in OpenGL.
    EXPECT_EQ(GLW_NameFreeRun(3), 1u);
    for (uint32_t n : {1u, 2u, 1002u}) { // 1 and 1002 share a bucket
        ASSERT_TRUE(GLW_NameInsert(n, &objects[n % 3]));
    }
    EXPECT_EQ(GLW_NameFind(1002), &objects[1002 % 3]);
    EXPECT_EQ(GLW_NameFind(1), &objects[1]);
    EXPECT_EQ(GLW_NameFind(3), nullptr);
    // The run is placed after the highest name, although 3 to 1001 is free too. Gaps are searched
    // only when the space above the top name is too short, as further down.
    EXPECT_EQ(GLW_NameFreeRun(5), 1003u);
    ASSERT_TRUE(GLW_NameInsert(1, &objects[0])); // replaces
    EXPECT_EQ(GLW_NameFind(1), &objects[0]);
    // 1 shares its bucket with 1002, so this also checks that unlinking one entry keeps the other
    // reachable.
    GLW_NameRemove(1);
    EXPECT_EQ(GLW_NameFind(1), nullptr);
    EXPECT_EQ(GLW_NameFind(1002), &objects[1002 % 3]);
    // Near the top of the name space the scan from 0 finds the first gap long enough.
    ASSERT_TRUE(GLW_NameInsert(0xFFFFFFF0u, &objects[0]));
    ASSERT_TRUE(GLW_NameInsert(0, &objects[0]));
    EXPECT_EQ(GLW_NameFreeRun(0x20), 3u); // names 0 and 2 are taken, 1 is a gap of one
    EXPECT_EQ(GLW_NameFreeRun(0xFFFF0000u), 1003u) << "the long gap after 1002";
    // The longest gap runs from 1003 to 0xFFFFFFEF, 4294966277 names. 0xFFFF0000 fits into it,
    // 0xFFFFFFF0 does not, and 0 reports the failure.
    EXPECT_EQ(GLW_NameFreeRun(0xFFFFFFF0u), 0u) << "no run that long exists";
    GLW_NameClear();
    EXPECT_EQ(GLW_NameFind(2), nullptr);
}

} // namespace
