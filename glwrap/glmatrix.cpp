// Matrices, the viewport, the depth range and the transform of the batch to eye, clip and screen space.
#include "glwrap/glcontext.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// Masks off the sign bit, so +0 and -0 both count as zero. A product such as 0 * -2 leaves -0 in a
// matrix, and a plain bit compare would push that matrix into a slower class.
bool IsZero(GLfloat f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return (u & 0x7FFFFFFFu) == 0;
}
// Exact bit compare with no tolerance: 0.99999994f is not 1.0f here. The classes rest on that,
// because they leave out a multiplication by an element taken to be exactly 1.
bool Is(GLfloat f, GLfloat v) {
    return std::memcmp(&f, &v, sizeof(f)) == 0;
}
bool ZerosAt(const GLfloat* m, std::initializer_list<int> at) {
    for (int k : at) {
        if (!IsZero(m[k])) {
            return false;
        }
    }
    return true;
}
bool IsIdentity(const GLfloat* m) {
    // m[0] is checked against 1.0f first, so comparing the rest of the diagonal with m[0] compares
    // it with 1.0f as well.
    return Is(m[0], 1.0f) && Is(m[5], m[0]) && Is(m[10], m[0]) && Is(m[15], m[0]) &&
           ZerosAt(m, {1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 14});
}

void SetIdentity(GLfloat* m) {
    for (int i = 0; i < 16; ++i) {
        // Matrices are column-major, element (row, col) at col * 4 + row, so the diagonal sits at
        // 0, 5, 10 and 15, the multiples of 5.
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
}

GLfloat* Current() {
    GLContext& c = GLW_Ctx;
    // Anything but GL_PROJECTION selects the modelview. glMatrixMode lets no third mode through,
    // and MarkChanged makes the same choice, so the flag belongs to the matrix being edited.
    return c.matrixMode == GL_PROJECTION ? c.projection : c.modelview;
}
// Call after each edit of the current matrix that does not set its class itself. The stored class
// then describes the old contents until the matching GLW_Classify function runs, and a stale class
// makes the transform skip terms that are no longer zero.
void MarkChanged() {
    GLContext& c = GLW_Ctx;
    (c.matrixMode == GL_PROJECTION ? c.projectionChanged : c.modelviewChanged) = 1;
}

// current = current x m
void Multiply(const GLfloat* m) {
    if (GLW_InsideBeginEnd()) {
        GLW_RecordError(GL_INVALID_OPERATION);
        return;
    }
    GLfloat* a = Current();
    // The product is built in a separate array because each column of the result reads all four
    // columns of a; writing into a directly would feed finished columns into the later ones.
    GLfloat r[16];
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            r[col * 4 + row] = a[row] * m[col * 4] + a[4 + row] * m[col * 4 + 1] +
                               a[8 + row] * m[col * 4 + 2] + a[12 + row] * m[col * 4 + 3];
        }
    }
    std::memcpy(a, r, sizeof(r));
    MarkChanged();
}

// Object to eye space. cls is the value from GLW_ClassifyModelview, and each case leaves out the
// terms that class proves to be 0 or 1, so a wrong cls gives wrong positions rather than slow
// ones. The inputs are copied to locals before out is written.
void Transform(const GLfloat* m, int32_t cls, bool withW, const GLfloat* in, GLfloat* out) {
    // Without a fourth component in the input, in[3] is not read and w is 1.
    GLfloat x = in[0], y = in[1], z = in[2], w = withW ? in[3] : 1.0f;
    switch (cls) {
    case 1:
        out[0] = x, out[1] = y, out[2] = z, out[3] = w;
        return;
    case 5:
        // Scale and offset in x and y alone: m[10] is 1 and m[14] is 0, so z passes through.
        out[0] = m[0] * x + m[12] * w, out[1] = m[5] * y + m[13] * w, out[2] = z, out[3] = w;
        return;
    case 4:
        out[0] = m[0] * x + m[4] * y + m[12] * w, out[1] = m[1] * x + m[5] * y + m[13] * w;
        out[2] = z, out[3] = w;
        return;
    case 6:
        // The bottom row is 0 0 0 1, so w passes through unchanged. GLW_MapBatch relies on that
        // when it skips the divide.
        out[0] = m[0] * x + m[4] * y + m[8] * z + m[12] * w;
        out[1] = m[1] * x + m[5] * y + m[9] * z + m[13] * w;
        out[2] = m[2] * x + m[6] * y + m[10] * z + m[14] * w;
        out[3] = w;
        return;
    default:
        for (int r = 0; r < 4; ++r) {
            out[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r] * w;
        }
    }
}

// Eye to clip space, with cls from GLW_ClassifyProjection. The numbers mean something else than in
// Transform: 2 is the layout glOrtho builds, 3 the one glFrustum builds.
void Project(const GLfloat* m, int32_t cls, const GLfloat* e, GLfloat* o) {
    GLfloat x = e[0], y = e[1], z = e[2], w = e[3];
    switch (cls) {
    case 1:
        o[0] = x, o[1] = y, o[2] = z, o[3] = w;
        return;
    case 2:
        o[0] = m[0] * x + m[12] * w, o[1] = m[5] * y + m[13] * w, o[2] = m[10] * z + m[14] * w, o[3] = w;
        return;
    case 3:
        // m[11] is -1 and m[15] is 0 in this class, so clip w is simply -z, the distance in front
        // of the eye.
        o[0] = m[0] * x + m[8] * z, o[1] = m[5] * y + m[9] * z, o[2] = m[10] * z + m[14] * w, o[3] = -z;
        return;
    default:
        for (int r = 0; r < 4; ++r) {
            o[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r] * w;
        }
    }
}

// One bit per violated plane of -w <= x, y, z <= w. A point exactly on a plane counts as inside.
// For example (2, 0, -3, 1) has x > w and z < -w, giving 1 | 16 = 17. With a negative w both bits
// of an axis can be set at once.
uint32_t ClipCode(const GLfloat* p) {
    GLfloat x = p[0], y = p[1], z = p[2], w = p[3];
    return (x > w ? 1u : 0u) | (x < -w ? 2u : 0u) | (y > w ? 4u : 0u) | (y < -w ? 8u : 0u) |
           (z > w ? 32u : 0u) | (z < -w ? 16u : 0u);
}

// Clip to screen space, where q is 1/w, or 1 when w is known to be 1. With a 640 wide viewport at
// x = 0, halfWidth and centreX are both 320, so x/w = 0.5 lands at 480. Y is not flipped here and
// grows upward as in GL.
void MapScaled(int32_t i, GLfloat q) {
    GLContext& c = GLW_Ctx;
    const GLfloat* p = c.batch.clip[i];
    GLfloat* s = c.batch.screen[i];
    s[0] = p[0] * q * c.halfWidth + c.centreX;
    s[1] = p[1] * q * c.halfHeight + c.centreY;
    s[2] = p[2] * q * c.zScale + c.zOffset;
}

} // namespace

// Picks the cheapest transform the matrix allows, testing from the most special shape to the most
// general; an identity would also pass the later tests. After an identity, glTranslatef(5, 3, 0)
// gives class 5, while a z offset of 1 makes m[14] nonzero and gives class 6.
void GLW_ClassifyModelview() {
    GLContext& c = GLW_Ctx;
    const GLfloat* m = c.modelview;
    c.modelviewChanged = 0;
    // True when z and w come out untouched. A turn about the z axis qualifies if its m[10] rounds
    // to exactly 1.0f; otherwise it falls to class 6, which does more work for the same mapping.
    bool plane = ZerosAt(m, {2, 3, 6, 7, 8, 9, 11, 14}) && Is(m[10], 1.0f) && Is(m[15], 1.0f);
    if (IsIdentity(m)) {
        c.modelviewClass = 1;
    } else if (plane && ZerosAt(m, {1, 4})) {
        c.modelviewClass = 5;
    } else if (plane) {
        c.modelviewClass = 4;
    } else if (ZerosAt(m, {3, 7, 11}) && Is(m[15], 1.0f)) {
        c.modelviewClass = 6;
    } else {
        c.modelviewClass = 0;
    }
}

// Class 2 fits what glOrtho leaves on an identity and class 3 what glFrustum leaves there. A
// sideways glTranslatef after glFrustum makes m[12] nonzero, and the matrix drops to the general
// class 0.
void GLW_ClassifyProjection() {
    GLContext& c = GLW_Ctx;
    const GLfloat* m = c.projection;
    c.projectionChanged = 0;
    if (IsIdentity(m)) {
        c.projectionClass = 1;
    } else if (ZerosAt(m, {1, 2, 3, 4, 6, 7, 8, 9, 11}) && Is(m[15], 1.0f)) {
        c.projectionClass = 2;
    } else if (ZerosAt(m, {1, 2, 3, 4, 6, 7, 12, 13}) && Is(m[11], -1.0f) && IsZero(m[15])) {
        c.projectionClass = 3;
    } else {
        c.projectionClass = 0;
    }
}

// Handles the vertices from firstNew up to count, so earlier ones keep their results. It does not
// look at modelviewChanged: the class has to be brought up to date before the call.
void GLW_TransformBatch() {
    GLContext& c = GLW_Ctx;
    GLVertexBatch& b = c.batch;
    bool withW = b.posWidth == 4;
    for (int32_t i = b.firstNew; i < b.count; ++i) {
        Transform(c.modelview, c.modelviewClass, withW, b.obj[i], b.eye[i]);
    }
}

// Needs the eye positions from GLW_TransformBatch and a current projectionClass.
void GLW_ProjectBatch() {
    GLContext& c = GLW_Ctx;
    GLVertexBatch& b = c.batch;
    for (int32_t i = b.firstNew; i < b.count; ++i) {
        Project(c.projection, c.projectionClass, b.eye[i], b.clip[i]);
        uint32_t code = ClipCode(b.clip[i]);
        b.code[i] = code;
        // clipOr stays 0 while no vertex is outside. A bit left in clipAnd means that every vertex
        // gathered so far is outside that same plane. Both are accumulated here and not reset.
        b.clipOr |= code;
        b.clipAnd &= code;
    }
}

void GLW_MapSlot(int32_t i) {
    GLfloat w = GLW_Ctx.batch.clip[i][3];
    // Without this test 1.0f / w would put infinities or NaNs into the screen slot; such a vertex
    // is placed at the origin instead.
    if (IsZero(w)) {
        GLfloat* s = GLW_Ctx.batch.screen[i];
        s[0] = s[1] = s[2] = 0.0f;
        return;
    }
    MapScaled(i, 1.0f / w);
}

void GLW_MapBatch() {
    GLContext& c = GLW_Ctx;
    GLVertexBatch& b = c.batch;
    // The divide can be left out when w must be 1: the input had no w of its own, the modelview
    // class passes w through, and so does projection class 1 or 2.
    bool divide =
        !(c.projectionClass == 1 || c.projectionClass == 2) || c.modelviewClass == 0 || b.posWidth == 4;
    for (int32_t i = b.firstNew; i < b.count; ++i) {
        // Vertices outside the volume get no screen position here, so their slots must not be read
        // until something fills them, as GLW_MapSlot can.
        if (b.clipOr != 0 && b.code[i] != 0) {
            continue;
        }
        if (divide) {
            GLW_MapSlot(i);
        } else {
            MapScaled(i, 1.0f);
        }
    }
}

// Stores the rectangle and derives the factors MapScaled uses. False means a negative size, which
// changes nothing, or a refusal by Direct3D, in which case the new values are already stored.
bool GLW_SetViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    GLContext& c = GLW_Ctx;
    if (w < 0 || h < 0) {
        GLW_RecordError(GL_INVALID_VALUE);
        return false;
    }
    const GLMode& mode = c.modes[c.mode];
    // Zero becomes 1 and anything larger than the display mode is cut to it: 800 in a 640 wide
    // mode is stored as 640, and glGetFloatv reports 640.
    w = w == 0 ? 1 : (w > mode.width ? mode.width : w);
    h = h == 0 ? 1 : (h > mode.height ? mode.height : h);
    c.viewport_[0] = x;
    c.viewport_[1] = y;
    c.viewport_[2] = w;
    c.viewport_[3] = h;
    c.halfWidth = 0.5f * static_cast<GLfloat>(w);
    c.halfHeight = 0.5f * static_cast<GLfloat>(h);
    c.centreX = static_cast<GLfloat>(x) + c.halfWidth;
    c.centreY = static_cast<GLfloat>(y) + c.halfHeight;
    c.displayHeight = static_cast<GLfloat>(mode.height);
    c.dirty = GLW_DIRTY_ALL;
    // With no Direct3D viewport object yet, storing the values is enough to succeed.
    if (!c.viewport) {
        return true;
    }
    D3DVIEWPORT2 vp;
    vp.dwSize = sizeof(D3DVIEWPORT2);
    vp.dwWidth = static_cast<DWORD>(w);
    vp.dwHeight = static_cast<DWORD>(h);
    vp.dvClipWidth = static_cast<D3DVALUE>(w);
    vp.dvClipHeight = static_cast<D3DVALUE>(h);
    vp.dvMinZ = 0.0f;
    vp.dvMaxZ = 1.0f;
    return c.viewport->SetViewport2(&vp) == D3D_OK;
}

void GLAPIENTRY glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    if (GLW_InsideBeginEnd()) {
        GLW_RecordError(GL_INVALID_OPERATION);
        return;
    }
    GLW_SetViewport(x, y, width, height);
}

// params needs room for 16 floats for a matrix, column by column, and 4 for the viewport.
void GLAPIENTRY glGetFloatv(GLenum pname, GLfloat* params) {
    GLContext& c = GLW_Ctx;
    if (GLW_InsideBeginEnd()) {
        GLW_RecordError(GL_INVALID_OPERATION);
        return;
    }
    switch (pname) {
    case GL_MODELVIEW_MATRIX:
        std::memcpy(params, c.modelview, sizeof(c.modelview));
        return;
    case GL_PROJECTION_MATRIX:
        std::memcpy(params, c.projection, sizeof(c.projection));
        return;
    case GL_VIEWPORT:
        for (int i = 0; i < 4; ++i) {
            params[i] = static_cast<GLfloat>(c.viewport_[i]);
        }
        return;
    default:
        GLW_RecordError(GL_INVALID_OPERATION);
    }
}

void GLAPIENTRY glDepthRange(GLclampd nearVal, GLclampd farVal) {
    GLContext& c = GLW_Ctx;
    if (GLW_InsideBeginEnd()) {
        GLW_RecordError(GL_INVALID_OPERATION);
        return;
    }
    c.depthNear = GLW_Clamp01(static_cast<GLfloat>(nearVal));
    c.depthFar = GLW_Clamp01(static_cast<GLfloat>(farVal));
    // The far end is held to 0.999, but depthFar keeps the value asked for. For the range 0 to 1,
    // zScale and zOffset are both 0.4995, so z/w = -1 maps to 0 and +1 to 0.999. A reversed range
    // just gives a negative zScale.
    GLfloat farCut = c.depthFar < 0.999f ? c.depthFar : 0.999f;
    c.zScale = (farCut - c.depthNear) * 0.5f;
    c.zOffset = c.depthNear + c.zScale;
}

void GLAPIENTRY glMatrixMode(GLenum mode) {
    if (GLW_InsideBeginEnd()) {
        GLW_RecordError(GL_INVALID_OPERATION);
        return;
    }
    if (mode != GL_MODELVIEW && mode != GL_PROJECTION) {
        GLW_RecordError(GL_INVALID_ENUM);
        return;
    }
    GLW_Ctx.matrixMode = mode;
}

void GLAPIENTRY glLoadIdentity() {
    GLContext& c = GLW_Ctx;
    if (GLW_InsideBeginEnd()) {
        GLW_RecordError(GL_INVALID_OPERATION);
        return;
    }
    SetIdentity(Current());
    if (c.matrixMode == GL_PROJECTION) {
        // The shape is known, so the class is set directly and the changed flag cleared, which
        // saves a classification.
        c.projectionClass = 1;
        c.projectionChanged = 0;
    } else {
        c.modelviewClass = 1;
        c.modelviewChanged = 0;
    }
}

void GLAPIENTRY glLoadMatrixf(const GLfloat* m) {
    if (GLW_InsideBeginEnd()) {
        GLW_RecordError(GL_INVALID_OPERATION);
        return;
    }
    std::memcpy(Current(), m, 16 * sizeof(GLfloat));
    MarkChanged();
}

void GLAPIENTRY glLoadMatrixd(const GLdouble* m) {
    GLfloat f[16];
    for (int i = 0; i < 16; ++i) {
        f[i] = static_cast<GLfloat>(m[i]);
    }
    // The Begin/End check happens in there, after the values have been narrowed to float.
    glLoadMatrixf(f);
}

void GLAPIENTRY glMultMatrixf(const GLfloat* m) {
    Multiply(m);
}

void GLAPIENTRY glMultMatrixd(const GLdouble* m) {
    GLfloat f[16];
    for (int i = 0; i < 16; ++i) {
        f[i] = static_cast<GLfloat>(m[i]);
    }
    Multiply(f);
}

void GLAPIENTRY glPushMatrix() {
    GLContext& c = GLW_Ctx;
    if (GLW_InsideBeginEnd()) {
        GLW_RecordError(GL_INVALID_OPERATION);
        return;
    }
    bool projection = c.matrixMode == GL_PROJECTION;
    uint32_t& depth = projection ? c.projectionDepth : c.modelviewDepth;
    // Depth counts the saved copies; the current matrix lives outside the stack. The limits must
    // not exceed the number of slots in the two arrays. Pushing leaves the current matrix alone,
    // so its class stays valid and nothing is marked.
    uint32_t limit = projection ? 32 : 31;
    if (depth >= limit) {
        GLW_RecordError(GL_STACK_OVERFLOW);
        return;
    }
    GLfloat* slot = projection ? c.projectionStack[depth] : c.modelviewStack[depth];
    std::memcpy(slot, Current(), 16 * sizeof(GLfloat));
    ++depth;
}

void GLAPIENTRY glPopMatrix() {
    GLContext& c = GLW_Ctx;
    if (GLW_InsideBeginEnd()) {
        GLW_RecordError(GL_INVALID_OPERATION);
        return;
    }
    bool projection = c.matrixMode == GL_PROJECTION;
    uint32_t& depth = projection ? c.projectionDepth : c.modelviewDepth;
    if (depth == 0) {
        GLW_RecordError(GL_STACK_UNDERFLOW);
        return;
    }
    // Depth points at the next free slot, so it is lowered before reading.
    --depth;
    const GLfloat* slot = projection ? c.projectionStack[depth] : c.modelviewStack[depth];
    std::memcpy(Current(), slot, 16 * sizeof(GLfloat));
    // The stack holds no classes, so the restored matrix has to be classified again.
    MarkChanged();
}

void GLAPIENTRY glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    GLfloat m[16];
    SetIdentity(m);
    GLfloat length = std::sqrt(x * x + y * y + z * z);
    // A zero axis has no direction: m stays the identity and the product changes nothing, instead
    // of dividing by zero.
    if (length != 0.0f) {
        x /= length;
        y /= length;
        z /= length;
        GLfloat a = static_cast<GLfloat>(angle * 0.01745329222222222);
        GLfloat s = std::sin(a), co = std::cos(a), k = 1.0f - co;
        // Rotation about a unit axis, in column order. For 90 degrees about z, s is 1 and co about
        // 0, so m[1] is 1 and m[4] is -1: the x axis turns onto the y axis.
        m[0] = x * x * k + co;
        m[1] = y * x * k + z * s;
        m[2] = x * z * k - y * s;
        m[4] = x * y * k - z * s;
        m[5] = y * y * k + co;
        m[6] = y * z * k + x * s;
        m[8] = x * z * k + y * s;
        m[9] = y * z * k - x * s;
        m[10] = z * z * k + co;
    }
    Multiply(m);
}

void GLAPIENTRY glRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z) {
    glRotatef(static_cast<GLfloat>(angle), static_cast<GLfloat>(x), static_cast<GLfloat>(y),
              static_cast<GLfloat>(z));
}

void GLAPIENTRY glScalef(GLfloat x, GLfloat y, GLfloat z) {
    if (GLW_InsideBeginEnd()) {
        GLW_RecordError(GL_INVALID_OPERATION);
        return;
    }
    GLfloat* m = Current();
    for (int r = 0; r < 4; ++r) {
        // Same result as multiplying by a scale matrix on the right, done in place: each factor
        // touches one column, and the translation column stays.
        m[r] *= x;
        m[4 + r] *= y;
        m[8 + r] *= z;
    }
    MarkChanged();
}

void GLAPIENTRY glScaled(GLdouble x, GLdouble y, GLdouble z) {
    glScalef(static_cast<GLfloat>(x), static_cast<GLfloat>(y), static_cast<GLfloat>(z));
}

void GLAPIENTRY glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    if (GLW_InsideBeginEnd()) {
        GLW_RecordError(GL_INVALID_OPERATION);
        return;
    }
    GLfloat* m = Current();
    for (int r = 0; r < 4; ++r) {
        // Changes the last column alone and reads the other three, so it can work in place. The
        // offset goes through the existing matrix: after glScalef(2, 2, 2) on an identity, x = 5
        // adds 10 to m[12].
        m[12 + r] += x * m[r] + y * m[4 + r] + z * m[8 + r];
    }
    MarkChanged();
}

void GLAPIENTRY glTranslated(GLdouble x, GLdouble y, GLdouble z) {
    glTranslatef(static_cast<GLfloat>(x), static_cast<GLfloat>(y), static_cast<GLfloat>(z));
}

void GLAPIENTRY glFrustum(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
    if (!GLW_InsideBeginEnd() && (n <= 0.0 || f <= 0.0)) {
        GLW_RecordError(GL_INVALID_VALUE);
    }
    GLfloat m[16] = {};
    m[0] = static_cast<GLfloat>(2.0 * n / (r - l));
    m[5] = static_cast<GLfloat>(2.0 * n / (t - b));
    m[8] = static_cast<GLfloat>((r + l) / (r - l));
    m[9] = static_cast<GLfloat>((t + b) / (t - b));
    // With n = 1 and f = 3, m[10] is -2 and m[14] is -3. Eye z = -1 gives clip z -1 with w 1, and
    // z = -3 gives 3 with w 3, so the near and far planes land on -1 and +1 after the divide.
    m[10] = static_cast<GLfloat>(-(f + n) / (f - n));
    m[11] = -1.0f;
    m[14] = static_cast<GLfloat>(-2.0 * f * n / (f - n));
    Multiply(m);
}

void GLAPIENTRY glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
    GLfloat m[16] = {};
    // Computed in double and narrowed at the store. With l = 0 and r = 640, m[0] is 2/640 and
    // m[12] is -1, so x = 0 maps to -1 and x = 640 to +1. m[10] is negative because the eye looks
    // down -z.
    m[0] = static_cast<GLfloat>(2.0 / (r - l));
    m[5] = static_cast<GLfloat>(2.0 / (t - b));
    m[10] = static_cast<GLfloat>(-2.0 / (f - n));
    m[12] = static_cast<GLfloat>(-(r + l) / (r - l));
    m[13] = static_cast<GLfloat>(-(t + b) / (t - b));
    m[14] = static_cast<GLfloat>(-(f + n) / (f - n));
    m[15] = 1.0f;
    Multiply(m);
}
