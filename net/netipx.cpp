// What both builds' IPX drivers share: the datagram header and the parsing of address texts.
#include "net/net.h"

#include "common/bytes.h"

#include <cstring>

namespace {

constexpr uint16_t kIpxFamily = 6;

} // namespace

void NetIPX_WriteHeader(uint8_t* dg, uint8_t kind, uint32_t finger, uint16_t seq, int32_t time) {
    PutU32(dg, finger);
    dg[4] = kind;
    dg[5] = 0;
    PutU16(dg + 6, seq);
    PutI32(dg + 8, time);
}

void NetIPX_ReadHeader(const uint8_t* dg, uint8_t* kind, uint32_t* finger, uint16_t* seq, int32_t* time) {
    *finger = GetU32(dg);
    *kind = dg[4];
    *seq = GetU16(dg + 6);
    *time = GetI32(dg + 8);
}

int CharHex(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

namespace {
// Fills `count` nibbles of out (most significant first) from the digits of [begin, end), the
// last digit into the lowest nibble. False on a character that is not a digit.
bool HexBackwards(const char* begin, const char* end, uint8_t* out, int count) {
    if (end - begin > count) {
        begin = end - count; // only the last `count` digits are read
    }
    int nibble = count - 1;
    for (const char* p = end; p > begin; p--, nibble--) {
        const int v = CharHex(p[-1]);
        if (v < 0) {
            return false;
        }
        uint8_t& byte = out[nibble / 2];
        byte = uint8_t(nibble % 2 ? (byte & 0xF0) | v : (byte & 0x0F) | (v << 4));
    }
    return true;
}
} // namespace

int IpxAdrFromString(const char* text, uint16_t defaultSocket, NetAddress* a) {
    if (!text || text[0] == 0) {
        return 0;
    }
    *a = NetAddress{};
    PutU16(a->b.data(), kIpxFamily);
    const char* colon = std::strchr(text, ':');
    const char* hash = std::strchr(text, '#');
    const char* nodeBegin = colon ? colon + 1 : text;
    const char* nodeEnd = hash ? hash : text + std::strlen(text);
    if (colon && !HexBackwards(text, colon, a->b.data() + 2, 8)) {
        return 0;
    }
    if (nodeEnd < nodeBegin || !HexBackwards(nodeBegin, nodeEnd, a->b.data() + 6, 12)) {
        return 0;
    }
    uint16_t socket = defaultSocket;
    if (hash) {
        uint8_t s[2] = {};
        if (!HexBackwards(hash + 1, hash + std::strlen(hash), s, 4)) {
            return 0;
        }
        socket = uint16_t(s[0] << 8 | s[1]);
    }
    a->b[12] = uint8_t(socket >> 8);
    a->b[13] = uint8_t(socket);
    return 1;
}
