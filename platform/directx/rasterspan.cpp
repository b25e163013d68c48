// The specialised span functions of the software rasterizer: four pixels at a time in SSE2, one function
// per texture filter, target depth and depth test; the rest of the state is read from the setup, a branch
// per four pixels that does not change along a span. The arithmetic is the general pixel pipeline's, to
// the bit: 8-bit products rounded to nearest, bilinear weights in 1/256, blends divided exactly by 255.
#include "platform/directx/rasterspan.h"

#include <emmintrin.h>

#include <cstring>

#define KUV_INLINE __attribute__((always_inline)) inline

namespace {

KUV_INLINE __m128i Load(const int16_t* p) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}
KUV_INLINE __m128i Load(const uint16_t* p) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}
KUV_INLINE __m128i Load(const int32_t* p) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}

// a * b / 255 rounded to nearest, in 16-bit lanes holding bytes.
KUV_INLINE __m128i Mul8(__m128i a, __m128i b) {
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// min(255, (s * fs + d * fd + 127) / 255): sums that saturate 16 bits give 255 all the same, and
// (x + 1 + x / 256) / 256 is x / 255 for every 16-bit x.
KUV_INLINE __m128i BlendChannels(__m128i s, __m128i fs, __m128i d, __m128i fd) {
    __m128i x = _mm_adds_epu16(_mm_mullo_epi16(s, fs), _mm_mullo_epi16(d, fd));
    x = _mm_adds_epu16(x, _mm_set1_epi16(127));
    x = _mm_adds_epu16(x, _mm_add_epi16(_mm_srli_epi16(x, 8), _mm_set1_epi16(1)));
    return _mm_srli_epi16(x, 8);
}

// (a * (256 - w) + b * w) / 256 rounded down, per channel.
KUV_INLINE __m128i Lerp(__m128i a, __m128i b, __m128i w) {
    __m128i inv = _mm_sub_epi16(_mm_set1_epi16(256), w);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, inv), _mm_mullo_epi16(b, w)), 8);
}

// Each pixel's alpha copied to its four lanes.
KUV_INLINE __m128i SpreadAlpha(__m128i c) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, 0xFF), 0xFF);
}

// The rounding of a colour to a byte: 0 at or below 0 (and for NaN), 255 from 254.5, else c + 0.5
// truncated.
KUV_INLINE __m128i ToByte(__m128 c) {
    c = _mm_max_ps(c, _mm_setzero_ps());
    c = _mm_min_ps(_mm_add_ps(c, _mm_set1_ps(0.5f)), _mm_set1_ps(255.0f));
    return _mm_cvttps_epi32(c);
}

// Four bytes in 32-bit lanes spread to the lanes of their pixels: (lo, hi) for pixels (0, 1), (2, 3).
KUV_INLINE void SpreadBytes(__m128i v, __m128i& lo, __m128i& hi) {
    __m128i w = _mm_packs_epi32(v, v);
    w = _mm_unpacklo_epi16(w, w);
    lo = _mm_unpacklo_epi32(w, w);
    hi = _mm_unpackhi_epi32(w, w);
}

// Four packed 0xAARRGGBB pixels as 16-bit lanes.
KUV_INLINE void Unpack(__m128i p, __m128i& lo, __m128i& hi) {
    lo = _mm_unpacklo_epi8(p, _mm_setzero_si128());
    hi = _mm_unpackhi_epi8(p, _mm_setzero_si128());
}

// The comparison rule as masks: (a < b and less) or (a == b and equal) or (a > b and greater).
KUV_INLINE __m128i Compare(__m128i a, __m128i b, const int32_t (&m)[3][4]) {
    __m128i lt = _mm_and_si128(_mm_cmplt_epi32(a, b), Load(m[0]));
    __m128i eq = _mm_and_si128(_mm_cmpeq_epi32(a, b), Load(m[1]));
    __m128i gt = _mm_and_si128(_mm_cmpgt_epi32(a, b), Load(m[2]));
    return _mm_or_si128(_mm_or_si128(lt, eq), gt);
}

// floor(t * 65536) for |t| below 2^14; truncation rounds toward zero, so negative fractions step down.
KUV_INLINE __m128i Fixed16(__m128 t) {
    __m128 s = _mm_mul_ps(t, _mm_set1_ps(65536.0f));
    __m128i i = _mm_cvttps_epi32(s);
    return _mm_add_epi32(i, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), s)));
}

KUV_INLINE __m128i Address(__m128i c, const int16_t* andMask, const int16_t* lo, const int16_t* hi) {
    c = _mm_and_si128(c, Load(andMask));
    return _mm_min_epi16(_mm_max_epi16(c, Load(lo)), Load(hi));
}

KUV_INLINE __m128i Gather(const uint32_t* texels, __m128i index) {
    alignas(16) int32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
    return _mm_setr_epi32(static_cast<int32_t>(texels[i[0]]), static_cast<int32_t>(texels[i[1]]),
                          static_cast<int32_t>(texels[i[2]]), static_cast<int32_t>(texels[i[3]]));
}

KUV_INLINE __m128i Factor(int32_t f, __m128i s, __m128i d) {
    const __m128i full = _mm_set1_epi16(255);
    switch (f) {
    case D3DBLEND_ONE:
    case D3DBLEND_DESTALPHA: // the targets have no alpha: it reads as 255
        return full;
    case D3DBLEND_SRCCOLOR:
        return s;
    case D3DBLEND_INVSRCCOLOR:
        return _mm_sub_epi16(full, s);
    case D3DBLEND_SRCALPHA:
        return SpreadAlpha(s);
    case D3DBLEND_INVSRCALPHA:
        return _mm_sub_epi16(full, SpreadAlpha(s));
    case D3DBLEND_DESTCOLOR:
        return d;
    case D3DBLEND_INVDESTCOLOR:
        return _mm_sub_epi16(full, d);
    default: // zero, inverse destination alpha, and saturation against a destination alpha of 255
        return _mm_setzero_si128();
    }
}

struct Vectors {
    __m128 base[kAttrCount];
    __m128 step[kAttrCount];
};

KUV_INLINE __m128 At(const Vectors& v, int k, __m128 idx) {
    return _mm_add_ps(v.base[k], _mm_mul_ps(v.step[k], idx));
}

// The texels of four pixels, as 16-bit lanes.
template <int Tex> KUV_INLINE void Texels(const RasterSpanSetup& s, const Vectors& v, __m128 idx, __m128i& lo,
                                          __m128i& hi) {
    __m128 w = At(v, kAttrW, idx);
    __m128 u = _mm_div_ps(At(v, kAttrU, idx), w);
    __m128 t = _mm_div_ps(At(v, kAttrV, idx), w);
    __m128 tu = _mm_mul_ps(u, _mm_set1_ps(s.texW));
    __m128 tv = _mm_mul_ps(t, _mm_set1_ps(s.texH));
    const __m128 limit = _mm_set1_ps(16384.0f);
    const __m128 sign = _mm_set1_ps(-0.0f);
    __m128 inside = _mm_and_ps(_mm_cmplt_ps(_mm_andnot_ps(sign, tu), limit),
                               _mm_cmplt_ps(_mm_andnot_ps(sign, tv), limit));
    if (_mm_movemask_ps(inside) != 0xF) {
        // Far outside the texture (or w through zero): the general sampler folds such coordinates.
        alignas(16) float uu[4], vv[4];
        _mm_store_ps(uu, u);
        _mm_store_ps(vv, t);
        int32_t c[4];
        for (int k = 0; k < 4; ++k) {
            c[k] = static_cast<int32_t>(Raster_SampleAt(*s.texture, s.addressU, s.addressV, Tex == kSpanBilinear,
                                                        uu[k], vv[k]));
        }
        Unpack(_mm_setr_epi32(c[0], c[1], c[2], c[3]), lo, hi);
        return;
    }
    const __m128i shift = _mm_cvtsi32_si128(s.texShift);
    const __m128i zero = _mm_setzero_si128();
    if constexpr (Tex == kSpanNearest) {
        __m128i x = _mm_srai_epi32(Fixed16(tu), 16), y = _mm_srai_epi32(Fixed16(tv), 16);
        __m128i xy = Address(_mm_packs_epi32(x, y), s.andUV, s.minUV, s.maxUV);
        __m128i index =
            _mm_add_epi32(_mm_unpacklo_epi16(xy, zero), _mm_sll_epi32(_mm_unpackhi_epi16(xy, zero), shift));
        Unpack(Gather(s.texels, index), lo, hi);
    } else {
        const __m128i half = _mm_set1_epi32(32768);
        __m128i fu = _mm_sub_epi32(Fixed16(tu), half), fv = _mm_sub_epi32(Fixed16(tv), half);
        __m128i x0 = _mm_srai_epi32(fu, 16), y0 = _mm_srai_epi32(fv, 16);
        const __m128i one = _mm_set1_epi32(1);
        __m128i xs = Address(_mm_packs_epi32(x0, _mm_add_epi32(x0, one)), s.andU, s.minU, s.maxU);
        __m128i ys = Address(_mm_packs_epi32(y0, _mm_add_epi32(y0, one)), s.andV, s.minV, s.maxV);
        __m128i xa = _mm_unpacklo_epi16(xs, zero), xb = _mm_unpackhi_epi16(xs, zero);
        __m128i ra = _mm_sll_epi32(_mm_unpacklo_epi16(ys, zero), shift);
        __m128i rb = _mm_sll_epi32(_mm_unpackhi_epi16(ys, zero), shift);
        __m128i c00l, c00h, c10l, c10h, c01l, c01h, c11l, c11h;
        Unpack(Gather(s.texels, _mm_add_epi32(xa, ra)), c00l, c00h);
        Unpack(Gather(s.texels, _mm_add_epi32(xb, ra)), c10l, c10h);
        Unpack(Gather(s.texels, _mm_add_epi32(xa, rb)), c01l, c01h);
        Unpack(Gather(s.texels, _mm_add_epi32(xb, rb)), c11l, c11h);
        const __m128i byte = _mm_set1_epi32(255);
        __m128i wxl, wxh, wyl, wyh;
        SpreadBytes(_mm_and_si128(_mm_srli_epi32(fu, 8), byte), wxl, wxh);
        SpreadBytes(_mm_and_si128(_mm_srli_epi32(fv, 8), byte), wyl, wyh);
        lo = Lerp(Lerp(c00l, c10l, wxl), Lerp(c01l, c11l, wxl), wyl);
        hi = Lerp(Lerp(c00h, c10h, wxh), Lerp(c01h, c11h, wxh), wyh);
    }
    lo = _mm_or_si128(lo, Load(s.texAlphaOr));
    hi = _mm_or_si128(hi, Load(s.texAlphaOr));
}

// Combines the texel and the diffuse colour by the texture-blend mode.
KUV_INLINE __m128i Combine(const RasterSpanSetup& s, __m128i c, __m128i t) {
    const __m128i alpha = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    switch (s.texBlend) {
    case D3DTBLEND_DECAL:
    case D3DTBLEND_COPY:
        return t;
    case D3DTBLEND_MODULATE:
    case D3DTBLEND_MODULATEALPHA:
        return Mul8(_mm_or_si128(c, Load(s.modulateOr)), t);
    case D3DTBLEND_DECALALPHA: {
        __m128i ta = SpreadAlpha(t);
        __m128i rgb = _mm_add_epi16(Mul8(c, _mm_sub_epi16(_mm_set1_epi16(255), ta)), Mul8(t, ta));
        return _mm_or_si128(_mm_andnot_si128(alpha, rgb), _mm_and_si128(alpha, c));
    }
    case D3DTBLEND_ADD: {
        __m128i rgb = _mm_min_epi16(_mm_adds_epu16(c, t), _mm_set1_epi16(255));
        return _mm_or_si128(_mm_andnot_si128(alpha, rgb), _mm_and_si128(alpha, c));
    }
    default:
        return c;
    }
}

KUV_INLINE __m128i Fog(const RasterSpanSetup& s, __m128i c, __m128i k) {
    const __m128i alpha = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    __m128i rgb =
        _mm_add_epi16(Mul8(c, k), Mul8(Load(s.fogColour), _mm_sub_epi16(_mm_set1_epi16(255), k)));
    return _mm_or_si128(_mm_andnot_si128(alpha, rgb), _mm_and_si128(alpha, c));
}

// The target's pixels as 16-bit lanes (a 16-bit target's 5-6-5 widened the way the display shows it).
template <int Bits> KUV_INLINE void ReadTarget(const uint8_t* p, __m128i& lo, __m128i& hi) {
    if constexpr (Bits == 32) {
        Unpack(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lo, hi);
    } else {
        __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        __m128i r = _mm_srli_epi16(v, 11);
        __m128i g = _mm_and_si128(_mm_srli_epi16(v, 5), _mm_set1_epi16(63));
        __m128i b = _mm_and_si128(v, _mm_set1_epi16(31));
        r = _mm_or_si128(_mm_slli_epi16(r, 3), _mm_srli_epi16(r, 2));
        g = _mm_or_si128(_mm_slli_epi16(g, 2), _mm_srli_epi16(g, 4));
        b = _mm_or_si128(_mm_slli_epi16(b, 3), _mm_srli_epi16(b, 2));
        __m128i bg = _mm_unpacklo_epi16(b, g);
        __m128i ra = _mm_unpacklo_epi16(r, _mm_set1_epi16(255));
        lo = _mm_unpacklo_epi32(bg, ra);
        hi = _mm_unpackhi_epi32(bg, ra);
    }
}

// 32-bit lanes of 0 .. 65535 narrowed to 16-bit lanes (the low four).
KUV_INLINE __m128i Narrow(__m128i v) {
    v = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
    return _mm_packs_epi32(v, v);
}

template <int Bits> KUV_INLINE void WriteTarget(uint8_t* p, __m128i lo, __m128i hi, __m128i keep, bool all) {
    __m128i px = _mm_packus_epi16(lo, hi);
    if constexpr (Bits == 32) {
        px = _mm_or_si128(px, _mm_set1_epi32(static_cast<int32_t>(0xFF000000u)));
        if (!all) {
            __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            px = _mm_or_si128(_mm_and_si128(keep, px), _mm_andnot_si128(keep, old));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), px);
    } else {
        __m128i r = _mm_and_si128(_mm_srli_epi32(px, 8), _mm_set1_epi32(0xF800));
        __m128i g = _mm_and_si128(_mm_srli_epi32(px, 5), _mm_set1_epi32(0x07E0));
        __m128i b = _mm_and_si128(_mm_srli_epi32(px, 3), _mm_set1_epi32(0x001F));
        __m128i v = Narrow(_mm_or_si128(_mm_or_si128(r, g), b));
        if (!all) {
            __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
            __m128i k = _mm_packs_epi32(keep, keep);
            v = _mm_or_si128(_mm_and_si128(k, v), _mm_andnot_si128(k, old));
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
    }
}

// Four pixels of a span; `first` is the index of the first one in the span.
template <int Tex, int Bits, bool Z>
KUV_INLINE void Group(const RasterSpanSetup& s, const Vectors& v, uint8_t* cp, uint8_t* zp, float first) {
    const __m128 idx = _mm_add_ps(_mm_set1_ps(first), _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f));
    const __m128i ones = _mm_set1_epi32(-1);
    __m128i keep = ones;
    __m128i zNew = _mm_setzero_si128(), zOld = _mm_setzero_si128();
    if constexpr (Z) {
        __m128 zf = _mm_min_ps(_mm_max_ps(At(v, kAttrZ, idx), _mm_setzero_ps()), _mm_set1_ps(1.0f));
        // Scaled in double, as the general pipeline does: no float rounding before the quantisation.
        const __m128d scale = _mm_set1_pd(65535.0), half = _mm_set1_pd(0.5);
        __m128d z01 = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(zf), scale), half);
        __m128d z23 = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(zf, zf)), scale), half);
        zNew = _mm_unpacklo_epi64(_mm_cvttpd_epi32(z01), _mm_cvttpd_epi32(z23));
        zOld = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(zp)), _mm_setzero_si128());
        keep = Compare(zNew, zOld, s.zCmp);
        if (_mm_movemask_epi8(keep) == 0) {
            return;
        }
    }
    __m128i lo, hi;
    if (s.constColour) {
        lo = hi = Load(s.colour);
    } else {
        __m128i r = ToByte(At(v, kAttrR, idx)), g = ToByte(At(v, kAttrG, idx));
        __m128i b = ToByte(At(v, kAttrB, idx)), a = ToByte(At(v, kAttrA, idx));
        __m128i px = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(a, 24), _mm_slli_epi32(r, 16)),
                                  _mm_or_si128(_mm_slli_epi32(g, 8), b));
        Unpack(px, lo, hi);
    }
    if constexpr (Tex != kSpanNoTexture) {
        __m128i tlo, thi;
        Texels<Tex>(s, v, idx, tlo, thi);
        lo = Combine(s, lo, tlo);
        hi = Combine(s, hi, thi);
    }
    if (s.fog) {
        if (!s.constFog) {
            __m128i klo, khi;
            SpreadBytes(ToByte(At(v, kAttrFog, idx)), klo, khi);
            lo = Fog(s, lo, klo);
            hi = Fog(s, hi, khi);
        } else if (s.fogByte != 255) {
            __m128i k = _mm_set1_epi16(static_cast<int16_t>(s.fogByte));
            lo = Fog(s, lo, k);
            hi = Fog(s, hi, k);
        }
    }
    if (s.alphaTest) {
        __m128i a = _mm_packs_epi32(_mm_srli_epi64(lo, 48), _mm_srli_epi64(hi, 48));
        keep = _mm_and_si128(keep, Compare(_mm_slli_epi32(a, 8), _mm_set1_epi32(s.alphaRef), s.alphaCmp));
        if (_mm_movemask_epi8(keep) == 0) {
            return;
        }
    }
    if (s.blend) {
        __m128i dlo, dhi;
        ReadTarget<Bits>(cp, dlo, dhi);
        lo = BlendChannels(lo, Factor(s.srcBlend, lo, dlo), dlo, Factor(s.dstBlend, lo, dlo));
        hi = BlendChannels(hi, Factor(s.srcBlend, hi, dhi), dhi, Factor(s.dstBlend, hi, dhi));
    }
    bool all = _mm_movemask_epi8(keep) == 0xFFFF;
    WriteTarget<Bits>(cp, lo, hi, keep, all);
    if constexpr (Z) {
        if (s.zWrite) {
            __m128i z = _mm_or_si128(_mm_and_si128(keep, zNew), _mm_andnot_si128(keep, zOld));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(zp), Narrow(z));
        }
    }
}

template <int Tex, int Bits, bool Z>
void Span(const RasterSpanSetup& s, uint8_t* colour, uint8_t* z, int32_t count, const RasterSpanRow& row) {
    constexpr int32_t bytes = Bits / 8;
    Vectors v;
    for (int k = 0; k < kAttrCount; ++k) {
        v.base[k] = _mm_set1_ps(row.base[k]);
        v.step[k] = _mm_set1_ps(row.step[k]);
    }
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        Group<Tex, Bits, Z>(s, v, colour + i * bytes, Z ? z + i * 2 : nullptr, static_cast<float>(i));
    }
    if (i == count) {
        return;
    }
    // The last one to three pixels go through a copy, so that nothing past the span is read or written.
    size_t n = static_cast<size_t>(count - i);
    alignas(16) uint8_t cbuf[16] = {};
    alignas(16) uint8_t zbuf[8] = {};
    std::memcpy(cbuf, colour + i * bytes, n * bytes);
    if constexpr (Z) {
        std::memcpy(zbuf, z + i * 2, n * 2);
    }
    Group<Tex, Bits, Z>(s, v, cbuf, zbuf, static_cast<float>(i));
    std::memcpy(colour + i * bytes, cbuf, n * bytes);
    if constexpr (Z) {
        std::memcpy(z + i * 2, zbuf, n * 2);
    }
}

template <int Tex, int Bits> RasterSpanFn ChooseZ(bool zTest) {
    return zTest ? Span<Tex, Bits, true> : Span<Tex, Bits, false>;
}

template <int Tex> RasterSpanFn ChooseBits(int32_t bits, bool zTest) {
    return bits == 16 ? ChooseZ<Tex, 16>(zTest) : ChooseZ<Tex, 32>(zTest);
}

} // namespace

RasterSpanFn RasterSpan_Choose(RasterSpanTex tex, int32_t bits, bool zTest) {
    switch (tex) {
    case kSpanNearest:
        return ChooseBits<kSpanNearest>(bits, zTest);
    case kSpanBilinear:
        return ChooseBits<kSpanBilinear>(bits, zTest);
    default:
        return ChooseBits<kSpanNoTexture>(bits, zTest);
    }
}
