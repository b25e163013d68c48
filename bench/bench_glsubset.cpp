// One frame of an immediate-mode scene typical of the game: about 4,000 textured, fogged quads of a
// landscape at 640x480 with depth test, eight textures; and the fill rate of screen-filling layers in
// the state combinations the game draws with. Built twice from this one source: linked with the GL
// subset on the software stand-in (bench_glsubset), and with the system's Mesa libGL through an
// off-screen EGL context (bench_glsubset_mesa, KUV_BENCH_MESA).
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#ifdef KUV_BENCH_MESA
#include <EGL/egl.h>
#include <EGL/eglext.h>
#else
#include "glwrap/glwgl.h"
#include "platform/directx/ddrawctl.h"
#endif

namespace {

// Both scenes and both context builds share this size; BM_Fill's pixel count comes from it too, so
// one change keeps them in step.
constexpr int kWidth = 640, kHeight = 480;
// One more grid line than rows of quads: DrawFrame runs x over 64 columns and z over 63 rows.
constexpr int kGrid = 64; // 64 x 63 = 4,032 quads
constexpr int kTextures = 8;

#ifdef KUV_BENCH_MESA
struct Context {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
};
Context g_ctx;

// Needs no window or X server: the display is Mesa's surfaceless platform and the drawing goes to
// an off-screen pbuffer. Any step that fails returns false, and the benchmarks then skip with an
// error.
bool OpenContext() {
    auto getDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    g_ctx.display =
        getDisplay ? getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr) : EGL_NO_DISPLAY;
    EGLint major = 0, minor = 0;
    if (g_ctx.display == EGL_NO_DISPLAY || !eglInitialize(g_ctx.display, &major, &minor)) {
        return false;
    }
    const EGLint configAttrs[] = {EGL_SURFACE_TYPE,
                                  EGL_PBUFFER_BIT,
                                  EGL_RED_SIZE,
                                  8,
                                  EGL_GREEN_SIZE,
                                  8,
                                  EGL_BLUE_SIZE,
                                  8,
                                  EGL_DEPTH_SIZE,
                                  16,
                                  EGL_RENDERABLE_TYPE,
                                  EGL_OPENGL_BIT,
                                  EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    // The call succeeds even when no configuration matches, so the count has to be tested as well.
    // The sizes asked for are minimums.
    if (!eglChooseConfig(g_ctx.display, configAttrs, &config, 1, &count) || count < 1) {
        return false;
    }
    const EGLint surfaceAttrs[] = {EGL_WIDTH, kWidth, EGL_HEIGHT, kHeight, EGL_NONE};
    g_ctx.surface = eglCreatePbufferSurface(g_ctx.display, config, surfaceAttrs);
    // The API must be bound before eglCreateContext, which makes a context for the bound API, and
    // EGL's default is OpenGL ES.
    if (g_ctx.surface == EGL_NO_SURFACE || !eglBindAPI(EGL_OPENGL_API)) {
        return false;
    }
    g_ctx.context = eglCreateContext(g_ctx.display, config, EGL_NO_CONTEXT, nullptr);
    return g_ctx.context != EGL_NO_CONTEXT &&
           eglMakeCurrent(g_ctx.display, g_ctx.surface, g_ctx.surface, g_ctx.context);
}
void Present() {
    // A pbuffer has nothing to swap. Waiting for the drawing to end puts the rasterising inside
    // the timed loop rather than just the queueing of commands.
    glFinish();
}
void CloseContext() {
    // Unbound first, as EGL puts off destroying a context that is still current.
    eglMakeCurrent(g_ctx.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(g_ctx.display, g_ctx.context);
    eglDestroySurface(g_ctx.display, g_ctx.surface);
    eglTerminate(g_ctx.display);
}
const char* Label() {
    return "Mesa libGL";
}
#else
// The same value goes to the pixel format, context and swap calls; no window is created for it
// here.
HDC g_dc = reinterpret_cast<HDC>(static_cast<uintptr_t>(0x4B56));
HGLRC g_rc = nullptr;

bool OpenContext() {
    // Frames go to the screen, not to a copy for reading back.
    DX_SetPresentHook([](const DXFrame&) {});
    GLW_SetHeadlessWindowSize(kWidth, kHeight);
    PIXELFORMATDESCRIPTOR pfd;
    std::memset(&pfd, 0, sizeof(pfd));
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 16;
    int format = ChoosePixelFormat(g_dc, &pfd);
    // A pixel format has to be set on the device context before wglCreateContext;
    // ChoosePixelFormat gives 0 when it fails.
    if (format == 0 || !SetPixelFormat(g_dc, format, &pfd)) {
        return false;
    }
    g_rc = wglCreateContext(g_dc);
    // GL calls need a current context, so SetUpState and SetUpLayer may run only after this has
    // succeeded.
    return g_rc && wglMakeCurrent(g_dc, g_rc);
}
void Present() {
    SwapBuffers(g_dc);
}
void CloseContext() {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(g_rc);
    DX_SetPresentHook(nullptr);
}
const char* Label() {
    return "GL subset";
}
#endif

void UploadTextures() {
    // One buffer serves all eight textures, as glTexImage2D has taken its copy by the time it
    // returns. A row is 64 * 3 = 192 bytes, a multiple of 4, which suits GL's default row
    // alignment.
    std::vector<uint8_t> texels(64 * 64 * 3);
    for (int t = 0; t < kTextures; ++t) {
        for (int i = 0; i < 64 * 64; ++i) {
            int x = i % 64, y = i / 64;
            // The cast wraps around: x = 63 in texture 7 gives 252 + 140 = 392, stored as 136. The
            // offset of 20 per texture is what makes the eight differ.
            texels[static_cast<size_t>(i) * 3 + 0] = static_cast<uint8_t>(x * 4 + t * 20);
            texels[static_cast<size_t>(i) * 3 + 1] = static_cast<uint8_t>(y * 4);
            texels[static_cast<size_t>(i) * 3 + 2] = static_cast<uint8_t>((x ^ y) * 4);
        }
        // Names 1 to 8 are picked by hand, without glGenTextures; DrawFrame binds band + 1 and
        // relies on the same numbering.
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(t + 1));
        // The default minifying filter expects mipmaps. With level 0 alone it would leave the
        // texture incomplete and the quads untextured.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 64, 64, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    }
}

// Runs once before the timed loop. It must leave the modelview matrix selected, because DrawFrame
// resets and moves whichever matrix is current.
void SetUpState() {
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Half the vertical angle is 34 degrees, so top = 0.25 * 0.6745 = 0.169 and the right edge is
    // 4/3 of that, 0.225.
    double n = 0.25, top = n * std::tan(34.0 * M_PI / 180.0), aspect = static_cast<double>(kWidth) / kHeight;
    glFrustum(-top * aspect, top * aspect, -top, top, n, 117.76);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const GLfloat fog[4] = {0.5f, 0.55f, 0.6f, 1.0f};
    glFogfv(GL_FOG_COLOR, fog);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    // Linear fog leaves (60 - distance) / 56 of the quad's own colour: all of it up to 4, half at
    // 32, none from 60 on. The land ends at 64, so its last rows are pure fog.
    glFogf(GL_FOG_START, 4.0f);
    glFogf(GL_FOG_END, 60.0f);
    glEnable(GL_FOG);
    // The background has the fog's colour, so the far edge of the land melts into it.
    glClearColor(fog[0], fog[1], fog[2], 0);
    UploadTextures();
}

// Depends on the grid point alone, so neighbouring quads get equal heights at shared corners and
// no cracks open. The result stays within 0.6 of zero, which keeps the land 1.4 to 2.6 below the
// eye.
float Height(int x, int z) {
    return 0.6f * std::sin(static_cast<float>(x) * 0.4f) * std::cos(static_cast<float>(z) * 0.3f);
}

// A landscape of 64 x 63 quads under the eye, one texture per band of rows.
void DrawFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Without the reset the shift below would add up, sinking the land by 2 more each frame.
    glLoadIdentity();
    glTranslatef(0, -2.0f, 0);
    for (int band = 0; band < kTextures; ++band) {
        // The texture can't change between glBegin and glEnd, hence one batch of quads per band.
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(band + 1));
        glBegin(GL_QUADS);
        // The integer division shares 63 rows among 8 bands without gap or overlap: the bounds are
        // 0, 7, 15, 23 and so on to 63, so the first band has 7 rows and the others 8. Rows run
        // from near to far, so land hidden behind a rise fails the depth test.
        for (int z = band * (kGrid - 1) / kTextures; z < (band + 1) * (kGrid - 1) / kTextures; ++z) {
            for (int x = 0; x < kGrid; ++x) {
                float fx = static_cast<float>(x - kGrid / 2), fz = -1.0f - static_cast<float>(z);
                // Steps through 0.6, 0.8 and 1.0 as x + z grows, and modulates the texture.
                float shade = 0.6f + 0.4f * static_cast<float>((x + z) % 3) / 2.0f;
                glColor3f(shade, shade, shade);
                glTexCoord2f(0, 0);
                glVertex3f(fx, Height(x, z), fz);
                glTexCoord2f(1, 0);
                glVertex3f(fx + 1, Height(x + 1, z), fz);
                glTexCoord2f(1, 1);
                glVertex3f(fx + 1, Height(x + 1, z + 1), fz - 1);
                glTexCoord2f(0, 1);
                glVertex3f(fx, Height(x, z + 1), fz - 1);
            }
        }
        glEnd();
    }
    Present();
}

// The library may call this several times while it looks for an iteration count, so each call
// opens and closes its own context, with the set-up kept out of the timing.
void BM_Frame(benchmark::State& state) {
    if (!OpenContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    SetUpState();
    for (auto _ : state) {
        DrawFrame();
    }
    state.SetLabel(Label());
    state.counters["quads"] = kGrid * (kGrid - 1);
    // GL holds an error until it is read, so one check after the loop covers the set-up and the
    // frames. It must come before CloseContext, while the context is still current.
    if (glGetError() != GL_NO_ERROR) {
        state.SkipWithError("GL error");
    }
    CloseContext();
}
// Wall-clock time, because the library's CPU time covers the main thread by default and would miss
// drawing done on others.
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// ---- fill rate ----

// One layer kind: the texture (internal format 0: untextured), environment, blending (source 0: off),
// tests and fog, and whether it lies in the 3D view (a plane receding from the bottom of the screen to
// the top) or in the 2D overlay.
struct Layer {
    const char* name;
    GLint internal;
    // Also decides the texel size in UploadLayerTexture: four bytes for GL_RGBA, one for anything
    // else, so a new row must use one of these two kinds.
    GLenum format;
    int size;
    GLint filter;
    GLint env;
    GLenum src, dst;
    bool alphaTest, depth, fog, overlay;
    // Times the texture repeats along each side of the layer.
    float repeat;
};

// A row's index is the argument of BM_Fill, and the registered range follows the table's length,
// so a new row is measured without further changes.
const Layer kLayers[] = {
    {"ground", GL_RGB8, GL_RGBA, 64, GL_LINEAR, GL_MODULATE, 0, 0, false, true, true, false, 8},
    {"sky", GL_RGB8, GL_RGBA, 128, GL_LINEAR, GL_DECAL, 0, 0, false, false, true, false, 2},
    {"detail", GL_LUMINANCE, GL_LUMINANCE, 128, GL_LINEAR, GL_MODULATE, GL_DST_COLOR, GL_SRC_ALPHA, false,
     true, false, false, 16},
    {"shadow", GL_LUMINANCE, GL_LUMINANCE, 128, GL_LINEAR, GL_MODULATE, GL_ZERO, GL_ONE_MINUS_SRC_COLOR,
     false, true, false, false, 2},
    {"glare", GL_LUMINANCE, GL_LUMINANCE, 128, GL_LINEAR, GL_MODULATE, GL_ONE, GL_ONE_MINUS_SRC_COLOR, false,
     false, false, false, 1},
    {"brighten", GL_LUMINANCE, GL_LUMINANCE, 128, GL_LINEAR, GL_MODULATE, GL_DST_COLOR, GL_ONE, false, true,
     false, false, 1},
    {"sprite", GL_RGBA4, GL_RGBA, 64, GL_LINEAR, GL_MODULATE, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, true,
     true, true, false, 4},
    {"opaque", GL_RGB5_A1, GL_RGBA, 64, GL_NEAREST, GL_MODULATE, 0, 0, true, true, true, false, 4},
    {"additive", GL_RGBA4, GL_RGBA, 64, GL_LINEAR, GL_MODULATE, GL_SRC_ALPHA, GL_ONE, false, true, true,
     false, 4},
    {"additive2", GL_RGB8, GL_RGBA, 64, GL_LINEAR, GL_MODULATE, GL_ONE, GL_ONE, false, true, false, false, 4},
    {"font", GL_ALPHA, GL_ALPHA, 64, GL_NEAREST, GL_MODULATE, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false,
     false, false, true, 10},
    {"flash", 0, 0, 0, 0, GL_MODULATE, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false, false, false, true, 1},
};
// Eight layers of 640 x 480 make 2,457,600 pixels per pass, which spreads the cost of one Present
// over them.
constexpr int kLayersPerPass = 8;

void UploadLayerTexture(const Layer& l) {
    int channels = l.format == GL_RGBA ? 4 : 1;
    std::vector<uint8_t> texels(static_cast<size_t>(l.size * l.size * channels));
    for (int y = 0; y < l.size; ++y) {
        for (int x = 0; x < l.size; ++x) {
            uint8_t* p = &texels[static_cast<size_t>((y * l.size + x) * channels)];
            // Squared distance from the centre, scaled by the size, so the fade differs between
            // sizes: the corner texel of a 128 texture gets 256 and ends at 0, that of a 64 one
            // gets 128 and ends at 127.
            int ring =
                ((x - l.size / 2) * (x - l.size / 2) + (y - l.size / 2) * (y - l.size / 2)) * 4 / l.size;
            p[0] = static_cast<uint8_t>(x * 255 / l.size);
            if (channels == 4) {
                p[1] = static_cast<uint8_t>(y * 255 / l.size);
                p[2] = static_cast<uint8_t>((x ^ y) * 4);
                p[3] = static_cast<uint8_t>(ring < 255 ? 255 - ring : 0); // transparent corners
            } else {
                p[0] = static_cast<uint8_t>(ring < 255 ? 255 - ring : 0);
            }
        }
    }
    glBindTexture(GL_TEXTURE_2D, 100);
    // DrawLayer's coordinates run up to 16, so the texture has to tile beyond 1.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, l.filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, l.filter);
    glTexImage2D(GL_TEXTURE_2D, 0, l.internal, l.size, l.size, 0, l.format, GL_UNSIGNED_BYTE, texels.data());
}

// Sets each switch explicitly on or off, so a layer's state doesn't lean on what was set before.
void SetUpLayer(const Layer& l) {
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (l.overlay) {
        // Pixel units with y growing downwards, so y = kHeight is the bottom of the screen.
        glOrtho(0, kWidth, kHeight, 0, -1, 1);
    } else {
        double n = 0.25, top = n * std::tan(34.0 * M_PI / 180.0),
               aspect = static_cast<double>(kWidth) / kHeight;
        glFrustum(-top * aspect, top * aspect, -top, top, n, 117.76);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glShadeModel(GL_SMOOTH);
    // The layers of a pass lie at identical depths. With GL_LESS the first would reject the other
    // seven and little would be filled.
    glDepthFunc(GL_LEQUAL);
    l.depth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    if (l.internal != 0) {
        UploadLayerTexture(l);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, l.env);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    if (l.src != 0) {
        glEnable(GL_BLEND);
        glBlendFunc(l.src, l.dst);
    } else {
        glDisable(GL_BLEND);
    }
    if (l.alphaTest) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.15f);
    } else {
        glDisable(GL_ALPHA_TEST);
    }
    const GLfloat fog[4] = {0.5f, 0.55f, 0.6f, 1.0f};
    glFogfv(GL_FOG_COLOR, fog);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    // The plane reaches from distance 1 to 6, so the layer's own share falls from 1 at the bottom
    // to (12 - 6) / 11 = 0.55 at the top.
    glFogf(GL_FOG_START, 1.0f);
    glFogf(GL_FOG_END, 12.0f);
    l.fog ? glEnable(GL_FOG) : glDisable(GL_FOG);
    glClearColor(0.3f, 0.4f, 0.5f, 0);
    // Cleared before the timing starts; the measured loop holds just the layers and Present.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// One screen-filling layer with a colour per corner.
void DrawLayer(const Layer& l) {
    const float colours[4][4] = {{1.0f, 0.9f, 0.8f, 0.9f},
                                 {0.7f, 1.0f, 0.9f, 0.8f},
                                 {0.9f, 0.8f, 1.0f, 0.7f},
                                 {0.8f, 0.7f, 0.9f, 1.0f}};
    // Colours, texture coordinates and corners share one order: bottom left, bottom right, top
    // right, top left.
    const float st[4][2] = {{0, 0}, {l.repeat, 0}, {l.repeat, l.repeat}, {0, l.repeat}};
    float corner[4][3];
    if (l.overlay) {
        const float xy[4][2] = {{0, kHeight}, {kWidth, kHeight}, {kWidth, 0}, {0, 0}};
        for (int i = 0; i < 4; ++i) {
            corner[i][0] = xy[i][0], corner[i][1] = xy[i][1], corner[i][2] = 0;
        }
    } else {
        // A plane through the bottom corners of the view at distance 1 and its top corners at distance 6.
        float n = 0.25f, top = n * std::tan(34.0f * static_cast<float>(M_PI) / 180.0f);
        // Half width and half height of the view at distance 1, 0.899 and 0.675. They must match
        // the frustum in SetUpLayer, or the quad misses the screen's corners. At distance 6 the
        // top right corner is (5.40, 4.05, -6).
        float a = top * static_cast<float>(kWidth) / kHeight / n, b = top / n;
        const float d[4] = {1, 1, 6, 6};
        const float sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
        for (int i = 0; i < 4; ++i) {
            corner[i][0] = sx[i] * a * d[i], corner[i][1] = sy[i] * b * d[i], corner[i][2] = -d[i];
        }
    }
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        glColor4fv(colours[i]);
        glTexCoord2fv(st[i]);
        glVertex3fv(corner[i]);
    }
    glEnd();
}

void BM_Fill(benchmark::State& state) {
    const Layer& l = kLayers[state.range(0)];
    state.SetLabel(l.name);
    if (!OpenContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    SetUpLayer(l);
    for (auto _ : state) {
        for (int i = 0; i < kLayersPerPass; ++i) {
            DrawLayer(l);
        }
        Present();
    }
    // Counts screen area, including pixels the alpha test drops. An iteration adds 2.4576 million,
    // so one of 10 ms reads as about 246.
    state.counters["Mpx/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kLayersPerPass * kWidth * kHeight / 1e6,
                           benchmark::Counter::kIsRate);
    if (glGetError() != GL_NO_ERROR) {
        state.SkipWithError("GL error");
    }
    CloseContext();
}
// DenseRange includes its upper end, hence the minus one: 12 rows give arguments 0 to 11.
BENCHMARK(BM_Fill)
    ->DenseRange(0, static_cast<int>(std::size(kLayers)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
