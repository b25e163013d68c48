// Sprite pictures of the accelerated renderer: texture descriptors, loading a picture item on first
// use, the sprite registration with its mip levels, the palette-to-RGBA tables and the sprite quads.
#pragma once
#include "render/shared/mispal.h"
#include "render/shared/palette.h"
#include "world/rendslots.h"
#include "world/worldsvc.h"

#include <array>
#include <cstdint>
#include <span>

// Texture descriptor flags.
inline constexpr uint8_t TXF_REPEAT = 0x01;     // repeat in both directions, else clamp
inline constexpr uint8_t TXF_MIN_LINEAR = 0x04; // linear minification, else nearest
inline constexpr uint8_t TXF_MAG_LINEAR = 0x08; // linear magnification, else nearest
inline constexpr uint8_t TXF_BLENDED = 0x10;    // environment modulate and alpha blending, else decal
inline constexpr uint8_t TXF_ALPHA_TEST = 0x20; // only alpha above 0.15 is drawn
inline constexpr uint8_t TXF_DEPTH_TEST = 0x40;

// A texture descriptor: the GL texture of a sprite level, the gun, the soul or a mesh material.
struct Texture2D {
    int32_t name = 0; // GL texture name, from the sprite counter
    uint8_t flags = 0;
    int32_t width = 4, height = 4; // the used size
    int32_t whole = 0;             // non-zero: texture coordinates run to 1.0, else to the used part
    int32_t paramsSet = -1;        // 0: wrapping, filtering and environment are set at the next upload
    int32_t internalFormat = 0;
    int32_t texWidth = 4, texHeight = 4;
};

// Binds the texture; when its parameters are not set yet, sets wrapping, filtering and the texture
// environment from the flags and marks them set.
void Texture2D_Bind(Texture2D& t);
// Binds the texture (as Texture2D_Bind) and uploads level 0 of its texture size in its internal format
// from pixels of that format; nothing while the rendering context is not ready.
void Texture2D_Upload(Texture2D& t, uint32_t format, const void* pixels);
// Blending (source alpha over the frame), the alpha test and the depth test, on or off by the flags.
void Texture2D_ApplyState(const Texture2D& t);
// The far texture coordinates of the used part.
void Texture2D_Extent(const Texture2D& t, float& u, float& v);

// The next name of the texture counter of sprites and meshes: 400 first, then consecutive.
int32_t GL_NewSpriteTexName();
// The smallest power of two that is at least n (1 for n <= 1).
int32_t PowerOfTwoAtLeast(int32_t n);

// The three descriptors made at start-up: the gun in hand, a second picture of the same size and the
// soul image.
extern Texture2D gzGunTexture;
extern Texture2D gzSecondTexture;
extern Texture2D gzSoulTexture;

inline constexpr int SPRITES_MAX = 2048;
inline constexpr int SPRITE_LEVELS = 3;
// The largest side of a stored sprite picture.
inline constexpr int32_t SPRITE_SIDE_MAX = 256;

// A loaded picture, from its item's header.
struct SpritePicture {
    int32_t width, height;           // the stored picture: powers of two
    int32_t hotX, hotY;              // 16.16 fractions of the drawn size
    int32_t drawnWidth, drawnHeight; // pixels of the picture before resampling: its size in the world
    int32_t sprite;                  // index in the sprite table, written by the registration
    int32_t translucent;
};

// slot: an 8-byte picture-name field of a phase item; a first byte 0 means no picture. Loads the
// picture on its first use, registers it, and writes its reference into the slot's first 4 bytes
// (little-endian; 0 for an empty slot). Returns the reference. Bad picture data is fatal.
int32_t PicLoad(uint8_t* slot);
// Forgets the picture whose palette was read last (at the start of every load).
void PicLoad_Reset();
// The loaded picture of a reference, null for 0 or one not registered.
const SpritePicture* gzPicture(int32_t reference);

void gzSpriteRegistration_Init();
void gzSpriteRegistration_Reset();
void gzSpriteRegistration_Done();
// Unpacks the row-packed pixels, uploads the picture and its two halvings; returns the sprite index.
int gzSpriteRegistration_Add(SpritePicture* picture, std::span<const uint8_t> packed, int translucent);
int gzSpriteCount();
int64_t gzTexelTotal();
// A level of a registered sprite's textures.
Texture2D& gzSpriteLevel(int sprite, int level);

// The sprite colour tables (RGBA, red in the lowest byte, alpha in the highest).
extern std::array<uint32_t, 256> gzTranslucentSpriteRGBA; // translucent pictures: their codes
extern std::array<uint32_t, 256> gzOpaqueSpriteRGBA;      // all other pictures
extern std::array<uint32_t, 256> gzMissionPaletteRGBA;    // the gun in hand

void gzReloadMissionPalette();
void gzBuildPalette(std::array<uint32_t, 256>& table, const Palette& palette, int alpha);
void UnpackTxr256ToRGBA(uint32_t* dst, const uint8_t* src, const std::array<uint32_t, 256>& table, int w,
                        int h, int dstStride, int srcStride);
void UnpackTxr256ToRGBA_FilterAgeAlpha(uint32_t* dst, const uint8_t* src,
                                       const std::array<uint32_t, 256>& table, int w, int h, int dstStride,
                                       int srcStride, int clearBorder);
uint32_t AverageARGB(uint32_t a, uint32_t b);
// Halves an RGBA picture of srcWidth x (2 dstHeight) pixels into dstWidth x dstHeight (a side of 1
// stays 1: its pixels are averaged with themselves).
void ScaleImage2x2(const uint32_t* src, int srcWidth, uint32_t* dst, int dstHeight, int dstWidth);

// Draws a record's picture (the reference PicLoad left in the phase's slot) as a quad facing the
// camera, mirrored or not (three crossed quads for trees with object detail on); 1 drawn, 0 clipped.
int gzDrawSpriteNew(const SpriteDraw& sprite);
// The mip level a sprite is drawn with: the smallest level still larger than its projected size (w x h
// renderer units at eye depth z; small levels are taken earlier with object detail off).
int gzChooseSpriteLevel(int sprite, float w, float h, float z);
void gzDrawSprite3_(Texture2D& level, float x, float y, float z, float w, float h);
// Non-zero when a quad from x to x + w at eye depth z lies wholly outside the 90-degree wedge.
int SpClip(float x, float z, float w);
