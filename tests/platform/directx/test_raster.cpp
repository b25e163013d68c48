// The software rasterizer on small targets, against values computed here.
#include "platform/directx/raster.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A 32-bit target with a 16-bit z-buffer, cleared to black and far.
struct Canvas {
    int w, h;
    // The target below holds raw pointers into these two vectors, so they must keep their size,
    // and a Canvas must not be copied: the copy's target would still point into the original.
    std::vector<uint32_t> px;
    std::vector<uint16_t> z;
    RasterTarget t;
    // The vectors are filled before the target takes their addresses. Pitches are in bytes: 4 per
    // colour pixel and 2 per depth value.
    Canvas(int width, int height)
        : w(width), h(height), px(width * height, 0xFF000000u), z(width * height, 0xFFFF) {
        t.pixels = reinterpret_cast<uint8_t*>(px.data());
        t.pitch = w * 4;
        t.width = w;
        t.height = h;
        t.bits = 32;
        t.z = reinterpret_cast<uint8_t*>(z.data());
        t.zPitch = w * 2;
        t.zBits = 16;
    }
    // Drops the top byte, so an untouched pixel reads as 0 and the tests can take any other value
    // as drawn.
    uint32_t At(int x, int y) const { return px[y * w + x] & 0xFFFFFF; }
    // The shift picks the channel: 16 for red, 8 for green, 0 for blue.
    int Channel(int x, int y, int shift) const { return static_cast<int>((At(x, y) >> shift) & 255); }
};

// The parameters run in the order the tests vary them, not in the order of the structure: rhw
// comes before z. With the default rhw of 1 on all vertices the texture mapping is plain linear,
// and the default specular alpha of 255 means no fog.
D3DTLVERTEX V(float x, float y, D3DCOLOR c = 0xFFFFFFFF, float u = 0, float v = 0, float rhw = 1,
              float z = 0.5f, D3DCOLOR spec = 0xFF000000) {
    return D3DTLVERTEX{x, y, z, rhw, c, spec, u, v};
}

// The weights of the three vertices at a point. They add up to 1, and all are positive inside the
// triangle.
struct Bary {
    double l0, l1, l2;
};

// Barycentric coordinates of a point in a screen triangle.
Bary BaryAt(const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& c, double x, double y) {
    // Twice the signed area. Its sign cancels in the divisions, so either winding gives the same
    // weights, but the triangle must not be degenerate. For (0,0), (4,0), (0,4) and the point
    // (1,1) it is 16, and the weights are 0.5, 0.25 and 0.25.
    double den = (b.sx - a.sx) * (c.sy - a.sy) - (b.sy - a.sy) * (c.sx - a.sx);
    double l1 = ((x - a.sx) * (c.sy - a.sy) - (y - a.sy) * (c.sx - a.sx)) / den;
    double l2 = ((b.sx - a.sx) * (y - a.sy) - (b.sy - a.sy) * (x - a.sx)) / den;
    return Bary{1 - l1 - l2, l1, l2};
}

// Leaves out points on an edge or within rounding of one, where the fill rule decides whether the
// pixel is drawn.
bool Inside(const Bary& b) {
    return b.l0 > 1e-9 && b.l1 > 1e-9 && b.l2 > 1e-9;
}

TEST(Raster, GouraudTriangleInterpolatesColours) {
    Canvas cv(24, 24);
    RasterState s;
    // Each vertex carries one pure colour, so every channel is 255 times the weight of its own
    // vertex. The coordinates are fractional to show that the colours are taken at the pixel
    // centre and not at its corner.
    D3DTLVERTEX a = V(1.3f, 2.1f, 0xFFFF0000), b = V(22.7f, 4.6f, 0xFF00FF00), c = V(6.2f, 21.9f, 0xFF0000FF);
    Raster_Triangle(cv.t, s, a, b, c);
    int checked = 0;
    for (int y = 0; y < cv.h; ++y) {
        for (int x = 0; x < cv.w; ++x) {
            // A pixel is sampled at its centre, half a pixel in from its corner.
            Bary l = BaryAt(a, b, c, x + 0.5, y + 0.5);
            if (!Inside(l)) {
                continue;
            }
            ++checked;
            EXPECT_NEAR(cv.Channel(x, y, 16), 255 * l.l0, 1.0) << "red at " << x << "," << y;
            EXPECT_NEAR(cv.Channel(x, y, 8), 255 * l.l1, 1.0) << "green at " << x << "," << y;
            EXPECT_NEAR(cv.Channel(x, y, 0), 255 * l.l2, 1.0) << "blue at " << x << "," << y;
        }
    }
    // The triangle covers about 206 pixels, so this catches a loop that skipped nearly everything.
    EXPECT_GT(checked, 150);
}

TEST(Raster, FlatShadingTakesTheFirstVertexColour) {
    Canvas cv(8, 8);
    RasterState s;
    s.shade = D3DSHADE_FLAT;
    // The three colours differ, so a colour taken from another vertex or mixed from several would
    // show. Pixel (5,1) is close to the second vertex and still has to carry the first one's
    // colour.
    Raster_Triangle(cv.t, s, V(0, 0, 0xFF123456), V(8, 0, 0xFFFFFFFF), V(0, 8, 0xFF000000));
    EXPECT_EQ(cv.At(1, 1), 0x123456u);
    EXPECT_EQ(cv.At(5, 1), 0x123456u);
}

// A 16 x 16 texture whose texel (x, y) is red x * 16, green y * 16.
std::vector<uint32_t> CoordTexture() {
    std::vector<uint32_t> t(256);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The largest coordinate, 15, gives 240, so each still fits in a byte and can be read
            // back exactly from the drawn pixel.
            t[y * 16 + x] = 0xFF000000u | (x * 16u << 16) | (y * 16u << 8);
        }
    }
    return t;
}

TEST(Raster, PerspectiveTexturedQuadMatchesTheExactProjection) {
    Canvas cv(32, 32);
    std::vector<uint32_t> texels = CoordTexture();
    RasterTexture tex{texels.data(), 16, 16, false};
    RasterState s;
    // The state holds the address of the texture, so the texture has to outlive the draw calls.
    s.texture = &tex;
    s.textureBlend = D3DTBLEND_DECAL;
    // A quad receding to the top: the top edge is four times as far as the bottom edge.
    D3DTLVERTEX q[4] = {V(0.0f, 31.7f, 0, 0, 1, 1.0f), V(31.9f, 31.7f, 0, 1, 1, 1.0f),
                        V(24.1f, 0.3f, 0, 1, 0, 0.25f), V(8.2f, 0.3f, 0, 0, 0, 0.25f)};
    // Both triangles share the diagonal from vertex 0 to vertex 2 and run the same way round.
    const int tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (auto& t : tris) {
        Raster_Triangle(cv.t, s, q[t[0]], q[t[1]], q[t[2]]);
    }
    int checked = 0, affineDiffers = 0;
    for (int y = 0; y < cv.h; ++y) {
        for (int x = 0; x < cv.w; ++x) {
            for (auto& t : tris) {
                const D3DTLVERTEX &a = q[t[0]], &b = q[t[1]], &c = q[t[2]];
                Bary l = BaryAt(a, b, c, x + 0.5, y + 0.5);
                if (!Inside(l)) {
                    continue;
                }
                // On the screen rhw and the coordinates multiplied by rhw change linearly, but the
                // coordinates themselves do not, so the division comes last. Halfway between the
                // bottom edge (rhw 1, v 1) and the top edge (rhw 0.25, v 0), rhw is 0.625 and v is
                // 0.5 / 0.625 = 0.8. That is texel 12, where plain interpolation would give texel
                // 8.
                double w = l.l0 * a.rhw + l.l1 * b.rhw + l.l2 * c.rhw;
                double u = (l.l0 * a.tu * a.rhw + l.l1 * b.tu * b.rhw + l.l2 * c.tu * c.rhw) / w * 16;
                double v = (l.l0 * a.tv * a.rhw + l.l1 * b.tv * b.rhw + l.l2 * c.tv * c.rhw) / w * 16;
                // The same coordinate without the perspective correction, to count the pixels
                // where the two would pick different texels.
                double ua = (l.l0 * a.tu + l.l1 * b.tu + l.l2 * c.tu) * 16;
                affineDiffers += std::floor(ua) != std::floor(u);
                // This close to a texel boundary, rounding may put the rasterizer on either side,
                // so the pixel is not compared.
                bool nearBoundary =
                    std::fabs(u - std::round(u)) < 1e-3 || std::fabs(v - std::round(v)) < 1e-3;
                if (nearBoundary) {
                    continue;
                }
                ++checked;
                EXPECT_EQ(cv.Channel(x, y, 16), static_cast<int>(std::floor(u)) * 16)
                    << "texel u at " << x << "," << y;
                EXPECT_EQ(cv.Channel(x, y, 8), static_cast<int>(std::floor(v)) * 16)
                    << "texel v at " << x << "," << y;
            }
        }
    }
    // The quad covers about 750 pixels, so most of them have to survive the filters above.
    EXPECT_GT(checked, 500);
    EXPECT_GT(affineDiffers, 50) << "the quad must be one where perspective matters";
}

// Triangles of a jittered grid (both windings, vertices on pixel centres too) tile the target exactly.
TEST(Raster, SharedEdgesDrawEveryPixelExactlyOnce) {
    Canvas cv(16, 16);
    RasterState s;
    s.cull = D3DCULL_NONE;
    // Additive blending turns the picture into a counter. Every triangle adds 0x010101, so a gap
    // between triangles stays 0 and a pixel drawn twice reads 0x020202.
    s.blend = true;
    s.srcBlend = D3DBLEND_ONE;
    s.dstBlend = D3DBLEND_ONE;
    // Four cells of four pixels span the 16-pixel target.
    constexpr int N = 4;
    std::array<std::array<D3DTLVERTEX, N + 1>, N + 1> g;
    const float jitter[5] = {0.0f, 0.5f, -0.5f, 0.25f, 0.125f};
    for (int j = 0; j <= N; ++j) {
        for (int i = 0; i <= N; ++i) {
            float x = i * 4.0f, y = j * 4.0f;
            // Only inner vertices move. The outline stays on the border of the target, so every
            // pixel has to be covered. Vertex i = 3, j = 1 takes offsets 0 and 2 and lands on (12,
            // 3.5).
            if (i > 0 && i < N && j > 0 && j < N) {
                x += jitter[(i + 2 * j) % 5];
                y += jitter[(2 * i + j) % 5];
            }
            g[j][i] = V(x, y, 0xFF010101);
        }
    }
    // A vertex exactly on a pixel centre and a horizontal and a vertical edge through centres.
    g[2][2] = V(8.5f, 8.5f, 0xFF010101);
    // Together with the vertex above, this gives a horizontal edge along y = 4.5 and a vertical
    // one along x = 8.5. Pixel centres lie exactly on both, so the two cells sharing each edge
    // must agree on who draws them.
    g[1][1] = V(4.5f, 4.5f, 0xFF010101);
    g[1][2] = V(8.5f, 4.5f, 0xFF010101);
    for (int j = 0; j < N; ++j) {
        for (int i = 0; i < N; ++i) {
            const D3DTLVERTEX &p00 = g[j][i], &p10 = g[j][i + 1], &p01 = g[j + 1][i], &p11 = g[j + 1][i + 1];
            // Neighbouring cells are split along different diagonals, so shared edges slope both
            // ways. In the odd cells the two triangles also have opposite windings, so ownership
            // of an edge must not depend on the vertex order.
            if ((i + j) % 2) {
                Raster_Triangle(cv.t, s, p00, p10, p11);
                Raster_Triangle(cv.t, s, p00, p01, p11); // opposite winding
            } else {
                Raster_Triangle(cv.t, s, p00, p10, p01);
                Raster_Triangle(cv.t, s, p10, p11, p01);
            }
        }
    }
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            EXPECT_EQ(cv.At(x, y), 0x010101u)
                << "pixel " << x << "," << y << " drawn a wrong number of times";
        }
    }
}

TEST(Raster, TopLeftRuleOnAnAxisAlignedSquare) {
    // The square [2,6) x [2,6) as two triangles: its left and top pixel centres lie inside, the edges at 6
    // pass through no centre; a square from 2.5 to 6.5 puts centres on all four edges.
    Canvas cv(10, 10);
    RasterState s;
    // Centres at 2.5 lie on the left and top edges and are drawn; centres at 6.5 lie on the right
    // and bottom edges and are not. That leaves pixels 2 to 5 in each direction. The diagonal
    // passes through centres as well, and those pixels must not be left out by both triangles.
    D3DTLVERTEX a = V(2.5f, 2.5f), b = V(6.5f, 2.5f), c = V(6.5f, 6.5f), d = V(2.5f, 6.5f);
    Raster_Triangle(cv.t, s, a, b, c);
    Raster_Triangle(cv.t, s, a, c, d);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            bool expected = x >= 2 && x < 6 && y >= 2 && y < 6;
            EXPECT_EQ(cv.At(x, y) != 0, expected) << "pixel " << x << "," << y;
        }
    }
}

TEST(Raster, DepthTestOrder) {
    // The first triangle is red and the second green, so the expected colour tells which one is
    // visible; 0 means neither.
    struct Case {
        D3DCMPFUNC func;
        bool write;
        float first, second;
        uint32_t expected;
    } cases[] = {
        {D3DCMP_LESSEQUAL, true, 0.8f, 0.2f, 0x00FF00}, // near after far: near wins
        {D3DCMP_LESSEQUAL, true, 0.2f, 0.8f, 0xFF0000}, // far after near: hidden
        {D3DCMP_LESSEQUAL, true, 0.5f, 0.5f, 0x00FF00}, // equal depth passes LESSEQUAL
        {D3DCMP_LESS, true, 0.5f, 0.5f, 0xFF0000},      // but not LESS
        {D3DCMP_GREATER, true, 0.2f, 0.8f, 0x00FF00},
        {D3DCMP_LESSEQUAL, false, 0.2f, 0.8f, 0x00FF00}, // no depth written: later always passes
        {D3DCMP_ALWAYS, true, 0.2f, 0.8f, 0x00FF00},
        {D3DCMP_NEVER, true, 0.2f, 0.8f, 0x000000},
    };
    for (const Case& k : cases) {
        Canvas cv(4, 4);
        RasterState s;
        s.zEnable = true;
        s.zFunc = k.func;
        s.zWrite = k.write;
        // A single triangle on a fresh canvas is enough here, since it must fail whatever depth is
        // stored.
        if (k.func == D3DCMP_NEVER) {
            Raster_Triangle(cv.t, s, V(0, 0, 0xFFFF0000, 0, 0, 1, k.first),
                            V(4, 0, 0xFFFF0000, 0, 0, 1, k.first), V(0, 4, 0xFFFF0000, 0, 0, 1, k.first));
        } else {
            // The first triangle goes in with ALWAYS and depth writing on, whatever the case
            // tests, so that its depth is known to be in the buffer. The function under test
            // applies to the second triangle alone.
            RasterState first;
            first.zEnable = true;
            first.zFunc = D3DCMP_ALWAYS;
            first.zWrite = true;
            Raster_Triangle(cv.t, first, V(0, 0, 0xFFFF0000, 0, 0, 1, k.first),
                            V(4, 0, 0xFFFF0000, 0, 0, 1, k.first), V(0, 4, 0xFFFF0000, 0, 0, 1, k.first));
            // The first triangle has written its depth, so for this case the buffer is set back to
            // far by hand.
            if (!k.write) {
                std::fill(cv.z.begin(), cv.z.end(), 0xFFFF);
            }
            Raster_Triangle(cv.t, s, V(0, 0, 0xFF00FF00, 0, 0, 1, k.second),
                            V(4, 0, 0xFF00FF00, 0, 0, 1, k.second), V(0, 4, 0xFF00FF00, 0, 0, 1, k.second));
        }
        // The centre of pixel (1,1) is (1.5,1.5), and 1.5 + 1.5 is less than 4, so it lies inside
        // the triangle with legs of 4. The tests below sample the same pixel.
        EXPECT_EQ(cv.At(1, 1), k.expected)
            << "zfunc " << k.func << " write " << k.write << " z " << k.first << " then " << k.second;
    }
}

TEST(Raster, BlendFactorPairsOfTheGame) {
    struct Case {
        D3DBLEND src, dst;
    } cases[] = {
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
        {D3DBLEND_DESTCOLOR, D3DBLEND_SRCALPHA},
        {D3DBLEND_ONE, D3DBLEND_ONE},
        {D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR},
        {D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR},
        {D3DBLEND_DESTCOLOR, D3DBLEND_ONE},
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE},
    };
    // Red, green and blue of the incoming colour and of the one already in the target. The same
    // numbers are packed by hand into the fill value and the vertex colour below, so they have to
    // be changed together.
    const double src[3] = {200, 100, 30}, dst[3] = {60, 180, 240}, alpha = 96;
    // The factors as fractions, written out from the factors' meanings.
    auto factor = [&](D3DBLEND f, int ch) -> double {
        switch (f) {
        case D3DBLEND_ZERO:
            return 0;
        case D3DBLEND_ONE:
            return 1;
        case D3DBLEND_SRCALPHA:
            return alpha / 255;
        case D3DBLEND_INVSRCALPHA:
            return 1 - alpha / 255;
        case D3DBLEND_INVSRCCOLOR:
            return 1 - src[ch] / 255;
        case D3DBLEND_DESTCOLOR:
            return dst[ch] / 255;
        // A factor not handled above gives a negative weight, so it does not pass quietly as zero.
        default:
            return -1;
        }
    };
    for (const Case& k : cases) {
        Canvas cv(4, 4);
        std::fill(cv.px.begin(), cv.px.end(), 0xFF3CB4F0u); // dst colour
        RasterState s;
        s.blend = true;
        s.srcBlend = k.src;
        s.dstBlend = k.dst;
        D3DCOLOR c = (96u << 24) | (200u << 16) | (100u << 8) | 30u;
        Raster_Triangle(cv.t, s, V(0, 0, c), V(4, 0, c), V(0, 4, c));
        for (int ch = 0; ch < 3; ++ch) {
            // With SRCALPHA and INVSRCALPHA, red is 200 * 96/255 + 60 * 159/255, about 112.7. The
            // limit matters for ONE and ONE, where green would reach 280 and has to stop at 255.
            double expected = std::min(255.0, src[ch] * factor(k.src, ch) + dst[ch] * factor(k.dst, ch));
            EXPECT_NEAR(cv.Channel(1, 1, 16 - 8 * ch), expected, 1.0)
                << "blend " << k.src << "," << k.dst << " channel " << ch;
        }
    }
}

TEST(Raster, AlphaTestGreaterThanPointFifteen) {
    // The subset passes 0.15 as trunc(0.15 * 255) = 38, shifted left by 8.
    struct Case {
        uint32_t alpha;
        bool drawn;
    } cases[] = {{0, false}, {38, false}, {39, true}, {255, true}};
    for (const Case& k : cases) {
        Canvas cv(4, 4);
        RasterState s;
        s.alphaTest = true;
        s.alphaFunc = D3DCMP_GREATER;
        // The reference carries eight fraction bits, so 38 is stored as 9728. The comparison is
        // strict: alpha 38 fails and 39 passes.
        s.alphaRef = 38u << 8;
        // Depth is switched on to show that a pixel rejected by the alpha test leaves the z-buffer
        // alone as well.
        s.zEnable = true;
        D3DCOLOR c = (k.alpha << 24) | 0xFFFFFF;
        Raster_Triangle(cv.t, s, V(0, 0, c), V(4, 0, c), V(0, 4, c));
        EXPECT_EQ(cv.At(1, 1) != 0, k.drawn) << "alpha " << k.alpha;
        // The index is row 1, column 1, the same pixel whose colour was just checked.
        EXPECT_EQ(cv.z[1 * 4 + 1] != 0xFFFF, k.drawn) << "depth written for alpha " << k.alpha;
    }
}

TEST(Raster, VertexFogFromSpecularAlpha) {
    const uint32_t colour[3] = {240, 20, 100}, fog[3] = {10, 200, 60};
    for (uint32_t f : {255u, 128u, 0u}) {
        Canvas cv(4, 4);
        RasterState s;
        s.fog = true;
        s.fogColor = (fog[0] << 16) | (fog[1] << 8) | fog[2];
        D3DCOLOR c = 0xFF000000u | (colour[0] << 16) | (colour[1] << 8) | colour[2];
        // The fog factor travels in the specular alpha: 255 keeps the vertex colour and 0 gives
        // the fog colour. At 128 red is 240 * 128/255 + 10 * 127/255, about 125.5.
        D3DCOLOR spec = f << 24;
        Raster_Triangle(cv.t, s, V(0, 0, c, 0, 0, 1, 0.5f, spec), V(4, 0, c, 0, 0, 1, 0.5f, spec),
                        V(0, 4, c, 0, 0, 1, 0.5f, spec));
        for (int ch = 0; ch < 3; ++ch) {
            double k = f / 255.0;
            EXPECT_NEAR(cv.Channel(1, 1, 16 - 8 * ch), colour[ch] * k + fog[ch] * (1 - k), 1.0)
                << "fog " << f << " channel " << ch;
        }
    }
}

TEST(Raster, TextureBlendModes) {
    const uint32_t texel = 0x80C86432;   // alpha 128, rgb 200, 100, 50
    const D3DCOLOR diffuse = 0x40FF8000; // alpha 64, rgb 255, 128, 0
    // Red of the diffuse colour is full and blue is zero, so modulation keeps the texel's red and
    // removes its blue. The add case sums to 455 in red and must stop at 255, while green reaches
    // 228 without a limit.
    struct Case {
        D3DTEXTUREBLEND mode;
        double r, g, b; // expected, from the modes' definitions
    } cases[] = {
        {D3DTBLEND_DECAL, 200, 100, 50},
        {D3DTBLEND_MODULATE, 200, 100 * 128 / 255.0, 0},
        {D3DTBLEND_MODULATEALPHA, 200, 100 * 128 / 255.0, 0},
        {D3DTBLEND_DECALALPHA, 255 * 127 / 255.0 + 200 * 128 / 255.0, 128 * 127 / 255.0 + 100 * 128 / 255.0,
         50 * 128 / 255.0},
        {D3DTBLEND_ADD, 255, 228, 50},
    };
    for (const Case& k : cases) {
        Canvas cv(4, 4);
        // With a single texel, the texture coordinates do not matter.
        RasterTexture tex{&texel, 1, 1, true};
        RasterState s;
        s.texture = &tex;
        s.textureBlend = k.mode;
        Raster_Triangle(cv.t, s, V(0, 0, diffuse), V(4, 0, diffuse), V(0, 4, diffuse));
        EXPECT_NEAR(cv.Channel(1, 1, 16), k.r, 1.0) << "mode " << k.mode;
        EXPECT_NEAR(cv.Channel(1, 1, 8), k.g, 1.0) << "mode " << k.mode;
        EXPECT_NEAR(cv.Channel(1, 1, 0), k.b, 1.0) << "mode " << k.mode;
    }
}

TEST(Raster, FiltersAndAddressing) {
    // Texels black and white side by side; a one-pixel triangle fan samples one chosen u.
    const uint32_t texels[2] = {0xFF000000, 0xFFFFFFFF};
    RasterTexture tex{texels, 2, 1, false};
    // The texel centres lie at u 0.25 and 0.75. Linear filtering at 0.375 works out as 0.375 * 2 -
    // 0.5 = 0.25, a quarter of the way to white, or 63.75. At u 0 the sample falls halfway between
    // texel 0 and its left neighbour: wrapping makes that the white texel and gives 127.5,
    // clamping repeats the black one and gives 0.
    struct Case {
        D3DTEXTUREFILTER filter;
        D3DTEXTUREADDRESS address;
        float u;
        double expected;
    } cases[] = {
        {D3DFILTER_NEAREST, D3DTADDRESS_WRAP, 0.25f, 0},
        {D3DFILTER_NEAREST, D3DTADDRESS_WRAP, 0.75f, 255},
        {D3DFILTER_NEAREST, D3DTADDRESS_WRAP, 1.25f, 0},
        {D3DFILTER_NEAREST, D3DTADDRESS_CLAMP, 1.25f, 255},
        {D3DFILTER_LINEAR, D3DTADDRESS_CLAMP, 0.5f, 127.5},
        {D3DFILTER_LINEAR, D3DTADDRESS_CLAMP, 0.375f, 63.75},
        {D3DFILTER_LINEAR, D3DTADDRESS_WRAP, 0.0f, 127.5},
        {D3DFILTER_LINEAR, D3DTADDRESS_CLAMP, 0.0f, 0},
    };
    for (const Case& k : cases) {
        Canvas cv(4, 4);
        RasterState s;
        s.texture = &tex;
        s.textureBlend = D3DTBLEND_DECAL;
        // Both filters are set alike, so the result does not depend on whether the sample counts
        // as enlarged or reduced.
        s.minFilter = s.magFilter = k.filter;
        s.addressU = s.addressV = k.address;
        // All three vertices carry the same coordinates, so every pixel of the triangle samples
        // the chosen point.
        Raster_Triangle(cv.t, s, V(0, 0, 0, k.u, 0.5f), V(4, 0, 0, k.u, 0.5f), V(0, 4, 0, k.u, 0.5f));
        EXPECT_NEAR(cv.Channel(1, 1, 16), k.expected, 1.0)
            << "filter " << k.filter << " address " << k.address << " u " << k.u;
    }
}

TEST(Raster, CullingByScreenOrientation) {
    // (0,0), (4,0), (0,4) runs clockwise on a screen whose y grows downward.
    struct Case {
        D3DCULL cull;
        bool clockwiseDrawn, counterDrawn;
    } cases[] = {{D3DCULL_NONE, true, true}, {D3DCULL_CW, false, true}, {D3DCULL_CCW, true, false}};
    for (const Case& k : cases) {
        // Each winding gets a canvas of its own, so one triangle cannot cover for the other.
        Canvas cw(4, 4), ccw(4, 4);
        RasterState s;
        s.cull = k.cull;
        Raster_Triangle(cw.t, s, V(0, 0), V(4, 0), V(0, 4));
        // Swapping the last two vertices reverses the winding and keeps the same area.
        Raster_Triangle(ccw.t, s, V(0, 0), V(0, 4), V(4, 0));
        EXPECT_EQ(cw.At(1, 1) != 0, k.clockwiseDrawn) << "cull " << k.cull;
        EXPECT_EQ(ccw.At(1, 1) != 0, k.counterDrawn) << "cull " << k.cull;
    }
}

TEST(Raster, ScissorsToTheTargetAndDropsBadVertices) {
    Canvas cv(8, 8);
    RasterState s;
    // Far beyond every side: only the target is written (the sanitizer build checks the bounds).
    Raster_Triangle(cv.t, s, V(-5000.0f, -3000.0f), V(9000.0f, 4.0f), V(3.0f, 7000.0f));
    int drawn = 0;
    for (uint32_t p : cv.px) {
        drawn += (p & 0xFFFFFF) != 0;
    }
    // The triangle encloses the whole target, so cutting it to size must still fill all 8 x 8
    // pixels.
    EXPECT_EQ(drawn, 64);

    // Each primitive below has one bad vertex and would otherwise touch the canvas. They share it,
    // so a single stray pixel from any of them fails the test.
    Canvas bad(8, 8);
    const float nan = std::nanf(""), inf = INFINITY;
    Raster_Triangle(bad.t, s, V(nan, 0), V(8, 0), V(0, 8));
    Raster_Triangle(bad.t, s, V(0, 0), V(inf, 0), V(0, 8));
    // The bad value here is rhw, not a position: a vertex with good coordinates still has to be
    // dropped.
    Raster_Triangle(bad.t, s, V(0, 0), V(8, 0), V(0, 8, 0xFFFFFFFF, 0, 0, nan));
    Raster_Triangle(bad.t, s, V(0, 0), V(3.0e7f, 0), V(0, 8)); // beyond the fixed-point range
    Raster_Line(bad.t, s, V(nan, 1), V(7, 1));
    Raster_Point(bad.t, s, V(inf, 1));
    for (uint32_t p : bad.px) {
        ASSERT_EQ(p & 0xFFFFFF, 0u) << "a primitive with a bad vertex drew";
    }
}

TEST(Raster, LinesAndPoints) {
    Canvas cv(8, 8);
    RasterState s;
    Raster_Line(cv.t, s, V(0.5f, 2.5f), V(6.5f, 2.5f)); // pixels 0..5 of row 2; the end pixel stays
    Raster_Line(cv.t, s, V(7.5f, 0.5f), V(7.5f, 3.5f)); // pixels 0..2 of column 7
    // A point colours the pixel that contains it, so (3.7, 6.2) is pixel (3,6).
    Raster_Point(cv.t, s, V(3.7f, 6.2f));
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Every pixel is compared, so a stray one beside the lines or the point fails as well
            // as a missing one.
            bool expected = (y == 2 && x <= 5) || (x == 7 && y <= 2) || (x == 3 && y == 6);
            EXPECT_EQ(cv.At(x, y) != 0, expected) << "pixel " << x << "," << y;
        }
    }
}

TEST(Raster, SixteenBitTargetStoresFiveSixFive) {
    std::vector<uint16_t> px(16, 0);
    RasterTarget t;
    t.pixels = reinterpret_cast<uint8_t*>(px.data());
    // Four pixels of two bytes each make a row.
    t.pitch = 8;
    t.width = t.height = 4;
    t.bits = 16;
    Raster_Clear(t, 0, 0, 4, 4, true, 0xFFFF8010, false);
    // Element 5 is row 1, column 1. The low bits of each channel are cut off: red 0xFF becomes 31,
    // green 0x80 becomes 32 and blue 0x10 becomes 2, which pack to 0xFC02.
    EXPECT_EQ(px[5], (31 << 11) | (0x80 >> 2 << 5) | (0x10 >> 3));
}

} // namespace
