// The linear address space: the first MiB in one host array, the video window routed to the
// adapter, and physical device memory mapped high. Every range is checked whole before use.
#include "platform/vdos/memory.h"

#include "common/untraced.h"
#include "platform/vdos/vdosint.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace vdos {
namespace {

constexpr uint32_t kPage = 4096;

struct Mapping {
    uint32_t linear = 0; // first mapped byte (page start plus the physical offset in the page)
    uint32_t size = 0;   // bytes from linear that are backed
    uint8_t* host = nullptr;
};

struct PhysicalRegion {
    uint32_t physical = 0;
    std::span<uint8_t> backing;
};

alignas(64) std::array<uint8_t, LOW_MEMORY_SIZE> g_ram;
// The pages of the first MiB written since the last boot: a boot clears only those. A run of a
// program touches a few dozen pages of the 256, and a fuzz search boots once for every input.
constexpr uint32_t kRamPages = LOW_MEMORY_SIZE / kPage;
std::array<uint64_t, (kRamPages + 63) / 64> g_dirty{};
const VideoWindow* g_video = nullptr;
std::vector<PhysicalRegion> g_physical;
std::vector<Mapping> g_mappings;
uint64_t g_nextMapped = MAPPED_BASE;

enum class Kind { Ram, Video, Mapped, Bad };

// What lies at linear, and how many bytes from there stay of that kind.
struct Piece {
    Kind kind = Kind::Bad;
    uint8_t* host = nullptr; // plain memory
    uint32_t videoOffset = 0;
    uint64_t run = 0;
};

Piece Resolve(uint64_t linear) {
    Piece p;
    if (linear < VIDEO_WINDOW) {
        p.kind = Kind::Ram;
        p.host = g_ram.data() + linear;
        p.run = VIDEO_WINDOW - linear;
        return p;
    }
    if (linear < VIDEO_WINDOW + VIDEO_WINDOW_SIZE) {
        p.kind = Kind::Video;
        p.videoOffset = uint32_t(linear - VIDEO_WINDOW);
        p.run = VIDEO_WINDOW + VIDEO_WINDOW_SIZE - linear;
        return p;
    }
    if (linear < LOW_MEMORY_SIZE) {
        p.kind = Kind::Ram; // the ROM area: the machine's own tables and entry points
        p.host = g_ram.data() + linear;
        p.run = LOW_MEMORY_SIZE - linear;
        return p;
    }
    for (const Mapping& m : g_mappings) {
        if (linear >= m.linear && linear < uint64_t(m.linear) + m.size) {
            p.kind = Kind::Mapped;
            p.host = m.host + (linear - m.linear);
            p.run = uint64_t(m.linear) + m.size - linear;
            return p;
        }
    }
    return p;
}

// True when every byte of the range is addressable.
bool Valid(uint32_t linear, uint32_t length) {
    uint64_t at = linear;
    uint64_t end = uint64_t(linear) + length;
    while (at < end) {
        Piece p = Resolve(at);
        if (p.kind == Kind::Bad) {
            NoteBadAddress(uint32_t(at));
            return false;
        }
        at += p.run;
    }
    return true;
}

// Notes a write to g_ram[offset, offset + length): every way into the array for writing passes
// here (a range already checked to lie in it). Untraced: it runs on every write and its branches
// follow only the address.
KUV_UNTRACED void MarkWritten(size_t offset, size_t length) {
    if (length == 0) {
        return;
    }
    const size_t last = (offset + length - 1) / kPage;
    for (size_t page = offset / kPage; page <= last; page++) {
        g_dirty.data()[page / 64] |= uint64_t(1) << (page % 64); // (the page is below kRamPages)
    }
}

KUV_UNTRACED void MarkWritten(const uint8_t* host, size_t length) {
    MarkWritten(size_t(host - g_ram.data()), length);
}

// The host bytes of a range that lies wholly in conventional memory, below the video window, or
// nullptr. Most of a program's accesses are small ones there: they need no walk. The callers' test
// of the answer is traced; the comparison here tells a search nothing more.
KUV_UNTRACED uint8_t* InConventional(uint32_t linear, uint32_t length) {
    return uint64_t(linear) + length <= VIDEO_WINDOW ? g_ram.data() + linear : nullptr;
}

// The same for a write: the range is noted as written.
KUV_UNTRACED uint8_t* WriteConventional(uint32_t linear, uint32_t length) {
    uint8_t* host = InConventional(linear, length);
    if (host) {
        MarkWritten(linear, length);
    }
    return host;
}

// Walks a valid range piece by piece: fn(piece, offset into the range, bytes).
template <typename Fn> void Walk(uint32_t linear, uint32_t length, Fn fn) {
    uint64_t at = linear;
    uint64_t end = uint64_t(linear) + length;
    while (at < end) {
        Piece p = Resolve(at);
        uint32_t n = uint32_t(std::min<uint64_t>(p.run, end - at));
        fn(p, uint32_t(at - linear), n);
        at += n;
    }
}

} // namespace

// Only the pages written since the last boot are cleared: the rest are still zero.
KUV_UNTRACED void MemReset() {
    for (uint64_t& word : g_dirty) {
        const size_t first = size_t(&word - g_dirty.data()) * 64;
        for (uint64_t bits = word; bits != 0; bits &= bits - 1) {
            std::memset(g_ram.data() + (first + size_t(__builtin_ctzll(bits))) * kPage, 0, kPage);
        }
        word = 0;
    }
    g_video = nullptr;
    g_physical.clear();
    g_mappings.clear();
    g_nextMapped = MAPPED_BASE;
}

bool MemRead(uint32_t linear, void* out, uint32_t length) {
    if (length == 0) {
        return true;
    }
    if (!out) {
        return false;
    }
    if (const uint8_t* host = InConventional(linear, length)) {
        std::memcpy(out, host, length);
        return true;
    }
    if (!Valid(linear, length)) {
        return false;
    }
    auto* dst = static_cast<uint8_t*>(out);
    Walk(linear, length, [&](const Piece& p, uint32_t at, uint32_t n) {
        if (p.kind == Kind::Video) {
            if (g_video) {
                g_video->Read(p.videoOffset, dst + at, n);
            } else {
                std::memset(dst + at, 0xFF, n);
            }
            return;
        }
        std::memcpy(dst + at, p.host, n);
    });
    return true;
}

bool MemWrite(uint32_t linear, const void* data, uint32_t length) {
    if (length == 0) {
        return true;
    }
    if (!data) {
        return false;
    }
    if (uint8_t* host = WriteConventional(linear, length)) {
        std::memmove(host, data, length);
        return true;
    }
    if (!Valid(linear, length)) {
        return false;
    }
    const auto* src = static_cast<const uint8_t*>(data);
    Walk(linear, length, [&](const Piece& p, uint32_t at, uint32_t n) {
        if (p.kind == Kind::Video) {
            if (g_video) {
                g_video->Write(p.videoOffset, src + at, n);
            }
            return;
        }
        if (p.kind == Kind::Ram) {
            MarkWritten(p.host, n);
        }
        std::memmove(p.host, src + at, n);
    });
    return true;
}

bool MemFill(uint32_t linear, uint8_t value, uint32_t length) {
    if (length == 0) {
        return true;
    }
    if (uint8_t* host = WriteConventional(linear, length)) {
        std::memset(host, value, length);
        return true;
    }
    if (!Valid(linear, length)) {
        return false;
    }
    Walk(linear, length, [&](const Piece& p, uint32_t, uint32_t n) {
        if (p.kind == Kind::Video) {
            if (g_video) {
                g_video->Fill(p.videoOffset, value, n);
            }
            return;
        }
        if (p.kind == Kind::Ram) {
            MarkWritten(p.host, n);
        }
        std::memset(p.host, value, n);
    });
    return true;
}

// The byte, word and double-word forms: most of a program's accesses are these, in conventional
// memory, where they are made in place; elsewhere they go the whole way. Their one branch picks the
// way (the whole way is traced): untraced by the fuzz searches.
KUV_UNTRACED uint8_t MemRead8(uint32_t linear) {
    if (const uint8_t* host = InConventional(linear, 1)) {
        return host[0];
    }
    uint8_t v = 0;
    return MemRead(linear, &v, 1) ? v : 0;
}
KUV_UNTRACED uint16_t MemRead16(uint32_t linear) {
    uint8_t b[2] = {};
    const uint8_t* host = InConventional(linear, 2);
    if (!host && !MemRead(linear, b, 2)) {
        return 0;
    }
    host = host ? host : b;
    return uint16_t(host[0] | (host[1] << 8));
}
KUV_UNTRACED uint32_t MemRead32(uint32_t linear) {
    uint8_t b[4] = {};
    const uint8_t* host = InConventional(linear, 4);
    if (!host && !MemRead(linear, b, 4)) {
        return 0;
    }
    host = host ? host : b;
    return uint32_t(host[0]) | (uint32_t(host[1]) << 8) | (uint32_t(host[2]) << 16) |
           (uint32_t(host[3]) << 24);
}
KUV_UNTRACED bool MemWrite8(uint32_t linear, uint8_t value) {
    if (uint8_t* host = WriteConventional(linear, 1)) {
        host[0] = value;
        return true;
    }
    return MemWrite(linear, &value, 1);
}
KUV_UNTRACED bool MemWrite16(uint32_t linear, uint16_t value) {
    uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
    if (uint8_t* host = WriteConventional(linear, 2)) {
        host[0] = b[0];
        host[1] = b[1];
        return true;
    }
    return MemWrite(linear, b, 2);
}
KUV_UNTRACED bool MemWrite32(uint32_t linear, uint32_t value) {
    uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    if (uint8_t* host = WriteConventional(linear, 4)) {
        host[0] = b[0];
        host[1] = b[1];
        host[2] = b[2];
        host[3] = b[3];
        return true;
    }
    return MemWrite(linear, b, 4);
}

uint8_t* LowPtr(uint32_t linear, uint32_t length) {
    if (length == 0) {
        return nullptr;
    }
    Piece p = Resolve(linear);
    if ((p.kind != Kind::Ram && p.kind != Kind::Mapped) || p.run < length) {
        if (p.kind == Kind::Bad) {
            NoteBadAddress(linear);
        }
        return nullptr;
    }
    if (p.kind == Kind::Ram) {
        MarkWritten(p.host, length); // the caller may write through it
    }
    return p.host;
}

namespace {
// The linear range of selector:offset..+length, or false when it leaves the limit.
bool SelRange(uint16_t selector, uint32_t offset, uint32_t length, uint32_t* linear) {
    uint32_t base = 0, limit = 0;
    if (!SelectorInfo(selector, &base, &limit)) {
        NoteBadAddress(offset);
        return false;
    }
    uint64_t last = uint64_t(offset) + (length ? length - 1 : 0);
    uint64_t at = uint64_t(base) + offset;
    if (last > limit || at + length > 0x100000000ull) {
        NoteBadAddress(uint32_t(at));
        return false;
    }
    *linear = uint32_t(at);
    return true;
}
} // namespace

bool SelRead(uint16_t selector, uint32_t offset, void* out, uint32_t length) {
    uint32_t linear = 0;
    return SelRange(selector, offset, length, &linear) && MemRead(linear, out, length);
}
bool SelWrite(uint16_t selector, uint32_t offset, const void* data, uint32_t length) {
    uint32_t linear = 0;
    return SelRange(selector, offset, length, &linear) && MemWrite(linear, data, length);
}
bool SelFill(uint16_t selector, uint32_t offset, uint8_t value, uint32_t length) {
    uint32_t linear = 0;
    return SelRange(selector, offset, length, &linear) && MemFill(linear, value, length);
}

void SetVideoWindow(const VideoWindow* window) {
    g_video = window;
}

void AddPhysicalMemory(uint32_t physical, std::span<uint8_t> backing) {
    if (!backing.empty() && uint64_t(physical) + backing.size() <= 0x100000000ull) {
        g_physical.push_back({physical, backing});
    }
}

DpmiError MapPhysical(uint32_t physical, uint32_t size, uint32_t* linear) {
    if (!linear || size == 0 || physical < LOW_MEMORY_SIZE) {
        return DPMI_BAD_VALUE;
    }
    const PhysicalRegion* region = nullptr;
    for (const PhysicalRegion& r : g_physical) {
        if (physical >= r.physical && physical - r.physical < r.backing.size()) {
            region = &r;
        }
    }
    if (!region) {
        return DPMI_BAD_VALUE; // nothing answers there: no mapping rather than one of nothing
    }
    // Whole pages, as a host maps them, but only as far as the device's memory reaches.
    uint32_t inPage = physical % kPage;
    uint64_t pages = (uint64_t(inPage) + size + kPage - 1) / kPage;
    uint64_t start = g_nextMapped;
    if (start + pages * kPage + kPage > 0x100000000ull) {
        return DPMI_NO_LINEAR_MEMORY;
    }
    uint64_t offset = physical - region->physical;
    uint64_t backed = std::min<uint64_t>(pages * kPage - inPage, region->backing.size() - offset);
    g_mappings.push_back({uint32_t(start + inPage), uint32_t(backed), region->backing.data() + offset});
    g_nextMapped = start + pages * kPage + kPage; // a guard page between mappings
    *linear = uint32_t(start + inPage);
    return DPMI_OK;
}

DpmiError UnmapPhysical(uint32_t linear) {
    auto m = std::find_if(g_mappings.begin(), g_mappings.end(),
                          [&](const Mapping& x) { return x.linear == linear; });
    if (m == g_mappings.end()) {
        return DPMI_BAD_LINEAR;
    }
    g_mappings.erase(m);
    return DPMI_OK;
}

} // namespace vdos
