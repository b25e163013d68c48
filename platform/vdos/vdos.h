// The virtual DOS machine of the DOS builds: start and end, the poll points where interrupt
// handlers run, the one virtual clock, and the small host services (paths, processor, quit).
#pragma once
#include "platform/vdos/network.h"
#include "platform/vdos/serial.h"
#include "platform/vdos/trackers.h"
#include "platform/vdos/video.h"

#include <cstdint>
#include <string>

namespace vdos {

// How a machine starts. Programs take the defaults; tests ask for a manual clock and no display.
struct Config {
    // Tests: time moves only by test::AdvanceUs (and test::SetIdleStepUs); else the monotonic clock.
    bool manualClock = false;
    // No window and no host devices; also chosen by KUV_HEADLESS=1 or a window that does not open.
    bool headless = false;
    // Whether the mouse driver answers its reset.
    bool mousePresent = true;
    // What DPMI function 0400h reports: 0x005A is 0.90, 0x0100 is 1.00 (major in the high byte).
    uint16_t dpmiVersion = 0x0100;
    // Debug watchdog: the program may run this many seconds of the real clock without a poll
    // point (0 = off); with a manual clock it counts machine calls instead (watchdogCalls).
    uint32_t watchdogSeconds = 0;
    uint32_t watchdogCalls = 10000000;
    // Window title of a run with a display.
    const char* title = "K.U.V.";
    // The video adapter, its BIOS and the stereo display stand-ins.
    VideoConfig video;
    // The serial ports and their lines.
    SerialConfig serial;
    // The VR helmet's resident driver (absent by default).
    HelmetConfig helmet;
    // The IPX driver and the UDP service (both absent by default).
    NetworkConfig network;
};

// Starts a fresh machine: memory cleared, the BIOS and DOS state, the PIC, the PIT at 18.2 Hz,
// no handlers of the program. Devices that other modules add register again after each Boot.
void Boot(const Config& config);
// The machine's end. Its window stays until the process ends, which takes it away without the
// program waiting on a display that may be going with it (a session's end).
void Shutdown();
bool Running();
// Counts the Boots: what a program kept from an earlier machine (a DOS memory block) is no longer
// its own.
uint32_t BootCount();
bool Headless();
// The program asked to run without a window (KUV_HEADLESS=1): its machines open none.
bool HeadlessAsked();
// Asks the window system whether a machine's window could open, and lets it go again: the line that
// says why not, naming the display tried; empty when it answers. A program asks before it touches
// its folder, so that a start without a display leaves nothing behind.
std::string DisplayProblem();

// Poll points: the only places where the program's interrupt handlers run. Every wait loop
// calls Idle; Sti delivers what became pending while interrupts were off; DelayMs waits.
void Idle();
void Cli();
void Sti();
bool InterruptsEnabled();
void DelayMs(uint32_t ms);
// How many input interrupts (the keyboard's, the mouse driver's events) handlers have run for since
// Boot: a wait for the next tick also ends on input this way. A serial line's are not input: a
// device that answers what the program asked every frame (the head tracker's samples) would end
// every such wait at once.
uint32_t InputInterrupts();

// The virtual clock: microseconds since Boot, the run-time clock in 1/100 s (the DOS clock()),
// and the sound kit's millisecond counter.
uint64_t NowUs();
uint32_t Clock100();
uint32_t MsCount();

// Processor identification: function 1, feature bit 23 (tests may override it).
bool CpuHasMMX();

// A DOS file name ('\' separators, any letter case) as a path of this system.
std::string HostPath(const char* dosName);

// The window was closed, or its display went away: the program should end in order.
bool QuitRequested();
// The window's display went away under the program (its X server ended): the machine went on
// without its window, as a headless one, and asked the program to end. Stays so for the process.
bool DisplayLost();

// What the machine noticed about the program: refused addresses, handlers that returned
// without their end-of-interrupt, calls of services it does not provide.
struct Diagnostics {
    uint32_t badAddresses = 0;
    uint32_t lastBadAddress = 0;
    uint32_t missedEoi = 0;
    int lastMissedEoiIrq = -1;
    uint32_t unsupportedCalls = 0;
    uint32_t droppedEvents = 0;
};
const Diagnostics& Diag();

// A fault that stops the program (the watchdog, a runaway device). The default prints the
// text and aborts; tests install one that throws. When a handler returns the machine goes on.
using FaultHandler = void (*)(const char* text);
FaultHandler SetFaultHandler(FaultHandler handler);

} // namespace vdos
