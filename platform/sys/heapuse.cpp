// The heap's bytes in use.
#include "platform/sys/heapuse.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KUV_HEAP_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC signals the sanitizer by this macro, Clang by the feature test above.
#define KUV_HEAP_ASAN 1
#endif

#ifdef KUV_HEAP_ASAN
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

size_t Sys_HeapInUse() {
#ifdef KUV_HEAP_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    // The fields are size_t; plain mallinfo's int ones wrap on large heaps.
    const struct mallinfo2 m = mallinfo2();
    // uordblks leaves out blocks mapped by mmap; hblkhd adds them.
    return m.uordblks + m.hblkhd;
#endif
}
