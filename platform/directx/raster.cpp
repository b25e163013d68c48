// The software rasterizer: half-space triangles with the top-left rule, lines, points, and the general
// per-pixel pipeline (texture, blend mode, vertex fog, alpha test, z test, frame-buffer blending). Each
// row of a triangle is one span of covered pixels, found from the edge values; the span functions of
// rasterspan.cpp draw it when they can do the state, the general pipeline otherwise.
#include "platform/directx/raster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// Worked bound: 2^21 pixels are 2^29 sub-pixel units, so a difference of two coordinates stays
// within 2^30, a product of two differences within 2^60 and the sum of two products within 2^61.
// Raising the limit or kSub uses up that margin in the area and edge calculations.
constexpr double kLimit = 2097152.0; // 2^21 pixels: fixed-point edge sums stay inside 63 bits
// Must stay even, because pixel centres are placed at kSub / 2.
constexpr int64_t kSub = 256;        // sub-pixel steps per pixel

// What the pipeline needs of one fragment.
struct Fragment {
    // Depth on a 0 .. 1 scale; Shade clamps it and scales it to the depth buffer's range.
    float z;
    // Colours on a 0 .. 255 scale, still fractional after interpolation; ToByte rounds and clamps
    // them.
    float r, g, b, a;
    float fog; // 255 clear .. 0 fog colour
    float u, v;
};

// The state resolved once per primitive.
struct Pipe {
    const RasterTarget* t;
    const RasterState* s;
    const RasterTexture* tex; // null when untextured or the texture is empty
    bool linear;              // the filter chosen for this primitive
    bool zTest;
    double zMax;
    uint32_t fogR, fogG, fogB;
    // A mask replaces the remainder and also handles negative coordinates: for size 64, -1 & 63 is
    // 63. Zero doubles as "no mask" and sends the coordinate through Address.
    int wrapMaskU, wrapMaskV; // size - 1 when wrapping a power-of-two size, else 0
    // Rows bandTop .. bandBottom - 1 may be drawn. LineSpan tests these limits; points test the
    // pipeline's own band before shading, and triangles arrive here with their rows already
    // limited.
    int32_t bandTop, bandBottom;
};

// Keeps NaN, infinities and huge positions out of the fixed-point code, where converting them to
// integers would be undefined or the products would overflow. A primitive with one unusable vertex
// is dropped whole.
bool Usable(const D3DTLVERTEX& v) {
    bool finite = std::isfinite(v.sx) && std::isfinite(v.sy) && std::isfinite(v.sz) && std::isfinite(v.rhw) &&
                  std::isfinite(v.tu) && std::isfinite(v.tv);
    return finite && std::fabs(v.sx) <= kLimit && std::fabs(v.sy) <= kLimit;
}

// The first operand is the incoming value (new depth, or alpha), the second the stored depth or
// the reference, so LESS passes when the new value is smaller.
bool Compare(D3DCMPFUNC f, uint32_t a, uint32_t b) {
    switch (f) {
    case D3DCMP_NEVER:
        return false;
    case D3DCMP_LESS:
        return a < b;
    case D3DCMP_EQUAL:
        return a == b;
    case D3DCMP_LESSEQUAL:
        return a <= b;
    case D3DCMP_GREATER:
        return a > b;
    case D3DCMP_NOTEQUAL:
        return a != b;
    case D3DCMP_GREATEREQUAL:
        return a >= b;
    case D3DCMP_ALWAYS:
        return true;
    }
    // A value outside the enumeration passes. SpansCanDraw sends such a function to the general
    // pipeline, so this result decides it.
    return true;
}

// a * b / 255 rounded to nearest (no product of two bytes lies halfway).
inline uint32_t Mul8(uint32_t a, uint32_t b) {
    // Adding t / 256 to t before the shift turns a division by 256 into one by 255. For 255 * 255,
    // t is 65153, t >> 8 is 254, and 65407 >> 8 gives 255, so full intensity stays full.
    uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

int ToByte(float c) {
    // Written as a negated test so that NaN, which fails every ordering comparison, also becomes
    // 0.
    if (!(c > 0.0f)) {
        return 0;
    }
    // Large values are caught before the cast, which would be undefined for a float that does not
    // fit an int.
    return c >= 254.5f ? 255 : static_cast<int>(c + 0.5f);
}

uint32_t ReadTarget(const RasterTarget& t, int x, int y) {
    const uint8_t* row = t.pixels + static_cast<std::ptrdiff_t>(y) * t.pitch;
    if (t.bits == 16) {
        // 16-bit pixels are 5-6-5, low byte first, and are assembled from bytes so the row needs
        // no alignment.
        uint32_t p = row[x * 2] | (row[x * 2 + 1] << 8);
        uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
        // The top bits are repeated in the low ones so the full range is reached: 31 becomes 248 |
        // 7 = 255 and 0 stays 0. The target's alpha is reported as 255 in both formats.
        return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) |
               ((b << 3) | (b >> 2));
    }
    uint32_t p;
    std::memcpy(&p, row + x * 4, 4);
    return p | 0xFF000000u;
}

void WriteTarget(const RasterTarget& t, int x, int y, uint32_t r, uint32_t g, uint32_t b) {
    uint8_t* row = t.pixels + static_cast<std::ptrdiff_t>(y) * t.pitch;
    if (t.bits == 16) {
        // The low bits are cut, not rounded. A 16-bit pixel expanded by ReadTarget and written
        // back is therefore unchanged.
        uint32_t p = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        row[x * 2] = static_cast<uint8_t>(p);
        row[x * 2 + 1] = static_cast<uint8_t>(p >> 8);
        return;
    }
    uint32_t p = 0xFF000000u | (r << 16) | (g << 8) | b;
    std::memcpy(row + x * 4, &p, 4);
}

uint8_t* ZAt(const RasterTarget& t, int x, int y) {
    // A 24-bit depth buffer also takes four bytes per pixel; only 16-bit depth takes two.
    return t.z + static_cast<std::ptrdiff_t>(y) * t.zPitch + x * (t.zBits == 16 ? 2 : 4);
}

uint32_t ReadZ(const RasterTarget& t, const uint8_t* p) {
    if (t.zBits == 16) {
        return p[0] | (p[1] << 8);
    }
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void WriteZ(const RasterTarget& t, uint8_t* p, uint32_t v) {
    if (t.zBits == 16) {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        return;
    }
    std::memcpy(p, &v, 4);
}

double ZMaxOf(int bits) {
    if (bits == 16) {
        return 65535.0;
    }
    // The largest depth value for the format. It is a double because a float cannot hold
    // 4294967295 exactly, and Shade scales with it.
    return bits == 24 ? 16777215.0 : 4294967295.0;
}

// Brings a texel index into 0 .. size - 1. The size must be positive, since the wrap and mirror
// paths divide by it; MakePipe accepts no texture without positive sizes.
int Address(int i, int size, D3DTEXTUREADDRESS mode) {
    if (mode == D3DTADDRESS_CLAMP) {
        return std::clamp(i, 0, size - 1);
    }
    if (mode == D3DTADDRESS_MIRROR) {
        int period = size * 2;
        int m = ((i % period) + period) % period;
        // The second half of the period runs backwards. With size 4 the period is 8: index 4 gives
        // 3, 5 gives 2, and -1 first becomes 7 and then 0, so the edge texel is repeated at each
        // fold.
        return m < size ? m : period - 1 - m;
    }
    int m = i % size;
    // The remainder takes the sign of the dividend in C++: with size 5, -1 % 5 is -1 and becomes
    // 4.
    return m < 0 ? m + size : m;
}

inline uint32_t Texel(const Pipe& p, int x, int y) {
    const RasterTexture& tx = *p.tex;
    x = p.wrapMaskU ? (x & p.wrapMaskU) : Address(x, tx.width, p.s->addressU);
    y = p.wrapMaskV ? (y & p.wrapMaskV) : Address(y, tx.height, p.s->addressV);
    uint32_t c = tx.argb[static_cast<std::ptrdiff_t>(y) * tx.width + x];
    // A texture without alpha may hold anything in its top byte, so it is forced to 255 and the
    // blend modes see an opaque texel.
    return tx.hasAlpha ? c : (c | 0xFF000000u);
}

// Coordinates far outside the texture are folded first so that the integer conversion stays defined.
// Floor of a value already folded below 1e6 in magnitude, without a library call.
inline double FloorSmall(double c) {
    // The cast truncates toward zero, which is too high for negative fractions: -2.5 becomes -2
    // and is corrected to -3, while -2.0 is left alone.
    double t = static_cast<double>(static_cast<int64_t>(c));
    return t > c ? t - 1.0 : t;
}

double Fold(double c) {
    if (!std::isfinite(c)) {
        return 0.0; // w interpolated through zero: any texel will do, the integer conversion must stay
                    // defined
    }
    return std::fabs(c) > 1.0e6 ? std::fmod(c, 1.0e6) : c;
}

// Weighs two ARGB colours, w / 256 of b, two channels per multiplication.
inline uint32_t Lerp4(uint32_t a, uint32_t b, uint32_t w) {
    // Masking leaves 16 bits of room for each channel. The two weights add up to 256, so a
    // channel's sum is at most 255 * 256 = 65280 and cannot carry into its neighbour.
    uint32_t rb = (((a & 0x00FF00FFu) * (256 - w) + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    // Alpha and green are shifted down for the multiplication, and their results land in the high
    // byte of each half, where they belong. That is why this half needs a mask but no final shift.
    uint32_t ag = (((a >> 8) & 0x00FF00FFu) * (256 - w) + ((b >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return rb | ag;
}

uint32_t Sample(const Pipe& p, float u, float v) {
    const RasterTexture& tx = *p.tex;
    // Calculated in double, since a float loses fractions of a texel once the coordinate repeats
    // many times.
    double fu = Fold(static_cast<double>(u) * tx.width);
    double fv = Fold(static_cast<double>(v) * tx.height);
    if (!p.linear) {
        return Texel(p, static_cast<int>(FloorSmall(fu)), static_cast<int>(FloorSmall(fv)));
    }
    // Texel centres lie at half positions. At u * width = 2.5 the shifted value is 2.0, so texel 2
    // is taken with weight 0 for its neighbour; at 3.0 texels 2 and 3 count half each.
    fu -= 0.5;
    fv -= 0.5;
    double x0 = FloorSmall(fu), y0 = FloorSmall(fv);
    // The difference from the floor is in 0 .. 1, so the weights are 0 .. 255, the range Lerp4
    // expects.
    uint32_t wx = static_cast<uint32_t>((fu - x0) * 256.0), wy = static_cast<uint32_t>((fv - y0) * 256.0);
    int ix = static_cast<int>(x0), iy = static_cast<int>(y0);
    // The neighbours may fall outside the texture, for instance at -1 or at width; Texel wraps,
    // clamps or mirrors each one separately.
    uint32_t c00 = Texel(p, ix, iy), c10 = Texel(p, ix + 1, iy);
    uint32_t c01 = Texel(p, ix, iy + 1), c11 = Texel(p, ix + 1, iy + 1);
    uint32_t top = Lerp4(c00, c10, wx), bottom = Lerp4(c01, c11, wx);
    return Lerp4(top, bottom, wy);
}

// Combines texel and diffuse colour by the texture-blend mode.
void ApplyTexture(const Pipe& p, uint32_t tc, uint32_t& r, uint32_t& g, uint32_t& b, uint32_t& a) {
    uint32_t tr = (tc >> 16) & 255, tg = (tc >> 8) & 255, tb = tc & 255, ta = tc >> 24;
    switch (p.s->textureBlend) {
    case D3DTBLEND_DECAL:
    case D3DTBLEND_COPY:
        r = tr, g = tg, b = tb, a = ta;
        return;
    case D3DTBLEND_MODULATE:
        r = Mul8(r, tr), g = Mul8(g, tg), b = Mul8(b, tb);
        // This mode takes alpha from the texel when the texture has any and keeps the diffuse
        // alpha otherwise; it does not multiply the two, unlike the next mode.
        a = p.tex->hasAlpha ? ta : a;
        return;
    case D3DTBLEND_MODULATEALPHA:
        r = Mul8(r, tr), g = Mul8(g, tg), b = Mul8(b, tb), a = Mul8(a, ta);
        return;
    case D3DTBLEND_DECALALPHA:
        // The two weights add up to 255, so the sum cannot exceed 255: with both colours at 255
        // and ta = 100 it is 155 + 100. The diffuse alpha passes through.
        r = Mul8(r, 255 - ta) + Mul8(tr, ta);
        g = Mul8(g, 255 - ta) + Mul8(tg, ta);
        b = Mul8(b, 255 - ta) + Mul8(tb, ta);
        return;
    case D3DTBLEND_ADD:
        // The colours saturate at 255 and the diffuse alpha is kept.
        r = std::min<uint32_t>(255, r + tr), g = std::min<uint32_t>(255, g + tg),
        b = std::min<uint32_t>(255, b + tb);
        return;
    }
}

// Works on one channel at a time: s and d are that channel of source and destination, sa and da
// the alphas. Factors are 0 .. 255, where 255 stands for one.
inline uint32_t Factor(D3DBLEND f, uint32_t s, uint32_t sa, uint32_t d, uint32_t da) {
    switch (f) {
    case D3DBLEND_ZERO:
        return 0;
    case D3DBLEND_ONE:
        return 255;
    case D3DBLEND_SRCCOLOR:
        return s;
    case D3DBLEND_INVSRCCOLOR:
        return 255 - s;
    case D3DBLEND_SRCALPHA:
        return sa;
    case D3DBLEND_INVSRCALPHA:
        return 255 - sa;
    case D3DBLEND_DESTALPHA:
        return da;
    case D3DBLEND_INVDESTALPHA:
        return 255 - da;
    case D3DBLEND_DESTCOLOR:
        return d;
    case D3DBLEND_INVDESTCOLOR:
        return 255 - d;
    case D3DBLEND_SRCALPHASAT:
        // Shade passes 255 as the destination alpha, so there this factor comes out as 0.
        return std::min(sa, 255 - da);
    }
    // An unlisted factor counts as one. SpansCanDraw keeps such states away from the span
    // functions.
    return 255;
}

// Takes one fragment through depth test, colour, texture, fog, alpha test, blending and the
// writes, in that order. The caller must have clipped x and y to the target, as nothing here
// checks them.
__attribute__((always_inline)) inline void Shade(const Pipe& p, int x, int y, const Fragment& f) {
    const RasterTarget& t = *p.t;
    const RasterState& s = *p.s;
    uint8_t* zp = nullptr;
    uint32_t z = 0;
    if (p.zTest) {
        // NaN fails the comparison and becomes 0, so the conversion to an integer below stays
        // defined.
        double zc = f.z > 0.0f ? std::min(static_cast<double>(f.z), 1.0) : 0.0;
        // Rounded to nearest: with 16 bits, a depth of 0.5 gives 32767.5 + 0.5 = 32768. The same
        // integer is tested here and written at the end.
        z = static_cast<uint32_t>(zc * p.zMax + 0.5);
        zp = ZAt(t, x, y);
        if (!Compare(s.zFunc, z, ReadZ(t, zp))) {
            return;
        }
    }
    uint32_t r = ToByte(f.r), g = ToByte(f.g), b = ToByte(f.b), a = ToByte(f.a);
    if (p.tex) {
        ApplyTexture(p, Sample(p, f.u, f.v), r, g, b, a);
    }
    if (s.fog) {
        // At k = 255 the colour is untouched, at 0 it is the fog colour. The weights add up to
        // 255, so the sums need no clamp. Alpha is not fogged.
        uint32_t k = ToByte(f.fog);
        r = Mul8(r, k) + Mul8(p.fogR, 255 - k);
        g = Mul8(g, k) + Mul8(p.fogG, 255 - k);
        b = Mul8(b, k) + Mul8(p.fogB, 255 - k);
    }
    // The alpha byte is compared on the reference's scale, times 256: alpha 128 meets a reference
    // of 32768 as equal.
    if (s.alphaTest && !Compare(s.alphaFunc, a << 8, s.alphaRef)) {
        return;
    }
    if (s.blend) {
        uint32_t d = ReadTarget(t, x, y);
        uint32_t dr = (d >> 16) & 255, dg = (d >> 8) & 255, db = d & 255, da = 255;
        // Each channel reads its own source value and the alpha, which blending does not change,
        // so r can be replaced before g and b are worked out.
        r = Raster_BlendChannel(r, Factor(s.srcBlend, r, a, dr, da), dr, Factor(s.dstBlend, r, a, dr, da));
        g = Raster_BlendChannel(g, Factor(s.srcBlend, g, a, dg, da), dg, Factor(s.dstBlend, g, a, dg, da));
        b = Raster_BlendChannel(b, Factor(s.srcBlend, b, a, db, da), db, Factor(s.dstBlend, b, a, db, da));
    }
    WriteTarget(t, x, y, r, g, b);
    // Depth is written last, so a fragment rejected by the alpha test leaves no depth behind.
    // Without a depth test zp is null, and zWrite alone writes nothing.
    if (zp && s.zWrite) {
        WriteZ(t, zp, z);
    }
}

// Keeps pointers to the target, the state and its texture, which must outlive the pipe. The filter
// starts as nearest and the band as unlimited; callers change them afterwards where needed.
Pipe MakePipe(const RasterTarget& t, const RasterState& s) {
    Pipe p{};
    p.t = &t;
    p.s = &s;
    bool texOk = s.texture && s.texture->argb && s.texture->width > 0 && s.texture->height > 0;
    p.tex = texOk ? s.texture : nullptr;
    if (p.tex) {
        auto mask = [](int size, D3DTEXTUREADDRESS mode) {
            // Size 1 is excluded because its mask would be 0, the value for "no mask"; Address
            // handles it instead.
            bool pow2 = size > 1 && (size & (size - 1)) == 0;
            return pow2 && mode == D3DTADDRESS_WRAP ? size - 1 : 0;
        };
        p.wrapMaskU = mask(p.tex->width, s.addressU);
        p.wrapMaskV = mask(p.tex->height, s.addressV);
    }
    p.zTest = s.zEnable && t.z;
    p.zMax = ZMaxOf(t.zBits);
    p.fogR = (s.fogColor >> 16) & 255;
    p.fogG = (s.fogColor >> 8) & 255;
    p.fogB = s.fogColor & 255;
    p.bandTop = 0;
    p.bandBottom = INT32_MAX;
    return p;
}

bool IsLinear(D3DTEXTUREFILTER f) {
    return f == D3DFILTER_LINEAR || f == D3DFILTER_LINEARMIPNEAREST || f == D3DFILTER_LINEARMIPLINEAR;
}

constexpr int kZ = kAttrZ, kW = kAttrW, kU = kAttrU, kV = kAttrV, kR = kAttrR, kG = kAttrG, kB = kAttrB,
              kA = kAttrA, kF = kAttrFog, kAttrs = kAttrCount;

// Depth, colour and fog are stored as they are, while u and v are multiplied by rhw so that they
// run linearly across the screen. Colour and fog come from a separate vertex, which lets flat
// shading pass the first one for all.
void Attributes(const D3DTLVERTEX& v, const D3DTLVERTEX& colours, bool perspective, double out[kAttrs]) {
    // Without perspective w is 1 throughout, and the later division by it changes nothing.
    double w = perspective ? v.rhw : 1.0;
    out[kZ] = v.sz;
    out[kW] = w;
    out[kU] = v.tu * w;
    out[kV] = v.tv * w;
    out[kR] = (colours.color >> 16) & 255;
    out[kG] = (colours.color >> 8) & 255;
    out[kB] = colours.color & 255;
    out[kA] = colours.color >> 24;
    // The top byte of the specular colour carries the fog amount.
    out[kF] = colours.specular >> 24;
}

Fragment ToFragment(const double at[kAttrs]) {
    Fragment f;
    f.z = static_cast<float>(at[kZ]);
    f.r = static_cast<float>(at[kR]);
    f.g = static_cast<float>(at[kG]);
    f.b = static_cast<float>(at[kB]);
    f.a = static_cast<float>(at[kA]);
    f.fog = static_cast<float>(at[kF]);
    // Undoes the multiplication in Attributes. Halfway between u = 0 with w = 1 and u = 1 with w =
    // 0.5, the sums are 0.25 and 0.75, so u is 1/3 and not 1/2. A w of exactly zero gives
    // coordinate 0 without dividing.
    double q = at[kW] != 0.0 ? 1.0 / at[kW] : 0.0;
    f.u = static_cast<float>(at[kU] * q);
    f.v = static_cast<float>(at[kV] * q);
    return f;
}

void LineSpan(const Pipe& p, const D3DTLVERTEX& a, const D3DTLVERTEX& b) {
    const RasterState& s = *p.s;
    double dx = static_cast<double>(b.sx) - a.sx, dy = static_cast<double>(b.sy) - a.sy;
    // Stepping along the longer axis gives one pixel per column or row, so the line has no gaps.
    bool xMajor = std::fabs(dx) >= std::fabs(dy);
    double d = xMajor ? dx : dy;
    // The major axis has the larger distance, so zero here means both are zero and the line has no
    // length.
    if (d == 0.0) {
        return;
    }
    double start = xMajor ? a.sx : a.sy, end = xMajor ? b.sx : b.sy;
    // The centres passed from a up to (not including) b.
    int64_t first, last, step;
    if (d > 0) {
        // From 2.0 to 5.0 this gives ceil(1.5) = 2 and ceil(4.5) - 1 = 4, so columns 2, 3 and 4. A
        // line continuing from 5.0 starts at column 5, and the shared point is not blended twice.
        first = static_cast<int64_t>(std::ceil(start - 0.5));
        last = static_cast<int64_t>(std::ceil(end - 0.5)) - 1;
        step = 1;
    } else {
        // The mirror case: from 5.0 to 2.0 the columns are 4, 3 and 2.
        first = static_cast<int64_t>(std::floor(start - 0.5));
        last = static_cast<int64_t>(std::floor(end - 0.5)) + 1;
        step = -1;
    }
    int64_t limit = xMajor ? p.t->width : p.t->height;
    if (step > 0) {
        // Clipping the ends first keeps the loop within the target's size even for a line millions
        // of pixels long.
        first = std::max<int64_t>(first, 0);
        last = std::min<int64_t>(last, limit - 1);
    } else {
        first = std::min<int64_t>(first, limit - 1);
        last = std::max<int64_t>(last, 0);
    }
    double va[kAttrs], vb[kAttrs];
    // Flat shading takes colour and fog from the first vertex; depth and texture coordinates are
    // still interpolated.
    const D3DTLVERTEX& colB = s.shade == D3DSHADE_FLAT ? a : b;
    Attributes(a, a, s.perspective, va);
    Attributes(b, colB, s.perspective, vb);
    for (int64_t i = first; step > 0 ? i <= last : i >= last; i += step) {
        if (i < 0 || i >= limit) {
            continue;
        }
        // The position along the line is worked out from the pixel centre for each pixel, not
        // accumulated, so clipping or banding does not shift the attributes.
        double tt = (static_cast<double>(i) + 0.5 - start) / d;
        double minor = xMajor ? a.sy + tt * dy : a.sx + tt * dx;
        int64_t m = static_cast<int64_t>(std::floor(minor));
        int64_t x = xMajor ? i : m, y = xMajor ? m : i;
        if (x < 0 || y < p.bandTop || x >= p.t->width || y >= p.t->height || y >= p.bandBottom) {
            continue;
        }
        double at[kAttrs];
        for (int k = 0; k < kAttrs; ++k) {
            at[k] = va[k] + tt * (vb[k] - va[k]);
        }
        Shade(p, static_cast<int>(x), static_cast<int>(y), ToFragment(at));
    }
}

} // namespace

uint32_t Raster_SampleAt(const RasterTexture& texture, D3DTEXTUREADDRESS addressU, D3DTEXTUREADDRESS addressV,
                         bool linear, float u, float v) {
    // MakePipe needs a target and a state to refer to, but sampling reads only the address modes
    // and the texture. The texture must have texels and positive sizes, since Sample reads through
    // the pointer MakePipe sets only then.
    RasterState s;
    s.addressU = addressU;
    s.addressV = addressV;
    s.texture = &texture;
    RasterTarget t;
    Pipe p = MakePipe(t, s);
    p.linear = linear;
    return Sample(p, u, v);
}

namespace {

bool PowerOfTwo(int32_t v) {
    return v > 0 && (v & (v - 1)) == 0;
}

bool CompareFunction(D3DCMPFUNC f) {
    return f >= D3DCMP_NEVER && f <= D3DCMP_ALWAYS;
}

// Whether the span functions can draw this state; the general pipeline draws the rest.
bool SpansCanDraw(const RasterPipeline& p) {
    const RasterTarget& t = p.target;
    const RasterState& s = p.state;
    if (t.bits != 16 && t.bits != 32) {
        return false;
    }
    // FillSpans steps through depth at two bytes per pixel, so deeper formats must not get past
    // this test.
    if (p.zTest && (t.zBits != 16 || !CompareFunction(s.zFunc))) {
        return false;
    }
    if (s.alphaTest && !CompareFunction(s.alphaFunc)) {
        return false;
    }
    if (s.blend && (s.srcBlend < D3DBLEND_ZERO || s.srcBlend > D3DBLEND_SRCALPHASAT ||
                    s.dstBlend < D3DBLEND_ZERO || s.dstBlend > D3DBLEND_SRCALPHASAT)) {
        return false;
    }
    if (!p.textured) {
        return true;
    }
    auto addressable = [](D3DTEXTUREADDRESS a) { return a == D3DTADDRESS_WRAP || a == D3DTADDRESS_CLAMP; };
    const RasterTexture& tx = p.texture;
    // Power-of-two sizes allow wrapping by mask and finding a row by shift, and size - 1 (at most
    // 8191) fits the signed 16-bit lanes of FillAxis.
    return PowerOfTwo(tx.width) && PowerOfTwo(tx.height) && tx.width <= 8192 && tx.height <= 8192 &&
           addressable(s.addressU) && addressable(s.addressV) && s.textureBlend >= D3DTBLEND_DECAL &&
           s.textureBlend <= D3DTBLEND_ADD;
}

// Fills the lanes so that an AND followed by a clamp to lo .. hi serves both modes. For size 64
// and index 70, wrap gives 70 & 63 = 6 with limits that change nothing; clamp has a mask of all
// ones and limits the index to 63.
void FillAxis(int16_t (&andMask)[8], int16_t (&lo)[8], int16_t (&hi)[8], int first, int count,
              D3DTEXTUREADDRESS mode, int32_t size) {
    bool clamp = mode == D3DTADDRESS_CLAMP;
    for (int i = first; i < first + count; ++i) {
        andMask[i] = static_cast<int16_t>(clamp ? -1 : size - 1);
        lo[i] = static_cast<int16_t>(clamp ? 0 : -32768);
        hi[i] = static_cast<int16_t>(clamp ? size - 1 : 32767);
    }
}

// Four 16-bit lanes of one pixel: blue, green, red, alpha, twice.
void ColourLanes(uint16_t (&lanes)[8], uint32_t b, uint32_t g, uint32_t r, uint32_t a) {
    for (int i = 0; i < 8; i += 4) {
        lanes[i] = static_cast<uint16_t>(b);
        lanes[i + 1] = static_cast<uint16_t>(g);
        lanes[i + 2] = static_cast<uint16_t>(r);
        lanes[i + 3] = static_cast<uint16_t>(a);
    }
}

void PrepareSpans(RasterPipeline& p) {
    const RasterState& s = p.state;
    RasterSpanSetup& u = p.setup;
    // Starts from a fresh setup, so nothing of an earlier state or triangle is left in fields that
    // are filled only conditionally below.
    u = RasterSpanSetup{};
    ColourLanes(u.texAlphaOr, 0, 0, 0, 0);
    ColourLanes(u.modulateOr, 0, 0, 0, 0);
    if (p.textured) {
        const RasterTexture& tx = p.texture;
        u.texels = tx.argb;
        // Points into the pipeline itself, as p.state.texture does, so the pipeline must stay
        // where it is while the setup is in use.
        u.texture = &tx;
        u.addressU = s.addressU;
        u.addressV = s.addressV;
        // Finds the shift that equals a multiplication by the width: 6 for a width of 64. It is
        // exact because SpansCanDraw admits only powers of two.
        while ((1 << u.texShift) < tx.width) {
            ++u.texShift;
        }
        u.texW = static_cast<float>(tx.width);
        u.texH = static_cast<float>(tx.height);
        // The UV tables hold four lanes for u and then four for v; the separate U and V tables
        // repeat one axis over all eight.
        FillAxis(u.andUV, u.minUV, u.maxUV, 0, 4, s.addressU, tx.width);
        FillAxis(u.andUV, u.minUV, u.maxUV, 4, 4, s.addressV, tx.height);
        FillAxis(u.andU, u.minU, u.maxU, 0, 8, s.addressU, tx.width);
        FillAxis(u.andV, u.minV, u.maxV, 0, 8, s.addressV, tx.height);
        // OR'ed into a texel, 255 in the alpha lane makes it opaque, as Texel does in the general
        // pipeline.
        ColourLanes(u.texAlphaOr, 0, 0, 0, tx.hasAlpha ? 0 : 255);
        bool takesAlpha = s.textureBlend == D3DTBLEND_MODULATE && tx.hasAlpha;
        // OR'ed into the diffuse colour, 255 in the alpha lane makes the product's alpha the
        // texel's own. Without texture alpha the texel counts as 255 and the product keeps the
        // diffuse alpha, so both cases match ApplyTexture.
        ColourLanes(u.modulateOr, 0, 0, 0, takesAlpha ? 255 : 0);
        u.texBlend = s.textureBlend;
    }
    u.fog = s.fog;
    ColourLanes(u.fogColour, s.fogColor & 255, (s.fogColor >> 8) & 255, (s.fogColor >> 16) & 255, 0);
    u.alphaTest = s.alphaTest;
    if (s.alphaTest) {
        // The fragment's alpha x 256 is at most 65280: a larger reference compares as 65281 does.
        u.alphaRef = static_cast<int32_t>(std::min<DWORD>(s.alphaRef, 65281));
        u.alphaFunc = s.alphaFunc;
    }
    if (p.zTest) {
        u.zFunc = s.zFunc;
        u.zWrite = s.zWrite;
    }
    u.blend = s.blend;
    u.srcBlend = s.srcBlend;
    u.dstBlend = s.dstBlend;
    const RasterTarget& t = p.target;
    // Both filters are resolved now, because each triangle picks its own by comparing texel and
    // pixel area. Without a texture the two choices are the same.
    p.nearest = RasterSpan_Choose(p.textured ? kSpanNearest : kSpanNoTexture, t.bits, p.zTest, p.wide);
    p.bilinear = RasterSpan_Choose(p.textured ? kSpanBilinear : kSpanNoTexture, t.bits, p.zTest, p.wide);
}

} // namespace

namespace {

bool SameInputs(const RasterPipeline& p, const RasterTarget& t, const RasterState& s, RasterPath path) {
    if (!p.prepared || p.path != path || !(p.target == t)) {
        return false;
    }
    // The stored state points at the pipeline's own texture copy, so comparing pointers would
    // never match. They are cleared on both sides, and the textures themselves are compared
    // instead.
    RasterState a = p.state, b = s;
    const RasterTexture* texture = s.texture;
    bool textured = texture && texture->argb && texture->width > 0 && texture->height > 0;
    a.texture = b.texture = nullptr;
    return a == b && textured == p.textured && (!textured || *texture == p.texture);
}

} // namespace

// Must run before the Raster_Draw functions that take a pipeline. With unchanged inputs it returns
// at once, so it can be called before every primitive. The band limits are not touched here.
void Raster_Prepare(RasterPipeline& p, const RasterTarget& t, const RasterState& s, RasterPath path) {
    if (SameInputs(p, t, s, path)) {
        return;
    }
    p.prepared = true;
    p.path = path;
    p.target = t;
    p.state = s;
    p.textured = s.texture && s.texture->argb && s.texture->width > 0 && s.texture->height > 0;
    // From here on the pipeline refers to its own copy of the texture description, not to the
    // caller's structure.
    p.state.texture = p.textured ? &p.texture : nullptr;
    if (p.textured) {
        p.texture = *s.texture;
    }
    p.zTest = s.zEnable && t.z;
    // Reads textured, zTest and the texture copy, so it has to come after them; PrepareSpans in
    // turn needs wide.
    p.spans = path != RasterPath::General && SpansCanDraw(p);
    p.wide = path == RasterPath::Wide;
    if (p.spans) {
        PrepareSpans(p);
    }
}

void Raster_DrawPoint(RasterPipeline& pp, const D3DTLVERTEX& v) {
    const RasterTarget& t = pp.target;
    const RasterState& s = pp.state;
    if (!Usable(v)) {
        return;
    }
    // The pixel containing the point is drawn. The range test is done in double, before the
    // conversion to int.
    double fx = std::floor(v.sx), fy = std::floor(v.sy);
    if (fx < 0 || fy < std::max(pp.bandTop, 0) || fx >= t.width || fy >= std::min(t.height, pp.bandBottom)) {
        return;
    }
    Pipe p = MakePipe(t, s);
    // A point gives no ratio of texels to pixels, so the magnification filter is used; lines do
    // the same.
    p.linear = p.tex && IsLinear(s.magFilter);
    double at[kAttrs];
    Attributes(v, v, s.perspective, at);
    Shade(p, static_cast<int>(fx), static_cast<int>(fy), ToFragment(at));
}

void Raster_DrawLine(RasterPipeline& pp, const D3DTLVERTEX& a, const D3DTLVERTEX& b) {
    if (!Usable(a) || !Usable(b)) {
        return;
    }
    Pipe p = MakePipe(pp.target, pp.state);
    p.linear = p.tex && IsLinear(pp.state.magFilter);
    p.bandTop = pp.bandTop;
    p.bandBottom = pp.bandBottom;
    LineSpan(p, a, b);
}

namespace {

struct Edge {
    int64_t stepX, stepY; // change of the edge value per pixel to the right / down
    int64_t row;          // value (minus the fill-rule bias) at the current row's first centre
};

Edge MakeEdge(int64_t px, int64_t py, int64_t qx, int64_t qy, int64_t cx, int64_t cy) {
    int64_t dx = qx - px, dy = qy - py;
    // In a clockwise triangle with y growing downward, an edge going up is a left edge and a level
    // one going right is a top edge. Neighbouring triangles run along their shared edge in
    // opposite directions, so just one of them counts it as top-left.
    bool topLeft = dy < 0 || (dy == 0 && dx > 0);
    Edge e;
    // One pixel is kSub sub-pixel units, hence the factor in both steps.
    e.stepX = -dy * kSub;
    e.stepY = dx * kSub;
    // The value is positive inside. Taking 1 from the other edges turns a centre exactly on the
    // edge from 0 into -1, so the test "not negative" applies the fill rule.
    e.row = dx * (cy - py) - dy * (cx - px) - (topLeft ? 0 : 1);
    return e;
}

// Division rounding toward minus infinity (d > 0).
int64_t FloorDiv(int64_t n, int64_t d) {
    // C++ division truncates toward zero: -1 / 256 is 0 there but must be -1 here.
    int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}

// Where an edge bounds the covered pixels of each row. A pixel at offset i from the box's first column
// is inside the edge when row + stepX * i >= 0: with stepX > 0 that holds from a first column on, with
// stepX < 0 up to a last one, and with stepX = 0 on the whole row or nowhere. The bound moves by the same
// rational amount every row, so it is carried exactly as a whole part and a remainder.
struct EdgeWalk {
    int kind;         // 0: horizontal, 1: first column, 2: last column
    int64_t value;    // horizontal: the edge value; else the bound (offset of that column)
    int64_t rest;     // remainder of the bound's division, 0 .. divisor - 1
    int64_t divisor;  // |stepX|
    int64_t whole;    // horizontal: stepY; else the bound's whole change per row
    int64_t fraction; // the change of the remainder per row, 0 .. divisor - 1
};

// Example with stepX = 256 and row = -700: q is -3, the rest 68 and the first column 3. There the
// edge value is -700 + 768 = 68, while at column 2 it is still -188.
__attribute__((always_inline)) inline EdgeWalk StartWalk(const Edge& e) {
    EdgeWalk w{};
    // A horizontal edge does not change along a row, so its value itself is carried and its sign
    // decides the whole row.
    if (e.stepX == 0) {
        w.kind = 0;
        w.value = e.row;
        w.whole = e.stepY;
        return w;
    }
    int64_t d = e.stepX > 0 ? e.stepX : -e.stepX;
    int64_t q = FloorDiv(e.row, d), qs = FloorDiv(e.stepY, d);
    w.divisor = d;
    w.rest = e.row - q * d;
    w.fraction = e.stepY - qs * d;
    if (e.stepX > 0) {
        // First column: ceil(-row / d) = -floor(row / d); row + d * first = rest.
        w.kind = 1;
        w.value = -q;
        w.whole = -qs;
    } else {
        // Last column: floor(row / d); row - d * last = rest.
        w.kind = 2;
        w.value = q;
        w.whole = qs;
    }
    return w;
}

__attribute__((always_inline)) inline void StepWalk(EdgeWalk& w) {
    if (w.kind == 0) {
        w.value += w.whole;
        return;
    }
    w.value += w.whole;
    w.rest += w.fraction;
    // The remainder and its change are both below the divisor, so their sum passes it at most
    // once. The carry raises floor(row / d), which moves a first column left and a last column
    // right.
    if (w.rest >= w.divisor) {
        w.rest -= w.divisor;
        w.value += w.kind == 1 ? -1 : 1;
    }
}

// The walk `rows` rows further on, as that many StepWalk calls leave it.
void AdvanceWalk(EdgeWalk& w, int64_t rows) {
    w.value += w.whole * rows;
    if (w.kind == 0) {
        return;
    }
    // All carries are taken in one division: with divisor 256, rest 68, fraction 100 and 5 rows,
    // 568 leaves a rest of 56 and carries 2. Integer arithmetic makes this match row-by-row
    // stepping exactly.
    int64_t carried = w.rest + w.fraction * rows;
    w.rest = carried % w.divisor;
    w.value += (w.kind == 1 ? -1 : 1) * (carried / w.divisor);
}

struct Plane {
    double dx, dy, at0; // value at the first centre of the box and its gradient
};

// The pixels whose centres lie in the triangle's bounding box, and the rows of them drawn: the planes
// are measured from the box's corner whichever rows are drawn.
struct Box {
    int64_t minX, minY, maxX, maxY;
    int64_t firstRow, lastRow;
};

// Calls draw(y, lo, hi) for every row with covered pixels, lo .. hi as offsets from the box's left.
template <typename Draw> void WalkRows(const Edge e[3], const Box& b, Draw draw) {
    const int64_t last = b.maxX - b.minX;
    EdgeWalk w[3] = {StartWalk(e[0]), StartWalk(e[1]), StartWalk(e[2])};
    // Skips the rows above the band. The edges stay anchored at the box's top, so a triangle drawn
    // in several bands covers the same pixels as one drawn whole.
    if (b.firstRow > b.minY) {
        for (EdgeWalk& k : w) {
            AdvanceWalk(k, b.firstRow - b.minY);
        }
    }
    for (int64_t y = b.firstRow; y <= b.lastRow; ++y) {
        int64_t lo = 0, hi = last;
        bool empty = false;
        for (const EdgeWalk& k : w) {
            if (k.kind == 0) {
                empty = empty || k.value < 0;
            } else if (k.kind == 1) {
                // The covered pixels are the overlap of the three edges' ranges and the box; lo >
                // hi afterwards means that no centre is covered.
                lo = std::max(lo, k.value);
            } else {
                hi = std::min(hi, k.value);
            }
        }
        if (!empty && lo <= hi) {
            draw(y, lo, hi);
        }
        // The walks advance on empty rows too, otherwise the bounds would lag behind y.
        StepWalk(w[0]), StepWalk(w[1]), StepWalk(w[2]);
    }
}

// The general pipeline, pixel by pixel, the attributes stepped in double.
void FillGeneral(const RasterPipeline& pp, const Edge e[3], const Plane pl[kAttrs], const Box& b,
                 bool linear) {
    Pipe p = MakePipe(pp.target, pp.state);
    p.linear = linear;
    WalkRows(e, b, [&](int64_t y, int64_t lo, int64_t hi) {
        double ry = static_cast<double>(y - b.minY), rx = static_cast<double>(lo);
        double val[kAttrs];
        for (int k = 0; k < kAttrs; ++k) {
            // Each row starts afresh from the plane, so the rounding error of the additions below
            // builds up only within one row.
            val[k] = pl[k].at0 + pl[k].dx * rx + pl[k].dy * ry;
        }
        for (int64_t x = b.minX + lo; x <= b.minX + hi; ++x) {
            Shade(p, static_cast<int>(x), static_cast<int>(y), ToFragment(val));
            for (int k = 0; k < kAttrs; ++k) {
                val[k] += pl[k].dx;
            }
        }
    });
}

bool SameAttributes(const double at[3][kAttrs], int first, int last) {
    for (int k = first; k <= last; ++k) {
        // An exact comparison is right here, because the colour and fog attributes it is used for
        // are whole bytes stored as doubles.
        if (at[0][k] != at[1][k] || at[0][k] != at[2][k]) {
            return false;
        }
    }
    return true;
}

// Settles what a triangle shares across its pixels (one colour, one fog byte) and answers which
// attributes the span function must interpolate, one bit each.
uint32_t SpanAttributes(RasterPipeline& pp, const double at[3][kAttrs]) {
    RasterSpanSetup& u = pp.setup;
    u.constColour = SameAttributes(at, kR, kA);
    if (u.constColour) {
        ColourLanes(u.colour, static_cast<uint32_t>(at[0][kB]), static_cast<uint32_t>(at[0][kG]),
                    static_cast<uint32_t>(at[0][kR]), static_cast<uint32_t>(at[0][kA]));
    }
    u.constFog = SameAttributes(at, kF, kF);
    // Set in either case, but it describes the whole triangle only when constFog is true.
    u.fogByte = static_cast<int32_t>(at[0][kF]);
    uint32_t need = 0;
    if (pp.zTest) {
        need |= 1u << kZ;
    }
    if (pp.textured) {
        // W is requested without perspective as well, where it is a constant 1.
        need |= (1u << kW) | (1u << kU) | (1u << kV);
    }
    if (!u.constColour) {
        need |= (1u << kR) | (1u << kG) | (1u << kB) | (1u << kA);
    }
    if (pp.state.fog && !u.constFog) {
        need |= 1u << kF;
    }
    return need;
}

void FillSpans(RasterPipeline& pp, const Edge e[3], const Plane pl[kAttrs], const Box& b, bool linear,
               uint32_t need) {
    RasterSpanSetup& u = pp.setup;
    u.linear = linear;
    RasterSpanFn span = linear ? pp.bilinear : pp.nearest;
    const RasterTarget& t = pp.target;
    const std::ptrdiff_t bytes = t.bits / 8;
    RasterSpanRow row{};
    int used[kAttrs], n = 0;
    for (int k = 0; k < kAttrs; ++k) {
        // Only the attributes the triangle needs are stepped; the others keep the zeros from the
        // row's initialization.
        if ((need >> k) & 1) {
            used[n++] = k;
            row.step[k] = pl[k].dx;
        }
    }
    WalkRows(e, b, [&](int64_t y, int64_t lo, int64_t hi) {
        double ry = static_cast<double>(y - b.minY), rx = static_cast<double>(lo);
        for (int i = 0; i < n; ++i) {
            const Plane& q = pl[used[i]];
            row.base[used[i]] = q.at0 + q.dx * rx + q.dy * ry;
        }
        std::ptrdiff_t x = static_cast<std::ptrdiff_t>(b.minX + lo);
        uint8_t* colour = t.pixels + static_cast<std::ptrdiff_t>(y) * t.pitch + x * bytes;
        // Two bytes per pixel is correct because spans are used with a depth test only for 16-bit
        // depth.
        uint8_t* z = pp.zTest ? t.z + static_cast<std::ptrdiff_t>(y) * t.zPitch + x * 2 : nullptr;
        // Passes the number of pixels to draw and the number left up to the target's right edge:
        // lo = 3 and hi = 7 make five pixels.
        span(u, colour, z, static_cast<int32_t>(hi - lo + 1), static_cast<int32_t>(t.width - x), row);
    });
}

// Vertex positions snap to 1/256 pixel, halves away from zero. The sum is exact (a float times 256 has
// few bits), so truncating it rounds as llround does.
int64_t Snap(float c) {
    // 1.5 becomes 384; -0.001 becomes -0.256, then -0.756, and is cut to 0.
    double d = static_cast<double>(c) * kSub;
    return static_cast<int64_t>(d >= 0 ? d + 0.5 : d - 0.5);
}

} // namespace

void Raster_DrawTriangle(RasterPipeline& pp, const D3DTLVERTEX& a, const D3DTLVERTEX& b,
                         const D3DTLVERTEX& c) {
    const RasterTarget& t = pp.target;
    const RasterState& s = pp.state;
    if (!Usable(a) || !Usable(b) || !Usable(c)) {
        return;
    }
    const D3DTLVERTEX* v[3] = {&a, &b, &c};
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        X[i] = Snap(v[i]->sx);
        Y[i] = Snap(v[i]->sy);
    }
    // Twice the signed area in squared sub-pixel units. It is an exact integer, so the zero test
    // really finds triangles that collapse after snapping.
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    // Positive area is clockwise on the screen (y grows downward).
    if (area == 0 || (s.cull == D3DCULL_CCW && area < 0) || (s.cull == D3DCULL_CW && area > 0)) {
        return;
    }
    // Handled after culling, so a culled triangle shows neither its points nor its lines.
    if (s.fill == D3DFILL_POINT) {
        Raster_DrawPoint(pp, a), Raster_DrawPoint(pp, b), Raster_DrawPoint(pp, c);
        return;
    }
    if (s.fill == D3DFILL_WIREFRAME) {
        Raster_DrawLine(pp, a, b), Raster_DrawLine(pp, b, c), Raster_DrawLine(pp, c, a);
        return;
    }
    // The edge functions need a positive area to be positive inside. Vertices and snapped
    // positions must be swapped together. Vertex 0 stays in place, and flat shading names a
    // directly, so the swap does not change its colour.
    if (area < 0) {
        std::swap(v[1], v[2]), std::swap(X[1], X[2]), std::swap(Y[1], Y[2]);
        area = -area;
    }
    // The pixels whose centres (x + 0.5, y + 0.5) lie in the triangle's bounding box.
    constexpr int64_t half = kSub / 2;
    // The first pixel whose centre is not left of the triangle, a division rounded up: for a
    // leftmost position of 300, floor(-172 / 256) = -1 gives pixel 1, centre 384.
    int64_t minX = std::max<int64_t>(0, -FloorDiv(half - std::min({X[0], X[1], X[2]}), kSub));
    int64_t minY = std::max<int64_t>(0, -FloorDiv(half - std::min({Y[0], Y[1], Y[2]}), kSub));
    // The last pixel whose centre is not right of the triangle: for 900, floor(772 / 256) gives
    // pixel 3, centre 896.
    int64_t maxX = std::min<int64_t>(t.width - 1, FloorDiv(std::max({X[0], X[1], X[2]}) - half, kSub));
    int64_t maxY = std::min<int64_t>(t.height - 1, FloorDiv(std::max({Y[0], Y[1], Y[2]}) - half, kSub));
    // The band limits the rows only. minY stays the origin for edges and planes, so every band
    // calculates the same values and no seam appears.
    const int64_t firstRow = std::max<int64_t>(minY, pp.bandTop);
    const int64_t lastRow = std::min<int64_t>(maxY, static_cast<int64_t>(pp.bandBottom) - 1);
    if (minX > maxX || firstRow > lastRow) {
        return;
    }
    int64_t cx = minX * kSub + kSub / 2, cy = minY * kSub + kSub / 2;
    Edge e[3] = {MakeEdge(X[0], Y[0], X[1], Y[1], cx, cy), MakeEdge(X[1], Y[1], X[2], Y[2], cx, cy),
                 MakeEdge(X[2], Y[2], X[0], Y[0], cx, cy)};

    double at[3][kAttrs];
    for (int i = 0; i < 3; ++i) {
        // With flat shading all three vertices get the colour and fog of a, which SpanAttributes
        // then recognizes as constant.
        Attributes(*v[i], s.shade == D3DSHADE_FLAT ? a : *v[i], s.perspective, at[i]);
    }
    double fx[3], fy[3];
    for (int i = 0; i < 3; ++i) {
        // Gradients use the snapped positions, so the attributes fit the same triangle as the
        // edges.
        fx[i] = static_cast<double>(X[i]) / kSub;
        fy[i] = static_cast<double>(Y[i]) / kSub;
    }
    // Twice the area in square pixels. It cannot be zero, because triangles without area have
    // already returned.
    double den = static_cast<double>(area) / (kSub * kSub), inverse = 1.0 / den;
    double ox = static_cast<double>(minX) + 0.5 - fx[0], oy = static_cast<double>(minY) + 0.5 - fy[0];
    // The general pipeline shades from all attributes, so every bit is set for it.
    uint32_t need = pp.spans ? SpanAttributes(pp, at) : (1u << kAttrs) - 1;
    Plane pl[kAttrs] = {};
    for (int k = 0; k < kAttrs; ++k) {
        if (!((need >> k) & 1)) {
            continue;
        }
        double d1 = at[1][k] - at[0][k], d2 = at[2][k] - at[0][k];
        // Solves the plane through the three vertices. For (0,0), (4,0), (0,4) with values 0, 8,
        // 0, den is 16, d1 is 8 and d2 is 0, which gives dx = 8 * 4 / 16 = 2 and dy = 0.
        pl[k].dx = (d1 * (fy[2] - fy[0]) - d2 * (fy[1] - fy[0])) * inverse;
        pl[k].dy = (d2 * (fx[1] - fx[0]) - d1 * (fx[2] - fx[0])) * inverse;
        // The value at the centre of the box's first pixel, which may lie outside the triangle;
        // the rows add whole pixel steps to it.
        pl[k].at0 = at[0][k] + pl[k].dx * ox + pl[k].dy * oy;
    }
    bool linear = false;
    if (pp.textured) {
        // Minification when a screen pixel covers more than one texel.
        double du1 = v[1]->tu - v[0]->tu, dv1 = v[1]->tv - v[0]->tv;
        double du2 = v[2]->tu - v[0]->tu, dv2 = v[2]->tv - v[0]->tv;
        // Twice the triangle's area in texels, directly comparable with den. A right triangle 8
        // pixels wide and high that spans 16 by 16 texels gives 256 against 64, so the
        // minification filter applies; equal areas take the magnification filter.
        double texels = std::fabs(du1 * dv2 - du2 * dv1) * pp.texture.width * pp.texture.height;
        linear = IsLinear(texels > den ? s.minFilter : s.magFilter);
    }
    Box box{minX, minY, maxX, maxY, firstRow, lastRow};
    if (pp.spans) {
        FillSpans(pp, e, pl, box, linear, need);
    } else {
        FillGeneral(pp, e, pl, box, linear);
    }
}

// The three functions from here on prepare a new pipeline for every call. For many primitives in
// one state, prepare once and use the Raster_Draw functions.
void Raster_Point(const RasterTarget& t, const RasterState& s, const D3DTLVERTEX& v) {
    RasterPipeline p;
    Raster_Prepare(p, t, s);
    Raster_DrawPoint(p, v);
}

void Raster_Line(const RasterTarget& t, const RasterState& s, const D3DTLVERTEX& a, const D3DTLVERTEX& b) {
    RasterPipeline p;
    Raster_Prepare(p, t, s);
    Raster_DrawLine(p, a, b);
}

void Raster_Triangle(const RasterTarget& t, const RasterState& s, const D3DTLVERTEX& a, const D3DTLVERTEX& b,
                     const D3DTLVERTEX& c) {
    RasterPipeline p;
    Raster_Prepare(p, t, s);
    Raster_DrawTriangle(p, a, b, c);
}

void Raster_Clear(const RasterTarget& t, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool color,
                  D3DCOLOR value, bool depth) {
    // The right and bottom limits are exclusive. Clipping comes first, so an empty or inverted
    // rectangle returns before the width becomes an unsigned size.
    x1 = std::max(x1, 0), y1 = std::max(y1, 0);
    x2 = std::min(x2, t.width), y2 = std::min(y2, t.height);
    if (x1 >= x2 || y1 >= y2) {
        return;
    }
    const size_t n = static_cast<size_t>(x2 - x1);
    // One row is built and copied to every row of the rectangle.
    auto fill = [&](uint8_t* base, int32_t pitch, size_t bytes, uint32_t pixel) {
        std::vector<uint8_t> line(n * bytes);
        for (size_t i = 0; i < n; ++i) {
            // Copies the low bytes of the pixel, which relies on a little-endian machine for
            // two-byte formats.
            std::memcpy(&line[i * bytes], &pixel, bytes);
        }
        for (int32_t y = y1; y < y2; ++y) {
            std::memcpy(base + static_cast<std::ptrdiff_t>(y) * pitch +
                            static_cast<std::ptrdiff_t>(x1) * bytes,
                        line.data(), line.size());
        }
    };
    if (color) {
        // The alpha of the clear colour is ignored; 32-bit targets get 255, as in WriteTarget.
        uint32_t r = (value >> 16) & 255, g = (value >> 8) & 255, b = value & 255;
        if (t.bits == 16) {
            fill(t.pixels, t.pitch, 2, ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        } else {
            fill(t.pixels, t.pitch, 4, 0xFF000000u | (r << 16) | (g << 8) | b);
        }
    }
    if (depth && t.z) {
        // Depth is cleared to the format's largest value, the same one Shade calculates for a
        // depth of 1.0.
        fill(t.z, t.zPitch, t.zBits == 16 ? 2 : 4, static_cast<uint32_t>(ZMaxOf(t.zBits)));
    }
}
