// Message boxes on stderr, with an optional dialog.
#include "platform/win32/msgbox.h"

#include "common/cp866.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace {
// Atomic, so the hook can be changed while another thread shows a box.
std::atomic<MessageBoxDialog> g_dialog{nullptr};
}

int MessageBoxA(HWND, const char* text, const char* caption, UINT) {
    std::string t = Cp866_ToUtf8(text ? text : "");
    std::string c = Cp866_ToUtf8(caption ? caption : "");
    if (c.empty()) {
        std::fprintf(stderr, "%s\n", t.c_str());
    } else {
        std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
    }
    std::fflush(stderr);
    // Loaded once, so the pointer tested is the one called. The strings passed live only until
    // this function returns, so the hook must not keep them.
    if (MessageBoxDialog d = g_dialog.load()) {
        d(t.c_str(), c.c_str());
    }
    return IDOK;
}

void MessageBox_SetDialog(MessageBoxDialog dialog) {
    g_dialog.store(dialog);
}
