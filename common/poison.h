// Marks the part of a buffer kept for reuse that its present user does not own: under
// AddressSanitizer a touch of it is reported as a step past the buffer's end, as with a buffer of
// the exact size. Without the sanitizer both do nothing.
#pragma once
#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KUV_POISONING 1
#endif
#endif
#if !defined(KUV_POISONING) && defined(__SANITIZE_ADDRESS__)
#define KUV_POISONING 1
#endif

#if defined(KUV_POISONING)
#include <sanitizer/asan_interface.h>
inline void Mem_Poison(const void* p, size_t n) {
    ASAN_POISON_MEMORY_REGION(p, n);
}
inline void Mem_Unpoison(const void* p, size_t n) {
    ASAN_UNPOISON_MEMORY_REGION(p, n);
}
#else
inline void Mem_Poison(const void*, size_t) {}
inline void Mem_Unpoison(const void*, size_t) {}
#endif
