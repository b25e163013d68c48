// The DOS joystick: timing the game port's one-shots by counting reads, thresholds around the
// centre found at start, and the joystick keys of the key block.
#include "dos/joystick.h"

#include "dos/keyblock.h"
#include "platform/vdos/dos_compat.h"
#include "platform/vdos/vdos.h"

namespace {

constexpr uint16_t kGamePort = 0x201;
constexpr int kMostPolls = 140000;

JoystickDos g_joy;

int ButtonsOf(uint8_t port) {
    return (~port >> 4) & 0x0F;
}

// One reading: the reads each axis bit stayed set, and the buttons. False when the one-shots
// did not both end within the poll limit.
bool ReadStick() {
    int buttons = ButtonsOf(inp(kGamePort));
    int x = 0, y = 0;
    bool ended = false;
    vdos::Cli();
    outp(kGamePort, 0xFF);
    for (int n = 0; n < kMostPolls; n++) {
        uint8_t v = inp(kGamePort);
        if ((v & 3) == 0) {
            buttons |= ButtonsOf(v);
            ended = true;
            break;
        }
        x += v & 1;
        y += (v >> 1) & 1;
    }
    vdos::Sti();
    if (!ended) {
        return false;
    }
    g_joy.x = x;
    g_joy.y = y;
    g_joy.buttons = buttons;
    return true;
}

void Centre() {
    g_joy.centreX = g_joy.x;
    g_joy.centreY = g_joy.y;
    g_joy.left = g_joy.x - g_joy.x / 4;
    g_joy.right = g_joy.x + g_joy.x / 3;
    g_joy.up = g_joy.y - g_joy.y / 4;
    g_joy.down = g_joy.y + g_joy.y / 3;
}

int Start() {
    g_joy.state = 1;
    Joystick_ResetKeys();
    if (!ReadStick()) {
        g_joy.state = 2;
        return 0;
    }
    Centre();
    return 1;
}

int Frame() {
    if (g_joy.state != 1) {
        return 0;
    }
    if (!ReadStick()) {
        g_joy.state = 2;
        return 0;
    }
    const int directions[4] = {g_joy.x<g_joy.left, g_joy.x> g_joy.right,
                               g_joy.y<g_joy.up, g_joy.y> g_joy.down};
    Joystick_SetKeys(DOSKEY_JOY_LEFT, directions);
    int buttons[4];
    for (int b = 0; b < 4; b++) {
        buttons[b] = (g_joy.buttons >> b) & 1;
    }
    Joystick_SetKeys(DOSKEY_JOY_BUTTON1, buttons);
    return 1;
}

} // namespace

int Joystick_Controller(int mode) {
    if (mode == 1) {
        return Start();
    }
    if (mode == -1) {
        Joystick_ResetKeys();
        if (g_joy.state == 1) {
            g_joy.state = 0;
        }
        return 1;
    }
    return Frame();
}

void Joystick_Calibrate() {
    if (g_joy.state != 1) {
        return;
    }
    if (!ReadStick()) {
        g_joy.state = 2;
        return;
    }
    Centre();
}

const JoystickDos& JoystickDos_Info() {
    return g_joy;
}
