// Greedy LZSS with hash chains over 3-byte prefixes.
#include "tools/mkdata/lzss.h"

#include <array>

namespace {

// Turns a block into flag bytes, each followed by up to eight items: a raw byte or a two-byte ring
// reference. Lzss_Encode finds earlier matches through head and prev, which chain positions of
// equal hash from newest to oldest. A position is entered after its own search, so it cannot match
// itself.
constexpr uint32_t kRing = 4096;
constexpr uint32_t kRingStart = 4078;
constexpr uint32_t kMaxMatch = 18;
constexpr uint32_t kMinMatch = 3;
// Furthest back a match may start so that its source is still in the ring.
constexpr uint32_t kMaxDistance = kRing - kMaxMatch;
constexpr uint32_t kHashSize = 1 << 13;

uint32_t Hash(const uint8_t* p) {
    return ((p[0] << 5) ^ (p[1] << 2) ^ (p[2] << 7) ^ p[2]) & (kHashSize - 1);
}

} // namespace

std::vector<uint8_t> Lzss_Encode(std::span<const uint8_t> data) {
    std::vector<uint8_t> out;
    std::vector<int32_t> prev(data.size(), -1);
    std::array<int32_t, kHashSize> head;
    head.fill(-1);
    size_t flagAt = 0;
    int flagBit = 8;
    auto insert = [&](size_t i) {
        if (i + kMinMatch <= data.size()) {
            uint32_t h = Hash(&data[i]);
            prev[i] = head[h];
            head[h] = int32_t(i);
        }
    };
    size_t i = 0;
    while (i < data.size()) {
        if (flagBit == 8) {
            flagAt = out.size();
            out.push_back(0);
            flagBit = 0;
        }
        uint32_t bestLen = 0;
        size_t bestPos = 0;
        if (i + kMinMatch <= data.size()) {
            size_t limit = std::min<size_t>(kMaxMatch, data.size() - i);
            int chain = 64;
            for (int32_t c = head[Hash(&data[i])]; c >= 0 && chain-- > 0; c = prev[size_t(c)]) {
                // The rest of the chain is older still, so nothing after this one can be in reach.
                if (i - size_t(c) > kMaxDistance) {
                    break;
                }
                uint32_t n = 0;
                // The source may run past i: of eight equal bytes, the first goes out raw and the
                // other seven match at distance 1.
                while (n < limit && data[size_t(c) + n] == data[i + n]) {
                    n++;
                }
                if (n > bestLen) {
                    bestLen = n;
                    bestPos = size_t(c);
                    if (n == limit) {
                        break;
                    }
                }
            }
        }
        if (bestLen >= kMinMatch) {
            // Block position 0 sits at ring 4078, so position 18 wraps to 0.
            uint32_t ring = (kRingStart + uint32_t(bestPos)) & (kRing - 1);
            out.push_back(uint8_t(ring & 0xFF));
            out.push_back(uint8_t(((ring >> 4) & 0xF0) | (bestLen - kMinMatch)));
            for (uint32_t k = 0; k < bestLen; k++) {
                insert(i + k);
            }
            i += bestLen;
        } else {
            // A set bit marks a raw byte, a clear one a match. The flag byte is kept by index
            // because push_back can move the buffer.
            out[flagAt] |= uint8_t(1 << flagBit);
            out.push_back(data[i]);
            insert(i);
            i++;
        }
        flagBit++;
    }
    return out;
}
