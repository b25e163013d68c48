// The packed forms of KuvMMX's landscape routines four pixels or columns at a time in SSE2, which every
// x86-64 processor has, and the choice between them and the eight-wide AVX2 forms.
#define KUV_MMX_LANES 4
#include "softrender/mmxpacked_impl.h"

const MMXRoutines MMXPackedRoutines = kPackedTable;

namespace {

// The short ramps of eight columns (rampBits: which): every column's steps at once, from one
// reciprocal a column, then each ramp in two four-pixel stores that keep what lies past its end, or
// four for a ramp of more than eight rows. The bytes are RampPixels' for RampStep over
// max(d, count + 1) rows.
void DrawShortRamps(const int16_t* rows, const uint32_t* colours, const uint32_t* previousColours,
                    const int32_t* columnTable, uint32_t* buffer, __m128i count, __m128i d, int rampBits) {
    static_assert(MMX_SHORT_RAMP == 16 && MMX_RAMP_PIECES < MMX_RECIP_ENTRIES, "four stores a ramp");
    const __m128i zero = _mm_setzero_si128();
    // Kept within the tables for the columns without a ramp, whose lanes hold anything.
    const __m128i len = _mm_min_epi16(
        _mm_max_epi16(_mm_max_epi16(d, _mm_add_epi16(count, _mm_set1_epi16(1))), _mm_set1_epi16(2)),
        _mm_set1_epi16(MMX_RAMP_PIECES));
    alignas(16) int16_t lens[8], counts[8];
    Store(lens, len);
    Store(counts, count);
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
    const __m128i longer = _mm_cmpgt_epi16(len, _mm_set1_epi16(MMX_RECIP_SHORT));
    // Two columns a vector, four 16-bit channels each: steps and accumulators at pixel 0.
    alignas(16) int16_t steps[32], bases[32];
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
    do {
        const int c = __builtin_ctz(unsigned(rampBits));
        rampBits &= rampBits - 1;
        const __m128i step = Load64(steps + 4 * c), base = Load64(bases + 4 * c);
        // a: pixels j and j + 1 in the low and high four lanes; b: j + 2 and j + 3.
        const __m128i a = _mm_unpacklo_epi64(base, _mm_add_epi16(base, step));
        const __m128i step2 = _mm_unpacklo_epi64(_mm_add_epi16(step, step), _mm_add_epi16(step, step));
        const __m128i b = _mm_add_epi16(a, step2), step4 = _mm_add_epi16(step2, step2);
        const __m128i first = _mm_packus_epi16(_mm_srai_epi16(a, 7), _mm_srai_epi16(b, 7));
        const __m128i a4 = _mm_add_epi16(a, step4), b4 = _mm_add_epi16(b, step4);
        const __m128i second = _mm_packus_epi16(_mm_srai_epi16(a4, 7), _mm_srai_epi16(b4, 7));
        uint32_t* p = buffer + columnTable[c] + rows[c];
        const int n = counts[c];
        Store(p, Blend128(Load(p), first, FirstLanes(Min(n, 4))));
        if (n <= 8) {
            Store(p + 4, Blend128(Load(p + 4), second, FirstLanes(Max(n - 4, 0))));
            continue;
        }
        Store(p + 4, second);
        const __m128i step8 = _mm_add_epi16(step4, step4);
        const __m128i a8 = _mm_add_epi16(a, step8), b8 = _mm_add_epi16(b, step8);
        const __m128i a12 = _mm_add_epi16(a8, step4), b12 = _mm_add_epi16(b8, step4);
        const __m128i third = _mm_packus_epi16(_mm_srai_epi16(a8, 7), _mm_srai_epi16(b8, 7));
        const __m128i fourth = _mm_packus_epi16(_mm_srai_epi16(a12, 7), _mm_srai_epi16(b12, 7));
        Store(p + 8, Blend128(Load(p + 8), third, FirstLanes(Min(n - 8, 4))));
        Store(p + 12, Blend128(Load(p + 12), fourth, FirstLanes(Max(n - 12, 0))));
    } while (rampBits != 0);
}

} // namespace

// Eight columns a step in SSE2 for both tables (the columns' pixels are stored one by one, so wider
// lanes would gain nothing): which rise, which by one or two pixels, which by a short ramp, and the new
// tops in 16-bit lanes; then the one- and two-pixel columns without a branch (a column that does not
// take any writes a spare pixel instead) and the short ramps one after another, each straight from its
// two colours, with nothing listed or batched for them.
int MMX_RiseColumnsPacked(const int16_t* rows, const uint32_t* colours, const int16_t* previousRows,
                          const uint32_t* previousColours, int16_t* tops, const int32_t* columnTable,
                          uint32_t* buffer, int32_t* others, int n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i none = _mm_set1_epi16(-1), three = _mm_set1_epi16(3), one = _mm_set1_epi16(1);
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

const MMXRoutines& MMX_PackedForThisProcessor() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? MMXWideRoutines : MMXPackedRoutines;
}
