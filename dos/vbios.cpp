// The video BIOS and VESA services: interrupt 10h through DPMI's real-mode call with a
// transfer buffer below 1 MB, the VESA 2.0 frame-buffer modes and their selector, and the
// VESA 1.x windowed modes with bank switching.
#include "dos/vbios.h"

#include "common/bytes.h"
#include "dos/lowmem.h"
#include "platform/vdos/dpmi.h"
#include "platform/vdos/memory.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr uint32_t kInfoBytes = 512;
constexpr uint32_t kModeInfoBytes = 256;
constexpr uint16_t kEndOfList = 0xFFFF;
// Mode attributes: supported, extended information, colour, graphics, no windowed access,
// linear frame buffer.
constexpr uint16_t kAttrSupported = 0x0001;
constexpr uint16_t kAttrExtended = 0x0002;
constexpr uint16_t kAttrColour = 0x0008;
constexpr uint16_t kAttrGraphics = 0x0010;
constexpr uint16_t kAttrNoWindow = 0x0040;
constexpr uint16_t kAttrLinear = 0x0080;
constexpr uint16_t kVesa2Needs = kAttrSupported | kAttrExtended | kAttrColour | kAttrGraphics | kAttrLinear;
constexpr uint16_t kVesa1Needs = kAttrSupported | kAttrExtended | kAttrColour | kAttrGraphics;
// Capabilities bit 1: the controller is not VGA compatible.
constexpr uint32_t kCapNotVga = 0x0002;
constexpr uint8_t kPackedPixel = 4;
constexpr uint16_t kLinearBit = 0x4000;
// Window attributes: exists, writable.
constexpr uint8_t kWindowUsable = 0x05;
// The frame buffer's descriptor: present, writable data, byte granular.
constexpr uint16_t kFrameBufferRights = 0x8092;
// A mode list longer than this is not a list.
constexpr int kModeListMax = 0x4000;

// Offsets in the mode information block.
enum : size_t {
    MI_ATTRIBUTES = 0,
    MI_WINDOW_A = 2,
    MI_WINDOW_B = 3,
    MI_GRANULARITY = 4,
    MI_WINDOW_SIZE = 6,
    MI_SEGMENT_A = 8,
    MI_SEGMENT_B = 10,
    MI_BYTES_PER_LINE = 16,
    MI_WIDTH = 18,
    MI_HEIGHT = 20,
    MI_PLANES = 24,
    MI_BITS = 25,
    MI_MODEL = 27,
    MI_PHYSICAL = 40,
};

struct VBios {
    uint32_t transfer = 0; // linear address, 0 until taken
    Vesa2FrameBuffer frameBuffer;
    Vesa1State vesa1;
};
VBios g_vb;

std::array<uint8_t, kInfoBytes> g_info;
std::array<uint8_t, kModeInfoBytes> g_modeInfo;

uint16_t Ax(const VBiosRegs& r) {
    return uint16_t(r.eax & 0xFFFF);
}

// 4F00h with the signature in the first bytes of the information block.
bool ControllerInfo(const char signature[4]) {
    g_info.fill(0);
    std::memcpy(g_info.data(), signature, 4);
    VBiosRegs r;
    r.eax = 0x4F00;
    return VBios_CallInt10(r, g_info.data(), kInfoBytes) && Ax(r) == VBE_SUCCESS;
}

bool SaysVesa() {
    return std::memcmp(g_info.data(), "VESA", 4) == 0;
}

uint16_t InfoVersion() {
    return GetU16(g_info.data() + 4);
}

// The mode list entry at index of the information block's list; false when it cannot be read.
bool ModeListEntry(int index, uint16_t* mode) {
    uint32_t list = uint32_t(GetU16(g_info.data() + 16)) * 16 + GetU16(g_info.data() + 14);
    uint8_t word[2] = {};
    if (index >= kModeListMax || !vdos::MemRead(list + uint32_t(index) * 2, word, 2)) {
        return false;
    }
    *mode = GetU16(word);
    return true;
}

bool ModeInfo(uint16_t mode) {
    g_modeInfo.fill(0);
    VBiosRegs r;
    r.eax = 0x4F01;
    r.ecx = mode;
    return VBios_CallInt10(r, g_modeInfo.data(), kModeInfoBytes) && Ax(r) == VBE_SUCCESS;
}

uint16_t Mi16(size_t at) {
    return GetU16(g_modeInfo.data() + at);
}

bool HasAll(uint16_t attributes, uint16_t needed) {
    return (attributes & needed) == needed;
}

bool Vesa2Usable(int minWidth, int minHeight, int maxWidth, int maxHeight, int maxPixels) {
    int w = Mi16(MI_WIDTH), h = Mi16(MI_HEIGHT);
    return HasAll(Mi16(MI_ATTRIBUTES), kVesa2Needs) && g_modeInfo[MI_MODEL] == kPackedPixel &&
           g_modeInfo[MI_BITS] == 8 && g_modeInfo[MI_PLANES] == 1 && w % 16 == 0 && h % 2 == 0 &&
           w >= minWidth && w <= maxWidth && h >= minHeight && h <= maxHeight && int64_t(w) * h <= maxPixels;
}

// Frees the selector; the mapping only when the host can take it back (DPMI 1.0).
void ReleaseMapping() {
    Vesa2FrameBuffer& fb = g_vb.frameBuffer;
    if (fb.selector != -1) {
        Dpmi_FreeDescriptor(uint16_t(fb.selector));
        fb.selector = -1;
    }
    if (fb.linear != 0) {
        if ((vdos::DpmiVersion() >> 8) >= 1) {
            vdos::UnmapPhysical(fb.linear);
        }
        fb.linear = 0;
    }
}

// A selector for size bytes at linear: 0 on failure (the descriptor freed again).
int MakeSelector(uint32_t linear, uint32_t size) {
    uint16_t sel = 0;
    if (vdos::AllocDescriptors(1, &sel) != vdos::DPMI_OK) {
        return 0;
    }
    if (vdos::SetAccessRights(sel, kFrameBufferRights) != vdos::DPMI_OK ||
        vdos::SetSegmentBase(sel, linear) != vdos::DPMI_OK ||
        vdos::SetSegmentLimit(sel, size - 1) != vdos::DPMI_OK) {
        vdos::FreeDescriptor(sel);
        return 0;
    }
    g_vb.frameBuffer.selector = sel;
    g_vb.frameBuffer.offset = 0;
    return 1;
}

// Whether a found windowed mode passes the size, format and window tests; its window then.
bool Vesa1Usable(int width, int height, int* window) {
    uint16_t attributes = Mi16(MI_ATTRIBUTES);
    if (!HasAll(attributes, kVesa1Needs) || (InfoVersion() >= 0x0200 && (attributes & kAttrNoWindow))) {
        return false;
    }
    if (g_modeInfo[MI_MODEL] != kPackedPixel || g_modeInfo[MI_BITS] != 8 || g_modeInfo[MI_PLANES] != 1 ||
        Mi16(MI_WIDTH) != width || Mi16(MI_HEIGHT) != height) {
        return false;
    }
    int granularity = Mi16(MI_GRANULARITY), size = Mi16(MI_WINDOW_SIZE);
    // A window smaller than the granularity leaves parts of the mode out of reach.
    if (granularity < 1 || granularity > 64 || size < 1 || size > 64 || granularity > size) {
        return false;
    }
    if ((g_modeInfo[MI_WINDOW_A] & kWindowUsable) == kWindowUsable) {
        *window = 0;
        return true;
    }
    if ((g_modeInfo[MI_WINDOW_B] & kWindowUsable) == kWindowUsable) {
        *window = 1;
        return true;
    }
    return false;
}

// Writes or fills count bytes at offset x + row x width, one window at a time.
template <typename Fn> void Vesa1Walk(int x, int row, int count, Fn write) {
    Vesa1State& s = g_vb.vesa1;
    int64_t offset = int64_t(x) + int64_t(row) * s.width;
    int done = 0;
    while (done < count && offset >= 0 && offset <= INT32_MAX) {
        VESA1_SetBank(int(offset));
        int64_t room = int64_t(s.windowEnd) - offset;
        if (room <= 0 || offset < s.windowStart) {
            return; // the window does not reach it: nothing more can be written
        }
        int n = int(std::min<int64_t>(room, count - done));
        write(s.windowBase + uint32_t(offset - s.windowStart), done, n);
        done += n;
        offset += n;
    }
}

} // namespace

int VBios_AllocTransferBuffer() {
    if (g_vb.transfer == 0) {
        g_vb.transfer = Dos_AllocLowMem(VBIOS_TRANSFER_BYTES, nullptr);
    }
    return g_vb.transfer != 0 ? 1 : 0;
}

int VBios_CallInt10(VBiosRegs& regs, void* block, uint32_t length) {
    if (block && (g_vb.transfer == 0 || length > VBIOS_TRANSFER_BYTES)) {
        return 0;
    }
    if (block && !vdos::MemWrite(g_vb.transfer, block, length)) {
        return 0;
    }
    vdos::RealModeRegs rm{};
    rm.eax = regs.eax;
    rm.ebx = regs.ebx;
    rm.ecx = regs.ecx;
    rm.edx = regs.edx;
    if (block) {
        rm.es = uint16_t(g_vb.transfer >> 4);
        rm.edi = 0;
    }
    vdos::SimulateRealInt(0x10, rm);
    regs.eax = rm.eax;
    regs.ebx = rm.ebx;
    regs.ecx = rm.ecx;
    regs.edx = rm.edx;
    if (block) {
        vdos::MemRead(g_vb.transfer, block, length);
    }
    return 1;
}

void VBios_Int10(VBiosRegs& regs) {
    VBios_CallInt10(regs, nullptr, 0);
}

int Dpmi_FreeDescriptor(uint16_t selector) {
    return vdos::FreeDescriptor(selector) == vdos::DPMI_OK ? 1 : 0;
}

int VESA2_ListModes(Vesa2Mode* list, int capacity, int minWidth, int minHeight, int maxWidth, int maxHeight,
                    int maxPixels) {
    if (!list || capacity <= 0 || !VBios_AllocTransferBuffer() || !ControllerInfo("VBE2") || !SaysVesa() ||
        InfoVersion() < 0x0200 || (GetU32(g_info.data() + 10) & kCapNotVga)) {
        return 0;
    }
    int count = 0;
    for (int i = 0; count < capacity; i++) {
        // The list may lie inside the block, which the mode information call overwrites.
        uint16_t mode = kEndOfList;
        if (!ControllerInfo("VBE2") || !ModeListEntry(i, &mode) || mode == kEndOfList || !ModeInfo(mode)) {
            break;
        }
        if (!Vesa2Usable(minWidth, minHeight, maxWidth, maxHeight, maxPixels)) {
            continue;
        }
        int w = Mi16(MI_WIDTH), h = Mi16(MI_HEIGHT);
        bool seen = std::any_of(list, list + count,
                                [&](const Vesa2Mode& e) { return e.width == w && e.height == h; });
        if (!seen) {
            list[count++] =
                Vesa2Mode{.mode = mode, .width = w, .height = h, .bytesPerLine = Mi16(MI_BYTES_PER_LINE)};
        }
    }
    return count;
}

int VESA2_SetMode(int mode) {
    if (!VBios_AllocTransferBuffer() || !ModeInfo(uint16_t(mode))) {
        return 0;
    }
    VBiosRegs r;
    r.eax = 0x4F02;
    r.ebx = uint32_t(mode) | kLinearBit;
    VBios_Int10(r);
    if (Ax(r) != VBE_SUCCESS) {
        return 0;
    }
    ReleaseMapping();
    uint32_t size = uint32_t(Mi16(MI_BYTES_PER_LINE)) * Mi16(MI_HEIGHT);
    uint32_t linear = 0;
    // The host is given the size less one and maps the whole pages it touches.
    if (size == 0 ||
        vdos::MapPhysical(GetU32(g_modeInfo.data() + MI_PHYSICAL), size - 1, &linear) != vdos::DPMI_OK) {
        return 0;
    }
    g_vb.frameBuffer.linear = linear;
    return MakeSelector(linear, size);
}

void VESA2_ReleaseFrameBuffer() {
    ReleaseMapping();
}

const Vesa2FrameBuffer& VESA2_FrameBuffer() {
    return g_vb.frameBuffer;
}

Vesa1State& VESA1_State() {
    return g_vb.vesa1;
}

int VESA1_FindMode(int width, int height) {
    if (!VBios_AllocTransferBuffer() || !vdos::MemFill(g_vb.transfer, 0, kModeInfoBytes) ||
        !ControllerInfo("SSok") || !SaysVesa() || InfoVersion() < 0x0100) {
        return 0;
    }
    for (int i = 0;; i++) {
        ControllerInfo("SSok");
        uint16_t mode = kEndOfList;
        if (!SaysVesa() || !ModeListEntry(i, &mode) || mode == kEndOfList) {
            return 0;
        }
        int window = 0;
        if (!ModeInfo(mode) || !Vesa1Usable(width, height, &window)) {
            continue;
        }
        Vesa1State& s = g_vb.vesa1;
        s.mode = mode;
        s.width = width;
        s.height = height;
        s.window = window;
        s.windowBase = uint32_t(Mi16(window == 0 ? MI_SEGMENT_A : MI_SEGMENT_B)) * 16;
        s.granularity = Mi16(MI_GRANULARITY) * 1024;
        s.windowSize = Mi16(MI_WINDOW_SIZE) * 1024;
        s.windowStart = -1;
        s.windowEnd = -2;
        return 1;
    }
}

int VESA1_SetMode() {
    Vesa1State& s = g_vb.vesa1;
    VBiosRegs r;
    r.eax = 0x4F02;
    r.ebx = uint32_t(s.mode) & 0x3FFF;
    VBios_Int10(r);
    if (Ax(r) != VBE_SUCCESS) {
        return 0;
    }
    s.windowStart = -1;
    s.windowEnd = -2;
    return 1;
}

void VESA1_SetBank(int offset) {
    Vesa1State& s = g_vb.vesa1;
    if (offset >= s.windowStart && offset < s.windowEnd) {
        return;
    }
    if (s.granularity <= 0) {
        return;
    }
    int bank = offset / s.granularity;
    s.windowStart = bank * s.granularity;
    s.windowEnd = s.windowStart + s.windowSize;
    VBiosRegs r;
    r.eax = 0x4F05;
    r.ebx = uint32_t(s.window & 1); // BH = 0: set
    r.edx = uint32_t(bank) & 0xFFFF;
    VBios_Int10(r);
}

void VESA1_PutBytes(int x, int row, int count, const uint8_t* source) {
    if (!source) {
        return;
    }
    Vesa1Walk(x, row, count,
              [&](uint32_t at, int done, int n) { vdos::MemWrite(at, source + done, uint32_t(n)); });
}

void VESA1_FillBytes(int x, int row, int count, uint8_t value) {
    Vesa1Walk(x, row, count, [&](uint32_t at, int, int n) { vdos::MemFill(at, value, uint32_t(n)); });
}

void VBios_Done() {
    g_vb = VBios{};
}
