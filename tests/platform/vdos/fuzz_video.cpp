// Random register, memory and video BIOS traffic against a fresh machine's video adapter (all
// stand-ins present): nothing may crash or touch memory outside the machine, and every picture
// the adapter then scans out must be composable for the window.
#include "common/poison.h"
#include "platform/vdos/dos_compat.h"
#include "platform/vdos/dpmi.h"
#include "platform/vdos/memory.h"
#include "platform/vdos/simuleyes.h"
#include "platform/vdos/vdos.h"
#include "platform/vdos/video.h"
#include "tests/fuzz/fuzz_limits.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The set-up bytes and 500 steps of the longest kind, with room to spare.
constexpr size_t kMaxInput = 8192;

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t U8() { return at < size ? data[at++] : 0; }
    uint16_t U16() { return uint16_t(U8() | U8() << 8); }
    uint32_t U32() { return uint32_t(U16()) | uint32_t(U16()) << 16; }
};

constexpr uint16_t kPorts[] = {0x3C2, 0x3C4, 0x3C5, 0x3C6, 0x3C7, 0x3C8, 0x3C9,
                               0x3CC, 0x3CE, 0x3CF, 0x3D4, 0x3D5, 0x3DA, 0x3C0};
constexpr uint16_t kFunctions[] = {0x0003, 0x0013, 0x0093, 0x0F00, 0x4F00, 0x4F01,
                                   0x4F02, 0x4F03, 0x4F05, 0x4ED0, 0x4FD0, 0x1234};

// Kept from compose to compose, as the window keeps its picture: a fresh one would cost a clear
// of a whole screen of pixels before every conversion.
vdos::RgbPicture g_picture;
// The key of the scan-out last composed in this input, and room for the next one. Like the window,
// a picture whose key is the one composed before is not composed again: its conversion would read
// and write the very same bytes, and most steps change nothing that is seen. The key is made from
// every byte the conversion reads, so those reads are still checked.
std::vector<uint8_t> g_composedKey;
std::vector<uint8_t> g_key;
// Whether a step other than a compose ran since the last compose: two composes in a row see the
// same picture, and the second does not even need its key.
bool g_stepped = true;

// The bytes of a window read or write, kept from step to step with the part past a step's length
// poisoned: a read past it is still caught, and a step maps no fresh memory for them.
constexpr uint32_t kMaxTransfer = 0x11000;
std::vector<uint8_t> g_transfer(kMaxTransfer);

uint8_t* Transfer(uint32_t length, uint8_t value) {
    Mem_Unpoison(g_transfer.data(), g_transfer.size());
    std::memset(g_transfer.data(), value, length);
    Mem_Poison(g_transfer.data() + length, g_transfer.size() - length);
    return g_transfer.data();
}

void Compose() {
    if (!g_stepped) {
        return;
    }
    g_stepped = false;
    vdos::Scanout s;
    if (!vdos::GetScanout(&s)) {
        g_composedKey.clear();
        return;
    }
    vdos::ScanoutKey(s, &g_key);
    if (g_key == g_composedKey) {
        return;
    }
    vdos::ComposePicture(s, &g_picture);
    std::swap(g_key, g_composedKey);
}

void Step(Input& in, uint16_t segment) {
    uint8_t op = in.U8();
    g_stepped = g_stepped || op % 8 != 7;
    switch (op % 8) {
    case 0:
        outp(kPorts[in.U8() % std::size(kPorts)], in.U8());
        break;
    case 1:
        inp(kPorts[in.U8() % std::size(kPorts)]);
        break;
    case 2: {
        vdos::RealModeRegs r{};
        r.eax = kFunctions[in.U8() % std::size(kFunctions)] ^ ((op & 0x10) ? in.U8() : 0);
        r.ebx = in.U16();
        r.ecx = in.U16();
        r.edx = in.U16();
        r.es = (op & 0x20) ? in.U16() : segment;
        r.edi = in.U16();
        vdos::SimulateRealInt(0x10, r);
        break;
    }
    case 3: {
        uint32_t offset = in.U32() % 0x21000;
        uint32_t length = in.U16() % kMaxTransfer;
        uint8_t* buf = Transfer(length, in.U8());
        (op & 0x10) ? vdos::MemWrite(0xA0000 + offset, buf, length)
                    : vdos::MemRead(0xA0000 + offset, buf, length);
        break;
    }
    case 4: {
        uint32_t linear = 0;
        if (vdos::MapPhysical(0xE0000000u + in.U16(), 1 + in.U32() % 0x300000, &linear) == vdos::DPMI_OK) {
            vdos::MemFill(linear + in.U16(), in.U8(), in.U16());
        }
        break;
    }
    case 5: {
        std::vector<uint8_t> block(size_t(in.U16() % 400) + 1, in.U8());
        int w = int(in.U16() % 400), h = int(in.U16() % 300);
        if (size_t(w) * size_t(h) <= block.size()) {
            vdos::Svr_ImageCopy(in.U8() % 3, int16_t(in.U16()), int16_t(in.U16()), w, h, block.data());
        }
        vdos::Svr_SetDisplayMode(in.U8() % 4 == 0 ? 19 : 20);
        vdos::Svr_StereoEnable(in.U8() & 1);
        vdos::Svr_PageShow(1);
        break;
    }
    case 6:
        vdos::SetDisplayStereo(vdos::StereoLayout(in.U8() % 3));
        break;
    default:
        Compose();
        break;
    }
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
    vdos::Config config;
    config.manualClock = true;
    config.headless = true;
    uint8_t setup = in.U8();
    config.video.vbeVersion = (setup & 1) ? vdos::VBE_2_0 : vdos::VBE_1_2;
    config.video.stereoBios = true;
    config.video.simulEyes = true;
    config.video.lineGlasses = true;
    config.video.stereoView = vdos::StereoView(setup % 3);
    config.video.videoMemory = (setup & 2) ? (1u << 20) : (256u << 10);
    vdos::VbeModeInfo odd{.number = 0x140,
                          .width = uint16_t(in.U16() % 2048),
                          .height = uint16_t(in.U16() % 2048),
                          .bytesPerLine = uint16_t(in.U16() % 4096),
                          .granularityKb = uint16_t(in.U8()),
                          .windowKb = uint16_t(in.U8())};
    config.video.vbeModes.push_back(odd);
    vdos::Boot(config);
    vdos::SetFaultHandler([](const char*) {});
    uint16_t segment = 0, selector = 0, largest = 0;
    vdos::AllocDosMemory(64, &segment, &selector, &largest);
    vdos::Svr_Open();
    g_composedKey.clear();
    g_stepped = true;
    for (int steps = 0; in.More() && steps < 500; steps++) {
        Step(in, segment);
    }
    Compose();
    vdos::Shutdown();
    return 0;
}
