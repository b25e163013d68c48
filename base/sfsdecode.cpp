// LZSS and deflate-framed block decoders of the resource archive.
#include "base/sfsdecode.h"

#include "common/bytes.h"

#include <array>
#include <cstring>
#include <zlib.h>

namespace {

constexpr uint32_t kRing = 4096;
constexpr uint32_t kRingStart = kRing - 18; // 4078
constexpr uint32_t kOut = 32768;

// Kept across calls on purpose: only bytes 0 .. 4077 are cleared for each block, so a
// block that reaches into 4078 .. 4095 before writing them sees the previous block's bytes.
std::array<uint8_t, kRing> g_ring{};

// One raw inflater, reset for each block instead of set up anew.
z_stream g_zip{};
bool g_zipReady = false;

} // namespace

int32_t SFSLZSS_Decode(const uint8_t* src, uint32_t length, uint8_t* dst) {
    std::memset(g_ring.data(), 0, kRingStart);
    uint32_t r = kRingStart;
    uint32_t in = 0, out = 0;
    uint32_t flags = 0; // bit 8 marks how many of the 8 flags are left
    while (out < kOut) {
        flags >>= 1;
        if ((flags & 0x100) == 0) {
            if (in >= length) {
                break;
            }
            flags = src[in++] | 0xFF00u;
        }
        if (flags & 1) {
            if (in >= length) {
                break;
            }
            uint8_t c = src[in++];
            dst[out++] = c;
            g_ring[r] = c;
            r = (r + 1) & (kRing - 1);
            continue;
        }
        if (in + 2 > length) {
            break;
        }
        uint32_t b0 = src[in], b1 = src[in + 1];
        in += 2;
        uint32_t p = b0 | ((b1 & 0xF0) << 4);
        uint32_t n = (b1 & 0x0F) + 3;
        for (uint32_t k = 0; k < n && out < kOut; k++) {
            uint8_t c = g_ring[(p + k) & (kRing - 1)];
            dst[out++] = c;
            g_ring[r] = c;
            r = (r + 1) & (kRing - 1);
        }
    }
    return int32_t(out);
}

int32_t SFSZip_Decode(const uint8_t* src, uint32_t length, uint8_t* dst) {
    if (length < 2) {
        return -2;
    }
    uint16_t method = GetU16(src);
    if (method == 0) {
        uint32_t n = length - 2;
        if (n > kOut) {
            return -2;
        }
        std::memcpy(dst, src + 2, n);
        return int32_t(n);
    }
    if (method != 8) {
        return -2;
    }
    if (!g_zipReady) {
        g_zip = z_stream{};
        if (inflateInit2(&g_zip, -15) != Z_OK) {
            return -1;
        }
        g_zipReady = true;
    } else if (inflateReset(&g_zip) != Z_OK) {
        return -2;
    }
    g_zip.next_in = const_cast<Bytef*>(src + 2);
    g_zip.avail_in = length - 2;
    g_zip.next_out = dst;
    g_zip.avail_out = kOut;
    int rc = inflate(&g_zip, Z_FINISH);
    if (rc == Z_MEM_ERROR) {
        return -1;
    }
    // Z_STREAM_END: the final block was decoded within the 32768 bytes. Anything else is a
    // damaged stream, one cut short, or one that would produce more than a block holds.
    if (rc != Z_STREAM_END) {
        return -2;
    }
    return int32_t(kOut - g_zip.avail_out);
}
