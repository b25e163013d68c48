// The packed forms of KuvMMX's landscape routines four pixels or columns at a time in SSE2, which every
// x86-64 processor has, and the choice between them and the eight-wide AVX2 forms.
#define KUV_MMX_LANES 4
#include "softrender/mmxpacked_impl.h"

const MMXRoutines MMXPackedRoutines = kPackedTable;

const MMXRoutines& MMX_PackedForThisProcessor() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? MMXWideRoutines : MMXPackedRoutines;
}
