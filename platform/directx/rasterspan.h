// The span functions of the software rasterizer (internal to raster.cpp and the rasterspan sources): the
// constants a span needs, resolved from the render state once per draw call and once per triangle.
#pragma once
#include "platform/directx/d3d.h"

#include <cstdint>

struct RasterTexture;

// Vertex attributes in the order the planes use them.
enum RasterAttr { kAttrZ, kAttrW, kAttrU, kAttrV, kAttrR, kAttrG, kAttrB, kAttrA, kAttrFog, kAttrCount };

// Texture filter kinds of the span functions.
enum RasterSpanTex { kSpanNoTexture, kSpanNearest, kSpanBilinear, kSpanTexKinds };

// Plain data; the span functions load each 8-lane row as a vector (repeated in both halves of an AVX2
// vector). Colour lanes are 16 bits wide in the order blue, green, red, alpha (a 32-bit target pixel's
// byte order), two pixels to a row.
struct alignas(16) RasterSpanSetup {
    // Texture: texels 0xAARRGGBB, width 1 << texShift, a power-of-two height.
    const uint32_t* texels = nullptr;
    const RasterTexture* texture = nullptr; // for coordinates beyond the fixed-point range
    D3DTEXTUREADDRESS addressU = D3DTADDRESS_WRAP, addressV = D3DTADDRESS_WRAP;
    int32_t texShift = 0;
    float texW = 0, texH = 0;
    // Texel addressing on 16-bit coordinates: (c & and) clamped to [min, max]; lanes 0-3 are u, 4-7 v
    // in the UV rows; the U and V rows hold one axis in all lanes.
    alignas(16) int16_t andUV[8], minUV[8], maxUV[8];
    alignas(16) int16_t andU[8], minU[8], maxU[8];
    alignas(16) int16_t andV[8], minV[8], maxV[8];
    alignas(16) uint16_t texAlphaOr[8]; // alpha lanes 255 when the texture has no alpha
    alignas(16) uint16_t modulateOr[8]; // alpha lanes 255 when MODULATE takes the texel's alpha
    int32_t texBlend = D3DTBLEND_MODULATE;
    // Fog: the colour with alpha 0.
    bool fog = false;
    alignas(16) uint16_t fogColour[8];
    // Tests: the compare functions and the alpha reference (at most 65281).
    bool alphaTest = false;
    int32_t alphaFunc = D3DCMP_ALWAYS;
    int32_t alphaRef = 0;
    int32_t zFunc = D3DCMP_ALWAYS;
    bool zWrite = false;
    bool blend = false;
    int32_t srcBlend = D3DBLEND_ONE, dstBlend = D3DBLEND_ZERO;

    // Per triangle: a colour and a fog byte shared by the whole triangle.
    bool constColour = false;
    alignas(16) uint16_t colour[8];
    bool constFog = false;
    int32_t fogByte = 255;
    bool linear = false;
};

// The attribute planes along one row: the value at the span's first pixel and the change per pixel.
// Depth and the texture coordinates are interpolated in double, as the general pipeline does, so that
// both quantise the same depth and choose the same texel; colours and fog in float.
struct RasterSpanRow {
    double base[kAttrCount];
    double step[kAttrCount];
};

// Draws `count` covered pixels from `colour` (and `z`, 16-bit, when the kind tests depth); the row has
// `room` pixels from the first one to its end (the span may read and rewrite unchanged pixels there).
using RasterSpanFn = void (*)(const RasterSpanSetup& setup, uint8_t* colour, uint8_t* z, int32_t count,
                              int32_t room, const RasterSpanRow& row);

// Whether the processor runs the eight-pixel (AVX2) span functions; the four-pixel (SSE2) ones run
// everywhere. Both draw the same pixels.
bool RasterSpan_HasWide();
// The span function for a texture kind, a target of 16 or 32 bits, and whether depth is tested; eight
// pixels at a time when `wide` is asked for and the processor can.
RasterSpanFn RasterSpan_Choose(RasterSpanTex tex, int32_t bits, bool zTest, bool wide);

// The texel the general sampler gives at (u, v), for coordinates the span functions cannot address.
uint32_t Raster_SampleAt(const RasterTexture& texture, D3DTEXTUREADDRESS addressU, D3DTEXTUREADDRESS addressV,
                         bool linear, float u, float v);
