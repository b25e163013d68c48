// Random port, interrupt, memory and DPMI traffic against a fresh virtual DOS machine with the
// DOS drivers installed: nothing may crash, write outside the machine, or hang.
#include "dos/joystick.h"
#include "dos/keyblock.h"
#include "dos/keyboard.h"
#include "dos/mouse.h"
#include "dos/timerdos.h"
#include "platform/vdos/device.h"
#include "platform/vdos/dos_compat.h"
#include "platform/vdos/dpmi.h"
#include "platform/vdos/hostinput.h"
#include "platform/vdos/memory.h"
#include "platform/vdos/vdos.h"
#include "platform/vdos/vdostest.h"
#include "tests/fuzz/fuzz_limits.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Enough bytes for the most steps an input may take.
constexpr size_t kMaxInput = 16384;

// Reads the input as a stream of bytes; past the end everything is 0.
struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t U8() { return at < size ? data[at++] : 0; }
    uint16_t U16() { return uint16_t(U8() | U8() << 8); }
    uint32_t U32() { return uint32_t(U16()) | uint32_t(U16()) << 16; }
};

constexpr uint16_t kPorts[] = {0x20, 0x21, 0x40, 0x41, 0x42, 0x43, 0x60, 0x61, 0x64, 0x201, 0x3DA, 0xA0};
constexpr uint8_t kInts[] = {0x21, 0x33, 0x10, 0x2F, 0x31, 0x7A, 0x08, 0x09};

// Handlers the input may install on hardware interrupts: well-behaved, forgetful, and one
// that lets other interrupts in.
void HandlerEoi() {
    outp(0x20, 0x20);
}
void HandlerNoEoi() {
    inp(0x60);
}
void HandlerSti() {
    vdos::Sti();
    outp(0x20, 0x20);
}
constexpr vdos::PmHandler kHandlers[] = {HandlerEoi, HandlerNoEoi, HandlerSti, nullptr};

std::vector<uint8_t> g_vram(1 << 16);

void Regs(Input& in, vdos::Regs& r) {
    r.eax = in.U32();
    r.ebx = in.U32();
    r.ecx = in.U16();
    r.edx = in.U16();
    r.es = in.U16();
}

void Step(Input& in, bool& timerOn, bool& absentRead) {
    uint8_t op = in.U8();
    switch (op % 16) {
    case 0: {
        uint16_t port = (op & 0x10) ? in.U16() : kPorts[in.U8() % std::size(kPorts)];
        outp(port, in.U8());
        break;
    }
    case 1:
        inp(kPorts[in.U8() % std::size(kPorts)]);
        break;
    case 2: {
        vdos::Regs r;
        Regs(in, r);
        vdos::SoftInt(kInts[in.U8() % std::size(kInts)], r);
        break;
    }
    case 3: {
        vdos::RealModeRegs rm{};
        rm.eax = in.U32();
        rm.ecx = in.U16();
        rm.es = in.U16();
        rm.edi = in.U16();
        vdos::SimulateRealInt(kInts[in.U8() % std::size(kInts)], rm);
        rm.cs = in.U16();
        rm.ip = in.U16();
        vdos::CallRealProc(rm);
        break;
    }
    case 4:
        vdos::test::AdvanceUs(in.U16() % 20000);
        vdos::Idle();
        break;
    case 5:
        vdos::Idle();
        break;
    case 6:
        (op & 0x10) ? vdos::Cli() : vdos::Sti();
        break;
    case 7: {
        std::array<uint8_t, 6> bytes{};
        size_t n = 1 + in.U8() % 6;
        for (size_t i = 0; i < n; i++) {
            bytes[i] = in.U8();
        }
        vdos::HostScanBytes(std::span<const uint8_t>(bytes.data(), n));
        vdos::HostKeyEvent(in.U8(), (op & 0x10) != 0, (op & 0x20) != 0);
        break;
    }
    case 8:
        vdos::HostMouseMotion(int16_t(in.U16()), int16_t(in.U16()));
        vdos::HostMouseButton(in.U8() % 4, (op & 0x10) != 0);
        break;
    case 9:
        vdos::HostJoystickReads((op & 0x10) != 0, in.U16() % 3000, in.U16() % 3000, in.U8());
        break;
    case 10: {
        uint16_t seg = 0, sel = 0, largest = 0;
        if (op & 0x10) {
            vdos::AllocDosMemory(in.U16(), &seg, &sel, &largest);
        } else {
            vdos::FreeDosMemory(in.U16());
        }
        uint16_t first = 0;
        vdos::AllocDescriptors(in.U8() % 4, &first);
        vdos::SetSegmentBase(in.U16(), in.U32());
        vdos::SetSegmentLimit(in.U16(), in.U32());
        vdos::FreeDescriptor(in.U16());
        break;
    }
    case 11: {
        uint32_t linear = (op & 0x10) ? in.U32() : in.U32() % 0x110000;
        uint32_t length = in.U16() % 4096;
        std::vector<uint8_t> buf(length, 0x33);
        (op & 0x20) ? vdos::MemWrite(linear, buf.data(), length) : vdos::MemRead(linear, buf.data(), length);
        vdos::MemFill(linear, in.U8(), length);
        vdos::SelWrite(in.U16(), in.U32(), buf.data(), length);
        vdos::LowPtr(linear, length);
        break;
    }
    case 12:
        vdos::SetPmVector(uint8_t(8 + in.U8() % 8), kHandlers[in.U8() % std::size(kHandlers)]);
        break;
    case 13: {
        int mode = int(in.U8() % 3) - 1;
        vdos::HostJoystickReads(true, 1 + in.U8(), 1 + in.U8(), 0);
        // No stick at all: the driver polls to its limit, 140000 reads whatever the input, longer
        // than all the rest of an input takes. Once an input is enough to reach either failure
        // (at the start or in a frame) and what follows it.
        if (op & 0x10 && !absentRead) {
            vdos::HostJoystickReads(false, 0, 0, 0);
            absentRead = true;
        }
        Joystick_Controller(mode);
        int x = 0, y = 0;
        MouseGetMotionDistance(&x, &y);
        break;
    }
    case 14:
        if (timerOn) {
            TimerDos_End();
        } else {
            timerOn = TimerDos_Begin() == 1;
        }
        break;
    default: {
        uint32_t linear = 0;
        if (vdos::MapPhysical(0xE0000000 + in.U16(), in.U32() % 0x20000, &linear) == vdos::DPMI_OK &&
            (op & 0x10)) {
            vdos::UnmapPhysical(linear);
        }
        KeyBlock_Bind(in.U8(), in.U8(), in.U8());
        break;
    }
    }
}

void Quiet(const char*) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return -1;
    }
    Input in{data, size};
    vdos::Config config;
    config.manualClock = true;
    config.headless = true;
    config.mousePresent = (in.U8() & 1) != 0;
    // Room for the adapter's every mode and no more: a boot clears the whole of it.
    config.video.videoMemory = 1u << 20;
    vdos::Boot(config);
    vdos::SetFaultHandler(Quiet);
    std::memset(g_vram.data(), 0, g_vram.size()); // one block clear: a loop checks every byte
    vdos::AddPhysicalMemory(0xE0000000, g_vram);
    SetKeyboardHandler();
    SetMouseHandler();
    vdos::HostJoystickReads(true, 10, 10, 0);
    Joystick_Controller(1); // every input starts from an active joystick
    bool timerOn = false;
    bool absentRead = false;
    for (int steps = 0; in.More() && steps < 2000; steps++) {
        Step(in, timerOn, absentRead);
    }
    vdos::Sti();
    vdos::Idle();
    Joystick_Controller(-1);
    TimerDos_End();
    RestoreMouseHandler();
    RestoreKeyboardHandler();
    KeyBlock_SetAddress(0);
    vdos::SetFaultHandler(nullptr);
    vdos::Shutdown();
    return 0;
}
