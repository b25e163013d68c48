// The video BIOS and VESA services on the virtual machine's VESA BIOS: which frame-buffer modes
// are listed, the frame buffer's selector and mapping, and the windowed modes' bank switching.
#include "dos/vbios.h"
#include "platform/vdos/dpmi.h"
#include "platform/vdos/memory.h"
#include "tests/dos/vesa_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The machine's own video BIOS, under the test's service on INT 10h.
vdos::IntService g_bios = nullptr;
// 4F05h set requests seen: window x 65536 + bank.
std::vector<uint32_t> g_banks;

// Only requests with BH = 0, which set a window's bank, are counted; a request that reads the bank
// back is not. The call still goes on to the machine's BIOS, because the picture checks need the
// bank to change for real.
void CountBanks(vdos::Regs& r) {
    if (vdos::Lo16(r.eax) == 0x4F05 && vdos::Hi8(r.ebx) == 0) {
        g_banks.push_back(uint32_t(vdos::Lo8(r.ebx)) << 16 | vdos::Lo16(r.edx));
    }
    g_bios(r);
}

// A BIOS that calls itself 1.2 while its modes have frame buffers.
void OldVersion(vdos::Regs& r) {
    // The function number has to be read before the BIOS runs, because the BIOS returns its status
    // in AX and overwrites it. The answer is patched afterwards, once the BIOS has filled the
    // block at ES:DI.
    bool info = vdos::Lo16(r.eax) == 0x4F00;
    g_bios(r);
    if (info) {
        // Offset 4 of the controller information block is the version word, major number in the
        // high byte, so 0x0102 reads as 1.2.
        vdos::MemWrite16(vdos::RegsLinear(r, r.es, r.edi) + 4, 0x0102);
    }
}

// A BIOS that says its controller is not VGA compatible.
void NotVga(vdos::Regs& r) {
    bool info = vdos::Lo16(r.eax) == 0x4F00;
    g_bios(r);
    if (info) {
        // Offset 10 is the capabilities double word; bit 1 set means that the controller is not
        // VGA compatible.
        vdos::MemWrite32(vdos::RegsLinear(r, r.es, r.edi) + 10, 0x0002);
    }
}

// A BIOS that answers 4F00h with success but without the "VESA" signature.
void NotVesa(vdos::Regs& r) {
    bool info = vdos::Lo16(r.eax) == 0x4F00;
    g_bios(r);
    if (info) {
        vdos::MemWrite(vdos::RegsLinear(r, r.es, r.edi), "VESB", 4);
    }
}

class Vesa : public VideoMachine {
  protected:
    // SetIntService hands back the service it replaces, which the test services then call as
    // g_bios. A second Hook without Unhook between would store a test service there, and
    // CountBanks would end up calling itself.
    void Hook(vdos::IntService service) {
        g_banks.clear();
        g_bios = vdos::SetIntService(0x10, service);
    }
    void Unhook() { vdos::SetIntService(0x10, g_bios); }
    // The picture in video memory as the adapter scans it out.
    static std::vector<uint8_t> Shown() {
        // With no picture on the adapter the result is empty, so a comparison with an expected
        // picture fails without reading through unset pointers.
        vdos::Scanout s;
        if (!vdos::GetScanout(&s)) {
            return {};
        }
        std::vector<uint8_t> out;
        for (int y = 0; y < s.height; y++) {
            // Rows are copied one at a time because the pitch may exceed the width; the padding is
            // left out and the result compares directly with a tightly packed picture.
            out.insert(out.end(), s.pixels + size_t(y) * size_t(s.pitch),
                       s.pixels + size_t(y) * size_t(s.pitch) + s.width);
        }
        return out;
    }
    static std::vector<uint8_t> Pattern(size_t bytes) {
        std::vector<uint8_t> p(bytes);
        for (size_t i = 0; i < bytes; i++) {
            // The row term makes banks distinguishable. Without it the bytes would repeat every
            // 256, so offsets 64 KB apart would be equal and a write to the wrong bank would go
            // unseen. With it, byte 0 is 1 and byte 65536, in row 102, is 307 & 0xFF = 51.
            p[i] = uint8_t((i * 7 + i / 640 * 3 + 1) & 0xFF);
        }
        return p;
    }
};

TEST_F(Vesa, WhatTheControllerSaysDecidesWhichServicesItGets) {
    struct Case {
        const char* what;
        vdos::IntService hook;
        int vesa2, vesa1;
    };
    // A missing signature rules out both services, while an old version or a controller that is
    // not VGA compatible costs only the frame-buffer modes; the windowed 640 x 480 mode is still
    // found.
    const Case cases[] = {{"no VESA signature", NotVesa, 0, 0},
                          {"version 1.2", OldVersion, 0, 1},
                          {"not VGA compatible", NotVga, 0, 1}};
    for (const Case& c : cases) {
        Boot(vdos::VideoConfig{});
        Hook(c.hook);
        std::array<Vesa2Mode, 8> list{};
        EXPECT_EQ(VESA2_ListModes(list.data(), 8, 320, 200, 1024, 768, 1 << 20), c.vesa2) << c.what;
        EXPECT_EQ(VESA1_FindMode(640, 480), c.vesa1) << c.what;
        Unhook();
        // The same booted machine is asked again with its own BIOS back in place, so the answer
        // must come from a fresh query and not from what the hooked BIOS said.
        EXPECT_EQ(VESA2_ListModes(list.data(), 8, 320, 200, 1024, 768, 1 << 20), 4)
            << c.what << " was the only fault";
        EXPECT_EQ(VESA1_FindMode(640, 480), 1);
        V_Done();
    }
}

TEST_F(Vesa, FrameBufferModesAreFilteredAndEachSizeIsListedOnce) {
    vdos::VideoConfig v;
    vdos::VbeModeInfo wide = Mode8(0x100, 640, 400);
    // The pitch differs from the width here, so an entry that reported 640 bytes a line would be
    // caught by the check of bytesPerLine.
    wide.bytesPerLine = 1024;
    vdos::VbeModeInfo noBuffer = Mode8(0x124, 640, 352);
    noBuffer.linear = false;
    vdos::VbeModeInfo hiColour = Mode8(0x111, 640, 480);
    hiColour.bitsPerPixel = 16;
    hiColour.memoryModel = 6;
    // Mode 0x112 repeats the size of 0x101 and loses to the earlier entry. 648 x 480 and 640 x 481
    // lie inside the limits and are still refused, 320 x 240 is under the minimum height of 260,
    // and 1024 x 768 is over the maximum width.
    v.vbeModes = {Mode8(0x101, 640, 480),
                  Mode8(0x112, 640, 480),
                  wide,
                  hiColour,
                  Mode8(0x120, 648, 480),
                  Mode8(0x121, 640, 481),
                  Mode8(0x122, 320, 240),
                  Mode8(0x103, 800, 600),
                  Mode8(0x123, 1024, 768),
                  noBuffer};
    Boot(v);
    std::array<Vesa2Mode, 8> list{};
    ASSERT_EQ(VESA2_ListModes(list.data(), 8, 320, 260, 800, 600, 480000), 3);
    struct Want {
        int mode, width, height, pitch;
    };
    // The entries keep the order of the BIOS's mode list, which is why 640 x 480 comes before 640
    // x 400.
    const Want want[] = {{0x101, 640, 480, 640}, {0x100, 640, 400, 1024}, {0x103, 800, 600, 800}};
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(list[i].mode, want[i].mode) << "entry " << i;
        EXPECT_EQ(list[i].width, want[i].width) << "entry " << i;
        EXPECT_EQ(list[i].height, want[i].height) << "entry " << i;
        EXPECT_EQ(list[i].bytesPerLine, want[i].pitch) << "entry " << i;
    }
    EXPECT_EQ(VESA2_ListModes(list.data(), 2, 320, 260, 800, 600, 480000), 2) << "a full list ends the walk";
    // 800 x 600 is exactly 480000 pixels: it passes when that is the limit and drops out at one
    // less, so the limit itself is allowed.
    EXPECT_EQ(VESA2_ListModes(list.data(), 8, 320, 260, 800, 600, 479999), 2)
        << "800 x 600 is over the pixels";
}

TEST_F(Vesa, TheFrameBufferIsReachedThroughItsOwnSelector) {
    Boot(vdos::VideoConfig{});
    ASSERT_EQ(VESA2_SetMode(0x101), 1);
    const Vesa2FrameBuffer& fb = VESA2_FrameBuffer();
    ASSERT_GE(fb.linear, vdos::MAPPED_BASE);
    ASSERT_GE(fb.selector, 0);
    uint32_t base = 0, limit = 0;
    ASSERT_TRUE(vdos::SelectorInfo(uint16_t(fb.selector), &base, &limit));
    EXPECT_EQ(base, fb.linear);
    // A selector's limit is the last valid offset, not the size: 307200 bytes give 307199. The
    // write at offset 640 * 480 further down is therefore the first one refused.
    EXPECT_EQ(limit, 640u * 480 - 1);
    EXPECT_EQ(Int10(0x4F03), VBE_SUCCESS);
    VBiosRegs r;
    r.eax = 0x4F03;
    VBios_Int10(r);
    // Bit 14 of the mode number marks a linear frame buffer, so 0x101 reads back as 0x4000 +
    // 0x101.
    EXPECT_EQ(r.ebx & 0xFFFF, 0x4101u) << "the mode with its frame buffer";

    std::vector<uint8_t> picture = Pattern(640 * 480);
    ASSERT_TRUE(vdos::SelWrite(uint16_t(fb.selector), 0, picture.data(), uint32_t(picture.size())));
    EXPECT_EQ(Shown(), picture);
    uint8_t one = 1;
    EXPECT_FALSE(vdos::SelWrite(uint16_t(fb.selector), 640 * 480, &one, 1)) << "the limit ends at the buffer";
    EXPECT_EQ(VESA2_SetMode(0x999), 0) << "a mode the BIOS does not know";
}

TEST_F(Vesa, AReleasedFrameBufferStaysMappedOnlyUnderAnOldHost) {
    struct Case {
        uint16_t dpmi;
        bool kept;
    };
    // The DPMI version has its major number in the high byte: 0x005A is 0.90 and 0x0100 is 1.00.
    // The call that frees a physical address mapping belongs to DPMI 1.0, so under 0.90 the old
    // address stays readable.
    for (Case c : {Case{0x005A, true}, Case{0x0100, false}}) {
        Boot(vdos::VideoConfig{}, c.dpmi);
        ASSERT_EQ(VESA2_SetMode(0x101), 1);
        // The address and selector are copied out first, since releasing resets the shared
        // frame-buffer record to 0 and -1.
        uint32_t first = VESA2_FrameBuffer().linear;
        int selector = VESA2_FrameBuffer().selector;
        VESA2_ReleaseFrameBuffer();
        EXPECT_EQ(VESA2_FrameBuffer().linear, 0u);
        EXPECT_EQ(VESA2_FrameBuffer().selector, -1);
        uint32_t base = 0, limit = 0;
        EXPECT_FALSE(vdos::SelectorInfo(uint16_t(selector), &base, &limit)) << "the selector is freed";
        uint8_t byte = 0;
        EXPECT_EQ(vdos::MemRead(first, &byte, 1), c.kept) << "DPMI " << std::hex << c.dpmi;

        ASSERT_EQ(VESA2_SetMode(0x103), 1) << "another mode maps its own";
        EXPECT_NE(VESA2_FrameBuffer().linear, first);
        uint8_t mark = 0x42;
        // Offset 479999 is the last pixel of 800 x 600, so the write proves that the new selector
        // covers the whole of the larger buffer.
        ASSERT_TRUE(vdos::SelWrite(uint16_t(VESA2_FrameBuffer().selector), 800 * 600 - 1, &mark, 1));
        EXPECT_EQ(Shown().back(), 0x42);
        V_Done();
    }
}

TEST_F(Vesa, FourKilobyteBanksStepInWholeWindowsOfSixtyFourKilobytes) {
    vdos::VideoConfig v;
    v.vbeModes = {Mode8(0x101, 640, 480, 4)};
    Boot(v);
    ASSERT_EQ(VESA1_FindMode(640, 480), 1);
    const Vesa1State& s = VESA1_State();
    EXPECT_EQ(s.mode, 0x101);
    EXPECT_EQ(s.window, 0);
    EXPECT_EQ(s.windowBase, 0xA0000u);
    EXPECT_EQ(s.granularity, 4096);
    EXPECT_EQ(s.windowSize, 65536);
    ASSERT_EQ(VESA1_SetMode(), 1);
    // The hook goes in after the mode is set, so the list holds just the bank switches made by the
    // drawing calls.
    Hook(CountBanks);
    std::vector<uint8_t> picture = Pattern(640 * 480);
    VESA1_PutBytes(0, 0, 640 * 480, picture.data());
    // offset / 4096 at 0, 64 KB, 128 KB, 192 KB, 256 KB: each window written to its end first.
    EXPECT_EQ(g_banks, (std::vector<uint32_t>{0, 16, 32, 48, 64}));
    EXPECT_EQ(Shown(), picture);

    g_banks.clear();
    VESA1_FillBytes(100, 300, 5, 0xEE); // offset 192100: bank 46 covers 188416 .. 253951
    EXPECT_EQ(g_banks, (std::vector<uint32_t>{46}));
    // Five bytes from x = 100 end at x = 104; the next pixel must still hold the earlier picture.
    EXPECT_EQ(Shown()[300 * 640 + 104], 0xEE);
    EXPECT_EQ(Shown()[300 * 640 + 105], picture[300 * 640 + 105]);
    Unhook();
}

TEST_F(Vesa, ARowAcrossAWindowEndIsWrittenInTwoPieces) {
    Boot(vdos::VideoConfig{});
    ASSERT_EQ(VESA1_FindMode(640, 480), 1);
    ASSERT_EQ(VESA1_SetMode(), 1);
    std::vector<uint8_t> row = Pattern(640);
    VESA1_PutBytes(0, 0, 640, row.data());
    Hook(CountBanks);
    VESA1_PutBytes(0, 102, 640, row.data()); // 65280 .. 65919: 256 bytes in bank 0, 384 in bank 1
    // Bank 0 was already selected by the row drawn before the hook, so no request for it is
    // repeated and only the switch to bank 1 is seen.
    EXPECT_EQ(g_banks, (std::vector<uint32_t>{1}));
    std::vector<uint8_t> shown = Shown();
    EXPECT_TRUE(std::equal(row.begin(), row.end(), shown.begin() + 102 * 640));

    ASSERT_EQ(VESA1_SetMode(), 1) << "the BIOS puts its windows back at bank 0";
    // Row 103 starts at 65920, again in bank 1. Had the remembered bank survived the mode set, the
    // switch would be skipped and the row would land in bank 0, so setting a mode must forget it.
    g_banks.clear();
    VESA1_PutBytes(0, 103, 640, row.data());
    EXPECT_EQ(g_banks, (std::vector<uint32_t>{1}));
    shown = Shown();
    EXPECT_TRUE(std::equal(row.begin(), row.end(), shown.begin() + 103 * 640));
    Unhook();
}

TEST_F(Vesa, AWriteOnlyWindowBIsUsedAndUnreachableModesAreSkipped) {
    vdos::VideoConfig v;
    vdos::VbeModeInfo split = Mode8(0x101, 640, 480);
    split.windowA = 0x03; // readable only
    split.windowB = 0x05; // writable
    vdos::VbeModeInfo gappy = Mode8(0x103, 800, 600);
    gappy.windowKb = 32; // 64 KB steps through a 32 KB window leave holes
    v.vbeModes = {split, gappy};
    Boot(v);
    ASSERT_EQ(VESA1_FindMode(640, 480), 1);
    EXPECT_EQ(VESA1_State().window, 1);
    ASSERT_EQ(VESA1_SetMode(), 1);
    Hook(CountBanks);
    std::vector<uint8_t> picture = Pattern(640 * 480);
    VESA1_PutBytes(0, 0, 640 * 480, picture.data());
    // Window B is number 1, which puts 0x10000 in each entry. The banks here step by 64 KB, so
    // they rise by one where the 4 KB machine rises by sixteen.
    EXPECT_EQ(g_banks, (std::vector<uint32_t>{0x10000, 0x10001, 0x10002, 0x10003, 0x10004}));
    EXPECT_EQ(Shown(), picture);
    Unhook();
    EXPECT_EQ(VESA1_FindMode(800, 600), 0);
}

TEST_F(Vesa, OlderAndMissingBiosesOfferWhatTheyHave) {
    struct Case {
        uint16_t version;
        int vesa2;
        int vesa1;
    };
    // The 2.0 machine offers 3 frame-buffer modes under these limits; 1024 x 768 is the fourth,
    // seen in the first test with wider ones.
    for (Case c : {Case{vdos::VBE_1_2, 0, 1}, Case{vdos::VBE_NONE, 0, 0}, Case{vdos::VBE_2_0, 3, 1}}) {
        vdos::VideoConfig v;
        v.vbeVersion = c.version;
        Boot(v);
        std::array<Vesa2Mode, 8> list{};
        EXPECT_EQ(VESA2_ListModes(list.data(), 8, 320, 260, 800, 600, 480000), c.vesa2)
            << std::hex << c.version;
        EXPECT_EQ(VESA1_FindMode(640, 480), c.vesa1) << std::hex << c.version;
        V_Done();
    }
}

TEST_F(Vesa, WithoutATransferBufferNothingIsAvailable) {
    Boot(vdos::VideoConfig{});
    uint16_t segment = 0, selector = 0, largest = 0;
    // Asking for 0xFFFF paragraphs is meant to fail and report the largest free block. Taking
    // exactly that block next leaves no room for the transfer buffer.
    vdos::AllocDosMemory(0xFFFF, &segment, &selector, &largest);
    ASSERT_EQ(vdos::AllocDosMemory(largest, &segment, &selector, &largest), vdos::DPMI_OK);
    EXPECT_EQ(VBios_AllocTransferBuffer(), 0);
    std::array<Vesa2Mode, 8> list{};
    EXPECT_EQ(VESA2_ListModes(list.data(), 8, 320, 260, 800, 600, 480000), 0);
    EXPECT_EQ(VESA1_FindMode(640, 480), 0);
    EXPECT_EQ(VESA2_SetMode(0x101), 0);
    uint8_t block[16] = {};
    VBiosRegs r;
    EXPECT_EQ(VBios_CallInt10(r, block, sizeof block), 0);

    vdos::FreeDosMemory(selector);
    ASSERT_EQ(VBios_AllocTransferBuffer(), 1);
    // One byte over the capacity must be refused outright, not cut to fit.
    std::vector<uint8_t> big(VBIOS_TRANSFER_BYTES + 1);
    EXPECT_EQ(VBios_CallInt10(r, big.data(), uint32_t(big.size())), 0) << "more than the buffer holds";
}

} // namespace
