// The ways of filling triangles (the general per-pixel pipeline, four-pixel and eight-pixel spans)
// against the rules: coverage by the top-left rule, products and blends rounded exactly for every pair
// of bytes; and against each other on random triangles and states.
#include "platform/directx/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

const RasterPath kPaths[] = {RasterPath::General, RasterPath::Narrow, RasterPath::Wide};

const char* Name(RasterPath p) {
    return p == RasterPath::General ? "general" : p == RasterPath::Narrow ? "narrow spans" : "wide spans";
}

// A 32-bit target with a 16-bit z-buffer.
struct PathCanvas {
    int w, h;
    std::vector<uint32_t> px;
    std::vector<uint16_t> z;
    RasterTarget t;
    PathCanvas(int width, int height, uint32_t fill = 0xFF000000u)
        : w(width), h(height), px(static_cast<size_t>(width * height), fill),
          z(static_cast<size_t>(width * height), 0xFFFF) {
        t.pixels = reinterpret_cast<uint8_t*>(px.data());
        t.pitch = w * 4;
        t.width = w;
        t.height = h;
        t.bits = 32;
        t.z = reinterpret_cast<uint8_t*>(z.data());
        t.zPitch = w * 2;
        t.zBits = 16;
    }
    uint32_t At(int x, int y) const { return px[static_cast<size_t>(y * w + x)] & 0xFFFFFF; }
};

void Draw(const RasterTarget& t, const RasterState& s, RasterPath path, const D3DTLVERTEX& a,
          const D3DTLVERTEX& b, const D3DTLVERTEX& c) {
    RasterPipeline p;
    Raster_Prepare(p, t, s, path);
    Raster_DrawTriangle(p, a, b, c);
}

D3DTLVERTEX PathV(float x, float y, D3DCOLOR c = 0xFFFFFFFF, float u = 0, float v = 0) {
    return D3DTLVERTEX{x, y, 0.5f, 1.0f, c, 0xFF000000, u, v};
}

// ---- coverage ----

// Whether the centre of pixel (px, py) belongs to the triangle, from the rule: vertices snapped to
// 1/256 pixel (halves away from zero); a centre inside belongs, and one exactly on an edge only when
// that edge is a top edge (horizontal, the triangle below it) or a left edge (the triangle to its
// right).
bool Covers(const D3DTLVERTEX (&v)[3], int px, int py) {
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        X[i] = std::llround(static_cast<double>(v[i].sx) * 256);
        Y[i] = std::llround(static_cast<double>(v[i].sy) * 256);
    }
    const int64_t cx = px * 256 + 128, cy = py * 256 + 128;
    auto edge = [&](int i, int64_t x, int64_t y) {
        int j = (i + 1) % 3;
        return (X[j] - X[i]) * (y - Y[i]) - (Y[j] - Y[i]) * (x - X[i]);
    };
    int64_t area = edge(0, X[2], Y[2]);
    if (area == 0) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        int k = (i + 2) % 3; // the vertex off this edge
        int64_t e = edge(i, cx, cy), inside = edge(i, X[k], Y[k]);
        if (e != 0) {
            if ((e > 0) != (inside > 0)) {
                return false;
            }
            continue;
        }
        int j = (i + 1) % 3;
        bool top = Y[i] == Y[j] && Y[k] > Y[i];
        // Moving right from the edge goes inside: the edge value changes by -(dy) per step right.
        bool left = Y[i] != Y[j] && ((-(Y[j] - Y[i]) > 0) == (inside > 0));
        if (!top && !left) {
            return false;
        }
    }
    return true;
}

TEST(RasterPaths, CoverageFollowsTheTopLeftRuleExactly) {
    std::mt19937 rng(7);
    auto coord = [&](float lo, float hi) {
        float f = lo + (hi - lo) * static_cast<float>(rng() % 100000) / 100000.0f;
        switch (rng() % 4) {
        case 0:
            return std::floor(f) + 0.5f; // on a pixel centre
        case 1:
            return std::floor(f); // on a pixel corner
        default:
            return f;
        }
    };
    constexpr int W = 37, H = 29;
    int covered = 0;
    for (int n = 0; n < 300; ++n) {
        D3DTLVERTEX v[3];
        float spread = n % 5 == 0 ? 400.0f : (n % 5 == 1 ? 3.0f : 40.0f);
        float cx = coord(0, W), cy = coord(0, H);
        for (auto& p : v) {
            p = PathV(cx + coord(-spread, spread), cy + coord(-spread, spread));
        }
        if (n % 7 == 0) {
            v[1].sy = v[0].sy; // a horizontal edge
        }
        if (n % 11 == 0) {
            v[2].sx = v[1].sx; // a vertical edge
        }
        for (RasterPath path : kPaths) {
            PathCanvas cv(W, H);
            RasterState s;
            Draw(cv.t, s, path, v[0], v[1], v[2]);
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x) {
                    bool want = Covers(v, x, y);
                    covered += want && path == RasterPath::General;
                    ASSERT_EQ(cv.At(x, y) != 0, want)
                        << Name(path) << " triangle " << n << " pixel " << x << "," << y;
                }
            }
        }
    }
    EXPECT_GT(covered, 20000);
}

// ---- exact arithmetic ----

// A 256 x 256 picture whose texel (x, y) is given, drawn one texel to a pixel over a 256 x 256 target
// whose pixel (x, y) is given: every pair of bytes meets once.
struct Sweep {
    PathCanvas cv{256, 256};
    std::vector<uint32_t> texels = std::vector<uint32_t>(256 * 256);
    RasterTexture tex{texels.data(), 256, 256, true};

    template <typename Texel, typename Pixel> Sweep(Texel texel, Pixel pixel) {
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                texels[static_cast<size_t>(y * 256 + x)] = texel(x, y);
                cv.px[static_cast<size_t>(y * 256 + x)] = 0xFF000000u | pixel(x, y);
            }
        }
    }
    // The whole target, texture coordinates on texel centres; the colour runs from 0 in row 0 to 255
    // in row 255 (a Gouraud ramp whose row centres fall on whole values).
    void Fill(RasterState s, RasterPath path, bool ramp = false) {
        s.texture = &tex;
        auto vtx = [&](float x, float y, float u, float v) {
            D3DTLVERTEX p = PathV(x, y, 0xFFFFFFFF, u, v);
            if (ramp) {
                uint32_t c = static_cast<uint32_t>(std::lround((y - 0.5f) * 255.0f / 255.0f));
                p.color = 0xFF000000u | (c << 16) | (c << 8) | c;
            }
            return p;
        };
        // Rows from centre 0.5 to centre 255.5 with the ramp exact at both; u, v map pixel centres to
        // texel centres.
        D3DTLVERTEX a = vtx(0, 0.5f, 0, 0.5f / 256), b = vtx(256, 0.5f, 1, 0.5f / 256);
        D3DTLVERTEX c = vtx(256, 255.5f, 1, 255.5f / 256), d = vtx(0, 255.5f, 0, 255.5f / 256);
        Draw(cv.t, s, path, a, b, c);
        Draw(cv.t, s, path, a, c, d);
        // The last row (centre 255.5) lies on the bottom edge, which is not drawn: draw it on its own.
        D3DTLVERTEX e = vtx(0, 255.5f, 0, 255.5f / 256), f = vtx(256, 255.5f, 1, 255.5f / 256);
        D3DTLVERTEX g = vtx(256, 256.0f, 1, 256.0f / 256), h = vtx(0, 256.0f, 0, 256.0f / 256);
        if (ramp) {
            g.color = h.color = e.color;
        }
        Draw(cv.t, s, path, e, f, g);
        Draw(cv.t, s, path, e, g, h);
    }
};

uint32_t Round255(uint32_t numerator) {
    return std::min<uint32_t>(255, static_cast<uint32_t>(std::lround(numerator / 255.0)));
}

TEST(RasterPaths, BlendsRoundExactlyForEveryPairOfBytes) {
    for (RasterPath path : kPaths) {
        // Source red = x, alpha = y; destination red = y, green = x, blue = 255 - x.
        Sweep sw([](int x, int y) { return static_cast<uint32_t>(y << 24 | x << 16 | (255 - y) << 8 | x); },
                 [](int x, int y) { return static_cast<uint32_t>(y << 16 | x << 8 | (255 - x)); });
        RasterState s;
        s.textureBlend = D3DTBLEND_COPY;
        s.blend = true;
        s.srcBlend = D3DBLEND_SRCALPHA;
        s.dstBlend = D3DBLEND_INVSRCALPHA;
        sw.Fill(s, path);
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                uint32_t sr = x, sg = 255 - y, sb = x, a = y, dr = y, dg = x, db = 255 - x;
                uint32_t want = Round255(sr * a + dr * (255 - a)) << 16 |
                                Round255(sg * a + dg * (255 - a)) << 8 | Round255(sb * a + db * (255 - a));
                ASSERT_EQ(sw.cv.At(x, y), want) << Name(path) << " alpha blend at " << x << "," << y;
            }
        }
        // The product of source and destination colour, and the saturating sum of both.
        for (auto [src, dst] :
             {std::pair{D3DBLEND_DESTCOLOR, D3DBLEND_ZERO}, {D3DBLEND_DESTCOLOR, D3DBLEND_ONE}}) {
            Sweep p([](int x, int) { return static_cast<uint32_t>(0xFF000000u | x << 16 | x << 8 | x); },
                    [](int, int y) { return static_cast<uint32_t>(y << 16 | y << 8 | y); });
            s.srcBlend = src;
            s.dstBlend = dst;
            p.Fill(s, path);
            for (int y = 0; y < 256; ++y) {
                for (int x = 0; x < 256; ++x) {
                    uint32_t v = Round255(static_cast<uint32_t>(x * y + (dst == D3DBLEND_ONE ? y * 255 : 0)));
                    ASSERT_EQ(p.cv.At(x, y), v << 16 | v << 8 | v)
                        << Name(path) << " blend " << src << "," << dst << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(RasterPaths, ModulateAndFogRoundExactlyForEveryPairOfBytes) {
    for (RasterPath path : kPaths) {
        // The colour ramp (row y) times the texel (column x).
        Sweep sw([](int x, int) { return static_cast<uint32_t>(x << 24 | x << 16 | x << 8 | x); },
                 [](int, int) { return 0u; });
        RasterState s;
        s.textureBlend = D3DTBLEND_MODULATEALPHA;
        sw.Fill(s, path, true);
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                uint32_t m = static_cast<uint32_t>(std::lround(x * y / 255.0));
                ASSERT_EQ(sw.cv.At(x, y), m << 16 | m << 8 | m)
                    << Name(path) << " modulate at " << x << "," << y;
            }
        }
        // Fog: the fog byte k of every row over every texel colour x: x * k + fog * (255 - k), each
        // product rounded.
        for (int k = 0; k < 256; k += 17) {
            Sweep f([](int x, int) { return static_cast<uint32_t>(0xFF000000u | x << 16 | x << 8 | x); },
                    [](int, int) { return 0u; });
            RasterState fs;
            fs.textureBlend = D3DTBLEND_DECAL;
            fs.fog = true;
            fs.fogColor = 0x00C85A14; // 200, 90, 20
            fs.texture = &f.tex;
            // Row 0 is covered up to x = 223 and takes texel (x, 0) at every pixel.
            D3DTLVERTEX a = PathV(0, 0, 0, 0, 0.5f / 256), b = PathV(256, 0, 0, 1, 0.5f / 256),
                        c = PathV(0, 4, 0, 0, 0.5f / 256);
            for (D3DTLVERTEX* p : {&a, &b, &c}) {
                p->specular = static_cast<D3DCOLOR>(k) << 24;
            }
            Draw(f.cv.t, fs, path, a, b, c);
            const uint32_t fog[3] = {200, 90, 20};
            for (int x = 0; x < 220; ++x) {
                uint32_t want = 0;
                for (int ch = 0; ch < 3; ++ch) {
                    uint32_t v = static_cast<uint32_t>(std::lround(x * k / 255.0)) +
                                 static_cast<uint32_t>(std::lround(fog[ch] * (255 - k) / 255.0));
                    want = want << 8 | v;
                }
                ASSERT_EQ(f.cv.At(x, 0), want) << Name(path) << " fog " << k << " at " << x;
            }
        }
    }
}

// ---- the paths agree ----

TEST(RasterPaths, SpansDrawWhatTheGeneralPipelineDraws) {
    std::mt19937 rng(11);
    auto R = [&](uint32_t n) { return static_cast<int>(rng() % n); };
    auto F = [&](float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(rng() % 65536) / 65536.0f;
    };
    constexpr int W = 61, H = 47;
    int64_t pixels = 0, differing = 0;
    for (int n = 0; n < 1000; ++n) {
        int bits = R(2) ? 16 : 32;
        int tw = 1 << R(7), th = 1 << R(7);
        std::vector<uint32_t> texels(static_cast<size_t>(tw * th));
        for (auto& t : texels) {
            t = rng();
        }
        RasterTexture tex{texels.data(), tw, th, R(2) == 0};
        RasterState s;
        s.texture = R(4) ? &tex : nullptr;
        s.shade = R(2) ? D3DSHADE_FLAT : D3DSHADE_GOURAUD;
        s.textureBlend = static_cast<D3DTEXTUREBLEND>(1 + R(6));
        s.minFilter = static_cast<D3DTEXTUREFILTER>(1 + R(2));
        s.magFilter = static_cast<D3DTEXTUREFILTER>(1 + R(2));
        s.addressU = R(2) ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP;
        s.addressV = R(2) ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP;
        s.alphaTest = R(2);
        s.alphaFunc = static_cast<D3DCMPFUNC>(1 + R(8));
        s.alphaRef = R(4) ? static_cast<DWORD>(R(256)) << 8 : rng();
        s.blend = R(2);
        s.srcBlend = static_cast<D3DBLEND>(1 + R(11));
        s.dstBlend = static_cast<D3DBLEND>(1 + R(11));
        s.zEnable = R(2);
        s.zFunc = static_cast<D3DCMPFUNC>(1 + R(8));
        s.zWrite = R(2);
        s.fog = R(2);
        s.fogColor = rng();
        s.perspective = R(4) != 0;
        D3DTLVERTEX v[3];
        D3DCOLOR shared = static_cast<D3DCOLOR>(rng());
        bool sameColour = R(3) == 0;
        for (auto& p : v) {
            D3DCOLOR colour = sameColour ? shared : static_cast<D3DCOLOR>(rng());
            D3DCOLOR specular = R(2) ? 0xFF000000u : static_cast<D3DCOLOR>(rng());
            p = D3DTLVERTEX{F(-20, W + 20), F(-20, H + 20), F(-0.1f, 1.1f), F(0.05f, 2),
                            colour,         specular,       F(-3, 3),       F(-3, 3)};
        }
        if (n % 50 == 0) {
            v[0].tu = 1e7f; // beyond the spans' fixed-point range
        }
        std::vector<uint8_t> startPx(static_cast<size_t>(W * H * bits / 8));
        std::vector<uint16_t> startZ(static_cast<size_t>(W * H));
        for (auto& b : startPx) {
            b = static_cast<uint8_t>(rng());
        }
        for (auto& z : startZ) {
            z = static_cast<uint16_t>(rng());
        }
        std::vector<uint8_t> out[3];
        std::vector<uint16_t> outZ[3];
        for (int k = 0; k < 3; ++k) {
            out[k] = startPx;
            outZ[k] = startZ;
            RasterTarget t;
            t.pixels = out[k].data();
            t.pitch = W * bits / 8;
            t.width = W;
            t.height = H;
            t.bits = bits;
            t.z = reinterpret_cast<uint8_t*>(outZ[k].data());
            t.zPitch = W * 2;
            Draw(t, s, kPaths[k], v[0], v[1], v[2]);
        }
        ASSERT_EQ(out[1], out[2]) << "four and eight pixels at a time differ, triangle " << n;
        ASSERT_EQ(outZ[1], outZ[2]) << "triangle " << n;
        // Against the general pipeline: the same pixels (coverage is exact, tested above), the same
        // texels and depths (both interpolate them in double); colours, which the spans interpolate in
        // float, may round apart where a value falls within a float's precision of a half.
        // Coordinates of ten million texels keep no fraction in float: those triangles only show that
        // the spans stay inside the texture.
        size_t bytes = static_cast<size_t>(bits / 8);
        for (size_t i = 0; n % 50 != 0 && i < static_cast<size_t>(W * H); ++i) {
            ++pixels;
            differing += std::memcmp(&out[0][i * bytes], &out[1][i * bytes], bytes) != 0;
        }
    }
    EXPECT_LE(differing, pixels / 1000000) << differing << " of " << pixels << " pixels differ";
}

TEST(RasterPaths, ClearsFillTheRectangleOnly) {
    for (int bits : {16, 32}) {
        std::vector<uint8_t> px(static_cast<size_t>(9 * 7 * bits / 8), 0xAB);
        std::vector<uint16_t> z(9 * 7, 0x1234);
        RasterTarget t;
        t.pixels = px.data();
        t.pitch = 9 * bits / 8;
        t.width = 9;
        t.height = 7;
        t.bits = bits;
        t.z = reinterpret_cast<uint8_t*>(z.data());
        t.zPitch = 18;
        Raster_Clear(t, 2, 1, 20, 5, true, 0x00FF8040, true); // clipped on the right
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 9; ++x) {
                bool inside = x >= 2 && y >= 1 && y < 5;
                uint32_t p = 0;
                std::memcpy(&p, &px[static_cast<size_t>((y * 9 + x) * bits / 8)],
                            static_cast<size_t>(bits / 8));
                uint32_t want = bits == 16 ? (0xFF >> 3) << 11 | (0x80 >> 2) << 5 | (0x40 >> 3) : 0xFFFF8040u;
                uint32_t old = bits == 16 ? 0xABABu : 0xABABABABu;
                EXPECT_EQ(p, inside ? want : old) << bits << "-bit pixel " << x << "," << y;
                EXPECT_EQ(z[static_cast<size_t>(y * 9 + x)], inside ? 0xFFFF : 0x1234)
                    << "depth " << x << "," << y;
            }
        }
    }
}

} // namespace
