// Clipping against the six planes of the clip volume and the assembly of the ten primitive modes into
// Direct3D draw calls. Every triangle goes to Direct3D in the reverse of its vertex order.
#include "glwrap/glcontext.h"

#include <array>

namespace {

using Interpolate = void (*)(int32_t n, int32_t a, int32_t b, GLfloat t);

// Blends one 8-bit channel and cuts the fraction off: from 200 to 100 at t = 0.25 gives 175. The
// result is held to 0..255, because a larger value would spill into the neighbouring channel when
// the caller shifts it into place.
uint32_t LerpByte(uint32_t a, uint32_t b, GLfloat t) {
    GLfloat v = static_cast<GLfloat>(a) + t * (static_cast<GLfloat>(b) - static_cast<GLfloat>(a));
    return v > 0.0f ? (v < 255.0f ? static_cast<uint32_t>(v) : 255u) : 0u; // NaN from a degenerate edge: 0
}

// A new vertex starts with the attributes of its inside end, so that whatever is not interpolated
// still belongs to its own primitive; the mask says what is interpolated on top.
template <uint32_t Mask> void InterpolateMask(int32_t n, int32_t a, int32_t b, GLfloat t) {
    GLVertexBatch& v = GLW_Ctx.batch;
    v.color[n] = v.color[a];
    v.fog[n] = v.fog[a];
    v.tex[n][0] = v.tex[a][0];
    v.tex[n][1] = v.tex[a][1];
    if constexpr ((Mask & 1) != 0) {
        // The four packed bytes are blended one by one, so that no carry runs from one channel
        // into the next.
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            out |= LerpByte((v.color[a] >> shift) & 255, (v.color[b] >> shift) & 255, t) << shift;
        }
        v.color[n] = out;
    }
    if constexpr ((Mask & 2) != 0) {
        v.fog[n] = static_cast<uint8_t>(LerpByte(v.fog[a], v.fog[b], t));
    }
    if constexpr ((Mask & 4) != 0) {
        v.tex[n][0] = v.tex[a][0] + t * (v.tex[b][0] - v.tex[a][0]);
        v.tex[n][1] = v.tex[a][1] + t * (v.tex[b][1] - v.tex[a][1]);
    }
}

// Indexed by the low three bits of clipMask: 1 for colour, 2 for fog, 4 for texture coordinates.
// The entries must stay in mask order; mask 5, for example, blends colour and texture coordinates
// and copies the fog of the inside end.
constexpr std::array<Interpolate, 8> kInterpolate = {
    InterpolateMask<0>, InterpolateMask<1>, InterpolateMask<2>, InterpolateMask<3>,
    InterpolateMask<4>, InterpolateMask<5>, InterpolateMask<6>, InterpolateMask<7>,
};

// Signed distance of slot i from plane p (x <= w, x >= -w, y <= w, y >= -w, z <= w, z >= -w).
GLfloat Distance(int32_t p, int32_t i) {
    // The plane number holds both choices: p >> 1 is the axis and the low bit the side. Plane 3 is
    // axis 1 with the odd side, so the result is w + y, which is negative when y is below -w.
    const GLfloat* c = GLW_Ctx.batch.clip[i];
    GLfloat v = c[p >> 1];
    return (p & 1) ? c[3] + v : c[3] - v;
}

// Makes the vertex at I + t (O - I) in the next clip slot; -1 when the pool is used up.
int32_t NewVertex(int32_t inside, int32_t outside, GLfloat t, int32_t plane, bool onPlane) {
    GLContext& c = GLW_Ctx;
    // The cursor is also the bound of the slots in use, so a full pool is refused before anything
    // is written.
    if (c.clipCursor >= GLW_SLOTS) {
        return -1;
    }
    int32_t n = c.clipCursor++;
    GLVertexBatch& b = c.batch;
    for (int k = 0; k < 4; ++k) {
        b.clip[n][k] = b.clip[inside][k] + t * (b.clip[outside][k] - b.clip[inside][k]);
    }
    // Sets the clipped coordinate to exactly w or -w, so that rounding in the blend above cannot
    // leave the vertex slightly outside the plane that made it.
    if (onPlane) {
        b.clip[n][plane >> 1] = (plane & 1) ? -b.clip[n][3] : b.clip[n][3];
    }
    // The slot may hold the code of an earlier vertex. Remaining planes are tested with Distance,
    // not with this code, so zero is right even while they are still to come.
    b.code[n] = 0;
    kInterpolate[c.clipMask & 7](n, inside, outside, t);
    return n;
}

// Swaps the last two corners to reverse the winding while keeping a as the first vertex.
void DrawTriangle(int32_t a, int32_t b, int32_t c) {
    const WORD idx[3] = {static_cast<WORD>(a), static_cast<WORD>(c), static_cast<WORD>(b)};
    GLW_DrawIndexed(D3DPT_TRIANGLELIST, idx, 3);
}

// Walks the corners backwards from a, which gives the fan a, d, c and a, c, b.
void DrawQuad(int32_t a, int32_t b, int32_t c, int32_t d) {
    const WORD idx[4] = {static_cast<WORD>(a), static_cast<WORD>(d), static_cast<WORD>(c),
                         static_cast<WORD>(b)};
    GLW_DrawIndexed(D3DPT_TRIANGLEFAN, idx, 4);
}

// Prepares every slot the last clip took, including vertices that a later plane cut away again. It
// relies on clipCursor still standing where GLW_ClipPolygon left it, so it must run before the
// next clip.
void MapAndFillNew() {
    for (int32_t i = GLW_BATCH; i < GLW_Ctx.clipCursor; ++i) {
        GLW_MapSlot(i);
    }
    GLW_FillVertices(GLW_BATCH, GLW_Ctx.clipCursor);
}

} // namespace

// Turns the current state into the table index for NewVertex. It has to run again after a change
// of shade model, fog or texturing, or clipped vertices get the wrong attributes. Without smooth
// shading a new vertex takes the colour of its inside end unblended.
void GLW_ChooseClipAttributes() {
    GLContext& c = GLW_Ctx;
    c.clipMask =
        (c.shadeModel == GL_SMOOTH ? 1u : 0u) | (c.vertexFog && c.fog ? 2u : 0u) | (c.texturing ? 4u : 0u);
}

// Clips the line a-b; on success a and b name its (possibly new) ends.
bool GLW_ClipLine(int32_t& a, int32_t& b) {
    // Hands the pool out afresh, so the vertices made for an earlier clipped primitive are
    // overwritten from here on.
    GLW_Ctx.clipCursor = GLW_BATCH;
    for (int32_t p = 0; p < 6; ++p) {
        GLfloat da = Distance(p, a), db = Distance(p, b);
        // Both ends outside the same plane means that no part of the line can be visible.
        if (da < 0 && db < 0) {
            return false;
        }
        if (da < 0 || db < 0) {
            int32_t in = da < 0 ? b : a, out = da < 0 ? a : b;
            GLfloat di = da < 0 ? db : da, dout = da < 0 ? da : db;
            // The parameter runs from the inside end: distances 3 and -1 give 3 / 4 = 0.75. One
            // distance is negative and the other is not, so the divisor cannot be zero.
            int32_t n = NewVertex(in, out, di / (di - dout), p, false);
            if (n < 0) {
                return false;
            }
            (da < 0 ? a : b) = n;
        }
    }
    return true;
}

// Sutherland-Hodgman over the six planes; list holds slot numbers (room for GLW_SLOTS). Returns the
// number of output vertices, 0 when the polygon is dropped. The new vertices come from a pool of 48
// slots after the batch; a polygon that would need more is dropped rather than overwrite batch slots.
int32_t GLW_ClipPolygon(WORD* list, int32_t n) {
    // The list must hold at least one vertex, since the last entry is read before the loop over
    // the edges starts.
    GLW_Ctx.clipCursor = GLW_BATCH;
    WORD work[GLW_SLOTS];
    for (int32_t p = 0; p < 6; ++p) {
        int32_t m = 0;
        // Starting from the last vertex makes the closing edge the first one tested.
        int32_t prev = list[n - 1];
        GLfloat dp = Distance(p, prev);
        // One pass can write two entries, the crossing and the current vertex. Stopping at
        // GLW_SLOTS - 1, with the second write checked again below, keeps both inside work.
        for (int32_t k = 0; k < n && m < GLW_SLOTS - 1; ++k) {
            int32_t cur = list[k];
            GLfloat dc = Distance(p, cur);
            if (dc < 0 && dp >= 0) {
                GLfloat t = dp / (dp - dc);
                // With dp at 0 the previous vertex lies on the plane and is output itself, so a
                // crossing here would only duplicate it.
                if (t > 0) {
                    int32_t v = NewVertex(prev, cur, t, p, true);
                    if (v < 0) {
                        return 0;
                    }
                    work[m++] = static_cast<WORD>(v);
                }
            } else if (dc >= 0 && dp < 0) {
                // For an edge coming back in, the current vertex is the inside end, so t is
                // measured from it. If it lies on the plane, t is 0 and the vertex alone is
                // output.
                GLfloat t = dc / (dc - dp);
                if (t > 0) {
                    int32_t v = NewVertex(cur, prev, t, p, true);
                    if (v < 0) {
                        return 0;
                    }
                    work[m++] = static_cast<WORD>(v);
                }
                if (m < GLW_SLOTS - 1) {
                    work[m++] = static_cast<WORD>(cur);
                }
            } else if (dc >= 0) {
                work[m++] = static_cast<WORD>(cur);
            }
            prev = cur;
            dp = dc;
        }
        // Fewer than three vertices enclose no area. Leaving here also keeps n above zero for the
        // read of list[n - 1] at the next plane.
        if (m < 3) {
            return 0;
        }
        // The next plane must cut the result of this one, so the output becomes its input.
        for (int32_t k = 0; k < m; ++k) {
            list[k] = work[k];
        }
        n = m;
    }
    return n;
}

void GLW_DrawClippedLine(int32_t a, int32_t b) {
    if (!GLW_ClipLine(a, b)) {
        return;
    }
    // Ends below GLW_BATCH are the caller's own vertices and stay as they are; an end made by the
    // clip still has to be mapped and filled before it can be drawn.
    for (int32_t i : {a, b}) {
        if (i >= GLW_BATCH) {
            GLW_MapSlot(i);
            GLW_FillVertices(i, i + 1);
        }
    }
    GLW_DrawLine(a, b);
}

void GLW_DrawClippedPolygon(WORD* list, int32_t n) {
    n = GLW_ClipPolygon(list, n);
    if (n < 3) {
        return;
    }
    MapAndFillNew();
    // Splits the polygon into a fan around its first vertex: five vertices give the triangles 0 1
    // 2, 0 2 3 and 0 3 4. DrawTriangle reverses them.
    for (int32_t i = 2; i < n; ++i) {
        DrawTriangle(list[0], list[i - 1], list[i]);
    }
}

namespace {

void LineOrClip(int32_t a, int32_t b) {
    const uint32_t* code = GLW_Ctx.batch.code;
    if (code[a] == 0 && code[b] == 0) {
        GLW_DrawLine(a, b);
    } else {
        GLW_DrawClippedLine(a, b);
    }
}

void TriangleOrClip(int32_t a, int32_t b, int32_t c) {
    const uint32_t* code = GLW_Ctx.batch.code;
    // A zero OR means that no corner has an outcode bit set, so the clipper can be passed by.
    if ((code[a] | code[b] | code[c]) == 0) {
        DrawTriangle(a, b, c);
        return;
    }
    // The list has room for GLW_SLOTS entries although three go in, because clipping writes its
    // longer result back into it.
    WORD list[GLW_SLOTS] = {static_cast<WORD>(a), static_cast<WORD>(b), static_cast<WORD>(c)};
    GLW_DrawClippedPolygon(list, 3);
}

// Fills the shared index array with 0 to n - 1, overwriting the indices of the previous draw.
void Sequence(D3DPRIMITIVETYPE type, int32_t n) {
    WORD* idx = GLW_Ctx.indices;
    for (int32_t i = 0; i < n; ++i) {
        idx[i] = static_cast<WORD>(i);
    }
    GLW_DrawIndexed(type, idx, n);
}

void DrawPoints(int32_t count, bool clipped) {
    for (int32_t i = 0; i < count; ++i) {
        // A point has no edge to cut, so one with a nonzero outcode is dropped whole.
        if (!clipped || GLW_Ctx.batch.code[i] == 0) {
            GLW_DrawPoint(i);
        }
    }
}

void DrawLines(int32_t count, bool clipped) {
    // A last vertex without a partner is ignored: five vertices draw two lines.
    count &= ~1;
    if (!clipped) {
        Sequence(D3DPT_LINELIST, count);
        return;
    }
    for (int32_t i = 0; i + 1 < count; i += 2) {
        LineOrClip(i, i + 1);
    }
}

void DrawLineLoop(int32_t count, bool) {
    // With firstNew above 1 the segment between slots 0 and 1 is left out. The edge from the last
    // vertex to the first is drawn by GLW_DrawClosingLine, not here.
    for (int32_t i = GLW_Ctx.batch.firstNew > 1 ? 2 : 1; i < count; ++i) {
        LineOrClip(i - 1, i);
    }
}

void DrawLineStrip(int32_t count, bool clipped) {
    if (count < 2) {
        return;
    }
    if (!clipped) {
        Sequence(D3DPT_LINESTRIP, count);
        return;
    }
    for (int32_t i = 0; i + 1 < count; ++i) {
        LineOrClip(i, i + 1);
    }
}

void DrawTriangles(int32_t count, bool clipped) {
    // Leftover vertices that make no full triangle are ignored: eight become six.
    count -= count % 3;
    if (!clipped) {
        WORD* idx = GLW_Ctx.indices;
        for (int32_t i = 0; i < count; i += 3) {
            idx[i] = static_cast<WORD>(i);
            idx[i + 1] = static_cast<WORD>(i + 2);
            idx[i + 2] = static_cast<WORD>(i + 1);
        }
        if (count > 0) {
            GLW_DrawIndexed(D3DPT_TRIANGLELIST, idx, count);
        }
        return;
    }
    for (int32_t i = 0; i + 2 < count; i += 3) {
        TriangleOrClip(i, i + 1, i + 2);
    }
}

void DrawStrip(int32_t count, bool clipped) {
    if (count <= 2) {
        return;
    }
    if (!clipped) {
        // A leading repeat of vertex 0 shifts the strip's alternation by one: every triangle reversed.
        WORD* idx = GLW_Ctx.indices;
        // Four vertices give the indices 0 0 1 2 3, whose first triangle has no area. The index
        // array therefore needs room for count + 1 entries.
        idx[0] = 0;
        for (int32_t i = 0; i < count; ++i) {
            idx[i + 1] = static_cast<WORD>(i);
        }
        GLW_DrawIndexed(D3DPT_TRIANGLESTRIP, idx, count + 1);
        return;
    }
    for (int32_t i = 2; i < count; ++i) {
        // Odd triangles swap their first two corners so that they wind like the even ones: i = 3
        // gives 2, 1, 3.
        if (i % 2 == 0) {
            TriangleOrClip(i - 2, i - 1, i);
        } else {
            TriangleOrClip(i - 1, i - 2, i);
        }
    }
}

void DrawFan(int32_t count, bool clipped) {
    if (count <= 2) {
        return;
    }
    if (!clipped) {
        WORD* idx = GLW_Ctx.indices;
        // Keeps vertex 0 as the hub and runs the rim backwards: five vertices give 0 4 3 2 1.
        idx[0] = 0;
        for (int32_t i = 1; i < count; ++i) {
            idx[i] = static_cast<WORD>(count - i);
        }
        GLW_DrawIndexed(D3DPT_TRIANGLEFAN, idx, count);
        return;
    }
    for (int32_t i = 2; i < count; ++i) {
        TriangleOrClip(0, i - 1, i);
    }
}

// The corners a to d set the order of the direct draw; clipOrder sets that of the clipped one, and
// with it the vertex the clipper starts from.
void QuadOrClip(bool clipped, int32_t a, int32_t b, int32_t c, int32_t d,
                const std::array<int32_t, 4>& clipOrder) {
    const uint32_t* code = GLW_Ctx.batch.code;
    if (!clipped || (code[a] | code[b] | code[c] | code[d]) == 0) {
        DrawQuad(a, b, c, d);
        return;
    }
    WORD list[GLW_SLOTS];
    for (int k = 0; k < 4; ++k) {
        list[k] = static_cast<WORD>(clipOrder[k]);
    }
    GLW_DrawClippedPolygon(list, 4);
}

void DrawQuads(int32_t count, bool clipped) {
    for (int32_t i = 0; i + 3 < count; i += 4) {
        QuadOrClip(clipped, i, i + 1, i + 2, i + 3, {i, i + 1, i + 2, i + 3});
    }
}

void DrawQuadStrip(int32_t count, bool clipped) {
    for (int32_t i = 0; i + 3 < count; i += 2) {
        // In a strip the second pair runs the same way as the first, so the outline is i, i + 1, i
        // + 3, i + 2. The clip order is the same outline started at i + 2.
        QuadOrClip(clipped, i, i + 1, i + 3, i + 2, {i + 2, i, i + 1, i + 3});
    }
}

void DrawPolygon(int32_t count, bool clipped) {
    if (count <= 2) {
        return;
    }
    if (!clipped) {
        for (int32_t j = 2; j < count; ++j) {
            DrawTriangle(0, j - 1, j);
        }
        return;
    }
    // The polygon is clipped as a whole instead of triangle by triangle, so count must not exceed
    // GLW_SLOTS.
    WORD list[GLW_SLOTS];
    for (int32_t i = 0; i < count; ++i) {
        list[i] = static_cast<WORD>(i);
    }
    GLW_DrawClippedPolygon(list, count);
}

using Assemble = void (*)(int32_t count, bool clipped);
constexpr std::array<Assemble, 10> kAssemble = {
    DrawPoints, DrawLines, DrawLineLoop, DrawLineStrip, DrawTriangles,
    DrawStrip,  DrawFan,   DrawQuads,    DrawQuadStrip, DrawPolygon,
};
// Pins both ends of the mode range, since GLW_DrawBatch uses the mode as the index unchanged.
static_assert(GL_POLYGON == 9 && GL_POINTS == 0, "primitive modes index the assembly table");

} // namespace

void GLW_DrawBatch() {
    const GLContext& c = GLW_Ctx;
    // A primitive value past the last mode has no entry in the table and draws nothing.
    if (c.primitive > GL_POLYGON) {
        return;
    }
    // A zero clipOr says that no vertex of the batch has an outcode, which lets the routines skip
    // the tests per primitive.
    kAssemble[c.primitive](c.batch.count, c.batch.clipOr != 0);
}

void GLW_DrawClosingLine() {
    const GLVertexBatch& b = GLW_Ctx.batch;
    int32_t last = b.count - 1;
    // One vertex or none leaves no closing edge to draw.
    if (last <= 0) {
        return;
    }
    // The ends may come from a carried slot whose Direct3D vertex was not refilled.
    GLW_FillVertices(last, last + 1);
    GLW_FillVertices(0, 1);
    LineOrClip(last, 0);
}
