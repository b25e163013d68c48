// The stop signals every program ends by: SIGINT, SIGTERM and SIGHUP.
#pragma once
#include <atomic>
#include <cstdint>

// What a stop signal asks of the program.
enum StopStep : int32_t {
    StopStep_EndInOrder, // end as a closed window does: save the settings and the player, status 0
    StopStep_EndNow,     // end at once by the signal, nothing saved
};

// The stop signals a program has had so far (lock-free: a signal handler counts them).
struct StopSignalCount {
    std::atomic<int32_t> interrupts{0};
};
static_assert(std::atomic<int32_t>::is_always_lock_free);

// The one rule of every program: a stop signal asks for the orderly end, and only a second SIGINT
// (Ctrl+C pressed again while the end takes its time) ends the program at once. A terminal that
// closes sends SIGHUP twice to the program in its foreground (the system, then the shell, in either
// order) and a session's end sends SIGTERM with SIGHUP: none of these may cut the saving short.
// Counts the signal and says what it asks for; safe in a signal handler.
StopStep StopSignal_Step(StopSignalCount& count, int signal);

// Catches the stop signals by the rule above; a signal the starter chose to ignore (nohup, a
// background job of a script) stays ignored. Called by the program's main before anything starts.
void StopSignal_Catch();
// Whether an orderly end was asked for and is not yet taken.
bool StopSignal_Requested();
// Takes the request: true once for each time an orderly end was asked for since the last take.
bool StopSignal_Take();
