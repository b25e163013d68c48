// The program's one clock and sleep. Tests inject a manual source; nothing else reads the time.
#pragma once
#include <cstdint>

// Milliseconds of a monotonic clock; wraps modulo 2^32 like the system time it replaces.
uint32_t Sys_Milliseconds();
void Sys_Sleep(uint32_t ms);

// A replacement source (tests): both routines must be given. Null restores the real clock.
struct ClockSource {
    uint32_t (*Milliseconds)();
    void (*Sleep)(uint32_t ms);
};
void Sys_SetClock(const ClockSource* source);
