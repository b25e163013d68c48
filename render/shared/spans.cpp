// Software span routines: sprite runs into the view buffer with a depth test, view fog and packing.
#include "render/shared/spans.h"

#include "render/shared/coders.h"
#include "render/shared/view.h"

uint8_t SoftSpriteDepth = 0;
const uint8_t* SoftDepthCoder = nullptr;

namespace {

enum class Ink { Op, OpFog, Tr, TrFog };

inline uint32_t Swap16(uint32_t v) {
    return (v << 16) | (v >> 16);
}

// The new colour of a view pixel under source byte s (s != 0).
template <Ink ink> inline uint8_t NewColor(uint8_t s, uint8_t old, uint8_t depth) {
    if constexpr (ink == Ink::Op) {
        return s;
    } else if constexpr (ink == Ink::OpFog) {
        return SoftDepthCoder[depth * 256 + s];
    } else if constexpr (ink == Ink::Tr) {
        return TrSpCoder[s][old];
    } else {
        return SoftDepthCoder[depth * 256 + TrSpCoder[s][old]];
    }
}

// One drawer for all eight: the ink and the direction are fixed at compile time, so each
// variant keeps a loop without branches on them.
template <Ink ink, int dir> void DrawSpans(int n, const SpanRec* spans, uint32_t step) {
    const uint8_t depth = SoftSpriteDepth;
    constexpr bool opaque = ink == Ink::Op || ink == Ink::OpFog;
    const uint32_t swappedStep = Swap16(step);
    for (int k = 0; k < n; k++) {
        const SpanRec& r = spans[k];
        uint32_t p = r.pos;
        uint8_t* d = r.dst;
        for (int i = 0; i < r.count; i++) {
            if (depth <= d[1]) {
                const uint8_t s = r.src[p & 0xFFFF];
                // A translucent byte beyond the table's rows (a picture made for another table, from
                // the library) has no row to look the screen's colour up in: it draws nothing.
                if (s != 0 && (opaque || s < TRSP_ROWS)) {
                    d[0] = NewColor<ink>(s, d[0], depth);
                    if constexpr (opaque) {
                        d[1] = depth;
                    }
                }
            }
            d += 2 * dir;
            // Add with the carry out of the top (the fraction) wrapped into the bottom (the column).
            const uint64_t sum = uint64_t(p) + swappedStep;
            p = uint32_t(sum) + uint32_t(sum >> 32);
        }
    }
}

} // namespace

void Soft_DrawSpansOp(int n, const SpanRec* spans, uint32_t step) {
    DrawSpans<Ink::Op, 1>(n, spans, step);
}
void Soft_DrawSpansOpRev(int n, const SpanRec* spans, uint32_t step) {
    DrawSpans<Ink::Op, -1>(n, spans, step);
}
void Soft_DrawSpansOpFog(int n, const SpanRec* spans, uint32_t step) {
    DrawSpans<Ink::OpFog, 1>(n, spans, step);
}
void Soft_DrawSpansOpFogRev(int n, const SpanRec* spans, uint32_t step) {
    DrawSpans<Ink::OpFog, -1>(n, spans, step);
}
void Soft_DrawSpansTr(int n, const SpanRec* spans, uint32_t step) {
    DrawSpans<Ink::Tr, 1>(n, spans, step);
}
void Soft_DrawSpansTrRev(int n, const SpanRec* spans, uint32_t step) {
    DrawSpans<Ink::Tr, -1>(n, spans, step);
}
void Soft_DrawSpansTrFog(int n, const SpanRec* spans, uint32_t step) {
    DrawSpans<Ink::TrFog, 1>(n, spans, step);
}
void Soft_DrawSpansTrFogRev(int n, const SpanRec* spans, uint32_t step) {
    DrawSpans<Ink::TrFog, -1>(n, spans, step);
}

void Soft_FogViewRow(int n) {
    uint8_t* v = ViewBuf;
    for (int i = 0; i + 4 <= n; i += 4) {
        for (int k = 0; k < 4; k++) {
            uint8_t* px = v + 2 * (i + k);
            px[0] = SoftDepthCoder[px[1] * 256 + px[0]];
        }
    }
}

void Soft_PackSpans(int n, const uint8_t* source, uint8_t* destination) {
    const int m = n & ~7;
    for (int i = 0; i < m; i += 8) {
        for (int k = 0; k < 8; k++) {
            destination[i + k] = source[2 * (i + k)];
        }
    }
}
