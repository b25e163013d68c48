// Conventional memory and memory locking for the DOS drivers.
#include "dos/lowmem.h"

#include "platform/vdos/dpmi.h"

uint32_t Dos_AllocLowMem(uint32_t bytes, uint16_t* selector) {
    uint64_t paragraphs = (uint64_t(bytes) + 15) / 16;
    if (paragraphs == 0 || paragraphs > 0xFFFF) {
        return 0; // more than one request can ask for: refused rather than cut short
    }
    uint16_t segment = 0, sel = 0, largest = 0;
    if (vdos::AllocDosMemory(uint16_t(paragraphs), &segment, &sel, &largest) != vdos::DPMI_OK) {
        return 0;
    }
    if (selector) {
        *selector = sel;
    }
    return uint32_t(segment) * 16;
}

int Dpmi_LockRegion(const void* address, uint32_t length) {
    return vdos::LockRegion(address, length) == vdos::DPMI_OK ? 1 : 0;
}

int Dpmi_UnlockRegion(const void* address, uint32_t length) {
    return vdos::UnlockRegion(address, length) == vdos::DPMI_OK ? 1 : 0;
}
