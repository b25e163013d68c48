// The interval timer (ports 40h..43h): the three counters' programming and reading, and
// channel 0, whose rate generator raises IRQ 0 on the virtual clock.
#include "common/untraced.h"
#include "platform/vdos/device.h"
#include "platform/vdos/vdosint.h"
#include "platform/vdos/vdostest.h"

#include <array>

namespace vdos {
namespace {

constexpr uint64_t kInputHz = 1193182;
constexpr uint16_t kFirstPort = 0x40;
constexpr uint16_t kControlPort = 0x43;

// Access modes of a control word (bits 5-4).
enum Access : uint8_t { Latch = 0, LowOnly = 1, HighOnly = 2, LowHigh = 3 };

struct Channel {
    uint8_t access = LowHigh;
    uint8_t mode = 2;
    uint32_t divisor = 65536;
    bool counting = false;
    uint64_t startTick = 0; // input clock tick at which the count was loaded
    uint8_t lowWritten = 0;
    bool waitHigh = false; // LowHigh: the low byte came, the high byte is next
    bool readHigh = false; // LowHigh: the next read gives the high byte
    bool latched = false;
    uint16_t latch = 0;
};

struct Pit {
    std::array<Channel, 3> ch;
    uint64_t nextIrqTick = 0;
    uint64_t irqs = 0;
};

Pit g_pit;

// The clock arithmetic and the channel 0 clock work run at every poll point and follow only the
// clock: untraced by the fuzz searches.
KUV_UNTRACED uint64_t TickOfUs(uint64_t us) {
    return uint64_t((unsigned __int128)us * kInputHz / 1000000);
}
KUV_UNTRACED uint64_t UsOfTick(uint64_t tick) {
    return uint64_t(((unsigned __int128)tick * 1000000 + kInputHz - 1) / kInputHz);
}

uint16_t CurrentCount(const Channel& c) {
    if (!c.counting) {
        return uint16_t(c.divisor);
    }
    uint64_t elapsed = TickOfUs(ClockUs()) - c.startTick;
    return uint16_t(c.divisor - elapsed % c.divisor);
}

void Load(int n, uint16_t value) {
    Channel& c = g_pit.ch[size_t(n)];
    c.divisor = value == 0 ? 65536 : value;
    c.startTick = TickOfUs(ClockUs());
    c.counting = true;
    if (n == 0) {
        g_pit.nextIrqTick = c.startTick + c.divisor;
    }
}

void Control(uint8_t v) {
    int n = v >> 6;
    if (n == 3) {
        return; // read-back is not offered
    }
    Channel& c = g_pit.ch[size_t(n)];
    uint8_t access = (v >> 4) & 3;
    if (access == Latch) {
        if (!c.latched) {
            c.latch = CurrentCount(c);
            c.latched = true;
        }
        return;
    }
    c.access = access;
    c.mode = (v >> 1) & 7;
    c.counting = false; // until the new count is written
    c.waitHigh = false;
    c.readHigh = false;
    c.latched = false;
}

void WriteCount(int n, uint8_t v) {
    Channel& c = g_pit.ch[size_t(n)];
    switch (c.access) {
    case LowOnly:
        Load(n, v);
        break;
    case HighOnly:
        Load(n, uint16_t(v << 8));
        break;
    default:
        if (!c.waitHigh) {
            c.lowWritten = v;
            c.waitHigh = true;
            c.counting = false;
            return;
        }
        c.waitHigh = false;
        Load(n, uint16_t(c.lowWritten | (v << 8)));
        break;
    }
}

uint8_t ReadCount(int n) {
    Channel& c = g_pit.ch[size_t(n)];
    uint16_t value = c.latched ? c.latch : CurrentCount(c);
    uint8_t out = 0;
    if (c.access == LowOnly) {
        out = uint8_t(value);
        c.latched = false;
    } else if (c.access == HighOnly) {
        out = uint8_t(value >> 8);
        c.latched = false;
    } else {
        out = c.readHigh ? uint8_t(value >> 8) : uint8_t(value);
        if (c.readHigh) {
            c.latched = false;
        }
        c.readHigh = !c.readHigh;
    }
    return out;
}

uint8_t In(uint16_t port) {
    if (port == kControlPort) {
        return 0xFF;
    }
    return ReadCount(port - kFirstPort);
}

void Out(uint16_t port, uint8_t v) {
    if (port == kControlPort) {
        Control(v);
        return;
    }
    WriteCount(port - kFirstPort, v);
}

KUV_UNTRACED uint64_t Due() {
    const Channel& c = g_pit.ch[0];
    return c.counting ? UsOfTick(g_pit.nextIrqTick) : UINT64_MAX;
}

KUV_UNTRACED void Run(uint64_t) {
    RaiseIrq(0);
    g_pit.irqs++;
    g_pit.nextIrqTick += g_pit.ch[0].divisor;
}

const PortDevice kPitPorts = {.In = In, .Out = Out};
const ClockClient kPitClock = {.Due = Due, .Run = Run};

} // namespace

void PitReset() {
    g_pit = Pit{};
    // The BIOS's programming: channel 0 as a rate generator with divisor 65536 from the start.
    g_pit.ch[0].counting = true;
    g_pit.ch[0].startTick = TickOfUs(ClockUs());
    g_pit.nextIrqTick = g_pit.ch[0].startTick + 65536;
    AddPorts(kFirstPort, 4, &kPitPorts);
    AddClockClient(&kPitClock);
}

uint32_t test::PitDivisor() {
    return g_pit.ch[0].divisor;
}
uint64_t test::PitIrqCount() {
    return g_pit.irqs;
}

} // namespace vdos
