// Test controls of the virtual DOS machine: the manual clock, the processor answer, and a
// look at the interrupt controller and the timer.
#pragma once
#include <cstdint>
#include <vector>

namespace vdos {
struct HostOps;
}

namespace vdos::test {

// The next Boots open this window host's window, also without a display; null: the window
// system's again.
void UseHost(const HostOps* host);

// Moves the manual clock; the work that falls due runs at the next poll point.
void AdvanceUs(uint64_t us);
// Every Idle moves the manual clock by this much first (0: only AdvanceUs moves it).
void SetIdleStepUs(uint64_t us);
// -1: the processor's own answer; 0 or 1: that answer.
void SetCpuHasMMX(int answer);

// How a machine waiting now would sleep, as with a window (window) or without: for how many
// microseconds at most (0: it does not sleep), and on which descriptors besides the window's.
struct SleepPlan {
    uint64_t us = 0;
    std::vector<int> fds;
};
SleepPlan PlanSleep(bool window);
// The window was last shown at this time; owed: a poll point since came too soon to show it again.
void ShownAtUs(uint64_t us, bool owed);

struct PicState {
    uint8_t mask = 0;
    uint8_t requested = 0;
    uint8_t inService = 0;
};
PicState Pic();
// Channel 0's divisor in force (65536 for a written 0) and the interrupts it has raised.
uint32_t PitDivisor();
uint64_t PitIrqCount();
// Scan-code bytes waiting in the keyboard controller (not yet latched).
int KeyboardBacklog();

// Holds a serial port's modem status lines (CTS 10h, DSR 20h, RI 40h, DCD 80h) whatever its
// line says; -1 gives them back to the line.
void SerialForceLines(int com, int lines);

} // namespace vdos::test
