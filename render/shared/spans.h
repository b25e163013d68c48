// Software span routines: sprite runs into the view buffer with a depth test, view fog and packing.
#pragma once
#include <cstdint>

// One horizontal run of a scaled sprite on the screen.
struct SpanRec {
    int32_t count;      // pixels in the run, at least 1
    const uint8_t* src; // the sprite row: 0 transparent, else a palette index or a translucent code
    uint32_t pos;       // 16.16 column with its halves swapped: whole part low, fraction high
    uint8_t* dst;       // the view pixel (colour, depth) of the run's first pixel
};

// Set by the software renderers before drawing: the depth byte of the sprite being drawn and
// the depth coder (256 rows of 256: row d gives each colour as seen at depth d).
extern uint8_t SoftSpriteDepth;
extern const uint8_t* SoftDepthCoder;

// step: the source advance per screen pixel in plain 16.16.
void Soft_DrawSpansOp(int n, const SpanRec* spans, uint32_t step);
void Soft_DrawSpansOpRev(int n, const SpanRec* spans, uint32_t step);
void Soft_DrawSpansOpFog(int n, const SpanRec* spans, uint32_t step);
void Soft_DrawSpansOpFogRev(int n, const SpanRec* spans, uint32_t step);
void Soft_DrawSpansTr(int n, const SpanRec* spans, uint32_t step);
void Soft_DrawSpansTrRev(int n, const SpanRec* spans, uint32_t step);
void Soft_DrawSpansTrFog(int n, const SpanRec* spans, uint32_t step);
void Soft_DrawSpansTrFogRev(int n, const SpanRec* spans, uint32_t step);

// The depth coder over the first n view pixels (n a multiple of 4).
void Soft_FogViewRow(int n);
// The colour bytes of the first n rounded down to 8 view pixels into 8-bit screen pixels.
void Soft_PackSpans(int n, const uint8_t* source, uint8_t* destination);
