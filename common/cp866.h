// Texts of the system are code page 866 byte strings. Sources stay UTF-8:
// CP866("Привет") converts a literal at compile time; tools convert at run time.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cp866 {

// Unicode code points of bytes 0x80 .. 0xFF.
inline constexpr std::array<char16_t, 128> kHigh = {
    // 0x80: А .. Я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429,
    0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    // 0xA0: а .. п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C,
    0x043D, 0x043E, 0x043F,
    // 0xB0: shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D,
    0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554,
    0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553,
    0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0: р .. я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C,
    0x044D, 0x044E, 0x044F,
    // 0xF0
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116,
    0x00A4, 0x25A0, 0x00A0};

// The CP866 byte of a code point, or -1 when the code page has none.
constexpr int FromCodePoint(uint32_t cp) {
    if (cp < 0x80) {
        return int(cp);
    }
    for (size_t i = 0; i < kHigh.size(); i++) {
        if (kHigh[i] == cp) {
            return int(0x80 + i);
        }
    }
    return -1;
}

// Decodes one UTF-8 sequence at s[i]; advances i. Returns 0xFFFFFFFF on bad input.
constexpr uint32_t NextCodePoint(const char* s, size_t n, size_t& i) {
    auto b = [&](size_t k) { return uint32_t(uint8_t(s[k])); };
    uint32_t c = b(i);
    if (c < 0x80) {
        i += 1;
        return c;
    }
    size_t len = (c >= 0xF0) ? 4 : (c >= 0xE0) ? 3 : (c >= 0xC0) ? 2 : 0;
    if (len == 0 || i + len > n) {
        i += 1;
        return 0xFFFFFFFF;
    }
    uint32_t cp = c & (0x7F >> len);
    for (size_t k = 1; k < len; k++) {
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    i += len;
    return cp;
}

template <size_t N> struct Utf8Text {
    char s[N]{};
    consteval Utf8Text(const char (&text)[N]) {
        for (size_t i = 0; i < N; i++) {
            s[i] = text[i];
        }
    }
};

template <Utf8Text T> consteval size_t EncodedLength() {
    size_t i = 0, n = 0;
    while (i < sizeof(T.s) - 1) {
        NextCodePoint(T.s, sizeof(T.s) - 1, i);
        n++;
    }
    return n;
}

template <Utf8Text T> consteval auto Encode() {
    std::array<char, EncodedLength<T>() + 1> out{};
    size_t i = 0, n = 0;
    while (i < sizeof(T.s) - 1) {
        int c = FromCodePoint(NextCodePoint(T.s, sizeof(T.s) - 1, i));
        if (c < 0) {
            throw "character not in code page 866"; // stops compilation
        }
        out[n++] = char(c);
    }
    return out;
}

template <Utf8Text T> inline constexpr auto kLiteral = Encode<T>();

} // namespace cp866

// A system text: a UTF-8 literal in the source, CP866 bytes in the program.
#define CP866(text) (::cp866::kLiteral<::cp866::Utf8Text(text)>.data())

// Run-time conversions for tools and diagnostics. Characters outside the code page become '?'.
std::string Cp866_FromUtf8(std::string_view utf8);
std::string Cp866_ToUtf8(std::string_view cp866);
