/*
 * Builds a whole PNG in memory from an RGB buffer, then saves it in one call. The rows, each led
 * by a filter byte, are deflated by zlib as one stream and framed as chunks behind the signature.
 * The disk is touched only after the size check and the compression have succeeded.
 */
#include "tools/pngfile/pngfile.h"

#include "platform/sys/sysfile.h"

#include <zlib.h>

#include <cstddef>
#include <cstdio>
#include <memory>

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(uint8_t(v >> shift));
    }
}

// The checksum covers the type and the data but not the length, so start is taken after the length
// is written.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    Put32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

} // namespace

int Png_WriteRgb(const std::string& path, const std::vector<uint8_t>& rgb, int w, int h) {
    // The signs are tested first, since a negative size would turn huge as size_t.
    if (w <= 0 || h <= 0 || rgb.size() != size_t(w) * size_t(h) * 3) {
        return 0;
    }
    std::vector<uint8_t> raw;
    raw.reserve(size_t(h) * (1 + 3 * size_t(w)));
    for (int r = 0; r < h; r++) {
        raw.push_back(0); // no filter
        raw.insert(raw.end(), rgb.begin() + ptrdiff_t(r) * 3 * w, rgb.begin() + ptrdiff_t(r + 1) * 3 * w);
    }
    // Room for the worst case; compress2 then sets packedSize to the real length, and the buffer
    // is trimmed to it.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
        return 0;
    }
    packed.resize(packedSize);
    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Put32(header, uint32_t(w));
    Put32(header, uint32_t(h));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, no filter, no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    // saved as the game saves its files: whole or not at all, never through a link at the name
    return Sys_SaveWhole(path.c_str(), png.data(), png.size()) == 0 ? 1 : 0;
}
