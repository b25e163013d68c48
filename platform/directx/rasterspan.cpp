// The span functions four pixels at a time in SSE2, which every x86-64 processor has, and the choice
// between them and the eight-pixel AVX2 ones.
#define KUV_SPAN_LANES 4
#include "platform/directx/rasterspan_impl.h"

RasterSpanFn RasterSpan_ChooseAvx2(RasterSpanTex tex, int32_t bits, bool zTest);

bool RasterSpan_HasWide() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

RasterSpanFn RasterSpan_Choose(RasterSpanTex tex, int32_t bits, bool zTest, bool wide) {
    if (wide && RasterSpan_HasWide()) {
        return RasterSpan_ChooseAvx2(tex, bits, zTest);
    }
    return ChooseSpan(tex, bits, zTest);
}
