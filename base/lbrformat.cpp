// The picture library's records and the row-packed sprite, read, written and checked.
#include "base/lbrformat.h"

#include "common/bytes.h"
#include "common/text.h"

#include <algorithm>
#include <cstring>

// Converts library and picture records between bytes and structs, and packs, checks and unpacks
// sprites in which pixel value 0 is transparent. A packed sprite is a table with one entry per
// row, followed by the rows' pixel runs without their transparent ends. Sprite_Pack stores each
// offset less the run's left column, and Sprite_Check and Sprite_Unpack add that column back, so
// the three must change together. The record routines take bare pointers: the caller provides
// enough bytes.
LibHeader Lbr_GetHeader(const uint8_t* p) {
    LibHeader h{};
    std::memcpy(h.signature.data(), p, 4);
    h.count = GetI32(p + 4);
    h.dirOffset = GetI32(p + 8);
    return h;
}

void Lbr_PutHeader(uint8_t* p, const LibHeader& header) {
    std::memcpy(p, header.signature.data(), 4);
    PutI32(p + 4, header.count);
    PutI32(p + 8, header.dirOffset);
}

bool Lbr_HeaderValid(const LibHeader& header, int32_t maxCount) {
    // The first signature byte is not compared, and a directory that would start inside the header
    // is refused.
    return std::memcmp(header.signature.data() + 1, "LBR", 3) == 0 && header.count >= 1 &&
           header.count <= maxCount && header.dirOffset >= int32_t(LBR_HEADER_SIZE);
}

LibDirEntry Lbr_GetDirEntry(const uint8_t* p) {
    LibDirEntry e{};
    e.offset = GetU32(p);
    e.size = GetU32(p + 4);
    std::memcpy(e.name.data(), p + 8, LBR_NAME_SIZE);
    return e;
}

void Lbr_PutDirEntry(uint8_t* p, const LibDirEntry& entry) {
    PutU32(p, entry.offset);
    PutU32(p + 4, entry.size);
    std::memcpy(p + 8, entry.name.data(), LBR_NAME_SIZE);
}

LbrName Lbr_Name(std::string_view text) {
    LbrName name{};
    size_t n = std::min(text.size(), LBR_NAME_SIZE);
    // Stops at a zero inside the text too; the bytes after it stay zero, so equal names are equal
    // as whole arrays.
    for (size_t i = 0; i < n && text[i] != 0; i++) {
        name[i] = text[i];
    }
    Lbr_UpperName(name);
    return name;
}

void Lbr_UpperName(LbrName& name) {
    for (char& c : name) {
        c = AsciiUpper(c);
    }
}

std::string Lbr_NameText(const LbrName& name) {
    size_t n = 0;
    // A name that fills the whole field has no ending zero, so the size bounds the scan.
    while (n < LBR_NAME_SIZE && name[n] != 0) {
        n++;
    }
    return std::string(name.data(), n);
}

bool Lbr_ItemInFile(const LibDirEntry& entry, uint64_t fileSize) {
    // Widened before adding: in 32 bits, offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 and
    // pass. An item ending exactly at the file's end is accepted.
    return uint64_t(entry.offset) + entry.size <= fileSize;
}

bool Pic_SamePaletteFamily(const LbrName& a, const LbrName& b) {
    // Compares bytes as they are, so both names must already be in the same letter case.
    return std::equal(a.begin(), a.begin() + PIC_FAMILY_CHARS, b.begin());
}

PicHeader Pic_GetHeader(const uint8_t* p) {
    return PicHeader{GetI32(p), GetI32(p + 4), GetI32(p + 8), GetI32(p + 12)};
}

void Pic_PutHeader(uint8_t* p, const PicHeader& header) {
    PutI32(p, header.width);
    PutI32(p + 4, header.height);
    PutI32(p + 8, header.anchorX);
    PutI32(p + 12, header.anchorY);
}

PicGlHeader Pic_GetGlHeader(const uint8_t* p) {
    return PicGlHeader{Pic_GetHeader(p), GetU32(p + 16), GetU32(p + 20)};
}

void Pic_PutGlHeader(uint8_t* p, const PicGlHeader& header) {
    Pic_PutHeader(p, header.pic);
    PutU32(p + 16, header.unscaledWidth);
    PutU32(p + 20, header.unscaledHeight);
    // The record's last 8 bytes are written as zeros and are not read back by Pic_GetGlHeader.
    std::memset(p + 24, 0, 8);
}

SpriteRow Sprite_GetRow(const uint8_t* packed, int32_t row) {
    const uint8_t* p = packed + size_t(row) * SPRITE_ROW_SIZE;
    return SpriteRow{GetU16(p), p[2], p[3]};
}

SpriteError Sprite_Check(std::span<const uint8_t> packed, int32_t width, int32_t height) {
    if (height < 0 || width < 0) {
        return SpriteError::BadRow;
    }
    // The whole row table must be present before the loop reads entries from it.
    if (uint64_t(height) * SPRITE_ROW_SIZE > packed.size()) {
        return SpriteError::BadRow;
    }
    for (int32_t r = 0; r < height; r++) {
        SpriteRow row = Sprite_GetRow(packed.data(), r);
        // An empty row has no pixels to read, so its offset is not checked; Sprite_Pack may have
        // cut it to 16 bits.
        if (row.length == 0) {
            continue;
        }
        // The run begins at offset + left. With offset 10, left 2 and length 5 it takes bytes 12
        // to 16, so at least 17 packed bytes are needed, and a width of at least 7.
        if (row.left + row.length > width || size_t(row.offset) + row.left + row.length > packed.size()) {
            return SpriteError::BadRow;
        }
    }
    return SpriteError::None;
}

SpriteError Sprite_Unpack(std::span<const uint8_t> packed, int32_t width, int32_t height,
                          std::span<uint8_t> out) {
    if (height > SPRITE_MAX_HEIGHT) {
        return SpriteError::TooTall;
    }
    if (uint64_t(width) * uint64_t(height) > out.size()) {
        return SpriteError::TooBig;
    }
    // Cleared before the check: rows and ends without a run stay transparent, and a bad sprite
    // leaves a blank picture instead of old pixels.
    std::fill_n(out.begin(), size_t(width) * size_t(height), uint8_t(0));
    if (SpriteError e = Sprite_Check(packed, width, height); e != SpriteError::None) {
        return e;
    }
    for (int32_t r = 0; r < height; r++) {
        SpriteRow row = Sprite_GetRow(packed.data(), r);
        if (row.length > 0) {
            std::memcpy(out.data() + size_t(r) * size_t(width) + row.left,
                        packed.data() + row.offset + row.left, row.length);
        }
    }
    return SpriteError::None;
}

namespace {

struct Span {
    int32_t first;
    int32_t count;
};

// The columns to store: those holding any pixel when cropping, else all of them.
bool ColumnSpan(std::span<const uint8_t> pixels, int32_t width, int32_t height, bool cropSides, Span& span) {
    if (!cropSides) {
        span = Span{0, width};
        return true;
    }
    // Both start outside the picture, so the first pixel found sets both. Pixels in columns 3 and
    // 7 alone give first 3, count 5; with none, hi stays -1 and the result is false.
    int32_t lo = width, hi = -1;
    for (int32_t y = 0; y < height; y++) {
        const uint8_t* row = pixels.data() + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; x++) {
            if (row[x] != 0) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
        }
    }
    span = Span{lo, hi - lo + 1};
    return hi >= 0;
}

} // namespace

SpriteError Sprite_Pack(std::span<const uint8_t> pixels, int32_t width, int32_t height, bool cropSides,
                        std::span<uint8_t> out, uint32_t& length) {
    length = 0;
    Span span{};
    // Empty arises only when cropping; uncropped, a blank picture packs into a table of empty
    // rows.
    if (!ColumnSpan(pixels, width, height, cropSides, span)) {
        return SpriteError::Empty;
    }
    if (height > SPRITE_MAX_HEIGHT) {
        return SpriteError::CropTooTall;
    }
    // A row's length and left column are stored in one byte each; their sum never exceeds
    // span.count, so this limit bounds both.
    if (span.count > SPRITE_MAX_SPAN) {
        return SpriteError::CropTooWide;
    }
    const uint64_t table = uint64_t(height) * SPRITE_ROW_SIZE;
    // position counts from the start of the packed data, table included, while runBytes counts the
    // runs alone; both grow by the same amount.
    uint64_t position = table, runBytes = 0;
    for (int32_t y = 0; y < height; y++) {
        // Columns count from span.first, so a cropped sprite's left values are relative to the
        // first kept column.
        const uint8_t* row = pixels.data() + size_t(y) * size_t(width) + span.first;
        int32_t leading = 0, trailing = 0;
        while (leading < span.count && row[leading] == 0) {
            leading++;
        }
        uint8_t entry[SPRITE_ROW_SIZE] = {};
        if (leading == span.count) {
            // Kept: an empty row records the current end of the data (cut to 16 bits).
            PutU16(entry, uint16_t(position));
        } else {
            // Needs no bound: the row is known to hold a nonzero pixel, which stops the scan.
            while (row[span.count - 1 - trailing] == 0) {
                trailing++;
            }
            int32_t runLength = span.count - leading - trailing;
            if (position < uint64_t(leading)) {
                // The offset cannot go below 0: the run takes in some leading transparent pixels.
                runLength += leading - int32_t(position);
                // Changed last, as the line above needs the old value. Position 4, leading 10 and
                // a run of 5 become left 4, a run of 11 and offset 0.
                leading = int32_t(position);
            }
            PutU16(entry, uint16_t(position - uint64_t(leading)));
            entry[2] = uint8_t(runLength);
            entry[3] = uint8_t(leading);
            // A run that does not fit is counted but not copied, so the size checks still see the
            // full need.
            if (table + runBytes + uint64_t(runLength) <= out.size()) {
                std::memcpy(out.data() + table + runBytes, row + leading, size_t(runLength));
            }
            position += uint64_t(runLength);
            runBytes += uint64_t(runLength);
            // Tests the runs without the table. With 100 bytes of room and a 40-byte table, 101
            // bytes of runs end here, while 70 get through and end as NoSpace below.
            if (runBytes > out.size()) {
                return SpriteError::PackedTooBig;
            }
            if (position > SPRITE_MAX_DATA) {
                return SpriteError::DataTooBig;
            }
        }
        if (uint64_t(y + 1) * SPRITE_ROW_SIZE <= out.size()) {
            std::memcpy(out.data() + size_t(y) * SPRITE_ROW_SIZE, entry, SPRITE_ROW_SIZE);
        }
    }
    if (table + runBytes > out.size()) {
        return SpriteError::NoSpace;
    }
    // Set only on success; after an error length is 0, though out may already be partly written.
    length = uint32_t(table + runBytes);
    return SpriteError::None;
}
