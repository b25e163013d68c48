// ASCII case folding and bounded copies.
#include "common/text.h"

// Compares text byte by byte with a..z folded to A..Z, and copies strings into buffers of fixed
// size.
int StrICmp(std::string_view a, std::string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; i++) {
        unsigned char x = (unsigned char)AsciiUpper(a[i]);
        unsigned char y = (unsigned char)AsciiUpper(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    // With equal common parts the shorter text sorts first: "AB" before "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool StrIEq(std::string_view a, std::string_view b) {
    return StrICmp(a, b) == 0;
}

char* StrCopyN(char* dst, const char* src, size_t size) {
    if (size == 0) {
        return dst;
    }
    size_t i = 0;
    for (; i + 1 < size && src[i]; i++) {
        dst[i] = src[i];
    }
    // With size 4, "abcde" stops at i = 3 and becomes "abc".
    dst[i] = 0;
    return dst;
}
