// Window state shared by the entry, the input and the game loop; the argument list and
// the window-size rules of the start-up.
#include "shell/core/winstate.h"
#include "shell/win/winmain.h"

#include "base/error.h"
#include "common/text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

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

void SettleWindowSize(int argc, char** argv, const char* iniPath, int* width, int* height, int* depth) {
    int w = 0, h = 0, d = 0;
    const char* values[4] = {};
    int n = OptionValues(argc, argv, "WINDOW", values);
    if (n >= 1) {
        w = n >= 1 ? std::atoi(values[0]) : 0;
        h = n >= 2 ? std::atoi(values[1]) : 0;
        d = n >= 3 ? std::atoi(values[2]) : 0;
    } else {
        w = int(GetPrivateProfileIntA("WINDOW", "WIDTH", 0, iniPath));
        h = int(GetPrivateProfileIntA("WINDOW", "HEIGHT", 0, iniPath));
        d = int(GetPrivateProfileIntA("WINDOW", "DEPTH", 0, iniPath));
    }
    bool tookW = w > 0, tookH = h > 0;
    if (tookW) {
        *width = w;
    }
    if (tookH) {
        *height = h;
    }
    if (d > 0) {
        *depth = d;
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

int SettleRasterThreads(int argc, char** argv, const char* iniPath) {
    const char* values[4] = {};
    int threads = OptionValues(argc, argv, "THREADS", values) >= 1
                      ? std::atoi(values[0])
                      : int(GetPrivateProfileIntA("WINDOW", "THREADS", 0, iniPath));
    return std::max(threads, 0);
}
