// The DOS builds' own timer interrupt: counts every PIT interrupt at 36.4 Hz and passes every
// second one to the handler it replaced, which keeps the BIOS time of day at 18.2 Hz.
#include "dos/timerdos.h"

#include "dos/dosservices.h"
#include "dos/lowmem.h"
#include "platform/vdos/dos_compat.h"
#include "platform/vdos/dpmi.h"
#include "platform/vdos/memory.h"

namespace {

constexpr uint8_t kTimerInt = 8;
// The timer block: the real-mode stub's 128 bytes, the counter at 128, the flag at 132.
constexpr uint32_t kBlockBytes = 256;
constexpr uint32_t kStubBytes = 128;
constexpr uint32_t kCounter = 128;
constexpr uint32_t kOldHandlerRunning = 132;
constexpr uint32_t kLockedHandlerBytes = 256;
// Rate generator on channel 0, low then high byte; divisor 8000h (1193182 / 32768 Hz).
constexpr uint8_t kModeByte = 0x34;
constexpr uint16_t kGameDivisor = 0x8000;

struct Timer {
    bool installed = false;
    uint32_t block = 0;
    vdos::PmHandler oldPm = nullptr;
    vdos::RealVector oldReal;
};
Timer g_timer;

void ProgramPit(uint16_t divisor) {
    outp(0x43, kModeByte);
    outp(0x40, uint8_t(divisor & 0xFF));
    outp(0x40, uint8_t(divisor >> 8));
}

void CallOld() {
    if (g_timer.oldPm) {
        g_timer.oldPm();
    } else {
        outp(0x20, 0x20);
    }
}

void TimerInterrupt() {
    uint32_t flag = g_timer.block + kOldHandlerRunning;
    if (vdos::MemRead8(flag) != 0) {
        CallOld(); // came while the old handler runs: only the old handler counts it
        return;
    }
    uint32_t counter = g_timer.block + kCounter;
    uint32_t ticks = vdos::MemRead32(counter) + 1;
    vdos::MemWrite32(counter, ticks);
    if (ticks & 1) {
        outp(0x20, 0x20);
        return;
    }
    vdos::MemWrite8(flag, 1);
    CallOld(); // sends its own end-of-interrupt
    vdos::MemWrite8(flag, 0);
}

} // namespace

int TimerDos_Begin() {
    if (g_timer.installed) {
        Dos_Services().InternalError("timer");
        return 0; // (a report that returns: the installed timer stays as it is)
    }
    vdos::PmHandler oldPm = vdos::GetPmVector(kTimerInt);
    vdos::RealVector oldReal = vdos::GetRealVector(kTimerInt);
    uint32_t block = Dos_AllocLowMem(kBlockBytes, nullptr);
    if (block == 0) {
        return 0;
    }
    // The real-mode stub is not carried (every timer interrupt reaches the protected-mode
    // handler here); its bytes stay, cleared, so the counter keeps its place.
    vdos::MemFill(block, 0, kBlockBytes);
    g_timer = Timer{.installed = false, .block = block, .oldPm = oldPm, .oldReal = oldReal};
    vdos::SetPmVector(kTimerInt, TimerInterrupt);
    Dpmi_LockRegion(reinterpret_cast<const void*>(TimerInterrupt), kLockedHandlerBytes);
    vdos::SetRealVector(kTimerInt, vdos::RealVector{.segment = uint16_t(block >> 4), .offset = 0});
    ProgramPit(kGameDivisor);
    vdos::MemWrite32(block + kCounter, 0);
    g_timer.installed = true;
    static_assert(kCounter >= kStubBytes);
    return 1;
}

void TimerDos_End() {
    if (!g_timer.installed) {
        return;
    }
    ProgramPit(0); // 65536: 18.2 Hz
    vdos::SetRealVector(kTimerInt, g_timer.oldReal);
    vdos::SetPmVector(kTimerInt, g_timer.oldPm);
    g_timer.installed = false;
}

uint32_t TimerDos_TickAddress() {
    return g_timer.block ? g_timer.block + kCounter : 0;
}

uint32_t TimerDos_Ticks() {
    return g_timer.block ? vdos::MemRead32(g_timer.block + kCounter) : 0;
}
