// The span functions eight pixels at a time in AVX2. This file alone is compiled for AVX2; it runs only
// after RasterSpan_HasWide has seen the processor offer it.
#define KUV_SPAN_LANES 8
#include "platform/directx/rasterspan_impl.h"

RasterSpanFn RasterSpan_ChooseAvx2(RasterSpanTex tex, int32_t bits, bool zTest) {
    return ChooseSpan(tex, bits, zTest);
}
