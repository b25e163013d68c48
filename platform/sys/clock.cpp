// The monotonic clock behind every time the game reads, and the wake-ups that end its sleeps.
#include "platform/sys/clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

uint32_t RealMilliseconds() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void RealSleep(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

constexpr ClockSource kRealClock = {.Milliseconds = RealMilliseconds, .Sleep = RealSleep};
std::atomic<const ClockSource*> g_clock{&kRealClock};

// The count is changed under the lock, so that a sleeper between its test and its wait cannot
// miss the notification.
std::mutex g_wakeLock;
std::condition_variable g_wakeUp;
std::atomic<uint32_t> g_wakes{0};

bool WokenSince(uint32_t seen) {
    return g_wakes.load() != seen;
}

// A replacement clock moves only when it is slept on: its sleep goes in 1 ms steps, so that time
// runs on exactly as far as the wake-up that ends the wait.
void SteppedSleep(const ClockSource* source, uint32_t ms, uint32_t seen) {
    for (uint32_t slept = 0; slept < ms && !WokenSince(seen); slept++) {
        source->Sleep(1);
    }
}

} // namespace

uint32_t Sys_Milliseconds() {
    return g_clock.load()->Milliseconds();
}
void Sys_Sleep(uint32_t ms) {
    g_clock.load()->Sleep(ms);
}
void Sys_SetClock(const ClockSource* source) {
    g_clock.store(source ? source : &kRealClock);
}

uint32_t Sys_WakeCount() {
    return g_wakes.load();
}

void Sys_Wake() {
    {
        std::lock_guard hold(g_wakeLock);
        g_wakes.fetch_add(1);
    }
    g_wakeUp.notify_all();
}

void Sys_SleepUntilWoken(uint32_t ms, uint32_t seen) {
    const ClockSource* source = g_clock.load();
    if (source != &kRealClock) {
        SteppedSleep(source, ms, seen);
        return;
    }
    std::unique_lock hold(g_wakeLock);
    g_wakeUp.wait_for(hold, std::chrono::milliseconds(ms), [seen] { return WokenSince(seen); });
}
