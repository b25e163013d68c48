// Little-endian reads and writes of file and wire records: never cast a packed struct.
#pragma once
#include <cstdint>
#include <cstring>
#include <span>

inline uint16_t GetU16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t GetU32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int16_t GetI16(const uint8_t* p) {
    return int16_t(GetU16(p));
}
inline int32_t GetI32(const uint8_t* p) {
    return int32_t(GetU32(p));
}

inline void PutU16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void PutI16(uint8_t* p, int16_t v) {
    PutU16(p, uint16_t(v));
}
inline void PutI32(uint8_t* p, int32_t v) {
    PutU32(p, uint32_t(v));
}

// A bounded reader over a received or loaded record: every get checks that the
// bytes are there; a short record sets `bad` and yields zeros instead of reading past it.
struct ByteReader {
    std::span<const uint8_t> data;
    size_t pos = 0;
    bool bad = false;

    bool Has(size_t n) const { return !bad && n <= data.size() - pos; }
    const uint8_t* Take(size_t n) {
        if (!Has(n)) {
            bad = true;
            return nullptr;
        }
        const uint8_t* p = data.data() + pos;
        pos += n;
        return p;
    }
    uint8_t U8() {
        const uint8_t* p = Take(1);
        return p ? p[0] : 0;
    }
    uint16_t U16() {
        const uint8_t* p = Take(2);
        return p ? GetU16(p) : 0;
    }
    uint32_t U32() {
        const uint8_t* p = Take(4);
        return p ? GetU32(p) : 0;
    }
    int16_t I16() { return int16_t(U16()); }
    int32_t I32() { return int32_t(U32()); }
    bool Bytes(void* out, size_t n) {
        const uint8_t* p = Take(n);
        if (p) {
            std::memcpy(out, p, n);
        }
        return p != nullptr;
    }
};
