// What the BIOS and DOS leave in the machine: the data area (tick count, key buffer), the
// default handlers of the timer and keyboard interrupts, the real-mode vectors, and INT 21h.
#include "common/untraced.h"
#include "platform/vdos/dos_compat.h"
#include "platform/vdos/dpmi.h"
#include "platform/vdos/memory.h"
#include "platform/vdos/vdosint.h"

#include <array>
#include <ctime>

namespace vdos {
namespace {

// The BIOS data area.
constexpr uint32_t kShiftFlags = 0x417;
constexpr uint32_t kKeyHead = 0x41A;
constexpr uint32_t kKeyTail = 0x41C;
constexpr uint16_t kKeyBufferStart = 0x1E; // offsets from 400h
constexpr uint16_t kKeyBufferEnd = 0x3E;
constexpr uint32_t kKeyBufferStartWord = 0x480;
constexpr uint32_t kKeyBufferEndWord = 0x482;
constexpr uint32_t kMidnight = 0x470;
constexpr uint32_t kTicksPerDay = 0x1800B0;
constexpr uint16_t kRomSegment = 0xF000;

// The default keyboard handler's own state (the BIOS keeps it in its data area).
struct KeyState {
    bool extended = false;
    int pauseBytesLeft = 0;
};
KeyState g_keys;

constexpr char kPlain[] = "\0\x1b"
                          "1234567890-=\b\t"
                          "qwertyuiop[]\r\0"
                          "asdfghjkl;'`\0\\"
                          "zxcvbnm,./\0*\0 ";
constexpr char kShifted[] = "\0\x1b"
                            "!@#$%^&*()_+\b\t"
                            "QWERTYUIOP{}\r\0"
                            "ASDFGHJKL:\"~\0|"
                            "ZXCVBNM<>?\0*\0 ";
static_assert(sizeof kPlain == 0x3B && sizeof kShifted == 0x3B, "codes 00h..39h");

// The timer's handler runs 18.2 times a virtual second whatever a program does: untraced by the
// fuzz searches.
KUV_UNTRACED void SendEoi() {
    outp(0x20, 0x20);
}

bool BiosKeyWaiting() {
    return MemRead16(kKeyHead) != MemRead16(kKeyTail);
}

// INT 8: the time of day, 18.2 times a second.
KUV_UNTRACED void BiosTimer() {
    uint32_t ticks = MemRead32(BIOS_TICKS) + 1;
    if (ticks >= kTicksPerDay) {
        ticks = 0;
        MemWrite8(kMidnight, 1);
    }
    MemWrite32(BIOS_TICKS, ticks);
    SendEoi();
}

void PutKey(uint16_t word) {
    uint16_t tail = MemRead16(kKeyTail);
    uint16_t next = uint16_t(tail + 2 >= kKeyBufferEnd ? kKeyBufferStart : tail + 2);
    if (tail < kKeyBufferStart || tail >= kKeyBufferEnd || next == MemRead16(kKeyHead)) {
        return; // full: the key is lost, as the BIOS loses it with a beep
    }
    MemWrite16(0x400u + tail, word);
    MemWrite16(kKeyTail, next);
}

void ShiftKey(uint8_t code, bool down) {
    uint8_t bit = code == 0x36 ? 0x01 : code == 0x2A ? 0x02 : code == 0x1D ? 0x04 : 0x08;
    uint8_t flags = MemRead8(kShiftFlags);
    MemWrite8(kShiftFlags, uint8_t(down ? (flags | bit) : (flags & ~bit)));
}

// INT 9: scan codes into the BIOS key buffer (the only feed of DOS function 0Bh).
void BiosKeyboard() {
    uint8_t code = inp(0x60);
    bool extended = g_keys.extended;
    g_keys.extended = false;
    if (g_keys.pauseBytesLeft > 0) {
        g_keys.pauseBytesLeft--;
    } else if (code == 0xE1) {
        g_keys.pauseBytesLeft = 5;
    } else if (code == 0xE0) {
        g_keys.extended = true;
    } else {
        uint8_t make = code & 0x7F;
        bool down = (code & 0x80) == 0;
        if (make == 0x1D || make == 0x38 || ((make == 0x2A || make == 0x36) && !extended)) {
            ShiftKey(make, down);
        } else if (down && make != 0x2A && make != 0x36 && make != 0x3A && make != 0x45 && make != 0x46) {
            bool shift = (MemRead8(kShiftFlags) & 0x03) != 0;
            uint8_t ascii = 0;
            if (extended) {
                ascii = make == 0x1C ? 0x0D : make == 0x35 ? '/' : 0xE0;
            } else if (make < sizeof kPlain - 1) {
                ascii = uint8_t(shift ? kShifted[make] : kPlain[make]);
            }
            PutKey(uint16_t(make << 8 | ascii));
        }
    }
    SendEoi();
}

// The BIOS's handler of the other hardware interrupts: acknowledge and go on.
void BiosOtherIrq() {
    SendEoi();
}

void Int21(Regs& r) {
    switch (Hi8(r.eax)) {
    case 0x0B:
        SetLo8(r.eax, BiosKeyWaiting() ? 0xFF : 0x00);
        break;
    case 0x25:
        // Real mode: DS:DX becomes the vector. A protected-mode program's handler is a routine
        // of its own (DosSetVector); here the call is only taken.
        if (r.realMode) {
            SetRealVector(Lo8(r.eax), RealVector{.segment = r.ds, .offset = Lo16(r.edx)});
        }
        break;
    default:
        SetCarry(r, true);
        SetLo16(r.eax, 0x0001); // invalid function
        NoteUnsupported("DOS function", Hi8(r.eax));
        break;
    }
}

uint32_t TicksSinceMidnight() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    uint64_t seconds = uint64_t(local.tm_hour) * 3600 + uint64_t(local.tm_min) * 60 + uint64_t(local.tm_sec);
    return uint32_t(seconds * 1193182 / 65536 % kTicksPerDay);
}

} // namespace

void BiosReset(bool manualClock) {
    g_keys = KeyState{};
    // Every real-mode vector at its ROM stub, written as the one table it is: a boot sets all 256.
    std::array<uint8_t, 256 * 4> vectors{};
    for (size_t i = 0; i < 256; i++) {
        vectors[i * 4] = uint8_t(i * 4);
        vectors[i * 4 + 1] = uint8_t((i * 4) >> 8);
        vectors[i * 4 + 2] = uint8_t(kRomSegment);
        vectors[i * 4 + 3] = uint8_t(kRomSegment >> 8);
    }
    MemWrite(0, vectors.data(), uint32_t(vectors.size()));
    SetPmVector(0x08, BiosTimer);
    SetPmVector(0x09, BiosKeyboard);
    for (uint8_t v = 0x0A; v <= 0x0F; v++) {
        SetPmVector(v, BiosOtherIrq);
    }
    MemWrite32(BIOS_TICKS, manualClock ? 0 : TicksSinceMidnight());
    MemWrite16(kKeyHead, kKeyBufferStart);
    MemWrite16(kKeyTail, kKeyBufferStart);
    MemWrite16(kKeyBufferStartWord, kKeyBufferStart);
    MemWrite16(kKeyBufferEndWord, kKeyBufferEnd);
    SetIntService(0x21, Int21);
}

} // namespace vdos
