// What the settings readers must leave in a player's texts, whichever build read them.
#pragma once
#include "shell/core/config.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// A text field of room length + 1 holds a terminated text of at most length characters.
inline bool Fuzz_Terminated(const char* field, size_t length) {
    return ::strnlen(field, length + 1) <= length;
}

// A name as the readers clean it: terminated, not empty (the settings' own "No Name" fills an empty
// one), without double quotes or control characters, which would break the line it is written in.
inline bool Fuzz_CleanName(const char* name) {
    if (!Fuzz_Terminated(name, CFG_NAME_LEN) || name[0] == 0) {
        return false;
    }
    for (const char* p = name; *p; p++) {
        if (uint8_t(*p) < 32 || *p == '"') {
            return false;
        }
    }
    return true;
}

// The chat messages: terminated, without blanks or control characters at either end.
inline bool Fuzz_MessagesOk(const UserConfig& u) {
    for (const char* m : u.Message) {
        if (!Fuzz_Terminated(m, CFG_MESSAGE_LEN)) {
            return false;
        }
        const size_t n = std::strlen(m);
        if (n > 0 && (uint8_t(m[0]) <= 32 || uint8_t(m[n - 1]) <= 32)) {
            return false;
        }
    }
    return true;
}
