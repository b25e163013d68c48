// The software rasterizer behind the Direct3D stand-in: points, lines and triangles of transformed-and-lit
// vertices into a 16- or 32-bit target with an optional z-buffer.
//
// Conventions: pixel (x, y) has its centre at (x + 0.5, y + 0.5); a triangle covers the pixels whose
// centres lie inside it, and a centre exactly on an edge belongs to the triangle only when the edge is a
// top edge (horizontal, the triangle below it) or a left edge (top-left rule), so triangles that share an
// edge draw each of its pixels once. Vertex positions snap to 1/256 pixel. Everything is scissored to the
// target; a primitive with a non-finite vertex or one farther than 2^21 pixels is dropped.
#pragma once
#include "platform/directx/d3d.h"
#include "platform/directx/rasterspan.h"

#include <climits>
#include <cstdint>

struct RasterTarget {
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    int32_t width = 0, height = 0;
    int32_t bits = 32;    // 16: 5-6-5, 32: x-8-8-8 (destination alpha reads as 255)
    uint8_t* z = nullptr; // null: no z-buffer
    int32_t zPitch = 0;
    int32_t zBits = 16; // 16 (two bytes) or 24 and 32 (four bytes)

    bool operator==(const RasterTarget&) const = default;
};

struct RasterTexture {
    const uint32_t* argb = nullptr; // 0xAARRGGBB, width x height, rows without gaps
    int32_t width = 0, height = 0;
    bool hasAlpha = false; // without alpha the texel alpha reads as 255

    bool operator==(const RasterTexture&) const = default;
};

struct RasterState {
    const RasterTexture* texture = nullptr; // null: untextured
    D3DSHADEMODE shade = D3DSHADE_GOURAUD;  // flat takes the first vertex's colours
    D3DFILLMODE fill = D3DFILL_SOLID;
    D3DCULL cull = D3DCULL_NONE;
    bool perspective = true;
    D3DTEXTUREBLEND textureBlend = D3DTBLEND_MODULATE;
    D3DTEXTUREFILTER minFilter = D3DFILTER_NEAREST, magFilter = D3DFILTER_NEAREST;
    D3DTEXTUREADDRESS addressU = D3DTADDRESS_WRAP, addressV = D3DTADDRESS_WRAP;
    bool alphaTest = false;
    D3DCMPFUNC alphaFunc = D3DCMP_ALWAYS;
    DWORD alphaRef = 0; // compared with the fragment alpha x 256
    bool blend = false;
    D3DBLEND srcBlend = D3DBLEND_ONE, dstBlend = D3DBLEND_ZERO;
    bool zEnable = false;
    D3DCMPFUNC zFunc = D3DCMP_LESSEQUAL;
    bool zWrite = true;
    bool fog = false; // vertex fog: specular alpha 255 = clear, 0 = all fog colour
    D3DCOLOR fogColor = 0;

    bool operator==(const RasterState&) const = default; // the texture by address
};

// How triangles are filled: by the general per-pixel pipeline alone, or by span functions (four or,
// where the processor has AVX2, eight pixels at a time) for the states they can draw. All cover the same
// pixels with the same arithmetic; the spans step the attributes in float, the general pipeline in
// double, so a value that falls on a rounding boundary can come out one apart. Tests compare them.
enum class RasterPath { General, Narrow, Wide };

// A state resolved for a run of primitives (one draw call): Raster_Prepare looks at the state once, the
// drawing calls then use what it chose. The span functions draw the states they can (16- and 32-bit
// targets, a 16-bit z-buffer or none, power-of-two textures that wrap or clamp); the general per-pixel
// pipeline draws the rest.
struct RasterPipeline {
    RasterTarget target;
    RasterState state;
    RasterTexture texture; // state.texture points here
    bool prepared = false;
    RasterPath path = RasterPath::Wide;
    bool textured = false;
    bool zTest = false;
    bool spans = false;
    bool wide = false;
    RasterSpanFn nearest = nullptr, bilinear = nullptr; // untextured: both the same
    RasterSpanSetup setup;
    // The rows drawn: bandTop .. bandBottom - 1, clipped to the target. Every pixel's value comes from
    // its own position alone, so the picture drawn band by band is the one drawn whole.
    int32_t bandTop = 0, bandBottom = INT32_MAX;

    RasterPipeline() = default;
    RasterPipeline(const RasterPipeline&) = delete;
    RasterPipeline& operator=(const RasterPipeline&) = delete;
};

// Does nothing when the pipeline was last prepared from the same target, state and texture.
void Raster_Prepare(RasterPipeline& pipeline, const RasterTarget& target, const RasterState& state,
                    RasterPath path = RasterPath::Wide);
void Raster_DrawPoint(RasterPipeline& pipeline, const D3DTLVERTEX& v);
void Raster_DrawLine(RasterPipeline& pipeline, const D3DTLVERTEX& a, const D3DTLVERTEX& b);
void Raster_DrawTriangle(RasterPipeline& pipeline, const D3DTLVERTEX& a, const D3DTLVERTEX& b,
                         const D3DTLVERTEX& c);

// A primitive of `count` vertices, the i-th being vertex(i), by the rules of its type.
template <typename Vertex>
void Raster_DrawPrimitive(RasterPipeline& p, D3DPRIMITIVETYPE type, DWORD count, Vertex vertex) {
    switch (type) {
    case D3DPT_POINTLIST:
        for (DWORD i = 0; i < count; ++i) {
            Raster_DrawPoint(p, vertex(i));
        }
        break;
    case D3DPT_LINELIST:
        for (DWORD i = 0; i + 1 < count; i += 2) {
            Raster_DrawLine(p, vertex(i), vertex(i + 1));
        }
        break;
    case D3DPT_LINESTRIP:
        for (DWORD i = 0; i + 1 < count; ++i) {
            Raster_DrawLine(p, vertex(i), vertex(i + 1));
        }
        break;
    case D3DPT_TRIANGLELIST:
        for (DWORD i = 0; i + 2 < count; i += 3) {
            Raster_DrawTriangle(p, vertex(i), vertex(i + 1), vertex(i + 2));
        }
        break;
    case D3DPT_TRIANGLESTRIP:
        // Every second triangle swaps its first two vertices so that all keep the strip's winding.
        for (DWORD i = 0; i + 2 < count; ++i) {
            if (i % 2 == 0) {
                Raster_DrawTriangle(p, vertex(i), vertex(i + 1), vertex(i + 2));
            } else {
                Raster_DrawTriangle(p, vertex(i + 1), vertex(i), vertex(i + 2));
            }
        }
        break;
    case D3DPT_TRIANGLEFAN:
        for (DWORD i = 1; i + 1 < count; ++i) {
            Raster_DrawTriangle(p, vertex(0), vertex(i), vertex(i + 1));
        }
        break;
    }
}

// One primitive with its own state.
void Raster_Point(const RasterTarget& target, const RasterState& state, const D3DTLVERTEX& v);
void Raster_Line(const RasterTarget& target, const RasterState& state, const D3DTLVERTEX& a,
                 const D3DTLVERTEX& b);
void Raster_Triangle(const RasterTarget& target, const RasterState& state, const D3DTLVERTEX& a,
                     const D3DTLVERTEX& b, const D3DTLVERTEX& c);
// Clears a rectangle (clipped to the target) to a colour and/or the z-buffer to its farthest value.
void Raster_Clear(const RasterTarget& target, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool color,
                  D3DCOLOR value, bool depth);

// The 8-bit blend used for one channel: min(255, (s * fs + d * fd + 127) / 255).
inline uint32_t Raster_BlendChannel(uint32_t s, uint32_t fs, uint32_t d, uint32_t fd) {
    uint32_t v = (s * fs + d * fd + 127) / 255;
    return v > 255 ? 255 : v;
}
