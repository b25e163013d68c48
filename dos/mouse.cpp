// The DOS mouse driver's use: INT 33h reset and motion counters, and the button handler the
// mouse driver calls at interrupt time.
#include "dos/mouse.h"

#include "dos/dosservices.h"
#include "dos/keyblock.h"
#include "dos/lowmem.h"
#include "platform/vdos/dpmi.h"
#include "platform/vdos/hostinput.h"

#include <algorithm>

namespace {

constexpr uint8_t kMouseInt = 0x33;
constexpr uint16_t kButtonEvents = 0x7E; // left, right, middle press and release
constexpr uint32_t kLockedHandlerBytes = 256;

struct Mouse {
    int present = 0;
    int sensX = 0;
    int sensY = 0;
};
Mouse g_mouse;

uint16_t CallDriver(uint16_t function, int* cx = nullptr, int* dy = nullptr) {
    vdos::Regs r;
    r.eax = function;
    vdos::SoftInt(kMouseInt, r);
    if (cx) {
        *cx = int16_t(vdos::Lo16(r.ecx));
        *dy = int16_t(vdos::Lo16(r.edx));
    }
    return vdos::Lo16(r.eax);
}

void TakeSensitivities() {
    const DosServices& s = Dos_Services();
    g_mouse.sensX = std::clamp(s.MouseSensitivityX ? s.MouseSensitivityX() : 0, 0, 11);
    g_mouse.sensY = std::clamp(s.MouseSensitivityY ? s.MouseSensitivityY() : 0, 0, 11);
}

void DropMotion() {
    int cx = 0, dy = 0;
    CallDriver(0x000B, &cx, &dy);
}

// Called by the mouse driver with the events that happened: bits 1/2 left press/release,
// 3/4 right, 5/6 middle.
void MouseButtons(uint16_t bits) {
    for (int button = 0; button < 3; button++) {
        int key = DOSKEY_MOUSE_LEFT + button;
        if (bits & (1u << (1 + 2 * button))) {
            KeyBlock_Mark(key, KeyMark::ButtonPress);
        }
        if (bits & (1u << (2 + 2 * button))) {
            KeyBlock_Mark(key, KeyMark::Release);
        }
    }
}

// count x factor / 65536, rounded by adding 7FFFh; 64 bits so large counts do not overflow.
int Scale(int count, int64_t factor) {
    return int((int64_t(count) * factor + 0x7FFF) >> 16);
}

} // namespace

int MouseDos_ScaleX(int count, int sensitivity) {
    return sensitivity == 0 ? 0 : Scale(count, int64_t(sensitivity) * 21845 + 43691);
}

int MouseDos_ScaleY(int count, int sensitivity) {
    return sensitivity == 0 ? 0 : Scale(count, int64_t(sensitivity) * 9753 + 6247);
}

int SetMouseHandler() {
    if (CallDriver(0x0000) != 0xFFFF) {
        g_mouse.present = 0;
        return 0;
    }
    g_mouse.present = 1;
    Dpmi_LockRegion(reinterpret_cast<const void*>(MouseButtons), kLockedHandlerBytes);
    vdos::MouseSetEventHandler(kButtonEvents, MouseButtons);
    TakeSensitivities();
    DropMotion();
    return 1;
}

void RestoreMouseHandler() {
    CallDriver(0x0000);
    g_mouse.present = 0;
}

void MouseGetMotionDistance(int* x, int* y) {
    int cx = 0, dy = 0;
    if (g_mouse.present) {
        CallDriver(0x000B, &cx, &dy);
    }
    *x = MouseDos_ScaleX(cx, g_mouse.sensX);
    *y = MouseDos_ScaleY(dy, g_mouse.sensY);
}

void MouseResetMotionDistance() {
    if (g_mouse.present) {
        DropMotion();
    }
}

void ForceSetMouseSensitivity() {
    TakeSensitivities();
    MouseResetMotionDistance();
}

int GetMouseXSensitivity() {
    return g_mouse.sensX;
}
int GetMouseYSensitivity() {
    return g_mouse.sensY;
}
