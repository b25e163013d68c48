// The tick timer: recomputes the tick counter from the system's millisecond clock.
#include "base/timerwin.h"

#include "platform/sys/clock.h"
#include "platform/win32/mmtimer.h"

#include <mutex>

std::atomic<uint32_t> TickCounter{0};
std::atomic<uint32_t>* pTicks = nullptr;

namespace {

// The largest tick count whose milliseconds, doubled, still fit below 2^31: moving the
// base this often keeps elapsed * 2 + 27 from overflowing (about every 12.4 days).
constexpr uint32_t kRebasePeriod = 39045157;

uint32_t g_timerId = 0;
uint32_t g_baseTime = 0;
uint32_t g_lastTime = 0;
uint32_t g_baseTick = 0;
uint32_t g_lastValue = 0;
// The timer thread updates the base; the game thread may set it (TimerWin_SetTicks).
std::mutex g_baseLock;

} // namespace

int TimerWin_Begin() {
    TickCounter.store(0);
    g_lastValue = 0;
    g_baseTick = 0;
    g_baseTime = g_lastTime = timeGetTime();
    pTicks = &TickCounter;
    g_timerId = timeSetEvent(20, 20, Timer_Func, 0, TIME_PERIODIC);
    return g_timerId != 0 ? 1 : 0;
}

void TimerWin_End() {
    if (g_timerId != 0) {
        timeKillEvent(g_timerId);
        g_timerId = 0;
    }
}

void Timer_Func(uint32_t, uint32_t, uintptr_t, uintptr_t, uintptr_t) {
    if (pTicks == nullptr) {
        return;
    }
    std::unique_lock guard(g_baseLock);
    uint32_t past = g_lastValue - (g_baseTick + kRebasePeriod);
    if (past >= 1 && past <= 0x7FFFFFFEu) {
        g_baseTick = g_lastValue;
        g_baseTime = g_lastTime;
    }
    uint32_t now = timeGetTime();
    g_lastTime = now;
    uint32_t elapsed = now - g_baseTime;
    const uint32_t before = pTicks->load(std::memory_order_relaxed);
    const uint32_t value = g_baseTick + (elapsed * 2 + 27) / 55;
    g_lastValue = value;
    pTicks->store(value, std::memory_order_relaxed);
    guard.unlock();
    // a game thread sleeping for the next tick (a menu frame, the world's wait) goes on now
    if (value != before) {
        Sys_Wake();
    }
}

void TimerWin_SetTicks(uint32_t ticks) {
    std::lock_guard guard(g_baseLock);
    g_baseTick = g_lastValue = ticks;
    g_baseTime = g_lastTime = timeGetTime();
    TickCounter.store(ticks, std::memory_order_relaxed);
}

void TimerWin_SetClock(std::atomic<uint32_t>* ticks, uint32_t value) {
    if (ticks == pTicks && ticks == &TickCounter) {
        TimerWin_SetTicks(value); // the running timer counts on from the new value
    } else {
        ticks->store(value, std::memory_order_relaxed);
    }
}
