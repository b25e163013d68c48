// Conventional memory and memory locking for the DOS drivers (DPMI functions 0100h, 0600h, 0601h).
#pragma once
#include <cstdint>

// (bytes + 15) / 16 paragraphs below 1 MB: the linear address (segment x 16), 0 on failure;
// the block's selector goes where selector points when it is not null.
uint32_t Dos_AllocLowMem(uint32_t bytes, uint16_t* selector);
// Keeps the program's own code or data resident for interrupt time: 1 on success.
int Dpmi_LockRegion(const void* address, uint32_t length);
int Dpmi_UnlockRegion(const void* address, uint32_t length);
