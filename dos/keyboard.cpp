// The DOS keyboard driver: scan codes from port 60h, the Pause and E0 sequences, and the key
// and action marks in the key block; it answers every interrupt itself and never chains.
#include "dos/keyboard.h"

#include "dos/keyblock.h"
#include "dos/lowmem.h"
#include "platform/vdos/dos_compat.h"
#include "platform/vdos/dpmi.h"
#include "platform/vdos/memory.h"

namespace {

constexpr uint8_t kKeyboardInt = 9;
// The conventional block: the real-mode handler's half, then the key block.
constexpr uint32_t kBlockBytes = 1024;
constexpr uint32_t kRealHandlerBytes = 512;
constexpr uint32_t kLockedHandlerBytes = 512;

struct Installed {
    bool on = false;
    vdos::PmHandler oldPm = nullptr;
    vdos::RealVector oldReal;
};
Installed g_kb;

void EndOfInterrupt() {
    outp(0x20, 0x20);
}

uint8_t Flag(uint32_t field) {
    return vdos::MemRead8(KeyBlock_Address() + field);
}
void SetFlag(uint32_t field, uint8_t v) {
    vdos::MemWrite8(KeyBlock_Address() + field, v);
}

// The code as a key event, or -1 when the byte only changes the handler's state.
int Translate(uint8_t code) {
    if (Flag(KB_PauseFlag)) {
        if (code != 0xC5) {
            return -1; // the rest of the Pause sequence
        }
        SetFlag(KB_PauseFlag, 0);
        return 0x80 | DOSKEY_PAUSE;
    }
    if (code == 0xE1) {
        SetFlag(KB_PauseFlag, 1);
        return DOSKEY_PAUSE;
    }
    if (Flag(KB_ExtendedFlag)) {
        uint8_t make = code & 0x7F;
        if (make == 0x37) {
            return DOSKEY_PRINT_SCREEN | (code & 0x80);
        }
        if (make == 0x2A || make == 0x36) {
            return -1; // the keyboard's own shifts around a grey key
        }
        return code; // grey keys share the indices of their keypad twins
    }
    if (code == 0x2A || code == 0xAA) {
        return code + (DOSKEY_RIGHT_SHIFT - 0x2A); // left Shift reads as right Shift
    }
    return code;
}

void KeyboardInterrupt() {
    uint8_t code = inp(0x60);
    if (KeyBlock_Address() == 0) {
        EndOfInterrupt();
        return;
    }
    if (code == 0xE0 && !Flag(KB_PauseFlag)) {
        SetFlag(KB_ExtendedFlag, 1);
        EndOfInterrupt();
        return;
    }
    int event = Translate(code);
    if (event >= 0) {
        int key = event & 0x7F;
        KeyBlock_Mark(key, (event & 0x80) ? KeyMark::Release : KeyMark::KeyPress);
    }
    SetFlag(KB_ExtendedFlag, 0);
    EndOfInterrupt();
}

} // namespace

int SetKeyboardHandler() {
    if (g_kb.on) {
        return 1; // a second installation would keep this handler as the one to put back
    }
    vdos::PmHandler oldPm = vdos::GetPmVector(kKeyboardInt);
    vdos::RealVector oldReal = vdos::GetRealVector(kKeyboardInt);
    uint32_t block = Dos_AllocLowMem(kBlockBytes, nullptr);
    if (block == 0) {
        return 0;
    }
    // The real-mode copy of the handler is not carried: this machine delivers every keyboard
    // interrupt to the protected-mode handler. Its half of the block stays, cleared.
    vdos::MemFill(block, 0, kRealHandlerBytes);
    vdos::MemFill(block + kRealHandlerBytes, 0, KEYBLOCK_SIZE);
    KeyBlock_SetAddress(block + kRealHandlerBytes);
    Dpmi_LockRegion(reinterpret_cast<const void*>(KeyboardInterrupt), kLockedHandlerBytes);
    g_kb = Installed{.on = true, .oldPm = oldPm, .oldReal = oldReal};
    vdos::SetPmVector(kKeyboardInt, KeyboardInterrupt);
    vdos::SetRealVector(kKeyboardInt, vdos::RealVector{.segment = uint16_t(block >> 4), .offset = 0});
    return 1;
}

void RestoreKeyboardHandler() {
    if (!g_kb.on) {
        return;
    }
    vdos::SetRealVector(kKeyboardInt, g_kb.oldReal);
    vdos::SetPmVector(kKeyboardInt, g_kb.oldPm);
    g_kb.on = false;
}
