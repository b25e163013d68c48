// The DPMI subset of the machine (descriptors, DOS memory, interrupt vectors, real-mode calls,
// locking, physical mapping) and its one software-interrupt dispatcher.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vdos {

// The result of a DPMI call: 0 when the carry flag would be clear, else the DPMI error code.
using DpmiError = uint16_t;
inline constexpr DpmiError DPMI_OK = 0;
inline constexpr DpmiError DOS_NO_MEMORY = 0x0008;
inline constexpr DpmiError DOS_BAD_BLOCK = 0x0009;
inline constexpr DpmiError DPMI_NO_DESCRIPTOR = 0x8011;
inline constexpr DpmiError DPMI_NO_LINEAR_MEMORY = 0x8012;
inline constexpr DpmiError DPMI_BAD_VALUE = 0x8021;
inline constexpr DpmiError DPMI_BAD_SELECTOR = 0x8022;
inline constexpr DpmiError DPMI_BAD_LINEAR = 0x8025;

// The register block of a real-mode call (function 0300h): its byte layout is the DPMI one.
struct __attribute__((packed)) RealModeRegs {
    uint32_t edi, esi, ebp, reserved, ebx, edx, ecx, eax;
    uint16_t flags, es, ds, fs, gs, ip, cs, sp, ss;
};
static_assert(sizeof(RealModeRegs) == 50);
static_assert(offsetof(RealModeRegs, ebx) == 16 && offsetof(RealModeRegs, eax) == 28);
static_assert(offsetof(RealModeRegs, flags) == 32 && offsetof(RealModeRegs, ss) == 48);

// The registers a machine service sees, in protected mode (selectors) or real mode (segments).
struct Regs {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0, ebp = 0;
    uint16_t ds = 0, es = 0, fs = 0, gs = 0;
    uint16_t flags = 0; // bit 0: carry
    bool realMode = false;
};
inline uint16_t Lo16(uint32_t r) {
    return uint16_t(r & 0xFFFF);
}
inline uint8_t Lo8(uint32_t r) {
    return uint8_t(r & 0xFF);
}
inline uint8_t Hi8(uint32_t r) {
    return uint8_t((r >> 8) & 0xFF);
}
inline void SetLo16(uint32_t& r, uint16_t v) {
    r = (r & 0xFFFF0000u) | v;
}
inline void SetLo8(uint32_t& r, uint8_t v) {
    r = (r & 0xFFFFFF00u) | v;
}
inline void SetCarry(Regs& r, bool on) {
    r.flags = uint16_t(on ? (r.flags | 1u) : (r.flags & ~1u));
}
inline bool Carry(const Regs& r) {
    return (r.flags & 1u) != 0;
}
// The linear address of segment:offset (real mode) or selector:offset; 0 for a bad selector.
uint32_t RegsLinear(const Regs& r, uint16_t segment, uint32_t offset);

// Descriptors (0000h, 0001h, 0007h, 0008h, 0009h).
DpmiError AllocDescriptors(uint16_t count, uint16_t* firstSelector);
DpmiError FreeDescriptor(uint16_t selector);
DpmiError SetSegmentBase(uint16_t selector, uint32_t base);
DpmiError SetSegmentLimit(uint16_t selector, uint32_t limit);
DpmiError SetAccessRights(uint16_t selector, uint16_t rights);
// Base and limit of a selector in use (false for a free or unknown one).
bool SelectorInfo(uint16_t selector, uint32_t* base, uint32_t* limit);

// DOS memory (0100h, 0101h): paragraphs of conventional memory with a selector of their own.
// On failure largest receives the biggest block that could still be had.
DpmiError AllocDosMemory(uint16_t paragraphs, uint16_t* segment, uint16_t* selector, uint16_t* largest);
DpmiError FreeDosMemory(uint16_t selector);

// Interrupt vectors. Real-mode ones (0200h, 0201h) are only kept, never run. Protected-mode
// ones (0204h, 0205h) are the program's handlers; hardware interrupts run them at poll points
// with interrupts off. A handler sends its own end-of-interrupt (20h to port 20h).
struct RealVector {
    uint16_t segment = 0;
    uint16_t offset = 0;
};
using PmHandler = void (*)();
RealVector GetRealVector(uint8_t intno);
void SetRealVector(uint8_t intno, RealVector vector);
PmHandler GetPmVector(uint8_t intno);
void SetPmVector(uint8_t intno, PmHandler handler);

// Software interrupts in protected mode (SoftInt) and through DPMI 0300h (SimulateRealInt)
// reach the same services. A missing service sets the carry flag.
void SoftInt(uint8_t intno, Regs& regs);
DpmiError SimulateRealInt(uint8_t intno, RealModeRegs& regs);
// 0301h: calls the far procedure at CS:IP (one of the entries made by AddFarEntry).
DpmiError CallRealProc(RealModeRegs& regs);

// 0400h: major version in the high byte, minor in the low one.
uint16_t DpmiVersion();
// 0600h, 0601h on the program's own memory: always resident here.
DpmiError LockRegion(const void* address, size_t length);
DpmiError UnlockRegion(const void* address, size_t length);
// 0800h, 0801h: physical device memory placed at a linear address (whole pages).
DpmiError MapPhysical(uint32_t physical, uint32_t size, uint32_t* linear);
DpmiError UnmapPhysical(uint32_t linear);

// INT 21h function 25h: sets a protected-mode vector; the critical-error vector 24h is taken
// and never called (no disk here asks the user anything).
void DosSetVector(uint8_t intno, PmHandler handler);

// The machine side: a service for an interrupt number (the video BIOS, the multiplex and
// network interrupts of later devices). Returns the previous one, which a new service may
// call for the functions it does not handle.
using IntService = void (*)(Regs& regs);
IntService SetIntService(uint8_t intno, IntService service);
// A real-mode far entry point (segment in the high word) that CallRealProc reaches.
uint32_t AddFarEntry(IntService procedure);

} // namespace vdos
