// Names of files, types, modes, sections and keys compare ignoring the case of A..Z only.
#pragma once
#include <cstddef>
#include <string_view>

constexpr char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}
constexpr char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// <0, 0, >0 like strcmp, with a..z folded to A..Z.
int StrICmp(std::string_view a, std::string_view b);
bool StrIEq(std::string_view a, std::string_view b);

// Copies at most size - 1 bytes of src and always terminates (size > 0). Returns dst.
char* StrCopyN(char* dst, const char* src, size_t size);
