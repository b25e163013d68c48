// The program's end while its threads run: see exitguard.h.
#include "platform/sys/exitguard.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

std::atomic<bool> g_guarded{false};

// Ends the process without running a single static destructor, its output flushed.
[[noreturn]] void EndNow(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

// Runs before the destructors of every static object built before the guard was first set.
void EndAtOnce() {
    if (g_guarded.load()) {
        EndNow(1);
    }
}

} // namespace

[[noreturn]] void Sys_Exit(int status) {
    if (g_guarded.load()) {
        EndNow(status);
    }
    std::exit(status);
}

void Sys_GuardExit(bool on) {
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(EndAtOnce); });
    g_guarded = on;
}
