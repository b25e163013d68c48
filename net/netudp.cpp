// What both builds' UDP drivers share: the address of a peer, the datagram header and the address
// texts.
#include "net/net.h"

#include "common/bytes.h"

#include <cstdio>

namespace {

// Reads a decimal number of at most `max`; false when there are no digits or it is too big.
bool Decimal(const char*& p, uint32_t max, uint32_t* out) {
    uint32_t v = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + uint32_t(*p - '0');
        if (v > max) {
            return false;
        }
        p++;
        digits++;
    }
    *out = v;
    return digits > 0;
}

} // namespace

NetAddress NetUDP_Address(uint32_t ip, uint16_t port) {
    NetAddress a;
    PutU32(a.b.data(), ip);
    PutU16(a.b.data() + 4, port);
    return a;
}

void NetUDP_WriteHeader(uint8_t* dg, uint8_t kind, uint32_t finger, uint16_t seq, int32_t time) {
    dg[0] = kind;
    PutU32(dg + 1, finger);
    PutU16(dg + 5, seq);
    PutI32(dg + 7, time);
}

void NetUDP_ReadHeader(const uint8_t* dg, uint8_t* kind, uint32_t* finger, uint16_t* seq, int32_t* time) {
    *kind = dg[0];
    *finger = GetU32(dg + 1);
    *seq = GetU16(dg + 5);
    *time = GetI32(dg + 7);
}

void NetUDP_ToStrAddress(const NetAddress* a, char* text) {
    const uint32_t ip = GetU32(a->b.data());
    std::snprintf(text, 64, " %u.%u.%u.%u:%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF,
                  unsigned(GetU16(a->b.data() + 4)));
}

// " a.b.c.d" or " a.b.c.d:port": dotted address, the server port when none is given.
int NetUDP_FromStrAddress(NetAddress* a, const char* text) {
    if (!text || text[0] != ' ') {
        return 0;
    }
    const char* p = text + 1;
    uint32_t ip = 0;
    for (int i = 0; i < 4; i++) {
        uint32_t part = 0;
        if (!Decimal(p, 255, &part)) {
            return 0;
        }
        ip = ip << 8 | part;
        if (i < 3 && *p++ != '.') {
            return 0;
        }
    }
    uint32_t port = NC().init.udpServerPort;
    if (*p == ':') {
        p++;
        if (!Decimal(p, 65535, &port)) {
            return 0;
        }
    }
    if (*p != 0) {
        return 0;
    }
    *a = NetUDP_Address(ip, uint16_t(port));
    return 1;
}
