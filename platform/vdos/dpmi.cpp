// The DPMI subset: descriptors, DOS memory blocks, interrupt vectors, the software-interrupt
// dispatcher, real-mode calls and far entry points, version, locking.
#include "platform/vdos/dpmi.h"

#include "common/untraced.h"
#include "platform/vdos/memory.h"
#include "platform/vdos/vdosint.h"

#include <algorithm>
#include <array>
#include <vector>

namespace vdos {
namespace {

constexpr int kDescriptors = 1024;
// DOS memory handed out by 0100h: from 1000h:0 up to the video window.
constexpr uint32_t kDosFirstSegment = 0x1000;
constexpr uint32_t kDosEndSegment = VIDEO_WINDOW >> 4;
// Fresh DOS blocks hold this byte, as memory never cleared would: code that forgets to clear
// its block shows it.
constexpr uint8_t kFreshDosByte = 0xCC;
// Far entry points live in the ROM segment from this offset, four bytes apart.
constexpr uint16_t kFarSegment = 0xF000;
constexpr uint16_t kFarFirstOffset = 0x8000;
constexpr size_t kFarEntries = 1024;

struct Descriptor {
    bool used = false;
    uint32_t base = 0;
    uint32_t limit = 0;
    uint16_t rights = 0;
};

struct DosBlock {
    uint16_t segment = 0;
    uint16_t paragraphs = 0;
    uint16_t selector = 0;
};

std::array<Descriptor, kDescriptors> g_desc;
std::vector<DosBlock> g_blocks; // sorted by segment
std::array<PmHandler, 256> g_pm{};
std::array<IntService, 256> g_services{};
std::vector<IntService> g_far;
uint16_t g_version = 0x0100;

uint16_t SelectorOf(int index) {
    return uint16_t((index << 3) | 7);
}

Descriptor* Find(uint16_t selector) {
    int index = selector >> 3;
    if ((selector & 7) != 7 || index < 1 || index >= kDescriptors || !g_desc[size_t(index)].used) {
        return nullptr;
    }
    return &g_desc[size_t(index)];
}

// The largest run of free paragraphs and where the first fitting one begins.
struct Gap {
    uint32_t largest = 0;
    uint32_t fitAt = 0;
    bool fits = false;
};
// A program that takes many blocks asks here for each: one plain pass over the sorted blocks,
// each gap measured from the end of the block before it. Its comparisons only measure gaps (the
// caller's outcome, fitted or refused, stays traced): untraced by the fuzz searches.
KUV_UNTRACED Gap FindGap(uint32_t paragraphs) {
    Gap gap;
    uint32_t at = kDosFirstSegment;
    const DosBlock* blocks = g_blocks.data();
    const size_t count = g_blocks.size();
    for (size_t i = 0; i <= count; i++) {
        const uint32_t end = i < count ? blocks[i].segment : kDosEndSegment;
        const uint32_t size = end > at ? end - at : 0;
        gap.largest = std::max(gap.largest, size);
        if (!gap.fits && size >= paragraphs) {
            gap.fits = true;
            gap.fitAt = at;
        }
        if (i < count) {
            at = uint32_t(blocks[i].segment) + blocks[i].paragraphs;
        }
    }
    gap.largest = std::min<uint32_t>(gap.largest, 0xFFFF);
    return gap;
}

// The first index of `count` free descriptors in a row (index 0 is never handed out), or 0. Every
// block a program takes walks here past all those it holds; the walk only counts (the caller's
// outcome stays traced): untraced by the fuzz searches.
KUV_UNTRACED int FreeRun(uint16_t count) {
    const Descriptor* desc = g_desc.data();
    int run = 0;
    for (int i = 1; i < kDescriptors; i++) {
        run = desc[i].used ? 0 : run + 1;
        if (run == count) {
            return i - count + 1;
        }
    }
    return 0;
}

// The way into a service (registers copied in and out, the service looked up) is the same for
// any data a program hands over; the services are traced: untraced by the fuzz searches.
KUV_UNTRACED Regs FromReal(const RealModeRegs& rm) {
    Regs r;
    r.eax = rm.eax;
    r.ebx = rm.ebx;
    r.ecx = rm.ecx;
    r.edx = rm.edx;
    r.esi = rm.esi;
    r.edi = rm.edi;
    r.ebp = rm.ebp;
    r.ds = rm.ds;
    r.es = rm.es;
    r.fs = rm.fs;
    r.gs = rm.gs;
    r.flags = rm.flags;
    r.realMode = true;
    return r;
}

KUV_UNTRACED void ToReal(const Regs& r, RealModeRegs& rm) {
    rm.eax = r.eax;
    rm.ebx = r.ebx;
    rm.ecx = r.ecx;
    rm.edx = r.edx;
    rm.esi = r.esi;
    rm.edi = r.edi;
    rm.ebp = r.ebp;
    rm.ds = r.ds;
    rm.es = r.es;
    rm.fs = r.fs;
    rm.gs = r.gs;
    rm.flags = r.flags;
}

KUV_UNTRACED void Dispatch(uint8_t intno, Regs& regs) {
    IntService service = g_services[intno];
    if (!service) {
        SetCarry(regs, true);
        NoteUnsupported("interrupt", intno);
        return;
    }
    service(regs);
}

} // namespace

void DpmiReset(uint16_t version) {
    g_desc.fill(Descriptor{});
    g_blocks.clear();
    g_pm.fill(nullptr);
    g_services.fill(nullptr);
    g_far.clear();
    g_version = version;
}

uint32_t RegsLinear(const Regs& r, uint16_t segment, uint32_t offset) {
    if (r.realMode) {
        return uint32_t(segment) * 16 + (offset & 0xFFFF);
    }
    uint32_t base = 0, limit = 0;
    if (!SelectorInfo(segment, &base, &limit) || offset > limit) {
        return 0;
    }
    return base + offset;
}

DpmiError AllocDescriptors(uint16_t count, uint16_t* firstSelector) {
    WatchCall();
    if (count == 0 || !firstSelector) {
        return DPMI_BAD_VALUE;
    }
    const int first = FreeRun(count);
    if (first == 0) {
        return DPMI_NO_DESCRIPTOR;
    }
    for (int k = first; k < first + count; k++) {
        g_desc[size_t(k)] = Descriptor{.used = true, .base = 0, .limit = 0, .rights = 0x0092};
    }
    *firstSelector = SelectorOf(first);
    return DPMI_OK;
}

DpmiError FreeDescriptor(uint16_t selector) {
    WatchCall();
    Descriptor* d = Find(selector);
    if (!d) {
        return DPMI_BAD_SELECTOR;
    }
    *d = Descriptor{};
    return DPMI_OK;
}

DpmiError SetSegmentBase(uint16_t selector, uint32_t base) {
    WatchCall();
    Descriptor* d = Find(selector);
    if (!d) {
        return DPMI_BAD_SELECTOR;
    }
    d->base = base;
    return DPMI_OK;
}

DpmiError SetSegmentLimit(uint16_t selector, uint32_t limit) {
    WatchCall();
    Descriptor* d = Find(selector);
    if (!d) {
        return DPMI_BAD_SELECTOR;
    }
    d->limit = limit;
    return DPMI_OK;
}

DpmiError SetAccessRights(uint16_t selector, uint16_t rights) {
    WatchCall();
    Descriptor* d = Find(selector);
    if (!d) {
        return DPMI_BAD_SELECTOR;
    }
    if ((rights & 0x10) == 0) {
        return DPMI_BAD_VALUE; // only code and data descriptors may be made
    }
    d->rights = rights;
    return DPMI_OK;
}

bool SelectorInfo(uint16_t selector, uint32_t* base, uint32_t* limit) {
    const Descriptor* d = Find(selector);
    if (!d) {
        return false;
    }
    *base = d->base;
    *limit = d->limit;
    return true;
}

DpmiError AllocDosMemory(uint16_t paragraphs, uint16_t* segment, uint16_t* selector, uint16_t* largest) {
    WatchCall();
    Gap gap = FindGap(paragraphs);
    if (paragraphs == 0 || !gap.fits) {
        if (largest) {
            *largest = uint16_t(gap.largest);
        }
        return DOS_NO_MEMORY;
    }
    uint16_t sel = 0;
    if (AllocDescriptors(1, &sel) != DPMI_OK) {
        return DPMI_NO_DESCRIPTOR;
    }
    uint32_t base = gap.fitAt * 16;
    uint32_t bytes = uint32_t(paragraphs) * 16;
    SetSegmentBase(sel, base);
    SetSegmentLimit(sel, bytes - 1);
    DosBlock block{.segment = uint16_t(gap.fitAt), .paragraphs = paragraphs, .selector = sel};
    auto at = std::upper_bound(g_blocks.begin(), g_blocks.end(), block,
                               [](const DosBlock& a, const DosBlock& b) { return a.segment < b.segment; });
    g_blocks.insert(at, block);
    MemFill(base, kFreshDosByte, bytes);
    if (segment) {
        *segment = block.segment;
    }
    if (selector) {
        *selector = sel;
    }
    return DPMI_OK;
}

DpmiError FreeDosMemory(uint16_t selector) {
    WatchCall();
    auto b = std::find_if(g_blocks.begin(), g_blocks.end(),
                          [&](const DosBlock& x) { return x.selector == selector; });
    if (b == g_blocks.end()) {
        return DOS_BAD_BLOCK;
    }
    g_blocks.erase(b);
    FreeDescriptor(selector);
    return DPMI_OK;
}

RealVector GetRealVector(uint8_t intno) {
    return RealVector{.segment = MemRead16(intno * 4u + 2), .offset = MemRead16(intno * 4u)};
}

void SetRealVector(uint8_t intno, RealVector vector) {
    MemWrite16(intno * 4u, vector.offset);
    MemWrite16(intno * 4u + 2, vector.segment);
}

PmHandler GetPmVector(uint8_t intno) {
    return g_pm[intno];
}
void SetPmVector(uint8_t intno, PmHandler handler) {
    g_pm[intno] = handler;
}

KUV_UNTRACED void SoftInt(uint8_t intno, Regs& regs) {
    WatchCall();
    regs.realMode = false;
    Dispatch(intno, regs);
}

KUV_UNTRACED DpmiError SimulateRealInt(uint8_t intno, RealModeRegs& regs) {
    WatchCall();
    Regs r = FromReal(regs);
    Dispatch(intno, r);
    ToReal(r, regs);
    return DPMI_OK;
}

KUV_UNTRACED DpmiError CallRealProc(RealModeRegs& regs) {
    WatchCall();
    size_t index = (size_t(regs.ip) - kFarFirstOffset) / 4;
    if (regs.cs != kFarSegment || regs.ip < kFarFirstOffset || (regs.ip - kFarFirstOffset) % 4 != 0 ||
        index >= g_far.size()) {
        NoteUnsupported("far procedure at", uint32_t(regs.cs) << 16 | regs.ip);
        return DPMI_BAD_VALUE;
    }
    Regs r = FromReal(regs);
    g_far[index](r);
    ToReal(r, regs);
    return DPMI_OK;
}

uint16_t DpmiVersion() {
    return g_version;
}

DpmiError LockRegion(const void* address, size_t length) {
    return address && length ? DPMI_OK : DPMI_BAD_LINEAR;
}
DpmiError UnlockRegion(const void* address, size_t length) {
    return address && length ? DPMI_OK : DPMI_BAD_LINEAR;
}

void DosSetVector(uint8_t intno, PmHandler handler) {
    WatchCall();
    SetPmVector(intno, handler);
}

IntService SetIntService(uint8_t intno, IntService service) {
    IntService old = g_services[intno];
    g_services[intno] = service;
    return old;
}

uint32_t AddFarEntry(IntService procedure) {
    if (!procedure || g_far.size() >= kFarEntries) {
        return 0;
    }
    g_far.push_back(procedure);
    uint32_t offset = kFarFirstOffset + uint32_t(g_far.size() - 1) * 4;
    return uint32_t(kFarSegment) << 16 | offset;
}

} // namespace vdos
