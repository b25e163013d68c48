// The immediate-mode vertex path: glBegin, glEnd, the vertex, colour and texture-coordinate calls, the
// batch of up to 72 vertices and its flush and carry-over.
#include "glwrap/glcontext.h"

#include <cstring>

namespace {

// Copies the bits with memcpy, because reading a float through an integer pointer would break the
// aliasing rules. ColorByte relies on these bits for its range test and its rounding.
uint32_t FloatBits(GLfloat f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

// c x 256 rounded, through the mantissa of c + 32768; negative gives 0, 255/256 and above give 255.
uint32_t ColorByte(GLfloat c) {
    constexpr GLfloat kTop = 255.0f / 256.0f;
    // One unsigned compare does both range checks. A negative float has its top bit set, so its
    // bits are larger than those of kTop and it fails the test along with values of 255/256 and
    // above.
    if (FloatBits(c) < FloatBits(kTop)) {
        // Between 32768 and 65536 a float's lowest mantissa bit is worth 1/256, so the addition
        // itself rounds c to 256ths and the low 8 bits hold the result. For example 0.5 becomes
        // 32768.5, whose low byte is 128. The sum must really be rounded to single precision for
        // this to work.
        return FloatBits(c + 32768.0f) & 0xFF;
    }
    // Only out-of-range values get here, and the sign bit tells the two ends apart: -0.25 gives 0
    // and 1.0 gives 255. Negative zero also takes this path and gives 0.
    return (FloatBits(c) & 0x80000000u) ? 0 : 255;
}

// Packs the current colour as 0xAARRGGBB. Nothing is masked, so each argument must already be 0 to
// 255 or it would spill into the neighbouring channel. The flag is cleared even when the new
// colour equals the old one; glBegin sets it again, so it tells whether a colour call came since
// then.
void SetColorBytes(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    GLW_Ctx.color = (a << 24) | (r << 16) | (g << 8) | b;
    GLW_Ctx.colorUnchanged = 0;
}
void SetColorF(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    SetColorBytes(ColorByte(r), ColorByte(g), ColorByte(b), ColorByte(a));
}
// Three-component colours are opaque: alpha is set to 255 and does not keep its former value.
void SetColorF3(GLfloat r, GLfloat g, GLfloat b) {
    SetColorBytes(ColorByte(r), ColorByte(g), ColorByte(b), 255);
}

// Maps the signed range evenly onto -1 to 1 with no exact zero: -128 gives -255/255 = -1, 127
// gives 255/255 = 1, and 0 gives 1/255, which ColorByte turns into 1. Negative results end up as 0
// there.
GLfloat FromByte(GLbyte c) {
    return (2.0f * c + 1.0f) / 255.0f;
}
// The same mapping for 16 bits: -32768 gives -1 and 32767 gives 1. Here 0 gives 1/65535, which is
// small enough for ColorByte to round to 0.
GLfloat FromShort(GLshort c) {
    return (2.0f * c + 1.0f) / 65535.0f;
}
// Works in double because 2c + 1 can need 32 bits, more than a float's mantissa holds, and would
// overflow as an int. The largest input gives 4294967295/4294967296, which the final cast rounds
// to 1.0.
GLfloat FromInt(GLint c) {
    return static_cast<GLfloat>((2.0 * c + 1.0) * (1.0 / 4294967296.0));
}
GLfloat FromUShort(GLushort c) {
    return c / 65535.0f;
}
// Divides by 2 to the 32nd, not by the largest value, so 0x80000000 gives exactly 0.5. The top
// value still becomes 1.0 when it is narrowed to float.
GLfloat FromUInt(GLuint c) {
    return static_cast<GLfloat>(c * (1.0 / 4294967296.0));
}

// Sets all four components, so forms with fewer arguments must pass the defaults for the rest. The
// values stay current until the next call; the vertex routines copy them into a slot as each
// vertex arrives.
void SetTex(GLfloat s, GLfloat t, GLfloat r, GLfloat q) {
    GLfloat* tc = GLW_Ctx.texCoord;
    tc[0] = s;
    tc[1] = t;
    tc[2] = r;
    tc[3] = q;
}
void SetTex2(GLfloat s, GLfloat t) {
    GLW_Ctx.texCoord[0] = s;
    GLW_Ctx.texCoord[1] = t;
}

// ---- the vertex routines ----

void Outside4(GLfloat, GLfloat, GLfloat, GLfloat) {
    // The Outside routines sit in the context's vertex pointers while no primitive is open. A
    // stray vertex call thus records an error and stores nothing, and the vertex entry points need
    // no state check of their own.
    GLW_RecordError(GL_INVALID_OPERATION);
}
void Outside3(GLfloat, GLfloat, GLfloat) {
    GLW_RecordError(GL_INVALID_OPERATION);
}
void Outside2(GLfloat, GLfloat) {
    GLW_RecordError(GL_INVALID_OPERATION);
}
void OutsideV(const GLfloat*) {
    GLW_RecordError(GL_INVALID_OPERATION);
}

// Stores position and colour of the next slot; returns the slot.
int32_t Put(GLfloat x, GLfloat y, GLfloat z) {
    GLVertexBatch& b = GLW_Ctx.batch;
    // The slot is always free on entry, because Advance flushes as soon as the batch is full. The
    // count is not raised here, so the caller can still add w or texture coordinates to the slot
    // before it calls Advance.
    int32_t i = b.count;
    b.obj[i][0] = x;
    b.obj[i][1] = y;
    b.obj[i][2] = z;
    // The colour is latched per vertex, so a later colour call affects only the vertices that
    // follow it.
    b.color[i] = GLW_Ctx.color;
    return i;
}
// Copies s and t alone; Inside4 is the routine that stores all four components.
void PutST(int32_t i) {
    GLW_Ctx.batch.tex[i][0] = GLW_Ctx.texCoord[0];
    GLW_Ctx.batch.tex[i][1] = GLW_Ctx.texCoord[1];
}
// Must be the last step of a vertex routine. When it fills the batch it flushes at once, which
// moves carried vertices to the front and lowers the count, so a slot index taken earlier no
// longer refers to the same vertex. False means the primitive is still open.
void Advance() {
    if (++GLW_Ctx.batch.count == GLW_BATCH) {
        GLW_FlushBatch(false);
    }
}

// Serves both the textured and the untextured case, since it copies the texture coordinates every
// time. It also stores w, which Put leaves alone, and marks the batch with posWidth 4 so that
// CarryOver knows w values have to be reset.
void Inside4(GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
    int32_t i = Put(x, y, z);
    GLVertexBatch& b = GLW_Ctx.batch;
    b.obj[i][3] = w;
    std::memcpy(b.tex[i], GLW_Ctx.texCoord, sizeof(b.tex[i]));
    b.posWidth = 4;
    Advance();
}
void Inside3Tex(GLfloat x, GLfloat y, GLfloat z) {
    PutST(Put(x, y, z));
    Advance();
}
void Inside2Tex(GLfloat x, GLfloat y) {
    PutST(Put(x, y, 0.0f));
    Advance();
}
// Reads v at once and does not keep the pointer, so callers may pass a temporary array.
void InsideVTex(const GLfloat* v) {
    PutST(Put(v[0], v[1], v[2]));
    Advance();
}
void Inside3(GLfloat x, GLfloat y, GLfloat z) {
    Put(x, y, z);
    Advance();
}
void Inside2(GLfloat x, GLfloat y) {
    PutST(Put(x, y, 0.0f));
    Advance();
}
void InsideV(const GLfloat* v) {
    Put(v[0], v[1], v[2]);
    Advance();
}

// The clip masks start at the neutral values for combining codes: 0 for OR, and 63, all six bits
// set, for AND. An empty batch therefore has a nonzero clipAnd.
void EmptyBatch() {
    GLVertexBatch& b = GLW_Ctx.batch;
    b.count = b.firstNew = 0;
    b.clipOr = 0;
    b.clipAnd = 63;
    b.posWidth = 2;
}

// Copies the derived values (eye, clip, screen, code, fog) as well as the inputs, because a
// carried vertex lies before firstNew and GLW_FlushBatch computes fog only from firstNew on. A new
// per-vertex array in the batch needs a line here too.
void CopySlot(int32_t to, int32_t from) {
    GLVertexBatch& b = GLW_Ctx.batch;
    std::memcpy(b.obj[to], b.obj[from], sizeof(b.obj[0]));
    std::memcpy(b.tex[to], b.tex[from], sizeof(b.tex[0]));
    std::memcpy(b.eye[to], b.eye[from], sizeof(b.eye[0]));
    std::memcpy(b.clip[to], b.clip[from], sizeof(b.clip[0]));
    std::memcpy(b.screen[to], b.screen[from], sizeof(b.screen[0]));
    b.color[to] = b.color[from];
    b.code[to] = b.code[from];
    b.fog[to] = b.fog[from];
}

// Prepares the batch after a flush. When the primitive goes on, it moves the vertices that the
// next batch shares with this one to the front; when it has ended, it finishes a line loop and
// empties the batch. It reads the primitive, so glEnd must not reset that before calling it.
void CarryOver(bool final) {
    GLContext& c = GLW_Ctx;
    GLVertexBatch& b = c.batch;
    if (final) {
        // The closing line has to be drawn before EmptyBatch drops the vertices. The count test
        // covers a loop without vertices. The state is flushed here as well because glEnd can come
        // straight to this function without a GLW_FlushBatch.
        if (c.primitive == GL_LINE_LOOP && b.count > 0 && GLW_FlushState()) {
            GLW_DrawClosingLine();
        }
        EmptyBatch();
        return;
    }
    // Both facts are read now because clipOr is overwritten further down, before the loop that
    // uses them.
    bool hadCodes = b.clipOr != 0;
    bool hadW = b.posWidth == 4;
    int32_t kept = 0;
    switch (c.primitive) {
    case GL_LINE_STRIP:
        // The next segment starts at the last vertex, so one is enough.
        CopySlot(0, b.count - 1);
        kept = 1;
        break;
    case GL_TRIANGLE_STRIP:
    case GL_QUAD_STRIP:
        // The next triangle or quad needs the last two vertices. With 72 slots these are 70 and
        // 71; 70 is even, so the alternating winding of a triangle strip and the pairing of a quad
        // strip continue unbroken.
        CopySlot(0, GLW_BATCH - 2);
        CopySlot(1, GLW_BATCH - 1);
        kept = 2;
        break;
    case GL_LINE_LOOP:
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
        // Slot 0 stays where it is: it holds the first vertex of the primitive, which a fan or
        // polygon shares among its triangles and a loop needs for its closing line. Only the
        // latest vertex moves, to slot 1.
        CopySlot(1, GLW_BATCH - 1);
        kept = 2;
        break;
    default:
        // Separate points, lines, triangles and quads share no vertices. 72 divides by 2, 3 and 4,
        // so a full batch ends on a whole primitive (36 lines, 24 triangles or 18 quads) and
        // nothing has to be kept.
        EmptyBatch();
        return;
    }
    // Setting firstNew to the kept count lets glEnd tell carried vertices from ones that have not
    // been drawn yet.
    b.count = b.firstNew = kept;
    b.clipOr = 0;
    b.clipAnd = 63;
    // The masks must describe only the vertices still in the batch. Kept codes 1 and 3, for
    // example, give clipOr 3 and clipAnd 1.
    for (int32_t i = 0; i < kept; ++i) {
        b.clipOr |= b.code[i];
        b.clipAnd &= b.code[i];
    }
    for (int32_t i = kept; i < GLW_BATCH; ++i) {
        if (hadCodes) {
            b.code[i] = 0;
        }
        // Put writes no w, so a two- or three-component vertex would otherwise inherit the w of
        // the vertex that used this slot before.
        if (hadW) {
            b.obj[i][3] = 1.0f;
        }
    }
}

} // namespace

// Picks the routines once, so that no vertex call has to test the state. The choice depends on
// whether a primitive is open and on the texturing flag, so it must be made again whenever either
// changes.
void GLW_ChooseVertexRoutines() {
    GLContext& c = GLW_Ctx;
    if (!GLW_InsideBeginEnd()) {
        c.vertex4 = Outside4;
        c.vertex3 = Outside3;
        c.vertex2 = Outside2;
        c.vertexV = OutsideV;
        return;
    }
    c.vertex4 = Inside4;
    c.vertex3 = c.texturing ? Inside3Tex : Inside3;
    c.vertex2 = c.texturing ? Inside2Tex : Inside2;
    c.vertexV = c.texturing ? InsideVTex : InsideV;
}

// Transforms, draws and then recycles the batch. Advance calls it with false when the batch is
// full, glEnd with true for the remainder. CarryOver runs on every path, even when nothing is
// drawn, so the slots are freed and the primitive continues from the right vertices.
void GLW_FlushBatch(bool final) {
    GLContext& c = GLW_Ctx;
    GLVertexBatch& b = c.batch;
    GLW_TransformBatch();
    GLW_ProjectBatch();
    // A bit left in clipAnd is set in the code of every vertex, so all of them lie outside the
    // same plane and nothing can be visible. Setting clipOr to 63 makes CarryOver clear the codes
    // in the slots it frees.
    if (b.clipAnd != 0) {
        b.clipOr = 63;
    } else {
        GLW_MapBatch();
        if (GLW_FlushState()) {
            // Fog starts at firstNew because CopySlot brought the carried values along, whereas
            // the output vertices are filled from 0, since the carried ones now sit in different
            // slots.
            if (c.vertexFog && c.fog) {
                GLW_ComputeVertexFog(b.firstNew, b.count);
            }
            GLW_FillVertices(0, b.count);
            GLW_DrawBatch();
        }
    }
    CarryOver(final);
}

void GLAPIENTRY glBegin(GLenum mode) {
    GLContext& c = GLW_Ctx;
    // A nested glBegin leaves the open primitive and its batch untouched.
    if (GLW_InsideBeginEnd()) {
        GLW_RecordError(GL_INVALID_OPERATION);
        return;
    }
    // Changed matrices are classified once here, before the first vertex can trigger a flush.
    if (c.modelviewChanged) {
        GLW_ClassifyModelview();
    }
    if (c.projectionChanged) {
        GLW_ClassifyProjection();
    }
    c.primitive = mode;
    EmptyBatch();
    c.colorUnchanged = 1;
    // The modes run from 0 to GL_POLYGON without gaps and GLenum is unsigned, so one compare is
    // enough. After a bad mode the primitive counts as not open: the vertex calls that follow, and
    // the matching glEnd, each record GL_INVALID_OPERATION.
    if (mode > GL_POLYGON) {
        c.primitive = GLW_OUTSIDE;
        GLW_RecordError(GL_INVALID_ENUM);
    }
    GLW_ChooseVertexRoutines();
    GLW_ChooseClipAttributes();
}

void GLAPIENTRY glEnd() {
    GLContext& c = GLW_Ctx;
    if (!GLW_InsideBeginEnd()) {
        GLW_RecordError(GL_INVALID_OPERATION);
        return;
    }
    // Vertices that were only carried over have been through a flush already. A strip of exactly
    // 72 vertices, for example, is flushed by its last vertex and arrives here with count and
    // firstNew both 2, so another flush would draw nothing new.
    if (c.batch.count > c.batch.firstNew) {
        GLW_FlushBatch(true);
    } else {
        // Only carried vertices are left: a loop still gets its closing line.
        CarryOver(true);
    }
    // Comes after the flush, which still needs the primitive, and before the routines are chosen,
    // so that the Outside set is installed.
    c.primitive = GLW_OUTSIDE;
    GLW_ChooseVertexRoutines();
}

void GLAPIENTRY glVertex2d(GLdouble x, GLdouble y) {
    GLW_Ctx.vertex2(static_cast<GLfloat>(x), static_cast<GLfloat>(y));
}
void GLAPIENTRY glVertex2f(GLfloat x, GLfloat y) {
    GLW_Ctx.vertex2(static_cast<GLfloat>(x), static_cast<GLfloat>(y));
}
// A float holds integers exactly only up to 16777216, so larger coordinates are rounded; 16777217
// becomes 16777216.
void GLAPIENTRY glVertex2i(GLint x, GLint y) {
    GLW_Ctx.vertex2(static_cast<GLfloat>(x), static_cast<GLfloat>(y));
}
void GLAPIENTRY glVertex2s(GLshort x, GLshort y) {
    GLW_Ctx.vertex2(static_cast<GLfloat>(x), static_cast<GLfloat>(y));
}
void GLAPIENTRY glVertex3d(GLdouble x, GLdouble y, GLdouble z) {
    GLW_Ctx.vertex3(static_cast<GLfloat>(x), static_cast<GLfloat>(y), static_cast<GLfloat>(z));
}
void GLAPIENTRY glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    GLW_Ctx.vertex3(static_cast<GLfloat>(x), static_cast<GLfloat>(y), static_cast<GLfloat>(z));
}
void GLAPIENTRY glVertex3i(GLint x, GLint y, GLint z) {
    GLW_Ctx.vertex3(static_cast<GLfloat>(x), static_cast<GLfloat>(y), static_cast<GLfloat>(z));
}
void GLAPIENTRY glVertex3s(GLshort x, GLshort y, GLshort z) {
    GLW_Ctx.vertex3(static_cast<GLfloat>(x), static_cast<GLfloat>(y), static_cast<GLfloat>(z));
}
// The four-component forms all go through vertex4, which gives the batch posWidth 4 even when w is
// 1.
void GLAPIENTRY glVertex4d(GLdouble x, GLdouble y, GLdouble z, GLdouble w) {
    GLW_Ctx.vertex4(static_cast<GLfloat>(x), static_cast<GLfloat>(y), static_cast<GLfloat>(z),
                    static_cast<GLfloat>(w));
}
void GLAPIENTRY glVertex4f(GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
    GLW_Ctx.vertex4(static_cast<GLfloat>(x), static_cast<GLfloat>(y), static_cast<GLfloat>(z),
                    static_cast<GLfloat>(w));
}
void GLAPIENTRY glVertex4i(GLint x, GLint y, GLint z, GLint w) {
    GLW_Ctx.vertex4(static_cast<GLfloat>(x), static_cast<GLfloat>(y), static_cast<GLfloat>(z),
                    static_cast<GLfloat>(w));
}
void GLAPIENTRY glVertex4s(GLshort x, GLshort y, GLshort z, GLshort w) {
    GLW_Ctx.vertex4(static_cast<GLfloat>(x), static_cast<GLfloat>(y), static_cast<GLfloat>(z),
                    static_cast<GLfloat>(w));
}
void GLAPIENTRY glVertex2dv(const GLdouble* v) {
    GLW_Ctx.vertex2(static_cast<GLfloat>(v[0]), static_cast<GLfloat>(v[1]));
}
void GLAPIENTRY glVertex2fv(const GLfloat* v) {
    GLW_Ctx.vertex2(static_cast<GLfloat>(v[0]), static_cast<GLfloat>(v[1]));
}
void GLAPIENTRY glVertex2iv(const GLint* v) {
    GLW_Ctx.vertex2(static_cast<GLfloat>(v[0]), static_cast<GLfloat>(v[1]));
}
void GLAPIENTRY glVertex2sv(const GLshort* v) {
    GLW_Ctx.vertex2(static_cast<GLfloat>(v[0]), static_cast<GLfloat>(v[1]));
}
// vertexV takes floats, so the values are converted into a local array that lives only for this
// call. A routine installed there must not keep the pointer.
void GLAPIENTRY glVertex3dv(const GLdouble* v) {
    const GLfloat f[3] = {static_cast<GLfloat>(v[0]), static_cast<GLfloat>(v[1]), static_cast<GLfloat>(v[2])};
    GLW_Ctx.vertexV(f);
}
// Passes the caller's array straight on without a copy. Outside a primitive it is not read at all,
// because OutsideV ignores its argument.
void GLAPIENTRY glVertex3fv(const GLfloat* v) {
    GLW_Ctx.vertexV(v);
}
void GLAPIENTRY glVertex3iv(const GLint* v) {
    const GLfloat f[3] = {static_cast<GLfloat>(v[0]), static_cast<GLfloat>(v[1]), static_cast<GLfloat>(v[2])};
    GLW_Ctx.vertexV(f);
}
void GLAPIENTRY glVertex3sv(const GLshort* v) {
    const GLfloat f[3] = {static_cast<GLfloat>(v[0]), static_cast<GLfloat>(v[1]), static_cast<GLfloat>(v[2])};
    GLW_Ctx.vertexV(f);
}
void GLAPIENTRY glVertex4dv(const GLdouble* v) {
    GLW_Ctx.vertex4(static_cast<GLfloat>(v[0]), static_cast<GLfloat>(v[1]), static_cast<GLfloat>(v[2]),
                    static_cast<GLfloat>(v[3]));
}
void GLAPIENTRY glVertex4fv(const GLfloat* v) {
    GLW_Ctx.vertex4(static_cast<GLfloat>(v[0]), static_cast<GLfloat>(v[1]), static_cast<GLfloat>(v[2]),
                    static_cast<GLfloat>(v[3]));
}
void GLAPIENTRY glVertex4iv(const GLint* v) {
    GLW_Ctx.vertex4(static_cast<GLfloat>(v[0]), static_cast<GLfloat>(v[1]), static_cast<GLfloat>(v[2]),
                    static_cast<GLfloat>(v[3]));
}
void GLAPIENTRY glVertex4sv(const GLshort* v) {
    GLW_Ctx.vertex4(static_cast<GLfloat>(v[0]), static_cast<GLfloat>(v[1]), static_cast<GLfloat>(v[2]),
                    static_cast<GLfloat>(v[3]));
}
// Signed colours pass through the -1 to 1 mapping, so the negative half all becomes 0: -1 gives
// -1/255 and then 0, while 127 gives 255.
void GLAPIENTRY glColor3b(GLbyte red, GLbyte green, GLbyte blue) {
    SetColorF3(FromByte(red), FromByte(green), FromByte(blue));
}
void GLAPIENTRY glColor3d(GLdouble red, GLdouble green, GLdouble blue) {
    SetColorF3(static_cast<GLfloat>(red), static_cast<GLfloat>(green), static_cast<GLfloat>(blue));
}
void GLAPIENTRY glColor3f(GLfloat red, GLfloat green, GLfloat blue) {
    SetColorF3(red, green, blue);
}
void GLAPIENTRY glColor3i(GLint red, GLint green, GLint blue) {
    SetColorF3(FromInt(red), FromInt(green), FromInt(blue));
}
void GLAPIENTRY glColor3s(GLshort red, GLshort green, GLshort blue) {
    SetColorF3(FromShort(red), FromShort(green), FromShort(blue));
}
// Bytes are stored as they are. A detour through floats would shift some values: 128/255 times 256
// is about 128.5 and would round to 129.
void GLAPIENTRY glColor3ub(GLubyte red, GLubyte green, GLubyte blue) {
    SetColorBytes(red, green, blue, 255);
}
void GLAPIENTRY glColor3ui(GLuint red, GLuint green, GLuint blue) {
    SetColorF3(FromUInt(red), FromUInt(green), FromUInt(blue));
}
void GLAPIENTRY glColor3us(GLushort red, GLushort green, GLushort blue) {
    SetColorF3(FromUShort(red), FromUShort(green), FromUShort(blue));
}
void GLAPIENTRY glColor4b(GLbyte red, GLbyte green, GLbyte blue, GLbyte alpha) {
    SetColorF(FromByte(red), FromByte(green), FromByte(blue), FromByte(alpha));
}
void GLAPIENTRY glColor4d(GLdouble red, GLdouble green, GLdouble blue, GLdouble alpha) {
    SetColorF(static_cast<GLfloat>(red), static_cast<GLfloat>(green), static_cast<GLfloat>(blue),
              static_cast<GLfloat>(alpha));
}
// Input outside 0 to 1 needs no clamping here, since ColorByte limits each channel, alpha
// included.
void GLAPIENTRY glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    SetColorF(red, green, blue, alpha);
}
void GLAPIENTRY glColor4i(GLint red, GLint green, GLint blue, GLint alpha) {
    SetColorF(FromInt(red), FromInt(green), FromInt(blue), FromInt(alpha));
}
void GLAPIENTRY glColor4s(GLshort red, GLshort green, GLshort blue, GLshort alpha) {
    SetColorF(FromShort(red), FromShort(green), FromShort(blue), FromShort(alpha));
}
void GLAPIENTRY glColor4ub(GLubyte red, GLubyte green, GLubyte blue, GLubyte alpha) {
    SetColorBytes(red, green, blue, alpha);
}
void GLAPIENTRY glColor4ui(GLuint red, GLuint green, GLuint blue, GLuint alpha) {
    SetColorF(FromUInt(red), FromUInt(green), FromUInt(blue), FromUInt(alpha));
}
void GLAPIENTRY glColor4us(GLushort red, GLushort green, GLushort blue, GLushort alpha) {
    SetColorF(FromUShort(red), FromUShort(green), FromUShort(blue), FromUShort(alpha));
}
// The vector colour forms forward to the scalar ones, so each conversion rule lives in one place.
// They read as many elements as the digit in the name says and do not check the pointer.
void GLAPIENTRY glColor3bv(const GLbyte* v) {
    glColor3b(v[0], v[1], v[2]);
}
void GLAPIENTRY glColor3dv(const GLdouble* v) {
    glColor3d(v[0], v[1], v[2]);
}
void GLAPIENTRY glColor3fv(const GLfloat* v) {
    glColor3f(v[0], v[1], v[2]);
}
void GLAPIENTRY glColor3iv(const GLint* v) {
    glColor3i(v[0], v[1], v[2]);
}
void GLAPIENTRY glColor3sv(const GLshort* v) {
    glColor3s(v[0], v[1], v[2]);
}
void GLAPIENTRY glColor3ubv(const GLubyte* v) {
    glColor3ub(v[0], v[1], v[2]);
}
void GLAPIENTRY glColor3uiv(const GLuint* v) {
    glColor3ui(v[0], v[1], v[2]);
}
void GLAPIENTRY glColor3usv(const GLushort* v) {
    glColor3us(v[0], v[1], v[2]);
}
void GLAPIENTRY glColor4bv(const GLbyte* v) {
    glColor4b(v[0], v[1], v[2], v[3]);
}
void GLAPIENTRY glColor4dv(const GLdouble* v) {
    glColor4d(v[0], v[1], v[2], v[3]);
}
void GLAPIENTRY glColor4fv(const GLfloat* v) {
    glColor4f(v[0], v[1], v[2], v[3]);
}
void GLAPIENTRY glColor4iv(const GLint* v) {
    glColor4i(v[0], v[1], v[2], v[3]);
}
void GLAPIENTRY glColor4sv(const GLshort* v) {
    glColor4s(v[0], v[1], v[2], v[3]);
}
void GLAPIENTRY glColor4ubv(const GLubyte* v) {
    glColor4ub(v[0], v[1], v[2], v[3]);
}
void GLAPIENTRY glColor4uiv(const GLuint* v) {
    glColor4ui(v[0], v[1], v[2], v[3]);
}
void GLAPIENTRY glColor4usv(const GLushort* v) {
    glColor4us(v[0], v[1], v[2], v[3]);
}
void GLAPIENTRY glTexCoord1d(GLdouble s) {
    SetTex(static_cast<GLfloat>(s), 0.0f, 0.0f, 1.0f);
}
void GLAPIENTRY glTexCoord1f(GLfloat s) {
    SetTex(static_cast<GLfloat>(s), 0.0f, 0.0f, 1.0f);
}
// Integer texture coordinates are converted by value, not scaled to a unit range as integer
// colours are: 1 means 1.0.
void GLAPIENTRY glTexCoord1i(GLint s) {
    SetTex(static_cast<GLfloat>(s), 0.0f, 0.0f, 1.0f);
}
void GLAPIENTRY glTexCoord1s(GLshort s) {
    SetTex(static_cast<GLfloat>(s), 0.0f, 0.0f, 1.0f);
}
void GLAPIENTRY glTexCoord2d(GLdouble s, GLdouble t) {
    SetTex2(static_cast<GLfloat>(s), static_cast<GLfloat>(t));
}
void GLAPIENTRY glTexCoord2f(GLfloat s, GLfloat t) {
    SetTex2(static_cast<GLfloat>(s), static_cast<GLfloat>(t));
}
void GLAPIENTRY glTexCoord2i(GLint s, GLint t) {
    SetTex2(static_cast<GLfloat>(s), static_cast<GLfloat>(t));
}
void GLAPIENTRY glTexCoord2s(GLshort s, GLshort t) {
    SetTex2(static_cast<GLfloat>(s), static_cast<GLfloat>(t));
}
// The absent q becomes 1, which leaves the other three unchanged under a division by q.
void GLAPIENTRY glTexCoord3d(GLdouble s, GLdouble t, GLdouble r) {
    SetTex(static_cast<GLfloat>(s), static_cast<GLfloat>(t), static_cast<GLfloat>(r), 1.0f);
}
void GLAPIENTRY glTexCoord3f(GLfloat s, GLfloat t, GLfloat r) {
    SetTex(static_cast<GLfloat>(s), static_cast<GLfloat>(t), static_cast<GLfloat>(r), 1.0f);
}
void GLAPIENTRY glTexCoord3i(GLint s, GLint t, GLint r) {
    SetTex(static_cast<GLfloat>(s), static_cast<GLfloat>(t), static_cast<GLfloat>(r), 1.0f);
}
void GLAPIENTRY glTexCoord3s(GLshort s, GLshort t, GLshort r) {
    SetTex(static_cast<GLfloat>(s), static_cast<GLfloat>(t), static_cast<GLfloat>(r), 1.0f);
}
void GLAPIENTRY glTexCoord4d(GLdouble s, GLdouble t, GLdouble r, GLdouble q) {
    SetTex(static_cast<GLfloat>(s), static_cast<GLfloat>(t), static_cast<GLfloat>(r),
           static_cast<GLfloat>(q));
}
void GLAPIENTRY glTexCoord4f(GLfloat s, GLfloat t, GLfloat r, GLfloat q) {
    SetTex(static_cast<GLfloat>(s), static_cast<GLfloat>(t), static_cast<GLfloat>(r),
           static_cast<GLfloat>(q));
}
void GLAPIENTRY glTexCoord4i(GLint s, GLint t, GLint r, GLint q) {
    SetTex(static_cast<GLfloat>(s), static_cast<GLfloat>(t), static_cast<GLfloat>(r),
           static_cast<GLfloat>(q));
}
void GLAPIENTRY glTexCoord4s(GLshort s, GLshort t, GLshort r, GLshort q) {
    SetTex(static_cast<GLfloat>(s), static_cast<GLfloat>(t), static_cast<GLfloat>(r),
           static_cast<GLfloat>(q));
}
// Reads a single element, so a pointer to one value is enough; the scalar form fills in t, r and
// q.
void GLAPIENTRY glTexCoord1dv(const GLdouble* v) {
    glTexCoord1d(v[0]);
}
void GLAPIENTRY glTexCoord1fv(const GLfloat* v) {
    glTexCoord1f(v[0]);
}
void GLAPIENTRY glTexCoord1iv(const GLint* v) {
    glTexCoord1i(v[0]);
}
void GLAPIENTRY glTexCoord1sv(const GLshort* v) {
    glTexCoord1s(v[0]);
}
void GLAPIENTRY glTexCoord2dv(const GLdouble* v) {
    glTexCoord2d(v[0], v[1]);
}
void GLAPIENTRY glTexCoord2fv(const GLfloat* v) {
    glTexCoord2f(v[0], v[1]);
}
void GLAPIENTRY glTexCoord2iv(const GLint* v) {
    glTexCoord2i(v[0], v[1]);
}
void GLAPIENTRY glTexCoord2sv(const GLshort* v) {
    glTexCoord2s(v[0], v[1]);
}
void GLAPIENTRY glTexCoord3dv(const GLdouble* v) {
    glTexCoord3d(v[0], v[1], v[2]);
}
void GLAPIENTRY glTexCoord3fv(const GLfloat* v) {
    glTexCoord3f(v[0], v[1], v[2]);
}
void GLAPIENTRY glTexCoord3iv(const GLint* v) {
    glTexCoord3i(v[0], v[1], v[2]);
}
void GLAPIENTRY glTexCoord3sv(const GLshort* v) {
    glTexCoord3s(v[0], v[1], v[2]);
}
// All four elements must be readable, as q comes from v[3] here and has no default.
void GLAPIENTRY glTexCoord4dv(const GLdouble* v) {
    glTexCoord4d(v[0], v[1], v[2], v[3]);
}
void GLAPIENTRY glTexCoord4fv(const GLfloat* v) {
    glTexCoord4f(v[0], v[1], v[2], v[3]);
}
void GLAPIENTRY glTexCoord4iv(const GLint* v) {
    glTexCoord4i(v[0], v[1], v[2], v[3]);
}
void GLAPIENTRY glTexCoord4sv(const GLshort* v) {
    glTexCoord4s(v[0], v[1], v[2], v[3]);
}
