// Input devices: keyboard marks from window messages, the Pause sequence, mouse motion
// and buttons, the joystick controller and the text keys of the menus.
#include "shell/shared/inputdev.h"

#include "shell/core/config.h"
#include "shell/shared/controllers.h"
#include "shell/win/winmain.h"

#include "platform/win32/dinput.h"
#include "platform/win32/mmjoy.h"
#include "platform/win32/trace.h"
#include "platform/win32/winuser.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {
// lParam of a key message: bit 24 marks a grey key, sent with the E0 prefix.
constexpr uint32_t kExtendedKeyBit = 1u << 24;
// Print Screen's scan byte, which the keypad's * sends without the prefix.
constexpr int kPrintScreenScan = 0x37;

// The one record of key marks, key bindings and the Pause state. Key_MarkDown and Key_MarkUp
// change it without locking, so their callers in this file hold g_inputLock first.
ControlStructure g_live{};
bool g_keyboardReady = false;
// Recursive because locked functions call each other: MouseGetMotionDistance holds it while
// ReadMouseDevice may call RestoreMouseHandler, which locks again. A plain mutex would deadlock
// there.
std::recursive_mutex g_inputLock;

// Raw motion gathered since the last MouseGetMotionDistance, from the device or from window
// messages. Scaling happens only when it is taken out.
int g_motionX = 0, g_motionY = 0;
IDirectInputA* g_input = nullptr;
IDirectInputDeviceA* g_mouse = nullptr;
int g_sensX = 5, g_sensY = 5;

// What is known of the stick: the device found, its last reading and the thresholds set by
// Joystick_Calibrate. Assigning a fresh value makes the next read search for a device again.
struct JoystickState {
    bool firstRead = true;
    bool present = false;
    UINT device = 0;
    int x = 0, y = 0;
    int buttons = 0;
    int left = 0, right = 0, forward = 0, back = 0;
    int state = 0; // 0 off, 1 on, 2 absent for the rest of the run
};
JoystickState g_joy;

void MarkKey(int key, bool down) {
    down ? Key_MarkDown(key) : Key_MarkUp(key);
}

// (total × factor + 0x7FFF) >> 16 with a 64-bit product, as an arithmetic shift.
int Scale(int total, int factor) {
    return int((int64_t(total) * factor + 0x7FFF) >> 16);
}

// A step that would leave 0..11 is refused whole, not clipped: from 10 a step of 3 leaves 10.
int StepSensitivity(int& value, int step) {
    if (value + step >= 0 && value + step <= 11) {
        value += step;
    }
    return value;
}
} // namespace

ControlStructure& LiveControls() {
    return g_live;
}

// Sets both bits of the key's mark, value 3. Bit 0 says the key is held; bit 1 survives
// Key_MarkUp, so a press that has already ended still shows.
void Key_MarkDown(int key) {
    if (key < 0 || key >= NUM_KEYS) {
        return;
    }
    ControlStructure& c = g_live;
    if (!(MarkGet(c.keyState[size_t(key)]) & 1)) {
        Win32_Trace("key %d down", key);
    }
    MarkPut(c.keyState[size_t(key)], 3);
    uint8_t action = c.keyAction[size_t(key)];
    uint8_t slot = c.keySlot[size_t(key)];
    // An action holds two bits for each of four slots, so several keys can drive it independently.
    // Slot 2 gives 3 << 4 = 0x30. An action or slot out of range means the key has no action to
    // mark.
    if (action < NUM_ACTIONS && slot < 4) {
        MarkSet(c.actionState[action], uint8_t(3u << (2 * slot)));
    }
}

void Key_MarkUp(int key) {
    if (key < 0 || key >= NUM_KEYS) {
        return;
    }
    ControlStructure& c = g_live;
    if (MarkGet(c.keyState[size_t(key)]) & 1) {
        Win32_Trace("key %d up", key);
    }
    MarkClear(c.keyState[size_t(key)], 1);
    uint8_t action = c.keyAction[size_t(key)];
    uint8_t slot = c.keySlot[size_t(key)];
    if (action < NUM_ACTIONS && slot < 4) {
        // Only the held bit of this key's slot goes, 0x10 for slot 2; the pressed bit and the
        // other slots stay.
        MarkClear(c.actionState[action], uint8_t(1u << (2 * slot)));
    }
}

// Empty because the mutex is ready once constructed.
void ControlWin_InitLock() {}
void ControlWin_Lock() {
    g_inputLock.lock();
}
void ControlWin_UnLock() {
    g_inputLock.unlock();
}

int SetKeyboardHandler() {
    std::lock_guard<std::recursive_mutex> hold(g_inputLock);
    // Clears marks, bindings and an open Pause sequence alike, so key bindings made before this
    // call do not survive it.
    std::memset(&g_live, 0, sizeof g_live);
    ControlReadMarks(); // nothing of the new record has been read
    g_keyboardReady = true;
    return 1;
}

void RestoreKeyboardHandler() {}

void KeybWin_Msg(LPARAM lParam, bool down) {
    std::lock_guard<std::recursive_mutex> hold(g_inputLock);
    // Bits 16 to 23 of lParam hold the scan byte. Its top bit is dropped further down, and the
    // direction comes from the down argument instead.
    int b = int((uint32_t(lParam) >> 16) & 0xFF);
    // Inside a Pause sequence 0xC5 is swallowed and the sequence stays open. The next other byte
    // closes it and marks Pause, so none of these bytes reaches an ordinary key.
    if (g_live.pauseSequence) {
        if (b == 0xC5) {
            return;
        }
        g_live.pauseSequence = 0;
        MarkKey(KEY_PAUSE, down);
        return;
    }
    if (b == 0xE1) {
        g_live.pauseSequence = 1;
        MarkKey(KEY_PAUSE, down);
        return;
    }
    // Must come before the general case, which would mark the keypad's * for the same byte 0x37.
    if ((uint32_t(lParam) & kExtendedKeyBit) != 0 && (b & 0x7F) == kPrintScreenScan) {
        MarkKey(KEY_PRINT_SCREEN, down);
        return;
    }
    if (b == 0x2A || b == 0xAA) {
        // 0x2A + 12 = 0x36 and 0xAA + 12 = 0xB6, which the mask below also turns into 0x36.
        b += 12; // left Shift acts as the right one
    }
    MarkKey(b & 0x7F, down);
}

// Returns 1 with both interfaces held, or 0 with both released and null. In the second case
// MouseWin_Msg supplies the mouse from window messages.
int SetMouseHandler() {
    std::lock_guard<std::recursive_mutex> hold(g_inputLock);
    if (DirectInputCreateA(nullptr, 0x0300, &g_input, nullptr) != DI_OK || !g_input) {
        g_input = nullptr;
        return 0;
    }
    if (g_input->CreateDevice(GUID_SysMouse, &g_mouse, nullptr) != DI_OK) {
        g_input->Release();
        g_input = nullptr;
        g_mouse = nullptr;
        return 0;
    }
    if (g_mouse->SetDataFormat(&c_dfDIMouse) != DI_OK ||
        g_mouse->SetCooperativeLevel(MainWnd, DISCL_EXCLUSIVE | DISCL_FOREGROUND) != DI_OK) {
        RestoreMouseHandler();
        return 0;
    }
    // The device is not acquired yet at this point; the window is told by a posted message.
    PostMessageA(MainWnd, WM_KUV_SYNCMOUSE, 0, 0);
    return 1;
}

void RestoreMouseHandler() {
    std::lock_guard<std::recursive_mutex> hold(g_inputLock);
    // The device is given up before the interface that created it. Both pointers become null, so
    // calling this twice, or after a half-finished setup, does no harm.
    if (g_mouse) {
        g_mouse->Unacquire();
        g_mouse->Release();
        g_mouse = nullptr;
    }
    if (g_input) {
        g_input->Release();
        g_input = nullptr;
    }
}

void MouseWin_SyncAcquire() {
    std::lock_guard<std::recursive_mutex> hold(g_inputLock);
    if (!g_mouse) {
        return;
    }
    // The device was set up as exclusive and foreground, so it is held only while the window is
    // active.
    if (WindowActive.load()) {
        g_mouse->Acquire();
    } else {
        g_mouse->Unacquire();
    }
}

void MouseWin_Msg(UINT message) {
    // the game thread sets the keyboard up and takes the mouse device away under the lock
    std::lock_guard<std::recursive_mutex> hold(g_inputLock);
    // While a device exists it already reports motion and buttons, and counting the messages too
    // would double them.
    if (!g_keyboardReady || g_mouse) {
        return;
    }
    switch (message) {
    case WM_LBUTTONDOWN:
        Key_MarkDown(KEY_MOUSE1);
        return;
    case WM_LBUTTONUP:
        Key_MarkUp(KEY_MOUSE1);
        return;
    case WM_RBUTTONDOWN:
        Key_MarkDown(KEY_MOUSE1 + 1);
        return;
    case WM_RBUTTONUP:
        Key_MarkUp(KEY_MOUSE1 + 1);
        return;
    case WM_MBUTTONDOWN:
        Key_MarkDown(KEY_MOUSE1 + 2);
        return;
    case WM_MBUTTONUP:
        Key_MarkUp(KEY_MOUSE1 + 2);
        return;
    case WM_MOUSEMOVE:
        break;
    default:
        return;
    }
    POINT p;
    if (!GetCursorPos(&p)) {
        return;
    }
    int cx = WindowWidth / 2, cy = WindowHeight / 2;
    // The cursor's offset from the centre is the motion: with a centre of 320, a cursor at 325
    // adds 5. Putting it back keeps it from stopping at a screen edge, and the move message this
    // causes finds no offset and adds nothing.
    if (p.x != cx || p.y != cy) {
        g_motionX += p.x - cx;
        g_motionY += p.y - cy;
        SetCursorPos(cx, cy);
    }
}

int Mouse_ScaleX(int total, int sensitivity, bool byDevice) {
    if (sensitivity == 0) {
        return 0;
    }
    // Sensitivity 1 is a factor of 65536, or 1.0, and each further step adds about a third. At 5
    // the factor is 152916, so 10 counts give 23. Device counts are doubled first.
    return Scale(byDevice ? total * 2 : total, (sensitivity - 1) * 21845 + 65536);
}

int Mouse_ScaleY(int total, int sensitivity, bool byDevice) {
    if (sensitivity == 0) {
        return 0;
    }
    // At sensitivity 5 the factor is 4 * 9753 + 16000 = 55012, so 10 counts give 8 from messages
    // and 34 from the device, whose counts are taken four times.
    return Scale(byDevice ? total * 4 : total, (sensitivity - 1) * 9753 + 16000);
}

// Reads the device into the motion totals and the button keys (under the input lock).
static void ReadMouseDevice() {
    DIMOUSESTATE state;
    HRESULT r = g_mouse->GetDeviceState(sizeof state, &state);
    // Lost input is acquired again and read anew. If that fails, r still holds the error and the
    // checks below leave without touching the totals.
    while (r == DIERR_INPUTLOST) {
        if (g_mouse->Acquire() != DI_OK) {
            break;
        }
        r = g_mouse->GetDeviceState(sizeof state, &state);
    }
    // This failure gives the device up for good; from then on g_mouse is null and window messages
    // take over.
    if (r == HRESULT(0x80070007u)) {
        RestoreMouseHandler();
        return;
    }
    if (r != DI_OK) {
        return;
    }
    // The device reports movement since its last reading, so the values are added up.
    g_motionX += state.lX;
    g_motionY += state.lY;
    for (int b = 0; b < 3; b++) {
        MarkKey(KEY_MOUSE1 + b, (state.rgbButtons[b] & 0x80) != 0);
    }
}

void MouseGetMotionDistance(int* x, int* y) {
    std::lock_guard<std::recursive_mutex> hold(g_inputLock);
    bool byDevice = false;
    if (g_keyboardReady && g_mouse) {
        ReadMouseDevice();
        // Asked again after the read, which may have released the device.
        byDevice = g_mouse != nullptr;
    }
    *x = Mouse_ScaleX(g_motionX, g_sensX, byDevice);
    *y = Mouse_ScaleY(g_motionY, g_sensY, byDevice);
    // The totals are emptied even when sensitivity 0 made the result zero, so ignored motion does
    // not surface later.
    g_motionX = g_motionY = 0;
}

void MouseResetMotionDistance() {
    int x, y;
    // Goes through a full read so that motion still waiting in the device is thrown away too.
    MouseGetMotionDistance(&x, &y);
}

int GetMouseXSensitivity() {
    return g_sensX;
}
int GetMouseYSensitivity() {
    return g_sensY;
}

int ChangeMouseXSensitivity(int step) {
    // The setting is written back even when the step was refused; it then receives the unchanged
    // value.
    UserCfg.MouseSensitivityX = StepSensitivity(g_sensX, step);
    return g_sensX;
}

int ChangeMouseYSensitivity(int step) {
    UserCfg.MouseSensitivityY = StepSensitivity(g_sensY, step);
    return g_sensY;
}

void ForceSetMouseSensitivity() {
    g_sensX = GetNumWithCheckRanges(UserCfg.MouseSensitivityX, 0, 11);
    g_sensY = GetNumWithCheckRanges(UserCfg.MouseSensitivityY, 0, 11);
    // Drops motion gathered under the old sensitivity.
    MouseResetMotionDistance();
}

int JoystickRead_Low() {
    // Devices 0 and 1 are tried once and the first that answers is kept. After a failed search or
    // a failed read, later calls return 0 until Joystick_Reset.
    if (g_joy.firstRead) {
        g_joy.firstRead = false;
        JOYCAPSA caps;
        if (joyGetNumDevs() > 0) {
            for (UINT d = 0; d < 2 && !g_joy.present; d++) {
                if (joyGetDevCapsA(d, &caps, sizeof caps) == JOYERR_NOERROR) {
                    g_joy.device = d;
                    g_joy.present = true;
                }
            }
        }
    }
    if (!g_joy.present) {
        return 0;
    }
    JOYINFO info;
    if (joyGetPos(g_joy.device, &info) != JOYERR_NOERROR) {
        g_joy.present = false;
        return 0;
    }
    g_joy.x = int(info.wXpos);
    g_joy.y = int(info.wYpos);
    g_joy.buttons = int(info.wButtons & 15);
    return 1;
}

void Joystick_Calibrate() {
    if (g_joy.state != 1) {
        return;
    }
    if (!JoystickRead_Low()) {
        g_joy.state = 2;
        return;
    }
    // Takes the current position as the stick's rest. A rest of 32768 gives 24576 and 43690, and
    // between these no direction is marked.
    g_joy.left = g_joy.x - g_joy.x / 4;
    g_joy.right = g_joy.x + g_joy.x / 3;
    g_joy.forward = g_joy.y - g_joy.y / 4;
    g_joy.back = g_joy.y + g_joy.y / 3;
}

void Joystick_ResetKeys() {
    std::lock_guard<std::recursive_mutex> hold(g_inputLock);
    // Relies on the button keys being numbered below the direction keys. Both bits are cleared,
    // unlike in Key_MarkUp, so no earlier press is left over.
    for (int k = KEY_JOY_BUTTON1; k <= KEY_JOY_LEFT + 3; k++) {
        MarkClear(g_live.keyState[size_t(k)], 3);
        uint8_t action = g_live.keyAction[size_t(k)];
        uint8_t slot = g_live.keySlot[size_t(k)];
        if (action < NUM_ACTIONS && slot < 4) {
            MarkClear(g_live.actionState[action], uint8_t(3u << (2 * slot)));
        }
    }
}

void Joystick_SetKeys(int first, const int values[4]) {
    std::lock_guard<std::recursive_mutex> hold(g_inputLock);
    for (int i = 0; i < 4; i++) {
        MarkKey(first + i, values[i] != 0);
    }
}

// Mode -1 stops, 1 starts and calibrates, and other values poll. A start goes on to a first poll
// in the same call. State 2 survives a stop.
int Joystick_Controller(int mode) {
    if (mode == -1) {
        Joystick_ResetKeys();
        if (g_joy.state == 1) {
            g_joy.state = 0;
        }
        return 1;
    }
    if (mode == 1) {
        g_joy.state = 1;
        Joystick_ResetKeys();
        Joystick_Calibrate();
        if (g_joy.state == 2) {
            return 0;
        }
    }
    if (g_joy.state != 1) {
        return 0;
    }
    if (!JoystickRead_Low()) {
        g_joy.state = 2;
        return 0;
    }
    // The order left, right, forward, back must match the four keys counted up from KEY_JOY_LEFT.
    const int directions[4] = {g_joy.x<g_joy.left, g_joy.x> g_joy.right,
                               g_joy.y<g_joy.forward, g_joy.y> g_joy.back};
    const int buttons[4] = {g_joy.buttons & 1, g_joy.buttons & 2, g_joy.buttons & 4, g_joy.buttons & 8};
    Joystick_SetKeys(KEY_JOY_LEFT, directions);
    Joystick_SetKeys(KEY_JOY_BUTTON1, buttons);
    return 1;
}

int Joystick_Slider_State(int request) {
    // Asking before the device was ever looked for looks for it, so that a machine
    // without a joystick answers "absent" rather than "off".
    if (request == -2 && g_joy.state == 0 && g_joy.firstRead && !JoystickRead_Low()) {
        g_joy.state = 2;
    }
    if (g_joy.state == 2) {
        return 2;
    }
    int wanted = g_joy.state;
    // Requests -4 and -3 toggle, 1 switches on, -2 only asks, and the rest switch off.
    if (request == -4 || request == -3) {
        wanted = g_joy.state == 1 ? 0 : 1;
    } else if (request == -1) {
        wanted = 0;
    } else if (request == 1) {
        wanted = 1;
    } else if (request != -2) {
        wanted = 0;
    }
    if (wanted != g_joy.state) {
        if (g_joy.state == 1) {
            Controllers_Del("Joy");
        } else {
            Controllers_Add("Joy", Joystick_Controller);
        }
    }
    // Read afresh, because the state is changed by Joystick_Controller and not by this function.
    return g_joy.state;
}

void Joystick_Reset() {
    g_joy = JoystickState{};
}
