/*
 * Packs pixels with zlib behind an eight-byte header and unpacks them only when that header
 * matches the size the caller expects.
 */
#include "tests/e2e/goldenframe.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

bool Golden_Write(const fs::path& path, int width, int height, const std::vector<uint8_t>& rgb) {
    // The worst-case size going in; compress2 replaces it with the length used.
    uLongf packed = compressBound(uLong(rgb.size()));
    std::vector<uint8_t> out(8 + packed);
    std::memcpy(out.data(), "KGLD", 4);
    // Low byte first: a width of 640 (0x280) becomes 0x80, 0x02.
    out[4] = uint8_t(width), out[5] = uint8_t(width >> 8), out[6] = uint8_t(height),
    out[7] = uint8_t(height >> 8);
    if (compress2(out.data() + 8, &packed, rgb.data(), uLong(rgb.size()), 9) != Z_OK) {
        return false;
    }
    out.resize(8 + packed);
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return bool(f);
}

bool Golden_Read(const fs::path& path, int width, int height, std::vector<uint8_t>& rgb) {
    std::ifstream f(path, std::ios::binary);
    const std::vector<uint8_t> in((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // A missing file reads as empty, so the length test must come before the header bytes are
    // read.
    if (in.size() < 8 || std::memcmp(in.data(), "KGLD", 4) != 0 || (in[4] | in[5] << 8) != width ||
        (in[6] | in[7] << 8) != height) {
        return false;
    }
    rgb.assign(size_t(width) * size_t(height) * 3, 0);
    // Room going in, length coming out: longer data makes uncompress fail, shorter data fails the
    // comparison.
    uLongf size = uLongf(rgb.size());
    return uncompress(rgb.data(), &size, in.data() + 8, uLong(in.size() - 8)) == Z_OK && size == rgb.size();
}
