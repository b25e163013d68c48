// A reader of the PCX pictures the DOS builds write, for the tests: 256 colours, 8 bits, one plane,
// run-length rows and the palette appended. It trusts nothing in the file: every count is checked
// against the file and the row before use, and a run that would cross a row fails the read.
#pragma once
#include "common/bytes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

struct PcxPicture {
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    std::vector<uint8_t> rows; // bytes per line x height, the pad bytes included
    std::array<uint8_t, 768> palette{};
};

inline bool Pcx_Read(std::span<const uint8_t> file, PcxPicture& out) {
    constexpr size_t kHeader = 128, kTail = 1 + 768;
    constexpr size_t kMaxBytes = size_t(64) << 20;
    if (file.size() < kHeader + kTail) {
        return false;
    }
    const uint8_t* h = file.data();
    if (h[0] != 10 || h[1] != 5 || h[2] != 1 || h[3] != 8 || h[65] != 1) {
        return false;
    }
    const int xMin = GetU16(h + 4), yMin = GetU16(h + 6), xMax = GetU16(h + 8), yMax = GetU16(h + 10);
    if (xMax < xMin || yMax < yMin) {
        return false;
    }
    const int width = xMax - xMin + 1, height = yMax - yMin + 1, bpl = GetU16(h + 66);
    if (bpl < width || bpl % 2 != 0 || size_t(bpl) * size_t(height) > kMaxBytes) {
        return false;
    }
    const size_t end = file.size() - kTail;
    if (file[end] != 12) {
        return false;
    }
    std::vector<uint8_t> rows(size_t(bpl) * size_t(height));
    size_t pos = kHeader;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < bpl;) {
            if (pos >= end) {
                return false;
            }
            uint8_t b = file[pos++];
            int count = 1;
            if (b >= 0xC0) {
                count = b - 0xC0;
                if (pos >= end) {
                    return false;
                }
                b = file[pos++];
            }
            if (count == 0 || x + count > bpl) {
                return false;
            }
            std::fill_n(rows.begin() + ptrdiff_t(size_t(y) * size_t(bpl) + size_t(x)), count, b);
            x += count;
        }
    }
    if (pos != end) {
        return false;
    }
    out.width = width;
    out.height = height;
    out.bytesPerLine = bpl;
    out.rows = std::move(rows);
    std::copy(file.begin() + ptrdiff_t(end + 1), file.end(), out.palette.begin());
    return true;
}
