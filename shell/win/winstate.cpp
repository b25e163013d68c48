// Window state shared by the entry, the input and the game loop; the argument list and
// the window-size rules of the start-up.
#include "shell/core/winstate.h"
#include "shell/win/winmain.h"

#include "base/error.h"
#include "common/text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

HWND MainWnd = nullptr;
int WindowWidth = 640;
int WindowHeight = 480;
int ColorDepth = 16;
int RasterThreads = 0;
std::atomic<int> WindowActive{0};
std::atomic<int> GLReady{0};
std::atomic<int> CloseRequested{0};

HWND Main_Window() {
    return MainWnd;
}

namespace {
char* CopyOf(const char* text) {
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (!copy) {
        NoMemoryERROR("args");
    }
    std::memcpy(copy, text, n);
    return copy;
}

bool IsOption(const char* arg) {
    return arg && (arg[0] == '-' || arg[0] == '/');
}

// Values of the first option of this name, at most 4; -1 when the option is absent.
int OptionValues(int argc, char** argv, const char* name, const char* values[4]) {
    for (int i = 1; i < argc; i++) {
        if (!IsOption(argv[i]) || !StrIEq(argv[i] + 1, name)) {
            continue;
        }
        int n = 0;
        for (int k = i + 1; k < argc && n < 4 && !IsOption(argv[k]); k++) {
            values[n++] = argv[k];
        }
        return n;
    }
    return -1;
}

} // namespace

const char* GetCmdWord(const char* src, char* dst, int max) {
    if (!src) {
        if (max > 0) {
            dst[0] = 0;
        }
        return nullptr;
    }
    auto blank = [](const char* p) { return *p != 0 && uint8_t(*p) <= 32; };
    while (blank(src)) {
        src++;
    }
    int n = 0;
    while (uint8_t(*src) > 32 && n < max) {
        dst[n++] = *src++;
    }
    if (n == max && max > 0) {
        dst[n - 1] = 0;
        while (uint8_t(*src) > 32) {
            src++;
        }
    } else if (max > 0) {
        dst[n] = 0;
    }
    while (blank(src)) {
        src++;
    }
    return src;
}

ArgList BuildArgList(const char* commandLine) {
    char word[256];
    int argc = 1;
    for (const char* p = commandLine; p && *p;) {
        p = GetCmdWord(p, word, sizeof word);
        argc++;
    }
    char** argv = static_cast<char**>(std::calloc(size_t(argc) + 1, sizeof(char*)));
    if (!argv) {
        NoMemoryERROR("args");
    }
    char module[256];
    GetModuleFileNameA(nullptr, module, sizeof module);
    argv[0] = CopyOf(module);
    const char* p = commandLine;
    for (int i = 1; i < argc; i++) {
        p = GetCmdWord(p, word, sizeof word);
        argv[i] = CopyOf(word);
    }
    return ArgList{argc, argv};
}

namespace {

// The window's values asked for: width, height and colour depth, in this order.
constexpr int kWindowValues = 3;

// A value of the option: its decimal value when above 0 (0: not taken), with a line on a value that
// is not wholly a whole number (as "640x480" or "big"), which the player would not see go otherwise.
int OptionValue(const char* option, const char* value, std::string& notes) {
    const int taken = std::max(std::atoi(value), 0);
    const bool whole = value[0] != 0 && std::strspn(value, "0123456789") == std::strlen(value);
    if (!whole) {
        char what[32] = "not taken";
        if (taken > 0) {
            std::snprintf(what, sizeof what, "taken as %d", taken);
        }
        char line[160];
        std::snprintf(line, sizeof line, "%s: \"%.40s\" is not a whole number, %s\n", option, value, what);
        notes += line;
    }
    return taken;
}

// "WxH", "width W" or "height H", with " at D bits" when a depth is given; empty for none of them.
std::string DescribeSize(int width, int height, int depth) {
    char text[64] = "";
    if (width > 0 && height > 0) {
        std::snprintf(text, sizeof text, "%dx%d", width, height);
    } else if (width > 0) {
        std::snprintf(text, sizeof text, "width %d", width);
    } else if (height > 0) {
        std::snprintf(text, sizeof text, "height %d", height);
    }
    std::string described = text;
    if (depth > 0) {
        std::snprintf(text, sizeof text, "%sat %d bits", described.empty() ? "" : " ", depth);
        described += text;
    }
    return described;
}

} // namespace

WindowAsk AskWindowSize(int argc, char** argv, const char* iniPath, const char* iniName) {
    WindowAsk asked;
    const char* values[4] = {};
    const int n = OptionValues(argc, argv, "WINDOW", values);
    if (n >= 1) {
        const char* option = nullptr;
        for (int i = 1; i < argc && option == nullptr; i++) {
            option = IsOption(argv[i]) && StrIEq(argv[i] + 1, "WINDOW") ? argv[i] : nullptr;
        }
        asked.source = option;
        int* fields[kWindowValues] = {&asked.width, &asked.height, &asked.depth};
        for (int i = 0; i < std::min(n, kWindowValues); i++) {
            *fields[i] = OptionValue(option, values[i], asked.notes);
        }
        if (n > kWindowValues) {
            asked.notes += std::string(option) + ": \"" + values[kWindowValues] +
                           "\" after the width, height and depth is not taken\n";
        }
        return asked;
    }
    asked.width = std::max(int(GetPrivateProfileIntA("WINDOW", "WIDTH", 0, iniPath)), 0);
    asked.height = std::max(int(GetPrivateProfileIntA("WINDOW", "HEIGHT", 0, iniPath)), 0);
    asked.depth = std::max(int(GetPrivateProfileIntA("WINDOW", "DEPTH", 0, iniPath)), 0);
    if (asked.width > 0 || asked.height > 0 || asked.depth > 0) {
        asked.source = iniName;
    }
    return asked;
}

void SettleWindowSize(const WindowAsk& asked, int* width, int* height, int* depth) {
    const bool tookW = asked.width > 0, tookH = asked.height > 0;
    if (tookW) {
        *width = asked.width;
    }
    if (tookH) {
        *height = asked.height;
    }
    if (asked.depth > 0) {
        *depth = asked.depth;
    }
    if (tookW || tookH) {
        *width = std::min(*width, 800);
        *height = std::min(std::min(*height, 600), *width);
        if (tookW) {
            if (std::abs(100 * *height - 75 * *width) > 5) {
                *height = *width * 3 / 4;
            }
        } else if (std::abs(100 * *height - (400 * *width) / 3) > 5) {
            *width = *height * 4 / 3;
        }
    }
    *depth = std::clamp(*depth, 16, 32);
}

std::string WindowSizeNote(const WindowAsk& asked, int width, int height, int depth) {
    const bool same = (asked.width <= 0 || asked.width == width) &&
                      (asked.height <= 0 || asked.height == height) &&
                      (asked.depth <= 0 || asked.depth == depth);
    if (asked.source == nullptr || same) {
        return "";
    }
    return std::string(asked.source) + ": opened " + DescribeSize(width, height, depth) + ", not the " +
           DescribeSize(asked.width, asked.height, asked.depth) + " asked";
}

int SettleRasterThreads(int argc, char** argv, const char* iniPath) {
    const char* values[4] = {};
    int threads = OptionValues(argc, argv, "THREADS", values) >= 1
                      ? std::atoi(values[0])
                      : int(GetPrivateProfileIntA("WINDOW", "THREADS", 0, iniPath));
    return std::max(threads, 0);
}
