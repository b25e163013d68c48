// Marks the part of a buffer kept for reuse that its present user does not own: under
// AddressSanitizer a touch of it is reported as a step past the buffer's end, as with a buffer of
// the exact size. Without the sanitizer both do nothing.
//
// A loop over a long run of bytes may instead look at its whole ranges once (Mem_Addressable)
// and, when they are addressable (and aligned for their type), run a form marked
// KUV_RANGE_CHECKED that checks neither its accesses nor its steps through those ranges; when they
// are not, the checked form runs and reports the first bad access.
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
inline bool Mem_Addressable(const void* p, size_t n) {
    return __asan_region_is_poisoned(const_cast<void*>(p), n) == nullptr;
}
#define KUV_RANGE_CHECKED __attribute__((no_sanitize("address", "undefined")))
#else
inline void Mem_Poison(const void*, size_t) {}
inline void Mem_Unpoison(const void*, size_t) {}
inline bool Mem_Addressable(const void*, size_t) {
    return true;
}
#define KUV_RANGE_CHECKED
#endif
