// The game's clock: a 32-bit tick counter, one tick every 27.5 ms (about 36.4 a second).
#pragma once
#include <atomic>
#include <cstdint>

// The counter, written by the timer thread (and set by the network's clock
// synchronisation), read by the game thread: one aligned 32-bit value.
extern std::atomic<uint32_t> TickCounter;

// Points at TickCounter while the timer runs, null before TimerWin_Begin:
// code that runs before the timer must not read the ticks. The DOS builds point it at a counter of
// their own, which the timer never moves.
extern std::atomic<uint32_t>* pTicks;

// The current tick, read through the tick pointer.
inline uint32_t CurrentTick() {
    return pTicks->load(std::memory_order_relaxed);
}

// Starts the 20 ms periodic timer; 1 when it started, else 0.
int TimerWin_Begin();
// Stops the timer when one runs. The tick pointer stays set.
void TimerWin_End();
// Sets the counter and makes that value the timer's new base, so that the next updates count
// on from it (the network's clock synchronisation sets the game's clock this way).
void TimerWin_SetTicks(uint32_t ticks);
// Sets a game clock to a value: the running timer's counter as TimerWin_SetTicks does, any other
// (a program that counts its ticks itself and points pTicks at its own counter, a test's) directly.
void TimerWin_SetClock(std::atomic<uint32_t>* ticks, uint32_t value);
// One update of the counter from the system time (the timer callback; tests call it directly);
// a change of the counter wakes the sleepers of Sys_SleepUntilWoken.
void Timer_Func(uint32_t id, uint32_t msg, uintptr_t user, uintptr_t dw1, uintptr_t dw2);
