// The video BIOS: interrupt 10h's mode set and query, the VESA BIOS Extension (controller and
// mode information, mode set and query, bank switching) with its tables in the video ROM, and
// the 3D stereo BIOS extension when the machine has one.
#include "common/bytes.h"
#include "platform/vdos/memory.h"
#include "platform/vdos/vdosint.h"
#include "platform/vdos/video.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vdos {
namespace {

constexpr uint16_t kRomSegment = 0xC000;
// Offsets inside the ROM segment. Each text and its terminator must end before the next offset:
// the product text takes 26 of the 32 bytes up to 0x0150.
constexpr uint16_t kOemText = 0x0100;
constexpr uint16_t kVendorText = 0x0120;
constexpr uint16_t kProductText = 0x0130;
constexpr uint16_t kRevisionText = 0x0150;
constexpr uint16_t kModeList = 0x0200; // for callers that did not ask for a VBE 2.0 answer
constexpr uint16_t VBE_OK = 0x004F;
constexpr uint16_t VBE_FAILED = 0x014F;
// A VBE 2.0 answer places the mode list in the block's reserved area (the caller's memory).
constexpr uint32_t kInBlockModeList = 34;
// BX carries the mode number in its low nine bits and flags above them: 0x4101 is mode 0x101 with
// the linear frame buffer.
constexpr uint16_t kModeNumberMask = 0x01FF;
constexpr uint16_t kLinearBit = 0x4000;
constexpr uint16_t kKeepMemoryBit = 0x8000;
// The 3D stereo BIOS: its presence answer and its requests around a stereo mode.
constexpr uint16_t kStereoPresent = 0x3344;
constexpr uint16_t kStereoFrame = 0x3D01; // the mode just set carries a stereo frame
constexpr uint16_t kStereoOff = 0x3D02;
constexpr uint16_t kStereoOn = 0x3D03; // the glasses switch to stereo (after 3D01h)

struct Bios {
    IntService previous = nullptr;
    bool stereoFrame = false; // 3D01h since the last mode set
    bool stereoOn = false;
};
Bios b;

// The result points into the settings' mode list, so it holds only while that list is unchanged;
// null means no such mode.
const VbeModeInfo* FindMode(uint16_t number) {
    for (const VbeModeInfo& m : VideoSettings().vbeModes) {
        if (m.number == number) {
            return &m;
        }
    }
    return nullptr;
}

// The product is taken in 64 bits so that it cannot wrap. A pitch of 1024 bytes over 768 lines
// needs 786432 bytes, which 512 KB of video memory does not hold.
bool Fits(const VbeModeInfo& m) {
    return uint64_t(VbeBytesPerLine(m)) * m.height <= VideoMemory().size();
}

bool Vbe2() {
    return VideoSettings().vbeVersion >= VBE_2_0;
}

// Offset first, then segment: the order in which a real-mode far pointer lies in memory.
void PutFar(uint8_t* at, uint16_t segment, uint16_t offset) {
    PutU16(at, offset);
    PutU16(at + 2, segment);
}

void Answer(Regs& r, uint16_t ax) {
    SetLo16(r.eax, ax);
}

void WriteRomText(uint16_t offset, const char* text) {
    MemWrite(uint32_t(kRomSegment) * 16 + offset, text, uint32_t(std::strlen(text) + 1));
}

void ControllerInfo(Regs& r) {
    uint32_t at = RegsLinear(r, r.es, r.edi);
    char signature[4] = {};
    // The caller's signature has to be read before the answer overwrites it, since it decides the
    // answer's form.
    if (at == 0 || !MemRead(at, signature, 4)) {
        Answer(r, VBE_FAILED);
        return;
    }
    // Both the adapter and the caller must speak 2.0. An older caller may have set aside only 256
    // bytes, and the longer answer would run over what follows them.
    bool v2 = Vbe2() && std::memcmp(signature, "VBE2", 4) == 0;
    // The list pointer is built from ES, which is a segment only in real mode. Its offset must
    // also stay within 16 bits: DI = 0xFFDD still passes, 0xFFDE falls back to the list in ROM.
    bool listInBlock = v2 && r.realMode && Lo16(r.edi) + kInBlockModeList < 0x10000;
    std::array<uint8_t, 512> block{};
    std::memcpy(block.data(), "VESA", 4);
    PutU16(block.data() + 4, VideoSettings().vbeVersion);
    PutFar(block.data() + 6, kRomSegment, kOemText);
    PutU32(block.data() + 10, 0); // capabilities: a 6-bit DAC, VGA compatible
    // Memory is told in 64 KB units: 1 MB gives 16.
    PutU16(block.data() + 18, uint16_t(VideoMemory().size() >> 16));
    if (listInBlock) {
        PutFar(block.data() + 14, r.es, uint16_t(Lo16(r.edi) + kInBlockModeList));
        size_t n = 0;
        for (const VbeModeInfo& m : VideoSettings().vbeModes) {
            PutU16(block.data() + kInBlockModeList + 2 * n++, m.number);
        }
        PutU16(block.data() + kInBlockModeList + 2 * n, 0xFFFF);
    } else {
        PutFar(block.data() + 14, kRomSegment, kModeList);
    }
    // The last of these pointers ends at byte 33, right before the in-block mode list at 34.
    if (v2) {
        PutU16(block.data() + 20, 0x0100);
        PutFar(block.data() + 22, kRomSegment, kVendorText);
        PutFar(block.data() + 26, kRomSegment, kProductText);
        PutFar(block.data() + 30, kRomSegment, kRevisionText);
    }
    if (!MemWrite(at, block.data(), v2 ? 512 : 256)) {
        Answer(r, VBE_FAILED);
        return;
    }
    Answer(r, VBE_OK);
}

// A windowed and linear mode that fits gives 0x9F under VBE 2.0. A mode marked failsToSet still
// reports bit 0 here when it fits; only SetMode turns it down.
uint16_t ModeAttributes(const VbeModeInfo& m) {
    uint16_t a = 0x001E; // extended information, BIOS output, colour, graphics
    if (Fits(m)) {
        a |= 0x0001;
    }
    if (Vbe2() && !m.windowed) {
        a |= 0x0040;
    }
    if (Vbe2() && m.linear) {
        a |= 0x0080;
    }
    return a;
}

void ModeInfo(Regs& r) {
    const VbeModeInfo* m = FindMode(Lo16(r.ecx) & kModeNumberMask);
    uint32_t at = RegsLinear(r, r.es, r.edi);
    if (!m || at == 0) {
        Answer(r, VBE_FAILED);
        return;
    }
    std::array<uint8_t, 256> block{};
    uint8_t* p = block.data();
    uint32_t pitch = VbeBytesPerLine(*m);
    PutU16(p + 0, ModeAttributes(*m));
    p[2] = m->windowA;
    p[3] = m->windowB;
    PutU16(p + 4, m->granularityKb);
    PutU16(p + 6, m->windowKb);
    // Bit 0 of a window's attributes says that the window exists; an absent one gets segment 0.
    PutU16(p + 8, (m->windowA & 1) ? 0xA000 : 0);
    PutU16(p + 10, (m->windowB & 1) ? 0xA000 : 0);
    PutU32(p + 12, 0); // no far window function: bank switching through 4F05h
    PutU16(p + 16, uint16_t(pitch));
    PutU16(p + 18, m->width);
    PutU16(p + 20, m->height);
    p[22] = 8;
    p[23] = 16;
    p[24] = 1; // planes
    p[25] = m->bitsPerPixel;
    p[26] = 1; // banks
    p[27] = m->memoryModel;
    p[28] = 0;
    uint64_t page = uint64_t(pitch) * m->height;
    // Image pages beyond the first, capped to a byte. With 307200 bytes a page, 1 MB holds three
    // and the answer is 2. The test for a zero page guards the division.
    p[29] = uint8_t(
        page && page <= VideoMemory().size() ? std::min<uint64_t>(VideoMemory().size() / page - 1, 255) : 0);
    p[30] = 1;
    if (Vbe2() && m->linear) {
        PutU32(p + 40, VideoSettings().frameBufferAddress);
    }
    if (!MemWrite(at, block.data(), uint32_t(block.size()))) {
        Answer(r, VBE_FAILED);
        return;
    }
    Answer(r, VBE_OK);
}

// Numbers below 0x100 go to the plain VGA modes, the others to the VESA list. All checks come
// before the adapter is touched.
void SetMode(Regs& r) {
    uint16_t bx = Lo16(r.ebx);
    bool linear = (bx & kLinearBit) != 0;
    bool clear = (bx & kKeepMemoryBit) == 0;
    uint16_t number = bx & kModeNumberMask;
    if (number < 0x100) {
        if ((number == 0x03 || number == 0x13) && !linear) {
            VgaSetMode(uint8_t(number), clear);
            Answer(r, VBE_OK);
            return;
        }
        Answer(r, VBE_FAILED);
        return;
    }
    const VbeModeInfo* m = FindMode(number);
    // A linear request needs VBE 2.0 and a linear mode. A banked one needs windows, but before 2.0
    // the windowed flag is not looked at, just as ModeAttributes reports its absence only from 2.0
    // on.
    bool reachable = linear ? (Vbe2() && m && m->linear) : (m && (m->windowed || !Vbe2()));
    if (!m || !reachable || !Fits(*m) || m->failsToSet) {
        Answer(r, VBE_FAILED); // the mode in force stays
        return;
    }
    VbeSetMode(*m, linear, clear);
    Answer(r, VBE_OK);
}

void CurrentMode(Regs& r) {
    const AdapterMode& a = Adapter();
    uint16_t mode = a.bios;
    // A VESA mode takes precedence over the BIOS number and gets its linear flag back: 0x101 set
    // linear reads as 0x4101.
    if (a.vbe) {
        mode = uint16_t(a.vbe->number | (a.linear ? kLinearBit : 0));
    }
    SetLo16(r.ebx, mode);
    Answer(r, VBE_OK);
}

// BL picks the window and BH the request: 0 sets the bank from DX, 1 returns it there.
void Bank(Regs& r) {
    AdapterMode& a = Adapter();
    uint8_t window = Lo8(r.ebx);
    uint8_t request = Hi8(r.ebx);
    if (!a.vbe || window > 1 || request > 1) {
        Answer(r, VBE_FAILED);
        return;
    }
    uint8_t attributes = window == 0 ? a.vbe->windowA : a.vbe->windowB;
    if ((attributes & 1) == 0) {
        Answer(r, VBE_FAILED);
        return;
    }
    if (request == 1) {
        SetLo16(r.edx, uint16_t(a.bank[window]));
        Answer(r, VBE_OK);
        return;
    }
    uint32_t bank = Lo16(r.edx);
    // Banks count in granularity steps and must start inside video memory: with 64 KB steps and 1
    // MB, 15 is the last one accepted.
    if (uint64_t(bank) * a.vbe->granularityKb * 1024 >= VideoMemory().size()) {
        Answer(r, VBE_FAILED);
        return;
    }
    a.bank[window] = bank;
    Answer(r, VBE_OK);
}

// Switching on without an earlier 3D01h drops to the failure branch. Switching off keeps
// stereoFrame, so 3D03h can follow again without a new 3D01h.
void StereoRequest(Regs& r) {
    uint16_t request = Lo16(r.ebx);
    if (request == kStereoFrame) {
        b.stereoFrame = true;
    } else if (request == kStereoOff) {
        b.stereoOn = false;
    } else if (request == kStereoOn && b.stereoFrame) {
        b.stereoOn = true;
    } else {
        Answer(r, VBE_FAILED);
        return;
    }
    Answer(r, VBE_OK);
}

void Vesa(Regs& r) {
    switch (Lo8(r.eax)) {
    case 0x00:
        ControllerInfo(r);
        return;
    case 0x01:
        ModeInfo(r);
        return;
    case 0x02:
        SetMode(r);
        return;
    case 0x03:
        CurrentMode(r);
        return;
    case 0x05:
        Bank(r);
        return;
    default:
        Answer(r, VBE_FAILED);
        NoteUnsupported("VESA BIOS function", Lo16(r.eax));
        return;
    }
}

void Int10(Regs& r) {
    uint16_t ax = Lo16(r.eax);
    bool stereoBios = VideoSettings().stereoBios;
    // These must be tested before the general 4Fh case below, which would otherwise take 4FD0h for
    // a VESA function.
    if (ax == 0x4ED0 || ax == 0x4FD0) {
        if (!stereoBios) {
            return; // no extension: the registers come back as they went
        }
        if (ax == 0x4ED0) {
            SetLo16(r.edx, kStereoPresent);
            Answer(r, VBE_OK);
            return;
        }
        StereoRequest(r);
        return;
    }
    if (Hi8(ax) == 0x4F) {
        // Without VBE the registers stay untouched, so the caller finds no 4Fh success code in AX.
        if (VideoSettings().vbeVersion != VBE_NONE) {
            Vesa(r);
        }
        return;
    }
    // Bit 7 of AL asks to keep the memory: AX = 0x0093 sets mode 13h without clearing. Other mode
    // numbers go on to the previous handler.
    if (Hi8(ax) == 0x00 && ((ax & 0x7F) == 0x03 || (ax & 0x7F) == 0x13)) {
        VgaSetMode(uint8_t(ax & 0x7F), (ax & 0x80) == 0);
        return;
    }
    if (Hi8(ax) == 0x0F) {
        // Whatever is not mode 03h, VESA modes included, is reported as 13h. AH holds the columns,
        // so AX becomes 0x5003 or 0x2813.
        uint8_t mode = Adapter().bios == 0x03 ? 0x03 : 0x13;
        SetLo16(r.eax, uint16_t((mode == 0x03 ? 80 : 40) << 8 | mode));
        r.ebx &= 0xFFFF00FFu; // display page 0
        return;
    }
    if (b.previous) {
        b.previous(r);
        return;
    }
    NoteUnsupported("video BIOS function", ax);
}

} // namespace

// The ROM list is written from the current video settings, so these must be in place first. The
// state is cleared before the hook is set, or the saved previous handler would be lost.
void VideoBiosReset() {
    b = Bios{};
    WriteRomText(kOemText, "K.U.V. virtual VGA");
    WriteRomText(kVendorText, "K.U.V.");
    WriteRomText(kProductText, "Virtual VGA and VESA BIOS");
    WriteRomText(kRevisionText, "1.0");
    uint32_t list = uint32_t(kRomSegment) * 16 + kModeList;
    for (const VbeModeInfo& m : VideoSettings().vbeModes) {
        MemWrite16(list, m.number);
        list += 2;
    }
    MemWrite16(list, 0xFFFF);
    b.previous = SetIntService(0x10, Int10);
}

bool StereoBiosShowing() {
    return b.stereoOn;
}

// Dropping stereoFrame as well means that 3D03h is refused until the program sends 3D01h again.
void StereoBiosOff() {
    b.stereoOn = false;
    b.stereoFrame = false;
}

} // namespace vdos
