// The interrupt controller (master only, ports 20h and 21h): requests, mask, in-service state,
// fixed priorities (IRQ 0 highest) and the end-of-interrupt commands.
#include "common/untraced.h"
#include "platform/vdos/device.h"
#include "platform/vdos/vdosint.h"
#include "platform/vdos/vdostest.h"

#include <array>

namespace vdos {
namespace {

constexpr uint16_t kCommandPort = 0x20;
constexpr uint16_t kDataPort = 0x21;
// What the BIOS leaves enabled: the timer, the keyboard and the cascade.
constexpr uint8_t kBootMask = 0xF8;

struct Pic {
    uint8_t mask = kBootMask;
    uint8_t requested = 0;
    uint8_t inService = 0;
    bool readInService = false;
    // An initialisation sequence in progress: the initialisation words still expected.
    int wordsLeft = 0;
    bool needWord4 = false;
    bool single = false;
    std::array<void (*)(), 8> eoiListeners{};
};

Pic g_pic;

KUV_UNTRACED void EndInterrupt(int irq) {
    g_pic.inService = uint8_t(g_pic.inService & ~(1u << irq));
    if (g_pic.eoiListeners[size_t(irq)]) {
        g_pic.eoiListeners[size_t(irq)]();
    }
}

void Command(uint8_t v) {
    if (v & 0x10) { // initialisation word 1: the sequence restarts
        g_pic.single = (v & 0x02) != 0;
        g_pic.needWord4 = (v & 0x01) != 0;
        g_pic.wordsLeft = 1 + (g_pic.single ? 0 : 1) + (g_pic.needWord4 ? 1 : 0);
        g_pic.mask = 0;
        g_pic.inService = 0;
        g_pic.readInService = false;
        return;
    }
    if ((v & 0x18) == 0x08) { // operation word 3: which register a read of 20h gives
        if (v & 0x02) {
            g_pic.readInService = (v & 0x01) != 0;
        }
        return;
    }
    int command = v >> 5;
    if (command == 1) { // non-specific: the highest priority in service
        for (int irq = 0; irq < 8; irq++) {
            if (g_pic.inService & (1u << irq)) {
                EndInterrupt(irq);
                return;
            }
        }
        return;
    }
    if (command == 3) { // specific
        int irq = v & 7;
        if (g_pic.inService & (1u << irq)) {
            EndInterrupt(irq);
        }
    }
}

uint8_t In(uint16_t port) {
    if (port == kDataPort) {
        return g_pic.mask;
    }
    return g_pic.readInService ? g_pic.inService : g_pic.requested;
}

void Out(uint16_t port, uint8_t v) {
    if (port == kCommandPort) {
        Command(v);
        return;
    }
    if (g_pic.wordsLeft > 0) {
        g_pic.wordsLeft--; // the vector base stays at 8: the machine's IRQs are INT 8..0Fh
        return;
    }
    g_pic.mask = v;
}

const PortDevice kPicPorts = {.In = In, .Out = Out};

} // namespace

void PicReset() {
    g_pic = Pic{};
    AddPorts(kCommandPort, 2, &kPicPorts);
}

// Delivery asks the controller at every poll point; its answers follow the request and mask
// bits that devices and the clock set, never a program's data: untraced by the fuzz searches, as is
// the end of an interrupt that every timer tick makes.
KUV_UNTRACED int PicNextIrq() {
    uint8_t candidates = uint8_t(g_pic.requested & ~g_pic.mask);
    for (int irq = 0; irq < 8; irq++) {
        if (g_pic.inService & (1u << irq)) {
            return -1; // everything from here down waits for its end-of-interrupt
        }
        if (candidates & (1u << irq)) {
            return irq;
        }
    }
    return -1;
}

KUV_UNTRACED void PicAcknowledge(int irq) {
    g_pic.requested = uint8_t(g_pic.requested & ~(1u << irq));
    g_pic.inService = uint8_t(g_pic.inService | (1u << irq));
}

KUV_UNTRACED bool PicInService(int irq) {
    return (g_pic.inService & (1u << irq)) != 0;
}

KUV_UNTRACED void RaiseIrq(int irq) {
    if (irq >= 0 && irq < 8) {
        g_pic.requested = uint8_t(g_pic.requested | (1u << irq));
    }
}

void SetEoiListener(int irq, void (*listener)()) {
    if (irq >= 0 && irq < 8) {
        g_pic.eoiListeners[size_t(irq)] = listener;
    }
}

test::PicState test::Pic() {
    return PicState{.mask = g_pic.mask, .requested = g_pic.requested, .inService = g_pic.inService};
}

} // namespace vdos
