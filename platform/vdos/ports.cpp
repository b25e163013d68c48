// The I/O port space: which device answers each port. Unclaimed ports read FFh.
#include "platform/vdos/device.h"

#include "common/untraced.h"
#include "platform/vdos/dos_compat.h"
#include "platform/vdos/vdosint.h"

#include <array>
#include <vector>

namespace vdos {
namespace {

// Device number per port (0: none); devices are few, ports are many.
std::array<uint8_t, 65536> g_owner{};
std::vector<const PortDevice*> g_devices;

} // namespace

void PortsReset() {
    g_owner.fill(0);
    g_devices.assign(1, nullptr);
}

void AddPorts(uint16_t first, uint16_t count, const PortDevice* device) {
    if (!device || g_devices.size() >= 256) {
        return;
    }
    g_devices.push_back(device);
    auto number = uint8_t(g_devices.size() - 1);
    for (uint32_t p = first; p < uint32_t(first) + count && p < 65536; p++) {
        g_owner[p] = number;
    }
}

bool PortClaimed(uint16_t port) {
    return g_owner[port] != 0;
}

// Every port access passes here, and a program that polls a port (the game port's one-shots, the
// retrace bit) runs it a hundred thousand times. Its branches only pick the device that holds the
// port, whose own handler is traced where it runs: untraced by the fuzz searches.
KUV_UNTRACED uint8_t PortIn(uint16_t port) {
    WatchCall();
    uint8_t owner = g_owner[port];
    if (owner == 0 || owner >= g_devices.size() || !g_devices[owner]->In) {
        return 0xFF;
    }
    return g_devices[owner]->In(port);
}

KUV_UNTRACED void PortOut(uint16_t port, uint8_t value) {
    WatchCall();
    uint8_t owner = g_owner[port];
    if (owner == 0 || owner >= g_devices.size() || !g_devices[owner]->Out) {
        return;
    }
    g_devices[owner]->Out(port, value);
}

} // namespace vdos
