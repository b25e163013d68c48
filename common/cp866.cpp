// Run-time conversion between UTF-8 and code page 866.
#include "common/cp866.h"

// Converts strings between UTF-8 and code page 866 through the header's decoder and its table of
// high bytes.
std::string Cp866_FromUtf8(std::string_view utf8) {
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        // Bad input still advances i, so the loop ends; its 0xFFFFFFFF matches no table entry and
        // becomes '?'.
        int c = cp866::FromCodePoint(cp866::NextCodePoint(utf8.data(), utf8.size(), i));
        out.push_back(c < 0 ? '?' : char(c));
    }
    return out;
}

std::string Cp866_ToUtf8(std::string_view text) {
    std::string out;
    for (char ch : text) {
        uint32_t cp = uint8_t(ch) < 0x80 ? uint8_t(ch) : cp866::kHigh[uint8_t(ch) - 0x80];
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            // Three bytes are enough because kHigh holds 16-bit values: 0x2591 becomes E2 96 91.
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}
