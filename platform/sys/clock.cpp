// The monotonic clock behind every time the game reads.
#include "platform/sys/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

uint32_t RealMilliseconds() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void RealSleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

constexpr ClockSource kRealClock = {.Milliseconds = RealMilliseconds, .Sleep = RealSleep};
std::atomic<const ClockSource*> g_clock{&kRealClock};

} // namespace

uint32_t Sys_Milliseconds() { return g_clock.load()->Milliseconds(); }
void Sys_Sleep(uint32_t ms) { g_clock.load()->Sleep(ms); }
void Sys_SetClock(const ClockSource* source) { g_clock.store(source ? source : &kRealClock); }
