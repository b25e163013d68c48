// The bytes the program holds on its heap, as its allocator counts them.
#pragma once
#include <cstddef>

// Under AddressSanitizer its own allocator's count (the blocks in use, without the freed ones it
// keeps in quarantine or its shadow memory); else the C library's count of the blocks in use, the
// large ones it maps apart included. Resident memory cannot tell a sanitizer build's growth from
// the sanitizer's own bookkeeping: this can.
size_t Sys_HeapInUse();
