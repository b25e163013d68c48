// Input devices of the machine: the keyboard controller's scan codes, the mouse driver and
// the game port, fed by the host (the window's events) or by tests.
#pragma once
#include <cstdint>
#include <span>

namespace vdos {

// A host key (USB HID usage number, the window system's scan code) as scan code set 1 bytes:
// E0 prefixes for the grey keys, E0 2A E0 37 / E0 B7 E0 AA for Print Screen, and
// E1 1D 45 E1 9D C5 for Pause on press only. Returns the count (0: no such key, or nothing).
int HostKeyToSet1(uint16_t hidUsage, bool down, std::span<uint8_t, 6> out);
// A host key event into the keyboard controller (repeats send the make code again).
void HostKeyEvent(uint16_t hidUsage, bool down, bool repeat);
// Raw scan-code bytes into the keyboard controller.
void HostScanBytes(std::span<const uint8_t> bytes);

// The mouse: relative motion in mickeys; buttons 0 left, 1 right, 2 middle.
void HostMouseMotion(int dx, int dy);
void HostMouseButton(int button, bool down);
// The mouse driver's event hook, called at poll points with the event bits that happened and
// that the mask selects (bit 0 motion, 1/2 left press/release, 3/4 right, 5/6 middle). It stands
// in for INT 33h function 0Ch; the reset (function 0) removes it.
using MouseEventHandler = void (*)(uint16_t eventBits);
void MouseSetEventHandler(uint16_t mask, MouseEventHandler handler);

// The joystick on the game port: axes -32768..32767 and buttons 1-4 in bits 0-3.
void HostJoystick(bool present, int x, int y, uint8_t buttons);
// The same in reads of port 201h: how many reads after the one-shots start each axis bit
// stays set.
void HostJoystickReads(bool present, uint32_t xReads, uint32_t yReads, uint8_t buttons);

} // namespace vdos
