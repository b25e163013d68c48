// The picture library's records (header, directory, picture and phase items) and the
// row-packed sprite: readers, writers and checks shared by the game and the converter.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

inline constexpr uint32_t LBR_HEADER_SIZE = 12;
inline constexpr uint32_t LBR_DIRENTRY_SIZE = 16;
inline constexpr size_t LBR_NAME_SIZE = 8;
// Item count limits: the game reads up to 32768 entries, the converter's table holds 30000.
inline constexpr int32_t LBR_GAME_MAX_ITEMS = 32768;
inline constexpr int32_t LBR_CONV_MAX_ITEMS = 30000;

inline constexpr uint32_t PIC_HEADER_SIZE = 16;
inline constexpr uint32_t PIC_GL_HEADER_SIZE = 32;
inline constexpr uint32_t PIC_PALETTE_SIZE = 768;
// Bytes of a picture item besides its packed sprite, in the plain and the accelerated form.
inline constexpr uint32_t PIC_PLAIN_EXTRA = PIC_HEADER_SIZE + PIC_PALETTE_SIZE;
inline constexpr uint32_t PIC_GL_EXTRA = PIC_GL_HEADER_SIZE + PIC_PALETTE_SIZE;
// R of palette entry 0 holding this value marks a translucent picture.
inline constexpr uint8_t PIC_TRANSLUCENT_MARK = 128;

inline constexpr int32_t SPRITE_MAX_HEIGHT = 510;
inline constexpr int32_t SPRITE_MAX_SPAN = 255;
inline constexpr uint32_t SPRITE_MAX_DATA = 65536;
inline constexpr uint32_t SPRITE_ROW_SIZE = 4;

// An 8-byte item name, zero-padded, not terminated when all 8 bytes are used.
using LbrName = std::array<char, LBR_NAME_SIZE>;

struct LibHeader {
    std::array<uint8_t, 4> signature; // byte 0 is nobody's; bytes 1..3 are "LBR"
    int32_t count;                    // directory entries
    int32_t dirOffset;                // file offset of the directory
};

struct LibDirEntry {
    uint32_t offset; // file offset of the item
    uint32_t size;   // bytes of the item
    LbrName name;
};

LibHeader Lbr_GetHeader(const uint8_t* p);
void Lbr_PutHeader(uint8_t* p, const LibHeader& header);
// Signature bytes 1..3 "LBR", 1 <= count <= maxCount, directory offset at least 12.
bool Lbr_HeaderValid(const LibHeader& header, int32_t maxCount);

LibDirEntry Lbr_GetDirEntry(const uint8_t* p);
void Lbr_PutDirEntry(uint8_t* p, const LibDirEntry& entry);

// At most 8 characters of text, padded with zeros, a..z upper-cased: the form names are compared in.
LbrName Lbr_Name(std::string_view text);
void Lbr_UpperName(LbrName& name);
// The name as a text: up to its first zero byte, at most 8 characters.
std::string Lbr_NameText(const LbrName& name);
// Whether the item's bytes lie wholly inside a file of that size.
bool Lbr_ItemInFile(const LibDirEntry& entry, uint64_t fileSize);

struct PicHeader {
    int32_t width;
    int32_t height;
    int32_t anchorX; // 16.16 fraction of the width
    int32_t anchorY; // 16.16 fraction of the height
};

// Pictures whose names agree in their first 5 characters share one palette: a loader reads
// the palette only when this is false against the picture whose palette it read last.
inline constexpr size_t PIC_FAMILY_CHARS = 5;
bool Pic_SamePaletteFamily(const LbrName& a, const LbrName& b);

PicHeader Pic_GetHeader(const uint8_t* p);
void Pic_PutHeader(uint8_t* p, const PicHeader& header);

// The accelerated form's 32-byte header: the texture size, the size before resampling (the
// renderer sizes the sprite in the world by it) and 8 reserved bytes, zero in the file.
struct PicGlHeader {
    PicHeader pic;
    uint32_t unscaledWidth;
    uint32_t unscaledHeight;
};

PicGlHeader Pic_GetGlHeader(const uint8_t* p);
void Pic_PutGlHeader(uint8_t* p, const PicGlHeader& header);

// Phase items: byte 0 is the kind, which says how many 8-byte picture names follow and where.
struct PhaseKind {
    uint16_t names;     // picture names the item holds
    uint16_t firstName; // byte offset of the first name
};
inline constexpr uint32_t PHASE_KINDS = 8;
inline constexpr std::array<PhaseKind, PHASE_KINDS> kPhaseKinds = {{
    {.names = 1, .firstName = 20},   // simple
    {.names = 8, .firstName = 24},   // 8 horizontal directions
    {.names = 16, .firstName = 24},  // 16 horizontal directions
    {.names = 17, .firstName = 24},  // horizontal with mirrors
    {.names = 51, .firstName = 32},  // 3 vertical rows, mirrored
    {.names = 85, .firstName = 32},  // 5 vertical rows, mirrored
    {.names = 85, .firstName = 32},  // 5 vertical rows, mirrored by the object
    {.names = 160, .firstName = 32}, // 5 vertical rows, every direction
}};
// The smallest item of that kind that holds all its names.
inline constexpr uint32_t Phase_MinSize(uint32_t kind) {
    return uint32_t(kPhaseKinds[kind].firstName) + uint32_t(kPhaseKinds[kind].names) * LBR_NAME_SIZE;
}

// One row of a packed sprite: the pixel of column x is at byte offset + x of the packed data.
struct SpriteRow {
    uint16_t offset;
    uint8_t length; // 0: nothing stored
    uint8_t left;
};

SpriteRow Sprite_GetRow(const uint8_t* packed, int32_t row);

enum class SpriteError {
    None,
    TooTall,      // unpack: height above 510
    TooBig,       // unpack: width x height above the output
    BadRow,       // a row table or a run outside the packed data or the width
    Empty,        // pack, cropping: no pixel at all
    CropTooTall,  // pack: height above 510
    CropTooWide,  // pack: stored span above 255 columns
    PackedTooBig, // pack: run bytes above the capacity
    DataTooBig,   // pack: row table and runs above 65536 bytes
    NoSpace,      // pack: row table and runs above the capacity
};

// Checks the row table and every stored run against the packed data and the width.
SpriteError Sprite_Check(std::span<const uint8_t> packed, int32_t width, int32_t height);
// Unpacks into the first width x height bytes of out (transparent 0 outside the runs).
// Positive width and height are the caller's to check.
SpriteError Sprite_Unpack(std::span<const uint8_t> packed, int32_t width, int32_t height,
                          std::span<uint8_t> out);
// Packs a width x height picture into out (its size is the capacity). With cropSides the
// stored span is the columns that hold any pixel, else every column. length: bytes written.
SpriteError Sprite_Pack(std::span<const uint8_t> pixels, int32_t width, int32_t height, bool cropSides,
                        std::span<uint8_t> out, uint32_t& length);
