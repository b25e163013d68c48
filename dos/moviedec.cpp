// The movie player's picture decoder: FLC frame chunks with palette packets (8-bit and 6-bit
// levels), word deltas with line skips, byte deltas from a first line, black frames, byte runs
// and raw copies. Every read and write is checked; damage stops the frame.
#include "dos/moviedec.h"

#include "common/bytes.h"

#include <cstring>

namespace {

// A bounded reader over a sub-chunk's data.
struct Reader {
    std::span<const uint8_t> data;
    size_t at = 0;

    bool Has(size_t n) const { return n <= data.size() - at; }
    uint8_t U8() { return data[at++]; }
    int8_t I8() { return int8_t(data[at++]); }
    uint16_t U16() {
        uint16_t v = GetU16(&data[at]);
        at += 2;
        return v;
    }
    const uint8_t* Take(size_t n) {
        const uint8_t* p = &data[at];
        at += n;
        return p;
    }
};

// Writing n bytes at x of row y stays inside the picture.
bool Fits(const MovieFrame& f, int64_t x, int64_t y, int64_t n) {
    return y >= 0 && y < f.height && x >= 0 && n >= 0 && x + n <= f.width;
}

uint8_t* At(MovieFrame& f, int64_t x, int64_t y) {
    return f.pixels + size_t(y) * size_t(f.width) + size_t(x);
}

// Palette packets: skip, count (0: 256), then count R, G, B levels; the index runs on from one
// packet to the next. Levels of 8 bits keep their top six.
bool Palette(Reader& r, MovieFrame& f, bool eightBit) {
    if (f.BeforePalette) {
        f.BeforePalette();
    }
    if (!r.Has(2)) {
        return false;
    }
    const uint16_t packets = r.U16();
    uint32_t index = 0;
    for (uint16_t p = 0; p < packets; p++) {
        if (!r.Has(2)) {
            return false;
        }
        index += r.U8();
        const uint8_t coded = r.U8();
        const uint32_t count = coded == 0 ? 256 : coded;
        if (!r.Has(size_t(count) * 3)) {
            return false;
        }
        const uint8_t* rgb = r.Take(size_t(count) * 3);
        for (uint32_t i = 0; i < count; i++, index++) {
            if (index >= 256) {
                continue; // beyond the palette: ignored
            }
            for (int c = 0; c < 3; c++) {
                uint8_t v = rgb[i * 3 + uint32_t(c)];
                v = eightBit ? uint8_t((v >> 2) & 0x3F) : uint8_t(v & 0x3F);
                f.palette[index * 3 + uint32_t(c)] = v;
                f.upload[index * 3 + uint32_t(c)] = v;
            }
            f.dirty[index] = 1;
        }
    }
    f.paletteChanged = true;
    return true;
}

// Word-oriented delta: per coded line, opcode words (line skip, last byte of an odd-width line,
// or the line's packet count), then packets of a column skip and a signed word count (positive:
// that many words follow; negative: one word repeated).
bool DeltaFlc(Reader& r, MovieFrame& f) {
    if (!r.Has(2)) {
        return false;
    }
    uint32_t lines = r.U16();
    int64_t y = 0;
    while (lines > 0) {
        if (!r.Has(2)) {
            return false;
        }
        const uint16_t word = r.U16();
        if ((word & 0xC000) == 0xC000) {
            y += -int64_t(int16_t(word));
            continue;
        }
        if ((word & 0xC000) == 0x8000) {
            if (!Fits(f, f.width - 1, y, 1)) {
                return false;
            }
            *At(f, f.width - 1, y) = uint8_t(word & 0xFF);
            continue;
        }
        if ((word & 0xC000) != 0) {
            return false;
        }
        int64_t x = 0;
        for (uint16_t p = 0; p < word; p++) {
            if (!r.Has(2)) {
                return false;
            }
            x += r.U8();
            const int8_t count = r.I8();
            const int64_t bytes = 2 * int64_t(count < 0 ? -count : count);
            if (!Fits(f, x, y, bytes)) {
                return false;
            }
            if (count >= 0) {
                if (!r.Has(size_t(bytes))) {
                    return false;
                }
                std::memcpy(At(f, x, y), r.Take(size_t(bytes)), size_t(bytes));
            } else {
                if (!r.Has(2)) {
                    return false;
                }
                const uint8_t* pair = r.Take(2);
                uint8_t* out = At(f, x, y);
                for (int64_t i = 0; i < bytes; i += 2) {
                    out[i] = pair[0];
                    out[i + 1] = pair[1];
                }
            }
            x += bytes;
        }
        y++;
        lines--;
    }
    return true;
}

// Byte-oriented delta: the first line and the line count, then per line a packet count and
// packets of a column skip and a signed size (positive: bytes follow; negative: one byte repeated).
bool DeltaFli(Reader& r, MovieFrame& f) {
    if (!r.Has(4)) {
        return false;
    }
    int64_t y = r.U16();
    const uint16_t lines = r.U16();
    for (uint16_t l = 0; l < lines; l++, y++) {
        if (!r.Has(1)) {
            return false;
        }
        const uint8_t packets = r.U8();
        int64_t x = 0;
        for (uint8_t p = 0; p < packets; p++) {
            if (!r.Has(2)) {
                return false;
            }
            x += r.U8();
            const int8_t size = r.I8();
            const int64_t n = size < 0 ? -int64_t(size) : size;
            if (!Fits(f, x, y, n)) {
                return false;
            }
            if (size >= 0) {
                if (!r.Has(size_t(n))) {
                    return false;
                }
                std::memcpy(At(f, x, y), r.Take(size_t(n)), size_t(n));
            } else {
                if (!r.Has(1)) {
                    return false;
                }
                std::memset(At(f, x, y), r.U8(), size_t(n));
            }
            x += n;
        }
    }
    return true;
}

// Run-length picture: every line starts with its (unused) packet count byte, then signed
// counts until the line is full (positive: the next byte repeated; negative: bytes follow).
bool ByteRun(Reader& r, MovieFrame& f) {
    for (int64_t y = 0; y < f.height; y++) {
        if (!r.Has(1)) {
            return false;
        }
        r.U8();
        int64_t x = 0;
        while (x < f.width) {
            if (!r.Has(1)) {
                return false;
            }
            const int8_t count = r.I8();
            const int64_t n = count < 0 ? -int64_t(count) : count;
            if (n == 0 || !Fits(f, x, y, n)) {
                return false;
            }
            if (count > 0) {
                if (!r.Has(1)) {
                    return false;
                }
                std::memset(At(f, x, y), r.U8(), size_t(n));
            } else {
                if (!r.Has(size_t(n))) {
                    return false;
                }
                std::memcpy(At(f, x, y), r.Take(size_t(n)), size_t(n));
            }
            x += n;
        }
    }
    return true;
}

bool Copy(Reader& r, MovieFrame& f) {
    const size_t bytes = size_t(f.width) * size_t(f.height);
    if (!r.Has(bytes)) {
        return false;
    }
    std::memcpy(f.pixels, r.Take(bytes), bytes);
    return true;
}

} // namespace

bool Movie_DecodeSubChunk(uint16_t type, std::span<const uint8_t> data, MovieFrame& frame) {
    Reader r{data};
    switch (type) {
    case MovieColor256:
        return Palette(r, frame, true);
    case MovieColor64:
        return Palette(r, frame, false);
    case MovieDeltaFlc:
        return DeltaFlc(r, frame);
    case MovieDeltaFli:
        return DeltaFli(r, frame);
    case MovieBlack:
        std::memset(frame.pixels, 0, size_t(frame.width) * size_t(frame.height));
        return true;
    case MovieByteRun:
        return ByteRun(r, frame);
    case MovieCopy:
        return Copy(r, frame);
    default:
        return true;
    }
}

bool Movie_DecodeFrame(std::span<const uint8_t> chunk, MovieFrame& frame) {
    if (chunk.size() < MOVIE_FRAME_HEADER) {
        return false;
    }
    const uint32_t size = GetU32(&chunk[0]);
    if (size < MOVIE_FRAME_HEADER || size > chunk.size() || GetU16(&chunk[4]) != MovieFrameChunk) {
        return false;
    }
    const uint16_t count = GetU16(&chunk[6]);
    size_t at = MOVIE_FRAME_HEADER;
    for (uint16_t i = 0; i < count; i++) {
        if (size - at < MOVIE_SUBCHUNK_HEADER) {
            return false;
        }
        const uint32_t bytes = GetU32(&chunk[at]);
        const uint16_t type = GetU16(&chunk[at + 4]);
        if (bytes < MOVIE_SUBCHUNK_HEADER || bytes > size - at) {
            return false;
        }
        if (!Movie_DecodeSubChunk(
                type, chunk.subspan(at + MOVIE_SUBCHUNK_HEADER, bytes - MOVIE_SUBCHUNK_HEADER), frame)) {
            return false;
        }
        at += bytes;
    }
    return true;
}
