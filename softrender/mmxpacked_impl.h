// The packed forms of KuvMMX's landscape routines, written once and compiled twice: in SSE2
// (mmxsse.cpp, KUV_MMX_LANES 4, every x86-64) and in AVX2 (mmxavx2.cpp, KUV_MMX_LANES 8, chosen at
// run time where the processor has it). Both give the reference forms' bytes: the same 16-bit lanes,
// wrapping adds, high-half multiplies and saturating packs that the reference spells out one channel
// at a time. Ramps run several pixels a store; the frame's conversion runs four or eight columns side
// by side, a row at a time, each lane carrying its own column's error down.
//
// Everything here has internal linkage (the two copies are compiled for different processors and must
// never be merged), and nothing from the standard library is instantiated.
#ifndef KUV_MMX_LANES
#error "define KUV_MMX_LANES (4 or 8) before including this file"
#endif

#include "softrender/mmxops.h"
#include "softrender/softcoders.h"

#include <immintrin.h>

#define KUV_INLINE __attribute__((always_inline)) inline

namespace {

constexpr int kLanes = KUV_MMX_LANES;

// ---- helpers ---------------------------------------------------------------------------------------

KUV_INLINE int Min(int a, int b) {
    return a < b ? a : b;
}
KUV_INLINE int Max(int a, int b) {
    return a > b ? a : b;
}

// The 15-bit index of a colour and the per-byte mean, as mmxops.h has them.
KUV_INLINE uint32_t Index15(uint32_t c) {
    return ((c >> 9) & 0x7C00) | ((c >> 6) & 0x3E0) | ((c >> 3) & 0x1F);
}
KUV_INLINE uint32_t HalfWay(uint32_t a, uint32_t b) {
    return (a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu);
}

// The tables as plain arrays.
KUV_INLINE const uint16_t* Recip() {
    return reinterpret_cast<const uint16_t*>(&MMXTables.recip);
}
// Both reciprocal tables, 1/i and from MMX_RECIP_ENTRIES on 8/i.
KUV_INLINE const uint16_t* RecipBoth() {
    static_assert(offsetof(MMXTableSet, recip) == 0 &&
                      offsetof(MMXTableSet, recip8) == sizeof(MMXTables.recip),
                  "the 8/i table follows the 1/i table");
    return reinterpret_cast<const uint16_t*>(&MMXTables);
}
KUV_INLINE const uint8_t* Pal8() {
    return reinterpret_cast<const uint8_t*>(&Hi2Pal8);
}
KUV_INLINE const uint16_t* Pal16() {
    return reinterpret_cast<const uint16_t*>(&Hi2Pal16);
}

KUV_INLINE __m128i Load(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
KUV_INLINE void Store(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}
KUV_INLINE __m128i Load64(const void* p) {
    return _mm_loadl_epi64(static_cast<const __m128i*>(p));
}
KUV_INLINE void Store64(void* p, __m128i v) {
    _mm_storel_epi64(static_cast<__m128i*>(p), v);
}
KUV_INLINE uint32_t Low32(__m128i v) {
    return uint32_t(_mm_cvtsi128_si32(v));
}
KUV_INLINE __m128i Blend128(__m128i old, __m128i fresh, __m128i mask) {
    return _mm_or_si128(_mm_and_si128(mask, fresh), _mm_andnot_si128(mask, old));
}

// Lane masks: from kFirstLanes + 8 - n, the first n of four or eight 32-bit lanes set.
alignas(32) constexpr int32_t kFirstLanes[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
KUV_INLINE __m128i FirstLanes(int n) {
    return Load(kFirstLanes + 8 - n);
}
#if KUV_MMX_LANES == 8
KUV_INLINE __m256i FirstLanes8(int n) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kFirstLanes + 8 - n));
}
#endif

// ---- cells, blends, light ----------------------------------------------------------------------------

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

// ---- ramps -------------------------------------------------------------------------------------------

// A ramp's per-channel steps from one pixel to another over len rows (2 .. MMX_RECIP_ENTRIES - 1),
// 8.7 fixed point in the four low 16-bit lanes and again in the four high ones: (diff << 7) times
// 1/len kept to the high half of the product, or from 17 rows on times 8/len and shifted back by 3.
KUV_INLINE __m128i RampStep(uint32_t from, uint32_t to, int32_t len) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i diff = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(to)), zero),
                                       _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(from)), zero));
    // Ramp lengths come in no order, so the table is chosen by arithmetic rather than a branch.
    const int longer = len > MMX_RECIP_SHORT ? 1 : 0;
    const uint16_t r = RecipBoth()[len + longer * MMX_RECIP_ENTRIES];
    const __m128i step = _mm_sra_epi16(_mm_mulhi_epi16(_mm_slli_epi16(diff, 7), _mm_set1_epi16(int16_t(r))),
                                       _mm_cvtsi32_si128(3 * longer));
    return _mm_unpacklo_epi64(step, step);
}

// Pixels j0 .. j1 - 1 of a ramp whose pixel j is per channel the accumulator (from << 7) + 64 +
// j x step in 16 bits, shifted back by 7 and saturated to a byte. Roomy: the memory goes on for a
// whole store past j1, and the last store puts back what it holds there rather than taking a tail
// pixel by pixel.
KUV_INLINE void RampPixels(uint32_t* out, uint32_t from, __m128i step, int j0, int j1, bool roomy) {
    if (j0 >= j1) {
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i base = _mm_add_epi16(
        _mm_slli_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(from)), zero), 7), _mm_set1_epi16(64));
    // a: pixels j and j + 1 in the low and high four lanes; b: j + 2 and j + 3.
    const __m128i first = _mm_add_epi16(base, _mm_mullo_epi16(step, _mm_set1_epi16(int16_t(j0))));
    __m128i a = _mm_unpacklo_epi64(first, _mm_add_epi16(first, step));
    const __m128i step2 = _mm_add_epi16(step, step);
    const __m128i step4 = _mm_add_epi16(step2, step2);
    __m128i b = _mm_add_epi16(a, step2);
    int j = j0;
#if KUV_MMX_LANES == 8
    // The tail under a mask whether or not there is room: no load of what lies past the ramp, which may
    // have just been stored and would make the load wait.
    static_cast<void>(roomy);
    // Pixels j, j + 1 | j + 4, j + 5 and j + 2, j + 3 | j + 6, j + 7: the in-lane pack puts the eight
    // in order.
    __m256i wa = _mm256_inserti128_si256(_mm256_castsi128_si256(a), _mm_add_epi16(a, step4), 1);
    __m256i wb = _mm256_inserti128_si256(_mm256_castsi128_si256(b), _mm_add_epi16(b, step4), 1);
    const __m256i step8 = _mm256_broadcastsi128_si256(_mm_add_epi16(step4, step4));
    for (; j + 8 <= j1; j += 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j),
                            _mm256_packus_epi16(_mm256_srai_epi16(wa, 7), _mm256_srai_epi16(wb, 7)));
        wa = _mm256_add_epi16(wa, step8);
        wb = _mm256_add_epi16(wb, step8);
    }
    if (j == j1) {
        return;
    }
    _mm256_maskstore_epi32(reinterpret_cast<int*>(out + j), FirstLanes8(j1 - j),
                           _mm256_packus_epi16(_mm256_srai_epi16(wa, 7), _mm256_srai_epi16(wb, 7)));
#else
    if (roomy && j1 - j0 <= 4) {
        // A short ramp in one store.
        const __m128i v = _mm_packus_epi16(_mm_srai_epi16(a, 7), _mm_srai_epi16(b, 7));
        Store(out + j, Blend128(Load(out + j), v, FirstLanes(j1 - j)));
        return;
    }
    for (; j + 4 <= j1; j += 4) {
        Store(out + j, _mm_packus_epi16(_mm_srai_epi16(a, 7), _mm_srai_epi16(b, 7)));
        a = _mm_add_epi16(a, step4);
        b = _mm_add_epi16(b, step4);
    }
    if (j == j1) {
        return;
    }
    if (roomy) {
        const __m128i v = _mm_packus_epi16(_mm_srai_epi16(a, 7), _mm_srai_epi16(b, 7));
        Store(out + j, Blend128(Load(out + j), v, FirstLanes(j1 - j)));
        return;
    }
    if (j + 2 <= j1) {
        Store64(out + j, _mm_packus_epi16(_mm_srai_epi16(a, 7), zero));
        a = b;
        j += 2;
    }
    if (j < j1) {
        out[j] = Low32(_mm_packus_epi16(_mm_srai_epi16(a, 7), zero));
    }
#endif
}

// Entries first .. end - 1 of a run of rows, entry j (rowAcc + j x rowStep) >> 16; roomy as above.
#if KUV_MMX_LANES == 8
// Eight entries a store, the tail under a mask.
KUV_INLINE void RowRun(int32_t* out, uint32_t rowAcc, uint32_t rowStep, int first, int end, bool) {
    const __m256i steps = _mm256_set1_epi32(int32_t(rowStep));
    __m256i acc = _mm256_add_epi32(_mm256_set1_epi32(int32_t(rowAcc + uint32_t(first) * rowStep)),
                                   _mm256_mullo_epi32(steps, _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    const __m256i step8 = _mm256_slli_epi32(steps, 3);
    int j = first;
    for (; j + 8 <= end; j += 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), _mm256_srai_epi32(acc, 16));
        acc = _mm256_add_epi32(acc, step8);
    }
    if (j < end) {
        _mm256_maskstore_epi32(out + j, FirstLanes8(end - j), _mm256_srai_epi32(acc, 16));
    }
}
#else
KUV_INLINE void RowRun(int32_t* out, uint32_t rowAcc, uint32_t rowStep, int first, int end, bool roomy) {
    // 0, 1, 2 and 3 steps in the lanes: the step shifted up by one, two and three lanes.
    const __m128i s1 = _mm_set1_epi32(int32_t(rowStep));
    const __m128i ramp =
        _mm_add_epi32(_mm_add_epi32(_mm_slli_si128(s1, 4), _mm_slli_si128(s1, 8)), _mm_slli_si128(s1, 12));
    __m128i acc = _mm_add_epi32(_mm_set1_epi32(int32_t(rowAcc + uint32_t(first) * rowStep)), ramp);
    const __m128i step4 = _mm_slli_epi32(s1, 2);
    int j = first;
    for (; j + 4 <= end; j += 4) {
        Store(out + j, _mm_srai_epi32(acc, 16));
        acc = _mm_add_epi32(acc, step4);
    }
    if (j == end) {
        return;
    }
    if (roomy) {
        Store(out + j, Blend128(Load(out + j), _mm_srai_epi32(acc, 16), FirstLanes(end - j)));
        return;
    }
    for (; j < end; j++) {
        out[j] = int32_t(rowAcc + uint32_t(j) * rowStep) >> 16;
    }
}
#endif

// ---- records to columns ----------------------------------------------------------------------------

#if KUV_MMX_LANES == 8
// Runs of up to this many columns between two records are drawn in two masked stores of eight.
constexpr int kShortRun = 16;

// The gap - 1 columns between two records gap (3 .. kShortRun + 1) apart, all on the view, from their
// first at rows and colours on: RowRun's and RampPixels' values, stored so that nothing past the run is
// read or written (a load there would wait for the stores just made into it). Most gaps are a few
// columns and go in plain stores: up to three in stores of their exact size, up to eight in two stores
// of four that overlap where there are fewer; only longer ones end under a mask, which costs more.
KUV_INLINE void ShortRun(const LandRecord& a, const LandRecord& b, int32_t gap, int32_t* rows,
                         uint32_t* colours) {
    const int n = gap - 1;
    // Rows: entry j (rowAcc + j x rowStep) >> 16, j from 1.
    const uint32_t rowStep = uint32_t(b.row - a.row) * Recip()[gap];
    const __m256i steps = _mm256_set1_epi32(int32_t(rowStep));
    const __m256i acc =
        _mm256_add_epi32(_mm256_set1_epi32(int32_t((uint32_t(a.row) << 16) + 0x8000)),
                         _mm256_mullo_epi32(steps, _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8)));
    const __m256i rowsFirst = _mm256_srai_epi32(acc, 16);
    // Colours: pixels 1, 2 | 5, 6 and 3, 4 | 7, 8, which the in-lane pack puts in order.
    const __m256i step = _mm256_broadcastq_epi64(RampStep(a.colour, b.colour, gap));
    const __m256i base = _mm256_broadcastq_epi64(_mm_add_epi16(
        _mm_slli_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(a.colour)), _mm_setzero_si128()), 7),
        _mm_set1_epi16(64)));
    const __m256i wa = _mm256_add_epi16(
        base, _mm256_mullo_epi16(step, _mm256_setr_epi16(1, 1, 1, 1, 2, 2, 2, 2, 5, 5, 5, 5, 6, 6, 6, 6)));
    const __m256i wb = _mm256_add_epi16(
        base, _mm256_mullo_epi16(step, _mm256_setr_epi16(3, 3, 3, 3, 4, 4, 4, 4, 7, 7, 7, 7, 8, 8, 8, 8)));
    const __m256i coloursFirst = _mm256_packus_epi16(_mm256_srai_epi16(wa, 7), _mm256_srai_epi16(wb, 7));
    const __m128i r = _mm256_castsi256_si128(rowsFirst), c = _mm256_castsi256_si128(coloursFirst);
    if (n < 4) {
        Store64(rows, r);
        Store64(colours, c);
        if (n == 3) {
            rows[2] = _mm_extract_epi32(r, 2);
            colours[2] = uint32_t(_mm_extract_epi32(c, 2));
        }
        return;
    }
    if (n <= 8) {
        // The first four and the last four, overlapping where there are fewer than eight.
        const __m256i last =
            _mm256_add_epi32(_mm256_set1_epi32(n - 4), _mm256_setr_epi32(0, 1, 2, 3, 0, 0, 0, 0));
        Store(rows, r);
        Store(colours, c);
        Store(rows + n - 4, _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(rowsFirst, last)));
        Store(colours + n - 4, _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(coloursFirst, last)));
        return;
    }
    int* out = reinterpret_cast<int*>(colours);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(rows), rowsFirst);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(colours), coloursFirst);
    const __m256i second = FirstLanes8(n - 8);
    const __m256i step8 = _mm256_slli_epi16(step, 3);
    _mm256_maskstore_epi32(rows + 8, second,
                           _mm256_srai_epi32(_mm256_add_epi32(acc, _mm256_slli_epi32(steps, 3)), 16));
    _mm256_maskstore_epi32(out + 8, second,
                           _mm256_packus_epi16(_mm256_srai_epi16(_mm256_add_epi16(wa, step8), 7),
                                               _mm256_srai_epi16(_mm256_add_epi16(wb, step8), 7)));
}
#endif

// Record k: the columns between it and record k - 1, then its own column.
KUV_INLINE void ExpandOne(const LandRecord* records, int k, int32_t* rows, uint32_t* colours, int columns) {
    const LandRecord& b = records[k];
    if (k > 0) {
        const LandRecord& a = records[k - 1];
        const int32_t gap = b.column - a.column;
        const int32_t mid = a.column + 1;
        if (gap == 2 && mid >= 0 && mid < columns) {
            rows[mid] = (a.row + b.row) >> 1;
            colours[mid] = HalfWay(a.colour, b.colour);
        } else if (gap >= 3) {
#if KUV_MMX_LANES == 8
            if (gap <= kShortRun + 1 && a.column >= 0 && b.column <= columns) {
                ShortRun(a, b, gap, rows + a.column + 1, colours + a.column + 1);
                if (b.column < columns) {
                    rows[b.column] = b.row;
                    colours[b.column] = b.colour;
                }
                return;
            }
#endif
            const int32_t len = Min(gap, MMX_RECIP_ENTRIES - 1);
            const int first = Max(1, -a.column), end = Min(len, columns - a.column);
            if (first < end) {
                const uint32_t rowStep = uint32_t(b.row - a.row) * Recip()[len];
                const uint32_t rowAcc = (uint32_t(a.row) << 16) + 0x8000;
                const bool roomy = a.column + end + kLanes <= columns;
                RowRun(rows + a.column, rowAcc, rowStep, first, end, roomy);
                RampPixels(colours + a.column, a.colour, RampStep(a.colour, b.colour, len), first, end,
                           roomy);
            }
        }
    }
    if (b.column >= 0 && b.column < columns) {
        rows[b.column] = b.row;
        colours[b.column] = b.colour;
    }
}

void ExpandRecords(const LandRecord* records, int n, int32_t* rows, uint32_t* colours, int columns) {
    if (n <= 0) {
        return;
    }
    ExpandOne(records, 0, rows, colours, columns);
    const __m128i ahead = _mm_setr_epi32(1, 2, 3, 4);
    int k = 1;
    while (k < n) {
        // Four records on the four columns after the last one, all on the view, leave no gaps: their
        // rows and colours are copied straight. Looked for only where the next record is the next
        // column, so that slices whose records lie further apart do not pay for the look.
        const int32_t last = records[k - 1].column;
        if (records[k].column == last + 1 && k + 4 <= n && last >= -1 && last + 4 < columns) {
            const __m128i r0 = Load(records + k), r1 = Load(records + k + 1);
            const __m128i r2 = Load(records + k + 2), r3 = Load(records + k + 3);
            const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
            const __m128i cols = _mm_unpacklo_epi64(t0, t1);
            const __m128i want = _mm_add_epi32(_mm_set1_epi32(last), ahead);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(cols, want)) == 0xFFFF) {
                Store(rows + last + 1, _mm_unpackhi_epi64(t0, t1));
                Store(colours + last + 1,
                      _mm_unpacklo_epi64(_mm_unpackhi_epi32(r0, r1), _mm_unpackhi_epi32(r2, r3)));
                k += 4;
                continue;
            }
        }
        ExpandOne(records, k, rows, colours, columns);
        k++;
    }
}

void PrepareColumns(const int32_t* rows, const uint32_t* colours, int16_t* curRows, uint32_t* curColours,
                    int n, int slice) {
    const __m128i depth = _mm_set1_epi32(int32_t(uint32_t(slice) << 24));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i r = _mm_packs_epi32(Load(rows + i), Load(rows + i + 4));
        Store(curRows + i, r);
        Store(curColours + i, _mm_or_si128(Load(colours + i), depth));
        Store(curColours + i + 4, _mm_or_si128(Load(colours + i + 4), depth));
    }
    MMXPlainRoutines.PrepareColumns(rows + i, colours + i, curRows + i, curColours + i, n - i, slice);
}

void DrawGouraudSpans(const GouraudSpan* spans, int n, uint32_t* buffer) {
    for (int s = 0; s < n; s++) {
        const GouraudSpan& sp = spans[s];
        if (sp.count <= 0) {
            continue;
        }
        const int32_t len = Min(Max(Max(sp.d, sp.count + 1), 2), MMX_RECIP_ENTRIES - 1);
        RampPixels(buffer + sp.offset, sp.top, RampStep(sp.top, sp.bottom, len), 0, sp.count, true);
    }
}

// ---- the frame's conversion ------------------------------------------------------------------------

// A converted pixel's view pixels: the pair of the 2 x 1 and 2 x 2 forms from its palette pair q, the
// first index left unless crossed, and the depth byte in each second byte.
KUV_INLINE uint32_t PairPixels(uint32_t q, uint32_t depth, bool crossed) {
    const uint32_t colours = crossed ? (q >> 8) | ((q & 0xFF) << 16) : (q & 0xFF) | ((q & 0xFF00) << 8);
    return colours | depth * 0x01000100u;
}

KUV_INLINE void Put32(uint8_t* p, uint32_t v) {
    __builtin_memcpy(p, &v, 4);
}

// Rows y0 .. y1 - 1 of one column one pixel at a time, the error carried on from and back into carry;
// out is the column's view pixel on view row 0.
void ConvertRows(const uint32_t* column, int y0, int y1, int rows, uint8_t* out, ptrdiff_t pitch, int form,
                 uint32_t& carry) {
    for (int y = y0; y < y1; y++) {
        const __m128i p =
            _mm_adds_epu8(_mm_cvtsi32_si128(int32_t(column[y])), _mm_cvtsi32_si128(int32_t(carry)));
        const uint32_t v = Low32(p);
        carry = v & 0x070707;
        const uint32_t index = Index15(v), depth = v >> 24;
        if (form == MMX_CONVERT_1X1) {
            uint8_t* o = out + ptrdiff_t(y) * pitch;
            o[0] = Pal8()[index];
            o[1] = uint8_t(depth);
        } else if (form == MMX_CONVERT_2X1) {
            Put32(out + ptrdiff_t(y) * pitch, PairPixels(Pal16()[index], depth, ((rows - y) & 1) != 0));
        } else {
            Put32(out + ptrdiff_t(2 * y) * pitch, PairPixels(Pal16()[index], depth, false));
            Put32(out + ptrdiff_t(2 * y + 1) * pitch, PairPixels(Pal16()[index], depth, true));
        }
    }
}

#if KUV_MMX_LANES == 8

using Vec = __m256i;

KUV_INLINE Vec Splat(int32_t v) {
    return _mm256_set1_epi32(v);
}
KUV_INLINE Vec And(Vec a, Vec b) {
    return _mm256_and_si256(a, b);
}
KUV_INLINE Vec Or(Vec a, Vec b) {
    return _mm256_or_si256(a, b);
}
KUV_INLINE Vec AddSat8(Vec a, Vec b) {
    return _mm256_adds_epu8(a, b);
}
template <int N> KUV_INLINE Vec Srl(Vec a) {
    return _mm256_srli_epi32(a, N);
}
template <int N> KUV_INLINE Vec Sll(Vec a) {
    return _mm256_slli_epi32(a, N);
}

// Rows y .. y + 3 of the eight columns, a vector a row, lane c column c.
KUV_INLINE void LoadRows(const uint32_t* pixels, int32_t step, int y, Vec (&v)[4]) {
    Vec x[4];
#pragma GCC unroll 4
    for (int c = 0; c < 4; c++) {
        x[c] = _mm256_inserti128_si256(_mm256_castsi128_si256(Load(pixels + ptrdiff_t(c) * step + y)),
                                       Load(pixels + ptrdiff_t(c + 4) * step + y), 1);
    }
    const Vec t0 = _mm256_unpacklo_epi32(x[0], x[1]), t1 = _mm256_unpacklo_epi32(x[2], x[3]);
    const Vec t2 = _mm256_unpackhi_epi32(x[0], x[1]), t3 = _mm256_unpackhi_epi32(x[2], x[3]);
    v[0] = _mm256_unpacklo_epi64(t0, t1);
    v[1] = _mm256_unpackhi_epi64(t0, t1);
    v[2] = _mm256_unpacklo_epi64(t2, t3);
    v[3] = _mm256_unpackhi_epi64(t2, t3);
}

KUV_INLINE Vec LoadRow(const uint32_t* pixels, int32_t step, int y) {
    return _mm256_setr_epi32(int32_t(pixels[y]), int32_t(pixels[step + y]), int32_t(pixels[2 * step + y]),
                             int32_t(pixels[3 * step + y]), int32_t(pixels[4 * step + y]),
                             int32_t(pixels[5 * step + y]), int32_t(pixels[6 * step + y]),
                             int32_t(pixels[7 * step + y]));
}

// Per lane the palette entry of the 15-bit index: byte entries (Hi2Pal8) or pairs (Hi2Pal16). The
// gather reads four bytes, so the last few indices of a table are looked up one by one.
template <bool Pairs> KUV_INLINE Vec Lookup(Vec index) {
    constexpr int kSafe = Pairs ? HI2PAL_COLORS - 2 : HI2PAL_COLORS - 4;
    const Vec safe = _mm256_cmpgt_epi32(Splat(kSafe + 1), index);
    const Vec zero = _mm256_setzero_si256();
    Vec q;
    if constexpr (Pairs) {
        q = _mm256_mask_i32gather_epi32(zero, reinterpret_cast<const int*>(Pal16()), index, safe, 2);
        q = And(q, Splat(0xFFFF));
    } else {
        q = _mm256_mask_i32gather_epi32(zero, reinterpret_cast<const int*>(Pal8()), index, safe, 1);
        q = And(q, Splat(0xFF));
    }
    if (_mm256_movemask_epi8(safe) != -1) {
        alignas(32) uint32_t ix[kLanes], qs[kLanes];
        _mm256_store_si256(reinterpret_cast<__m256i*>(ix), index);
        _mm256_store_si256(reinterpret_cast<__m256i*>(qs), q);
        for (int c = 0; c < kLanes; c++) {
            if (int32_t(ix[c]) > kSafe) {
                qs[c] = Pairs ? Pal16()[ix[c]] : Pal8()[ix[c]];
            }
        }
        q = _mm256_load_si256(reinterpret_cast<const __m256i*>(qs));
    }
    return q;
}

// The eight lanes (each below 0x10000) as 16-bit view pixels in order, and a lane mask to match.
KUV_INLINE __m128i Pack16(Vec v) {
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi32(v, v), 0x08));
}
KUV_INLINE __m128i Mask16(Vec m) {
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packs_epi32(m, m), 0x08));
}
KUV_INLINE void StorePixels16(uint8_t* out, Vec v) {
    Store(out, Pack16(v));
}
// Only the lanes of the mask; the view keeps the others.
KUV_INLINE void StorePixels16(uint8_t* out, Vec v, Vec mask) {
    Store(out, _mm_blendv_epi8(Load(out), Pack16(v), Mask16(mask)));
}
KUV_INLINE void StorePixels32(uint8_t* out, Vec v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
}
KUV_INLINE void StorePixels32(uint8_t* out, Vec v, Vec mask) {
    __m256i* p = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(p, _mm256_blendv_epi8(_mm256_loadu_si256(p), v, mask));
}
// Per lane: the value is at most y (signed).
KUV_INLINE Vec AtMost(Vec v, int y) {
    return _mm256_cmpgt_epi32(Splat(y + 1), v);
}
KUV_INLINE Vec LoadCarry(const uint32_t* carry) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(carry));
}
KUV_INLINE void StoreLanes(uint32_t* out, Vec v) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(out), v);
}

#else

using Vec = __m128i;

KUV_INLINE Vec Splat(int32_t v) {
    return _mm_set1_epi32(v);
}
KUV_INLINE Vec And(Vec a, Vec b) {
    return _mm_and_si128(a, b);
}
KUV_INLINE Vec Or(Vec a, Vec b) {
    return _mm_or_si128(a, b);
}
KUV_INLINE Vec AddSat8(Vec a, Vec b) {
    return _mm_adds_epu8(a, b);
}
template <int N> KUV_INLINE Vec Srl(Vec a) {
    return _mm_srli_epi32(a, N);
}
template <int N> KUV_INLINE Vec Sll(Vec a) {
    return _mm_slli_epi32(a, N);
}

// Rows y .. y + 3 of the four columns, a vector a row, lane c column c.
KUV_INLINE void LoadRows(const uint32_t* pixels, int32_t step, int y, Vec (&v)[4]) {
    const Vec x0 = Load(pixels + y), x1 = Load(pixels + step + y);
    const Vec x2 = Load(pixels + ptrdiff_t(2) * step + y), x3 = Load(pixels + ptrdiff_t(3) * step + y);
    const Vec t0 = _mm_unpacklo_epi32(x0, x1), t1 = _mm_unpacklo_epi32(x2, x3);
    const Vec t2 = _mm_unpackhi_epi32(x0, x1), t3 = _mm_unpackhi_epi32(x2, x3);
    v[0] = _mm_unpacklo_epi64(t0, t1);
    v[1] = _mm_unpackhi_epi64(t0, t1);
    v[2] = _mm_unpacklo_epi64(t2, t3);
    v[3] = _mm_unpackhi_epi64(t2, t3);
}

KUV_INLINE Vec LoadRow(const uint32_t* pixels, int32_t step, int y) {
    return _mm_setr_epi32(int32_t(pixels[y]), int32_t(pixels[step + y]), int32_t(pixels[2 * step + y]),
                          int32_t(pixels[3 * step + y]));
}

template <bool Pairs> KUV_INLINE Vec Lookup(Vec index) {
    alignas(16) uint32_t ix[kLanes];
    _mm_store_si128(reinterpret_cast<__m128i*>(ix), index);
    if constexpr (Pairs) {
        return _mm_setr_epi32(int32_t(Pal16()[ix[0]]), int32_t(Pal16()[ix[1]]), int32_t(Pal16()[ix[2]]),
                              int32_t(Pal16()[ix[3]]));
    } else {
        return _mm_setr_epi32(int32_t(Pal8()[ix[0]]), int32_t(Pal8()[ix[1]]), int32_t(Pal8()[ix[2]]),
                              int32_t(Pal8()[ix[3]]));
    }
}

KUV_INLINE __m128i Pack16(Vec v) {
    // Values below 0x10000: subtracting 0x8000 lets the signed pack keep them.
    const Vec bias = _mm_set1_epi32(0x8000);
    const Vec packed = _mm_packs_epi32(_mm_sub_epi32(v, bias), _mm_sub_epi32(v, bias));
    return _mm_add_epi16(packed, _mm_set1_epi16(int16_t(-0x8000)));
}
KUV_INLINE Vec Blend(Vec old, Vec fresh, Vec mask) {
    return _mm_or_si128(_mm_and_si128(mask, fresh), _mm_andnot_si128(mask, old));
}
KUV_INLINE void StorePixels16(uint8_t* out, Vec v) {
    Store64(out, Pack16(v));
}
KUV_INLINE void StorePixels16(uint8_t* out, Vec v, Vec mask) {
    Store64(out, Blend(Load64(out), Pack16(v), _mm_packs_epi32(mask, mask)));
}
KUV_INLINE void StorePixels32(uint8_t* out, Vec v) {
    Store(out, v);
}
KUV_INLINE void StorePixels32(uint8_t* out, Vec v, Vec mask) {
    Store(out, Blend(Load(out), v, mask));
}
KUV_INLINE Vec AtMost(Vec v, int y) {
    return _mm_cmpgt_epi32(Splat(y + 1), v);
}
KUV_INLINE Vec LoadCarry(const uint32_t* carry) {
    return Load(carry);
}
KUV_INLINE void StoreLanes(uint32_t* out, Vec v) {
    _mm_store_si128(reinterpret_cast<__m128i*>(out), v);
}

#endif

// Per lane the 15-bit index of the colour: the top five bits of red, green and blue.
#if KUV_MMX_LANES == 8
// The three fields' sum by two multiply-adds: blue + 32 green in the low half, red in the high, then
// low + 1024 high.
KUV_INLINE Vec Index15Lanes(Vec p) {
    const Vec fives = And(Srl<3>(p), Splat(0x001F1F1F));
    return _mm256_madd_epi16(_mm256_maddubs_epi16(fives, Splat(0x00012001)), Splat(0x04000001));
}
#else
KUV_INLINE Vec Index15Lanes(Vec p) {
    return Or(Or(And(Srl<9>(p), Splat(0x7C00)), And(Srl<6>(p), Splat(0x3E0))), And(Srl<3>(p), Splat(0x1F)));
}
#endif

// One row of the group's columns converted, the carry vector going on down. Masked: only the lanes of
// active take part; the others read as 0, carry nothing and leave the view as it is.
template <int Form, bool Masked = false>
KUV_INLINE void ConvertRow(Vec pixel, Vec& carry, int y, int rows, uint8_t* view, ptrdiff_t pitch,
                           Vec active = Vec{}) {
    if constexpr (Masked) {
        pixel = And(pixel, active);
    }
    const Vec p = AddSat8(pixel, carry);
    carry = And(p, Splat(0x070707));
    const Vec index = Index15Lanes(p);
    const Vec depth = Srl<24>(p);
    if constexpr (Form == MMX_CONVERT_1X1) {
        uint8_t* out = view + ptrdiff_t(y) * pitch;
        if constexpr (Masked) {
            StorePixels16(out, Or(Lookup<false>(index), Sll<8>(depth)), active);
            return;
        }
        if constexpr (kLanes == 8) {
            // One gather and one store a row of eight.
            StorePixels16(out, Or(Lookup<false>(index), Sll<8>(depth)));
            return;
        }
        // The depth bytes a store, then each colour byte straight from the table.
        StorePixels16(out, Sll<8>(depth));
        alignas(32) uint32_t ix[kLanes];
        StoreLanes(ix, index);
#pragma GCC unroll 8
        for (int c = 0; c < kLanes; c++) {
            out[2 * c] = Pal8()[ix[c]];
        }
        return;
    }
    const Vec q = Lookup<true>(index);
    const Vec depths = Or(Sll<8>(depth), Sll<24>(depth));
    const Vec straight = Or(Or(And(q, Splat(0xFF)), Sll<8>(And(q, Splat(0xFF00)))), depths);
    const Vec crossed = Or(Or(Srl<8>(q), Sll<16>(And(q, Splat(0xFF)))), depths);
    const auto put = [&](uint8_t* out, Vec v) {
        if constexpr (Masked) {
            StorePixels32(out, v, active);
        } else {
            StorePixels32(out, v);
        }
    };
    if constexpr (Form == MMX_CONVERT_2X1) {
        put(view + ptrdiff_t(y) * pitch, ((rows - y) & 1) != 0 ? crossed : straight);
    } else {
        put(view + ptrdiff_t(2 * y) * pitch, straight);
        put(view + ptrdiff_t(2 * y + 1) * pitch, crossed);
    }
}

// Up to kChunkGroups groups of kLanes adjacent columns. Each column alone from its own top down to the
// lowest top of its group; then every group side by side, its columns in the lanes, band of rows by
// band, so that a band of the view is written whole while its lines are in the cache.
constexpr int kChunkGroups = 32, kBandRows = 16;

template <int Form>
void ConvertChunk(const uint32_t* pixels, int32_t step, const int16_t* tops, int groups, int rows,
                  uint8_t* view, ptrdiff_t pitch) {
    constexpr int kBytes = Form == MMX_CONVERT_1X1 ? 2 : 4;
    int start[kChunkGroups];
    Vec acc[kChunkGroups];
    int first = rows;
    for (int g = 0; g < groups; g++) {
        // From the group's highest top to its lowest, the columns whose landscape has begun.
        alignas(32) int32_t top[kLanes];
        int highest = rows;
        start[g] = 0;
        for (int c = 0; c < kLanes; c++) {
            top[c] = Min(Max(tops[g * kLanes + c], 0), rows);
            highest = Min(highest, top[c]);
            start[g] = Max(start[g], top[c]);
        }
        const Vec topLanes = LoadCarry(reinterpret_cast<const uint32_t*>(top));
        const uint32_t* p = pixels + ptrdiff_t(g) * kLanes * step;
        uint8_t* v = view + g * kLanes * kBytes;
        acc[g] = Splat(0);
        // Four rows a load: the lanes above their columns' tops read what lies there and are masked off.
        int y = highest;
        for (; y + 4 <= start[g]; y += 4) {
            Vec r[4];
            LoadRows(p, step, y, r);
#pragma GCC unroll 4
            for (int k = 0; k < 4; k++) {
                ConvertRow<Form, true>(r[k], acc[g], y + k, rows, v, pitch, AtMost(topLanes, y + k));
            }
        }
        for (; y < start[g]; y++) {
            ConvertRow<Form, true>(LoadRow(p, step, y), acc[g], y, rows, v, pitch, AtMost(topLanes, y));
        }
        first = Min(first, start[g]);
    }
    for (int band = first; band < rows; band += kBandRows) {
        const int bandEnd = Min(band + kBandRows, rows);
        for (int g = 0; g < groups; g++) {
            const uint32_t* p = pixels + ptrdiff_t(g) * kLanes * step;
            uint8_t* v = view + g * kLanes * kBytes;
            int y = Max(band, start[g]);
            // The columns' lines two bands on, which no prefetcher following a few streams foresees.
#pragma GCC unroll 8
            for (int c = 0; c < kLanes; c++) {
                _mm_prefetch(reinterpret_cast<const char*>(p + ptrdiff_t(c) * step + band + 2 * kBandRows),
                             _MM_HINT_T0);
            }
            for (; y + 4 <= bandEnd; y += 4) {
                Vec r[4];
                LoadRows(p, step, y, r);
#pragma GCC unroll 4
                for (int k = 0; k < 4; k++) {
                    ConvertRow<Form>(r[k], acc[g], y + k, rows, v, pitch);
                }
            }
            for (; y < bandEnd; y++) {
                ConvertRow<Form>(LoadRow(p, step, y), acc[g], y, rows, v, pitch);
            }
        }
    }
}

template <int Form>
void ConvertForm(const uint32_t* pixels, int32_t step, const int16_t* tops, int columns, int rows,
                 uint8_t* view, ptrdiff_t pitch) {
    constexpr int kBytes = Form == MMX_CONVERT_1X1 ? 2 : 4;
    int c = 0;
    while (c + kLanes <= columns) {
        const int groups = Min((columns - c) / kLanes, kChunkGroups);
        ConvertChunk<Form>(pixels + ptrdiff_t(c) * step, step, tops + c, groups, rows, view + kBytes * c,
                           pitch);
        c += groups * kLanes;
    }
    for (; c < columns; c++) {
        uint32_t carry = 0;
        ConvertRows(pixels + ptrdiff_t(c) * step, Max(tops[c], 0), rows, rows, view + kBytes * c, pitch, Form,
                    carry);
    }
}

void ConvertColumns(const uint32_t* pixels, int32_t step, const int16_t* tops, int columns, int rows,
                    uint8_t* view, ptrdiff_t pitch, int form) {
    if (form == MMX_CONVERT_1X1) {
        ConvertForm<MMX_CONVERT_1X1>(pixels, step, tops, columns, rows, view, pitch);
    } else if (form == MMX_CONVERT_2X1) {
        ConvertForm<MMX_CONVERT_2X1>(pixels, step, tops, columns, rows, view, pitch);
    } else {
        ConvertForm<MMX_CONVERT_2X2>(pixels, step, tops, columns, rows, view, pitch);
    }
}

// ---- rising columns ----------------------------------------------------------------------------------

// One short ramp of count pixels (3 .. MMX_SHORT_RAMP) at p, from its pixel 0 accumulators (base) by its
// step, four 16-bit channels each. Stores only: what lies past a ramp is seldom in the cache, and
// loading it to write it back would hold everything up until it came.
#if KUV_MMX_LANES == 8
// Eight-pixel stores masked to the ramp, the second only for a ramp of more than eight pixels (a store
// under an empty mask is not free, and most ramps are short). Each pixel from the accumulator and the step
// broadcast from memory, times its index, which keeps the work off the shuffle unit: pixels 0, 1 | 4, 5 and
// 2, 3 | 6, 7, which the in-lane pack puts in order.
KUV_INLINE void ShortRamp(uint32_t* p, const int16_t* step, const int16_t* base, int count) {
    static_assert(MMX_SHORT_RAMP <= 16, "two stores a ramp");
    int64_t step64 = 0, base64 = 0;
    __builtin_memcpy(&step64, step, 8);
    __builtin_memcpy(&base64, base, 8);
    const __m256i s = _mm256_set1_epi64x(step64), b = _mm256_set1_epi64x(base64);
    const __m256i wa = _mm256_add_epi16(
        b, _mm256_mullo_epi16(s, _mm256_setr_epi16(0, 0, 0, 0, 1, 1, 1, 1, 4, 4, 4, 4, 5, 5, 5, 5)));
    const __m256i wb = _mm256_add_epi16(
        b, _mm256_mullo_epi16(s, _mm256_setr_epi16(2, 2, 2, 2, 3, 3, 3, 3, 6, 6, 6, 6, 7, 7, 7, 7)));
    const __m256i step8 = _mm256_slli_epi16(s, 3);
    const __m256i first = _mm256_packus_epi16(_mm256_srai_epi16(wa, 7), _mm256_srai_epi16(wb, 7));
    const __m256i second = _mm256_packus_epi16(_mm256_srai_epi16(_mm256_add_epi16(wa, step8), 7),
                                               _mm256_srai_epi16(_mm256_add_epi16(wb, step8), 7));
    _mm256_maskstore_epi32(reinterpret_cast<int*>(p), FirstLanes8(Min(count, 8)), first);
    if (count > 8) {
        _mm256_maskstore_epi32(reinterpret_cast<int*>(p + 8), FirstLanes8(count - 8), second);
    }
}
#else
// Four four-pixel stores, the last ending on the ramp's last pixel, overlapping where the ramp is not a
// multiple of four long (two two-pixel stores for three pixels).
KUV_INLINE void ShortRamp(uint32_t* p, const int16_t* stepAt, const int16_t* baseAt, int count) {
    static_assert(MMX_SHORT_RAMP <= 16, "four stores a ramp");
    const __m128i zero = _mm_setzero_si128();
    const __m128i step = Load64(stepAt), base = Load64(baseAt);
    // Pixels 0 and 1 in the low and high four lanes, and the step of both.
    const __m128i steps = _mm_unpacklo_epi64(step, step);
    const __m128i a = _mm_unpacklo_epi64(base, _mm_add_epi16(base, step));
    const __m128i step2 = _mm_add_epi16(steps, steps);
    // Pixels j and j + 1.
    const auto at = [&](int j) {
        return _mm_add_epi16(a, _mm_mullo_epi16(steps, _mm_set1_epi16(int16_t(j))));
    };
    const auto two = [&](int j) { return _mm_packus_epi16(_mm_srai_epi16(at(j), 7), zero); };
    const auto four = [&](int j) {
        const __m128i aj = at(j);
        return _mm_packus_epi16(_mm_srai_epi16(aj, 7), _mm_srai_epi16(_mm_add_epi16(aj, step2), 7));
    };
    if (count < 4) {
        Store64(p, two(0));
        Store64(p + count - 2, two(count - 2));
        return;
    }
    Store(p, four(0));
    const int j1 = Min(4, count - 4), j2 = Min(8, count - 4);
    Store(p + j1, four(j1));
    Store(p + j2, four(j2));
    Store(p + count - 4, four(count - 4));
}
#endif

#if KUV_MMX_LANES == 8
// The reciprocals of eight ramp lengths (2 .. MMX_RAMP_PIECES) as the tables hold them: 0x10000 / len, or
// from 17 rows on 0x80000 / len, rounded down, and 0x7FFF for 2. Divided all at once, where eight
// lookups would be put together lane by lane: the true quotients of such small lengths lie at least
// 1/64 from the next whole number, and single precision is off by less than 1/256 at most.
KUV_INLINE __m128i Reciprocals(__m128i len) {
    static_assert(MMX_RAMP_PIECES <= 64, "lengths whose quotients single precision keeps apart");
    const __m256i len32 = _mm256_cvtepi16_epi32(len);
    const __m256i longer = _mm256_cmpgt_epi32(len32, _mm256_set1_epi32(MMX_RECIP_SHORT));
    const __m256 numerator =
        _mm256_blendv_ps(_mm256_set1_ps(65536.0f), _mm256_set1_ps(524288.0f), _mm256_castsi256_ps(longer));
    const __m256i quotient = _mm256_min_epi32(
        _mm256_cvttps_epi32(_mm256_div_ps(numerator, _mm256_cvtepi32_ps(len32))), _mm256_set1_epi32(0x7FFF));
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packs_epi32(quotient, quotient), 0x08));
}
#else
// The reciprocals of eight ramp lengths (2 .. MMX_RAMP_PIECES): 1/len, or from 17 rows on 8/len.
KUV_INLINE __m128i Reciprocals(__m128i len) {
    alignas(16) int16_t lens[8];
    Store(lens, len);
    // Put together in a register: eight small stores read back as one would wait for all of them.
    const auto r = [&](int c) {
        return int(RecipBoth()[lens[c] + (lens[c] > MMX_RECIP_SHORT ? MMX_RECIP_ENTRIES : 0)]);
    };
    __m128i recip = _mm_cvtsi32_si128(r(0));
    recip = _mm_insert_epi16(recip, r(1), 1);
    recip = _mm_insert_epi16(recip, r(2), 2);
    recip = _mm_insert_epi16(recip, r(3), 3);
    recip = _mm_insert_epi16(recip, r(4), 4);
    recip = _mm_insert_epi16(recip, r(5), 5);
    recip = _mm_insert_epi16(recip, r(6), 6);
    recip = _mm_insert_epi16(recip, r(7), 7);
    return recip;
}
#endif

#if KUV_MMX_LANES == 8
// Per column of eight, four 16-bit channels each: the ramp's step from its colour toward the previous
// colour by the column's reciprocal (shifted back by 3 where longer), and the accumulator at pixel 0.
KUV_INLINE void RampStarts(const uint32_t* colours, const uint32_t* previousColours, __m128i recip,
                           __m128i longer, int16_t* steps, int16_t* bases) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i from = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colours));
    const __m256i to = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(previousColours));
    // Each column's value four times over, in the order the byte unpacks leave the columns: 0, 1 | 4, 5
    // and 2, 3 | 6, 7.
    const __m256i recips =
        _mm256_set_m128i(_mm_unpackhi_epi16(recip, recip), _mm_unpacklo_epi16(recip, recip));
    const __m256i longers =
        _mm256_set_m128i(_mm_unpackhi_epi16(longer, longer), _mm_unpacklo_epi16(longer, longer));
    const __m256i r[2] = {_mm256_unpacklo_epi32(recips, recips), _mm256_unpackhi_epi32(recips, recips)};
    const __m256i l[2] = {_mm256_unpacklo_epi32(longers, longers), _mm256_unpackhi_epi32(longers, longers)};
    __m256i step[2], base[2];
#pragma GCC unroll 2
    for (int k = 0; k < 2; k++) {
        const __m256i f = k == 0 ? _mm256_unpacklo_epi8(from, zero) : _mm256_unpackhi_epi8(from, zero);
        const __m256i t = k == 0 ? _mm256_unpacklo_epi8(to, zero) : _mm256_unpackhi_epi8(to, zero);
        const __m256i product = _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(t, f), 7), r[k]);
        step[k] = _mm256_blendv_epi8(product, _mm256_srai_epi16(product, 3), l[k]);
        base[k] = _mm256_add_epi16(_mm256_slli_epi16(f, 7), _mm256_set1_epi16(64));
    }
    // Columns 0 .. 3, then 4 .. 7.
    _mm256_store_si256(reinterpret_cast<__m256i*>(steps), _mm256_permute2x128_si256(step[0], step[1], 0x20));
    _mm256_store_si256(reinterpret_cast<__m256i*>(steps + 16),
                       _mm256_permute2x128_si256(step[0], step[1], 0x31));
    _mm256_store_si256(reinterpret_cast<__m256i*>(bases), _mm256_permute2x128_si256(base[0], base[1], 0x20));
    _mm256_store_si256(reinterpret_cast<__m256i*>(bases + 16),
                       _mm256_permute2x128_si256(base[0], base[1], 0x31));
}
#else
KUV_INLINE void RampStarts(const uint32_t* colours, const uint32_t* previousColours, __m128i recip,
                           __m128i longer, int16_t* steps, int16_t* bases) {
    const __m128i zero = _mm_setzero_si128();
    // Two columns a vector.
    const __m128i from[2] = {Load(colours), Load(colours + 4)};
    const __m128i to[2] = {Load(previousColours), Load(previousColours + 4)};
    const __m128i r2[2] = {_mm_unpacklo_epi16(recip, recip), _mm_unpackhi_epi16(recip, recip)};
    const __m128i l2[2] = {_mm_unpacklo_epi16(longer, longer), _mm_unpackhi_epi16(longer, longer)};
#pragma GCC unroll 4
    for (int k = 0; k < 4; k++) {
        const int h = k >> 1;
        const bool high = (k & 1) != 0;
        const __m128i f = high ? _mm_unpackhi_epi8(from[h], zero) : _mm_unpacklo_epi8(from[h], zero);
        const __m128i t = high ? _mm_unpackhi_epi8(to[h], zero) : _mm_unpacklo_epi8(to[h], zero);
        const __m128i r = high ? _mm_unpackhi_epi32(r2[h], r2[h]) : _mm_unpacklo_epi32(r2[h], r2[h]);
        const __m128i l = high ? _mm_unpackhi_epi32(l2[h], l2[h]) : _mm_unpacklo_epi32(l2[h], l2[h]);
        const __m128i product = _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(t, f), 7), r);
        Store(steps + 8 * k, Blend128(product, _mm_srai_epi16(product, 3), l));
        Store(bases + 8 * k, _mm_add_epi16(_mm_slli_epi16(f, 7), _mm_set1_epi16(64)));
    }
}
#endif

// The short ramps of eight columns (rampBits: which): every column's steps at once, from one
// reciprocal a column, then each ramp by ShortRamp. The bytes are RampPixels' for RampStep over
// max(d, count + 1) rows.
void DrawShortRamps(const int16_t* rows, const uint32_t* colours, const uint32_t* previousColours,
                    const int32_t* columnTable, uint32_t* buffer, __m128i count, __m128i d, int rampBits) {
    static_assert(MMX_SHORT_RAMP == 16 && MMX_RAMP_PIECES < MMX_RECIP_ENTRIES, "four stores a ramp");
    // Kept within the tables for the columns without a ramp, whose lanes hold anything.
    const __m128i len = _mm_min_epi16(
        _mm_max_epi16(_mm_max_epi16(d, _mm_add_epi16(count, _mm_set1_epi16(1))), _mm_set1_epi16(2)),
        _mm_set1_epi16(MMX_RAMP_PIECES));
    alignas(16) int16_t counts[8];
    Store(counts, count);
    const __m128i recip = Reciprocals(len);
    const __m128i longer = _mm_cmpgt_epi16(len, _mm_set1_epi16(MMX_RECIP_SHORT));
    // Four 16-bit channels a column: steps and accumulators at pixel 0.
    alignas(32) int16_t steps[32], bases[32];
    RampStarts(colours, previousColours, recip, longer, steps, bases);
    do {
        const int c = __builtin_ctz(unsigned(rampBits));
        rampBits &= rampBits - 1;
        ShortRamp(buffer + columnTable[c] + rows[c], steps + 4 * c, bases + 4 * c, counts[c]);
    } while (rampBits != 0);
}

#if KUV_MMX_LANES == 8
// The one- and two-pixel columns of eight (simple: their 16-bit lanes): both pixels' addresses made
// four columns a vector, the spare pixel's for the columns without, then two stores a column.
KUV_INLINE void DrawSimpleColumns(__m128i r, __m128i count, __m128i simple, const uint32_t* colours,
                                  const int32_t* columnTable, uint32_t* buffer, int, uint32_t* spare) {
    const __m256i at = _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(columnTable)),
                                        _mm256_cvtepi16_epi32(r));
    const __m256i second = _mm256_cvtepi16_epi32(_mm_sub_epi16(count, _mm_set1_epi16(1)));
    const __m256i take = _mm256_cvtepi16_epi32(simple);
    const __m256i base = _mm256_set1_epi64x(int64_t(reinterpret_cast<uintptr_t>(buffer)));
    const __m256i away = _mm256_set1_epi64x(int64_t(reinterpret_cast<uintptr_t>(spare)));
    alignas(32) uint32_t* first[8];
    alignas(32) uint32_t* last[8];
#pragma GCC unroll 2
    for (int h = 0; h < 2; h++) {
        const __m128i at4 = h == 0 ? _mm256_castsi256_si128(at) : _mm256_extracti128_si256(at, 1);
        const __m128i s4 = h == 0 ? _mm256_castsi256_si128(second) : _mm256_extracti128_si256(second, 1);
        const __m128i t4 = h == 0 ? _mm256_castsi256_si128(take) : _mm256_extracti128_si256(take, 1);
        const __m256i p = _mm256_add_epi64(base, _mm256_slli_epi64(_mm256_cvtepi32_epi64(at4), 2));
        const __m256i mask = _mm256_cvtepi32_epi64(t4);
        const __m256i p0 = _mm256_blendv_epi8(away, p, mask);
        const __m256i p1 =
            _mm256_add_epi64(p0, _mm256_and_si256(mask, _mm256_slli_epi64(_mm256_cvtepi32_epi64(s4), 2)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(first + 4 * h), p0);
        _mm256_store_si256(reinterpret_cast<__m256i*>(last + 4 * h), p1);
    }
#pragma GCC unroll 8
    for (int c = 0; c < 8; c++) {
        *first[c] = colours[c];
        *last[c] = colours[c];
    }
}
#else
// The one- and two-pixel columns of eight (simple: their 16-bit lanes; simpleBits: which).
KUV_INLINE void DrawSimpleColumns(__m128i r, __m128i count, __m128i simple, const uint32_t* colours,
                                  const int32_t* columnTable, uint32_t* buffer, int simpleBits,
                                  uint32_t* spare) {
    // The first pixel of each column and how far on its second lies (0: the same).
    alignas(16) int32_t at[8];
    alignas(16) int16_t second[8];
    Store(at, _mm_add_epi32(Load(columnTable), _mm_srai_epi32(_mm_unpacklo_epi16(r, r), 16)));
    Store(at + 4, _mm_add_epi32(Load(columnTable + 4), _mm_srai_epi32(_mm_unpackhi_epi16(r, r), 16)));
    Store(second, _mm_and_si128(simple, _mm_sub_epi16(count, _mm_set1_epi16(1))));
    // The pixel's address or the spare one, chosen by a mask rather than a branch.
    const uintptr_t base = reinterpret_cast<uintptr_t>(buffer), away = reinterpret_cast<uintptr_t>(spare);
#pragma GCC unroll 8
    for (int c = 0; c < 8; c++) {
        const uintptr_t take = uintptr_t(0) - uintptr_t((simpleBits >> c) & 1);
        const uintptr_t at4 = base + uintptr_t(intptr_t(at[c]) * 4);
        uint32_t* p = reinterpret_cast<uint32_t*>((at4 & take) | (away & ~take));
        p[0] = colours[c];
        p[second[c]] = colours[c];
    }
}
#endif

// Eight columns a step, in 16-bit lanes for both tables (the AVX2 form differs only in how a short ramp
// is stored): which rise, which by one or two pixels, which by a short ramp, and the new
// tops in 16-bit lanes; then the one- and two-pixel columns without a branch (a column that does not
// take any writes a spare pixel instead) and the short ramps one after another, each straight from its
// two colours, with nothing listed or batched for them.
int RiseColumns(const int16_t* rows, const uint32_t* colours, const int16_t* previousRows,
                const uint32_t* previousColours, int16_t* tops, const int32_t* columnTable, uint32_t* buffer,
                int32_t* others, int n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i none = _mm_set1_epi16(-1), three = _mm_set1_epi16(3);
    const __m128i shortEnd = _mm_set1_epi16(MMX_SHORT_RAMP + 1), pieces = _mm_set1_epi16(MMX_RAMP_PIECES);
    uint32_t spare[2] = {};
    int listed = 0;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i r = Load(rows + i), t = Load(tops + i);
        const __m128i rises = _mm_and_si128(_mm_cmpgt_epi16(t, r), _mm_cmpgt_epi16(r, none));
        const __m128i count = _mm_sub_epi16(t, r);
        // Saturated, so a previous row far above the view still counts as near.
        const __m128i d = _mm_subs_epi16(Load(previousRows + i), r);
        const __m128i simple = _mm_and_si128(rises, _mm_cmpgt_epi16(three, count));
        const __m128i ramp =
            _mm_andnot_si128(simple, _mm_and_si128(rises, _mm_and_si128(_mm_cmpgt_epi16(shortEnd, count),
                                                                        _mm_cmpgt_epi16(pieces, d))));
        const __m128i drawn = _mm_or_si128(simple, ramp);
        const int simpleBits = _mm_movemask_epi8(_mm_packs_epi16(simple, zero));
        int rampBits = _mm_movemask_epi8(_mm_packs_epi16(ramp, zero));
        const __m128i other = _mm_andnot_si128(drawn, _mm_cmpgt_epi16(t, r));
        const int otherBits = _mm_movemask_epi8(_mm_packs_epi16(other, zero));
        if ((simpleBits | rampBits) != 0) {
            Store(tops + i, Blend128(t, r, drawn));
        }
        if (simpleBits != 0) {
            DrawSimpleColumns(r, count, simple, colours + i, columnTable + i, buffer, simpleBits, spare);
        }
        if (rampBits != 0) {
            DrawShortRamps(rows + i, colours + i, previousColours + i, columnTable + i, buffer, count, d,
                           rampBits);
        }
        if (otherBits != 0) {
#pragma GCC unroll 8
            for (int c = 0; c < 8; c++) {
                others[listed] = i + c;
                listed += (otherBits >> c) & 1;
            }
        }
    }
    // The last columns one by one, their indices moved on to these.
    const int tail =
        MMXPlainRoutines.RiseColumns(rows + i, colours + i, previousRows + i, previousColours + i, tops + i,
                                     columnTable + i, buffer, others + listed, n - i);
    for (int k = 0; k < tail; k++) {
        others[listed + k] += i;
    }
    return listed + tail;
}

// ---- fills and packing -------------------------------------------------------------------------------

void FillColumn(uint32_t* destination, uint32_t value, int bytes) {
    const int n = Max(bytes, 0) / 4;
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

constexpr MMXRoutines kPackedTable = {
    .SampleCells = SampleCells,
    .BlendCells = BlendCells,
    .LightAndFog = LightAndFog,
    .ExpandRecords = ExpandRecords,
    .PrepareColumns = PrepareColumns,
    .RiseColumns = RiseColumns,
    .DrawGouraudSpans = DrawGouraudSpans,
    .ConvertColumns = ConvertColumns,
    .FillColumn = FillColumn,
    .PackSpans = PackSpans,
};

} // namespace

#undef KUV_INLINE
