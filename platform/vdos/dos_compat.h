// Port input and output as the DOS code calls them. A word write puts the low byte on the port
// and the high byte on port + 1; a word read takes them back the same way.
#pragma once
#include <cstdint>

namespace vdos {
uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);
} // namespace vdos

inline uint8_t inp(uint16_t port) {
    return vdos::PortIn(port);
}
inline uint8_t outp(uint16_t port, uint8_t value) {
    vdos::PortOut(port, value);
    return value;
}
inline uint16_t inpw(uint16_t port) {
    uint8_t lo = vdos::PortIn(port);
    uint8_t hi = vdos::PortIn(uint16_t(port + 1));
    return uint16_t(lo | (hi << 8));
}
inline uint16_t outpw(uint16_t port, uint16_t value) {
    vdos::PortOut(port, uint8_t(value & 0xFF));
    vdos::PortOut(uint16_t(port + 1), uint8_t(value >> 8));
    return value;
}
