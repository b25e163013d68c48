// The span functions of the software rasterizer, written once for a vector of KUV_SPAN_LANES pixels and
// compiled twice: four lanes in SSE2 (rasterspan.cpp, every x86-64) and eight in AVX2
// (rasterspan_avx2.cpp, chosen at run time where the processor has it). Both give the same bits.
//
// One function per texture filter, target depth and depth test; the rest of the state is read once per
// span, a branch per group of pixels that does not change along the span. The arithmetic is the general
// pixel pipeline's to the bit: colours and fog rounded to bytes as it rounds them, 8-bit products
// rounded to nearest, bilinear weights in 1/256, blends divided exactly by 255, depth scaled in double.
//
// Everything here has internal linkage (the two copies are compiled for different processors and must
// never be merged), and nothing from the standard library is instantiated.
#ifndef KUV_SPAN_LANES
#error "define KUV_SPAN_LANES (4 or 8) before including this file"
#endif

#include "platform/directx/rasterspan.h"

#include <immintrin.h>

#include <cstring>

#define KUV_INLINE __attribute__((always_inline)) inline

namespace {

constexpr int kLanes = KUV_SPAN_LANES;

// ---- the vector layer ----------------------------------------------------------------------------
// Float vectors hold one value per pixel; integer vectors hold one 32-bit value per pixel, or 16-bit
// channels of two pixels per 128-bit block (blue, green, red, alpha: the byte order of a 32-bit pixel).

#if KUV_SPAN_LANES == 8
using VF = __m256;
using VI = __m256i;

KUV_INLINE VF FSet(float x) {
    return _mm256_set1_ps(x);
}
KUV_INLINE VF FLanes() {
    return _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
}
KUV_INLINE VF FAdd(VF a, VF b) {
    return _mm256_add_ps(a, b);
}
KUV_INLINE VF FMul(VF a, VF b) {
    return _mm256_mul_ps(a, b);
}
KUV_INLINE VF FDiv(VF a, VF b) {
    return _mm256_div_ps(a, b);
}
// The second operand when either is NaN, as the SSE instructions answer.
KUV_INLINE VF FMax(VF a, VF b) {
    return _mm256_max_ps(a, b);
}
KUV_INLINE VF FMin(VF a, VF b) {
    return _mm256_min_ps(a, b);
}
// Whether |a| < limit in every lane (false for NaN).
KUV_INLINE bool FAllBelow(VF a, float limit) {
    VF m = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), a);
    return _mm256_movemask_ps(_mm256_cmp_ps(m, _mm256_set1_ps(limit), _CMP_LT_OQ)) == 0xFF;
}
KUV_INLINE VI FGreater(VF a, VF b) {
    return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_GT_OQ));
}
KUV_INLINE VI ToInt(VF a) {
    return _mm256_cvttps_epi32(a);
}
KUV_INLINE VF ToFloat(VI a) {
    return _mm256_cvtepi32_ps(a);
}
KUV_INLINE void FStore(float* p, VF a) {
    _mm256_storeu_ps(p, a);
}

// Doubles: a group's pixels in two halves.
using VDHalf = __m256d;
KUV_INLINE VDHalf DSet(double x) {
    return _mm256_set1_pd(x);
}
KUV_INLINE VDHalf DLanesLo() {
    return _mm256_setr_pd(0, 1, 2, 3);
}
KUV_INLINE VDHalf DLanesHi() {
    return _mm256_setr_pd(4, 5, 6, 7);
}
KUV_INLINE VDHalf DAdd(VDHalf a, VDHalf b) {
    return _mm256_add_pd(a, b);
}
KUV_INLINE VDHalf DMul(VDHalf a, VDHalf b) {
    return _mm256_mul_pd(a, b);
}
KUV_INLINE VDHalf DDiv(VDHalf a, VDHalf b) {
    return _mm256_div_pd(a, b);
}
KUV_INLINE VF DToFloat(VDHalf lo, VDHalf hi) {
    return _mm256_set_m128(_mm256_cvtpd_ps(hi), _mm256_cvtpd_ps(lo));
}

KUV_INLINE VI Set32(int32_t x) {
    return _mm256_set1_epi32(x);
}
KUV_INLINE VI Set16(int16_t x) {
    return _mm256_set1_epi16(x);
}
KUV_INLINE VI Zero() {
    return _mm256_setzero_si256();
}
KUV_INLINE VI Pixel16(const uint16_t* p) { // 8 lanes repeated in each block
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
KUV_INLINE VI Add16(VI a, VI b) {
    return _mm256_add_epi16(a, b);
}
KUV_INLINE VI Sub16(VI a, VI b) {
    return _mm256_sub_epi16(a, b);
}
KUV_INLINE VI MulLo16(VI a, VI b) {
    return _mm256_mullo_epi16(a, b);
}
KUV_INLINE VI MulHiU16(VI a, VI b) {
    return _mm256_mulhi_epu16(a, b);
}
KUV_INLINE VI AddSatU16(VI a, VI b) {
    return _mm256_adds_epu16(a, b);
}
KUV_INLINE VI Min16(VI a, VI b) {
    return _mm256_min_epi16(a, b);
}
KUV_INLINE VI Max16(VI a, VI b) {
    return _mm256_max_epi16(a, b);
}
KUV_INLINE VI Eq16(VI a, VI b) {
    return _mm256_cmpeq_epi16(a, b);
}
template <int k> KUV_INLINE VI Srl16(VI a) {
    return _mm256_srli_epi16(a, k);
}
template <int k> KUV_INLINE VI Srl32(VI a) {
    return _mm256_srli_epi32(a, k);
}
template <int k> KUV_INLINE VI Sll32(VI a) {
    return _mm256_slli_epi32(a, k);
}
template <int k> KUV_INLINE VI Sra32(VI a) {
    return _mm256_srai_epi32(a, k);
}
template <int k> KUV_INLINE VI Srl64(VI a) {
    return _mm256_srli_epi64(a, k);
}
KUV_INLINE VI SllBy32(VI a, __m128i count) {
    return _mm256_sll_epi32(a, count);
}
KUV_INLINE VI Add32(VI a, VI b) {
    return _mm256_add_epi32(a, b);
}
KUV_INLINE VI Sub32(VI a, VI b) {
    return _mm256_sub_epi32(a, b);
}
KUV_INLINE VI And(VI a, VI b) {
    return _mm256_and_si256(a, b);
}
KUV_INLINE VI Or(VI a, VI b) {
    return _mm256_or_si256(a, b);
}
KUV_INLINE VI AndNot(VI a, VI b) { // ~a & b
    return _mm256_andnot_si256(a, b);
}
KUV_INLINE VI Xor(VI a, VI b) {
    return _mm256_xor_si256(a, b);
}
KUV_INLINE VI Gt32(VI a, VI b) {
    return _mm256_cmpgt_epi32(a, b);
}
KUV_INLINE VI Eq32(VI a, VI b) {
    return _mm256_cmpeq_epi32(a, b);
}
KUV_INLINE bool AllSet(VI m) {
    return _mm256_movemask_epi8(m) == -1;
}
KUV_INLINE bool NoneSet(VI m) {
    return _mm256_testz_si256(m, m) != 0;
}
// Every 16-bit lane of the low half of each block paired with (lane + 4): true when all pairs agree.
KUV_INLINE bool LowHalvesMatch(VI m) {
    return (_mm256_movemask_epi8(m) & 0x00FF00FF) == 0x00FF00FF;
}
KUV_INLINE VI UnpackLo8(VI a, VI b) {
    return _mm256_unpacklo_epi8(a, b);
}
KUV_INLINE VI UnpackHi8(VI a, VI b) {
    return _mm256_unpackhi_epi8(a, b);
}
KUV_INLINE VI UnpackLo16(VI a, VI b) {
    return _mm256_unpacklo_epi16(a, b);
}
KUV_INLINE VI UnpackHi16(VI a, VI b) {
    return _mm256_unpackhi_epi16(a, b);
}
KUV_INLINE VI UnpackLo32(VI a, VI b) {
    return _mm256_unpacklo_epi32(a, b);
}
KUV_INLINE VI UnpackHi32(VI a, VI b) {
    return _mm256_unpackhi_epi32(a, b);
}
KUV_INLINE VI Packs32(VI a, VI b) {
    return _mm256_packs_epi32(a, b);
}
KUV_INLINE VI Packus16(VI a, VI b) {
    return _mm256_packus_epi16(a, b);
}
KUV_INLINE VI SpreadAlpha(VI c) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(c, 0xFF), 0xFF);
}
KUV_INLINE VI ShiftBlockRight8(VI a) { // each block moved down by 8 bytes
    return _mm256_srli_si256(a, 8);
}
KUV_INLINE VI AlphaLanes() {
    return _mm256_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1);
}

KUV_INLINE VI LoadPixels32(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
KUV_INLINE void StorePixels32(uint8_t* p, VI v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
// Eight 16-bit values widened to 32-bit lanes, and back (the values lie in 0 .. 65535).
KUV_INLINE VI Load16(const uint8_t* p) {
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
KUV_INLINE void Store16(uint8_t* p, VI v) {
    __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(v, v), _MM_SHUFFLE(3, 1, 2, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
}

// clamp(z, 0, 1) x 65535 + 0.5 truncated, the product and sum in double.
KUV_INLINE VI QuantizeDepth(VF zf) {
    const __m256d scale = _mm256_set1_pd(65535.0), half = _mm256_set1_pd(0.5);
    __m256d lo = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(zf)), scale), half);
    __m256d hi = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(zf, 1)), scale), half);
    return _mm256_set_m128i(_mm256_cvttpd_epi32(hi), _mm256_cvttpd_epi32(lo));
}

// Loads by hand: the gather instructions are slower than this on some processors.
KUV_INLINE VI Gather(const uint32_t* texels, VI index) {
    alignas(32) int32_t i[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(i), index);
    return _mm256_setr_epi32(static_cast<int32_t>(texels[i[0]]), static_cast<int32_t>(texels[i[1]]),
                             static_cast<int32_t>(texels[i[2]]), static_cast<int32_t>(texels[i[3]]),
                             static_cast<int32_t>(texels[i[4]]), static_cast<int32_t>(texels[i[5]]),
                             static_cast<int32_t>(texels[i[6]]), static_cast<int32_t>(texels[i[7]]));
}

KUV_INLINE __m128i Pair(const uint32_t* texels, int32_t i) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + i));
}

// The texels at eight indices and their right-hand neighbours: pair[0] the first of each pair.
KUV_INLINE void Pairs(const uint32_t* texels, VI index, VI (&pair)[2]) {
    alignas(32) int32_t i[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(i), index);
    // Pixels 0, 1, 4, 5 and 2, 3, 6, 7, so that one shuffle per block puts them in order.
    __m256i a = _mm256_set_m128i(_mm_unpacklo_epi64(Pair(texels, i[4]), Pair(texels, i[5])),
                                 _mm_unpacklo_epi64(Pair(texels, i[0]), Pair(texels, i[1])));
    __m256i b = _mm256_set_m128i(_mm_unpacklo_epi64(Pair(texels, i[6]), Pair(texels, i[7])),
                                 _mm_unpacklo_epi64(Pair(texels, i[2]), Pair(texels, i[3])));
    __m256 fa = _mm256_castsi256_ps(a), fb = _mm256_castsi256_ps(b);
    pair[0] = _mm256_castps_si256(_mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0)));
    pair[1] = _mm256_castps_si256(_mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1)));
}

#else
using VF = __m128;
using VI = __m128i;

KUV_INLINE VF FSet(float x) {
    return _mm_set1_ps(x);
}
KUV_INLINE VF FLanes() {
    return _mm_setr_ps(0, 1, 2, 3);
}
KUV_INLINE VF FAdd(VF a, VF b) {
    return _mm_add_ps(a, b);
}
KUV_INLINE VF FMul(VF a, VF b) {
    return _mm_mul_ps(a, b);
}
KUV_INLINE VF FDiv(VF a, VF b) {
    return _mm_div_ps(a, b);
}
KUV_INLINE VF FMax(VF a, VF b) {
    return _mm_max_ps(a, b);
}
KUV_INLINE VF FMin(VF a, VF b) {
    return _mm_min_ps(a, b);
}
KUV_INLINE bool FAllBelow(VF a, float limit) {
    VF m = _mm_andnot_ps(_mm_set1_ps(-0.0f), a);
    return _mm_movemask_ps(_mm_cmplt_ps(m, _mm_set1_ps(limit))) == 0xF;
}
KUV_INLINE VI FGreater(VF a, VF b) {
    return _mm_castps_si128(_mm_cmpgt_ps(a, b));
}
KUV_INLINE VI ToInt(VF a) {
    return _mm_cvttps_epi32(a);
}
KUV_INLINE VF ToFloat(VI a) {
    return _mm_cvtepi32_ps(a);
}
KUV_INLINE void FStore(float* p, VF a) {
    _mm_storeu_ps(p, a);
}

using VDHalf = __m128d;
KUV_INLINE VDHalf DSet(double x) {
    return _mm_set1_pd(x);
}
KUV_INLINE VDHalf DLanesLo() {
    return _mm_setr_pd(0, 1);
}
KUV_INLINE VDHalf DLanesHi() {
    return _mm_setr_pd(2, 3);
}
KUV_INLINE VDHalf DAdd(VDHalf a, VDHalf b) {
    return _mm_add_pd(a, b);
}
KUV_INLINE VDHalf DMul(VDHalf a, VDHalf b) {
    return _mm_mul_pd(a, b);
}
KUV_INLINE VDHalf DDiv(VDHalf a, VDHalf b) {
    return _mm_div_pd(a, b);
}
KUV_INLINE VF DToFloat(VDHalf lo, VDHalf hi) {
    return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
}

KUV_INLINE VI Set32(int32_t x) {
    return _mm_set1_epi32(x);
}
KUV_INLINE VI Set16(int16_t x) {
    return _mm_set1_epi16(x);
}
KUV_INLINE VI Zero() {
    return _mm_setzero_si128();
}
KUV_INLINE VI Pixel16(const uint16_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
KUV_INLINE VI Add16(VI a, VI b) {
    return _mm_add_epi16(a, b);
}
KUV_INLINE VI Sub16(VI a, VI b) {
    return _mm_sub_epi16(a, b);
}
KUV_INLINE VI MulLo16(VI a, VI b) {
    return _mm_mullo_epi16(a, b);
}
KUV_INLINE VI MulHiU16(VI a, VI b) {
    return _mm_mulhi_epu16(a, b);
}
KUV_INLINE VI AddSatU16(VI a, VI b) {
    return _mm_adds_epu16(a, b);
}
KUV_INLINE VI Min16(VI a, VI b) {
    return _mm_min_epi16(a, b);
}
KUV_INLINE VI Max16(VI a, VI b) {
    return _mm_max_epi16(a, b);
}
KUV_INLINE VI Eq16(VI a, VI b) {
    return _mm_cmpeq_epi16(a, b);
}
template <int k> KUV_INLINE VI Srl16(VI a) {
    return _mm_srli_epi16(a, k);
}
template <int k> KUV_INLINE VI Srl32(VI a) {
    return _mm_srli_epi32(a, k);
}
template <int k> KUV_INLINE VI Sll32(VI a) {
    return _mm_slli_epi32(a, k);
}
template <int k> KUV_INLINE VI Sra32(VI a) {
    return _mm_srai_epi32(a, k);
}
template <int k> KUV_INLINE VI Srl64(VI a) {
    return _mm_srli_epi64(a, k);
}
KUV_INLINE VI SllBy32(VI a, __m128i count) {
    return _mm_sll_epi32(a, count);
}
KUV_INLINE VI Add32(VI a, VI b) {
    return _mm_add_epi32(a, b);
}
KUV_INLINE VI Sub32(VI a, VI b) {
    return _mm_sub_epi32(a, b);
}
KUV_INLINE VI And(VI a, VI b) {
    return _mm_and_si128(a, b);
}
KUV_INLINE VI Or(VI a, VI b) {
    return _mm_or_si128(a, b);
}
KUV_INLINE VI AndNot(VI a, VI b) {
    return _mm_andnot_si128(a, b);
}
KUV_INLINE VI Xor(VI a, VI b) {
    return _mm_xor_si128(a, b);
}
KUV_INLINE VI Gt32(VI a, VI b) {
    return _mm_cmpgt_epi32(a, b);
}
KUV_INLINE VI Eq32(VI a, VI b) {
    return _mm_cmpeq_epi32(a, b);
}
KUV_INLINE bool AllSet(VI m) {
    return _mm_movemask_epi8(m) == 0xFFFF;
}
KUV_INLINE bool NoneSet(VI m) {
    return _mm_movemask_epi8(m) == 0;
}
KUV_INLINE bool LowHalvesMatch(VI m) {
    return (_mm_movemask_epi8(m) & 0xFF) == 0xFF;
}
KUV_INLINE VI UnpackLo8(VI a, VI b) {
    return _mm_unpacklo_epi8(a, b);
}
KUV_INLINE VI UnpackHi8(VI a, VI b) {
    return _mm_unpackhi_epi8(a, b);
}
KUV_INLINE VI UnpackLo16(VI a, VI b) {
    return _mm_unpacklo_epi16(a, b);
}
KUV_INLINE VI UnpackHi16(VI a, VI b) {
    return _mm_unpackhi_epi16(a, b);
}
KUV_INLINE VI UnpackLo32(VI a, VI b) {
    return _mm_unpacklo_epi32(a, b);
}
KUV_INLINE VI UnpackHi32(VI a, VI b) {
    return _mm_unpackhi_epi32(a, b);
}
KUV_INLINE VI Packs32(VI a, VI b) {
    return _mm_packs_epi32(a, b);
}
KUV_INLINE VI Packus16(VI a, VI b) {
    return _mm_packus_epi16(a, b);
}
KUV_INLINE VI SpreadAlpha(VI c) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, 0xFF), 0xFF);
}
KUV_INLINE VI ShiftBlockRight8(VI a) {
    return _mm_srli_si128(a, 8);
}
KUV_INLINE VI AlphaLanes() {
    return _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
}

KUV_INLINE VI LoadPixels32(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
KUV_INLINE void StorePixels32(uint8_t* p, VI v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
KUV_INLINE VI Load16(const uint8_t* p) {
    return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}
KUV_INLINE void Store16(uint8_t* p, VI v) {
    v = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16); // signed saturation keeps the low halves
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(v, v));
}

KUV_INLINE VI QuantizeDepth(VF zf) {
    const __m128d scale = _mm_set1_pd(65535.0), half = _mm_set1_pd(0.5);
    __m128d z01 = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(zf), scale), half);
    __m128d z23 = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(zf, zf)), scale), half);
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(z01), _mm_cvttpd_epi32(z23));
}

KUV_INLINE VI Gather(const uint32_t* texels, VI index) {
    alignas(16) int32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
    return _mm_setr_epi32(static_cast<int32_t>(texels[i[0]]), static_cast<int32_t>(texels[i[1]]),
                          static_cast<int32_t>(texels[i[2]]), static_cast<int32_t>(texels[i[3]]));
}

KUV_INLINE void Pairs(const uint32_t* texels, VI index, VI (&pair)[2]) {
    alignas(16) int32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
    __m128i p0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + i[0]));
    __m128i p1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + i[1]));
    __m128i p2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + i[2]));
    __m128i p3 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + i[3]));
    __m128 a = _mm_castsi128_ps(_mm_unpacklo_epi64(p0, p1)), b = _mm_castsi128_ps(_mm_unpacklo_epi64(p2, p3));
    pair[0] = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    pair[1] = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
}
#endif

// ---- pixel arithmetic ----------------------------------------------------------------------------

// A group of pixels as 16-bit channels: lo holds pixels 0, 1 of each block of four, hi pixels 2, 3.
struct Quad {
    VI lo, hi;
};

// One 32-bit value per pixel as 16-bit channels.
KUV_INLINE Quad Unpack(VI p) {
    return {UnpackLo8(p, Zero()), UnpackHi8(p, Zero())};
}

// 0xAARRGGBB from bytes in 32-bit lanes.
KUV_INLINE VI Argb(VI a, VI r, VI g, VI b) {
    return Or(Or(Sll32<24>(a), Sll32<16>(r)), Or(Sll32<8>(g), b));
}

// A byte per pixel in 32-bit lanes copied to the four channels of its pixel.
KUV_INLINE Quad SpreadBytes(VI v) {
    VI w = Packs32(v, v);
    w = UnpackLo16(w, w);
    return {UnpackLo32(w, w), UnpackHi32(w, w)};
}

// Each pixel's alpha (a byte) in a 32-bit lane.
KUV_INLINE VI AlphaOf(const Quad& q) {
    return Packs32(Srl64<48>(q.lo), Srl64<48>(q.hi));
}

// a * b / 255 rounded to nearest on bytes: with t = a * b + 128 that is (t + t / 256) / 256, which is
// t * 257 / 65536.
KUV_INLINE VI Mul8(VI a, VI b) {
    return MulHiU16(Add16(MulLo16(a, b), Set16(128)), Set16(257));
}

// min(255, (s * fs + d * fd + 127) / 255): a sum that saturates 16 bits gives 255 all the same, and
// x * 0x8081 / 2^23 is x / 255 rounded down for every 16-bit x below 255 x 256.
KUV_INLINE VI BlendChannels(VI s, VI fs, VI d, VI fd) {
    VI x = AddSatU16(AddSatU16(MulLo16(s, fs), MulLo16(d, fd)), Set16(127));
    return Min16(Srl16<7>(MulHiU16(x, Set16(static_cast<int16_t>(0x8081)))), Set16(255));
}

// (a * (256 - w) + b * w) / 256 rounded down.
KUV_INLINE VI Lerp(VI a, VI b, VI w) {
    return Srl16<8>(Add16(MulLo16(a, Sub16(Set16(256), w)), MulLo16(b, w)));
}

// The rounding of an attribute to a byte: 0 at or below 0 (and for NaN), 255 from 254.5, else + 0.5
// truncated.
KUV_INLINE VI ToByte(VF c) {
    return ToInt(FMin(FAdd(FMax(c, FSet(0.0f)), FSet(0.5f)), FSet(255.0f)));
}

// floor(t * 65536) for |t| below 2^14: truncation rounds toward zero, so negative fractions step down.
KUV_INLINE VI Fixed16(VF t) {
    VF s = FMul(t, FSet(65536.0f));
    VI i = ToInt(s);
    return Add32(i, FGreater(ToFloat(i), s));
}

// The comparison a f b of the compare functions, lane by lane.
KUV_INLINE VI Compare(int32_t f, VI a, VI b) {
    const VI ones = Set32(-1);
    switch (f) {
    case D3DCMP_LESS:
        return Gt32(b, a);
    case D3DCMP_EQUAL:
        return Eq32(a, b);
    case D3DCMP_LESSEQUAL:
        return Xor(Gt32(a, b), ones);
    case D3DCMP_GREATER:
        return Gt32(a, b);
    case D3DCMP_NOTEQUAL:
        return Xor(Eq32(a, b), ones);
    case D3DCMP_GREATEREQUAL:
        return Xor(Gt32(b, a), ones);
    case D3DCMP_ALWAYS:
        return ones;
    default:
        return Zero();
    }
}

KUV_INLINE VI Select(VI mask, VI a, VI b) {
    return Or(And(mask, a), AndNot(mask, b));
}

// The colour channels of a from rgb, its alpha kept.
KUV_INLINE VI KeepAlpha(VI a, VI rgb) {
    const VI alpha = AlphaLanes();
    return Or(AndNot(alpha, rgb), And(alpha, a));
}

KUV_INLINE Quad Factor(int32_t f, const Quad& s, const Quad& d) {
    const VI full = Set16(255);
    switch (f) {
    case D3DBLEND_ONE:
    case D3DBLEND_DESTALPHA: // the targets have no alpha: it reads as 255
        return {full, full};
    case D3DBLEND_SRCCOLOR:
        return s;
    case D3DBLEND_INVSRCCOLOR:
        return {Sub16(full, s.lo), Sub16(full, s.hi)};
    case D3DBLEND_SRCALPHA:
        return {SpreadAlpha(s.lo), SpreadAlpha(s.hi)};
    case D3DBLEND_INVSRCALPHA:
        return {Sub16(full, SpreadAlpha(s.lo)), Sub16(full, SpreadAlpha(s.hi))};
    case D3DBLEND_DESTCOLOR:
        return d;
    case D3DBLEND_INVDESTCOLOR:
        return {Sub16(full, d.lo), Sub16(full, d.hi)};
    default: // zero, inverse destination alpha, and saturation against a destination alpha of 255
        return {Zero(), Zero()};
    }
}

// Combines the texel and the diffuse colour by the texture-blend mode.
KUV_INLINE Quad Combine(int32_t mode, VI modulateOr, const Quad& c, const Quad& t) {
    const VI full = Set16(255);
    switch (mode) {
    case D3DTBLEND_DECAL:
    case D3DTBLEND_COPY:
        return t;
    case D3DTBLEND_MODULATE:
    case D3DTBLEND_MODULATEALPHA:
        return {Mul8(Or(c.lo, modulateOr), t.lo), Mul8(Or(c.hi, modulateOr), t.hi)};
    case D3DTBLEND_DECALALPHA: {
        auto one = [&](VI cc, VI tt) {
            VI ta = SpreadAlpha(tt);
            return KeepAlpha(cc, Add16(Mul8(cc, Sub16(full, ta)), Mul8(tt, ta)));
        };
        return {one(c.lo, t.lo), one(c.hi, t.hi)};
    }
    case D3DTBLEND_ADD: {
        auto one = [&](VI cc, VI tt) { return KeepAlpha(cc, Min16(AddSatU16(cc, tt), full)); };
        return {one(c.lo, t.lo), one(c.hi, t.hi)};
    }
    default:
        return c;
    }
}

KUV_INLINE VI Fog(VI fogColour, VI c, VI k) {
    return KeepAlpha(c, Add16(Mul8(c, k), Mul8(fogColour, Sub16(Set16(255), k))));
}

// The target's pixels as 0xAARRGGBB (a 16-bit target's 5-6-5 widened by repeating the top bits).
template <int Bits> KUV_INLINE VI ReadTarget(const uint8_t* p) {
    if constexpr (Bits == 32) {
        return LoadPixels32(p);
    } else {
        VI v = Load16(p);
        VI r = Srl32<11>(v), g = And(Srl32<5>(v), Set32(63)), b = And(v, Set32(31));
        r = Or(Sll32<3>(r), Srl32<2>(r));
        g = Or(Sll32<2>(g), Srl32<4>(g));
        b = Or(Sll32<3>(b), Srl32<2>(b));
        return Argb(Set32(255), r, g, b);
    }
}

// Writes the pixels whose lanes are set in keep (all: every lane).
template <int Bits> KUV_INLINE void WriteTarget(uint8_t* p, const Quad& q, VI keep, bool all) {
    VI px = Packus16(q.lo, q.hi);
    if constexpr (Bits == 32) {
        px = Or(px, Set32(static_cast<int32_t>(0xFF000000u)));
        if (!all) {
            px = Select(keep, px, LoadPixels32(p));
        }
        StorePixels32(p, px);
    } else {
        VI r = And(Srl32<8>(px), Set32(0xF800));
        VI g = And(Srl32<5>(px), Set32(0x07E0));
        VI b = And(Srl32<3>(px), Set32(0x001F));
        VI v = Or(Or(r, g), b);
        if (!all) {
            v = Select(keep, v, Load16(p));
        }
        Store16(p, v);
    }
}

// ---- spans ---------------------------------------------------------------------------------------

// The setup and one row's planes loaded once per span into locals, which the compiler keeps apart from
// the stores to the target (those may alias anything else).
struct Consts {
    VF base[kAttrCount];
    VF step[kAttrCount];
    VDHalf dbase[kAttrCount]; // depth and texture coordinates
    VDHalf dstep[kAttrCount];
    const uint32_t* texels;
    VF texW, texH;
    __m128i shift;
    VI andUV, minUV, maxUV, andU, minU, maxU, andV, minV, maxV;
    VI texAlphaOr, modulateOr;
    int32_t texBlend;
    VI colour;
    bool constColour;
    int fog; // 0 none, 1 one byte for the whole span, 2 interpolated
    VI fogColour, fogByte;
    bool alphaTest;
    VI alphaRef;
    int32_t alphaFunc, zFunc;
    bool zWrite;
    bool blend;
    int32_t srcBlend, dstBlend;
};

KUV_INLINE VI Lanes16(const int16_t* p) {
    return Pixel16(reinterpret_cast<const uint16_t*>(p));
}

KUV_INLINE Consts MakeConsts(const RasterSpanSetup& s, const RasterSpanRow& row) {
    Consts c;
    for (int k = 0; k < kAttrCount; ++k) {
        c.base[k] = FSet(static_cast<float>(row.base[k]));
        c.step[k] = FSet(static_cast<float>(row.step[k]));
        c.dbase[k] = DSet(row.base[k]);
        c.dstep[k] = DSet(row.step[k]);
    }
    c.texels = s.texels;
    c.texW = FSet(s.texW);
    c.texH = FSet(s.texH);
    c.shift = _mm_cvtsi32_si128(s.texShift);
    c.andUV = Lanes16(s.andUV), c.minUV = Lanes16(s.minUV), c.maxUV = Lanes16(s.maxUV);
    c.andU = Lanes16(s.andU), c.minU = Lanes16(s.minU), c.maxU = Lanes16(s.maxU);
    c.andV = Lanes16(s.andV), c.minV = Lanes16(s.minV), c.maxV = Lanes16(s.maxV);
    c.texAlphaOr = Pixel16(s.texAlphaOr);
    c.modulateOr = Pixel16(s.modulateOr);
    c.texBlend = s.texBlend;
    c.colour = Pixel16(s.colour);
    c.constColour = s.constColour;
    c.fog = !s.fog ? 0 : !s.constFog ? 2 : s.fogByte != 255 ? 1 : 0;
    c.fogColour = Pixel16(s.fogColour);
    c.fogByte = Set16(static_cast<int16_t>(s.fogByte));
    c.alphaTest = s.alphaTest;
    c.alphaRef = Set32(s.alphaRef);
    c.alphaFunc = s.alphaFunc;
    c.zFunc = s.zFunc;
    c.zWrite = s.zWrite;
    c.blend = s.blend;
    c.srcBlend = s.srcBlend;
    c.dstBlend = s.dstBlend;
    return c;
}

KUV_INLINE VF At(const Consts& c, int k, VF idx) {
    return FAdd(c.base[k], FMul(c.step[k], idx));
}

// The group's pixel indices in double, in two halves.
struct DIndex {
    VDHalf lo, hi;
};

KUV_INLINE DIndex DIndexOf(float first) {
    VDHalf f = DSet(first);
    return {DAdd(f, DLanesLo()), DAdd(f, DLanesHi())};
}

struct DPair {
    VDHalf lo, hi;
};

KUV_INLINE DPair DAt(const Consts& c, int k, const DIndex& i) {
    return {DAdd(c.dbase[k], DMul(c.dstep[k], i.lo)), DAdd(c.dbase[k], DMul(c.dstep[k], i.hi))};
}

// Texel coordinates (16-bit lanes) wrapped or clamped: (v & and) clamped to [lo, hi].
KUV_INLINE VI Address(VI v, VI andMask, VI lo, VI hi) {
    return Min16(Max16(And(v, andMask), lo), hi);
}

// The texels of a group of pixels.
template <int Tex> KUV_INLINE Quad Texels(const RasterSpanSetup& s, const Consts& c, const DIndex& idx) {
    // u = (u w) x (1 / w) in double, rounded to float: the general pipeline's coordinates to the bit.
    DPair w = DAt(c, kAttrW, idx), uw = DAt(c, kAttrU, idx), vw = DAt(c, kAttrV, idx);
    VDHalf qlo = DDiv(DSet(1.0), w.lo), qhi = DDiv(DSet(1.0), w.hi);
    VF u = DToFloat(DMul(uw.lo, qlo), DMul(uw.hi, qhi));
    VF v = DToFloat(DMul(vw.lo, qlo), DMul(vw.hi, qhi));
    VF tu = FMul(u, c.texW), tv = FMul(v, c.texH);
    Quad q;
    if (!FAllBelow(tu, 16384.0f) || !FAllBelow(tv, 16384.0f)) [[unlikely]] {
        // Far outside the texture (or w through zero): the general sampler folds such coordinates.
        float uu[kLanes], vv[kLanes];
        FStore(uu, u);
        FStore(vv, v);
        alignas(32) uint32_t texel[kLanes];
        for (int k = 0; k < kLanes; ++k) {
            texel[k] =
                Raster_SampleAt(*s.texture, s.addressU, s.addressV, Tex == kSpanBilinear, uu[k], vv[k]);
        }
        q = Unpack(LoadPixels32(reinterpret_cast<const uint8_t*>(texel)));
    } else if constexpr (Tex == kSpanNearest) {
        VI x = Sra32<16>(Fixed16(tu)), y = Sra32<16>(Fixed16(tv));
        VI xy = Address(Packs32(x, y), c.andUV, c.minUV, c.maxUV);
        VI index = Add32(UnpackLo16(xy, Zero()), SllBy32(UnpackHi16(xy, Zero()), c.shift));
        q = Unpack(Gather(c.texels, index));
    } else {
        const VI half = Set32(32768), one = Set32(1);
        VI fu = Sub32(Fixed16(tu), half), fv = Sub32(Fixed16(tv), half);
        VI x0 = Sra32<16>(fu), y0 = Sra32<16>(fv);
        VI xs = Address(Packs32(x0, Add32(x0, one)), c.andU, c.minU, c.maxU);
        VI ys = Address(Packs32(y0, Add32(y0, one)), c.andV, c.minV, c.maxV);
        VI xa = UnpackLo16(xs, Zero()), xb = UnpackHi16(xs, Zero());
        VI ra = SllBy32(UnpackLo16(ys, Zero()), c.shift), rb = SllBy32(UnpackHi16(ys, Zero()), c.shift);
        Quad c00, c10, c01, c11;
        if (LowHalvesMatch(Eq16(ShiftBlockRight8(xs), Add16(xs, Set16(1))))) [[likely]] {
            // Each row's two texels lie side by side: one 8-byte load fetches both.
            VI top[2], bottom[2];
            Pairs(c.texels, Add32(xa, ra), top);
            Pairs(c.texels, Add32(xa, rb), bottom);
            c00 = Unpack(top[0]), c10 = Unpack(top[1]), c01 = Unpack(bottom[0]), c11 = Unpack(bottom[1]);
        } else {
            c00 = Unpack(Gather(c.texels, Add32(xa, ra)));
            c10 = Unpack(Gather(c.texels, Add32(xb, ra)));
            c01 = Unpack(Gather(c.texels, Add32(xa, rb)));
            c11 = Unpack(Gather(c.texels, Add32(xb, rb)));
        }
        const VI byte = Set32(255);
        Quad wx = SpreadBytes(And(Srl32<8>(fu), byte)), wy = SpreadBytes(And(Srl32<8>(fv), byte));
        q.lo = Lerp(Lerp(c00.lo, c10.lo, wx.lo), Lerp(c01.lo, c11.lo, wx.lo), wy.lo);
        q.hi = Lerp(Lerp(c00.hi, c10.hi, wx.hi), Lerp(c01.hi, c11.hi, wx.hi), wy.hi);
    }
    q.lo = Or(q.lo, c.texAlphaOr);
    q.hi = Or(q.hi, c.texAlphaOr);
    return q;
}

// A group of pixels of a span; `first` is the index of the first one in the span.
// `valid` marks the lanes of pixels in the span; the others are read and written back unchanged.
template <int Tex, int Bits, bool Z>
KUV_INLINE void Group(const RasterSpanSetup& s, const Consts& c, uint8_t* cp, uint8_t* zp, float first,
                      VI valid) {
    const VF idx = FAdd(FSet(first), FLanes());
    const DIndex didx = DIndexOf(first);
    VI keep = valid;
    VI zNew = Zero(), zOld = Zero();
    if constexpr (Z) {
        DPair z = DAt(c, kAttrZ, didx);
        zNew = QuantizeDepth(FMin(FMax(DToFloat(z.lo, z.hi), FSet(0.0f)), FSet(1.0f)));
        zOld = Load16(zp);
        keep = And(keep, Compare(c.zFunc, zNew, zOld));
        if (NoneSet(keep)) {
            return;
        }
    }
    Quad px;
    if (c.constColour) {
        px.lo = px.hi = c.colour;
    } else {
        px = Unpack(Argb(ToByte(At(c, kAttrA, idx)), ToByte(At(c, kAttrR, idx)), ToByte(At(c, kAttrG, idx)),
                         ToByte(At(c, kAttrB, idx))));
    }
    if constexpr (Tex != kSpanNoTexture) {
        px = Combine(c.texBlend, c.modulateOr, px, Texels<Tex>(s, c, didx));
    }
    if (c.fog == 2) {
        Quad k = SpreadBytes(ToByte(At(c, kAttrFog, idx)));
        px.lo = Fog(c.fogColour, px.lo, k.lo);
        px.hi = Fog(c.fogColour, px.hi, k.hi);
    } else if (c.fog == 1) {
        px.lo = Fog(c.fogColour, px.lo, c.fogByte);
        px.hi = Fog(c.fogColour, px.hi, c.fogByte);
    }
    if (c.alphaTest) {
        keep = And(keep, Compare(c.alphaFunc, Sll32<8>(AlphaOf(px)), c.alphaRef));
        if (NoneSet(keep)) {
            return;
        }
    }
    if (c.blend) {
        Quad d = Unpack(ReadTarget<Bits>(cp));
        Quad fs = Factor(c.srcBlend, px, d), fd = Factor(c.dstBlend, px, d);
        px.lo = BlendChannels(px.lo, fs.lo, d.lo, fd.lo);
        px.hi = BlendChannels(px.hi, fs.hi, d.hi, fd.hi);
    }
    bool all = AllSet(keep);
    WriteTarget<Bits>(cp, px, keep, all);
    if constexpr (Z) {
        if (c.zWrite) {
            Store16(zp, all ? zNew : Select(keep, zNew, zOld));
        }
    }
}

template <int Tex, int Bits, bool Z>
void Span(const RasterSpanSetup& s, uint8_t* colour, uint8_t* z, int32_t count, int32_t room,
          const RasterSpanRow& row) {
    constexpr int32_t bytes = Bits / 8;
    const Consts c = MakeConsts(s, row);
    const VI all = Set32(-1);
    int32_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        Group<Tex, Bits, Z>(s, c, colour + i * bytes, Z ? z + i * 2 : nullptr, static_cast<float>(i), all);
    }
    if (i == count) {
        return;
    }
    const int32_t n = count - i;
    const VI valid = Gt32(Set32(n), ToInt(FLanes()));
    uint8_t* cp = colour + i * bytes;
    uint8_t* zp = Z ? z + i * 2 : nullptr;
    if (i + kLanes <= room) {
        // The row goes on past the span: the last group works in place, its extra lanes unchanged.
        Group<Tex, Bits, Z>(s, c, cp, zp, static_cast<float>(i), valid);
        return;
    }
    // At the end of the row the last pixels go through a copy, so that nothing past it is touched.
    alignas(32) uint8_t cbuf[kLanes * 4];
    alignas(32) uint8_t zbuf[kLanes * 4];
    StorePixels32(cbuf, Zero());
    StorePixels32(zbuf, Zero());
    std::memcpy(cbuf, cp, static_cast<size_t>(n * bytes));
    if constexpr (Z) {
        std::memcpy(zbuf, zp, static_cast<size_t>(n * 2));
    }
    Group<Tex, Bits, Z>(s, c, cbuf, zbuf, static_cast<float>(i), valid);
    std::memcpy(cp, cbuf, static_cast<size_t>(n * bytes));
    if constexpr (Z) {
        std::memcpy(zp, zbuf, static_cast<size_t>(n * 2));
    }
}

template <int Tex, int Bits> RasterSpanFn ChooseZ(bool zTest) {
    return zTest ? Span<Tex, Bits, true> : Span<Tex, Bits, false>;
}

template <int Tex> RasterSpanFn ChooseBits(int32_t bits, bool zTest) {
    return bits == 16 ? ChooseZ<Tex, 16>(zTest) : ChooseZ<Tex, 32>(zTest);
}

RasterSpanFn ChooseSpan(RasterSpanTex tex, int32_t bits, bool zTest) {
    switch (tex) {
    case kSpanNearest:
        return ChooseBits<kSpanNearest>(bits, zTest);
    case kSpanBilinear:
        return ChooseBits<kSpanBilinear>(bits, zTest);
    default:
        return ChooseBits<kSpanNoTexture>(bits, zTest);
    }
}

} // namespace
