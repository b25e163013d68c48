// Sprite pictures of the accelerated renderer: picture items loaded on first use, the sprite
// registration (three mip levels each, up to 2048 sprites), the palette-to-RGBA tables and the
// quads that draw the objects of the draw lists.
#include "render/sprites.h"

#include "base/error.h"
#include "base/lbrformat.h"
#include "common/bytes.h"
#include "common/eyespace.h"
#include "render/2d/rendsvc.h"
#include "render/2d/screen.h"
#include "render/frame.h"
#include "render/mesh.h"
#include "render/picsettings.h"
#include "world/core/objtypes.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// Constant-initialised, so it already holds 400 when the start-up initialisers below draw from it.
// The descriptors take 400 to 402, and the sprite table then takes 2048 x 3 names, 403 to 6546,
// unless another initialiser has drawn names earlier.
int32_t g_nextName = 400;

// The descriptors of the start-up, with the first three names of the counter.
Texture2D StartUpDescriptor(int32_t width, int32_t height, int32_t format, uint8_t flags) {
    Texture2D t;
    t.name = GL_NewSpriteTexName();
    t.flags = flags;
    t.width = width;
    t.height = height;
    t.texWidth = PowerOfTwoAtLeast(width);
    t.texHeight = PowerOfTwoAtLeast(height);
    t.internalFormat = format;
    // 0 makes the first bind set wrapping and filtering; the struct's default of -1 is non-zero
    // and would skip that.
    t.paramsSet = 0;
    return t;
}

constexpr int32_t kSpriteFormatTranslucent = GL_RGBA4;
constexpr int32_t kSpriteFormatOpaque = GL_RGB5_A1;
constexpr uint8_t kSpriteFlags =
    TXF_MIN_LINEAR | TXF_MAG_LINEAR | TXF_BLENDED | TXF_ALPHA_TEST | TXF_DEPTH_TEST;
constexpr uint32_t kPackedMax = SPRITE_MAX_DATA;
constexpr size_t kPixelsMax = size_t(SPRITE_SIDE_MAX) * SPRITE_SIDE_MAX;

// The slots are fixed: a sprite's index picks its picture and its three textures, and `count` is
// both the number in use and the next free index. Resetting `count` keeps the descriptors and
// their GL names for the next registrations.
struct SpriteTable {
    std::array<std::array<Texture2D, SPRITE_LEVELS>, SPRITES_MAX> levels;
    std::array<SpritePicture, SPRITES_MAX> pictures{};
    int count = 0;
    int64_t texels = 0;
    bool initialised = false;
};
// Built on the first call, so it exists even when a start-up initialiser asks for it.
SpriteTable& Table() {
    static const auto table = std::make_unique<SpriteTable>();
    return *table;
}

// The pictures of this load: directory index of the item -> its reference.
std::unordered_map<int, int32_t> g_loaded;
std::array<char, LBR_NAME_SIZE> g_paletteName{};
// Holds for the family in `g_paletteName`; the two must change together.
bool g_paletteTranslucent = false;

// Work buffers: the packed item, the 8-bit picture and two RGBA pictures for the halvings.
struct WorkBuffers {
    // One set of buffers serves every load. `packed` is still being read while registration fills
    // the other three, so it can't share memory with them.
    std::array<uint8_t, kPackedMax> packed;
    std::array<uint8_t, kPixelsMax> pixels;
    std::array<uint32_t, kPixelsMax> rgbaA;
    std::array<uint32_t, kPixelsMax> rgbaB;
};
WorkBuffers& Work() {
    static const auto work = std::make_unique<WorkBuffers>();
    return *work;
}

// Runs its body once and hands out names sprite by sprite: when the first is 403, level 2 of
// sprite 10 gets 403 + 3 * 10 + 2 = 435.
void FirstInit() {
    SpriteTable& t = Table();
    if (t.initialised) {
        return;
    }
    t.initialised = true;
    for (auto& sprite : t.levels) {
        for (Texture2D& level : sprite) {
            level = Texture2D{};
            level.name = GL_NewSpriteTexName();
            level.flags = kSpriteFlags;
            // Provisional: registration sets the format again for each picture by its
            // translucency.
            level.internalFormat = kSpriteFormatTranslucent;
            level.paramsSet = 0;
        }
    }
}

// Only alpha is clamped; r, g and b must already be 0..255, or they would spill into the
// neighbouring channel. Opaque red gives 0xFF0000FF, which lies in little-endian memory as the R,
// G, B, A bytes that GL_RGBA expects.
uint32_t Rgba(int r, int g, int b, int a) {
    return uint32_t(std::clamp(a, 0, 255)) << 24 | uint32_t(b) << 16 | uint32_t(g) << 8 | uint32_t(r);
}

// A power of two shares no bit with its predecessor: 64 & 63 is 0, but 96 & 95 is 64. Zero would
// pass that test, hence the lower bound.
bool PowerOfTwoSide(int32_t n) {
    return n >= 1 && n <= SPRITE_SIDE_MAX && (n & (n - 1)) == 0;
}

[[noreturn]] void BadPicture(const char* name, const char* what) {
    ERROR("Bad picture %s in %s (%s)", name, LibraryFName(), what);
}

// A full turn is 4096 units, so 1024 is a quarter turn.
float Radians(int32_t angle) {
    return float(angle) * (6.2831853f / 4096.0f);
}

} // namespace

// The start-up: the gun, second and soul descriptors, then the names of the sprite table and of the
// mesh textures, in that order, from the one counter.
Texture2D gzGunTexture = StartUpDescriptor(256, 128, GL_RGBA4, TXF_MAG_LINEAR | TXF_BLENDED);
Texture2D gzSecondTexture = StartUpDescriptor(256, 128, GL_RGB8, 0);
// An alpha-only texture under modulate takes its colour from the current GL colour and only its
// coverage from the texels.
Texture2D gzSoulTexture = StartUpDescriptor(64, 64, GL_ALPHA, TXF_BLENDED);
namespace {
// Exists for the side effects of its initialiser. Initialisers run from top to bottom within a
// source file, so moving this above the descriptors would change the names they get.
[[maybe_unused]] const bool kNamesGiven = [] {
    FirstInit();
    MeshTexture_ResetAll();
    return true;
}();
} // namespace

// All entries are zero, thus transparent, until the tables are filled. Registration looks the
// colours up once and uploads the result, so a later change to a table does not reach pictures
// already registered.
std::array<uint32_t, 256> gzTranslucentSpriteRGBA{};
std::array<uint32_t, 256> gzOpaqueSpriteRGBA{};
std::array<uint32_t, 256> gzMissionPaletteRGBA{};

int32_t GL_NewSpriteTexName() {
    return g_nextName++;
}

// Stops at 2^30, since another shift would overflow; a larger n therefore gets 2^30. An n of 100
// gives 128.
int32_t PowerOfTwoAtLeast(int32_t n) {
    int32_t p = 1;
    while (p < n && p < (1 << 30)) {
        p <<= 1;
    }
    return p;
}

void Texture2D_Bind(Texture2D& t) {
    glBindTexture(GL_TEXTURE_2D, GLuint(t.name));
    // Any non-zero value skips the set-up. After changing the flags, or to have the parameters
    // sent again, put this back to 0 before binding.
    if (t.paramsSet != 0) {
        return;
    }
    const GLint wrap = (t.flags & TXF_REPEAT) ? GL_REPEAT : GL_CLAMP;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    (t.flags & TXF_MAG_LINEAR) ? GL_LINEAR : GL_NEAREST);
    // Neither filter uses mipmaps. GL's default minification filter does, and would treat a
    // texture with only level 0 as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    (t.flags & TXF_MIN_LINEAR) ? GL_LINEAR : GL_NEAREST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, (t.flags & TXF_BLENDED) ? GL_MODULATE : GL_DECAL);
    t.paramsSet = 1;
}

void Texture2D_Upload(Texture2D& t, uint32_t format, const void* pixels) {
    // Returns before the bind, so `paramsSet` stays as it was; the pixels are not kept for a later
    // upload.
    if (!KUV2_GLReady()) {
        return;
    }
    Texture2D_Bind(t);
    glTexImage2D(GL_TEXTURE_2D, 0, t.internalFormat, t.texWidth, t.texHeight, 0, format, GL_UNSIGNED_BYTE,
                 pixels);
}

// Switches each state on or off explicitly, so nothing carries over from the texture drawn before.
void Texture2D_ApplyState(const Texture2D& t) {
    if (t.flags & TXF_BLENDED) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    if (t.flags & TXF_ALPHA_TEST) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.15f);
    } else {
        glDisable(GL_ALPHA_TEST);
    }
    if (t.flags & TXF_DEPTH_TEST) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

void Texture2D_Extent(const Texture2D& t, float& u, float& v) {
    // Also covers a size of zero, which would otherwise be divided by below. A 100-wide picture in
    // a 128-wide texture gives u = 0.78125.
    if (t.whole != 0 || t.texWidth <= 0 || t.texHeight <= 0) {
        u = v = 1.0f;
        return;
    }
    u = float(t.width) / float(t.texWidth);
    v = float(t.height) / float(t.texHeight);
}

// ---- picture items ----

int32_t PicLoad(uint8_t* slot) {
    if (slot[0] == 0) {
        std::memset(slot, 0, 4); // an empty slot refers to no picture
        return 0;
    }
    // A name may fill the whole field without a terminator; the extra zero byte ends it.
    char name[LBR_NAME_SIZE + 1] = {};
    std::memcpy(name, slot, LBR_NAME_SIZE);
    uint32_t offset = 0;
    uint32_t size = 0;
    const int index = RenderSvc.libFindPicture(name, &offset, &size);
    int32_t reference = 0;
    // Keyed by directory index, so slots that resolve to the same item share one sprite and one
    // reference.
    if (auto it = g_loaded.find(index); it != g_loaded.end()) {
        reference = it->second;
    } else {
        // The lower bound comes first because the sizes are unsigned: a smaller item would wrap
        // round in the subtraction.
        if (size < PIC_GL_EXTRA || size - PIC_GL_EXTRA > kPackedMax) {
            BadPicture(name, "size");
        }
        uint8_t head[PIC_GL_HEADER_SIZE];
        // The item is read in sequence: header, packed rows, then the palette if needed. The later
        // reads continue where the previous one ended, so their order can't change.
        RenderSvc.libRead(offset, head, sizeof head);
        const PicGlHeader h = Pic_GetGlHeader(head);
        if (!PowerOfTwoSide(h.pic.width) || !PowerOfTwoSide(h.pic.height)) {
            BadPicture(name, "texture size");
        }
        if (h.unscaledWidth > 65535 || h.unscaledHeight > 65535) {
            BadPicture(name, "drawn size");
        }
        const std::span<uint8_t> packed(Work().packed.data(), size - PIC_GL_EXTRA);
        RenderSvc.libReadMore(packed.data(), uint32_t(packed.size()));
        // Checked here so that the error can name the picture; registration treats the same
        // failure as an internal error.
        if (Sprite_Check(packed, h.pic.width, h.pic.height) != SpriteError::None) {
            BadPicture(name, "packed rows");
        }
        // Pictures of one family (the first 5 characters) share the palette read for the first one.
        std::array<char, LBR_NAME_SIZE> upper = Lbr_Name(name);
        // Only the last family is remembered: loading families A, B, A reads a palette three
        // times. Of the palette, just the first byte is used, to pick the colour table.
        if (std::memcmp(upper.data(), g_paletteName.data(), PIC_FAMILY_CHARS) != 0) {
            uint8_t palette[PIC_PALETTE_SIZE];
            RenderSvc.libReadMore(palette, sizeof palette);
            g_paletteName = upper;
            g_paletteTranslucent = palette[0] == PIC_TRANSLUCENT_MARK;
        }
        SpritePicture pic{.width = h.pic.width,
                          .height = h.pic.height,
                          .hotX = h.pic.anchorX,
                          .hotY = h.pic.anchorY,
                          .drawnWidth = int32_t(h.unscaledWidth),
                          .drawnHeight = int32_t(h.unscaledHeight),
                          .sprite = 0,
                          .translucent = g_paletteTranslucent ? 1 : 0};
        // References are the sprite index plus one, which leaves 0 for "no picture".
        reference = gzSpriteRegistration_Add(&pic, packed, pic.translucent) + 1;
        g_loaded[index] = reference;
    }
    // Overwrites the start of the name, so a slot must pass through here once only: a second call
    // would take the reference for a name.
    PutI32(slot, reference);
    return reference;
}

void PicLoad_Reset() {
    g_paletteName.fill(0);
    g_paletteTranslucent = false;
}

const SpritePicture* gzPicture(int32_t reference) {
    // A reference is only meaningful until the next reset; afterwards the same number may belong
    // to another picture.
    if (reference < 1 || reference > Table().count) {
        return nullptr;
    }
    return &Table().pictures[size_t(reference - 1)];
}

// ---- registration ----

void gzSpriteRegistration_Init() {
    FirstInit();
    Table().count = 0;
    Table().texels = 0;
    // Must be emptied along with `count`, or a remembered reference would skip the load and point
    // at whichever picture took that index.
    g_loaded.clear();
}

void gzSpriteRegistration_Reset() {
    // Unlike the initialisation, this leaves the texel total running.
    Table().count = 0;
    g_loaded.clear();
}

void gzSpriteRegistration_Done() {}

int gzSpriteRegistration_Add(SpritePicture* picture, std::span<const uint8_t> packed, int translucent) {
    if (picture == nullptr) {
        InternalERROR("EMPTY SPRITE!!!!!!!!!");
    }
    SpriteTable& t = Table();
    if (t.count >= SPRITES_MAX) {
        InternalERROR("Too many SPRITESSSSS....!!!!!!!!!!!!");
    }
    FirstInit();
    const int w = picture->width;
    const int h = picture->height;
    if (!PowerOfTwoSide(w) || !PowerOfTwoSide(h)) {
        InternalERROR("Sprite size %i x %i", w, h);
    }
    WorkBuffers& work = Work();
    if (Sprite_Unpack(packed, w, h, work.pixels) != SpriteError::None) {
        InternalERROR("Sprite rows");
    }
    // Opaque pictures also get their outline made transparent; translucent ones keep the alpha of
    // their table.
    if (translucent) {
        UnpackTxr256ToRGBA(work.rgbaA.data(), work.pixels.data(), gzTranslucentSpriteRGBA, w, h, w, w);
    } else {
        UnpackTxr256ToRGBA_FilterAgeAlpha(work.rgbaA.data(), work.pixels.data(), gzOpaqueSpriteRGBA, w, h, w,
                                          w, 1);
    }
    int tw = PowerOfTwoAtLeast(w);
    int th = PowerOfTwoAtLeast(h);
    uint32_t* from = work.rgbaA.data();
    uint32_t* to = work.rgbaB.data();
    const int sprite = t.count;
    for (int level = 0; level < SPRITE_LEVELS; level++) {
        // Each level is halved from the one before, and the swap leaves `from` on the level to
        // upload. A 64 x 32 picture gives 64 x 32, 32 x 16 and 16 x 8, adding 2688 texels to the
        // total.
        if (level > 0) {
            const int nw = std::max(1, tw / 2);
            const int nh = std::max(1, th / 2);
            ScaleImage2x2(from, tw, to, nh, nw);
            std::swap(from, to);
            tw = nw;
            th = nh;
        }
        // Each level is a texture of its own, uploaded as GL level 0; the drawing code picks one
        // instead of leaving it to GL.
        Texture2D& d = t.levels[size_t(sprite)][size_t(level)];
        d.paramsSet = 0;
        d.width = d.texWidth = tw;
        d.height = d.texHeight = th;
        d.internalFormat = translucent ? kSpriteFormatTranslucent : kSpriteFormatOpaque;
        Texture2D_Upload(d, GL_RGBA, from);
        t.texels += int64_t(tw) * th;
    }
    picture->sprite = sprite;
    t.pictures[size_t(sprite)] = *picture;
    t.count++;
    return sprite;
}

int gzSpriteCount() {
    return Table().count;
}

int64_t gzTexelTotal() {
    return Table().texels;
}

Texture2D& gzSpriteLevel(int sprite, int level) {
    // The index is checked against the table's capacity, not against the registered count.
    FirstInit();
    if (sprite < 0 || sprite >= SPRITES_MAX || level < 0 || level >= SPRITE_LEVELS) {
        InternalERROR("Sprite %i level %i", sprite, level);
    }
    return Table().levels[size_t(sprite)][size_t(level)];
}

// ---- colour tables ----

void gzBuildPalette(std::array<uint32_t, 256>& table, const Palette& palette, int alpha) {
    for (size_t i = 0; i < 256; i++) {
        table[i] = Rgba(palette[i].R, palette[i].G, palette[i].B, alpha);
    }
    // After the loop, so that index 0 is transparent whatever the palette or alpha.
    table[0] = 0;
}

// Run this before registering pictures, because their colours are fixed at upload. Indices not
// assigned here keep what they held.
void gzReloadMissionPalette() {
    const Palette& p = RenderSvc.missionPalette();
    auto& tr = gzTranslucentSpriteRGBA;
    tr[0] = 0;
    for (int k = 1; k <= 63; k++) {
        // Adding 31, half the divisor, rounds to nearest: k = 1 gives 0, 32 gives 128 and 63 gives
        // 255.
        const int g = std::min(255, (31 + 255 * (k - 1)) / 62);
        tr[size_t(k)] = Rgba(g, g, g, 255);
    }
    for (int m = 0; m < 16; m++) {
        // Alpha rises from 43 to 211. The lowest, 43 / 255 = 0.169, is still above the 0.15 of the
        // alpha test, so even the faintest step is drawn.
        const int a = int((0.17 + (0.83 - 0.17) * m * (1.0 / 15.0)) * 255.0);
        tr[size_t(64 + m)] = Rgba(0, 0, 0, a);
        tr[size_t(80 + m)] = Rgba(255, 255, 255, a);
    }
    for (int m = 0; m < 8; m++) {
        const RGB& c = p[size_t(17 + m)];
        // Alpha runs from 102 to 229 over the eight colours.
        tr[size_t(96 + m)] = Rgba(c.R, c.G, c.B, std::min(255, int((m * (1.0 / 7.0) * 0.5 + 0.4) * 255.0)));
    }

    auto& op = gzOpaqueSpriteRGBA;
    op[0] = 0;
    for (int k = 1; k <= 64; k++) {
        // This ramp has 64 steps, so index 64 is white here but the faintest black in the
        // translucent table.
        const int g = std::min(255, (31 + 255 * (k - 1)) / 63);
        op[size_t(k)] = Rgba(g, g, g, 255);
    }
    op[65] = Rgba(255, 0, 0, 255);
    op[66] = Rgba(0, 255, 0, 255);
    for (size_t k = 0; k < 16; k++) {
        const RGB& c = StaticScreenMenuColours[k];
        op[224 + k] = Rgba(c.R, c.G, c.B, 255);
    }
    for (size_t k = 0; k < 8; k++) {
        const RGB& c = p[17 + k];
        op[248 + k] = Rgba(c.R, c.G, c.B, 255);
    }

    gzBuildPalette(gzMissionPaletteRGBA, p, 255);
    // Replaces entries 17 to 24 of the opaque table just built, with alpha from 56 to 183; it has
    // to follow the build.
    for (int m = 0; m < 8; m++) {
        const RGB& c = p[size_t(17 + m)];
        gzMissionPaletteRGBA[size_t(17 + m)] =
            Rgba(c.R, c.G, c.B, std::min(255, int((m * (1.0 / 7.0) * 0.5 + 0.22) * 255.0)));
    }
}

// Strides count pixels, not bytes; destination pixels beyond w in a wider row are left alone.
void UnpackTxr256ToRGBA(uint32_t* dst, const uint8_t* src, const std::array<uint32_t, 256>& table, int w,
                        int h, int dstStride, int srcStride) {
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            dst[size_t(y) * size_t(dstStride) + size_t(x)] =
                table[src[size_t(y) * size_t(srcStride) + size_t(x)]];
        }
    }
}

void UnpackTxr256ToRGBA_FilterAgeAlpha(uint32_t* dst, const uint8_t* src,
                                       const std::array<uint32_t, 256>& table, int w, int h, int dstStride,
                                       int srcStride, int clearBorder) {
    UnpackTxr256ToRGBA(dst, src, table, w, h, dstStride, srcStride);
    auto at = [&](int x, int y) { return src[size_t(y) * size_t(srcStride) + size_t(x)]; };
    // The outermost pixels are left out because they lack a neighbour on some side; `clearBorder`
    // deals with them.
    for (int y = 1; y < h - 1; y++) {
        for (int x = 1; x < w - 1; x++) {
            // Tests the source indices, not the output, so a cleared pixel does not make its
            // neighbour look like an edge. The outline is one pixel deep.
            if (at(x, y) != 0 &&
                (at(x - 1, y) == 0 || at(x + 1, y) == 0 || at(x, y - 1) == 0 || at(x, y + 1) == 0)) {
                // Drops alpha but keeps the colour, so linear filtering at the edge blends towards
                // the picture's own colour and not black.
                dst[size_t(y) * size_t(dstStride) + size_t(x)] &= 0x00FFFFFF;
            }
        }
    }
    if (!clearBorder) {
        return;
    }
    for (int x = 0; x < w; x++) {
        dst[size_t(x)] &= 0x00FFFFFF;
        dst[size_t(h - 1) * size_t(dstStride) + size_t(x)] &= 0x00FFFFFF;
    }
    for (int y = 0; y < h; y++) {
        dst[size_t(y) * size_t(dstStride)] &= 0x00FFFFFF;
        dst[size_t(y) * size_t(dstStride) + size_t(w - 1)] &= 0x00FFFFFF;
    }
}

uint32_t AverageARGB(uint32_t a, uint32_t b) {
    // Halving before adding keeps channels from overflowing, and the mask removes the bit shifted
    // in from the channel above. The lost low bits round down: 255 with 255 gives 254.
    return ((a >> 1) & 0x7F7F7F7Fu) + ((b >> 1) & 0x7F7F7F7Fu);
}

void ScaleImage2x2(const uint32_t* src, int srcWidth, uint32_t* dst, int dstHeight, int dstWidth) {
    const int srcHeight = std::max(1, dstHeight * 2);
    for (int y = 0; y < dstHeight; y++) {
        const uint32_t* r0 = src + size_t(std::min(2 * y, srcHeight - 1)) * size_t(srcWidth);
        const uint32_t* r1 = src + size_t(std::min(2 * y + 1, srcHeight - 1)) * size_t(srcWidth);
        for (int x = 0; x < dstWidth; x++) {
            const int x0 = std::min(2 * x, srcWidth - 1);
            // Clamped so that a one-pixel-wide source uses its single column twice.
            const int x1 = std::min(2 * x + 1, srcWidth - 1);
            dst[size_t(y) * size_t(dstWidth) + size_t(x)] =
                AverageARGB(AverageARGB(r0[x0], r0[x1]), AverageARGB(r1[x0], r1[x1]));
        }
    }
}

// ---- drawing ----

int SpClip(float x, float z, float w) {
    // A mirrored quad has a negative w, so the ends are sorted first. The eye looks along negative
    // z, and the wedge reaches -z to each side: at z = -10 a quad from 12 to 17 is clipped, one
    // from 8 to 13 is kept.
    const float a = std::min(x, x + w);
    const float b = std::max(x, x + w);
    return (a > -z && b > -z) || (-a > -z && -b > -z);
}

namespace {

void SpriteQuadState(Texture2D& level) {
    // White leaves the texels unchanged under modulate. All of this state must be set before
    // glBegin, since GL does not allow such calls inside it.
    glColor3f(1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    Texture2D_Bind(level);
    Texture2D_ApplyState(level);
    glEnable(GL_FOG);
}

} // namespace

void gzDrawSprite3_(Texture2D& level, float x, float y, float z, float w, float h) {
    float u = 1;
    float v = 1;
    Texture2D_Extent(level, u, v);
    SpriteQuadState(level);
    const float cx = x + 0.5f * w;
    const float heading = Radians(Scr.camHeading);
    glBegin(GL_QUADS);
    for (int k = 0; k < 3; k++) {
        // Steps of about 120 degrees give three planes through the centre, 60 degrees apart.
        // Subtracting the camera heading keeps them fixed in the world as the camera turns.
        const float angle = float(k) * 2.0933335f - heading;
        const float hx = 0.5f * w * std::cos(angle);
        const float hz = 0.5f * w * std::sin(angle);
        glTexCoord2d(0, 0);
        glVertex3f(cx - hx, y, z - hz);
        glTexCoord2d(u, 0);
        glVertex3f(cx + hx, y, z + hz);
        glTexCoord2d(u, v);
        glVertex3f(cx + hx, y - h, z + hz);
        glTexCoord2d(0, v);
        glVertex3f(cx - hx, y - h, z - hz);
    }
    glEnd();
}

int gzChooseSpriteLevel(int sprite, float w, float h, float z) {
    int level = 0;
    // Keeps the division below away from zero; a sprite this close gets the full picture.
    if (std::fabs(z) <= 0.001f) {
        return level;
    }
    // Half the view size over the distance is the pixel scale of a 90-degree view. With a view 640
    // wide, w = 1 and z = -10 that is 32 pixels, so a 128-wide picture uses its 64 level; at 0.2
    // it counts as 12.8 and uses the 32 level. The height has to fit as well.
    const float f = (GraphicsCfg.ObjectsDetail ? 0.5f : 0.2f) / -z;
    for (int l = 1; l < SPRITE_LEVELS; l++) {
        const Texture2D& d = gzSpriteLevel(sprite, l);
        if (std::fabs(float(Scr.viewWidth) * w * f) < float(d.texWidth) &&
            std::fabs(float(Scr.viewHeight) * h * f) < float(d.texHeight)) {
            level = l;
        }
    }
    return level;
}

int gzDrawSpriteNew(const SpriteDraw& record) {
    const SpritePicture* pic = gzPicture(int32_t(record.picture));
    const int mirrored = record.mirror;
    if (pic == nullptr) {
        return 0;
    }
    float w = float(record.scale) * float(pic->drawnWidth) * EYE_UNITS_PER_FIX;
    const float h = float(record.scale) * float(pic->drawnHeight) * EYE_UNITS_PER_FIX;
    EyePoint p = WorldToEye(FrameViewMatrix, record.x, record.y, record.z, Scr.camX, Scr.camY, Scr.camZ);
    const float hot = float(pic->hotX) / 65536.0f * w;
    // Puts the hot spot on the object's position. With w = 4 and a hot spot at a quarter, the
    // plain quad spans x - 1 to x + 3 and the mirrored one x + 1 to x - 3.
    p.x += mirrored ? hot : -hot;
    p.y += float(pic->hotY) / 65536.0f * h;
    if (mirrored) {
        // Negated only after the hot spot offset is taken from the positive width; the quad then
        // runs right to left, which flips the picture without touching the texture coordinates.
        w = -w;
    }
    if (SpClip(p.x, p.z, w)) {
        return 0;
    }
    Texture2D& d = gzSpriteLevel(pic->sprite, gzChooseSpriteLevel(pic->sprite, w, h, p.z));
    if (GraphicsCfg.ObjectsDetail && record.objType >= OT_TREEA && record.objType <= OT_TREED) {
        gzDrawSprite3_(d, p.x, p.y, p.z, w, h);
        return 1;
    }
    float u = 1;
    float v = 1;
    Texture2D_Extent(d, u, v);
    SpriteQuadState(d);
    glBegin(GL_QUADS);
    glTexCoord2d(0, 0);
    glVertex3f(p.x, p.y, p.z);
    glTexCoord2d(u, 0);
    glVertex3f(p.x + w, p.y, p.z);
    glTexCoord2d(u, v);
    glVertex3f(p.x + w, p.y - h, p.z);
    glTexCoord2d(0, v);
    glVertex3f(p.x, p.y - h, p.z);
    glEnd();
    return 1;
}
