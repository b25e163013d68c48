// PCX screenshots: the run-length rows, the header byte for byte, written pictures read back
// (odd widths, pitches, the screen of a mode), the free name, the message, and the test's own
// reader refusing pictures that would make it read past the file or a row.
#include "common/cp866.h"
#include "softrender/pcx.h"
#include "softrender/softscreen.h"
#include "tests/softrender/pcx_read.h"
#include "tests/softrender/soft_fixture.h"
#include "tests/support/shotlinks.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>

namespace {

// Returns just the bytes that Pcx_EncodeRow says it wrote. In the worst case each byte of the
// padded row takes two, hence the buffer's size: a row of 1 pixel has 2 bytes a line and gets 6.
// The 0xEE filling shows up in the comparison if the returned length counts bytes that were not
// written.
std::vector<uint8_t> Encode(const std::vector<uint8_t>& row) {
    std::vector<uint8_t> out(2 * size_t(Pcx_BytesPerLine(int(row.size()))) + 2, 0xEE);
    out.resize(Pcx_EncodeRow(row.data(), int(row.size()), out.data()));
    return out;
}

std::vector<uint8_t> Repeat(uint8_t b, int n) {
    return std::vector<uint8_t>(size_t(n), b);
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

TEST(PcxRows, RunLengthTable) {
    struct Case {
        const char* what;
        std::vector<uint8_t> row;
        std::vector<uint8_t> encoded;
    };
    // A count byte is 0xC0 plus a run of at most 63, so 100 equal bytes become 63 (0xFF) and 37
    // (0xE5). A single byte of 192 or more has both top bits set and would read as a count, so it
    // needs a run of 1 before it: 200 is written 0xC1, 0xC8.
    const Case cases[] = {
        {"100 equal bytes", Repeat(7, 100), {0xFF, 7, 0xE5, 7}},
        {"ends in one 200", {5, 200}, {5, 0xC1, 0xC8}},
        {"single bytes below 192", {0, 1, 191, 2}, {0, 1, 191, 2}},
        {"single bytes of 192 and more", {192, 255, 3, 0xC5}, {0xC1, 192, 0xC1, 255, 3, 0xC1, 0xC5}},
        {"a pair", {9, 9, 4, 4}, {0xC2, 9, 0xC2, 4}},
        {"63 then one", Repeat(4, 64), {0xFF, 4, 4}},
        {"63 then one of 200", Repeat(200, 64), {0xFF, 200, 0xC1, 200}},
        {"126", Repeat(1, 126), {0xFF, 1, 0xFF, 1}},
        {"odd width: a 0 pads the row", {9}, {9, 0}},
        {"the pad joins a run of 0", {3, 0, 0}, {3, 0xC3, 0}},
        {"a lone 0 and its pad", {0}, {0xC2, 0}},
        {"odd width ending in 200", {1, 200, 200}, {1, 0xC2, 200, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Encode(c.row), c.encoded) << c.what;
    }
}

TEST(PcxRows, HeaderByteForByte) {
    std::array<uint8_t, PCX_HEADER_BYTES> h{};
    // Bytes the header leaves unset would keep 0x77 and fail the comparison, so Pcx_PutHeader has
    // to clear the reserved bytes as well as fill in the fields.
    h.fill(0x77);
    Pcx_PutHeader(h, 321, 200);
    std::array<uint8_t, PCX_HEADER_BYTES> want{};
    const std::pair<int, uint8_t> set[] = {
        {0, 10},    {1, 5},     {2, 1},     {3, 8},     // maker, version, run-length, 8 bits
        {8, 0x40},  {9, 0x01},                          // x maximum 320
        {10, 0xC7}, {11, 0x00},                         // y maximum 199
        {12, 0x41}, {13, 0x01}, {14, 0xC8}, {15, 0x00}, // 321 and 200 as the resolution
        {65, 1},    {66, 0x42}, {67, 0x01},             // one plane, 322 bytes a line
        {68, 1},    {69, 0},    {70, 0xE8}, {71, 0x03}, {72, 0xE8}, {73, 0x03}, // colour, 1000 x 1000
    };
    for (auto [offset, value] : set) {
        want[size_t(offset)] = value;
    }
    EXPECT_EQ(h, want);
    // Written over the first header. An even width needs no pad, so the bytes a line equal the
    // width here, while 321 was rounded up to 322.
    Pcx_PutHeader(h, 640, 480);
    EXPECT_EQ(GetU16(h.data() + 66), 640);
    EXPECT_EQ(GetU16(h.data() + 8), 639);
    EXPECT_EQ(GetU16(h.data() + 14), 480);
}

class Pcx : public SoftMachineTest {
  protected:
    // The gap between width and pitch holds 0xAB, so a writer that took the pad of an odd row from
    // the buffer, instead of writing 0, would fail in ExpectRows. The first 70 pixels of a row are
    // equal, which passes the limit of 63 for one run; after them neighbours differ by 37 modulo
    // 256 and make single bytes.
    static std::vector<uint8_t> Pattern(int width, int height, int pitch) {
        std::vector<uint8_t> p(size_t(pitch) * size_t(height), 0xAB);
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                // runs of equal bytes, high bytes and single ones
                p[size_t(y * pitch + x)] = x < 70 ? uint8_t(y) : uint8_t((x * 37 + y * 11) % 256);
            }
        }
        return p;
    }
    // Neighbouring bytes differ by 5, so swapped or shifted colour channels are noticed. The salt
    // gives pictures different palettes.
    static std::array<uint8_t, PCX_PALETTE_BYTES> Palette3(int salt) {
        std::array<uint8_t, PCX_PALETTE_BYTES> p{};
        for (size_t i = 0; i < p.size(); i++) {
            p[i] = uint8_t(i * 5 + size_t(salt));
        }
        return p;
    }
    // A failed read is reported but does not stop the test; the caller then gets whatever the
    // reader left in the picture.
    PcxPicture ReadBack(const std::string& name) {
        PcxPicture pic;
        EXPECT_TRUE(Pcx_Read(dir.Read(name), pic)) << name;
        return pic;
    }
    // The ASSERT macros return from this helper only, so the calling test goes on after a
    // mismatch.
    static void ExpectRows(const PcxPicture& pic, const uint8_t* pixels, int width, int height, int pitch) {
        ASSERT_EQ(pic.width, width);
        ASSERT_EQ(pic.height, height);
        ASSERT_EQ(pic.bytesPerLine, (width + 1) / 2 * 2);
        for (int y = 0; y < height; y++) {
            // Runs to the padded width, so the pad byte is checked too: a width of 37 has 38 bytes
            // a line, and the last must be 0.
            for (int x = 0; x < pic.bytesPerLine; x++) {
                const uint8_t want = x < width ? pixels[size_t(y * pitch + x)] : 0;
                ASSERT_EQ(pic.rows[size_t(y * pic.bytesPerLine + x)], want) << "pixel " << x << ", " << y;
            }
        }
    }
};

TEST_F(Pcx, WrittenPicturesReadBack) {
    struct Case {
        int width, height, pitch;
    };
    // Odd widths with and without a gap after the row, an even width with none, and a single
    // pixel. Each case writes over the same file, so a longer earlier picture must leave nothing
    // behind.
    for (const Case c : {Case{37, 5, 40}, Case{200, 3, 200}, Case{1, 1, 1}, Case{127, 64, 130}}) {
        const std::vector<uint8_t> pixels = Pattern(c.width, c.height, c.pitch);
        const auto palette = Palette3(c.width);
        ASSERT_EQ(Pcx_Write("pic.pcx", pixels.data(), c.width, c.height, c.pitch, palette), 1);
        const PcxPicture pic = ReadBack("pic.pcx");
        ExpectRows(pic, pixels.data(), c.width, c.height, c.pitch);
        EXPECT_EQ(pic.palette, palette);
    }
    // Rows are encoded one by one: two rows of 40 equal bytes are two runs, not one of 80.
    const std::vector<uint8_t> flat(80, 5);
    ASSERT_EQ(Pcx_Write("flat.pcx", flat.data(), 40, 2, 40, Palette3(0)), 1);
    const std::vector<uint8_t> file = dir.Read("flat.pcx");
    // Header, two rows of two bytes each, the mark 12 and the palette. 0xE8 is 0xC0 + 40; one run
    // across both rows would have been split into 63 and 17.
    ASSERT_EQ(file.size(), size_t(128 + 4 + 1 + 768));
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 128, file.begin() + 133),
              (std::vector<uint8_t>{0xE8, 5, 0xE8, 5, 12}));
}

TEST_F(Pcx, ScreenShotOfTheModesScreen) {
    InitScr(Index("VGAX_360x240"));
    const std::vector<uint8_t> pixels = Pattern(360, 240, 360);
    std::copy(pixels.begin(), pixels.end(), ScreenBuf);
    // This palette begins with 3 and ends with (767 * 5 + 3) % 256 = 254, so the 0 and 255
    // expected below can only come from the mode forcing its end colours.
    V_SetPalBytes(Palette3(3));
    ScreenShot(-1);
    const PcxPicture pic = ReadBack("KUV10000.pcx");
    ExpectRows(pic, ScreenBuf, 360, 240, 360);
    EXPECT_EQ(pic.palette, V_LastPalette()); // as the mode was given it: 0 black, 255 white
    EXPECT_EQ(pic.palette[0], 0);
    EXPECT_EQ(pic.palette[767], 255);
    // A stereo mode's buffer holds two pictures; the shot is the mode's own size.
    InitScr(Index("EyeFx"));
    // 128000 is twice 320 x 200; a shot sized by the buffer would come out too large. The first
    // shot is still in the directory, so this one gets number 1.
    ASSERT_EQ(Scr.scrBufSize, 128000);
    std::fill_n(ScreenBuf, 128000, uint8_t(9));
    ScreenShot(-1);
    const PcxPicture stereo = ReadBack("KUV10001.pcx");
    EXPECT_EQ(stereo.width, 320);
    EXPECT_EQ(stereo.height, 200);
}

struct Shown {
    int count = 0;
    std::string text;
};
Shown g_shown;
// The services are lambdas without captures, so what they return or record has to be global. The
// value survives from test to test and must be set before a shot whose message matters.
int g_state = 0;

// Formats the message as the game would, so tests compare the finished text; anything past 255
// bytes is cut off.
void ShowMsg(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_shown.count++;
    g_shown.text = text;
}

TEST_F(Pcx, FreeNamesAndNumbers) {
    SoftRenderServices s{};
    s.gameState = [] { return g_state; };
    s.showMsg = ShowMsg;
    SoftRender_SetServices(&s);
    g_state = 5;
    InitScr(Index("VGA_320x200"));
    // One-byte files take numbers 0 to 4. A later successful ReadBack therefore proves that a real
    // picture was written under the name.
    for (int i = 0; i < 5; i++) {
        dir.Write("KUV1000" + std::to_string(i) + ".pcx", std::string("x"));
    }
    dir.Write("kuv10005.PCX", std::string("x")); // taken whatever its letters' case
    g_shown = Shown{};
    EXPECT_EQ(ScreenShot(-1), 1);
    EXPECT_EQ(ReadBack("KUV10006.pcx").width, 320);
    EXPECT_EQ(g_shown.count, 1);
    EXPECT_EQ(g_shown.text, CP866("'KUV10006.pcx' записан"));

    EXPECT_EQ(ScreenShot(123), 1);
    EXPECT_EQ(ReadBack("KUV10123.pcx").height, 200);
    // Four digits are a minimum, not a limit: 9999999 gives a longer name, and 10000000 is the
    // first number refused.
    ScreenShot(9999999);
    EXPECT_EQ(ReadBack("KUV19999999.pcx").width, 320);
    EXPECT_EQ(g_shown.text, CP866("'KUV19999999.pcx' записан"));
    // Counting the directory's entries before and after catches a file made under any name, not
    // just the expected one.
    const auto files = std::distance(std::filesystem::directory_iterator(dir.Path()), {});
    g_shown = Shown{};
    EXPECT_EQ(ScreenShot(10000000), 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), files);
    EXPECT_EQ(g_shown.count, 0);

    // With every name of 0..199 taken, 199 is written again.
    for (int i = 0; i < SCREENSHOTS_FREE; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "KUV1%04i.pcx", i);
        dir.Write(name, std::string("x"));
    }
    // Any negative number asks for a free name, not only -1. Number 198 must keep its single byte,
    // and the search must not go on to 200.
    ScreenShot(-5);
    EXPECT_EQ(ReadBack("KUV10199.pcx").width, 320);
    EXPECT_EQ(dir.Read("KUV10198.pcx").size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "KUV10200.pcx"));
}

TEST_F(Pcx, MenusShowNoMessageAndFailuresNothing) {
    SoftRenderServices s{};
    s.gameState = [] { return g_state; };
    s.showMsg = ShowMsg;
    SoftRender_SetServices(&s);
    g_shown = Shown{};
    // The count is not checked until after the next shot, so that check covers this refusal as
    // well.
    EXPECT_EQ(ScreenShot(-1), 0); // no mode yet: no screen to save
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "KUV10000.pcx"));
    InitScr(Index("VGA_320x200"));
    g_state = 0;
    EXPECT_EQ(ScreenShot(-1), 1);
    EXPECT_EQ(ReadBack("KUV10000.pcx").width, 320);
    EXPECT_EQ(g_shown.count, 0);
    // A name the file cannot be made under is skipped without a word.
    g_state = 7;
    // A directory of that name makes creating the file fail. It must still be there afterwards, so
    // the failed shot may not remove what it found.
    std::filesystem::create_directory(dir.Path() / "KUV10003.pcx");
    EXPECT_EQ(ScreenShot(3), 0);
    EXPECT_EQ(g_shown.count, 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "KUV10003.pcx"));
}

TEST_F(Pcx, LinksTakeTheirNamesAndAreNeverFollowed) {
    // Without a mode ScreenShot returns 0 and writes nothing, so the links would never be put to
    // the test.
    InitScr(Index("VGA_320x200"));
    ExpectShotsNeverFollowLinks(dir, "KUV1%04i.pcx", SCREENSHOTS_FREE, [] { return ScreenShot(-1); });
}

TEST(PcxReader, RefusesWhatRunsPastTheFileOrARow) {
    // A good 3 x 2 picture: runs of 2 and singles, padded rows of 4.
    std::vector<uint8_t> good(128, 0);
    Pcx_PutHeader(std::span<uint8_t, PCX_HEADER_BYTES>(good.data(), PCX_HEADER_BYTES), 3, 2);
    // Two rows of 4 bytes: 0xC2, 7, 1, 0 unpacks to 7 7 1 and the pad, and 0xC4, 200 fills the
    // second row with one run.
    const std::vector<uint8_t> rows = {0xC2, 7, 1, 0, 0xC4, 200};
    const std::vector<uint8_t> tail = Join({{12}, std::vector<uint8_t>(768, 3)});
    PcxPicture pic;
    ASSERT_TRUE(Pcx_Read(Join({good, rows, tail}), pic));
    EXPECT_EQ(pic.rows, (std::vector<uint8_t>{7, 7, 1, 0, 200, 200, 200, 200}));

    struct Bad {
        const char* what;
        std::vector<uint8_t> file;
    };
    std::vector<uint8_t> wide = good;
    wide[8] = 0xFF;
    wide[9] = 0xFF; // 65536 wide, 4 bytes a line
    std::vector<uint8_t> huge = good;
    PutU16(huge.data() + 8, 60000);
    PutU16(huge.data() + 10, 60000);
    // 60002 is even and large enough for 60001 pixels, so the line length agrees with the width.
    // The rows would need about 3.6 billion bytes, more than a signed 32-bit int can count.
    PutU16(huge.data() + 66, 60002);
    // Each entry departs from the good file in one respect. In the first, a run of 3 starts with
    // one place left in the row. The last is 775 bytes long, so its length alone does not show
    // that the header is absent.
    const Bad bad[] = {
        {"a run across the row's end", Join({good, {0xC2, 7, 1, 0xC3, 0, 0xC2, 200, 0xC2, 200}, tail})},
        {"a run of 0", Join({good, {0xC0, 7, 0xC2, 7, 1, 0, 0xC4, 200}, tail})},
        {"rows cut short", Join({good, {0xC2, 7, 1}, tail})},
        {"a run without its byte", Join({good, {0xC2, 7, 1, 0, 0xC4}, tail})},
        {"bytes left over", Join({good, rows, {5}, tail})},
        {"no palette mark", Join({good, rows, {13}, std::vector<uint8_t>(768, 3)})},
        {"palette cut short", Join({good, rows, {12}, std::vector<uint8_t>(700, 3)})},
        {"fewer bytes a line than pixels", Join({wide, rows, tail})},
        {"a picture too large to hold", Join({huge, rows, tail})},
        {"no header", Join({rows, tail})},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(Pcx_Read(b.file, pic)) << b.what;
    }
    // Every cut of the good file is refused.
    const std::vector<uint8_t> file = Join({good, rows, tail});
    // Stops one short of the full size, which is the good file itself. The vector's bytes go on
    // behind the span, so a reader that looked past n would find valid data and wrongly accept the
    // cut.
    for (size_t n = 0; n < file.size(); n++) {
        ASSERT_FALSE(Pcx_Read(std::span<const uint8_t>(file.data(), n), pic)) << n << " bytes";
    }
}

} // namespace
