// The GL pipeline through the GL calls on the recording device: assembly and winding, clipping, the
// depth range, vertex fog, texture formats and resampling, and the video-texture cache.
#include "glfixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <tuple>

namespace {

using Tri = std::array<int, 3>;

// An oriented triangle with its smallest index first.
Tri Normal(Tri t) {
    // Rotates rather than sorts, because rotation keeps the winding: {2, 0, 1} becomes {0, 1, 2},
    // but {2, 1, 0} becomes {0, 2, 1}. Two triangles compare equal only if they cover the same
    // vertices in the same direction.
    while (t[0] != std::min({t[0], t[1], t[2]})) {
        t = {t[1], t[2], t[0]};
    }
    return t;
}

int IndexOf(const D3DTLVERTEX& v) {
    // Red is one byte, so a primitive can carry at most 256 distinguishable vertices.
    return static_cast<int>((v.color >> 16) & 255);
}

// The triangles Direct3D rasterizes from the recorded draws, as vertex numbers carried in red.
std::multiset<Tri> DrawnTriangles(const std::vector<DXCall>& draws) {
    // A multiset, so a triangle drawn twice or missing once is noticed, while the order of the
    // triangles does not matter.
    std::multiset<Tri> out;
    for (const DXCall& c : draws) {
        const auto& v = c.vertices;
        auto add = [&](size_t a, size_t b, size_t d) {
            Tri t{IndexOf(v[a]), IndexOf(v[b]), IndexOf(v[d])};
            // A triangle that repeats a vertex covers no pixels, so it is left out of the
            // comparison.
            if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2]) {
                out.insert(Normal(t));
            }
        };
        auto type = static_cast<D3DPRIMITIVETYPE>(c.args[0]);
        // Written as k + 2 < size because size() - 2 would wrap around for draws of fewer than
        // three vertices.
        for (size_t k = 0; k + 2 < v.size(); ++k) {
            if (type == D3DPT_TRIANGLELIST && k % 3 == 0) {
                add(k, k + 1, k + 2);
            } else if (type == D3DPT_TRIANGLESTRIP) {
                // Every second strip triangle has its first two vertices swapped, as Direct3D does
                // to keep one winding along the strip. Without it half the triangles would seem to
                // be reversed.
                k % 2 ? add(k + 1, k, k + 2) : add(k, k + 1, k + 2);
            } else if (type == D3DPT_TRIANGLEFAN) {
                add(0, k + 1, k + 2);
            }
        }
    }
    return out;
}

// The triangles OpenGL makes of n vertices of a mode, each reversed as Direct3D must receive it.
std::multiset<Tri> ExpectedTriangles(GLenum mode, int n) {
    std::vector<Tri> gl;
    switch (mode) {
    case GL_TRIANGLES:
        // An incomplete group at the end is dropped, as OpenGL requires: 73 vertices give 24
        // triangles and the last vertex is unused. The quad loops do the same.
        for (int i = 0; i + 2 < n; i += 3) {
            gl.push_back({i, i + 1, i + 2});
        }
        break;
    case GL_TRIANGLE_STRIP:
        for (int i = 2; i < n; ++i) {
            // Odd triangles swap their first two vertices to keep the winding: i = 2 gives {0, 1,
            // 2} and i = 3 gives {2, 1, 3}.
            gl.push_back(i % 2 ? Tri{i - 1, i - 2, i} : Tri{i - 2, i - 1, i});
        }
        break;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
        for (int i = 2; i < n; ++i) {
            gl.push_back({0, i - 1, i});
        }
        break;
    case GL_QUADS:
        for (int i = 0; i + 3 < n; i += 4) {
            gl.push_back({i, i + 1, i + 2});
            gl.push_back({i, i + 2, i + 3});
        }
        break;
    case GL_QUAD_STRIP:
        for (int i = 0; i + 3 < n; i += 2) {
            // Quad strip vertices arrive in pairs, so the outline of a quad is i, i+1, i+3, i+2.
            // Each new pair completes a quad, hence the step of 2.
            gl.push_back({i, i + 1, i + 3});
            gl.push_back({i, i + 3, i + 2});
        }
        break;
    default:
        break;
    }
    std::multiset<Tri> out;
    for (const Tri& t : gl) {
        // Swapping the last two vertices reverses the triangle. The viewport turns y upside down,
        // which would otherwise change the winding the device sees.
        out.insert(Normal({t[0], t[2], t[1]}));
    }
    return out;
}

// Adds nothing to GlFrame. Each test calls Open itself, because some need a special device
// configuration.
class GlPipeline : public GlFrame {};

// The calls column fixes how primitives are batched. Triangles, strips and fans are drawn many at
// a time, with 100 vertices needing two batches. Quads and quad strips take one call per quad (101
// / 4 = 25 and 98 / 2 = 49), a polygon one per triangle (100 - 2 = 98).
TEST_F(GlPipeline, AssemblyKeepsOneReversedWindingAcrossBatches) {
    Open();
    struct Case {
        GLenum mode;
        int vertices;
        size_t calls;
    };
    const Case cases[] = {
        {GL_TRIANGLES, 73, 1}, {GL_TRIANGLE_STRIP, 100, 2}, {GL_TRIANGLE_FAN, 100, 2},
        {GL_QUADS, 101, 25},   {GL_QUAD_STRIP, 100, 49},    {GL_POLYGON, 100, 98},
    };
    for (const Case& c : cases) {
        DX_ClearCalls();
        DX_StartRecording();
        glBegin(c.mode);
        for (int i = 0; i < c.vertices; ++i) {
            // The loop index goes into red, where IndexOf reads it back; the largest, 100, fits in
            // the byte.
            glColor4ub(static_cast<GLubyte>(i), 0, 0, 255);
            float a = static_cast<float>(i) * 0.37f;
            // A radius of 0.8 keeps all vertices inside the view volume, so clipping adds no
            // vertices and the index sets stay exact.
            glVertex2f(0.8f * std::cos(a), 0.8f * std::sin(a));
        }
        glEnd();
        DX_StopRecording();
        std::vector<DXCall> draws = Draws();
        EXPECT_EQ(draws.size(), c.calls) << "mode " << c.mode;
        EXPECT_EQ(DrawnTriangles(draws), ExpectedTriangles(c.mode, c.vertices)) << "mode " << c.mode;
        for (const DXCall& d : draws) {
            // The device is told the full slot count on each indexed draw, whatever number of
            // vertices the primitive uses.
            EXPECT_EQ(d.args[2], GLW_SLOTS) << "vertex count of an indexed draw";
            // Device clipping is switched off, so anything outside the volume must have been cut
            // before the draw.
            EXPECT_EQ(d.args[4], static_cast<int64_t>(D3DDP_DONOTCLIP | D3DDP_DONOTUPDATEEXTENTS));
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlPipeline, TriangleCrossingEachPlaneBecomesTwoTrianglesOnThePlane) {
    Open();
    const std::array<uint32_t, 3> colours = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    // The plane number encodes both parts: plane >> 1 is the axis and the low bit the side. Plane
    // 3 is axis 1 at -1, the lower y plane.
    for (int plane = 0; plane < 6; ++plane) {
        int axis = plane >> 1;
        float sign = (plane & 1) ? -1.0f : 1.0f;
        // A and B inside, C beyond the plane only.
        float pos[3][3] = {};
        const float others[3][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.0f, 0.5f}};
        for (int v = 0; v < 3; ++v) {
            // A and B lie at 0 on the tested axis and C at 1.5, while the other two coordinates
            // stay within 0.5. With w = 1, C is therefore outside exactly one plane.
            pos[v][axis] = v == 2 ? 1.5f * sign : 0.0f;
            pos[v][(axis + 1) % 3] = others[v][0];
            pos[v][(axis + 2) % 3] = others[v][1];
        }
        DX_ClearCalls();
        DX_StartRecording();
        glBegin(GL_TRIANGLES);
        for (int v = 0; v < 3; ++v) {
            uint32_t c = colours[static_cast<size_t>(v)];
            glColor3ub(static_cast<GLubyte>(c >> 16), static_cast<GLubyte>(c >> 8), static_cast<GLubyte>(c));
            glVertex3fv(pos[v]);
        }
        glEnd();
        DX_StopRecording();
        std::vector<DXCall> draws = Draws();
        // Cutting off one corner leaves a four-sided polygon, which is drawn as two triangles in a
        // call each.
        ASSERT_EQ(draws.size(), 2u) << "plane " << plane;

        // The new vertex on edge I -> O: t = d(I) / (d(I) - d(O)), its axis coordinate exactly on the plane.
        auto expect = [&](int in, int out, const D3DTLVERTEX& got, const char* what) {
            // The signed distance to the plane, positive inside. A has 1 and C has 1 - 1.5 = -0.5,
            // so t = 1 / 1.5 = 2/3.
            auto d = [&](int v) { return sign > 0 ? 1.0f - pos[v][axis] : 1.0f + pos[v][axis]; };
            float t = d(in) / (d(in) - d(out));
            float p[3];
            for (int k = 0; k < 3; ++k) {
                p[k] = pos[in][k] + t * (pos[out][k] - pos[in][k]);
            }
            // Overwrites the interpolated value, so rounding in t cannot move the expected vertex
            // off the plane.
            p[axis] = sign;
            // The 80x60 window maps x from -1..1 to 0..80. For y the result is subtracted from 60,
            // since GL counts upwards and the screen downwards.
            EXPECT_NEAR(got.sx, p[0] * 40.0f + 40.0f, 1e-3) << what << " plane " << plane;
            EXPECT_NEAR(got.sy, 60.0f - (p[1] * 30.0f + 30.0f), 1e-3) << what << " plane " << plane;
            // The default depth range ends at 0.999 rather than 1, so z = -1 gives 0 and z = 1
            // gives 0.999.
            float zMax = 0.999f * 0.5f;
            EXPECT_NEAR(got.sz, p[2] * zMax + zMax, 1e-4) << what << " plane " << plane;
            uint32_t colour = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                float a = static_cast<float>((colours[static_cast<size_t>(in)] >> shift) & 255);
                float b = static_cast<float>((colours[static_cast<size_t>(out)] >> shift) & 255);
                // Each channel is truncated to a byte, not rounded, and compared exactly. The
                // clipper's interpolation must match this in its rounding as well as its formula.
                colour |= static_cast<uint32_t>(a + t * (b - a)) << shift;
            }
            EXPECT_EQ(got.color, colour) << what << " colour, plane " << plane;
        };
        // Output list [N(A->C), A, B, N(B->C)] drawn as (N_AC, A, B), (N_AC, B, N_BC), each reversed.
        ASSERT_EQ(draws[0].vertices.size(), 3u);
        ASSERT_EQ(draws[1].vertices.size(), 3u);
        expect(0, 2, draws[0].vertices[0], "N(A->C)");
        EXPECT_EQ(draws[0].vertices[1].color, colours[1]) << "second vertex is B, plane " << plane;
        EXPECT_EQ(draws[0].vertices[2].color, colours[0]) << "third vertex is A, plane " << plane;
        expect(0, 2, draws[1].vertices[0], "N(A->C) shared");
        expect(1, 2, draws[1].vertices[1], "N(B->C)");
        EXPECT_EQ(draws[1].vertices[2].color, colours[1]) << "plane " << plane;
    }
}

TEST_F(GlPipeline, ClippingDropsWhatItsVertexPoolCannotHold) {
    Open();
    // A zig-zag across x = w forty times needs far more than the 48 clip slots: the polygon is dropped
    // and no vertex of the batch is overwritten.
    constexpr int kN = 70;
    DX_ClearCalls();
    DX_StartRecording();
    glBegin(GL_POLYGON);
    for (int i = 0; i < kN; ++i) {
        // Even vertices are inside and odd ones beyond x = w, so each edge crosses the plane and
        // adds a vertex. y runs from -0.9 to 0.825, which keeps the other planes out of it.
        glVertex2f(i % 2 ? 1.5f : 0.5f, -0.9f + 0.025f * static_cast<float>(i));
    }
    glEnd();
    DX_StopRecording();
    EXPECT_TRUE(Draws().empty());
    for (int i = 0; i < kN; ++i) {
        // The clip coordinates of the batch must still be those sent in; new vertices written past
        // their pool would show up here.
        EXPECT_FLOAT_EQ(GLW_Ctx.batch.clip[i][0], i % 2 ? 1.5f : 0.5f) << "batch slot " << i;
    }
    // The same polygon wholly inside is drawn.
    DX_ClearCalls();
    DX_StartRecording();
    glBegin(GL_POLYGON);
    for (int i = 0; i < 6; ++i) {
        glVertex2f(0.5f * std::cos(static_cast<float>(i)), 0.5f * std::sin(static_cast<float>(i)));
    }
    glEnd();
    DX_StopRecording();
    // Six vertices fan into 6 - 2 = 4 triangles, one call each. This also shows that drawing still
    // works after a polygon was dropped.
    EXPECT_EQ(Draws().size(), 4u);
}

// Depth is near + (z + 1) / 2 * (far - near). 0.25..0.75 at z = 0 gives 0.25 + 0.5 * 0.5 = 0.5.
// Arguments outside 0..1 are clamped first, so -3..5 acts as 0..1, and a far value of 1 is held at
// 0.999. A reversed range is allowed: 1..0 takes z = 1 to 0.
TEST_F(GlPipeline, DepthRangeMapsClipZ) {
    Open();
    struct Case {
        double nearVal, farVal;
        float z, sz;
    };
    const Case cases[] = {
        {0, 1, 1.0f, 0.999f},      {0, 1, -1.0f, 0.0f},   {0.25, 0.75, 0.0f, 0.5f},
        {0.25, 0.75, 1.0f, 0.75f}, {-3, 5, 1.0f, 0.999f}, {1, 0, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        glDepthRange(c.nearVal, c.farVal);
        DX_ClearCalls();
        DX_StartRecording();
        glBegin(GL_POINTS);
        glVertex3f(0.0f, 0.0f, c.z);
        glEnd();
        DX_StopRecording();
        std::vector<DXCall> draws = Draws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_NEAR(draws[0].vertices[0].sz, c.sz, 1e-6)
            << "range " << c.nearVal << ".." << c.farVal << " z " << c.z;
    }
}

TEST_F(GlPipeline, VertexFogFollowsStartAndEndSetAfterEnabling) {
    Open();
    glEnable(GL_FOG);
    // The cases below read fog from the vertices, so they mean nothing if the device applied table
    // fog instead.
    ASSERT_EQ(GLW_Ctx.vertexFog, 1) << "the default device has vertex fog only";
    struct Case {
        float start, end, eyeZ;
        uint32_t fog;
    };
    // f = (end - |z|) / (end - start), as a byte: 0.5 -> 128, 0.25 -> 64; start = end: all or nothing.
    const Case cases[] = {
        {0, 10, -5, 128}, {2, 6, -5, 64}, {0, 100, -50, 128}, {4, 4, -3, 255}, {4, 4, -5, 0}};
    glMatrixMode(GL_PROJECTION);
    // An orthographic projection keeps w at 1, so the fog can only be right if it is computed from
    // the eye-space z. The 0..200 depth keeps each test point inside the volume.
    glOrtho(-1, 1, -1, 1, 0, 200);
    glMatrixMode(GL_MODELVIEW);
    for (const Case& c : cases) {
        // Fog is already enabled here, so each change must reach the factors used by the next
        // vertex; values computed once in glEnable would fail from the second case on.
        glFogf(GL_FOG_START, c.start);
        glFogf(GL_FOG_END, c.end);
        DX_ClearCalls();
        DX_StartRecording();
        glBegin(GL_POINTS);
        glVertex3f(0.0f, 0.0f, c.eyeZ);
        glEnd();
        DX_StopRecording();
        std::vector<DXCall> draws = Draws();
        ASSERT_EQ(draws.size(), 1u);
        // Direct3D takes the vertex fog factor from the alpha byte of the specular colour, where
        // 255 means no fog and 0 means fog only.
        EXPECT_EQ(draws[0].vertices[0].specular >> 24, c.fog)
            << "fog " << c.start << ".." << c.end << " at " << c.eyeZ;
    }
}

// ---- textures ----

const DDPIXELFORMAT& ImageFormat() {
    // Valid only while a texture with an uploaded image is bound; neither pointer is checked here.
    return GLW_Ctx.boundTex->image->desc.ddpfPixelFormat;
}

TEST_F(GlPipeline, InternalFormatsChooseTheNearestDeviceFormat) {
    Open();
    // The order matters: Case::format is an index into this list.
    const std::vector<DDPIXELFORMAT> offered =
        DX_DefaultConfig().textureFormats; // 565, 1555, 4444, 888, 8888
    struct Case {
        GLint internal;
        size_t format;
    };
    // Sized formats go to the closest layout: GL_RGBA4 to 4444, GL_RGB5_A1 to 1555. Alpha and
    // intensity have no format of their own and use one with alpha. GL_LUMINANCE6_ALPHA2 goes to
    // 1555, giving up alpha bits to keep luminance.
    const Case cases[] = {
        {GL_RGB, 3},
        {3, 3},
        {GL_RGB5, 0},
        {GL_R3_G3_B2, 0},
        {GL_LUMINANCE, 3},
        {GL_RGBA, 4},
        {GL_RGBA4, 2},
        {GL_RGB5_A1, 1},
        {GL_RGBA2, 2},
        {GL_ALPHA, 4},
        {GL_ALPHA4, 2},
        {GL_INTENSITY4, 2},
        {GL_LUMINANCE6_ALPHA2, 1},
        {GL_RGBA16, 4},
        {0x1234, 3},
    };
    std::array<uint8_t, 4 * 4 * 4> pixels{};
    GLuint name = 1;
    for (const Case& c : cases) {
        // A new name for each case, so no case can pass on the surface of the one before.
        glBindTexture(GL_TEXTURE_2D, name++);
        glTexImage2D(GL_TEXTURE_2D, 0, c.internal, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // The call fails and no format is compared, so the 3 in this row is only a filler.
        if (c.internal == 0x1234) {
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE)) << "not an internal format";
            continue;
        }
        ASSERT_NE(GLW_Ctx.boundTex->image, nullptr) << "internal format " << c.internal;
        const DDPIXELFORMAT& f = ImageFormat();
        const DDPIXELFORMAT& want = offered[c.format];
        // Bit count, red mask and alpha mask together tell the five offered formats apart; 565 and
        // 1555, for instance, differ in the red mask.
        EXPECT_TRUE(f.dwRGBBitCount == want.dwRGBBitCount && f.dwRBitMask == want.dwRBitMask &&
                    f.dwRGBAlphaBitMask == want.dwRGBAlphaBitMask)
            << "internal format 0x" << std::hex << c.internal << " chose masks " << f.dwRBitMask << "/"
            << f.dwRGBAlphaBitMask;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(GlTextureFormats, DeviceWithOnlyAlphaFormatsHasNoContext) {
    DXConfig config = DX_DefaultConfig();
    config.textureFormats = {DX_RgbFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000)};
    ASSERT_TRUE(DX_Configure(config));
    GLW_SetWindowServices(nullptr);
    // The device is stopped before the state is reset, while the state still refers to its
    // objects.
    GLW_StopDevice();
    GLW_ResetState();
    PIXELFORMATDESCRIPTOR p;
    std::memset(&p, 0, sizeof(p));
    p.nSize = sizeof(p);
    p.nVersion = 1;
    p.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    p.cColorBits = 16;
    p.cDepthBits = 16;
    HDC dc = reinterpret_cast<HDC>(0x2000);
    int n = ChoosePixelFormat(dc, &p);
    // Choosing a format succeeds, since texture formats are first examined when the context is
    // created. That is why the failure is expected only from wglCreateContext.
    ASSERT_GT(n, 0);
    ASSERT_TRUE(SetPixelFormat(dc, n, &p));
    EXPECT_EQ(wglCreateContext(dc), nullptr);
    GLW_StopDevice();
    GLW_Ctx.initialised = 0;
    EXPECT_EQ(DX_LiveObjects(), 0);
    // Puts the default device back, because the configuration is global and would outlive this
    // test.
    DX_Configure(DX_DefaultConfig());
}

TEST_F(GlPipeline, UploadSizesFollowTheDeviceLimits) {
    struct Case {
        int w, h;
        bool squareOnly;
        DWORD maxW, maxH;
        int sw, sh;
    };
    // Sides round up to powers of two (100x60 to 128x64), then a square-only device takes the
    // larger for both, then the limits apply: 512x16 becomes 256x256. A limit of 0 means none is
    // stated, so 3x1 becomes 4x1. An empty image stays 0x0.
    const Case cases[] = {
        {100, 60, false, 1024, 1024, 128, 64},
        {100, 60, true, 1024, 1024, 128, 128},
        {512, 512, false, 256, 256, 256, 256},
        {512, 16, true, 256, 1024, 256, 256},
        {3, 1, false, 0, 0, 4, 1},
        {0, 8, false, 1024, 1024, 0, 0},
    };
    for (const Case& c : cases) {
        DXConfig config = DX_DefaultConfig();
        D3DPRIMCAPS& caps = config.device.dpcTriCaps;
        caps.dwTextureCaps =
            c.squareOnly ? (caps.dwTextureCaps | D3DPTEXTURECAPS_SQUAREONLY) : caps.dwTextureCaps;
        config.device.dwMaxTextureWidth = c.maxW;
        config.device.dwMaxTextureHeight = c.maxH;
        Open(80, 60, 32, 16, config);
        // The 4 spare bytes keep data() from being null for the 0x8 image. A null pointer tells
        // glTexImage2D that no pixels are supplied, which is a different case.
        std::vector<uint8_t> pixels(static_cast<size_t>(c.w * c.h * 4) + 4);
        glBindTexture(GL_TEXTURE_2D, 7);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, c.w, c.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        GLint sw = -1, sh = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &sw);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &sh);
        EXPECT_EQ(sw, c.sw) << c.w << "x" << c.h;
        EXPECT_EQ(sh, c.sh) << c.w << "x" << c.h;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // Each case opens its own device, so the previous one must be closed by hand. GoogleTest
        // calls TearDown once more at the end, so it has to tolerate having nothing left to close.
        TearDown();
    }
}

TEST_F(GlPipeline, OddSizedImagesArePointSampledToTheSurface) {
    Open();
    constexpr int kW = 100, kH = 60;
    std::vector<uint8_t> pixels(kW * kH * 4);
    for (int i = 0; i < kW * kH; ++i) {
        // Red holds the source column and green the row, so a wrong texel shows where it was
        // fetched from.
        pixels[static_cast<size_t>(i) * 4 + 0] = static_cast<uint8_t>(i % kW);
        pixels[static_cast<size_t>(i) * 4 + 1] = static_cast<uint8_t>(i / kW);
        pixels[static_cast<size_t>(i) * 4 + 2] = static_cast<uint8_t>(i * 7);
        pixels[static_cast<size_t>(i) * 4 + 3] = static_cast<uint8_t>(255 - i % 251);
    }
    glBindTexture(GL_TEXTURE_2D, 3);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kW, kH, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    IDirectDrawSurface* s = GLW_Ctx.boundTex->image;
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->desc.dwWidth, 128u);
    ASSERT_EQ(s->desc.dwHeight, 64u);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            // The source texel is the destination scaled down and truncated, with no blending.
            // Column 127 reads 127 * 100 >> 7 = 99 and row 63 reads 63 * 60 >> 6 = 59, so the last
            // texel stays inside the image.
            const uint8_t* p = &pixels[static_cast<size_t>(((y * kH) >> 6) * kW + ((x * kW) >> 7)) * 4];
            uint32_t want = (static_cast<uint32_t>(p[3]) << 24) | (p[0] << 16) | (p[1] << 8) | p[2];
            uint32_t got = 0;
            // Rows are found through lPitch, because a surface's rows may be longer than width * 4
            // bytes.
            std::memcpy(&got, &s->memory[static_cast<size_t>(y) * s->desc.lPitch + x * 4], 4);
            ASSERT_EQ(got, want) << "texel " << x << "," << y;
        }
    }
}

TEST_F(GlPipeline, AlphaImageOnAFourBitAlphaDeviceIsWhiteWithItsAlpha) {
    DXConfig config = DX_DefaultConfig();
    config.textureFormats = {DX_RgbFormat(16, 0xF800, 0x07E0, 0x001F, 0),
                             DX_RgbFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000)};
    Open(80, 60, 32, 16, config);
    // Values on both sides of the rounding steps: 7 gives 0 and 8 gives 1, 23 gives 1 and 24 gives
    // 2.
    const std::array<uint8_t, 8> alpha = {0, 7, 8, 23, 24, 100, 247, 255};
    glBindTexture(GL_TEXTURE_2D, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, 8, 1, 0, GL_ALPHA, GL_UNSIGNED_BYTE, alpha.data());
    IDirectDrawSurface* s = GLW_Ctx.boundTex->image;
    ASSERT_NE(s, nullptr);
    for (size_t i = 0; i < alpha.size(); ++i) {
        // Rounded to four bits and saturated: 247 and 255 both become 15.
        uint32_t a4 = std::min<uint32_t>(15, (alpha[i] + 8u) >> 4);
        // The 16-bit texel is put together from its two bytes, low byte first. White is 0x0FFF
        // with the alpha in the top four bits.
        uint32_t got = s->memory[i * 2] | (s->memory[i * 2 + 1] << 8);
        EXPECT_EQ(got, 0x0FFFu | (a4 << 12)) << "texel " << i << " alpha " << int(alpha[i]);
    }
}

TEST_F(GlPipeline, TexImageArgumentErrors) {
    Open();
    uint8_t px[16] = {};
    struct Case {
        GLenum target;
        GLint level, internal, border;
        GLsizei w;
        GLenum format, type, error;
    };
    // Each row spoils one argument of a valid 2x2 RGB upload, so the error can be traced to it.
    // Mipmap levels above 0, borders, float data and BGR order are all refused.
    const Case cases[] = {
        {GL_TEXTURE_1D, 0, GL_RGB, 0, 2, GL_RGB, GL_UNSIGNED_BYTE, GL_INVALID_ENUM},
        {GL_TEXTURE_2D, 1, GL_RGB, 0, 2, GL_RGB, GL_UNSIGNED_BYTE, GL_INVALID_VALUE},
        {GL_TEXTURE_2D, 0, GL_RGB, 1, 2, GL_RGB, GL_UNSIGNED_BYTE, GL_INVALID_VALUE},
        {GL_TEXTURE_2D, 0, GL_RGB, 0, -2, GL_RGB, GL_UNSIGNED_BYTE, GL_INVALID_VALUE},
        {GL_TEXTURE_2D, 0, GL_RGB, 0, 2, GL_RGB, GL_FLOAT, GL_INVALID_ENUM},
        {GL_TEXTURE_2D, 0, GL_RGB, 0, 2, GL_BGR, GL_UNSIGNED_BYTE, GL_INVALID_ENUM},
    };
    for (const Case& c : cases) {
        glTexImage2D(c.target, c.level, c.internal, c.w, 2, c.border, c.format, c.type, px);
        EXPECT_EQ(glGetError(), c.error)
            << "level " << c.level << " border " << c.border << " type " << c.type;
    }
}

// ---- the cache ----

void DrawTexturedQuad(GLuint name) {
    // The texture stays bound after the draw; callers rely on that when they read
    // GLW_Ctx.boundTex.
    glBindTexture(GL_TEXTURE_2D, name);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-0.5f, -0.5f);
    glTexCoord2f(1, 0);
    glVertex2f(0.5f, -0.5f);
    glTexCoord2f(1, 1);
    glVertex2f(0.5f, 0.5f);
    glTexCoord2f(0, 1);
    glVertex2f(-0.5f, 0.5f);
    glEnd();
}

TEST_F(GlPipeline, LeastRecentlyUsedTexturesMakeRoomUnderASmallVideoBudget) {
    // Frame buffers (two 80x60x4 and a 16-bit z-buffer) plus room for two 64x64 32-bit textures.
    constexpr uint32_t kFrame = 80 * 60 * 4 * 2 + 80 * 60 * 2;
    constexpr uint32_t kTex = 64 * 64 * 4;
    DXConfig config = DX_DefaultConfig();
    // The spare kTex / 4 is 4096 bytes. Texture 3 needs 32 * 64 * 4 = 8192, so it cannot fit
    // beside the first two, but does once one of them is evicted.
    config.videoMemory = kFrame + 2 * kTex + kTex / 4;
    Open(80, 60, 32, 16, config);
    std::vector<uint8_t> pixels(64 * 64 * 4, 200);
    for (GLuint name : {1u, 2u}) {
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    glBindTexture(GL_TEXTURE_2D, 3); // a different size: nothing to take over, only eviction helps
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 32, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    GLboolean resident[3] = {};
    const GLuint names[3] = {1, 2, 3};
    // Asked before anything is drawn, so it shows what the uploads alone put into video memory.
    glAreTexturesResident(3, names, resident);
    EXPECT_TRUE(resident[0] && resident[1]) << "the first two uploads preload";
    EXPECT_FALSE(resident[2]) << "a preload never evicts";

    glEnable(GL_TEXTURE_2D);
    for (GLuint name : names) { // one texture a frame: 1, then 2, then 3
        DrawTexturedQuad(name);
        // Ending the frame after each texture gives the three different last-use frames, so that
        // by the third draw texture 1 is clearly the oldest.
        SwapBuffers(dc);
    }
    // The call returns GL_TRUE only if all the names are resident; the array is filled in for each
    // name when they are not.
    EXPECT_EQ(glAreTexturesResident(3, names, resident), GL_FALSE);
    EXPECT_FALSE(resident[0]) << "texture 1 was the least recently used";
    EXPECT_TRUE(resident[1]);
    EXPECT_TRUE(resident[2]);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlPipeline, ReplacingATextureInItsFrameDefersTheOldSurface) {
    Open();
    std::vector<uint8_t> pixels(8 * 8 * 4, 90);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 5);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    DrawTexturedQuad(5);
    // Taken right after the draw, because the video surface is certain to exist only once the
    // texture has been used.
    IDirectDrawSurface* old = GLW_Ctx.boundTex->video;
    ASSERT_NE(old, nullptr);
    int live = DX_LiveObjects();
    // The current frame already draws from the old surface, so releasing it here could spoil
    // pixels not yet shown. It is set aside until the swap.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(GLW_Ctx.boundTex->video, nullptr) << "the drawn surface left the object";
    EXPECT_EQ(DX_LiveObjects(), live) << "but it lives until the frame is shown";
    // Creates a second video surface for the new image, so old and new exist together until
    // SwapBuffers.
    DrawTexturedQuad(5);
    int withNew = DX_LiveObjects();
    SwapBuffers(dc);
    EXPECT_EQ(DX_LiveObjects(), withNew - 1) << "presentation released the deferred surface";
}

TEST_F(GlPipeline, LinesAreCutAtEachPlaneTheyCrossAndPointsOutsideAreSkipped) {
    Open();
    struct Case {
        float ax, ay, bx, by;
        bool drawn;
        float sx0, sx1; // screen x of the drawn ends
    };
    // Screen x is x * 40 + 40, so -0.5 lands on 20 and 0.5 on 60. A cut end lies on its plane, at
    // 0 or 80.
    const Case cases[] = {
        {-0.5f, 0.0f, 0.5f, 0.0f, true, 20.0f, 60.0f}, // inside
        {1.5f, 0.0f, 2.0f, 0.5f, false, 0, 0},         // both beyond x = w
        {-0.5f, 0.0f, 2.0f, 0.0f, true, 20.0f, 80.0f}, // cut once at x = w
        {-3.0f, 0.0f, 3.0f, 0.0f, true, 0.0f, 80.0f},  // cut at both x planes: two new ends
    };
    for (const Case& c : cases) {
        DX_ClearCalls();
        DX_StartRecording();
        glBegin(GL_LINES);
        glVertex2f(c.ax, c.ay);
        glVertex2f(c.bx, c.by);
        glEnd();
        // The same two ends are drawn again as points, which are kept or skipped whole and never
        // moved to a plane.
        glBegin(GL_POINTS);
        glVertex2f(c.ax, c.ay);
        glVertex2f(c.bx, c.by);
        glEnd();
        DX_StopRecording();
        std::vector<DXCall> draws = Draws();
        size_t lines = 0, points = 0;
        for (const DXCall& d : draws) {
            if (d.args[0] == D3DPT_LINELIST) {
                ++lines;
                ASSERT_EQ(d.vertices.size(), 2u);
                EXPECT_NEAR(d.vertices[0].sx, c.sx0, 1e-3) << "line from " << c.ax;
                EXPECT_NEAR(d.vertices[1].sx, c.sx1, 1e-3) << "line to " << c.bx;
            } else if (d.args[0] == D3DPT_POINTLIST) {
                ++points;
            }
        }
        EXPECT_EQ(lines, c.drawn ? 1u : 0u) << "line " << c.ax << ".." << c.bx;
        // Testing x alone is enough, as no case has a y outside the volume.
        size_t inside = (std::fabs(c.ax) <= 1 ? 1u : 0u) + (std::fabs(c.bx) <= 1 ? 1u : 0u);
        EXPECT_EQ(points, inside) << "points " << c.ax << ", " << c.bx;
    }
}

TEST_F(GlPipeline, ReleaseRingHoldsTheFrameOf128ReplacedTextures) {
    Open();
    std::vector<uint8_t> pixels(4 * 4 * 4, 77);
    glEnable(GL_TEXTURE_2D);
    // One more than the ring holds, all within a single frame, so the last round exercises the
    // overflow.
    for (GLuint name = 1; name <= 129; ++name) {
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        DrawTexturedQuad(name);
        IDirectDrawSurface* drawn = GLW_Ctx.boundTex->video;
        ASSERT_NE(drawn, nullptr);
        // The extra reference keeps the surface valid, whatever the replacement does with it,
        // until its count has been read.
        drawn->AddRef(); // watch it
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // Release returns the references left. 1 means the ring still holds the surface; 0 would
        // mean it was freed while its frame was unfinished.
        ULONG left = drawn->Release();
        // The ring keeps 128 waiting surfaces; the 129th pushes out the first.
        EXPECT_EQ(left, 1u) << "texture " << name << " lost its surface within the frame";
        // The two counters are subtracted without wrapping to the ring size, so the difference is
        // the number of waiting surfaces. It grows by one per texture and stays at 128 for the
        // 129th.
        EXPECT_EQ(GLW_Ctx.ringWrite - GLW_Ctx.ringRead, std::min<uint32_t>(name, 128)) << "texture " << name;
    }
    SwapBuffers(dc);
    EXPECT_EQ(GLW_Ctx.ringWrite, GLW_Ctx.ringRead) << "presentation empties the ring";
}

TEST_F(GlPipeline, CallsRecordTheirErrorsAndKeepTheirState) {
    DXConfig config = DX_DefaultConfig();
    // Takes one destination blend factor away from the device, so the commonest GL blend pair
    // cannot be carried out.
    config.device.dpcTriCaps.dwDestBlendCaps &= ~D3DPBLENDCAPS_INVSRCALPHA;
    Open(80, 60, 32, 16, config);
    struct Step {
        const char* what;
        void (*call)();
        GLenum error;
    };
    // The steps run in order on one context and their state adds up; the checks after the loop
    // read what is left. A new step that sets alpha, fog, blending or the texture environment can
    // change those results.
    const Step steps[] = {
        {"enable lighting", [] { glEnable(GL_LIGHTING); }, GL_INVALID_ENUM},
        {"disable lighting", [] { glDisable(GL_LIGHTING); }, GL_NO_ERROR},
        {"enable an unknown cap", [] { glEnable(0x1234); }, GL_INVALID_ENUM},
        {"blend without inverse source alpha", [] { glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); },
         GL_INVALID_ENUM},
        {"destination colour as source only", [] { glBlendFunc(GL_ONE, GL_DST_COLOR); }, GL_INVALID_ENUM},
        {"alpha function", [] { glAlphaFunc(GL_GREATER, 1.5f); }, GL_NO_ERROR},
        {"exponential fog", [] { glFogf(GL_FOG_MODE, GL_EXP); }, GL_INVALID_ENUM},
        {"negative fog start", [] { glFogf(GL_FOG_START, -1.0f); }, GL_INVALID_VALUE},
        {"fog density", [] { glFogf(GL_FOG_DENSITY, 1.0f); }, GL_INVALID_ENUM},
        {"cull both faces", [] { glCullFace(GL_FRONT_AND_BACK); }, GL_INVALID_ENUM},
        {"texture matrix", [] { glMatrixMode(GL_TEXTURE); }, GL_INVALID_ENUM},
        {"frustum with near 0", [] { glFrustum(-1, 1, -1, 1, 0, 10); }, GL_INVALID_VALUE},
        {"pop an empty stack", [] { glPopMatrix(); }, GL_STACK_UNDERFLOW},
        {"read the depth range",
         [] {
             GLfloat f[2];
             glGetFloatv(GL_DEPTH_RANGE, f);
         },
         GL_INVALID_OPERATION},
        {"vertex outside glBegin", [] { glVertex3f(0, 0, 0); }, GL_INVALID_OPERATION},
        {"primitive mode 10", [] { glBegin(10); }, GL_INVALID_ENUM},
        {"blend environment", [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND); },
         GL_INVALID_ENUM},
        {"mirror wrap", [] { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT); },
         GL_INVALID_VALUE},
        {"resident query of an unknown name",
         [] {
             GLuint n = 99;
             GLboolean r;
             glAreTexturesResident(1, &n, &r);
         },
         GL_INVALID_VALUE},
        {"clear colour inside glBegin",
         [] {
             glBegin(GL_POINTS);
             glClearColor(0, 0, 0, 0);
             // Closes the primitive before the loop reads the error, as glGetError fails inside
             // Begin/End.
             glEnd();
         },
         GL_INVALID_OPERATION},
    };
    for (const Step& s : steps) {
        s.call();
        EXPECT_EQ(glGetError(), s.error) << s.what;
        // Catches a refused glBegin that still opened a primitive, which would make the following
        // steps fail for the wrong reason.
        EXPECT_FALSE(GLW_InsideBeginEnd()) << s.what;
    }
    EXPECT_EQ(GLW_Ctx.alphaRef, 255) << "reference clamped to 1";
    EXPECT_EQ(GLW_Ctx.fogMode, static_cast<GLenum>(GL_LINEAR));
    EXPECT_EQ(GLW_Ctx.texEnvMode, static_cast<GLenum>(GL_MODULATE));
    EXPECT_EQ(GLW_Ctx.blendSrc, static_cast<GLenum>(GL_ONE)) << "a refused factor changes nothing";

    // Both factors of a pair the device lacks are stored, and the flush leaves blending off.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Discards the error of the refused pair so that it does not stay pending for the stack checks
    // below.
    glGetError();
    glEnable(GL_BLEND);
    glAlphaFunc(GL_GREATER, 0.5f);
    glEnable(GL_ALPHA_TEST);
    DX_ClearCalls();
    DX_StartRecording();
    // A draw is needed because render states reach the device when a primitive is flushed, not
    // when glEnable is called.
    glBegin(GL_POINTS);
    glVertex2f(0, 0);
    glEnd();
    DX_StopRecording();
    EXPECT_EQ(GLW_Ctx.blendDst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
    bool alphaRef = false;
    for (const DXCall& c : DX_Calls()) {
        // The device must not be told to blend with factors it lacks; the flush clears the GL flag
        // as well, which glIsEnabled shows above.
        EXPECT_NE(c.Text(), "SetRenderState(" + std::to_string(D3DRENDERSTATE_ALPHABLENDENABLE) + ",1)");
        alphaRef =
            alphaRef || c.Text() == "SetRenderState(" + std::to_string(D3DRENDERSTATE_ALPHAREF) + ",32512)";
    }
    EXPECT_TRUE(alphaRef) << "0.5 gives reference 127, 0x7F00 to the device";

    // Stacks: 31 pushes of the modelview, 32 of the projection.
    for (GLenum mode : {GL_MODELVIEW, GL_PROJECTION}) {
        glMatrixMode(mode);
        // The current matrix takes one place on a stack, so 31 pushes fill a modelview stack of
        // 32. The projection stack has room for one push more.
        int room = mode == GL_MODELVIEW ? 31 : 32;
        for (int i = 0; i < room; ++i) {
            glPushMatrix();
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "mode " << mode;
        glPushMatrix();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_STACK_OVERFLOW)) << "mode " << mode;
    }
    // The viewport: width 0 becomes 1, a height above the mode's becomes the mode's.
    glViewport(10, 20, 0, 5000);
    GLfloat vp[4];
    glGetFloatv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 1.0f);
    EXPECT_EQ(vp[3], 60.0f);

    // Colours and texture coordinates.
    glColor4f(0.5f, 1.0f, -0.2f, 2.0f);
    // Components are clamped to 0..1, rounded and packed as ARGB: 0.5 gives 128 (0x80), -0.2 gives
    // 0 and 2.0 gives 255. The alpha reference above is truncated instead, so there 0.5 gives 127.
    EXPECT_EQ(GLW_Ctx.color, 0xFF80FF00u);
    glTexCoord4f(1, 2, 3, 4);
    // Setting two coordinates leaves the third and fourth at the values from glTexCoord4f.
    glTexCoord2f(5, 6);
    EXPECT_EQ(GLW_Ctx.texCoord[2], 3.0f);
    EXPECT_EQ(GLW_Ctx.texCoord[3], 4.0f);
}

TEST_F(GlPipeline, DecalOnALuminanceTextureFailsAtTheDraw) {
    Open();
    uint8_t lum[4] = {10, 20, 30, 40};
    glBindTexture(GL_TEXTURE_2D, 2);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, 2, 2, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, lum);
    glEnable(GL_TEXTURE_2D);
    // OpenGL defines decal only for RGB and RGBA textures. The mode alone is legal and the texture
    // may still change before drawing, so the pair can be judged only at the draw.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "accepted at the call";
    DrawTexturedQuad(2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION)) << "refused at the draw";
}

} // namespace
