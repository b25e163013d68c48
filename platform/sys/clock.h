// The program's one clock and sleep. Tests inject a manual source; nothing else reads the time.
#pragma once
#include <cstdint>

// Milliseconds of a monotonic clock; wraps modulo 2^32 like the system time it replaces.
uint32_t Sys_Milliseconds();
void Sys_Sleep(uint32_t ms);

// A sleep that a wake-up cuts short, for a thread that has nothing to do until something happens
// elsewhere (the tick timer moved, input reached a window). Sys_Wake may come from any thread; a
// sleeper takes the count before it looks at what it waits for, so no wake-up between the look and
// the sleep is lost. Sys_SleepUntilWoken returns at once when the count is no longer `seen`, else
// after the next wake-up or ms milliseconds.
uint32_t Sys_WakeCount();
void Sys_Wake();
void Sys_SleepUntilWoken(uint32_t ms, uint32_t seen);

// A replacement source (tests): both routines must be given. Null restores the real clock. A
// wake-up cuts a replacement's sleep short between its 1 ms steps.
struct ClockSource {
    uint32_t (*Milliseconds)();
    void (*Sleep)(uint32_t ms);
};
void Sys_SetClock(const ClockSource* source);
