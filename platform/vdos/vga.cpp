// The machine's video adapter: the VGA's sequencer, graphics controller, CRTC, DAC and status
// registers, four planes of video memory with chain-4, the VESA modes' windows and frame
// buffer over the same memory, and the scan-out that tests and the window read.
#include "platform/vdos/memory.h"
#include "platform/vdos/vdosint.h"
#include "platform/vdos/video.h"

#include "common/poison.h"
#include "common/untraced.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vdos {
namespace {

constexpr uint32_t kPlaneBytes = 0x10000;
constexpr uint32_t kVgaBytes = 4 * kPlaneBytes; // the four planes: plane p, offset o at o x 4 + p
constexpr uint32_t kMinMemory = kVgaBytes;
constexpr uint32_t kMaxMemory = 64u << 20;
constexpr uint8_t kModeText = 0x03;
constexpr uint8_t kModeVga = 0x13;
constexpr uint8_t kModeVesa = 0xFF;
constexpr int kCrtcCount = 25;
constexpr int kSeqCount = 5;
constexpr int kGcCount = 9;
// CRTC 11h bit 7 write-protects registers 0..7 (all but the line-compare bit of 07h).
constexpr uint8_t kCrtcProtect = 0x80;
constexpr uint8_t kLineCompareBit = 0x10;
// Sequencer memory mode: chain-4.
constexpr uint8_t kChain4 = 0x08;

// The registers as the BIOS loads them for mode 13h and for text mode 03h.
constexpr std::array<uint8_t, kCrtcCount> kCrtc13 = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00,
                                                     0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                                     0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};
constexpr std::array<uint8_t, kCrtcCount> kCrtc03 = {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00,
                                                     0x4F, 0x0D, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                                     0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
constexpr std::array<uint8_t, kSeqCount> kSeq13 = {0x03, 0x01, 0x0F, 0x00, 0x0E};
constexpr std::array<uint8_t, kSeqCount> kSeq03 = {0x03, 0x00, 0x03, 0x00, 0x02};
constexpr std::array<uint8_t, kGcCount> kGc13 = {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF};
constexpr std::array<uint8_t, kGcCount> kGc03 = {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF};

struct Vga {
    VideoConfig config;
    std::span<uint8_t> memory; // video memory: the start of g_memory
    AdapterMode mode;
    uint8_t misc = 0;
    uint8_t seqIndex = 0;
    std::array<uint8_t, kSeqCount> seq{};
    uint8_t gcIndex = 0;
    std::array<uint8_t, kGcCount> gc{};
    uint8_t crtcIndex = 0;
    std::array<uint8_t, kCrtcCount> crtc{};
    // The DAC: 256 six-bit triples, a write index and a read index that step through R, G, B.
    std::array<uint8_t, 768> dac{};
    uint8_t dacWrite = 0;
    uint8_t dacWriteStep = 0;
    uint8_t dacRead = 0;
    uint8_t dacReadStep = 0;
    bool dacReading = false;
    uint8_t pelMask = 0xFF;
    // Input status reads so far: the retrace bit follows them, so that every wait ends.
    uint32_t statusReads = 0;
    StereoLayout display = StereoLayout::None;
};
Vga v;
// Kept from boot to boot, so that a boot costs no allocation: video memory of the largest size
// booted so far (what lies beyond the present size is poisoned), and the last VGA scan-out.
std::vector<uint8_t> g_memory;
std::vector<uint8_t> g_frame;

uint8_t Status() {
    uint32_t n = v.statusReads++;
    bool retrace = (n & 2) != 0;
    return uint8_t((retrace ? 0x08 : 0x00) | ((retrace || (n & 1)) ? 0x01 : 0x00));
}

uint8_t DacReadData() {
    uint8_t value = v.dac[size_t(v.dacRead) * 3 + v.dacReadStep];
    if (++v.dacReadStep == 3) {
        v.dacReadStep = 0;
        v.dacRead++;
    }
    return value;
}

// Steps through the colour components the same way for any value: untraced by the fuzz searches.
KUV_UNTRACED void DacWriteData(uint8_t value) {
    v.dac[size_t(v.dacWrite) * 3 + v.dacWriteStep] = uint8_t(value & 0x3F);
    if (++v.dacWriteStep == 3) {
        v.dacWriteStep = 0;
        v.dacWrite++;
    }
}

void CrtcWrite(uint8_t value) {
    uint8_t i = v.crtcIndex;
    if (i >= kCrtcCount) {
        return;
    }
    if ((v.crtc[0x11] & kCrtcProtect) != 0 && i <= 7) {
        if (i == 7) {
            v.crtc[7] = uint8_t((v.crtc[7] & ~kLineCompareBit) | (value & kLineCompareBit));
        }
        return;
    }
    v.crtc[i] = value;
}

uint8_t PortRead(uint16_t port) {
    switch (port) {
    case 0x3BA:
    case 0x3DA:
        return Status();
    case 0x3C2:
        return 0x00; // input status 0
    case 0x3C4:
        return v.seqIndex;
    case 0x3C5:
        return v.seqIndex < kSeqCount ? v.seq[v.seqIndex] : 0xFF;
    case 0x3C6:
        return v.pelMask;
    case 0x3C7:
        return v.dacReading ? 0x03 : 0x00;
    case 0x3C8:
        return v.dacWrite;
    case 0x3C9:
        return DacReadData();
    case 0x3CC:
        return v.misc;
    case 0x3CE:
        return v.gcIndex;
    case 0x3CF:
        return v.gcIndex < kGcCount ? v.gc[v.gcIndex] : 0xFF;
    case 0x3D4:
        return v.crtcIndex;
    case 0x3D5:
        return v.crtcIndex < kCrtcCount ? v.crtc[v.crtcIndex] : 0xFF;
    default:
        return 0xFF;
    }
}

void PortWrite(uint16_t port, uint8_t value) {
    // A palette upload writes the DAC's data port 768 times in a row: it skips the switch.
    if (port == 0x3C9) {
        DacWriteData(value);
        return;
    }
    switch (port) {
    case 0x3C2:
        v.misc = value;
        break;
    case 0x3C4:
        v.seqIndex = uint8_t(value & 0x07);
        break;
    case 0x3C5:
        if (v.seqIndex < kSeqCount) {
            v.seq[v.seqIndex] = value;
        }
        break;
    case 0x3C6:
        v.pelMask = value;
        break;
    case 0x3C7:
        v.dacRead = value;
        v.dacReadStep = 0;
        v.dacReading = true;
        break;
    case 0x3C8:
        v.dacWrite = value;
        v.dacWriteStep = 0;
        v.dacReading = false;
        break;
    case 0x3CE:
        v.gcIndex = uint8_t(value & 0x0F);
        break;
    case 0x3CF:
        if (v.gcIndex < kGcCount) {
            v.gc[v.gcIndex] = value;
        }
        break;
    case 0x3D4:
        v.crtcIndex = uint8_t(value & 0x3F);
        break;
    case 0x3D5:
        CrtcWrite(value);
        break;
    default:
        break; // the attribute controller and the rest: taken, no effect on the picture
    }
}

const PortDevice kPorts = {.In = PortRead, .Out = PortWrite};

// The VESA window that reads (or writes) reach: 0 for A, 1 for B, -1 for none.
int VesaWindow(bool write) {
    const VbeModeInfo& m = *v.mode.vbe;
    uint8_t need = write ? 0x04 : 0x02;
    if ((m.windowA & 0x01) && (m.windowA & need)) {
        return 0;
    }
    if ((m.windowB & 0x01) && (m.windowB & need)) {
        return 1;
    }
    return -1;
}

// How many bytes from a window offset reach video memory in one run, and where they start.
uint32_t VesaRun(uint32_t offset, uint32_t length, bool write, uint8_t** at) {
    const VbeModeInfo& m = *v.mode.vbe;
    uint32_t windowBytes = uint32_t(m.windowKb) * 1024;
    int w = VesaWindow(write);
    if (!m.windowed || w < 0 || offset >= windowBytes) {
        return 0;
    }
    uint64_t address = uint64_t(v.mode.bank[size_t(w)]) * m.granularityKb * 1024 + offset;
    if (address >= v.memory.size()) {
        return 0;
    }
    *at = v.memory.data() + address;
    uint64_t room = std::min<uint64_t>(windowBytes - offset, v.memory.size() - address);
    return uint32_t(std::min<uint64_t>(room, length));
}

// Window access in a VESA mode: fn(memory, bytes done so far, run) for the reachable runs;
// bytes outside the window or memory read as FFh and are not written.
template <typename Fn> void VesaAccess(uint32_t offset, uint32_t length, bool write, Fn fn) {
    uint32_t done = 0;
    while (done < length) {
        uint8_t* at = nullptr;
        uint32_t n = VesaRun(offset + done, length - done, write, &at);
        if (n == 0) {
            return;
        }
        fn(at, done, n);
        done += n;
    }
}

void VgaWriteByte(uint32_t offset, uint8_t value) {
    uint8_t mask = uint8_t(v.seq[2] & 0x0F);
    if (v.seq[4] & kChain4) {
        // Plane offset & 3 at offset >> 2: with the planes interleaved that is byte offset.
        if (mask & (1u << (offset & 3))) {
            v.memory[offset] = value;
        }
        return;
    }
    uint8_t* cell = v.memory.data() + size_t(offset) * 4;
    for (int p = 0; p < 4; p++) {
        if (mask & (1u << p)) {
            cell[p] = value;
        }
    }
}

// Unchained, a read gives the read map's plane of each cell.
KUV_UNTRACED void PlaneRead(uint32_t offset, uint8_t* out, uint32_t n) {
    const uint8_t* plane = v.memory.data() + size_t(offset) * 4 + (v.gc[4] & 3);
    for (uint32_t i = 0; i < n; i++) {
        out[i] = plane[size_t(i) * 4];
    }
}

void WindowRead(uint32_t offset, uint8_t* out, uint32_t length) {
    std::memset(out, 0xFF, length);
    if (v.mode.bios == kModeVesa) {
        VesaAccess(offset, length, false,
                   [&](uint8_t* at, uint32_t done, uint32_t n) { std::memcpy(out + done, at, n); });
        return;
    }
    const uint32_t n = offset < kPlaneBytes ? std::min(length, kPlaneBytes - offset) : 0;
    if (v.seq[4] & kChain4) {
        std::memcpy(out, v.memory.data() + offset, n); // plane offset & 3 at offset >> 2
        return;
    }
    PlaneRead(offset, out, n);
}

// Chained with every plane enabled, a run of bytes lands in video memory as it stands: how a
// 320 x 200 program draws each frame.
bool AllPlanesChained(uint32_t offset) {
    return (v.seq[4] & kChain4) != 0 && (v.seq[2] & 0x0F) == 0x0F && offset < kPlaneBytes;
}

// Unchained, byte i of a run goes to every enabled plane of cell offset + i (the run cut at the
// planes' end), a cell a step: a program clears the screen so before it sets its mode.
template <typename ByteAt> KUV_UNTRACED void PlanarRun(uint32_t offset, uint32_t length, ByteAt byteAt) {
    static_assert(std::endian::native == std::endian::little, "a cell's plane p is byte p of its word");
    const uint8_t mask = uint8_t(v.seq[2] & 0x0F);
    const uint32_t planes = (mask & 1 ? 0xFFu : 0u) | (mask & 2 ? 0xFF00u : 0u) |
                            (mask & 4 ? 0xFF0000u : 0u) | (mask & 8 ? 0xFF000000u : 0u);
    const uint32_t n = offset < kPlaneBytes ? std::min(length, kPlaneBytes - offset) : 0;
    uint8_t* cells = v.memory.data() + size_t(offset) * 4;
    for (uint32_t i = 0; i < n; i++) {
        uint32_t cell = 0;
        std::memcpy(&cell, cells + size_t(i) * 4, sizeof cell);
        cell = (cell & ~planes) | (uint32_t(byteAt(i)) * 0x01010101u & planes);
        std::memcpy(cells + size_t(i) * 4, &cell, sizeof cell);
    }
}

void WindowWrite(uint32_t offset, const uint8_t* data, uint32_t length) {
    if (v.mode.bios == kModeVesa) {
        VesaAccess(offset, length, true,
                   [&](uint8_t* at, uint32_t done, uint32_t n) { std::memcpy(at, data + done, n); });
        return;
    }
    if (AllPlanesChained(offset)) {
        std::memcpy(v.memory.data() + offset, data, std::min(length, kPlaneBytes - offset));
        return;
    }
    if ((v.seq[4] & kChain4) == 0) {
        PlanarRun(offset, length, [&](uint32_t i) { return data[i]; });
        return;
    }
    for (uint32_t i = 0; i < length && offset + i < kPlaneBytes; i++) {
        VgaWriteByte(offset + i, data[i]);
    }
}

void WindowFill(uint32_t offset, uint8_t value, uint32_t length) {
    if (v.mode.bios == kModeVesa) {
        VesaAccess(offset, length, true,
                   [&](uint8_t* at, uint32_t, uint32_t n) { std::memset(at, value, n); });
        return;
    }
    if (AllPlanesChained(offset)) {
        std::memset(v.memory.data() + offset, value, std::min(length, kPlaneBytes - offset));
        return;
    }
    if ((v.seq[4] & kChain4) == 0) {
        PlanarRun(offset, length, [&](uint32_t) { return value; });
        return;
    }
    for (uint32_t i = 0; i < length && offset + i < kPlaneBytes; i++) {
        VgaWriteByte(offset + i, value);
    }
}

const VideoWindow kWindow = {.Read = WindowRead, .Write = WindowWrite, .Fill = WindowFill};

// The VGA picture by the CRTC: width (CR01 + 1) x 4; lines from the vertical display end, the
// scan-line repeat and double scanning; rows CR13 x 2 plane bytes apart; pixel x in plane x & 3.
bool VgaScanout(Scanout* out) {
    int width = (v.crtc[0x01] + 1) * 4;
    uint32_t displayEnd = v.crtc[0x12] | ((v.crtc[0x07] & 0x02u) << 7) | ((v.crtc[0x07] & 0x40u) << 3);
    uint32_t repeat = (v.crtc[0x09] & 0x1Fu) + 1;
    uint32_t doubled = (v.crtc[0x09] & 0x80) ? 2 : 1;
    int lines = int((displayEnd + 1) / repeat / doubled);
    if (lines <= 0) {
        return false;
    }
    uint32_t rowBytes = uint32_t(v.crtc[0x13]) * 2;
    uint32_t start = uint32_t(v.crtc[0x0C]) << 8 | v.crtc[0x0D];
    g_frame.resize(size_t(width) * size_t(lines));
    for (int y = 0; y < lines; y++) {
        uint8_t* row = g_frame.data() + size_t(y) * size_t(width);
        const uint32_t rowStart = (start + uint32_t(y) * rowBytes) & (kPlaneBytes - 1);
        // Planes interleaved byte by byte make a row that does not wrap one run of memory.
        if (rowStart + uint32_t(width - 1) / 4 < kPlaneBytes) {
            std::memcpy(row, v.memory.data() + size_t(rowStart) * 4, size_t(width));
            continue;
        }
        for (int x = 0; x < width; x++) {
            uint32_t offset = (rowStart + uint32_t(x >> 2)) & (kPlaneBytes - 1);
            row[x] = v.memory[size_t(offset) * 4 + size_t(x & 3)];
        }
    }
    out->width = width;
    out->height = lines;
    out->pitch = width;
    out->pixels = g_frame.data();
    return true;
}

bool VesaScanout(Scanout* out) {
    const VbeModeInfo& m = *v.mode.vbe;
    if (m.bitsPerPixel != 8 || m.memoryModel != 4) {
        return false; // only palette pictures reach the window
    }
    uint32_t pitch = VbeBytesPerLine(m);
    if (pitch < m.width || uint64_t(pitch) * m.height > v.memory.size()) {
        return false;
    }
    out->width = m.width;
    out->height = m.height;
    out->pitch = int(pitch);
    out->pixels = v.memory.data();
    return true;
}

void SplitEyes(Scanout* out, StereoLayout layout) {
    if (layout == StereoLayout::None || out->height < 2) {
        return;
    }
    out->eyePitch = out->pitch * 2;
    out->eye[0] = out->pixels;
    if (layout == StereoLayout::AlternateLines) {
        out->eyeWidth = out->width;
        out->eyeHeight = out->height / 2;
        out->eye[1] = out->pixels + out->pitch;
        return;
    }
    out->eyeWidth = out->width / 2;
    out->eyeHeight = (out->height + 1) / 2;
    out->eye[1] = out->pixels + out->width / 2;
}

bool ScanoutSource(Scanout* out) {
    return GetScanout(out);
}

} // namespace

uint32_t VbeBytesPerLine(const VbeModeInfo& m) {
    return m.bytesPerLine ? m.bytesPerLine : uint32_t(m.width) * ((m.bitsPerPixel + 7u) / 8u);
}

std::vector<VbeModeInfo> DefaultVbeModes() {
    return {
        VbeModeInfo{.number = 0x100, .width = 640, .height = 400},
        VbeModeInfo{.number = 0x101, .width = 640, .height = 480},
        VbeModeInfo{.number = 0x103, .width = 800, .height = 600},
        VbeModeInfo{.number = 0x105, .width = 1024, .height = 768},
        VbeModeInfo{.number = 0x111, .width = 640, .height = 480, .bitsPerPixel = 16, .memoryModel = 6},
    };
}

void VideoReset(const VideoConfig& config) {
    v = Vga{};
    v.config = config;
    if (v.config.vbeModes.size() > VBE_MODES_MAX) {
        v.config.vbeModes.resize(VBE_MODES_MAX);
    }
    uint32_t bytes = std::clamp(config.videoMemory, kMinMemory, kMaxMemory);
    Mem_Unpoison(g_memory.data(), g_memory.size());
    if (g_memory.size() < bytes) {
        g_memory.resize(bytes);
    }
    std::memset(g_memory.data(), 0, bytes);
    Mem_Poison(g_memory.data() + bytes, g_memory.size() - bytes);
    v.memory = std::span<uint8_t>(g_memory.data(), bytes);
    AddPorts(0x3B0, 0x30, &kPorts);
    SetVideoWindow(&kWindow);
    AddPhysicalMemory(v.config.frameBufferAddress, v.memory);
    SetScanoutSource(ScanoutSource);
    VideoBiosReset();
    VgaSetMode(kModeText, false); // the memory was cleared whole just above
    SimulEyesReset(v.config.simulEyes);
}

const VideoConfig& VideoSettings() {
    return v.config;
}

AdapterMode& Adapter() {
    return v.mode;
}

std::span<uint8_t> VideoMemory() {
    return v.memory;
}

void VgaSetMode(uint8_t mode, bool clear) {
    bool graphics = mode == kModeVga;
    v.seq = graphics ? kSeq13 : kSeq03;
    v.gc = graphics ? kGc13 : kGc03;
    v.crtc = graphics ? kCrtc13 : kCrtc03;
    v.misc = graphics ? 0x63 : 0x67;
    v.seqIndex = v.gcIndex = v.crtcIndex = 0;
    v.dac.fill(0);
    v.dacWrite = v.dacWriteStep = v.dacRead = v.dacReadStep = 0;
    v.dacReading = false;
    v.pelMask = 0xFF;
    v.mode = AdapterMode{.bios = graphics ? kModeVga : kModeText};
    if (clear) {
        std::memset(v.memory.data(), 0, kVgaBytes);
    }
    StereoBiosOff();
}

void VbeSetMode(const VbeModeInfo& mode, bool linear, bool clear) {
    v.mode = AdapterMode{.bios = kModeVesa, .vbe = &mode, .linear = linear};
    if (clear) {
        uint64_t used = std::min<uint64_t>(uint64_t(VbeBytesPerLine(mode)) * mode.height, v.memory.size());
        std::memset(v.memory.data(), 0, size_t(used));
    }
    StereoBiosOff();
}

bool GetScanout(Scanout* out) {
    if (!out || v.memory.empty()) {
        return false;
    }
    *out = Scanout{};
    out->dac = v.dac.data();
    out->view = v.config.stereoView;
    if (SimulEyesEyes(out)) {
        return true;
    }
    bool shown = v.mode.bios == kModeVesa ? VesaScanout(out) : v.mode.bios == kModeVga && VgaScanout(out);
    if (!shown) {
        return false;
    }
    StereoLayout layout = v.display;
    bool glassesSplit = v.config.lineGlasses && v.mode.bios == kModeVga && out->height >= 400;
    if (layout == StereoLayout::None && (StereoBiosShowing() || glassesSplit)) {
        layout = StereoLayout::AlternateLines;
    }
    SplitEyes(out, layout);
    return true;
}

void SetDisplayStereo(StereoLayout layout) {
    v.display = layout;
}

} // namespace vdos
