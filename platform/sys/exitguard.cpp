// The program's end while its threads run: see exitguard.h.
#include "platform/sys/exitguard.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

std::atomic<bool> g_guarded{false};

// Runs before the destructors of every static object built before the guard was first set.
void EndAtOnce() {
    if (!g_guarded.load()) {
        return;
    }
    std::fflush(nullptr);
    std::_Exit(1);
}

} // namespace

[[noreturn]] void Sys_Exit(int status) {
    if (!g_guarded.load()) {
        std::exit(status);
    }
    std::fflush(nullptr);
    std::_Exit(status);
}

void Sys_GuardExit(bool on) {
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(EndAtOnce); });
    g_guarded = on;
}
