// The stop signals every program ends by: see stopsignal.h.
#include "platform/sys/stopsignal.h"

#include <csignal>

namespace {

// The SIGINT that ends the program at once: the second.
constexpr int32_t kInterruptsToEndNow = 2;

StopSignalCount g_count;
// The handler only marks the request (lock-free atomics are safe there); the program's frame or
// window thread takes it.
std::atomic<bool> g_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnStopSignal(int signal) {
    if (StopSignal_Step(g_count, signal) == StopStep_EndNow) {
        // the usual end by the signal: it stays blocked until this handler returns
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    g_requested = true;
}

} // namespace

StopStep StopSignal_Step(StopSignalCount& count, int signal) {
    if (signal != SIGINT) {
        return StopStep_EndInOrder;
    }
    const int32_t interrupts = count.interrupts.fetch_add(1) + 1;
    return interrupts >= kInterruptsToEndNow ? StopStep_EndNow : StopStep_EndInOrder;
}

void StopSignal_Catch() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
}

bool StopSignal_Requested() {
    return g_requested.load();
}

bool StopSignal_Take() {
    return g_requested.exchange(false);
}
