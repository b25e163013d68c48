// The machine's video adapter: VGA registers and their write protection, chain-4 and planar
// memory, the DAC and the retrace bit, the scan-out by the CRTC, the VESA BIOS's blocks, mode
// set and banks, the 3D stereo BIOS, the SimulEyes SDK stand-in and the window's picture forms.
#include "common/bytes.h"
#include "common/poison.h"
#include "platform/vdos/dos_compat.h"
#include "platform/vdos/dpmi.h"
#include "platform/vdos/memory.h"
#include "platform/vdos/simuleyes.h"
#include "platform/vdos/vdos.h"
#include "platform/vdos/vdosint.h"
#include "platform/vdos/video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Boots a headless machine with a hand-driven clock and works its display adapter as a DOS program
// would: through port writes, bytes stored in video memory and INT 10h calls. What the adapter
// then shows is fetched as a Scanout and compared with values worked out in the test. The
// fixture's Start gives each machine a block of conventional memory, so Int10 and Block are good
// only after it. Tests outside the fixture either fill a Scanout by hand and check the picture and
// key made from it, or boot their own machines.
class Vga : public ::testing::Test {
  protected:
    // The default adapter is up before each test body. A test that needs another one calls Start
    // again with its own VideoConfig, sometimes over the running machine, and the segment is then
    // replaced.
    void SetUp() override { Start(vdos::VideoConfig{}); }
    void TearDown() override { vdos::Shutdown(); }
    void Start(const vdos::VideoConfig& video) {
        vdos::Config c;
        c.manualClock = true;
        c.headless = true;
        c.video = video;
        vdos::Boot(c);
        // 64 paragraphs are 1024 bytes, more than the 600 that the VESA tests fill and read back.
        // The ASSERT leaves only Start when it fails, not the test that called it.
        uint16_t selector = 0, largest = 0;
        ASSERT_EQ(vdos::AllocDosMemory(64, &segment, &selector, &largest), vdos::DPMI_OK);
    }
    // A real-mode INT 10h call; ES:DI is the test's block in conventional memory.
    uint16_t Int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        vdos::RealModeRegs r{};
        r.eax = ax;
        r.ebx = bx;
        r.ecx = cx;
        r.edx = dx;
        // DI stays 0 from the value-initialised registers, so ES:DI points at the first byte of
        // the block, the address Block() gives.
        r.es = segment;
        vdos::SimulateRealInt(0x10, r);
        // Calls that answer in BX or DX are checked through this copy, since only AX is returned.
        // Every call overwrites it, so it must be read before the next Int10.
        last = r;
        return uint16_t(r.eax);
    }
    // A real-mode segment counts 16-byte paragraphs, so the linear address is the segment times
    // 16.
    uint32_t Block() const { return uint32_t(segment) * 16; }
    static uint8_t Crtc(uint8_t index) {
        outp(0x3D4, index);
        return inp(0x3D5);
    }
    // A word written to 3D4h puts its low byte in the index port and its high byte in the data
    // port 3D5h: index 11h with value 0Eh goes out as 0E11h.
    static void SetCrtc(uint8_t index, uint8_t value) { outpw(0x3D4, uint16_t(value << 8 | index)); }
    static vdos::Scanout Shown() {
        vdos::Scanout s;
        // EXPECT rather than ASSERT, because the helper returns a value. If nothing is shown the
        // test goes on with the Scanout as it stands, so tests that expect no picture call
        // GetScanout themselves.
        EXPECT_TRUE(vdos::GetScanout(&s));
        return s;
    }
    uint16_t segment = 0;
    vdos::RealModeRegs last{};
};

TEST_F(Vga, ModeThirteenIsChainFourWithTheBiosRegisters) {
    vdos::Scanout s;
    EXPECT_FALSE(vdos::GetScanout(&s)) << "text mode after boot shows nothing";
    Int10(0x0013);
    // These values give 320 x 200: (4Fh + 1) x 4 pixels across, and 18Fh + 1 = 400 lines, with bit
    // 8 of the end taken from CR07 bit 1, each line shown twice because the low bits of CR09 are
    // 1.
    const std::pair<uint8_t, uint8_t> crtc[] = {{0x01, 0x4F}, {0x07, 0x1F}, {0x09, 0x41}, {0x11, 0x8E},
                                                {0x12, 0x8F}, {0x13, 0x28}, {0x14, 0x40}, {0x17, 0xA3}};
    for (auto [index, value] : crtc) {
        EXPECT_EQ(Crtc(index), value) << "CR" << std::hex << int(index);
    }
    outp(0x3C4, 4);
    EXPECT_EQ(inp(0x3C5), 0x0E);
    EXPECT_EQ(inp(0x3CC), 0x63);
    std::vector<uint8_t> picture(64000);
    for (size_t i = 0; i < picture.size(); i++) {
        // 251 divides neither the row length nor a power of two, so a row, plane or bank put in
        // the wrong place gives different bytes.
        picture[i] = uint8_t(i % 251);
    }
    ASSERT_TRUE(vdos::MemWrite(0xA0000, picture.data(), 64000));
    s = Shown();
    ASSERT_EQ(s.width, 320);
    ASSERT_EQ(s.height, 200);
    EXPECT_EQ(s.pixels[199 * s.pitch + 319], picture[63999]);
    // Reading 64000 bytes in one go also demands that the rows lie end to end, with a pitch equal
    // to the width.
    EXPECT_EQ(std::vector<uint8_t>(s.pixels, s.pixels + 64000), picture);
    EXPECT_EQ(vdos::MemRead8(0xA0000 + 12345), picture[12345]);
    outpw(0x3C4, 0x0102); // map mask: plane 0 only; chain-4 keeps a byte to its plane
    // In chain-4 the low two address bits choose the plane: offset 4 is in plane 0 and is stored,
    // offset 5 is in plane 1 and is dropped by the mask.
    vdos::MemWrite8(0xA0000 + 4, 0xAA);
    vdos::MemWrite8(0xA0000 + 5, 0xBB);
    EXPECT_EQ(Shown().pixels[4], 0xAA);
    EXPECT_EQ(Shown().pixels[5], picture[5]);
    // runs of bytes and fills keep to the enabled planes too (planes 0 and 2: every other byte)
    outpw(0x3C4, 0x0502);
    // 13 bytes are three whole groups of four planes and one byte over, so a path that handles
    // whole groups must also get the tail right.
    const std::vector<uint8_t> run(13, 0x11);
    vdos::MemWrite(0xA0000 + 100, run.data(), uint32_t(run.size()));
    vdos::MemFill(0xA0000 + 200, 0x22, 13);
    s = Shown();
    for (uint32_t i = 0; i < 13; i++) {
        const bool enabled = (i & 1) == 0; // 100 and 200 lie in plane 0
        EXPECT_EQ(s.pixels[100 + i], enabled ? 0x11 : picture[100 + i]) << "write, byte " << i;
        EXPECT_EQ(s.pixels[200 + i], enabled ? 0x22 : picture[200 + i]) << "fill, byte " << i;
    }
    outpw(0x3C4, 0x0F02);
    vdos::MemFill(0xA0000 + 300, 0x33, 5);
    // The slice takes one byte on each side of the fill, offsets 299 and 305, to show that five
    // bytes were written and no more.
    EXPECT_EQ(std::vector<uint8_t>(Shown().pixels + 299, Shown().pixels + 306),
              (std::vector<uint8_t>{picture[299], 0x33, 0x33, 0x33, 0x33, 0x33, picture[305]}));
    Int10(0x0003);
    EXPECT_FALSE(vdos::GetScanout(&s));
}

TEST_F(Vga, Register11WriteProtectsTheFirstEightCrtcRegisters) {
    Int10(0x0013);
    // Mode 13h leaves 8Eh in CR11, and its bit 7 locks CR00 to CR07.
    SetCrtc(0x01, 0x59);
    EXPECT_EQ(Crtc(0x01), 0x4F) << "protected";
    // CR07 held 1Fh; writing 0 clears bit 4 alone and leaves 0Fh.
    SetCrtc(0x07, 0x00);
    EXPECT_EQ(Crtc(0x07), 0x0F) << "only the line-compare bit changes";
    SetCrtc(0x12, 0xDF);
    EXPECT_EQ(Crtc(0x12), 0xDF) << "not protected";
    // 0Eh is the old value without bit 7, which lifts the lock for the writes that follow.
    SetCrtc(0x11, 0x0E);
    SetCrtc(0x01, 0x59);
    EXPECT_EQ(Crtc(0x01), 0x59);
    SetCrtc(0x07, 0x3E);
    EXPECT_EQ(Crtc(0x07), 0x3E);
}

TEST_F(Vga, TheScanoutFollowsTheCrtc) {
    Int10(0x0013);
    outpw(0x3C4, 0x0604); // chain-4 off
    // Plane p byte o holds (o x 3 + p x 61) & 255.
    std::vector<uint8_t> plane(65536);
    for (int p = 0; p < 4; p++) {
        for (size_t o = 0; o < plane.size(); o++) {
            // Planes differ by 61 and neighbouring offsets by 3, so a pixel taken from the wrong
            // plane or the next cell does not match.
            plane[o] = uint8_t((o * 3 + size_t(p) * 61) & 0xFF);
        }
        // The high byte is the map mask with the single bit of plane p, the low byte is index 2:
        // plane 2 goes out as 0402h.
        outpw(0x3C4, uint16_t((1u << p) << 8 | 0x02));
        ASSERT_TRUE(vdos::MemWrite(0xA0000, plane.data(), uint32_t(plane.size())));
    }
    // CR01 and CR07 change in the cases below and would be refused while CR11 bit 7 is set.
    SetCrtc(0x11, 0x0E);
    struct Case {
        uint8_t cr01, cr07, cr09, cr12, cr13;
        uint16_t start;
        int width, height;
    };
    // Width is (CR01 + 1) x 4. Lines are CR12 with CR07 bit 1 as bit 8 and CR07 bit 6 as bit 9,
    // plus 1, divided by the low bits of CR09 plus 1, and halved when CR09 bit 7 is set. With 3Eh,
    // DFh and 41h that is 1DFh + 1 = 480 lines, shown as 240.
    const Case cases[] = {
        {0x4F, 0x1F, 0x41, 0x8F, 0x28, 0, 320, 200},     // 400 lines shown twice
        {0x59, 0x3E, 0x41, 0xDF, 0x2E, 0, 360, 240},     // 480 lines from CR07 bit 1
        {0x4F, 0x1F, 0x40, 0x67, 0x28, 0, 320, 360},     // 360 lines
        {0x59, 0x3E, 0x40, 0xDF, 0x2E, 0, 360, 480},     //
        {0x4F, 0x5D, 0x40, 0x2B, 0x28, 0, 320, 556},     // CR07 bit 6: bit 9 of the display end (no bit 8)
        {0x4F, 0x1F, 0xC0, 0x8F, 0x28, 0, 320, 200},     // double scanning
        {0x4F, 0x1F, 0x40, 0x8F, 0x50, 100, 320, 400},   // a start address and 160-byte rows
        {0x27, 0x1F, 0x43, 0x8F, 0x14, 0xFFF0, 160, 100} // rows wrap at the end of the planes
    };
    for (const Case& c : cases) {
        // Each case writes all seven registers, so none depends on the case before it.
        SetCrtc(0x01, c.cr01);
        SetCrtc(0x07, c.cr07);
        SetCrtc(0x09, c.cr09);
        SetCrtc(0x12, c.cr12);
        SetCrtc(0x13, c.cr13);
        SetCrtc(0x0C, uint8_t(c.start >> 8));
        SetCrtc(0x0D, uint8_t(c.start));
        vdos::Scanout s = Shown();
        // The sizes are asserted because the loops below would otherwise read pixels outside the
        // picture.
        ASSERT_EQ(s.width, c.width) << "CR01 " << int(c.cr01);
        ASSERT_EQ(s.height, c.height) << "CR12 " << int(c.cr12);
        for (int y = 0; y < c.height; y++) {
            for (int x = 0; x < c.width; x++) {
                // CR13 counts in units of two bytes per plane, and four pixels share one offset.
                // In the last case the start is FFF0h, so pixel 64 of row 0 has offset FFF0h + 16,
                // which wraps to 0.
                uint32_t o = (c.start + uint32_t(y) * c.cr13 * 2 + uint32_t(x >> 2)) & 0xFFFF;
                EXPECT_EQ(s.pixels[size_t(y) * size_t(s.pitch) + size_t(x)],
                          uint8_t((o * 3 + uint32_t(x & 3) * 61) & 0xFF))
                    << c.width << "x" << c.height << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(Vga, PlanesAreWrittenByTheMapMaskAndReadByTheReadMap) {
    Int10(0x0013);
    outpw(0x3C4, 0x0604);
    outpw(0x3C4, 0x0502); // planes 0 and 2
    vdos::MemFill(0xA0000 + 10, 0x77, 2);
    outpw(0x3C4, 0x0A02); // planes 1 and 3
    // Only cell 10 gets the second value. Cell 11 keeps 77h in planes 0 and 2 and stays 0 in
    // planes 1 and 3.
    vdos::MemWrite8(0xA0000 + 10, 0x33);
    const uint8_t want[4] = {0x77, 0x33, 0x77, 0x33};
    for (int p = 0; p < 4; p++) {
        // Index 4 of the graphics controller selects the plane that a read returns; the map mask
        // has no say in reads.
        outpw(0x3CE, uint16_t(p << 8 | 0x04));
        EXPECT_EQ(vdos::MemRead8(0xA0000 + 10), want[p]) << "plane " << p;
        EXPECT_EQ(vdos::MemRead8(0xA0000 + 11), p % 2 == 0 ? 0x77 : 0x00) << "plane " << p;
    }
    // Unchained, cell 10 supplies pixels 40 to 43, one from each plane in order.
    EXPECT_EQ(Shown().pixels[40], 0x77);
    EXPECT_EQ(Shown().pixels[41], 0x33);
    // a run of different bytes: each to the enabled planes (1 and 3) of its own cell
    const uint8_t run[3] = {0x81, 0x82, 0x83};
    vdos::MemWrite(0xA0000 + 20, run, 3);
    // read back as a run: each byte from the read map's plane of its own cell
    for (int p = 0; p < 4; p++) {
        outpw(0x3CE, uint16_t(p << 8 | 0x04));
        std::array<uint8_t, 4> got{};
        // Four cells are read though three were written, so the last one must still be 0 in every
        // plane.
        ASSERT_TRUE(vdos::MemRead(0xA0000 + 20, got.data(), 4));
        for (uint32_t i = 0; i < 4; i++) {
            EXPECT_EQ(got[i], p % 2 == 1 && i < 3 ? run[i] : 0) << "plane " << p << ", " << i;
        }
    }
    // past the planes' last cell a run reads FFh, planar or chained
    outpw(0x3C4, 0x0F02);
    outpw(0x3CE, 0x0204);
    // Sequencer register 4 with 06h is planar and with 0Eh is chain-4. The fill covers the last
    // two bytes of the 64 KB window, and the third byte read lies just beyond it.
    for (uint16_t memoryMode : {0x0604, 0x0E04}) {
        outpw(0x3C4, memoryMode);
        vdos::MemFill(0xA0000 + 0xFFFE, 0x44, 2);
        std::array<uint8_t, 3> end{};
        ASSERT_TRUE(vdos::MemRead(0xA0000 + 0xFFFE, end.data(), 3));
        EXPECT_EQ(end, (std::array<uint8_t, 3>{0x44, 0x44, 0xFF})) << std::hex << memoryMode;
    }
}

TEST_F(Vga, TheDacStepsThroughItsTriplesAndTheRetraceAlwaysComes) {
    // The index is set once. Every third data byte completes an entry and steps to the next, so
    // six bytes fill entries 10 and 11.
    outp(0x3C8, 10);
    for (uint8_t v : {1, 2, 3, 0xFF, 0x40, 0x3F}) {
        outp(0x3C9, v);
    }
    outp(0x3C7, 10);
    std::vector<uint8_t> back;
    for (int i = 0; i < 6; i++) {
        back.push_back(inp(0x3C9));
    }
    EXPECT_EQ(back, (std::vector<uint8_t>{1, 2, 3, 0x3F, 0x00, 0x3F})) << "six bits a level";
    EXPECT_EQ(inp(0x3C8), 12) << "the write index moved on by two entries";
    int reads = 0;
    // The loops do nothing but read the port, so the retrace bit must come and go under polling.
    // The counter runs on through both loops: at most seven reads may find the state not yet
    // changed.
    while ((inp(0x3DA) & 0x08) == 0) {
        ASSERT_LT(++reads, 8);
    }
    while ((inp(0x3DA) & 0x08) != 0) {
        ASSERT_LT(++reads, 8);
    }
    Int10(0x0013);
    // Byte 30 is the red level of entry 10, which held 1 before the mode set.
    EXPECT_EQ(Shown().dac[30], 0) << "a mode set loads a cleared DAC";
}

TEST_F(Vga, TheVesaInformationBlockAnswersWhatWasAskedFor) {
    struct Case {
        uint16_t version;
        const char* ask;
        uint32_t bytes;
        bool listInBlock;
    };
    // The caller gets the 512-byte block only if it asks with VBE2 and the BIOS is 2.0. Either
    // condition missing gives 256 bytes.
    const Case cases[] = {{vdos::VBE_2_0, "VBE2", 512, true},
                          {vdos::VBE_2_0, "SSok", 256, false},
                          {vdos::VBE_1_2, "VBE2", 256, false}};
    for (const Case& c : cases) {
        vdos::VideoConfig v;
        v.vbeVersion = c.version;
        Start(v);
        // The filler reaches past the longest block, so the bytes the BIOS left alone can be told
        // from those it wrote.
        vdos::MemFill(Block(), 0xEE, 600);
        vdos::MemWrite(Block(), c.ask, 4);
        ASSERT_EQ(Int10(0x4F00), 0x004F);
        std::array<uint8_t, 600> b{};
        vdos::MemRead(Block(), b.data(), 600);
        EXPECT_EQ(std::memcmp(b.data(), "VESA", 4), 0);
        EXPECT_EQ(GetU16(b.data() + 4), c.version);
        EXPECT_EQ(GetU16(b.data() + 18), 32) << "2 MB in 64 KB units";
        // The last byte of the expected length must have been overwritten and the one after it
        // must not, which pins the length from both sides.
        EXPECT_NE(b[c.bytes - 1], 0xEE) << c.ask;
        EXPECT_EQ(b[c.bytes], 0xEE) << c.ask << ": nothing past the block is written";
        uint16_t offset = GetU16(b.data() + 14), seg = GetU16(b.data() + 16);
        // The far pointer to the mode list is at byte 14, offset first. In the long form it points
        // into the caller's own block at byte 34; in the short form it must point elsewhere.
        EXPECT_EQ(seg == segment && offset == 34, c.listInBlock) << c.ask;
        std::vector<uint16_t> list;
        // The list ends with FFFFh. The limit of 20 entries stops the walk if the pointer or the
        // terminator is wrong.
        for (uint32_t at = uint32_t(seg) * 16 + offset; vdos::MemRead16(at) != 0xFFFF && list.size() < 20;
             at += 2) {
            list.push_back(vdos::MemRead16(at));
        }
        EXPECT_EQ(list, (std::vector<uint16_t>{0x100, 0x101, 0x103, 0x105, 0x111}));
        vdos::Shutdown();
    }
    vdos::VideoConfig none;
    none.vbeVersion = vdos::VBE_NONE;
    Start(none);
    EXPECT_EQ(Int10(0x4F00), 0x4F00) << "no VESA BIOS: the call comes back untouched";
}

TEST_F(Vga, ModeInformationDescribesEachMode) {
    vdos::VideoConfig v;
    vdos::VbeModeInfo huge{.number = 0x107, .width = 1280, .height = 1024};
    vdos::VbeModeInfo frameOnly{.number = 0x120, .width = 640, .height = 480, .windowed = false};
    vdos::VbeModeInfo windows{.number = 0x121,
                              .width = 800,
                              .height = 600,
                              .bytesPerLine = 832,
                              .granularityKb = 4,
                              .windowKb = 32,
                              .windowA = 0x03,
                              .windowB = 0x05,
                              .linear = false};
    v.vbeModes = {huge, frameOnly, windows};
    struct Case {
        uint16_t version, mode, attributes;
        uint32_t physical;
    };
    // In the attributes bit 0 means supported, bit 6 no window and bit 7 a linear frame buffer.
    // 9Eh lacks bit 0, as 1280 x 1024 = 1310720 bytes exceed 1048576; DFh has all three. The 1.2
    // BIOS reports neither bit 6 nor bit 7, and a physical address of 0.
    const Case cases[] = {
        {vdos::VBE_2_0, 0x107, 0x009E, 0xE0000000}, // 1280 x 1024 does not fit: not supported
        {vdos::VBE_2_0, 0x120, 0x00DF, 0xE0000000},
        {vdos::VBE_2_0, 0x121, 0x001F, 0},
        {vdos::VBE_1_2, 0x120, 0x001F, 0}};
    for (const Case& c : cases) {
        v.vbeVersion = c.version;
        v.videoMemory = 1u << 20; // 1280 x 1024 does not fit a megabyte
        Start(v);
        // The query itself succeeds even for a mode that does not fit; only the attributes tell
        // the caller that it cannot be set.
        ASSERT_EQ(Int10(0x4F01, 0, c.mode), 0x004F);
        std::array<uint8_t, 256> b{};
        vdos::MemRead(Block(), b.data(), 256);
        EXPECT_EQ(GetU16(b.data()), c.attributes) << std::hex << c.mode << " VBE " << c.version;
        EXPECT_EQ(GetU32(b.data() + 40), c.physical) << std::hex << c.mode;
        EXPECT_EQ(b[25], 8);
        EXPECT_EQ(b[27], 4);
        // This mode departs from the defaults in its windows and line length, so its fields show
        // that the block is filled from the configuration: 832 bytes a line for 800 pixels, for
        // instance.
        if (c.mode == 0x121) {
            EXPECT_EQ(b[2], 0x03);
            EXPECT_EQ(b[3], 0x05);
            EXPECT_EQ(GetU16(b.data() + 4), 4);
            EXPECT_EQ(GetU16(b.data() + 6), 32);
            EXPECT_EQ(GetU16(b.data() + 10), 0xA000);
            EXPECT_EQ(GetU16(b.data() + 16), 832);
            EXPECT_EQ(GetU16(b.data() + 18), 800);
            EXPECT_EQ(GetU16(b.data() + 20), 600);
        }
        vdos::Shutdown();
    }
    Start(v);
    EXPECT_EQ(Int10(0x4F01, 0, 0x1FF), 0x014F) << "an unknown mode";
}

TEST_F(Vga, ARefusedModeSetKeepsTheModeInForce) {
    vdos::VideoConfig v;
    vdos::VbeModeInfo refused{.number = 0x102, .width = 640, .height = 480, .failsToSet = true};
    vdos::VbeModeInfo frameOnly{.number = 0x120, .width = 640, .height = 400, .windowed = false};
    vdos::VbeModeInfo huge{.number = 0x107, .width = 1280, .height = 1024};
    // One mode that works, then three that a windowed mode set must refuse, each for a reason of
    // its own.
    v.vbeModes = {vdos::VbeModeInfo{.number = 0x101, .width = 640, .height = 480, .granularityKb = 4},
                  refused, frameOnly, huge};
    v.videoMemory = 1u << 20;
    Start(v);
    ASSERT_EQ(Int10(0x4F02, 0x0101), 0x004F);
    ASSERT_EQ(Int10(0x4F05, 0x0000, 0, 3), 0x004F); // window A at 3 x 4 KB
    vdos::MemWrite8(0xA0000 + 5, 0x5A);
    // Bank 3 at 4 KB granularity starts at 12288, so window offset 5 is byte 12293 of the picture.
    EXPECT_EQ(Shown().pixels[3 * 4096 + 5], 0x5A);
    // BH = 1 asks for the window's position instead of setting it, and the answer comes back in
    // DX.
    ASSERT_EQ(Int10(0x4F05, 0x0100), 0x004F);
    EXPECT_EQ(last.edx & 0xFFFF, 3u);
    // Position 256 x 4 KB is exactly the 1 MB of memory, the first one out of range.
    EXPECT_EQ(Int10(0x4F05, 0x0000, 0, 256), 0x014F) << "a bank past the memory";
    EXPECT_EQ(Int10(0x4F05, 0x0001, 0, 1), 0x014F) << "no window B";
    // In turn: a mode set to fail, one too large for the memory, one without a window asked for
    // without bit 14, an unknown number, and an unknown number with bit 14. After each, the mode
    // number and the marked pixel must be as before.
    for (uint16_t bx : {0x0102, 0x0107, 0x0120, 0x0199, 0x4012}) {
        EXPECT_EQ(Int10(0x4F02, bx), 0x014F) << std::hex << bx;
        Int10(0x4F03);
        EXPECT_EQ(last.ebx & 0xFFFF, 0x0101u) << std::hex << bx;
        EXPECT_EQ(Shown().pixels[3 * 4096 + 5], 0x5A) << "memory kept";
    }
    // Bit 14 of BX asks for the linear frame buffer. The mode number read back afterwards carries
    // the bit too.
    ASSERT_EQ(Int10(0x4F02, 0x4120), 0x004F) << "the frame-buffer-only mode with its frame buffer";
    Int10(0x4F03);
    EXPECT_EQ(last.ebx & 0xFFFF, 0x4120u);
    uint32_t linear = 0;
    ASSERT_EQ(vdos::MapPhysical(0xE0000000, 640 * 400, &linear), vdos::DPMI_OK);
    // The last pixel of the 640 x 400 picture, which shows that the mapping reaches the end of the
    // frame.
    vdos::MemWrite8(linear + 640 * 399 + 639, 0x66);
    EXPECT_EQ(Shown().pixels[640 * 399 + 639], 0x66);
    vdos::MemWrite8(0xA0000, 0x11);
    EXPECT_EQ(Shown().pixels[0], 0) << "no window in this mode";

    v.vbeVersion = vdos::VBE_1_2;
    Start(v);
    EXPECT_EQ(Int10(0x4F02, 0x4101), 0x014F) << "a VESA 1.2 BIOS has no frame buffer";
    // Bit 15 of BX is the request not to clear video memory. It must not make the mode number
    // unknown; the status is all that is checked here.
    EXPECT_EQ(Int10(0x4F02, 0x8101), 0x004F) << "memory kept on request";
}

TEST_F(Vga, TheStereoBiosAnswersOnlyWhenItIsThere) {
    EXPECT_EQ(Int10(0x4ED0, 0, 0, 0x1234), 0x4ED0);
    EXPECT_EQ(last.edx & 0xFFFF, 0x1234u) << "absent: nothing answers";
    vdos::VideoConfig v;
    v.stereoBios = true;
    Start(v);
    Int10(0x4ED0);
    EXPECT_EQ(last.edx & 0xFFFF, 0x3344u);
    Int10(0x0013);
    // BL = 03h turns stereo on, 01h sets up the stereo frame and 02h ends stereo. The order
    // matters: 03h alone is refused and leaves the picture without eyes.
    EXPECT_EQ(Int10(0x4FD0, 0x3D03), 0x014F) << "stereo on needs the stereo frame first";
    EXPECT_EQ(Shown().eye[0], nullptr);
    EXPECT_EQ(Int10(0x4FD0, 0x3D01), 0x004F);
    EXPECT_EQ(Int10(0x4FD0, 0x3D03), 0x004F);
    vdos::Scanout s = Shown();
    ASSERT_NE(s.eye[1], nullptr);
    // The eyes share the picture's memory by alternate rows: left the even rows, right the odd
    // ones. 200 rows give 100 to each eye, and stepping two pitches stays within one eye.
    EXPECT_EQ(s.eyeHeight, 100);
    EXPECT_EQ(s.eye[0], s.pixels);
    EXPECT_EQ(s.eye[1], s.pixels + s.pitch);
    EXPECT_EQ(s.eyePitch, 2 * s.pitch);
    Int10(0x4FD0, 0x3D02);
    EXPECT_EQ(Shown().eye[0], nullptr);
    // Stereo is turned on again first, so that the mode set has something to end.
    Int10(0x4FD0, 0x3D01);
    Int10(0x4FD0, 0x3D03);
    Int10(0x0013);
    EXPECT_EQ(Shown().eye[0], nullptr) << "a mode set ends stereo";
}

TEST_F(Vga, LineGlassesSplitOnlyTallVgaPictures) {
    vdos::VideoConfig v;
    v.lineGlasses = true;
    Start(v);
    Int10(0x0013);
    EXPECT_EQ(Shown().eye[0], nullptr);
    // CR09 is outside the locked range, so no unlocking is needed. The 400 lines then split into
    // two eyes of 200.
    SetCrtc(0x09, 0x40); // 400 lines, not repeated
    EXPECT_EQ(Shown().eyeHeight, 200);
    vdos::SetDisplayStereo(vdos::StereoLayout::HalvesOfEvenRows);
    vdos::Scanout s = Shown();
    // Half of the 320 pixels of a row go to each eye, so the right eye starts 160 bytes into the
    // same row.
    EXPECT_EQ(s.eyeWidth, 160);
    EXPECT_EQ(s.eye[1], s.pixels + 160) << "a display stand-in's layout wins";
}

TEST_F(Vga, TheSimulEyesDriverLoadsOnlyWithTheGlasses) {
    EXPECT_EQ(vdos::Svr_Open(), 0);
    vdos::VideoConfig v;
    v.simulEyes = true;
    Start(v);
    ASSERT_EQ(vdos::Svr_Open(), 1);
    vdos::SvrSettings settings{{1, 2, 3, 4, 5, 6}, 1};
    ASSERT_EQ(vdos::Svr_WriteSettings(&settings), 1);
    ASSERT_EQ(vdos::Svr_SetDisplayMode(vdos::SVR_MODE_STEREO), 1);
    vdos::Svr_StereoEnable(1);
    ASSERT_EQ(vdos::Svr_StereoState(), 1);
    std::vector<uint8_t> block(20 * 10, 9);
    // The block is placed at column 310 and row 195 of a 320 x 200 picture, which leaves room for
    // 320 - 310 = 10 columns and 200 - 195 = 5 rows.
    vdos::Svr_ImageCopy(1, 310, 195, 20, 10, block.data()); // clipped to 10 x 5
    vdos::Scanout s = Shown();
    EXPECT_EQ(s.eye[1][199 * 320 + 319], 0) << "hidden until the page show";
    vdos::Svr_PageShow(1);
    s = Shown();
    EXPECT_EQ(s.eye[1][199 * 320 + 319], 9);
    // The two opposite corners of the clipped block must be set, while the pixel above it, the
    // pixel to its left and the left eye stay 0.
    EXPECT_EQ(s.eye[1][195 * 320 + 310], 9);
    EXPECT_EQ(s.eye[1][194 * 320 + 310], 0);
    EXPECT_EQ(s.eye[1][195 * 320 + 309], 0);
    EXPECT_EQ(s.eye[0][199 * 320 + 319], 0);
    Int10(0x0003);
    EXPECT_FALSE(vdos::GetScanout(&s)) << "a BIOS mode set ends the glasses' picture";
    vdos::Svr_Close();
    // Once the driver is closed its calls report failure with 0, as Svr_Open does without the
    // glasses.
    EXPECT_EQ(vdos::Svr_ReadSettings(&settings), 0);
}

TEST(VgaPicture, TheWindowShowsOneEyeBothOrAnAnaglyph) {
    std::array<uint8_t, 768> dac{};
    // Entries are three levels of 0 to 63, red first, stored one after another.
    auto set = [&](int i, uint8_t r, uint8_t g, uint8_t b) {
        dac[size_t(i) * 3] = r;
        dac[size_t(i) * 3 + 1] = g;
        dac[size_t(i) * 3 + 2] = b;
    };
    set(1, 63, 0, 0);
    set(2, 0, 32, 63);
    set(3, 1, 2, 3);
    // Two lines: left eye on line 0 (1 3), right eye on line 1 (2 2).
    const uint8_t pixels[] = {1, 3, 2, 2};
    vdos::Scanout s;
    s.width = 2;
    s.height = 2;
    s.pitch = 2;
    s.pixels = pixels;
    s.dac = dac.data();
    vdos::RgbPicture p;
    ASSERT_TRUE(vdos::ComposePicture(s, &p));
    // Each level becomes level x 4 plus its top two bits: 63 gives 252 + 3 = FFh, 32 gives 128 + 2
    // = 82h, and 1 gives 04h.
    EXPECT_EQ(p.pixels, (std::vector<uint32_t>{0xFFFF0000, 0xFF04080C, 0xFF0082FF, 0xFF0082FF}))
        << "levels x 4, the top bits repeated below";
    s.eyeWidth = 2;
    s.eyeHeight = 1;
    // Each eye has one row here; the pitch of 4 is two picture rows, as for eyes on alternate
    // lines.
    s.eyePitch = 4;
    s.eye = {pixels, pixels + 2};
    struct Case {
        vdos::StereoView view;
        int width;
        bool sideBySide;
        std::vector<uint32_t> want;
    };
    // The anaglyph takes red from the left eye and green and blue from the right. Its first pixel
    // joins FF0000h and 0082FFh into FF82FFh, its second takes red 04h from 04080Ch.
    const Case cases[] = {
        {vdos::StereoView::LeftEye, 2, false, {0xFFFF0000, 0xFF04080C}},
        {vdos::StereoView::SideBySide, 4, true, {0xFFFF0000, 0xFF04080C, 0xFF0082FF, 0xFF0082FF}},
        {vdos::StereoView::Anaglyph, 2, false, {0xFFFF82FF, 0xFF0482FF}},
    };
    for (const Case& c : cases) {
        s.view = c.view;
        // The same RgbPicture serves all the cases, so each call must replace the old size and
        // pixels and not add to them.
        ASSERT_TRUE(vdos::ComposePicture(s, &p));
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, 1);
        EXPECT_EQ(p.sideBySide, c.sideBySide);
        EXPECT_EQ(p.pixels, c.want) << int(c.view);
    }
    s.pitch = 1;
    EXPECT_FALSE(vdos::ComposePicture(s, &p)) << "rows shorter than the picture";
}

#if defined(KUV_POISONING)
// Whole rows convert without a check of each pixel only when the sanitizer has seen them whole: a
// row that runs past its buffer (the last one here, by one pixel) is still reported, in one eye's
// picture and in the anaglyph's masked one alike.
TEST(VgaPictureDeathTest, RowsPastTheirBuffersAreStillReported) {
    std::array<uint8_t, 768> dac{};
    auto compose = [&dac](size_t pixelBytes, vdos::StereoView view) {
        // The heap buffer has exactly the size asked for, so with 255 bytes the last of the 64 x 4
        // pixels is the first byte beyond it.
        std::vector<uint8_t> pixels(pixelBytes, 1);
        vdos::Scanout s;
        s.width = 64;
        s.height = 4;
        s.pitch = 64;
        s.pixels = pixels.data();
        s.dac = dac.data();
        s.view = view;
        // The right eye begins at row 1 and steps 128 bytes, so its second row covers bytes 192 to
        // 255 and touches the missing pixel as well.
        if (view != vdos::StereoView::LeftEye) {
            s.eyeWidth = 64;
            s.eyeHeight = 2;
            s.eyePitch = 128;
            s.eye = {pixels.data(), pixels.data() + 64};
        }
        vdos::RgbPicture p;
        vdos::ComposePicture(s, &p);
        return p.pixels.size();
    };
    EXPECT_EQ(compose(256, vdos::StereoView::LeftEye), 256u) << "the whole picture is there";
    EXPECT_EQ(compose(256, vdos::StereoView::Anaglyph), 128u);
    // The death checks run in a child process, so the sanitizer's abort does not end the test
    // program.
    EXPECT_DEATH(compose(255, vdos::StereoView::LeftEye), "heap-buffer-overflow");
    EXPECT_DEATH(compose(255, vdos::StereoView::Anaglyph), "heap-buffer-overflow");
    EXPECT_DEATH(compose(255, vdos::StereoView::SideBySide), "heap-buffer-overflow");
}
#endif

// The window shows a picture again only when its key changed: the key follows what is seen (a pixel,
// a colour, the size, the eyes) and nothing else (the bytes past a row's end).
TEST(VgaPicture, ThePictureKeyChangesWithWhatIsSeen) {
    std::array<uint8_t, 768> dac{};
    std::array<uint8_t, 8> pixels = {1, 2, 3, 9, 4, 5, 6, 9}; // 3 x 2 at pitch 4
    vdos::Scanout s;
    s.width = 3;
    s.height = 2;
    s.pitch = 4;
    s.pixels = pixels.data();
    s.dac = dac.data();
    std::vector<uint8_t> shown;
    vdos::ScanoutKey(s, &shown);
    // Captures by reference, so each call makes a key from the Scanout, pixels and DAC as they are
    // at that moment and compares it with the reference key.
    const auto same = [&] {
        std::vector<uint8_t> key;
        vdos::ScanoutKey(s, &key);
        return key == shown;
    };
    EXPECT_TRUE(same());
    pixels[3] = 7;
    EXPECT_TRUE(same()) << "past the end of the first row";
    struct Change {
        const char* what;
        std::function<void()> make, undo;
    };
    // Each change is small and at an edge: pixel 6 is the last one seen in row 1, and DAC byte 767
    // belongs to entry 255, which no pixel uses. Each undo must restore the exact old value, or
    // the cases after it would start from a different picture.
    const Change changes[] = {
        {"the last pixel", [&] { pixels[6] = 0; }, [&] { pixels[6] = 6; }},
        {"a colour", [&] { dac[767] = 1; }, [&] { dac[767] = 0; }},
        {"the width", [&] { s.width = 2; }, [&] { s.width = 3; }},
        {"the pitch", [&] { s.pitch = 3; }, [&] { s.pitch = 4; }},
        {"the left eye",
         [&] {
             s.eye = {pixels.data(), pixels.data() + 4};
             s.eyeWidth = 3;
             s.eyeHeight = 1;
             s.eyePitch = 4;
         },
         [&] {
             s.eye = {};
             s.eyeWidth = s.eyeHeight = s.eyePitch = 0;
         }},
        {"the view", [&] { s.view = vdos::StereoView::Anaglyph; },
         [&] { s.view = vdos::StereoView::LeftEye; }},
    };
    for (const Change& c : changes) {
        c.make();
        EXPECT_FALSE(same()) << c.what;
        c.undo();
        EXPECT_TRUE(same()) << c.what << " as before";
    }
    s.eye = {pixels.data(), pixels.data() + 4};
    s.eyeWidth = 3;
    s.eyeHeight = 1;
    s.eyePitch = 4;
    // The reference key is taken again with the eyes in place; against the old one any comparison
    // would already fail.
    vdos::ScanoutKey(s, &shown);
    pixels[5] = 0; // in the right eye's row
    EXPECT_FALSE(same()) << "a pixel of the right eye";
}

// The key made the plain way: the seven sizes, which pictures are there, the DAC, then the rows of
// the picture and of each eye that has a sane size, row after row.
std::vector<uint8_t> PlainKey(const vdos::Scanout& s) {
    // A size that fails this test adds no pixel bytes, though the numbers themselves still stand
    // in the key.
    const auto sane = [](int w, int h, int pitch) {
        return w > 0 && h > 0 && w <= 4096 && h <= 4096 && pitch >= w;
    };
    const int sizes[] = {s.width, s.height, s.pitch, s.eyeWidth, s.eyeHeight, s.eyePitch, int(s.view)};
    std::vector<uint8_t> key(sizeof sizes);
    std::memcpy(key.data(), sizes, sizeof sizes);
    // One bit for each pointer that is set: a picture with only a left eye gives 3. This keeps a
    // missing picture apart from one whose rows were left out for their size.
    key.push_back(uint8_t((s.pixels ? 1 : 0) | (s.eye[0] ? 2 : 0) | (s.eye[1] ? 4 : 0)));
    if (s.dac) {
        key.insert(key.end(), s.dac, s.dac + 768);
    }
    const auto rows = [&](const uint8_t* p, int w, int h, int pitch) {
        // A null pointer or an unusable size ends the loop before the first row, so nothing is
        // read through it. Only w bytes of each row are taken, never the gap up to the pitch.
        for (int y = 0; p && sane(w, h, pitch) && y < h; y++) {
            for (int x = 0; x < w; x++) {
                key.push_back(p[y * pitch + x]);
            }
        }
    };
    rows(s.pixels, s.width, s.height, s.pitch);
    rows(s.eye[0], s.eyeWidth, s.eyeHeight, s.eyePitch);
    rows(s.eye[1], s.eyeWidth, s.eyeHeight, s.eyePitch);
    return key;
}

// The window keeps one key vector and makes every key into it: whatever size the key had before,
// the key made holds the same bytes as one made the plain way into an empty vector.
TEST(VgaPicture, AKeyMadeAgainInPlaceIsTheWholeKey) {
    std::array<uint8_t, 768> dac{};
    for (size_t i = 0; i < dac.size(); i++) {
        dac[i] = uint8_t(i * 7 + 1);
    }
    std::array<uint8_t, 96> pixels{};
    for (size_t i = 0; i < pixels.size(); i++) {
        // The 96 values are all different, from 200 down to 105, so a byte copied from the wrong
        // place shows. The farthest reader is the single column: 8 x 10 + 1 = 81 bytes.
        pixels[i] = uint8_t(200 - i);
    }
    const uint8_t* p = pixels.data();
    struct Case {
        const char* what;
        vdos::Scanout s;
    };
    const auto shape = [&](int w, int h, int pitch, bool dacToo) {
        vdos::Scanout s;
        s.width = w;
        s.height = h;
        s.pitch = pitch;
        s.pixels = p;
        s.dac = dacToo ? dac.data() : nullptr;
        return s;
    };
    // Takes the Scanout by value and returns the changed copy, so that the calls can be nested in
    // the table below.
    const auto eyes = [&](vdos::Scanout s, int w, int h, int pitch, const uint8_t* left, const uint8_t* right,
                          vdos::StereoView view) {
        s.eyeWidth = w;
        s.eyeHeight = h;
        s.eyePitch = pitch;
        s.eye = {left, right};
        s.view = view;
        return s;
    };
    const auto noPicture = [](vdos::Scanout s) {
        s.pixels = nullptr;
        return s;
    };
    const Case cases[] = {
        {"8 x 4, rows apart", shape(8, 4, 12, true)},
        {"one row", shape(5, 1, 5, true)},
        {"no DAC", shape(8, 4, 8, false)},
        {"a column", shape(1, 9, 10, true)},
        {"rows shorter than the picture", shape(8, 4, 7, true)},
        {"no rows", shape(0, 4, 8, true)},
        {"two eyes", eyes(shape(8, 4, 8, true), 8, 2, 16, p, p + 8, vdos::StereoView::SideBySide)},
        {"eyes of halves", eyes(shape(8, 4, 8, true), 4, 2, 16, p, p + 4, vdos::StereoView::Anaglyph)},
        {"the left eye only",
         eyes(shape(6, 2, 6, true), 6, 1, 12, p + 1, nullptr, vdos::StereoView::LeftEye)},
        {"eyes of no sane size", eyes(shape(6, 2, 6, true), 6, 1, 5, p, p + 6, vdos::StereoView::LeftEye)},
        {"the right eye only, no picture",
         noPicture(eyes(shape(6, 2, 6, true), 3, 3, 4, nullptr, p + 2, vdos::StereoView::SideBySide))},
    };
    // Declared outside both loops on purpose: every key is made over the one from the case before.
    std::vector<uint8_t> key;
    // The second pass runs the table backwards, so each pair of neighbours is met in both orders
    // and the vector has to shrink where it grew before. At the turn the last case is made twice
    // running.
    for (int pass = 0; pass < 2; pass++) {
        for (size_t n = 0; n < std::size(cases); n++) {
            const Case& c = cases[pass == 0 ? n : std::size(cases) - 1 - n];
            vdos::ScanoutKey(c.s, &key);
            EXPECT_EQ(key, PlainKey(c.s)) << c.what << (pass == 0 ? ", in order" : ", in reverse order");
        }
    }
}

} // namespace

// Video memory and the scan-out are kept from boot to boot: a boot of any size must still give the
// program the memory of a new adapter, all of it clear and none beyond its size.
TEST(VgaBoot, EachBootHasClearVideoMemoryOfItsOwnSize) {
    // A small boot follows a large one and larger ones follow it, so bytes left by an earlier boot
    // beyond the small size would show up when the memory grows again.
    constexpr uint32_t kSizes[] = {1u << 20, 256u << 10, 512u << 10, 1u << 20};
    for (uint32_t bytes : kSizes) {
        vdos::Config c;
        c.manualClock = true;
        c.headless = true;
        c.video.videoMemory = bytes;
        vdos::Boot(c);
        const std::span<uint8_t> memory = vdos::VideoMemory();
        ASSERT_EQ(memory.size(), bytes);
        EXPECT_EQ(std::count(memory.begin(), memory.end(), uint8_t(0)), ptrdiff_t(bytes)) << bytes;
#if defined(KUV_POISONING)
        EXPECT_TRUE(__asan_address_is_poisoned(memory.data() + bytes)) << "a step past the end is caught";
#endif
        // what this boot's program leaves behind, through the frame buffer
        uint32_t linear = 0;
        ASSERT_EQ(vdos::MapPhysical(c.video.frameBufferAddress, bytes, &linear), vdos::DPMI_OK);
        ASSERT_TRUE(vdos::MemFill(linear, 0x5A, bytes));
        // The span still views the adapter's memory, so a fill through the mapped frame buffer
        // must be visible at its last byte.
        EXPECT_EQ(memory.back(), 0x5A);
        vdos::RealModeRegs r{};
        r.eax = 0x0013;
        vdos::SimulateRealInt(0x10, r);
        // All four planes are enabled, so the fill reaches every pixel of the mode 13h picture.
        // Taking the scan-out afterwards makes the adapter produce a non-black picture before the
        // next boot.
        outp(0x3C4, 2);
        outp(0x3C5, 0x0F);
        ASSERT_TRUE(vdos::MemFill(0xA0000, 0x77, 64000));
        vdos::Scanout s;
        ASSERT_TRUE(vdos::GetScanout(&s));
        vdos::Shutdown();
    }
    // a boot after all that shows a black picture of a new adapter in mode 13h
    vdos::Config c;
    c.manualClock = true;
    c.headless = true;
    vdos::Boot(c);
    vdos::RealModeRegs r{};
    r.eax = 0x0013;
    vdos::SimulateRealInt(0x10, r);
    vdos::Scanout s;
    ASSERT_TRUE(vdos::GetScanout(&s));
    // The count below reads 64000 bytes from the first pixel, so the picture must have that size
    // before it is read.
    ASSERT_EQ(s.width * s.height, 64000);
    EXPECT_EQ(std::count(s.pixels, s.pixels + 64000, uint8_t(0)), 64000);
    vdos::Shutdown();
}
