// What the head trackers take from their devices, at random: bytes from the head tracker's
// serial line into its packet reader and filter, and a helmet driver's sensor block and reports
// into the helmet's start-up walk, head readings and puck keys. Nothing may crash, read or write
// outside its buffers, or give an angle outside a turn.
#include "dos/headtrack.h"
#include "dos/iglasses.h"
#include "dos/keyblock.h"
#include "dos/lowmem.h"
#include "dos/tracksvc.h"
#include "dos/vfx1.h"
#include "platform/vdos/trackers.h"
#include "platform/vdos/vdos.h"
#include "tests/fuzz/fuzz_limits.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// A sensor block of a few kilobytes with its frames, or some hundred serial-line packets.
constexpr size_t kMaxInput = 8192;

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t U8() { return at < size ? data[at++] : 0; }
    int16_t S16() { return int16_t(uint16_t(U8() | U8() << 8)); }
};

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

void Packets(Input& in) {
    iGlasses_ResetReader(1 + in.U8() % 8, in.U8() & 1);
    while (in.More()) {
        size_t chunk = std::min<size_t>(in.U8(), in.size - in.at);
        iGlasses_Feed(in.data + in.at, chunk);
        in.at += chunk;
        int32_t yaw = -1, pitch = -1;
        iGlasses_Filtered(&yaw, &pitch);
        Check(yaw >= 0 && yaw <= 0x7FFF && pitch >= 0 && pitch <= 0x7FFF);
    }
}

int (*g_sense)(int) = nullptr;
int AddController(const char*, int (*handler)(int)) {
    g_sense = handler;
    return handler(1);
}
void DelController(const char*) {
    g_sense = nullptr;
}
const DosTrackServices kGame = {
    .Controllers_Add = AddController,
    .Controllers_Del = DelController,
    .TrackerPortNum = [] { return 0; },
    .TrackerPortAddr = [] { return -1; },
    .TrackerPortIRQ = [] { return -1; },
    .TrackerPortUse16550A = [] { return 0; },
    .CenterYawCell = [](int) -> int32_t* { return nullptr; },
    .CenterPitchCell = [](int) -> int32_t* { return nullptr; },
};

void Helmet(Input& in) {
    size_t length = std::min<size_t>(size_t(in.U8()) | size_t(in.U8()) << 8, in.size - in.at);
    vdos::Config c;
    c.manualClock = true;
    c.headless = true;
    c.helmet.present = true;
    c.helmet.sensors.assign(in.data + in.at, in.data + in.at + length);
    c.helmet.controlFails = (in.U8() & 1) != 0;
    in.at += length;
    vdos::Boot(c);
    g_sense = nullptr;
    DosTrack_SetServices(&kGame);
    KeyBlock_SetAddress(Dos_AllocLowMem(KEYBLOCK_SIZE, nullptr));
    if (VFX1_Init()) {
        VFX1_SetModeActive(1);
        VFX1_HeadTrackOn();
        CyberPuck_Slider_State(-1);
        VFX1_DisplayCommand(in.U8() & 1);
        VFX1_DisplayControl(in.U8() & 1);
        for (int frame = 0; frame < 8 && in.More() && g_sense; frame++) {
            vdos::HelmetSetHead(in.S16(), in.S16());
            vdos::HelmetSetPuck(in.S16(), in.S16(), in.U8());
            g_sense(0);
            int32_t yaw = -1, pitch = -1;
            HeadTrack_Read(&yaw, &pitch, 0);
            Check(yaw >= 0 && yaw < 4096 && pitch >= 0 && pitch < 4096);
        }
        VFX1_HeadTrackOff();
        CyberPuck_Slider_State(0);
    }
    VFX1_Reset();
    HeadTrack_SetHandler(nullptr, nullptr, nullptr);
    KeyBlock_SetAddress(0);
    DosTrack_SetServices(nullptr);
    vdos::Shutdown();
}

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
    if (in.U8() & 1) {
        Helmet(in);
    } else {
        Packets(in);
    }
    return 0;
}
