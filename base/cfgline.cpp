// The settings files' line routines: reading through an 80-byte buffer, saving through a
// temporary file, words, numbers and the string helpers.
#include "base/cfgline.h"

#include "platform/sys/sysfile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// One handle and an 80-byte read buffer.
int g_fd = -1;
bool g_writing = false;
bool g_writeFailed = false;
std::string g_target, g_temp;
std::array<uint8_t, 80> g_readBuf;
int g_readLeft = 0, g_readNext = 0;

} // namespace

CfgWords Cfg_SplitWords(const char* line, int maxWords) {
    CfgWords words;
    maxWords = std::clamp(maxWords, 0, CFG_MAX_WORDS);
    const char* p = line;
    while (words.n < maxWords) {
        while (*p == ' ') {
            p++;
        }
        if (*p == 0) {
            break;
        }
        int len = 0;
        while (*p != 0 && *p != ' ') {
            if (len < CFG_WORD_LEN) {
                words.w[words.n][len++] = *p;
            }
            p++;
        }
        words.w[words.n][len] = 0;
        words.n++;
    }
    return words;
}

int32_t Cfg_ToInt(const char* text, int base) {
    errno = 0;
    long long v = std::strtoll(text, nullptr, base);
    if (v > INT_MAX) {
        return INT_MAX;
    }
    if (v < INT_MIN) {
        return INT_MIN;
    }
    return int32_t(v);
}

int Cfg_ReadLines(const char* name, int maxWords, void (*handler)(const CfgWords& w, const char* line)) {
    if (!OpenFile(name)) {
        return 0;
    }
    char line[CFG_LINE_MAX + 1];
    for (;;) {
        int r = ReadStr(line, CFG_LINE_MAX);
        if (r < 0) {
            break;
        }
        handler(Cfg_SplitWords(line, maxWords), line);
        if (r == 0) {
            break;
        }
    }
    CloseFile();
    return 1;
}

void WriteCfgFmt(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    WriteCfgStr(text);
}

int OpenFile(const char* name) {
    CloseFile();
    g_fd = Sys_Open(name, SYS_O_RDONLY | SYS_O_BINARY);
    g_readLeft = g_readNext = 0;
    return g_fd >= 0 ? 1 : 0;
}

int CreateFile(const char* name) {
    CloseFile();
    g_target = Sys_ResolvePath(name);
    g_temp = g_target + ".tmp";
    g_fd = Sys_Create(g_temp.c_str());
    if (g_fd < 0) {
        return 0;
    }
    g_writing = true;
    g_writeFailed = false;
    return 1;
}

int WriteCfgStr(const char* text) {
    if (!g_writing) {
        return 0;
    }
    uint32_t n = uint32_t(std::strlen(text));
    if (Sys_Write(g_fd, text, n) != int32_t(n) || Sys_Write(g_fd, "\r\n", 2) != 2) {
        g_writeFailed = true;
        return 0;
    }
    return 1;
}

int CloseFile() {
    if (g_fd < 0) {
        return 1;
    }
    int fd = g_fd;
    g_fd = -1;
    if (!g_writing) {
        Sys_Close(fd);
        return 1;
    }
    g_writing = false;
    bool ok = !g_writeFailed && Sys_Sync(fd) == 0;
    ok = Sys_Close(fd) == 0 && ok;
    ok = ok && Sys_Rename(g_temp.c_str(), g_target.c_str()) == 0;
    if (!ok) {
        Sys_Remove(g_temp.c_str());
    }
    return ok ? 1 : 0;
}

int ReadStr(char* line, int maxLength) {
    int n = 0;
    line[0] = 0;
    for (;;) {
        if (g_readLeft == 0) {
            int32_t got = g_fd < 0 ? -1 : Sys_Read(g_fd, g_readBuf.data(), uint32_t(g_readBuf.size()));
            if (got < 0) {
                return -1;
            }
            if (got == 0) {
                return 0;
            }
            g_readLeft = got;
            g_readNext = 0;
        }
        uint8_t c = g_readBuf[size_t(g_readNext++)];
        g_readLeft--;
        if (c == 26) {
            g_readLeft = 0;
            Sys_Seek(g_fd, 0, 2);
            return 0;
        }
        if (c == 10) {
            return 1;
        }
        if (c == 13) {
            continue;
        }
        if (c == 9) {
            c = ' ';
        }
        if (n < maxLength) {
            line[n++] = char(c);
            line[n] = 0;
        }
    }
}

// ---- String helpers

void AllTrim(char* text) {
    size_t start = 0;
    while (text[start] != 0 && uint8_t(text[start]) <= 32) {
        start++;
    }
    size_t end = std::strlen(text + start) + start;
    while (end > start && uint8_t(text[end - 1]) <= 32) {
        end--;
    }
    std::memmove(text, text + start, end - start);
    text[end - start] = 0;
}

void AllTrimName(char* text) {
    AllTrim(text);
    char* out = text;
    for (const char* p = text; *p; p++) {
        if (uint8_t(*p) >= 32 && *p != '"') {
            *out++ = *p;
        }
    }
    *out = 0;
}

void AllTrimNameSafe(char* field, int length) {
    field[length] = 0;
    AllTrimName(field);
}

void GetStrWithTrunc(char* destination, const char* line, int length) {
    destination[0] = 0;
    const char* first = std::strchr(line, '"');
    const char* last = std::strrchr(line, '"');
    if (first == nullptr || first == last) {
        return;
    }
    size_t n = std::min(size_t(last - first - 1), size_t(length));
    std::memcpy(destination, first + 1, n);
    destination[n] = 0;
}

int32_t GetNumWithCheckRanges(int32_t value, int32_t low, int32_t high) {
    if (value < low) {
        value = low;
    }
    if (value > high) {
        value = high;
    }
    return value;
}
