// Window state shared by the entry, the input and the game loop; the argument list and
// the window-size rules of the start-up.
#include "shell/core/winstate.h"
#include "shell/win/winmain.h"

#include "base/error.h"
#include "common/text.h"

#include <algorithm>
#include <cstdint>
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

// A minus sign and digits: a negative number, which no option's name is.
bool IsNegativeNumber(const char* arg) {
    return arg[0] == '-' && arg[1] != 0 && std::strspn(arg + 1, "0123456789") == std::strlen(arg + 1);
}

// Whether a negative number after the option is one of its values, or ends them as an option would.
enum class Negatives { EndValues, AreValues };

// Values of the first option of this name, at most 4; -1 when the option is absent. *option is the
// option as typed when given.
int OptionValues(int argc, char** argv, const char* name, const char* values[4], Negatives negatives,
                 const char** option = nullptr) {
    for (int i = 1; i < argc; i++) {
        if (!IsOption(argv[i]) || !StrIEq(argv[i] + 1, name)) {
            continue;
        }
        if (option) {
            *option = argv[i];
        }
        auto isValue = [negatives](const char* arg) {
            return !IsOption(arg) || (negatives == Negatives::AreValues && IsNegativeNumber(arg));
        };
        int n = 0;
        for (int k = i + 1; k < argc && n < 4 && isValue(argv[k]); k++) {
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
constexpr const char* kWindowKeys[kWindowValues] = {"WIDTH", "HEIGHT", "DEPTH"};
// The longest .INI value looked at: a whole size has a few digits.
constexpr int kIniValueChars = 64;

// The largest window.
constexpr int kMostWidth = 800;
constexpr int kMostHeight = 600;
// A size asked is 4:3 when its height lies within this many hundredths of a pixel of the width's.
constexpr int kShapeSlack = 5;
// The smallest window the programs run at: the full-screen pictures need a screen of 320x200 at the
// least, and the least 4:3 window that holds it is 320x240 (a smaller window would end the program).
constexpr int kLeastWidth = 320;
constexpr int kLeastHeight = 240;
constexpr int kLeastDepth = 16;
constexpr int kMostDepth = 32;

// A value of an option or the .INI file (`where` names it): its decimal value when above 0 (0: not
// taken), with a line on a value that is not wholly a whole number (as "640x480", "-640" or "big"),
// which the player would not see go otherwise.
int WholeValue(const std::string& where, const char* value, std::string& notes) {
    const long number = std::strtol(value, nullptr, 10);
    const int taken = int(std::clamp<long>(number, 0, INT32_MAX));
    const bool whole = value[0] != 0 && std::strspn(value, "0123456789") == std::strlen(value);
    if (!whole) {
        char what[32] = "not taken";
        if (taken > 0) {
            std::snprintf(what, sizeof what, "taken as %d", taken);
        }
        char line[160];
        std::snprintf(line, sizeof line, "%s: \"%.40s\" is not a whole number, %s\n", where.c_str(), value,
                      what);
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
    int* fields[kWindowValues] = {&asked.width, &asked.height, &asked.depth};
    const char* values[4] = {};
    const char* option = nullptr;
    const int n = OptionValues(argc, argv, "WINDOW", values, Negatives::AreValues, &option);
    if (n >= 1) {
        asked.source = option;
        for (int i = 0; i < std::min(n, kWindowValues); i++) {
            *fields[i] = WholeValue(option, values[i], asked.notes);
        }
        if (n > kWindowValues) {
            asked.notes += std::string(option) + ": \"" + values[kWindowValues] +
                           "\" after the width, height and depth is not taken\n";
        }
        return asked;
    }
    for (int i = 0; i < kWindowValues; i++) {
        char value[kIniValueChars];
        // a key that is not there, or has nothing after its '=', asks nothing
        if (GetPrivateProfileStringA("WINDOW", kWindowKeys[i], "", value, sizeof value, iniPath) > 0) {
            *fields[i] = WholeValue(std::string(iniName) + " [WINDOW] " + kWindowKeys[i], value, asked.notes);
        }
    }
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
        *width = std::min(*width, kMostWidth);
        *height = std::min(std::min(*height, kMostHeight), *width);
        if (tookW) {
            if (std::abs(100 * *height - 75 * *width) > kShapeSlack) {
                *height = *width * 3 / 4;
            }
        } else if (std::abs(100 * *height - (400 * *width) / 3) > kShapeSlack) {
            *width = *height * 4 / 3;
        }
        if (*width < kLeastWidth || *height < kLeastHeight) {
            *width = kLeastWidth;
            *height = kLeastHeight;
        }
    }
    *depth = std::clamp(*depth, kLeastDepth, kMostDepth);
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

namespace {

// A number of drawing threads asked for (`where` names the option or the .INI key): a whole number
// from 1 to most as it is, a larger one as most; each value not taken as it is gets a line.
int ThreadsValue(const std::string& where, const char* value, int most, std::string& notes) {
    const size_t said = notes.size();
    const int taken = WholeValue(where, value, notes);
    if (taken > most) {
        notes += where + ": \"" + value + "\" is more than " + std::to_string(most) + ", taken as " +
                 std::to_string(most) + "\n";
        return most;
    }
    if (taken == 0 && notes.size() == said) {
        notes += where + ": \"" + value + "\" is less than 1, not taken\n";
    }
    return taken;
}

} // namespace

RasterThreadsAsk SettleRasterThreads(int argc, char** argv, const char* iniPath, const char* iniName,
                                     int most) {
    RasterThreadsAsk asked;
    const char* values[4] = {};
    const char* option = nullptr;
    const int n = OptionValues(argc, argv, "THREADS", values, Negatives::AreValues, &option);
    if (n >= 1) {
        asked.threads = ThreadsValue(option, values[0], most, asked.notes);
        if (n > 1) {
            asked.notes += std::string(option) + ": \"" + values[1] + "\" after the number is not taken\n";
        }
        return asked;
    }
    char value[kIniValueChars];
    // a key that is not there, or has nothing after its '=', asks nothing
    if (GetPrivateProfileStringA("WINDOW", "THREADS", "", value, sizeof value, iniPath) > 0) {
        asked.threads = ThreadsValue(std::string(iniName) + " [WINDOW] THREADS", value, most, asked.notes);
    }
    return asked;
}
