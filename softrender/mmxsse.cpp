// The packed forms of KuvMMX's landscape routines in SSE2, the x86-64 baseline: the same 16-bit
// lanes, wrapping adds, high-half multiplies and saturating packs as the reference forms spell out
// one channel at a time, so both give the same bytes. Without SSE2 the packed table is the
// reference one.
#include "softrender/mmxops.h"

#include "softrender/coders.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

inline __m128i Load(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
inline void Store(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}
inline __m128i Load64(const void* p) {
    return _mm_loadl_epi64(static_cast<const __m128i*>(p));
}
inline void Store64(void* p, __m128i v) {
    _mm_storel_epi64(static_cast<__m128i*>(p), v);
}
inline uint32_t Low32(__m128i v) {
    return uint32_t(_mm_cvtsi128_si32(v));
}

void SampleCells(uint32_t* cells, int n, uint32_t x, uint32_t y, int32_t dx, int32_t dy, int sideLog2) {
    const __m128i mask = _mm_set1_epi32(int32_t((1u << sideLog2) - 1));
    const __m128i shift = _mm_cvtsi32_si128(sideLog2);
    __m128i px = _mm_setr_epi32(int32_t(x), int32_t(x + uint32_t(dx)), int32_t(x + 2 * uint32_t(dx)),
                                int32_t(x + 3 * uint32_t(dx)));
    __m128i py = _mm_setr_epi32(int32_t(y), int32_t(y + uint32_t(dy)), int32_t(y + 2 * uint32_t(dy)),
                                int32_t(y + 3 * uint32_t(dy)));
    const __m128i sx = _mm_set1_epi32(int32_t(4 * uint32_t(dx))),
                  sy = _mm_set1_epi32(int32_t(4 * uint32_t(dy)));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i cx = _mm_and_si128(_mm_srli_epi32(px, 16), mask);
        const __m128i cy = _mm_sll_epi32(_mm_and_si128(_mm_srli_epi32(py, 16), mask), shift);
        Store(cells + i, _mm_or_si128(cx, cy));
        px = _mm_add_epi32(px, sx);
        py = _mm_add_epi32(py, sy);
    }
    MMXPlainRoutines.SampleCells(cells + i, n - i, x + uint32_t(i) * uint32_t(dx),
                                 y + uint32_t(i) * uint32_t(dy), dx, dy, sideLog2);
}

void BlendCells(uint32_t* out, const uint32_t* a, const uint32_t* b, const uint16_t* f, int n) {
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m128i va = _mm_unpacklo_epi8(Load64(a + i), zero);
        const __m128i vb = _mm_unpacklo_epi8(Load64(b + i), zero);
        // f[i] in the four lanes of the first pixel, f[i + 1] in those of the second.
        const __m128i vf =
            _mm_unpacklo_epi64(_mm_set1_epi16(int16_t(f[i])), _mm_set1_epi16(int16_t(f[i + 1])));
        // (2 x diff x f) >> 16 is (diff x f) >> 15.
        const __m128i d = _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(vb, va), 1), vf);
        Store64(out + i, _mm_packus_epi16(_mm_add_epi16(va, d), zero));
    }
    MMXPlainRoutines.BlendCells(out + i, a + i, b + i, f + i, n - i);
}

void LightAndFog(LandRecord* records, int n, uint32_t fog) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i vfog = _mm_unpacklo_epi8(_mm_set1_epi32(int32_t(fog)), zero);
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m128i r0 = Load(records + i), r1 = Load(records + i + 1);
        // colour 0, colour 1, multiplier 0, multiplier 1
        const __m128i cm = _mm_unpackhi_epi32(r0, r1);
        const __m128i c = _mm_unpacklo_epi8(cm, zero), m = _mm_unpackhi_epi8(cm, zero);
        const __m128i lit = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(c, m), 7), vfog);
        const __m128i packed = _mm_packus_epi16(lit, zero);
        records[i].colour = Low32(packed);
        records[i + 1].colour = Low32(_mm_srli_si128(packed, 4));
    }
    MMXPlainRoutines.LightAndFog(records + i, n - i, fog);
}

// The four channel steps and accumulators of a ramp as 16-bit lanes of one pixel.
inline __m128i ChannelSteps(uint32_t from, uint32_t to, int32_t len) {
    alignas(16) int16_t s[8] = {};
    for (int k = 0; k < 4; k++) {
        const int32_t diff = int32_t((to >> (8 * k)) & 255) - int32_t((from >> (8 * k)) & 255);
        s[k] = int16_t(MMX_ChannelStep(diff << 7, len));
    }
    return _mm_load_si128(reinterpret_cast<const __m128i*>(s));
}

// Pixels j0 .. j1 - 1 of a ramp whose pixel j is the accumulator (from << 7) + 64 + j x step.
void RampPixels(uint32_t* out, uint32_t from, __m128i step, int j0, int j1) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i base = _mm_add_epi16(
        _mm_slli_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(from)), zero), 7), _mm_set1_epi16(64));
    const __m128i step1 = _mm_unpacklo_epi64(step, step);
    // lanes 0..3 pixel j, lanes 4..7 pixel j + 1
    __m128i acc = _mm_add_epi16(_mm_unpacklo_epi64(base, base),
                                _mm_mullo_epi16(step1, _mm_setr_epi16(0, 0, 0, 0, 1, 1, 1, 1)));
    acc = _mm_add_epi16(acc, _mm_mullo_epi16(step1, _mm_set1_epi16(int16_t(j0))));
    const __m128i step2 = _mm_add_epi16(step1, step1);
    int j = j0;
    for (; j + 2 <= j1; j += 2) {
        Store64(out + j, _mm_packus_epi16(_mm_srai_epi16(acc, 7), zero));
        acc = _mm_add_epi16(acc, step2);
    }
    if (j < j1) {
        out[j] = Low32(_mm_packus_epi16(_mm_srai_epi16(acc, 7), zero));
    }
}

void ExpandRecords(const LandRecord* records, int n, int32_t* rows, uint32_t* colours, int columns) {
    for (int k = 0; k < n; k++) {
        const LandRecord& b = records[k];
        if (k > 0) {
            const LandRecord& a = records[k - 1];
            const int32_t gap = b.column - a.column;
            const int32_t mid = a.column + 1;
            if (gap == 2 && mid >= 0 && mid < columns) {
                rows[mid] = (a.row + b.row) >> 1;
                colours[mid] = MMX_HalfWay(a.colour, b.colour);
            } else if (gap >= 3) {
                const int32_t len = std::min(gap, MMX_RECIP_ENTRIES - 1);
                const int first = std::max(1, -a.column), end = std::min(len, columns - a.column);
                if (first < end) {
                    const uint32_t rowStep = uint32_t(b.row - a.row) * MMXTables.recip[size_t(len)];
                    const uint32_t rowAcc = (uint32_t(a.row) << 16) + 0x8000;
                    __m128i acc = _mm_add_epi32(
                        _mm_set1_epi32(int32_t(rowAcc + uint32_t(first) * rowStep)),
                        _mm_setr_epi32(0, int32_t(rowStep), int32_t(2 * rowStep), int32_t(3 * rowStep)));
                    const __m128i step4 = _mm_set1_epi32(int32_t(4 * rowStep));
                    int j = first;
                    for (; j + 4 <= end; j += 4) {
                        Store(rows + a.column + j, _mm_srai_epi32(acc, 16));
                        acc = _mm_add_epi32(acc, step4);
                    }
                    for (; j < end; j++) {
                        rows[a.column + j] = int32_t(rowAcc + uint32_t(j) * rowStep) >> 16;
                    }
                    RampPixels(colours + a.column, a.colour, ChannelSteps(a.colour, b.colour, len), first,
                               end);
                }
            }
        }
        if (b.column >= 0 && b.column < columns) {
            rows[b.column] = b.row;
            colours[b.column] = b.colour;
        }
    }
}

void PrepareColumns(const int32_t* rows, const uint32_t* colours, const int16_t* tops, int16_t* curRows,
                    uint32_t* curColours, uint8_t* visible, int n, int slice) {
    const __m128i depth = _mm_set1_epi32(int32_t(uint32_t(slice) << 24));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i r = _mm_packs_epi32(Load(rows + i), Load(rows + i + 4));
        Store(curRows + i, r);
        Store(curColours + i, _mm_or_si128(Load(colours + i), depth));
        Store(curColours + i + 4, _mm_or_si128(Load(colours + i + 4), depth));
        const __m128i v = _mm_cmpgt_epi16(Load(tops + i), r);
        Store64(visible + i, _mm_packs_epi16(v, v));
    }
    MMXPlainRoutines.PrepareColumns(rows + i, colours + i, tops + i, curRows + i, curColours + i, visible + i,
                                    n - i, slice);
}

void DrawGouraudSpans(const GouraudSpan* spans, int n, uint32_t* buffer) {
    for (int s = 0; s < n; s++) {
        const GouraudSpan& sp = spans[s];
        if (sp.count <= 0) {
            continue;
        }
        const int32_t len = std::clamp(std::max(sp.d, sp.count + 1), 2, MMX_RECIP_ENTRIES - 1);
        RampPixels(buffer + sp.offset, sp.top, ChannelSteps(sp.top, sp.bottom, len), 0, sp.count);
    }
}

void ConvertColumns(const uint32_t* a, const uint32_t* b, int rows, uint8_t* view, ptrdiff_t pitch, int form,
                    int swap) {
    const __m128i low3 = _mm_set1_epi32(0x070707);
    const __m128i mr = _mm_set1_epi32(0x7C00), mg = _mm_set1_epi32(0x3E0), mb = _mm_set1_epi32(0x1F);
    __m128i carry = _mm_setzero_si128(); // lanes 0 and 1: the two columns
    for (int y = 0; y < rows; y++) {
        const __m128i p = _mm_adds_epu8(
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(a[y])), _mm_cvtsi32_si128(int32_t(b[y]))), carry);
        carry = _mm_and_si128(p, low3);
        const __m128i idx = _mm_or_si128(
            _mm_or_si128(_mm_and_si128(_mm_srli_epi32(p, 9), mr), _mm_and_si128(_mm_srli_epi32(p, 6), mg)),
            _mm_and_si128(_mm_srli_epi32(p, 3), mb));
        const __m128i depth = _mm_srli_epi32(p, 24);
        const uint32_t ia = Low32(idx), ib = Low32(_mm_srli_si128(idx, 4));
        const uint8_t da = uint8_t(Low32(depth)), db = uint8_t(Low32(_mm_srli_si128(depth, 4)));
        if (form == MMX_CONVERT_1X1) {
            uint8_t* row = view + y * pitch;
            row[0] = Hi2Pal8[ia];
            row[1] = da;
            row[2] = Hi2Pal8[ib];
            row[3] = db;
            continue;
        }
        const uint16_t qa = Hi2Pal16[ia], qb = Hi2Pal16[ib];
        const uint8_t a0 = uint8_t(qa), a1 = uint8_t(qa >> 8), b0 = uint8_t(qb), b1 = uint8_t(qb >> 8);
        const uint8_t straight[8] = {a0, da, a1, da, b0, db, b1, db};
        const uint8_t crossed[8] = {a1, da, a0, da, b1, db, b0, db};
        if (form == MMX_CONVERT_2X2) {
            std::copy_n(straight, 8, view + 2 * y * pitch);
            std::copy_n(crossed, 8, view + (2 * y + 1) * pitch);
        } else {
            std::copy_n(((swap ^ y) & 1) != 0 ? crossed : straight, 8, view + y * pitch);
        }
    }
}

void FillColumn(uint32_t* destination, uint32_t value, int bytes) {
    const int n = std::max(bytes, 0) / 4;
    const __m128i v = _mm_set1_epi32(int32_t(value));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        Store(destination + i, v);
    }
    for (; i < n; i++) {
        destination[i] = value;
    }
}

void PackSpans(int count, const uint8_t* source, uint8_t* destination) {
    count &= ~7;
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i lo = _mm_and_si128(Load(source + 2 * i), lowBytes);
        const __m128i hi = _mm_and_si128(Load(source + 2 * i + 16), lowBytes);
        Store(destination + i, _mm_packus_epi16(lo, hi));
    }
    if (i < count) {
        Store64(destination + i,
                _mm_packus_epi16(_mm_and_si128(Load(source + 2 * i), lowBytes), _mm_setzero_si128()));
    }
}

} // namespace

const MMXRoutines MMXPackedRoutines = {
    .SampleCells = SampleCells,
    .BlendCells = BlendCells,
    .LightAndFog = LightAndFog,
    .ExpandRecords = ExpandRecords,
    .PrepareColumns = PrepareColumns,
    .DrawGouraudSpans = DrawGouraudSpans,
    .ConvertColumns = ConvertColumns,
    .FillColumn = FillColumn,
    .PackSpans = PackSpans,
};

#else

const MMXRoutines MMXPackedRoutines = MMXPlainRoutines;

#endif
