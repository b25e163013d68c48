// The virtual DOS machine on a manual clock: address checks and mappings, the DPMI subset,
// the interrupt controller and timer, delivery only at poll points, the keyboard controller,
// the mouse driver, the game port, the BIOS defaults and the watchdog.
#include "platform/vdos/device.h"
#include "platform/vdos/dos_compat.h"
#include "platform/vdos/dpmi.h"
#include "platform/vdos/hostinput.h"
#include "platform/vdos/memory.h"
#include "platform/vdos/network.h"
#include "platform/vdos/vdos.h"
#include "platform/vdos/vdosint.h"
#include "platform/vdos/vdostest.h"

#include "tests/support/kuvtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

struct MachineFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};
void ThrowFault(const char* text) {
    throw MachineFault(text);
}

// What the test's interrupt handlers saw, in order.
std::vector<std::string> g_log;

class Vdos : public ::testing::Test {
  protected:
    void SetUp() override { BootWith(vdos::Config{}); }
    void TearDown() override {
        vdos::SetFaultHandler(nullptr);
        vdos::Shutdown();
    }
    void BootWith(vdos::Config c) {
        c.manualClock = true;
        c.headless = true;
        vdos::Boot(c);
        vdos::SetFaultHandler(ThrowFault);
        g_log.clear();
    }
};

// --- memory -----------------------------------------------------------------------------

std::vector<std::string> g_window;
void WindowRead(uint32_t offset, uint8_t* out, uint32_t length) {
    g_window.push_back("r" + std::to_string(offset) + ":" + std::to_string(length));
    for (uint32_t i = 0; i < length; i++) {
        out[i] = uint8_t(0x40 + i);
    }
}
void WindowWrite(uint32_t offset, const uint8_t* data, uint32_t length) {
    g_window.push_back("w" + std::to_string(offset) + ":" + std::to_string(length) + "=" +
                       std::to_string(data[0]));
}
void WindowFill(uint32_t offset, uint8_t value, uint32_t length) {
    g_window.push_back("f" + std::to_string(offset) + ":" + std::to_string(length) + "=" +
                       std::to_string(value));
}
const vdos::VideoWindow kWindow = {.Read = WindowRead, .Write = WindowWrite, .Fill = WindowFill};

TEST_F(Vdos, AddressesOutOfRangeAreRefusedWhole) {
    const uint8_t data[4] = {1, 2, 3, 4};
    struct Case {
        uint32_t linear;
        uint32_t length;
    };
    // Past the first MiB with nothing mapped, across its end, and wrapping past 4 GiB.
    const Case bad[] = {
        {0x100000, 1}, {0xFFFFE, 4}, {0x0FFFFFFF, 4}, {0xFFFFFFFE, 4}, {vdos::MAPPED_BASE, 1}};
    for (const Case& c : bad) {
        uint32_t before = vdos::Diag().badAddresses;
        EXPECT_FALSE(vdos::MemWrite(c.linear, data, c.length)) << std::hex << c.linear;
        uint8_t out[4] = {9, 9, 9, 9};
        EXPECT_FALSE(vdos::MemRead(c.linear, out, c.length)) << std::hex << c.linear;
        EXPECT_EQ(out[0], 9) << "a refused read writes nothing";
        EXPECT_FALSE(vdos::MemFill(c.linear, 7, c.length));
        EXPECT_EQ(vdos::LowPtr(c.linear, c.length), nullptr);
        EXPECT_EQ(vdos::MemRead32(c.linear), 0u);
        EXPECT_GT(vdos::Diag().badAddresses, before) << std::hex << c.linear;
    }
    // The valid half of a refused write was not written either.
    EXPECT_EQ(vdos::MemRead16(0xFFFFE), 0);
    // A good range works, little-endian.
    EXPECT_TRUE(vdos::MemWrite32(0x9FFFC, 0x11223344));
    EXPECT_EQ(vdos::MemRead8(0x9FFFC), 0x44);
    EXPECT_EQ(vdos::MemRead16(0x9FFFE), 0x1122);
    uint8_t* p = vdos::LowPtr(0x9FFFC, 4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[3], 0x11);
    EXPECT_EQ(vdos::LowPtr(0x9FFFC, 5), nullptr) << "the host pointer never reaches into the video window";
    EXPECT_EQ(vdos::LowPtr(0x1000, 0), nullptr);
}

// The byte, word and double-word forms go the way a range of their size goes: the same bytes in
// the same order from memory, the same calls to the adapter when they reach into its window, and
// nothing at all past the end of the first MiB.
TEST_F(Vdos, WordAccessesGoTheWayTheirRangeGoes) {
    vdos::SetVideoWindow(&kWindow);
    const uint32_t edges[] = {0x500,   0x9FFF9, 0x9FFFA, 0x9FFFB, 0x9FFFC, 0x9FFFD, 0x9FFFE, 0x9FFFF,
                              0xBFFFD, 0xBFFFE, 0xBFFFF, 0xC0000, 0xFFFFC, 0xFFFFD, 0xFFFFE, 0xFFFFF};
    for (uint32_t size : {1u, 2u, 4u}) {
        for (uint32_t at : edges) {
            // A pattern below the window and in the ROM area, byte by byte.
            for (uint32_t a = at - 4; a < at + 8; a++) {
                if (a < vdos::VIDEO_WINDOW || (a >= 0xC0000 && a < 0x100000)) {
                    ASSERT_TRUE(vdos::MemWrite(a, std::array<uint8_t, 1>{uint8_t(a * 7 + 1)}.data(), 1));
                }
            }
            std::array<uint8_t, 4> bytes{};
            g_window.clear();
            const bool ok = vdos::MemRead(at, bytes.data(), size);
            const std::vector<std::string> rangeCalls = g_window;
            uint32_t expected = 0;
            for (uint32_t i = 0; ok && i < size; i++) {
                expected |= uint32_t(bytes[i]) << (8 * i);
            }
            g_window.clear();
            const uint32_t got = size == 1   ? vdos::MemRead8(at)
                                 : size == 2 ? vdos::MemRead16(at)
                                             : vdos::MemRead32(at);
            EXPECT_EQ(got, expected) << "read of " << size << " at " << std::hex << at;
            EXPECT_EQ(g_window, rangeCalls) << "read of " << size << " at " << std::hex << at;

            // A write of the value goes where the range write of its bytes goes, low byte first.
            const uint32_t value = 0xA1B2C3D4u;
            g_window.clear();
            const bool wrote = size == 1   ? vdos::MemWrite8(at, uint8_t(value))
                               : size == 2 ? vdos::MemWrite16(at, uint16_t(value))
                                           : vdos::MemWrite32(at, value);
            EXPECT_EQ(wrote, ok) << "write of " << size << " at " << std::hex << at;
            const std::vector<std::string> wordCalls = g_window;
            std::array<uint8_t, 4> after{};
            if (ok) {
                vdos::SetVideoWindow(nullptr); // the adapter kept nothing: read memory alone
                ASSERT_TRUE(vdos::MemRead(at, after.data(), size));
                vdos::SetVideoWindow(&kWindow);
            }
            for (uint32_t i = 0; ok && i < size; i++) {
                const uint32_t a = at + i;
                const bool ram = a < vdos::VIDEO_WINDOW || a >= 0xC0000;
                EXPECT_EQ(after[i], ram ? uint8_t(value >> (8 * i)) : 0xFF)
                    << "byte " << i << " of a write of " << size << " at " << std::hex << at;
            }
            const std::array<uint8_t, 4> le = {0xD4, 0xC3, 0xB2, 0xA1};
            g_window.clear();
            EXPECT_EQ(vdos::MemWrite(at, le.data(), size), ok);
            EXPECT_EQ(wordCalls, g_window) << "write of " << size << " at " << std::hex << at;
        }
    }
    // Concrete values, little-endian: the pattern written above at 9FFFCh..9FFFFh.
    for (uint32_t a = 0x9FFFC; a < 0xA0000; a++) {
        ASSERT_TRUE(vdos::MemWrite8(a, uint8_t(a - 0x9FFFC + 0x10)));
    }
    EXPECT_EQ(vdos::MemRead32(0x9FFFC), 0x13121110u);
    EXPECT_EQ(vdos::MemRead16(0x9FFFD), 0x1211);
    EXPECT_EQ(vdos::MemRead16(0x9FFFF), 0x4013) << "the high byte from the adapter";
    EXPECT_EQ(vdos::MemRead32(0x9FFFE), 0x41401312u);
}

TEST_F(Vdos, VideoWindowGoesToTheAdapter) {
    uint8_t out[4] = {};
    vdos::SetVideoWindow(nullptr);
    ASSERT_TRUE(vdos::MemRead(0xA0000, out, 2));
    EXPECT_EQ(out[0], 0xFF) << "no adapter: the bus reads FFh";
    EXPECT_TRUE(vdos::MemWrite8(0xA0000, 1)) << "and writes vanish";

    g_window.clear();
    vdos::SetVideoWindow(&kWindow);
    const uint8_t data[4] = {5, 6, 7, 8};
    ASSERT_TRUE(vdos::MemWrite(0x9FFFE, data, 4));
    EXPECT_EQ(vdos::MemRead16(0x9FFFE), 0x0605);
    ASSERT_TRUE(vdos::MemRead(0xBFFFE, out, 4)) << "past the window lies the ROM area";
    EXPECT_EQ(out[0], 0x40);
    EXPECT_EQ(out[1], 0x41);
    ASSERT_TRUE(vdos::MemFill(0xA1000, 3, 16));
    EXPECT_EQ(g_window, (std::vector<std::string>{"w0:2=7", "r131070:2", "f4096:16=3"}));
}

TEST_F(Vdos, PhysicalMemoryMapsHighAndSelectorsKeepTheirLimits) {
    std::vector<uint8_t> vram(1 << 20);
    vdos::AddPhysicalMemory(0xE0000000, vram);
    uint32_t linear = 0;
    EXPECT_EQ(vdos::MapPhysical(0xD0000000, 4096, &linear), vdos::DPMI_BAD_VALUE) << "nothing answers there";
    EXPECT_EQ(vdos::MapPhysical(0x000A0000, 4096, &linear), vdos::DPMI_BAD_VALUE) << "below 1 MB";
    ASSERT_EQ(vdos::MapPhysical(0xE0000000, 640 * 480 - 1, &linear), vdos::DPMI_OK);
    EXPECT_GE(linear, vdos::MAPPED_BASE);
    ASSERT_TRUE(vdos::MemWrite8(linear + 640 * 480 - 1, 0x5A));
    EXPECT_EQ(vram[640 * 480 - 1], 0x5A) << "whole pages are mapped, the last byte too";

    uint16_t sel = 0;
    ASSERT_EQ(vdos::AllocDescriptors(1, &sel), vdos::DPMI_OK);
    EXPECT_EQ(vdos::SetAccessRights(sel, 0x8092), vdos::DPMI_OK);
    EXPECT_EQ(vdos::SetAccessRights(sel, 0x0082), vdos::DPMI_BAD_VALUE) << "a system descriptor";
    ASSERT_EQ(vdos::SetSegmentBase(sel, linear), vdos::DPMI_OK);
    ASSERT_EQ(vdos::SetSegmentLimit(sel, 640 * 480 - 1), vdos::DPMI_OK);
    const uint8_t two[2] = {1, 2};
    EXPECT_TRUE(vdos::SelWrite(sel, 1000, two, 2));
    EXPECT_EQ(vram[1001], 2);
    EXPECT_FALSE(vdos::SelWrite(sel, 640 * 480 - 1, two, 2)) << "one byte past the limit";
    EXPECT_FALSE(vdos::SelFill(sel, 0xFFFFFFFF, 0, 2));
    EXPECT_FALSE(vdos::SelWrite(uint16_t(sel + 8), 0, two, 1)) << "an unallocated selector";

    ASSERT_EQ(vdos::UnmapPhysical(linear), vdos::DPMI_OK);
    EXPECT_EQ(vdos::LowPtr(linear, 1), nullptr);
    EXPECT_FALSE(vdos::SelWrite(sel, 0, two, 1)) << "the old mapping is gone";
    EXPECT_EQ(vdos::UnmapPhysical(linear), vdos::DPMI_BAD_LINEAR);
    EXPECT_EQ(vdos::FreeDescriptor(sel), vdos::DPMI_OK);
    EXPECT_EQ(vdos::FreeDescriptor(sel), vdos::DPMI_BAD_SELECTOR);
}

// --- DPMI ---------------------------------------------------------------------------------

// DOS memory runs from 1000h up to the video window at A000h, handed out first fit: a freed hole
// in the middle takes the first request it can hold, a larger one goes past it, and a refusal
// names the largest gap wherever it lies.
TEST_F(Vdos, DosMemoryIsHandedOutFirstFit) {
    struct Step {
        uint16_t paragraphs;
        uint16_t segment; // 0: refused
        uint16_t largest; // of a refusal
    };
    uint16_t seg = 0, sel = 0, largest = 0;
    std::array<uint16_t, 3> first{};
    for (size_t i = 0; i < first.size(); i++) {
        ASSERT_EQ(vdos::AllocDosMemory(i == 1 ? 0x200 : 0x100, &seg, &first[i], nullptr), vdos::DPMI_OK);
    }
    ASSERT_EQ(vdos::FreeDosMemory(first[1]), vdos::DPMI_OK); // a hole at 1100h..1300h
    const Step steps[] = {
        {0x300, 0x1400, 0},  // too big for the hole
        {0x180, 0x1100, 0},  // the first gap that holds it
        {0x8900, 0x1700, 0}, // the rest, up to A000h
        {0xFFFF, 0, 0x80},   // only the hole's tail is left
        {0x81, 0, 0x80},     // one more than it is refused
        {0x80, 0x1280, 0},   // which can be had
        {1, 0, 0},           // and then nothing
    };
    for (const Step& s : steps) {
        const vdos::DpmiError e = vdos::AllocDosMemory(s.paragraphs, &seg, &sel, &largest);
        if (s.segment == 0) {
            EXPECT_EQ(e, vdos::DOS_NO_MEMORY) << s.paragraphs;
            EXPECT_EQ(largest, s.largest) << s.paragraphs;
        } else {
            ASSERT_EQ(e, vdos::DPMI_OK) << s.paragraphs;
            EXPECT_EQ(seg, s.segment) << s.paragraphs;
        }
    }
}

TEST_F(Vdos, DosMemoryBlocksAndTheirSelectors) {
    uint16_t seg = 0, sel = 0, largest = 0;
    ASSERT_EQ(vdos::AllocDosMemory(36, &seg, &sel, &largest), vdos::DPMI_OK);
    uint32_t base = 0, limit = 0;
    ASSERT_TRUE(vdos::SelectorInfo(sel, &base, &limit));
    EXPECT_EQ(base, uint32_t(seg) * 16);
    EXPECT_EQ(limit, 36u * 16 - 1);
    EXPECT_LT(base + limit, vdos::VIDEO_WINDOW);
    EXPECT_GE(base, 0x500u) << "clear of the vectors and the BIOS data";

    // Asking for more than there is fails and names the largest block; that one can be had.
    uint16_t seg2 = 0, sel2 = 0;
    EXPECT_EQ(vdos::AllocDosMemory(0xFFFF, &seg2, &sel2, &largest), vdos::DOS_NO_MEMORY);
    ASSERT_GT(largest, 0);
    ASSERT_EQ(vdos::AllocDosMemory(largest, &seg2, &sel2, nullptr), vdos::DPMI_OK);
    EXPECT_EQ(vdos::AllocDosMemory(1, &seg2, &sel2, &largest), vdos::DOS_NO_MEMORY);
    EXPECT_EQ(largest, 0);
    EXPECT_EQ(vdos::AllocDosMemory(0, &seg2, &sel2, &largest), vdos::DOS_NO_MEMORY);

    EXPECT_EQ(vdos::FreeDosMemory(0x1234), vdos::DOS_BAD_BLOCK);
    ASSERT_EQ(vdos::FreeDosMemory(sel), vdos::DPMI_OK);
    EXPECT_FALSE(vdos::SelectorInfo(sel, &base, &limit)) << "the block's selector goes with it";
    uint16_t again = 0;
    ASSERT_EQ(vdos::AllocDosMemory(36, &again, &sel, nullptr), vdos::DPMI_OK);
    EXPECT_EQ(again, seg) << "the freed place is used again";
}

TEST_F(Vdos, RealModeCallsReachTheSameServicesAsProtectedMode) {
    vdos::RealModeRegs rm{};
    rm.eax = 0x0000;
    ASSERT_EQ(vdos::SimulateRealInt(0x33, rm), vdos::DPMI_OK);
    EXPECT_EQ(rm.eax & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(rm.ebx & 0xFFFF, 3u);

    vdos::Regs r;
    r.eax = 0x1234;
    vdos::SoftInt(0x7F, r);
    EXPECT_TRUE(vdos::Carry(r)) << "no service there";
    EXPECT_EQ(vdos::Diag().unsupportedCalls, 1u);

    // A later device chains in front of a service and passes on what it does not handle.
    static vdos::IntService previous = nullptr;
    previous = vdos::SetIntService(0x33, [](vdos::Regs& regs) {
        if (vdos::Lo16(regs.eax) == 0x6000) {
            regs.ebx = 0x77;
            return;
        }
        previous(regs);
    });
    ASSERT_NE(previous, nullptr);
    r = vdos::Regs{};
    r.eax = 0x6000;
    vdos::SoftInt(0x33, r);
    EXPECT_EQ(r.ebx, 0x77u);
    r.eax = 0;
    vdos::SoftInt(0x33, r);
    EXPECT_EQ(vdos::Lo16(r.eax), 0xFFFF);

    // A far entry point called through 0301h sees real-mode registers.
    uint32_t entry = vdos::AddFarEntry([](vdos::Regs& regs) {
        regs.eax = regs.realMode ? vdos::RegsLinear(regs, uint16_t(regs.ebx), regs.ecx) : 0;
    });
    rm = vdos::RealModeRegs{};
    rm.cs = uint16_t(entry >> 16);
    rm.ip = uint16_t(entry);
    rm.ebx = 0x1234;
    rm.ecx = 0x10005;
    ASSERT_EQ(vdos::CallRealProc(rm), vdos::DPMI_OK);
    EXPECT_EQ(rm.eax, 0x12345u) << "segment x 16 + the low word of the offset";
    rm.ip = uint16_t(rm.ip + 4);
    EXPECT_EQ(vdos::CallRealProc(rm), vdos::DPMI_BAD_VALUE);
}

TEST_F(Vdos, DpmiVersionLockAndVectors) {
    EXPECT_EQ(vdos::DpmiVersion(), 0x0100);
    vdos::Config c;
    c.dpmiVersion = 0x005A;
    BootWith(c);
    EXPECT_EQ(vdos::DpmiVersion(), 0x005A);
    int local = 0;
    EXPECT_EQ(vdos::LockRegion(&local, 4), vdos::DPMI_OK);
    EXPECT_EQ(vdos::UnlockRegion(&local, 4), vdos::DPMI_OK);
    EXPECT_EQ(vdos::LockRegion(nullptr, 4), vdos::DPMI_BAD_LINEAR);

    // Real-mode vectors are kept in the vector table at 0:0; they are never run.
    vdos::SetRealVector(0x09, vdos::RealVector{.segment = 0x1234, .offset = 0x5678});
    EXPECT_EQ(vdos::MemRead32(0x09 * 4), 0x12345678u);
    EXPECT_EQ(vdos::GetRealVector(0x09).segment, 0x1234);
    EXPECT_NE(vdos::GetPmVector(0x08), nullptr) << "the BIOS timer handler";
    EXPECT_NE(vdos::GetPmVector(0x09), nullptr) << "the BIOS keyboard handler";
    vdos::DosSetVector(0x24, [] {});
    EXPECT_NE(vdos::GetPmVector(0x24), nullptr);
}

// A boot points every real-mode vector at its own stub in the ROM segment, F000h:4n, whatever
// the last program left in the table.
TEST_F(Vdos, ABootPointsEveryRealModeVectorAtItsRomStub) {
    ASSERT_TRUE(vdos::MemFill(0, 0xEE, 256 * 4));
    BootWith(vdos::Config{});
    for (uint32_t n = 0; n < 256; n++) {
        EXPECT_EQ(vdos::MemRead32(n * 4), 0xF0000000u | (n * 4)) << "vector " << n;
    }
    EXPECT_EQ(vdos::MemRead32(256 * 4), 0u) << "the table ends where the BIOS data area begins";
}

// The first MiB as a program sees it, less the video window.
std::vector<uint8_t> LowMemory() {
    std::vector<uint8_t> bytes(vdos::LOW_MEMORY_SIZE);
    EXPECT_TRUE(vdos::MemRead(0, bytes.data(), vdos::VIDEO_WINDOW));
    const uint32_t above = vdos::VIDEO_WINDOW + vdos::VIDEO_WINDOW_SIZE;
    EXPECT_TRUE(vdos::MemRead(above, bytes.data() + above, vdos::LOW_MEMORY_SIZE - above));
    return bytes;
}

// A boot leaves the first MiB as a boot from nothing does, whichever way a run wrote to it: each
// way alone, at page edges, across the video window and in the ROM area.
TEST_F(Vdos, ABootClearsWhatEveryWayOfWritingLeft) {
    const std::vector<uint8_t> fresh = LowMemory();
    const uint32_t rom = vdos::VIDEO_WINDOW + vdos::VIDEO_WINDOW_SIZE + 0x100;
    const std::vector<uint8_t> pattern(5000, 0x6B);
    struct Case {
        const char* what;
        void (*write)(const std::vector<uint8_t>& pattern, uint32_t rom);
    };
    const Case cases[] = {
        {"a write over page edges",
         [](const auto& p, uint32_t) { ASSERT_TRUE(vdos::MemWrite(0x12FF0, p.data(), uint32_t(p.size()))); }},
        {"a write up to the video window",
         [](const auto& p, uint32_t) {
             ASSERT_TRUE(vdos::MemWrite(vdos::VIDEO_WINDOW - 0x20, p.data(), 0x40));
         }},
        {"a write in the ROM area",
         [](const auto& p, uint32_t rom) { ASSERT_TRUE(vdos::MemWrite(rom, p.data(), uint32_t(p.size()))); }},
        {"a fill over page edges",
         [](const auto&, uint32_t) { ASSERT_TRUE(vdos::MemFill(0x23FFE, 0x6B, 4100)); }},
        {"a fill up to the video window",
         [](const auto&, uint32_t) { ASSERT_TRUE(vdos::MemFill(vdos::VIDEO_WINDOW - 3, 0x6B, 6)); }},
        {"a fill in the ROM area",
         [](const auto&, uint32_t rom) { ASSERT_TRUE(vdos::MemFill(rom, 0x6B, 9)); }},
        {"bytes, words and double words at page ends",
         [](const auto&, uint32_t rom) {
             ASSERT_TRUE(vdos::MemWrite8(0x30FFF, 0x6B));
             ASSERT_TRUE(vdos::MemWrite16(0x31FFF, 0x6B6B));
             ASSERT_TRUE(vdos::MemWrite32(0x34FFE, 0x6B6B6B6Bu));
             ASSERT_TRUE(vdos::MemWrite32(rom + 0x2FFD, 0x6B6B6B6Bu));
         }},
        {"through a host pointer",
         [](const auto&, uint32_t rom) {
             uint8_t* low = vdos::LowPtr(0x44FF0, 0x20);
             ASSERT_NE(low, nullptr);
             std::memset(low, 0x6B, 0x20);
             uint8_t* high = vdos::LowPtr(rom + 0x5FF0, 0x20);
             ASSERT_NE(high, nullptr);
             std::memset(high, 0x6B, 0x20);
         }},
    };
    for (const Case& c : cases) {
        c.write(pattern, rom);
        ASSERT_NE(LowMemory(), fresh) << c.what << ": the run wrote";
        BootWith(vdos::Config{});
        const std::vector<uint8_t> after = LowMemory();
        const auto differs = std::mismatch(after.begin(), after.end(), fresh.begin());
        EXPECT_TRUE(differs.first == after.end())
            << c.what << ": left at " << std::hex << (differs.first - after.begin());
    }
}

// --- interrupt controller and poll points ---------------------------------------------------

void Irq0Eoi() {
    g_log.push_back(vdos::InterruptsEnabled() ? "0 with interrupts on" : "0");
    outp(0x20, 0x20);
}
void Irq1Eoi() {
    g_log.push_back("1");
    outp(0x20, 0x20);
}
void Irq3Eoi() {
    g_log.push_back("3");
    outp(0x20, 0x20);
}
void Irq3NoEoi() {
    g_log.push_back("3!");
}
// Lets higher priorities in before its own end-of-interrupt.
void Irq1Sti() {
    g_log.push_back("1<");
    vdos::Sti();
    g_log.push_back("1>");
    outp(0x20, 0x20);
}

TEST_F(Vdos, InterruptsRunOnlyAtPollPointsByPriority) {
    vdos::SetPmVector(0x08, Irq0Eoi);
    vdos::SetPmVector(0x09, Irq1Eoi);
    vdos::SetPmVector(0x0B, Irq3Eoi);
    outp(0x21, 0x00); // everything unmasked
    vdos::RaiseIrq(3);
    vdos::RaiseIrq(1);
    vdos::test::AdvanceUs(60000); // past the first timer interrupt (54.9 ms)
    EXPECT_TRUE(g_log.empty()) << "nothing runs between poll points";
    EXPECT_EQ(inp(0x20) & 0x0A, 0x0A) << "requests pending (IRR)";
    vdos::Cli();
    vdos::Idle();
    EXPECT_TRUE(g_log.empty()) << "interrupts off: they stay pending";
    vdos::Sti();
    EXPECT_EQ(g_log, (std::vector<std::string>{"0", "1", "3"}));
    EXPECT_EQ(vdos::Diag().missedEoi, 0u);
    EXPECT_TRUE(vdos::InterruptsEnabled());
}

TEST_F(Vdos, MaskHoldsARequestUntilUnmasked) {
    vdos::SetPmVector(0x0B, Irq3Eoi);
    vdos::RaiseIrq(3);
    vdos::Idle();
    EXPECT_TRUE(g_log.empty()) << "IRQ 3 is masked after boot";
    EXPECT_EQ(inp(0x21), 0xF8);
    outp(0x21, 0xF0);
    EXPECT_TRUE(g_log.empty()) << "unmasking is no poll point";
    vdos::Idle();
    EXPECT_EQ(g_log, (std::vector<std::string>{"3"}));
}

TEST_F(Vdos, HigherPriorityNestsWhenAHandlerEnablesInterrupts) {
    vdos::SetPmVector(0x08, Irq0Eoi);
    vdos::SetPmVector(0x09, Irq1Sti);
    vdos::SetPmVector(0x0B, Irq3Eoi);
    outp(0x21, 0x00);
    vdos::RaiseIrq(1);
    vdos::RaiseIrq(3);
    vdos::test::AdvanceUs(10000);
    vdos::Idle(); // IRQ 1 runs; IRQ 3 waits behind it
    EXPECT_EQ(g_log, (std::vector<std::string>{"1<", "1>", "3"}));
    g_log.clear();
    vdos::RaiseIrq(1);
    vdos::test::AdvanceUs(50000); // the timer's interrupt falls due too
    vdos::Idle();
    // The timer comes first anyway; raise IRQ 0 by hand while IRQ 1 is being served.
    g_log.clear();
    vdos::SetPmVector(0x09, [] {
        g_log.push_back("1<");
        vdos::RaiseIrq(0);
        vdos::RaiseIrq(3);
        vdos::Sti();
        g_log.push_back("1>");
        outp(0x20, 0x20);
    });
    vdos::RaiseIrq(1);
    vdos::Idle();
    EXPECT_EQ(g_log, (std::vector<std::string>{"1<", "0", "1>", "3"}));
}

TEST_F(Vdos, AHandlerThatForgetsItsEndOfInterruptIsReported) {
    vdos::SetPmVector(0x0B, Irq3NoEoi);
    vdos::SetPmVector(0x0C, [] {
        g_log.push_back("4");
        outp(0x20, 0x20);
    });
    outp(0x21, 0xE0);
    vdos::RaiseIrq(3);
    vdos::Idle();
    EXPECT_EQ(vdos::Diag().missedEoi, 1u);
    EXPECT_EQ(vdos::Diag().lastMissedEoiIrq, 3);
    outp(0x20, 0x0B); // read the in-service register
    EXPECT_EQ(inp(0x20), 0x08);
    // A lower priority waits behind the one still in service, as on the hardware.
    vdos::RaiseIrq(4);
    vdos::Idle();
    EXPECT_EQ(g_log, (std::vector<std::string>{"3!"}));
    outp(0x20, 0x63); // a specific end-of-interrupt for IRQ 3
    vdos::Idle();
    EXPECT_EQ(g_log, (std::vector<std::string>{"3!", "4"}));
    EXPECT_EQ(vdos::test::Pic().inService, 0);
}

// --- timer --------------------------------------------------------------------------------

uint64_t Expected(uint64_t us, uint32_t divisor) {
    return us * 1193182 / 1000000 / divisor;
}

TEST_F(Vdos, TimerRatesAndTheBiosTickCount) {
    // The BIOS rate from boot: one virtual second, and then a whole minute in one step.
    vdos::test::AdvanceUs(1000000);
    vdos::Idle();
    EXPECT_EQ(vdos::MemRead32(vdos::BIOS_TICKS), Expected(1000000, 65536));
    EXPECT_EQ(vdos::MemRead32(vdos::BIOS_TICKS), 18u);
    vdos::test::AdvanceUs(59000000);
    vdos::Idle();
    EXPECT_EQ(vdos::MemRead32(vdos::BIOS_TICKS), Expected(60000000, 65536));

    // Reprogrammed to divisor 8000h from a known moment.
    uint64_t before = vdos::test::PitIrqCount();
    outp(0x43, 0x34);
    outp(0x40, 0x00);
    vdos::test::AdvanceUs(500000);
    vdos::Idle();
    EXPECT_EQ(vdos::test::PitIrqCount(), before) << "no count yet: the channel waits for its high byte";
    outp(0x40, 0x80);
    uint64_t loaded = vdos::NowUs();
    EXPECT_EQ(vdos::test::PitDivisor(), 0x8000u);
    vdos::test::AdvanceUs(1000000);
    vdos::Idle();
    EXPECT_EQ(vdos::test::PitIrqCount() - before, 36u);

    // Each interrupt comes exactly a divisor of input clocks after the one before: the 40th
    // after the load is due at the first microsecond that reaches its input clock.
    uint64_t loadedTick = loaded * 1193182 / 1000000;
    uint64_t due = ((loadedTick + 40ull * 0x8000) * 1000000 + 1193181) / 1193182;
    ASSERT_GT(due, vdos::NowUs());
    vdos::test::AdvanceUs(due - 1 - vdos::NowUs());
    vdos::Idle();
    EXPECT_EQ(vdos::test::PitIrqCount() - before, 39u) << "one microsecond early";
    vdos::test::AdvanceUs(1);
    vdos::Idle();
    EXPECT_EQ(vdos::test::PitIrqCount() - before, 40u);

    // Reading the count back through a latch: it runs down from the divisor.
    vdos::test::AdvanceUs(10000);
    outp(0x43, 0x00);
    uint8_t low = inp(0x40);
    uint8_t high = inp(0x40);
    uint16_t count = uint16_t(low | high << 8);
    uint64_t ticks = (vdos::NowUs() * 1193182 / 1000000) - (loaded * 1193182 / 1000000);
    EXPECT_EQ(count, 0x8000 - ticks % 0x8000);

    // Divisor 0 is 65536.
    outp(0x43, 0x34);
    outp(0x40, 0);
    outp(0x40, 0);
    EXPECT_EQ(vdos::test::PitDivisor(), 65536u);
}

// --- the window's display going away -------------------------------------------------------

// A window host whose display goes away at the pump after `lose` is set.
struct FakeWindow {
    bool lose = false;
    bool lost = false;
    int pumps = 0;
    int presents = 0;
    int stops = 0;
};
FakeWindow g_fake;

const vdos::HostOps kFakeHost = {
    .Start = [](const char*) { return true; },
    .Stop = [] { g_fake.stops++; },
    .Pump =
        [](bool*) {
            g_fake.pumps++;
            g_fake.lost = g_fake.lose;
        },
    .Present = [](const vdos::Scanout*) { g_fake.presents++; },
    .WaitForInput = nullptr,
    .Lost = [] { return g_fake.lost; },
};

TEST(VdosWindow, AMachineWhoseDisplayWentAwayGoesOnHeadlessAndAsksForTheEnd) {
    g_fake = FakeWindow{};
    vdos::test::UseHost(&kFakeHost);
    vdos::Config c;
    c.manualClock = true;
    vdos::Boot(c);
    vdos::test::SetIdleStepUs(20000);
    vdos::Idle();
    EXPECT_EQ(g_fake.pumps, 1);
    EXPECT_GE(g_fake.presents, 1);
    EXPECT_FALSE(vdos::Headless());
    EXPECT_FALSE(vdos::QuitRequested());
    EXPECT_FALSE(vdos::DisplayLost());

    g_fake.lose = true;
    vdos::Idle();
    const int presentsBefore = g_fake.presents;
    EXPECT_TRUE(vdos::DisplayLost());
    EXPECT_TRUE(vdos::QuitRequested());
    EXPECT_TRUE(vdos::Headless());
    EXPECT_EQ(g_fake.stops, 1);
    // the machine runs on, and never asks the lost window anything again
    for (int i = 0; i < 5; i++) {
        vdos::Idle();
    }
    vdos::Shutdown();
    EXPECT_EQ(g_fake.pumps, 2);
    EXPECT_EQ(g_fake.presents, presentsBefore);
    EXPECT_EQ(g_fake.stops, 1);
    vdos::test::SetIdleStepUs(0);
    vdos::test::UseHost(nullptr);
}

// --- keyboard controller --------------------------------------------------------------------

std::vector<uint8_t> Set1(uint16_t hid, bool down) {
    std::array<uint8_t, 6> out{};
    int n = vdos::HostKeyToSet1(hid, down, out);
    return std::vector<uint8_t>(out.begin(), out.begin() + n);
}

TEST(VdosKeys, HostKeysBecomeSetOneSequences) {
    using B = std::vector<uint8_t>;
    struct Case {
        uint16_t hid; // USB HID usage
        B press;
        B release;
    };
    const Case cases[] = {
        {4, {0x1E}, {0x9E}},                                      // A
        {29, {0x2C}, {0xAC}},                                     // Z
        {39, {0x0B}, {0x8B}},                                     // 0
        {41, {0x01}, {0x81}},                                     // Escape
        {44, {0x39}, {0xB9}},                                     // Space
        {69, {0x58}, {0xD8}},                                     // F12
        {225, {0x2A}, {0xAA}},                                    // left Shift
        {229, {0x36}, {0xB6}},                                    // right Shift
        {82, {0xE0, 0x48}, {0xE0, 0xC8}},                         // Up
        {80, {0xE0, 0x4B}, {0xE0, 0xCB}},                         // Left
        {76, {0xE0, 0x53}, {0xE0, 0xD3}},                         // Delete
        {96, {0x48}, {0xC8}},                                     // keypad 8, its plain twin
        {88, {0xE0, 0x1C}, {0xE0, 0x9C}},                         // keypad Enter
        {84, {0xE0, 0x35}, {0xE0, 0xB5}},                         // keypad /
        {228, {0xE0, 0x1D}, {0xE0, 0x9D}},                        // right Ctrl
        {230, {0xE0, 0x38}, {0xE0, 0xB8}},                        // right Alt
        {70, {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}}, // Print Screen
        {85, {0x37}, {0xB7}},                                     // keypad *, Print Screen's plain twin
        {72, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},           // Pause: all on press
        {0, {}, {}},                                              // no key
        {300, {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Set1(c.hid, true), c.press) << "HID " << c.hid;
        EXPECT_EQ(Set1(c.hid, false), c.release) << "HID " << c.hid;
    }
}

std::vector<uint8_t> g_bytes;
void CollectScan() {
    g_bytes.push_back(inp(0x60));
    outp(0x20, 0x20);
}

TEST_F(Vdos, OneScanCodeByteIsLatchedPerInterrupt) {
    vdos::SetPmVector(0x09, CollectScan);
    g_bytes.clear();
    vdos::HostKeyEvent(72, true, false); // Pause
    vdos::HostKeyEvent(72, false, false);
    vdos::HostKeyEvent(4, true, true);  // a repeat of A
    vdos::HostKeyEvent(70, true, true); // Print Screen does not repeat
    EXPECT_EQ(inp(0x64) & 1, 1) << "the first byte waits in the output buffer";
    EXPECT_TRUE(g_bytes.empty());
    vdos::Idle();
    EXPECT_EQ(g_bytes, (std::vector<uint8_t>{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0x1E}));
    EXPECT_EQ(vdos::test::KeyboardBacklog(), 0);

    // A handler that does not end its interrupt gets no second byte.
    g_bytes.clear();
    vdos::SetPmVector(0x09, [] { g_bytes.push_back(inp(0x60)); });
    vdos::HostScanBytes(std::vector<uint8_t>{0x10, 0x90});
    vdos::Idle();
    vdos::Idle();
    EXPECT_EQ(g_bytes, (std::vector<uint8_t>{0x10}));
    EXPECT_EQ(vdos::test::KeyboardBacklog(), 1);
    EXPECT_EQ(vdos::Diag().missedEoi, 1u);
}

TEST_F(Vdos, BiosKeyboardFeedsDosKeyWaiting) {
    vdos::Regs r;
    r.eax = 0x0B00;
    vdos::SoftInt(0x21, r);
    EXPECT_EQ(vdos::Lo8(r.eax), 0x00);
    vdos::HostKeyEvent(225, true, false); // Shift alone is no keystroke
    vdos::Idle();
    vdos::SoftInt(0x21, r);
    EXPECT_EQ(vdos::Lo8(r.eax), 0x00);
    vdos::HostKeyEvent(4, true, false);
    vdos::Idle();
    r.eax = 0x0B00;
    vdos::SoftInt(0x21, r);
    EXPECT_EQ(vdos::Lo8(r.eax), 0xFF);
    EXPECT_EQ(vdos::MemRead16(0x41E), 0x1E41) << "scan code 1Eh, 'A' with Shift held";

    // With the program's own keyboard handler the BIOS buffer gets nothing.
    BootWith(vdos::Config{});
    vdos::SetPmVector(0x09, CollectScan);
    vdos::HostKeyEvent(4, true, false);
    vdos::Idle();
    r.eax = 0x0B00;
    vdos::SoftInt(0x21, r);
    EXPECT_EQ(vdos::Lo8(r.eax), 0x00);

    r.eax = 0x4C00;
    vdos::SoftInt(0x21, r);
    EXPECT_TRUE(vdos::Carry(r)) << "a DOS function the machine does not offer";
}

// --- mouse driver -------------------------------------------------------------------------

std::vector<uint16_t> g_events;

TEST_F(Vdos, MouseDriverCountersAndEvents) {
    vdos::Regs r;
    vdos::HostMouseMotion(40000, -40000);
    vdos::HostMouseMotion(5, -5);
    r.eax = 0x000B;
    vdos::SoftInt(0x33, r);
    EXPECT_EQ(int16_t(vdos::Lo16(r.ecx)), 32767) << "counters saturate";
    EXPECT_EQ(int16_t(vdos::Lo16(r.edx)), -32768);
    vdos::SoftInt(0x33, r);
    EXPECT_EQ(vdos::Lo16(r.ecx), 0) << "a read clears them";

    g_events.clear();
    vdos::MouseSetEventHandler(0x7E, [](uint16_t bits) {
        EXPECT_FALSE(vdos::InterruptsEnabled());
        g_events.push_back(bits);
    });
    vdos::HostMouseMotion(3, 4); // not in the mask
    vdos::HostMouseButton(0, true);
    vdos::HostMouseButton(0, true); // no change: no event
    vdos::HostMouseButton(1, true);
    vdos::HostMouseButton(0, false);
    vdos::HostMouseButton(2, true);
    vdos::HostMouseButton(2, false);
    EXPECT_TRUE(g_events.empty()) << "events wait for a poll point";
    vdos::Idle();
    EXPECT_EQ(g_events, (std::vector<uint16_t>{0x02, 0x08, 0x04, 0x20, 0x40}));

    r.eax = 0;
    vdos::SoftInt(0x33, r);
    vdos::HostMouseButton(1, false);
    vdos::Idle();
    EXPECT_EQ(g_events.size(), 5u) << "the reset removed the handler";
}

TEST_F(Vdos, NoMouseDriverAnswersNothing) {
    vdos::Config c;
    c.mousePresent = false;
    BootWith(c);
    vdos::Regs r;
    vdos::SoftInt(0x33, r);
    EXPECT_EQ(vdos::Lo16(r.eax), 0);
    vdos::HostMouseMotion(10, 10);
    r.eax = 0x000B;
    vdos::SoftInt(0x33, r);
    EXPECT_EQ(r.ecx, 0u);
}

// --- game port ----------------------------------------------------------------------------

TEST_F(Vdos, GamePortOneShotsCountReads) {
    EXPECT_EQ(inp(0x201), 0xFF) << "no joystick";
    outp(0x201, 0);
    EXPECT_EQ(inp(0x201), 0xFF);
    vdos::HostJoystickReads(true, 3, 1, 0x05);
    outp(0x201, 0);
    std::vector<int> seen;
    for (int i = 0; i < 5; i++) {
        seen.push_back(inp(0x201));
    }
    // Buttons 1 and 3 down (bits 4 and 6 low); X set for 3 reads, Y for 1.
    EXPECT_EQ(seen, (std::vector<int>{0xA3, 0xA1, 0xA1, 0xA0, 0xA0}));
    // The host's axes: full left reads fewer than the centre, full right more.
    vdos::HostJoystick(true, -32768, 32767, 0);
    outp(0x201, 0);
    int x = 0, y = 0;
    for (int i = 0; i < 5000; i++) {
        uint8_t v = inp(0x201);
        x += v & 1;
        y += (v >> 1) & 1;
    }
    vdos::HostJoystick(true, 0, 0, 0);
    outp(0x201, 0);
    int cx = 0;
    for (int i = 0; i < 5000; i++) {
        cx += inp(0x201) & 1;
    }
    EXPECT_LT(x, cx);
    EXPECT_GT(y, cx);
    EXPECT_GT(x, 0);
}

// --- the UDP service ------------------------------------------------------------------------

// A program's side of the UDP service through the test hub: the entry point, an exchange buffer
// and packet areas of 32 bytes (length, ticket, address, port, datagram) in DOS memory.
class UdpService : public Vdos {
  protected:
    static constexpr uint32_t kAreas = 260;
    static constexpr uint32_t kAreaBytes = 32;
    uint32_t entry = 0, buffer = 0, areas = 0;

    void SetUp() override {
        vdos::Config c;
        c.network.udp = true;
        c.network.hub = true;
        BootWith(c);
        vdos::RealModeRegs r{};
        r.eax = 0x1684;
        r.ebx = vdos::UDPSVC_DEVICE;
        ASSERT_EQ(vdos::SimulateRealInt(0x2F, r), vdos::DPMI_OK);
        entry = uint32_t(r.es) << 16 | (r.edi & 0xFFFF);
        ASSERT_NE(entry, 0u);
        uint16_t seg = 0, sel = 0;
        ASSERT_EQ(vdos::AllocDosMemory(1024 / 16, &seg, &sel, nullptr), vdos::DPMI_OK);
        buffer = uint32_t(seg) * 16;
        ASSERT_EQ(vdos::AllocDosMemory(kAreas * kAreaBytes / 16, &seg, &sel, nullptr), vdos::DPMI_OK);
        areas = uint32_t(seg) * 16;
        ASSERT_TRUE(vdos::MemFill(areas, 0, kAreas * kAreaBytes));
        ASSERT_EQ(Call(1, 21000), 0) << "opened";
    }
    uint16_t Call(uint16_t function, uint16_t bx, uint16_t cx = 0) {
        vdos::RealModeRegs r{};
        r.eax = function;
        r.ebx = bx;
        r.ecx = cx;
        r.cs = uint16_t(entry >> 16);
        r.ip = uint16_t(entry);
        EXPECT_EQ(vdos::CallRealProc(r), vdos::DPMI_OK);
        return uint16_t(r.eax);
    }
    uint16_t CallBuffer(uint16_t function) {
        return Call(function, uint16_t(buffer >> 4), uint16_t(buffer & 0xF));
    }
    uint32_t Area(uint32_t i) const { return areas + i * kAreaBytes; }
    // The list entries, a far pointer to each area given (kAreas: a null entry), from the start.
    void List(const std::vector<uint32_t>& entries) {
        for (size_t k = 0; k < entries.size(); k++) {
            const uint32_t i = entries[k];
            const uint32_t far = i == kAreas ? 0 : (Area(i) >> 4) << 16 | (Area(i) & 0xF);
            ASSERT_TRUE(vdos::MemWrite32(buffer + uint32_t(k) * 4, far));
        }
    }
    // A four-byte datagram to send from area i under a ticket, to port 5000 + i.
    void Fill(uint32_t i, uint32_t ticket) {
        ASSERT_TRUE(vdos::MemWrite32(Area(i), vdos::UDPSVC_DATAGRAM_AT + 4));
        ASSERT_TRUE(vdos::MemWrite32(Area(i) + 4, ticket));
        ASSERT_TRUE(vdos::MemWrite32(Area(i) + 8, 0x7F000001));
        ASSERT_TRUE(vdos::MemWrite16(Area(i) + 12, uint16_t(5000 + i)));
        const uint8_t datagram[4] = {uint8_t(i), uint8_t(i >> 8), 0xAB, 0xCD};
        ASSERT_TRUE(vdos::MemWrite(Area(i) + vdos::UDPSVC_DATAGRAM_AT, datagram, 4));
    }
};

// A list fills the 1024-byte buffer at most: 255 areas, the null entry ending it early.
TEST_F(UdpService, ASendTakesTheListedAreasInOrderUpToTheListsEnd) {
    struct Case {
        const char* what;
        uint32_t listed; // entries before the end (all of them non-null)
        bool nullAfter;  // a null entry follows them
        uint32_t sent;
    };
    const Case cases[] = {
        {"every entry of the buffer set", 256, false, 255},
        {"a full list", 255, false, 255},
        {"two, then the end", 2, true, 2},
        {"none", 0, true, 0},
    };
    uint32_t ticket = 1;
    for (const Case& c : cases) {
        std::vector<uint32_t> entries;
        for (uint32_t i = 0; i < c.listed; i++) {
            Fill(i, ticket + i);
            entries.push_back(i);
        }
        if (c.nullAfter) {
            entries.push_back(kAreas);
            Fill(c.listed + 1, 9999); // listed after the end: never sent
            entries.push_back(c.listed + 1);
        }
        List(entries);
        ASSERT_EQ(CallBuffer(2), 0) << c.what;
        const auto out = vdos::test::HubTake();
        ASSERT_EQ(out.size(), c.sent) << c.what;
        for (uint32_t i = 0; i < c.sent; i++) {
            EXPECT_EQ(out[i].port, 5000 + i) << c.what << ", datagram " << i;
            EXPECT_EQ(out[i].bytes, (std::vector<uint8_t>{uint8_t(i), uint8_t(i >> 8), 0xAB, 0xCD}))
                << c.what << ", datagram " << i;
            EXPECT_EQ(vdos::MemRead32(Area(i) + 4), 0u) << c.what << ": area " << i << " is sent";
        }
        for (uint32_t i = c.sent; i < c.listed; i++) {
            EXPECT_EQ(vdos::MemRead32(Area(i) + 4), ticket + i) << c.what << ": area " << i << " waits";
        }
        if (c.nullAfter) {
            EXPECT_EQ(vdos::MemRead32(Area(c.listed + 1) + 4), 9999u) << c.what;
        }
        const uint32_t highest = c.sent > 0 ? ticket + c.sent - 1 : ticket - 1;
        EXPECT_EQ(vdos::MemRead32(buffer), highest) << c.what << ": the highest ticket completed";
        ticket += c.listed;
        for (uint32_t i = 0; i < kAreas; i++) {
            ASSERT_TRUE(vdos::MemWrite32(Area(i) + 4, 0));
        }
    }
}

// Datagrams waiting at the hub go to the listed areas in order, as many as there are areas; the
// rest wait for the next list.
TEST_F(UdpService, APostFillsTheListedAreasInOrder) {
    for (uint8_t n = 1; n <= 5; n++) {
        vdos::test::HubDeliver(vdos::test::HubDatagram{.ipx = false,
                                                       .ip = 0x0A000000u + n,
                                                       .port = uint16_t(7000 + n),
                                                       .bytes = std::vector<uint8_t>(n, n)});
    }
    List({4, 2, 7, kAreas, 9});
    ASSERT_EQ(CallBuffer(3), 0);
    const uint32_t filled[] = {4, 2, 7};
    for (uint32_t k = 0; k < 3; k++) {
        const uint32_t at = Area(filled[k]);
        const uint8_t n = uint8_t(k + 1);
        EXPECT_EQ(vdos::MemRead32(at), vdos::UDPSVC_DATAGRAM_AT + n) << "area " << filled[k];
        EXPECT_EQ(vdos::MemRead32(at + 8), 0x0A000000u + n) << "area " << filled[k];
        EXPECT_EQ(vdos::MemRead16(at + 12), 7000 + n) << "area " << filled[k];
        EXPECT_EQ(vdos::MemRead8(at + vdos::UDPSVC_DATAGRAM_AT + n - 1), n) << "area " << filled[k];
    }
    EXPECT_EQ(vdos::MemRead32(Area(9)), 0u) << "listed after the end";
    List({9, 4, kAreas});
    ASSERT_EQ(CallBuffer(3), 0);
    EXPECT_EQ(vdos::MemRead32(Area(9)), vdos::UDPSVC_DATAGRAM_AT + 4);
    EXPECT_EQ(vdos::MemRead32(Area(4)), vdos::UDPSVC_DATAGRAM_AT + 5);
    EXPECT_EQ(vdos::MemRead8(Area(4) + vdos::UDPSVC_DATAGRAM_AT + 4), 5);
}

// A post takes a datagram only into a listed area: with an empty list every datagram waits; with
// none waiting the listed areas stay as they were; a datagram too long for an area is dropped
// without using one up.
TEST_F(UdpService, APostTakesNothingWithoutAreaOrDatagram) {
    const auto deliver = [](uint8_t n, size_t size) {
        vdos::test::HubDeliver(vdos::test::HubDatagram{.ipx = false,
                                                       .ip = 0x0A000000u + n,
                                                       .port = uint16_t(7000 + n),
                                                       .bytes = std::vector<uint8_t>(size, n)});
    };
    for (uint32_t i = 0; i < 3; i++) {
        ASSERT_TRUE(vdos::MemWrite32(Area(i), 0xA5A5A5A5u));
    }
    List({0, 1, kAreas});
    ASSERT_EQ(CallBuffer(3), 0);
    EXPECT_EQ(vdos::MemRead32(Area(0)), 0xA5A5A5A5u) << "nothing waiting: the area is left alone";
    EXPECT_EQ(vdos::MemRead32(Area(1)), 0xA5A5A5A5u) << "nothing waiting: the area is left alone";

    deliver(1, 3);
    deliver(2, vdos::UDPSVC_MAX_DATAGRAM + 1);
    deliver(3, 2);
    List({kAreas, 0, 1});
    ASSERT_EQ(CallBuffer(3), 0);
    EXPECT_EQ(vdos::MemRead32(Area(0)), 0xA5A5A5A5u) << "an empty list takes nothing";
    EXPECT_EQ(vdos::MemRead32(Area(1)), 0xA5A5A5A5u) << "an empty list takes nothing";

    List({2, 0, kAreas});
    ASSERT_EQ(CallBuffer(3), 0);
    EXPECT_EQ(vdos::MemRead32(Area(2)), vdos::UDPSVC_DATAGRAM_AT + 3) << "the first datagram waited";
    EXPECT_EQ(vdos::MemRead16(Area(2) + 12), 7001);
    EXPECT_EQ(vdos::MemRead32(Area(0)), vdos::UDPSVC_DATAGRAM_AT + 2) << "the long one is dropped";
    EXPECT_EQ(vdos::MemRead16(Area(0) + 12), 7003);
    EXPECT_EQ(vdos::MemRead8(Area(0) + vdos::UDPSVC_DATAGRAM_AT + 1), 3);
    EXPECT_EQ(vdos::MemRead32(Area(1)), 0xA5A5A5A5u) << "listed after the end";
}

// --- clock, watchdog, host services --------------------------------------------------------

TEST_F(Vdos, ClockAndDelays) {
    EXPECT_EQ(vdos::NowUs(), 0u);
    vdos::DelayMs(250);
    EXPECT_EQ(vdos::MsCount(), 250u);
    EXPECT_EQ(vdos::Clock100(), 25u);
    EXPECT_EQ(vdos::MemRead32(vdos::BIOS_TICKS), 4u) << "the delay is a poll point: 250 ms hold 4 ticks";
    vdos::test::SetIdleStepUs(1000);
    for (int i = 0; i < 10; i++) {
        vdos::Idle();
    }
    EXPECT_EQ(vdos::MsCount(), 260u);
}

TEST_F(Vdos, WatchdogStopsAProgramThatNeverPolls) {
    vdos::Config c;
    c.watchdogCalls = 1000;
    BootWith(c);
    for (int i = 0; i < 900; i++) {
        inp(0x3DA);
    }
    vdos::Idle(); // a poll point starts the count again
    for (int i = 0; i < 900; i++) {
        inp(0x3DA);
    }
    EXPECT_THROW(
        {
            for (int i = 0; i < 200; i++) {
                vdos::Clock100();
            }
        },
        MachineFault);
    // Waiting at poll points on a manual clock nothing advances ends the same way.
    EXPECT_THROW(
        {
            for (int i = 0; i < 2000; i++) {
                vdos::Idle();
            }
        },
        MachineFault);
}

TEST_F(Vdos, ProcessorAnswerAndPaths) {
    vdos::test::SetCpuHasMMX(0);
    EXPECT_FALSE(vdos::CpuHasMMX());
    vdos::test::SetCpuHasMMX(1);
    EXPECT_TRUE(vdos::CpuHasMMX());
    vdos::test::SetCpuHasMMX(-1);
#if defined(__x86_64__)
    EXPECT_TRUE(vdos::CpuHasMMX()) << "every x86-64 processor has it";
#endif
    EXPECT_TRUE(vdos::Headless());
    EXPECT_FALSE(vdos::QuitRequested());

    ScratchDir dir;
    dir.Write("Sound/Dig.Ini", std::string("x"));
    EXPECT_EQ(vdos::HostPath("SOUND\\DIG.INI"), "Sound/Dig.Ini");
    EXPECT_EQ(vdos::HostPath("SOUND\\NEW.CFG"), "Sound/NEW.CFG");
}

// --- the waiting machine's sleep ---------------------------------------------------------

uint64_t g_seenDue = UINT64_MAX;
uint64_t g_unseenDue = UINT64_MAX;
uint64_t SeenDue() {
    return g_seenDue;
}
uint64_t UnseenDue() {
    return g_unseenDue;
}
void RunSeen(uint64_t) {
    g_seenDue = UINT64_MAX;
}
void RunUnseen(uint64_t) {
    g_unseenDue = UINT64_MAX;
}
const vdos::ClockClient kSeenWork = {.Due = SeenDue, .Run = RunSeen};
const vdos::ClockClient kUnseenWork = {.Due = UnseenDue, .Run = RunUnseen, .unseen = true};

void NoPoll() {}
void WatchDescriptor(vdos::PollWait* wait) {
    wait->fds.push_back(1000);
}
void WatchSoon(vdos::PollWait* wait) {
    wait->soon = true;
}
const vdos::Poller kDescriptorPoller = {.Poll = NoPoll, .Watch = WatchDescriptor};
const vdos::Poller kSoonPoller = {.Poll = NoPoll, .Watch = WatchSoon};

// The window's showings at most 70 a second; a poller that nothing announces is looked at every
// 4 ms.
constexpr uint64_t kShowingUs = 1000000 / 70;
constexpr uint64_t kPollerUs = 4000;

// From 60 ms on, when the timer's next interrupt (18.2 a second) is 49.85 ms away.
class VdosSleep : public Vdos {
  protected:
    void SetUp() override {
        Vdos::SetUp();
        g_seenDue = UINT64_MAX;
        g_unseenDue = UINT64_MAX;
        vdos::test::AdvanceUs(60000);
        vdos::Idle();
        timerUs = 2 * 65536 * 1000000.0 / 1193182.0 - 60000;
    }
    double timerUs = 0;
};

TEST_F(VdosSleep, WorkTheProgramDoesNotSeeWakesNobody) {
    EXPECT_NEAR(double(vdos::test::PlanSleep(true).us), timerUs, 1.0) << "the timer's next interrupt";
    EXPECT_NEAR(double(vdos::test::PlanSleep(false).us), 1000.0, 1.0) << "without a window it looks each ms";
    vdos::AddClockClient(&kUnseenWork);
    vdos::AddClockClient(&kSeenWork);
    g_unseenDue = 61000;
    g_seenDue = 80000;
    EXPECT_EQ(vdos::test::PlanSleep(true).us, 20000u) << "the unseen work 1 ms ahead does not end the sleep";
    g_seenDue = UINT64_MAX;
    EXPECT_NEAR(double(vdos::test::PlanSleep(true).us), timerUs, 1.0) << "the timer's interrupt ends it";
    // the next poll point does the unseen work that fell due while the machine slept
    vdos::test::AdvanceUs(2000);
    vdos::Idle();
    EXPECT_EQ(g_unseenDue, UINT64_MAX);
}

TEST_F(VdosSleep, PollersSleepOnTheirDescriptorsOrLookSoon) {
    vdos::AddPoller(&kDescriptorPoller);
    vdos::test::SleepPlan plan = vdos::test::PlanSleep(true);
    EXPECT_NEAR(double(plan.us), timerUs, 1.0) << "a descriptor does not shorten the sleep";
    EXPECT_EQ(plan.fds, std::vector<int>{1000});
    vdos::AddPoller(&kSoonPoller);
    EXPECT_EQ(vdos::test::PlanSleep(true).us, kPollerUs) << "a poller asking for a look";
}

TEST_F(VdosSleep, APollerThatSaysNothingIsLookedAtSoon) {
    vdos::AddPoller(NoPoll);
    EXPECT_EQ(vdos::test::PlanSleep(true).us, kPollerUs);
}

TEST_F(VdosSleep, AShowingIsWaitedForOnlyWhenAPollPointCameTooSoonForIt) {
    vdos::test::ShownAtUs(55000, false);
    EXPECT_NEAR(double(vdos::test::PlanSleep(true).us), timerUs, 1.0) << "the picture shown is the one drawn";
    vdos::test::ShownAtUs(55000, true);
    EXPECT_EQ(vdos::test::PlanSleep(true).us, 55000 + kShowingUs - 60000) << "what was drawn since is shown";
    EXPECT_NEAR(double(vdos::test::PlanSleep(false).us), 1000.0, 1.0) << "no window, no showing";
}

// A machine's serial lines: a socket's line is slept on, a line made in this process is looked at
// soon, a port without a line has nothing to wait for.
TEST_F(Vdos, SerialLinesAreSleptOnOrLookedAtSoon) {
    const std::string path = "/tmp/vdos-sleep-" + std::to_string(::getpid()) + ".sock";
    struct Case {
        std::string com1;
        size_t fds;
        bool soon;
    };
    const std::vector<Case> cases = {
        {"none", 0, false},
        {"unix:" + path, 1, false},
        {"loop:COM2", 0, true},
    };
    for (const Case& c : cases) {
        vdos::Config config;
        config.serial.ports[0].line = c.com1;
        config.serial.ports[1].line = "none";
        BootWith(config);
        const vdos::test::SleepPlan plan = vdos::test::PlanSleep(true);
        EXPECT_EQ(plan.fds.size(), c.fds) << c.com1;
        EXPECT_EQ(plan.us == kPollerUs, c.soon) << c.com1 << ": " << plan.us << " us";
        vdos::Shutdown();
    }
}

// --- the picture in the window ----------------------------------------------------------

// Each pixel of a test picture is its own colour: its row and column.
vdos::RgbPicture CoordinatePicture(int width, int height) {
    vdos::RgbPicture p;
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            p.pixels.push_back(0xFF000000u | uint32_t(y) << 12 | uint32_t(x));
        }
    }
    return p;
}

uint32_t At(int x, int y) {
    return 0xFF000000u | uint32_t(y) << 12 | uint32_t(x);
}

// The window shows a 640 x 480 screen scaled whole at 4:3 and centred, black around it; each window
// pixel is the picture's pixel under its centre: column x of a window w pixels wide shows picture
// column floor((x + 0.5) * pictureWidth / w).
TEST(VdosWindow, ThePictureFillsTheWindowAtFourToThreeWithThePixelUnderEachCentre) {
    struct Case {
        int pictureW, pictureH;
        bool pair;
        int windowW, windowH;
        int x, y;   // the window pixel
        int sx, sy; // the picture pixel it shows (-1: black)
    };
    const std::vector<Case> cases = {
        // 320 x 200 doubled across, 2.4 times down: rows 0 1 2 3 4 5 show 0 0 1 1 1 2
        {320, 200, false, 640, 480, 0, 0, 0, 0},
        {320, 200, false, 640, 480, 1, 1, 0, 0},
        {320, 200, false, 640, 480, 2, 2, 1, 1},
        {320, 200, false, 640, 480, 3, 4, 1, 1},
        {320, 200, false, 640, 480, 5, 5, 2, 2},
        {320, 200, false, 640, 480, 639, 479, 319, 199},
        {320, 200, false, 640, 480, 101, 240, 50, 100},
        // one to one
        {640, 480, false, 640, 480, 17, 33, 17, 33},
        // a wider window: bars of 80 columns left and right
        {320, 200, false, 800, 480, 79, 10, -1, 0},
        {320, 200, false, 800, 480, 80, 0, 0, 0},
        {320, 200, false, 800, 480, 719, 479, 319, 199},
        {320, 200, false, 800, 480, 720, 0, -1, 0},
        // a taller one: bars of 60 rows above and below
        {640, 480, false, 640, 600, 5, 59, -1, 0},
        {640, 480, false, 640, 600, 5, 60, 5, 0},
        {640, 480, false, 640, 600, 5, 539, 5, 479},
        {640, 480, false, 640, 600, 5, 540, -1, 0},
        // twice the size
        {320, 200, false, 1280, 960, 3, 7, 0, 1},
        // two 320 x 240 eyes side by side in the middle half of the height
        {640, 240, true, 640, 480, 0, 119, -1, 0},
        {640, 240, true, 640, 480, 0, 120, 0, 0},
        {640, 240, true, 640, 480, 639, 359, 639, 239},
        {640, 240, true, 640, 480, 0, 360, -1, 0},
    };
    for (const Case& c : cases) {
        vdos::RgbPicture p = CoordinatePicture(c.pictureW, c.pictureH);
        p.sideBySide = c.pair;
        const int pitch = c.windowW + 3;
        std::vector<uint32_t> out(size_t(pitch) * size_t(c.windowH), 0x12345678u);
        vdos::ScalePicture(p, c.windowW, c.windowH, out.data(), pitch);
        const uint32_t want = c.sy < 0 || c.sx < 0 ? 0xFF000000u : At(c.sx, c.sy);
        EXPECT_EQ(out[size_t(c.y) * size_t(pitch) + size_t(c.x)], want)
            << c.pictureW << "x" << c.pictureH << " in " << c.windowW << "x" << c.windowH << " at " << c.x
            << "," << c.y;
        EXPECT_EQ(out[size_t(c.y) * size_t(pitch) + size_t(c.windowW)], 0x12345678u)
            << "past the row's end at row " << c.y;
    }
    // nothing to show: black all over
    std::vector<uint32_t> out(640 * 480, 0x12345678u);
    vdos::ScalePicture(vdos::RgbPicture{}, 640, 480, out.data(), 640);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0xFF000000u), 640 * 480);
}

} // namespace
