// The mouse driver: INT 33h reset and motion counters, button and motion events for the
// program's event hook, fed by the host's relative motion and buttons.
#include "platform/vdos/dpmi.h"
#include "platform/vdos/hostinput.h"
#include "platform/vdos/vdosint.h"

#include <algorithm>
#include <deque>

namespace vdos {
namespace {

constexpr size_t kEventQueue = 64;
constexpr uint16_t kMotionBit = 0x01;

struct Mouse {
    bool present = false;
    int32_t countX = 0; // mickeys since the last read, kept within 16 signed bits
    int32_t countY = 0;
    uint8_t buttons = 0;
    uint16_t mask = 0;
    MouseEventHandler handler = nullptr;
    std::deque<uint16_t> events;
};
Mouse g_mouse;

int32_t Saturate(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, -32768, 32767));
}

void Queue(uint16_t bits) {
    if (!g_mouse.handler || (bits & g_mouse.mask) == 0) {
        return;
    }
    if (bits == kMotionBit && !g_mouse.events.empty() && g_mouse.events.back() == kMotionBit) {
        return; // motion since the last event is one event
    }
    if (g_mouse.events.size() >= kEventQueue) {
        DiagMut().droppedEvents++;
        return;
    }
    g_mouse.events.push_back(bits);
}

void Reset() {
    g_mouse.countX = 0;
    g_mouse.countY = 0;
    g_mouse.mask = 0;
    g_mouse.handler = nullptr;
    g_mouse.events.clear();
}

void Int33(Regs& r) {
    if (!g_mouse.present) {
        return; // no driver: the vector leads nowhere and the registers come back unchanged
    }
    switch (Lo16(r.eax)) {
    case 0x0000:
        Reset();
        SetLo16(r.eax, 0xFFFF);
        SetLo16(r.ebx, 3);
        break;
    case 0x000B:
        SetLo16(r.ecx, uint16_t(int16_t(g_mouse.countX)));
        SetLo16(r.edx, uint16_t(int16_t(g_mouse.countY)));
        g_mouse.countX = 0;
        g_mouse.countY = 0;
        break;
    default:
        break; // functions this driver does not have leave the registers alone
    }
}

} // namespace

void MouseReset(bool present) {
    g_mouse = Mouse{};
    g_mouse.present = present;
    SetIntService(0x33, Int33);
}

bool MouseTakeEvent(MouseEventHandler* handler, uint16_t* bits) {
    if (g_mouse.events.empty() || !g_mouse.handler) {
        return false;
    }
    *handler = g_mouse.handler;
    *bits = uint16_t(g_mouse.events.front() & g_mouse.mask);
    g_mouse.events.pop_front();
    return true;
}

void MouseSetEventHandler(uint16_t mask, MouseEventHandler handler) {
    WatchCall();
    if (!g_mouse.present) {
        return;
    }
    g_mouse.mask = handler ? mask : 0;
    g_mouse.handler = handler;
    g_mouse.events.clear();
}

void HostMouseMotion(int dx, int dy) {
    if (!g_mouse.present || (dx == 0 && dy == 0)) {
        return;
    }
    g_mouse.countX = Saturate(int64_t(g_mouse.countX) + dx);
    g_mouse.countY = Saturate(int64_t(g_mouse.countY) + dy);
    Queue(kMotionBit);
}

void HostMouseButton(int button, bool down) {
    if (!g_mouse.present || button < 0 || button > 2) {
        return;
    }
    auto bit = uint8_t(1u << button);
    if (((g_mouse.buttons & bit) != 0) == down) {
        return;
    }
    g_mouse.buttons = uint8_t(down ? (g_mouse.buttons | bit) : (g_mouse.buttons & ~bit));
    Queue(uint16_t(1u << (1 + 2 * button + (down ? 0 : 1))));
}

} // namespace vdos
