// The DOS builds' own timer: the PIT at 36.4 Hz with a counter in conventional memory, used when
// the sound kit gives no periodic timer; the BIOS still sees its 18.2 Hz.
#pragma once
#include <cstdint>

// Installs the timer: 1, or 0 without conventional memory. A second installation is an
// internal error.
int TimerDos_Begin();
// Gives the PIT back its 18.2 Hz and puts back the vectors.
void TimerDos_End();
// The tick counter's linear address (the game's tick pointer), 0 before the first installation;
// and its value.
uint32_t TimerDos_TickAddress();
uint32_t TimerDos_Ticks();
