// Shared inside the virtual DOS machine only: the parts of one module that another one uses.
#pragma once
#include "platform/vdos/device.h"
#include "platform/vdos/dpmi.h"
#include "platform/vdos/input.h"
#include "platform/vdos/vdos.h"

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

// The window and host devices (host_sdl.cpp, or none).
struct HostOps {
    bool (*Start)(const char* title);
    void (*Stop)();
    void (*Pump)(bool* quit);
    void (*Present)(const Scanout* picture); // null: nothing to show
};
const HostOps* WindowHost();

} // namespace vdos
