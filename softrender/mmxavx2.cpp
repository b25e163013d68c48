// The packed forms of KuvMMX's landscape routines eight pixels or columns at a time in AVX2. This file
// alone is compiled for AVX2; its table is used only after MMX_PackedForThisProcessor has seen the
// processor offer it.
#define KUV_MMX_LANES 8
#include "softrender/mmxpacked_impl.h"

const MMXRoutines MMXWideRoutines = kPackedTable;
