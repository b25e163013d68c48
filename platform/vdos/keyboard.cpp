// The keyboard controller (ports 60h and 64h): a queue of scan code set 1 bytes from the host,
// one byte latched per IRQ 1; and the host keys' set 1 codes.
#include "platform/vdos/device.h"
#include "platform/vdos/hostinput.h"
#include "platform/vdos/vdosint.h"
#include "platform/vdos/vdostest.h"

#include <array>
#include <deque>

namespace vdos {
namespace {

constexpr uint16_t kDataPort = 0x60;
constexpr uint16_t kStatusPort = 0x64;
constexpr int kIrq = 1;
// Bytes the controller holds for a program that is not taking them (a few dozen keys).
constexpr size_t kBacklog = 256;

struct Kbc {
    std::deque<uint8_t> queue;
    uint8_t output = 0;
    bool outputFull = false;
};
Kbc g_kbc;

uint8_t In(uint16_t port) {
    if (port == kStatusPort) {
        return uint8_t(0x14 | (g_kbc.outputFull ? 1 : 0)); // system flag, not inhibited
    }
    g_kbc.outputFull = false;
    return g_kbc.output;
}

void Out(uint16_t, uint8_t) {
    // Commands to the controller and the keyboard (lights, rates) change nothing here.
}

const PortDevice kKbcPorts = {.In = In, .Out = Out};

// Set 1 code of a host key by USB HID usage; bit 8 marks the grey keys that take E0.
constexpr uint16_t E0 = 0x100;
constexpr uint16_t kPrintScreen = 0x200;
constexpr uint16_t kPause = 0x300;

constexpr std::array<uint16_t, 232> MakeSet1() {
    std::array<uint16_t, 232> t{};
    constexpr uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (int i = 0; i < 26; i++) {
        t[size_t(4 + i)] = letters[i];
    }
    for (int i = 0; i < 10; i++) {
        t[size_t(30 + i)] = uint16_t(0x02 + i); // 1..9, 0
    }
    constexpr uint8_t row[] = {0x1C, 0x01, 0x0E, 0x0F, 0x39, 0x0C, 0x0D, 0x1A, 0x1B,
                               0x2B, 0x2B, 0x27, 0x28, 0x29, 0x33, 0x34, 0x35, 0x3A};
    for (int i = 0; i < 18; i++) {
        t[size_t(40 + i)] = row[i]; // Enter .. Caps Lock
    }
    for (int i = 0; i < 10; i++) {
        t[size_t(58 + i)] = uint16_t(0x3B + i); // F1..F10
    }
    t[68] = 0x57;
    t[69] = 0x58;
    t[70] = kPrintScreen;
    t[71] = 0x46;
    t[72] = kPause;
    constexpr uint8_t grey[] = {0x52, 0x47, 0x49, 0x53, 0x4F, 0x51, 0x4D, 0x4B, 0x50, 0x48};
    for (int i = 0; i < 10; i++) {
        t[size_t(73 + i)] = uint16_t(E0 | grey[i]); // Insert .. Up
    }
    t[83] = 0x45;
    t[84] = E0 | 0x35; // keypad /
    t[85] = 0x37;
    t[86] = 0x4A;
    t[87] = 0x4E;
    t[88] = E0 | 0x1C; // keypad Enter
    constexpr uint8_t pad[] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52, 0x53};
    for (int i = 0; i < 11; i++) {
        t[size_t(89 + i)] = pad[i]; // keypad 1..9, 0, .
    }
    t[100] = 0x56;
    t[101] = E0 | 0x5D; // menu
    t[224] = 0x1D;
    t[225] = 0x2A;
    t[226] = 0x38;
    t[227] = E0 | 0x5B;
    t[228] = E0 | 0x1D; // right Ctrl
    t[229] = 0x36;
    t[230] = E0 | 0x38; // right Alt
    t[231] = E0 | 0x5C;
    return t;
}
constexpr std::array<uint16_t, 232> kSet1 = MakeSet1();

} // namespace

void KbcReset() {
    g_kbc = Kbc{};
    AddPorts(kDataPort, 1, &kKbcPorts);
    AddPorts(kStatusPort, 1, &kKbcPorts);
    SetEoiListener(kIrq, KbcPump);
}

void KbcPump() {
    if (g_kbc.outputFull || g_kbc.queue.empty() || PicInService(kIrq)) {
        return;
    }
    g_kbc.output = g_kbc.queue.front();
    g_kbc.queue.pop_front();
    g_kbc.outputFull = true;
    RaiseIrq(kIrq);
}

int HostKeyToSet1(uint16_t hidUsage, bool down, std::span<uint8_t, 6> out) {
    if (hidUsage >= kSet1.size() || kSet1[hidUsage] == 0) {
        return 0;
    }
    uint16_t code = kSet1[hidUsage];
    if (code == kPause) {
        if (!down) {
            return 0; // the whole sequence comes on the press
        }
        constexpr uint8_t pause[6] = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
        std::copy(pause, pause + 6, out.begin());
        return 6;
    }
    if (code == kPrintScreen) {
        constexpr uint8_t press[4] = {0xE0, 0x2A, 0xE0, 0x37};
        constexpr uint8_t release[4] = {0xE0, 0xB7, 0xE0, 0xAA};
        std::copy(down ? press : release, (down ? press : release) + 4, out.begin());
        return 4;
    }
    int n = 0;
    if (code & E0) {
        out[size_t(n++)] = 0xE0;
    }
    out[size_t(n++)] = uint8_t((code & 0x7F) | (down ? 0 : 0x80));
    return n;
}

void HostScanBytes(std::span<const uint8_t> bytes) {
    if (g_kbc.queue.size() + bytes.size() > kBacklog) {
        DiagMut().droppedEvents++; // a whole key or nothing: no half sequences
        return;
    }
    g_kbc.queue.insert(g_kbc.queue.end(), bytes.begin(), bytes.end());
    KbcPump();
}

void HostKeyEvent(uint16_t hidUsage, bool down, bool repeat) {
    std::array<uint8_t, 6> bytes{};
    if (repeat && hidUsage < kSet1.size() && (kSet1[hidUsage] == kPause || kSet1[hidUsage] == kPrintScreen)) {
        return; // these two do not repeat their sequences
    }
    int n = HostKeyToSet1(hidUsage, down, bytes);
    if (n > 0) {
        HostScanBytes(std::span<const uint8_t>(bytes.data(), size_t(n)));
    }
}

int test::KeyboardBacklog() {
    return int(g_kbc.queue.size());
}

} // namespace vdos
