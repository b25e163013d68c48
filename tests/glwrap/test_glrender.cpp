// What the GL state draws, read back from the software device to the pixel: texture addressing and
// environments, stored formats, blending, the alpha and depth tests, fog on clipped edges, shading,
// lines across batches, lost screens and the video-texture cache. Expectations come from the colour
// rules, written out here.
#include "glfixture.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

uint32_t RenderRgb(uint32_t r, uint32_t g, uint32_t b) {
    return (r << 16) | (g << 8) | b;
}
// x * y / 255 rounded to nearest: the device's product of two bytes.
uint32_t RenderMul(uint32_t x, uint32_t y) {
    return static_cast<uint32_t>(std::lround(x * y / 255.0));
}
// One channel of a frame-buffer blend, rounded to nearest and saturated.
uint32_t BlendByte(uint32_t s, uint32_t fs, uint32_t d, uint32_t fd) {
    return std::min<uint32_t>(255, static_cast<uint32_t>(std::lround((s * fs + d * fd) / 255.0)));
}

class GlRender : public GlFrame {
  protected:
    // Pixel units: x 0..width, y 0..height from the bottom, eye z = -z.
    void PixelProjection() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, width, 0, height, 0, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void Background(uint8_t r, uint8_t g, uint8_t b) {
        glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // A quad from (x0, y0) to (x1, y1) with texture coordinates 0..s by 0..t.
    static void Quad(float x0, float y0, float x1, float y1, float s = 1, float t = 1, float z = 0) {
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex3f(x0, y0, z);
        glTexCoord2f(s, 0);
        glVertex3f(x1, y0, z);
        glTexCoord2f(s, t);
        glVertex3f(x1, y1, z);
        glTexCoord2f(0, t);
        glVertex3f(x0, y1, z);
        glEnd();
    }
    static void Texture(GLuint name, GLint internal, GLenum format, int w, int h, const uint8_t* pixels,
                        GLint wrapS = GL_REPEAT, GLint wrapT = GL_REPEAT) {
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
        glTexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
    }
    std::vector<uint32_t> Show() {
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        SwapBuffers(dc);
        return Frame();
    }
};

// ---- texture addressing ----

TEST_F(GlRender, EachWrapModeReachesTheDeviceWhateverWasDrawnBefore) {
    Open();
    PixelProjection();
    // 4 x 4 texels: red = 60 x column + 10, green = 60 x row + 10.
    std::array<uint8_t, 4 * 4 * 3> texels;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = &texels[static_cast<size_t>((y * 4 + x) * 3)];
            p[0] = static_cast<uint8_t>(60 * x + 10), p[1] = static_cast<uint8_t>(60 * y + 10), p[2] = 0;
        }
    }
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // The order matters: each pair is drawn after the one before it, as a frame draws textures in turn.
    const std::array<std::pair<GLint, GLint>, 6> modes = {{{GL_CLAMP, GL_CLAMP},
                                                           {GL_CLAMP, GL_REPEAT},
                                                           {GL_REPEAT, GL_REPEAT},
                                                           {GL_REPEAT, GL_CLAMP},
                                                           {GL_CLAMP, GL_CLAMP},
                                                           {GL_REPEAT, GL_CLAMP}}};
    GLuint name = 1;
    for (auto [s, t] : modes) {
        Texture(name, GL_RGB, GL_RGB, 4, 4, texels.data(), s, t);
        Background(0, 0, 255);
        // 64 x 48 pixels over texture coordinates 0..2: 8 pixels a texel, the second copy past 1.
        Quad(0, 0, 64, 48, 2, 2);
        std::vector<uint32_t> frame = Show();
        for (int y = 0; y < 48; y += 3) {
            for (int x = 0; x < 64; x += 3) {
                int u = x / 8, v = y / 6;
                int tu = s == GL_CLAMP ? std::min(u, 3) : u % 4;
                int tv = t == GL_CLAMP ? std::min(v, 3) : v % 4;
                ASSERT_EQ(At(frame, x, y), RenderRgb(60 * tu + 10, 60 * tv + 10, 0))
                    << "wrap " << s << "/" << t << " pixel " << x << "," << y;
            }
        }
        ++name;
    }
}

// ---- stored formats ----

TEST_F(GlRender, LuminanceImagesStoredWithAlphaAreOpaque) {
    Open();
    PixelProjection();
    struct Case {
        GLint internal;
        int size;          // image side; 3 is resampled to a 4 x 4 surface
        uint32_t maxValue; // the stored channel's largest value: 255 for 8 bits, 15 for 4
    };
    const Case cases[] = {{GL_RGBA, 4, 255},
                          {GL_LUMINANCE_ALPHA, 4, 255},
                          {GL_RGBA4, 4, 15},
                          {GL_RGBA4, 3, 15},
                          {GL_RGBA, 3, 255}};
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GLuint name = 1;
    for (const Case& k : cases) {
        std::vector<uint8_t> lum(static_cast<size_t>(k.size * k.size));
        for (size_t i = 0; i < lum.size(); ++i) {
            lum[i] = static_cast<uint8_t>(40 + 25 * i);
        }
        Texture(name++, k.internal, GL_LUMINANCE, k.size, k.size, lum.data());
        Background(0, 0, 0);
        glColor4ub(255, 255, 255, 255);
        Quad(0, 0, 64, 48); // 16 x 12 pixels a surface texel
        std::vector<uint32_t> frame = Show();
        for (int ty = 0; ty < 4; ++ty) {
            for (int tx = 0; tx < 4; ++tx) {
                // The surface texel's image pixel (point sampling when resampled), stored with the
                // channel's precision (4-bit channels rounded through the tables when the size is
                // kept, truncated when resampled) and read back to 8 bits.
                int sx = tx * k.size / 4, sy = ty * k.size / 4;
                uint32_t v = lum[static_cast<size_t>(sy * k.size + sx)];
                uint32_t stored = v;
                if (k.maxValue == 15) {
                    stored = k.size == 4 ? std::min<uint32_t>(15, (v + 8) >> 4) : v >> 4;
                }
                uint32_t shown = (stored * 255 + k.maxValue / 2) / k.maxValue;
                uint32_t got = At(frame, tx * 16 + 8, ty * 12 + 6);
                EXPECT_EQ(got, RenderRgb(shown, shown, shown))
                    << "internal " << k.internal << " size " << k.size << " texel " << tx << "," << ty;
            }
        }
    }
}

// A one-bit alpha is GL's conversion of the byte to the nearer of its two values: set from half of
// full scale (128 and up), not a quarter. The game's opaque sprites are stored so, and their smaller
// levels carry the averaged alpha of their edges.
TEST_F(GlRender, OneBitAlphaIsSetFromHalfOfFullScale) {
    Open();
    PixelProjection();
    const std::array<uint8_t, 16> alphas = {0,   1,   40,  63,  64,  90,  126, 127,
                                            128, 129, 160, 190, 191, 192, 254, 255};
    std::array<uint8_t, 4 * 16> pixels{};
    for (size_t i = 0; i < alphas.size(); ++i) {
        pixels[4 * i] = pixels[4 * i + 1] = pixels[4 * i + 2] = 255;
        pixels[4 * i + 3] = alphas[i];
    }
    Texture(1, GL_RGB5_A1, GL_RGBA, 4, 4, pixels.data());
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);
    Background(0, 0, 0);
    glColor4ub(255, 255, 255, 255);
    Quad(0, 0, 64, 48);
    std::vector<uint32_t> frame = Show();
    for (int ty = 0; ty < 4; ++ty) {
        for (int tx = 0; tx < 4; ++tx) {
            const uint8_t a = alphas[static_cast<size_t>(ty * 4 + tx)];
            EXPECT_EQ(At(frame, tx * 16 + 8, ty * 12 + 6), a >= 128 ? RenderRgb(255, 255, 255) : 0u)
                << "alpha " << int(a);
        }
    }
}

// ---- texture environments ----

TEST_F(GlRender, ModulateAndReplaceCombineAsTheirBaseFormatsSay) {
    Open();
    PixelProjection();
    const uint8_t rgba[4] = {200, 100, 40, 160};
    const uint8_t rgb[3] = {30, 220, 130};
    const uint8_t alpha[1] = {90};
    const uint32_t colour[4] = {180, 250, 60, 200}; // vertex alpha below 1
    const uint32_t back[3] = {20, 60, 240};
    struct Case {
        const char* what;
        GLint internal;
        GLenum format;
        const uint8_t* texel;
        GLint env;
    };
    const Case cases[] = {
        {"modulate RGBA", GL_RGBA, GL_RGBA, rgba, GL_MODULATE},
        {"modulate alpha", GL_ALPHA, GL_ALPHA, alpha, GL_MODULATE},
        {"modulate RGB", GL_RGB, GL_RGB, rgb, GL_MODULATE},
        {"replace RGB", GL_RGB, GL_RGB, rgb, GL_REPLACE},
        {"replace alpha", GL_ALPHA, GL_ALPHA, alpha, GL_REPLACE},
        {"replace RGBA", GL_RGBA, GL_RGBA, rgba, GL_REPLACE},
    };
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GLuint name = 1;
    for (const Case& k : cases) {
        Texture(name++, k.internal, k.format, 1, 1, k.texel);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, k.env);
        Background(static_cast<uint8_t>(back[0]), static_cast<uint8_t>(back[1]),
                   static_cast<uint8_t>(back[2]));
        glColor4ub(static_cast<GLubyte>(colour[0]), static_cast<GLubyte>(colour[1]),
                   static_cast<GLubyte>(colour[2]), static_cast<GLubyte>(colour[3]));
        Quad(8, 8, 40, 40);
        std::vector<uint32_t> frame = Show();
        // The texel as the 32-bit formats hold it: an alpha texture is white, a colour one opaque.
        uint32_t t[4];
        if (k.format == GL_ALPHA) {
            t[0] = t[1] = t[2] = 255, t[3] = k.texel[0];
        } else {
            t[0] = k.texel[0], t[1] = k.texel[1], t[2] = k.texel[2];
            t[3] = k.format == GL_RGBA ? k.texel[3] : 255;
        }
        // Modulate multiplies colour and alpha. Replace takes the texel, its colour and its alpha (an
        // RGB texel is opaque, as the device's decal makes it); an alpha texture keeps the vertex colour.
        uint32_t out[4];
        for (int ch = 0; ch < 4; ++ch) {
            bool replace = k.env == GL_REPLACE && !(k.format == GL_ALPHA && ch < 3);
            out[ch] = replace ? t[ch] : RenderMul(colour[ch], t[ch]);
        }
        uint32_t want[3];
        for (int ch = 0; ch < 3; ++ch) {
            want[ch] = BlendByte(out[ch], out[3], back[ch], 255 - out[3]);
        }
        EXPECT_EQ(At(frame, 20, 20), RenderRgb(want[0], want[1], want[2])) << k.what;
    }
}

// ---- frame-buffer blending ----

TEST_F(GlRender, EachBlendFactorOfTheGamesPairs) {
    const uint32_t src[4] = {200, 90, 30, 96}, dst[3] = {60, 180, 240};
    // The factors by their GL meanings, per channel, in 1/255; d is the destination channel.
    auto factor = [&](GLenum f, int ch, uint32_t d) -> uint32_t {
        switch (f) {
        case GL_ZERO:
            return 0;
        case GL_ONE:
            return 255;
        case GL_SRC_ALPHA:
            return src[3];
        case GL_ONE_MINUS_SRC_ALPHA:
            return 255 - src[3];
        case GL_ONE_MINUS_SRC_COLOR:
            return 255 - src[ch];
        case GL_DST_COLOR:
            return d;
        default:
            ADD_FAILURE() << "factor " << f;
            return 0;
        }
    };
    const std::array<std::pair<GLenum, GLenum>, 7> pairs = {{{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
                                                             {GL_DST_COLOR, GL_SRC_ALPHA},
                                                             {GL_ONE, GL_ONE},
                                                             {GL_ZERO, GL_ONE_MINUS_SRC_COLOR},
                                                             {GL_ONE, GL_ONE_MINUS_SRC_COLOR},
                                                             {GL_DST_COLOR, GL_ONE},
                                                             {GL_SRC_ALPHA, GL_ONE}}};
    for (int bits : {32, 16}) {
        Open(80, 60, bits);
        PixelProjection();
        glEnable(GL_BLEND);
        for (auto [sf, df] : pairs) {
            glBlendFunc(sf, df);
            Background(static_cast<uint8_t>(dst[0]), static_cast<uint8_t>(dst[1]),
                       static_cast<uint8_t>(dst[2]));
            glColor4ub(static_cast<GLubyte>(src[0]), static_cast<GLubyte>(src[1]),
                       static_cast<GLubyte>(src[2]), static_cast<GLubyte>(src[3]));
            Quad(4, 4, 36, 36);
            uint32_t got = At(Show(), 20, 20);
            for (int ch = 0; ch < 3; ++ch) {
                // A 16-bit target keeps the top 5 or 6 bits; it reads them back widened by repeating
                // their top bits, and the display scales them to 0 .. 255 rounded.
                uint32_t keep = bits == 32 ? 8 : (ch == 1 ? 6 : 5), top = (1u << keep) - 1;
                auto store = [&](uint32_t v) { return v >> (8 - keep); };
                uint32_t d = dst[ch];
                if (keep < 8) {
                    uint32_t s5 = store(d);
                    d = (s5 << (8 - keep)) | (s5 >> (2 * keep - 8));
                }
                uint32_t blended = BlendByte(src[ch], factor(sf, ch, d), d, factor(df, ch, d));
                uint32_t want = (store(blended) * 255 + top / 2) / top;
                EXPECT_EQ((got >> (16 - 8 * ch)) & 255, want)
                    << bits << "-bit blend " << sf << "," << df << " channel " << ch;
            }
        }
        TearDown();
    }
}

// ---- the alpha and depth tests ----

TEST_F(GlRender, AlphaTestFunctionsCompareWithTheTruncatedReference) {
    Open();
    PixelProjection();
    glEnable(GL_ALPHA_TEST);
    const float ref = 0.5f; // 127.5 truncated to 127
    const std::array<std::pair<GLenum, int>, 8> functions = {{{GL_NEVER, 0},
                                                              {GL_LESS, 1},
                                                              {GL_EQUAL, 2},
                                                              {GL_LEQUAL, 3},
                                                              {GL_GREATER, 4},
                                                              {GL_NOTEQUAL, 5},
                                                              {GL_GEQUAL, 6},
                                                              {GL_ALWAYS, 7}}};
    const uint32_t alphas[3] = {126, 127, 128};
    for (auto [func, passes] : functions) {
        glAlphaFunc(func, ref);
        Background(0, 0, 0);
        for (int i = 0; i < 3; ++i) {
            glColor4ub(255, 255, 255, static_cast<GLubyte>(alphas[i]));
            Quad(static_cast<float>(4 + 20 * i), 4, static_cast<float>(20 + 20 * i), 20);
        }
        std::vector<uint32_t> frame = Show();
        for (int i = 0; i < 3; ++i) {
            // passes: bit 0 less than, bit 1 equal, bit 2 greater than the reference.
            int relation = alphas[i] < 127 ? 0 : alphas[i] == 127 ? 1 : 2;
            bool drawn = (passes >> relation) & 1;
            EXPECT_EQ(At(frame, 12 + 20 * i, 12), drawn ? 0xFFFFFFu : 0u)
                << "function " << func << " alpha " << alphas[i];
        }
    }
}

TEST_F(GlRender, DepthMaskTakesEffectAtTheNextBatch) {
    Open();
    PixelProjection();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    for (bool writes : {false, true, false}) {
        Background(0, 0, 0);
        glDepthMask(writes ? GL_TRUE : GL_FALSE);
        glColor4ub(255, 0, 0, 255);
        Quad(4, 4, 40, 40, 1, 1, -10); // near
        glDepthMask(GL_TRUE);          // changed between the batches: the first must keep its mask
        glColor4ub(0, 255, 0, 255);
        Quad(20, 20, 60, 56, 1, 1, -50); // farther, drawn later, overlapping
        std::vector<uint32_t> frame = Show();
        EXPECT_EQ(At(frame, 30, 30), writes ? 0xFF0000u : 0x00FF00u) << "mask " << writes;
        EXPECT_EQ(At(frame, 10, 10), 0xFF0000u);
        EXPECT_EQ(At(frame, 50, 50), 0x00FF00u);
    }
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    DX_ClearCalls();
    DX_StartRecording();
    Quad(4, 4, 8, 8);
    DX_StopRecording();
    bool zWriteOff = false;
    for (const DXCall& c : DX_Calls()) {
        zWriteOff =
            zWriteOff || c.Text() == "SetRenderState(" + std::to_string(D3DRENDERSTATE_ZWRITEENABLE) + ",0)";
    }
    EXPECT_TRUE(zWriteOff) << "depth writes are switched off with the test as well";
}

// ---- fog ----

TEST_F(GlRender, FogOnClippedEdgesFollowsTheEyeDistance) {
    Open();
    PixelProjection();
    const float start = 10, end = 50;
    const uint32_t fogColour[3] = {0, 40, 255}, colour[3] = {250, 200, 20};
    glFogf(GL_FOG_START, start);
    glFogf(GL_FOG_END, end);
    const float fc[4] = {fogColour[0] / 255.0f, fogColour[1] / 255.0f, fogColour[2] / 255.0f, 1};
    glFogfv(GL_FOG_COLOR, fc);
    glEnable(GL_FOG);
    Background(0, 0, 0);
    glColor4ub(static_cast<GLubyte>(colour[0]), static_cast<GLubyte>(colour[1]),
               static_cast<GLubyte>(colour[2]), 255);
    // A strip from x = -40 to 120 (clipped at 0 and 80) receding from eye distance 10 to 50: fog grows
    // from none on the left to full on the right; the edges at 0 and 80 are made by clipping.
    const float x0 = -40, x1 = 120, z0 = 10, z1 = 50;
    glBegin(GL_QUADS);
    glVertex3f(x0, 10, -z0);
    glVertex3f(x1, 10, -z1);
    glVertex3f(x1, 50, -z1);
    glVertex3f(x0, 50, -z0);
    glEnd();
    std::vector<uint32_t> frame = Show();
    for (int x = 0; x < width; ++x) {
        // The fraction of fog-free colour at the pixel's centre, in 1/255.
        float distance = z0 + (z1 - z0) * (static_cast<float>(x) + 0.5f - x0) / (x1 - x0);
        double k = std::clamp((end - distance) / (end - start), 0.0f, 1.0f) * 255.0;
        uint32_t got = At(frame, x, 30);
        bool near = false;
        for (int dk = -1; dk <= 1 && !near; ++dk) {
            uint32_t kk = static_cast<uint32_t>(std::clamp(std::lround(k) + dk, 0L, 255L));
            uint32_t want[3];
            for (int ch = 0; ch < 3; ++ch) {
                want[ch] = RenderMul(colour[ch], kk) + RenderMul(fogColour[ch], 255 - kk);
            }
            near = got == RenderRgb(want[0], want[1], want[2]);
        }
        EXPECT_TRUE(near) << "pixel " << x << " shows " << std::hex << got << std::dec << " for fog " << k;
    }
}

// ---- shading ----

TEST_F(GlRender, FlatShadingGivesOneVertexColourAndSmoothInterpolates) {
    Open();
    PixelProjection();
    const uint32_t colours[3][3] = {{250, 10, 10}, {10, 250, 10}, {10, 10, 250}};
    const float xy[3][2] = {{4, 4}, {76, 8}, {30, 56}};
    for (GLenum model : {GL_FLAT, GL_SMOOTH}) {
        glShadeModel(model);
        Background(0, 0, 0);
        glBegin(GL_TRIANGLES);
        for (int i = 0; i < 3; ++i) {
            glColor4ub(static_cast<GLubyte>(colours[i][0]), static_cast<GLubyte>(colours[i][1]),
                       static_cast<GLubyte>(colours[i][2]), 255);
            glVertex2f(xy[i][0], xy[i][1]);
        }
        glEnd();
        std::vector<uint32_t> frame = Show();
        uint32_t first = 0;
        int inside = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Barycentric weights of the pixel centre.
                double px = x + 0.5, py = y + 0.5;
                double den = (xy[1][0] - xy[0][0]) * (xy[2][1] - xy[0][1]) -
                             (xy[1][1] - xy[0][1]) * (xy[2][0] - xy[0][0]);
                double l1 =
                    ((px - xy[0][0]) * (xy[2][1] - xy[0][1]) - (py - xy[0][1]) * (xy[2][0] - xy[0][0])) / den;
                double l2 =
                    ((xy[1][0] - xy[0][0]) * (py - xy[0][1]) - (xy[1][1] - xy[0][1]) * (px - xy[0][0])) / den;
                double l0 = 1 - l1 - l2;
                if (l0 < 1e-3 || l1 < 1e-3 || l2 < 1e-3) {
                    continue;
                }
                uint32_t got = At(frame, x, y);
                if (inside++ == 0) {
                    first = got;
                }
                if (model == GL_FLAT) {
                    ASSERT_EQ(got, first) << "flat pixel " << x << "," << y;
                    continue;
                }
                for (int ch = 0; ch < 3; ++ch) {
                    double want = l0 * colours[0][ch] + l1 * colours[1][ch] + l2 * colours[2][ch];
                    ASSERT_NEAR((got >> (16 - 8 * ch)) & 255, want, 1.0) << "smooth pixel " << x << "," << y;
                }
            }
        }
        EXPECT_GT(inside, 1000);
        if (model == GL_FLAT) {
            bool aVertexColour = false;
            for (const auto& c : colours) {
                aVertexColour = aVertexColour || first == RenderRgb(c[0], c[1], c[2]);
            }
            EXPECT_TRUE(aVertexColour) << std::hex << first;
        }
    }
}

// ---- lines ----

TEST_F(GlRender, LineStripsAndLoopsStayJoinedAcrossBatches) {
    Open(160, 60);
    PixelProjection();
    // A zig-zag strip of 100 vertices (a batch holds 72) between rows 5.5 and 15.5, 1.5 pixels apart:
    // every segment crosses row 10 at its own pixel, half way along.
    Background(0, 0, 0);
    glColor4ub(255, 255, 255, 255);
    auto stripX = [](int i) { return 2.1f + 1.5f * static_cast<float>(i); };
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < 100; ++i) {
        glVertex2f(stripX(i), i % 2 ? 15.5f : 5.5f);
    }
    glEnd();
    // A loop of 90 vertices along three sides of a rectangle, the top one a zig-zag; the closing line
    // (from the last vertex back to the first) is the fourth side.
    auto topX = [](int i) { return 70.5f - 2.0f * static_cast<float>(i); };
    auto topY = [](int i) { return i % 2 ? 44.5f : 50.5f; };
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < 30; ++i) { // bottom, left to right
        glVertex2f(10.3f + 2.0f * static_cast<float>(i), 20.5f);
    }
    for (int i = 0; i < 30; ++i) { // right side, upward
        glVertex2f(70.5f, 20.5f + static_cast<float>(i));
    }
    for (int i = 0; i < 30; ++i) { // top, right to left
        glVertex2f(topX(i), topY(i));
    }
    glEnd();
    std::vector<uint32_t> frame = Show();
    for (int i = 0; i + 1 < 100; ++i) {
        int x = static_cast<int>(std::floor(stripX(i) + 0.75f));
        EXPECT_EQ(At(frame, x, 10), 0xFFFFFFu) << "strip segment " << i << " at x " << x;
    }
    for (int x = 12; x <= 68; ++x) {
        EXPECT_EQ(At(frame, x, 20), 0xFFFFFFu) << "loop bottom pixel " << x;
    }
    for (int i = 0; i + 1 < 30; ++i) { // each top segment crosses row 47 half way along
        int x = static_cast<int>(std::floor(topX(i) - 1.0f));
        EXPECT_EQ(At(frame, x, 47), 0xFFFFFFu) << "loop top segment " << i << " at x " << x;
    }
    const float lastX = topX(29), lastY = topY(29);
    for (int y = 22; y < 44; ++y) {
        float t = (static_cast<float>(y) + 0.5f - lastY) / (20.5f - lastY);
        int x = static_cast<int>(std::floor(lastX + t * (10.3f - lastX)));
        EXPECT_EQ(At(frame, x, y), 0xFFFFFFu) << "closing line at row " << y;
    }
}

// ---- lost screens ----

TEST_F(GlRender, AFailedRestoreOfTheScreenDropsTheFrame) {
    Open();
    PixelProjection();
    auto draw = [&] {
        Background(0, 0, 0);
        glColor4ub(255, 255, 255, 255);
        Quad(10, 10, 50, 50);
        SwapBuffers(dc);
    };
    draw();
    ASSERT_EQ(At(Frame(), 30, 30), 0xFFFFFFu);
    // Another program has the screen (the mode unchanged), and restoring fails for another reason.
    DX_LoseSurfaces(false);
    DX_FailCall("Restore", 0, DDERR_GENERIC, 2);
    uint32_t shown = DX_PresentCount();
    DX_ClearCalls();
    DX_StartRecording();
    draw();
    DX_StopRecording();
    EXPECT_EQ(DX_PresentCount(), shown) << "nothing is presented";
    for (const DXCall& c : DX_Calls()) {
        EXPECT_NE(c.name, "DrawIndexedPrimitive") << "nothing is drawn to a lost screen";
        EXPECT_NE(c.name, "BeginScene");
        EXPECT_NE(c.name, "Flip");
    }
    EXPECT_EQ(GLW_Ctx.primary->IsLost(), DDERR_SURFACELOST);
    DX_ClearFailures();
    draw();
    EXPECT_EQ(DX_PresentCount(), shown + 1);
    EXPECT_EQ(At(Frame(), 30, 30), 0xFFFFFFu) << "restored and drawn again";
}

// ---- the video-texture cache ----

// Frame buffers of an 80 x 60 32-bit double-buffered mode with a 16-bit z-buffer.
constexpr uint32_t kFrameBytes = 80 * 60 * 4 * 2 + 80 * 60 * 2;

class GlCache : public GlRender {
  protected:
    void Upload(GLuint name, int w, int h) {
        std::vector<uint8_t> pixels(static_cast<size_t>(w * h * 4), static_cast<uint8_t>(name * 40));
        Texture(name, GL_RGBA, GL_RGBA, w, h, pixels.data());
    }
    void Draw(GLuint name) {
        glBindTexture(GL_TEXTURE_2D, name);
        Quad(0, 0, 8, 8);
    }
    bool Resident(GLuint name) {
        GLboolean r = GL_FALSE;
        glAreTexturesResident(1, &name, &r);
        return r == GL_TRUE;
    }
    IDirectDrawSurface* Video(GLuint name) {
        glBindTexture(GL_TEXTURE_2D, name);
        return GLW_Ctx.boundTex->video;
    }
};

TEST_F(GlCache, AnOldTextureOfTheSameSizeGivesItsSurface) {
    constexpr uint32_t kTex = 64 * 64 * 4;
    DXConfig config = DX_DefaultConfig();
    config.videoMemory = kFrameBytes + 2 * kTex + kTex / 2;
    Open(80, 60, 32, 16, config);
    PixelProjection();
    glEnable(GL_TEXTURE_2D);
    Upload(1, 64, 64); // preloaded
    Upload(2, 64, 64); // preloaded
    Upload(3, 64, 64); // no room: not preloaded
    ASSERT_TRUE(Resident(1) && Resident(2));
    ASSERT_FALSE(Resident(3));
    IDirectDrawSurface* first = Video(1);
    SwapBuffers(dc);
    Draw(2); // texture 2 is used in the frame before texture 3 needs room; 1 is older
    SwapBuffers(dc);
    int live = DX_LiveObjects();
    Draw(3);
    EXPECT_TRUE(Resident(3));
    EXPECT_FALSE(Resident(1)) << "the least recently used texture of the same size gave up its surface";
    EXPECT_TRUE(Resident(2));
    EXPECT_EQ(Video(3), first) << "taken over, not made anew";
    EXPECT_EQ(DX_LiveObjects(), live) << "no surface was created or released";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlCache, TakingOverLooksNoFartherThanHalfTheResidentBytes) {
    constexpr uint32_t kTex = 64 * 64 * 4;
    DXConfig config = DX_DefaultConfig();
    config.videoMemory = kFrameBytes + 2 * kTex + kTex / 2;
    Open(80, 60, 32, 16, config);
    PixelProjection();
    glEnable(GL_TEXTURE_2D);
    Upload(1, 32, 128); // the same bytes as a 64 x 64 texture, another size
    Upload(2, 64, 64);
    Upload(3, 64, 64); // no room
    ASSERT_TRUE(Resident(1) && Resident(2));
    ASSERT_FALSE(Resident(3));
    IDirectDrawSurface* second = Video(2);
    for (int i = 0; i < 3; ++i) {
        SwapBuffers(dc);
    }
    // Least recently used first: texture 1, then 2. Half the resident bytes is one texture, which
    // texture 1 (another size) uses up before the walk reaches texture 2: so 1 is evicted and texture 3
    // gets a surface of its own.
    Draw(3);
    EXPECT_TRUE(Resident(3));
    EXPECT_FALSE(Resident(1)) << "evicted";
    EXPECT_TRUE(Resident(2)) << "beyond the take-over budget";
    EXPECT_NE(Video(3), second);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlCache, EvictionStopsAfterATextureOfThePreviousFrame) {
    constexpr uint32_t kSmall = 32 * 32 * 4, kTex = 64 * 64 * 4, kBig = 64 * 128 * 4;
    DXConfig config = DX_DefaultConfig();
    // Room for the three textures plus a quarter of one: freeing the small one and one 64 x 64 one
    // makes room for the big one.
    config.videoMemory = kFrameBytes + kSmall + 2 * kTex + (kBig - kSmall - kTex);
    Open(80, 60, 32, 16, config);
    PixelProjection();
    glEnable(GL_TEXTURE_2D);
    Upload(1, 32, 32);
    Upload(2, 64, 64);
    Upload(3, 64, 64);
    Upload(4, 64, 128); // no room
    ASSERT_TRUE(Resident(1) && Resident(2) && Resident(3));
    ASSERT_FALSE(Resident(4));
    SwapBuffers(dc);
    SwapBuffers(dc);
    Draw(2);
    Draw(3); // 2 and 3 used in this frame; 1 is old
    SwapBuffers(dc);
    // Texture 4 needs 32 KB: the walk frees 1 (4 KB, old), then 2 (16 KB, used in the previous frame)
    // and stops there although 20 KB is less than needed; that is room enough to create texture 4.
    Draw(4);
    EXPECT_TRUE(Resident(4));
    EXPECT_FALSE(Resident(1));
    EXPECT_FALSE(Resident(2));
    EXPECT_TRUE(Resident(3)) << "the walk stopped after the first texture of the previous frame";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
