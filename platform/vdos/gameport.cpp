// The game port (201h): a write starts the one-shots; each axis bit then stays set for as many
// reads as the stick's position gives; buttons read active low in bits 4-7.
#include "platform/vdos/device.h"
#include "platform/vdos/hostinput.h"
#include "platform/vdos/vdosint.h"

#include <algorithm>

namespace vdos {
namespace {

constexpr uint16_t kPort = 0x201;
// Reads an axis bit stays set at the stick's two ends (the centre lies between).
constexpr uint32_t kFewestReads = 40;
constexpr uint32_t kMostReads = 1000;

struct GamePort {
    bool present = false;
    uint32_t xReads = 0;
    uint32_t yReads = 0;
    uint8_t buttons = 0;
    bool started = false;
    uint32_t readsSinceStart = 0;
};
GamePort g_port;

uint8_t In(uint16_t) {
    if (!g_port.present) {
        return 0xFF;
    }
    uint8_t v = uint8_t(((~g_port.buttons) & 0x0F) << 4);
    if (g_port.started) {
        if (g_port.readsSinceStart < g_port.xReads) {
            v |= 0x01;
        }
        if (g_port.readsSinceStart < g_port.yReads) {
            v |= 0x02;
        }
        if (g_port.readsSinceStart < UINT32_MAX) {
            g_port.readsSinceStart++;
        }
    }
    return v;
}

void Out(uint16_t, uint8_t) {
    g_port.started = true;
    g_port.readsSinceStart = 0;
}

const PortDevice kGamePort = {.In = In, .Out = Out};

uint32_t ReadsOfAxis(int axis) {
    int64_t a = std::clamp(axis, -32768, 32767) + 32768;
    return uint32_t(kFewestReads + a * (kMostReads - kFewestReads) / 65535);
}

} // namespace

void GamePortReset() {
    g_port = GamePort{};
    AddPorts(kPort, 1, &kGamePort);
}

void HostJoystickReads(bool present, uint32_t xReads, uint32_t yReads, uint8_t buttons) {
    g_port.present = present;
    g_port.xReads = xReads;
    g_port.yReads = yReads;
    g_port.buttons = uint8_t(buttons & 0x0F);
}

void HostJoystick(bool present, int x, int y, uint8_t buttons) {
    HostJoystickReads(present, ReadsOfAxis(x), ReadsOfAxis(y), buttons);
}

} // namespace vdos
