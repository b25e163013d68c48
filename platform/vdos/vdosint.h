// Shared inside the virtual DOS machine only: the parts of one module that another one uses.
#pragma once
#include "platform/vdos/device.h"
#include "platform/vdos/dpmi.h"
#include "platform/vdos/hostinput.h"
#include "platform/vdos/serial.h"
#include "platform/vdos/trackers.h"
#include "platform/vdos/vdos.h"
#include "platform/vdos/video.h"

#include <array>
#include <span>

#include <cstdint>

namespace vdos {

// machine.cpp
uint64_t ClockUs(); // the clock without the watchdog's count
void WatchCall();   // one machine call made outside a poll point
void Fault(const char* format, ...) __attribute__((format(printf, 1, 2)));
Diagnostics& DiagMut();
void NoteBadAddress(uint32_t linear);
void NoteUnsupported(const char* what, uint32_t number);

// memory.cpp
void MemReset();
// dpmi.cpp
void DpmiReset(uint16_t version);
// bios.cpp: the BIOS data, the default handlers and the DOS services
void BiosReset(bool manualClock);
// ports.cpp
void PortsReset();
// pic.cpp
void PicReset();
int PicNextIrq();             // the request to deliver now, -1 for none
void PicAcknowledge(int irq); // request -> in service
bool PicInService(int irq);
// pit.cpp
void PitReset();
// keyboard.cpp
void KbcReset();
void KbcPump(); // latches the next byte when the controller may send it
// mouse.cpp
void MouseReset(bool present);
bool MouseTakeEvent(MouseEventHandler* handler, uint16_t* bits);
// gameport.cpp
void GamePortReset();

// vga.cpp: the video adapter, shared with its BIOS (vbe.cpp) and the glasses' SDK stand-in.
struct AdapterMode {
    uint8_t bios = 0x03;              // 03h text, 13h VGA graphics, FFh a VESA mode
    const VbeModeInfo* vbe = nullptr; // the VESA mode in force
    bool linear = false;              // set with its frame buffer
    std::array<uint32_t, 2> bank{};   // windows A and B, in granularity units
};
void VideoReset(const VideoConfig& config);
const VideoConfig& VideoSettings();
AdapterMode& Adapter();
std::span<uint8_t> VideoMemory();
// BIOS modes 03h and 13h: registers to their defaults, the DAC cleared, memory cleared on request.
void VgaSetMode(uint8_t mode, bool clear);
// A VESA mode's bytes per scan line (its own, or width x bytes per pixel).
uint32_t VbeBytesPerLine(const VbeModeInfo& mode);
// A VESA mode: memory cleared on request, both windows at bank 0.
void VbeSetMode(const VbeModeInfo& mode, bool linear, bool clear);
// vbe.cpp: the video BIOS interrupt, its ROM tables, and the 3D stereo BIOS's state.
void VideoBiosReset();
bool StereoBiosShowing();
void StereoBiosOff();
// simuleyes.cpp: the glasses' SDK; the eyes it shows while stereo is on.
void SimulEyesReset(bool present);
bool SimulEyesEyes(Scanout* out);

// present.cpp: the composed picture as a window of width x height shows it: a 640 x 480 screen
// scaled whole to fit at its 4:3 shape and centred (two eyes side by side fill its middle half), each
// window pixel the picture's pixel under its centre, black elsewhere. Rows of out are pitch pixels
// apart.
void ScalePicture(const RgbPicture& picture, int width, int height, uint32_t* out, int pitch);

// uart.cpp: the serial ports and their lines (closed again at shutdown).
void SerialReset(const SerialConfig& config, bool manualClock);
void SerialShutdown();
// headtracker.cpp: the head tracker as an in-process line end (the name a port opens as "mem:").
void HeadTrackerReset();
const char* HeadTrackerLineName();
// helmet.cpp: the helmet's resident driver on INT 33h, and the display port named by VIPPORT.
void HelmetReset(const HelmetConfig& config);
void VipPortReset();
// network.cpp: the IPX driver, the UDP service and the hub (their sockets closed at shutdown).
void NetworkReset(const NetworkConfig& config);
void NetworkShutdown();
// ports.cpp
bool PortClaimed(uint16_t port);

// The window and host devices (host_sdl.cpp, or none).
struct HostOps {
    // False: no window (none opens once the display went away).
    bool (*Start)(const char* title);
    // Lets the window go without asking the window system anything (its display may be going with
    // the program, or gone): the window stays until the process's end takes it away.
    void (*Stop)();
    void (*Pump)(bool* quit);
    // null: nothing to show. A picture equal to the one shown before is shown again only after the
    // window system lost it (the window was uncovered or resized).
    void (*Present)(const Scanout* picture);
    // Sleeps until the window has input (taken as Pump takes it), one of fds has input, or us
    // microseconds passed.
    void (*WaitForInput)(uint64_t us, std::span<const int> fds, bool* quit);
    // The window's display went away under the program (its X server ended), found by one of the
    // calls above, which then failed: the host is asked nothing more but to Stop. Stays so.
    bool (*Lost)();
    // Whether the window system answers, asked before any machine starts and let go again: the line
    // that says why not, empty when it does (DisplayProblem). Null: a host that always answers.
    std::string (*Probe)();
};
const HostOps* WindowHost();

} // namespace vdos
