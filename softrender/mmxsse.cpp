// The packed forms of KuvMMX's landscape routines four pixels or columns at a time in SSE2, which every
// x86-64 processor has, and the choice between them and the eight-wide AVX2 forms.
#define KUV_MMX_LANES 4
#include "softrender/mmxpacked_impl.h"

const MMXRoutines MMXPackedRoutines = kPackedTable;

// Eight columns a step in SSE2 for both tables (the columns' pixels are stored one by one, so wider
// lanes would gain nothing): which rise, which by one or two pixels, and the new tops in 16-bit lanes;
// then the pixels column by column without a branch (a column that does not take any writes a spare
// pixel instead).
int MMX_RiseColumnsPacked(const int16_t* rows, const uint32_t* colours, int16_t* tops,
                          const int32_t* columnTable, uint32_t* buffer, int32_t* others, int n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i none = _mm_set1_epi16(-1), three = _mm_set1_epi16(3), one = _mm_set1_epi16(1);
    uint32_t spare[2] = {};
    int listed = 0;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i r = Load(rows + i), t = Load(tops + i);
        const __m128i rises = _mm_cmpgt_epi16(t, r);
        const __m128i count = _mm_sub_epi16(t, r);
        const __m128i simple =
            _mm_and_si128(rises, _mm_and_si128(_mm_cmpgt_epi16(r, none), _mm_cmpgt_epi16(three, count)));
        const int simpleBits = _mm_movemask_epi8(_mm_packs_epi16(simple, zero));
        const int otherBits = _mm_movemask_epi8(_mm_packs_epi16(_mm_andnot_si128(simple, rises), zero));
        if (simpleBits != 0) {
            Store(tops + i, Blend128(t, r, simple));
            // The first pixel of each column and how far on its second lies (0: the same).
            alignas(16) int32_t at[8];
            alignas(16) int16_t second[8];
            Store(at, _mm_add_epi32(Load(columnTable + i), _mm_srai_epi32(_mm_unpacklo_epi16(r, r), 16)));
            Store(at + 4,
                  _mm_add_epi32(Load(columnTable + i + 4), _mm_srai_epi32(_mm_unpackhi_epi16(r, r), 16)));
            Store(second, _mm_and_si128(simple, _mm_sub_epi16(count, one)));
            // The pixel's address or the spare one, chosen by a mask rather than a branch.
            const uintptr_t base = reinterpret_cast<uintptr_t>(buffer),
                            away = reinterpret_cast<uintptr_t>(spare);
#pragma GCC unroll 8
            for (int c = 0; c < 8; c++) {
                const uintptr_t take = uintptr_t(0) - uintptr_t((simpleBits >> c) & 1);
                const uintptr_t at4 = base + uintptr_t(intptr_t(at[c]) * 4);
                uint32_t* p = reinterpret_cast<uint32_t*>((at4 & take) | (away & ~take));
                p[0] = colours[i + c];
                p[second[c]] = colours[i + c];
            }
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
    const int tail = MMXPlainRoutines.RiseColumns(rows + i, colours + i, tops + i, columnTable + i, buffer,
                                                  others + listed, n - i);
    for (int k = 0; k < tail; k++) {
        others[listed + k] += i;
    }
    return listed + tail;
}

const MMXRoutines& MMX_PackedForThisProcessor() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? MMXWideRoutines : MMXPackedRoutines;
}
