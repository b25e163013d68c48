// The picture library format (headers, names, packed sprites) and the converter: sizes,
// colour-class resampling, whole runs on synthetic libraries and every fatal ending.
#include "base/lbrformat.h"
#include "base/sfs.h"
#include "common/bytes.h"
#include "tests/base/sfs_fixture.h"
#include "tools/lbrconv/lbrconv.h"
#include "tools/mkdata/mkdata.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Only the twelve header bytes are made, with no items or directory behind them. The id must have
// at least three characters, since id[0] to id[2] are read without a length check; sig0 fills the
// signature byte before them.
Bytes HeaderBytes(uint8_t sig0, const char* id, int32_t count, int32_t dirOffset) {
    Bytes b(LBR_HEADER_SIZE);
    Lbr_PutHeader(b.data(),
                  LibHeader{{sig0, uint8_t(id[0]), uint8_t(id[1]), uint8_t(id[2])}, count, dirOffset});
    return b;
}

// r0 is the red byte of entry 0, the place where a source picture carries PIC_TRANSLUCENT_MARK.
// With the default of 0 the picture is an ordinary one, and all the other entries are black.
Bytes Palette768(uint8_t r0 = 0) {
    Bytes p(PIC_PALETTE_SIZE, 0);
    p[0] = r0;
    return p;
}

// A plain picture item from hand-made packed bytes (for sprites no packer would write).
Bytes RawPicture(int32_t w, int32_t h, const Bytes& packed, const Bytes& palette) {
    // Nothing here checks that the packed bytes agree with w and h, which is what lets the tests
    // build damaged pictures. The order is header, packed sprite, palette, with the palette as the
    // last 768 bytes.
    Bytes item(PIC_HEADER_SIZE);
    Pic_PutHeader(item.data(), PicHeader{w, h, 0x1234, 0x5678});
    item.insert(item.end(), packed.begin(), packed.end());
    item.insert(item.end(), palette.begin(), palette.end());
    return item;
}

// The stored offset is the run's position minus its left column, so a row's pixels begin at offset
// + left in the packed data. RowEntry(4, 3, 2) therefore reads bytes 6 to 8 and fills columns 2 to
// 4.
Bytes RowEntry(uint16_t offset, uint8_t length, uint8_t left) {
    Bytes b(4);
    PutU16(b.data(), offset);
    b[2] = length;
    b[3] = left;
    return b;
}

// A scratch output buffer of that many bytes (kept alive for the statement).
std::span<uint8_t> Buffer(size_t size) {
    // One static vector serves every call, so a second call overwrites or moves what an earlier
    // span points at. Use the span within the statement that asked for it and don't take two at
    // once.
    static std::vector<uint8_t> b;
    b.assign(size, 0);
    return b;
}

// The parts are joined without padding or lengths, so a row table followed by its pixels keeps the
// byte positions that the row offsets count from.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// The buffer starts as 0xEE so that a transparent pixel the unpacker leaves unwritten shows up as
// a wrong value and isn't taken for a 0.
Bytes Unpacked(std::span<const uint8_t> packed, int32_t w, int32_t h) {
    Bytes out(size_t(w) * size_t(h), 0xEE);
    EXPECT_EQ(Sprite_Unpack(packed, w, h, out), SpriteError::None);
    return out;
}

// The packer gets a buffer of the largest size and reports the used length through its last
// argument. The cut to that length matters, because the checks treat the end of the span as the
// end of the sprite's data.
Bytes Packed(const Bytes& pixels, int32_t w, int32_t h, bool crop) {
    Bytes out(SPRITE_MAX_DATA);
    uint32_t length = 0;
    EXPECT_EQ(Sprite_Pack(pixels, w, h, crop, out, length), SpriteError::None);
    out.resize(length);
    return out;
}

// A library of pictures between the markers, as the sample set lays them out.
Bytes PicsLibrary(std::vector<MkLbrItem> pics) {
    // The markers are directory entries of their own with no data. S_PICS takes index 0, so the
    // first picture is entry 1 in the source and in the converted library, and the tests ask for
    // Item(i + 1).
    std::vector<MkLbrItem> items{{"S_PICS", {}}};
    items.insert(items.end(), pics.begin(), pics.end());
    items.push_back({"E_PICS", {}});
    return Mk_LbrBuild(items);
}

// exitCode keeps its -1 when the conversion ends in a fatal report, since the exception passes
// over the assignment. A test can thus tell a finished run from one that was broken off.
struct ConvRun {
    int exitCode = -1;
    std::string output;
    std::string report; // the fatal report's text, empty when the run finished
};

// Runs a conversion in the current folder (it returns the exit code), its output captured.
ConvRun Captured(const std::function<int()>& conversion) {
    // The converter's text goes to a temporary file. Here a fatal ending arrives as a thrown
    // FatalReport, which is caught so that the text printed before it can still be read back.
    std::FILE* out = std::tmpfile();
    LbrConv_SetOutput(out);
    ConvRun run;
    try {
        run.exitCode = conversion();
    } catch (const FatalReport& r) {
        run.report = r.text;
    }
    // The redirection is taken back before the file is closed, so the converter isn't left holding
    // a closed stream for the next run.
    LbrConv_SetOutput(nullptr);
    std::rewind(out);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) {
        run.output.append(buf, n);
    }
    std::fclose(out);
    return run;
}

// Runs the converter's program in the current folder.
ConvRun Convert(std::vector<std::string> args) {
    // args is taken by value because argv points into its strings. All insertions must come before
    // the pointers are collected, as a later change to the vector could move the strings away from
    // under them. The closing null pointer isn't counted in the argument count.
    args.insert(args.begin(), "LbrConv");
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    return Captured([&] { return LbrConv_Main(int(args.size()), argv.data()); });
}

// The converter's run on a library put into "KUV0.SFS" as "kuv.lbr".
ConvRun ConvertLibrary(const ScratchDir& dir, const Bytes& library) {
    dir.Write("KUV0.SFS", ArchiveOf({SfsFile{"kuv.lbr", library, 0}}));
    return Convert({"KUV0.SFS"});
}

// The converted library read back whole. The directory's offsets count from the start of the file,
// so Item slices file directly; it does no bounds check and relies on an entry that lies inside
// the file.
struct Output {
    LibHeader header;
    std::vector<LibDirEntry> dir;
    Bytes file;
    Bytes Item(size_t i) const {
        return Bytes(file.begin() + dir[i].offset, file.begin() + dir[i].offset + dir[i].size);
    }
};

// A missing or too short file is recorded as a failure and gives an Output with an empty
// directory. The test isn't stopped by this, so a caller that goes on to index dir must be able to
// expect a library.
Output ReadOutput(const ScratchDir& dir, const char* name = "kuvgl.lbr") {
    Output o;
    o.file = dir.Read(name);
    if (o.file.size() < LBR_HEADER_SIZE) {
        ADD_FAILURE() << "no output library " << name;
        return o;
    }
    o.header = Lbr_GetHeader(o.file.data());
    for (int32_t i = 0; i < o.header.count; i++) {
        o.dir.push_back(Lbr_GetDirEntry(o.file.data() + o.header.dirOffset + size_t(i) * LBR_DIRENTRY_SIZE));
    }
    return o;
}

} // namespace

TEST(LbrFormat, HeaderChecks) {
    struct Case {
        uint8_t sig0;
        const char* id;
        int32_t count, dirOffset;
        bool game, converter;
    };
    // The first signature byte is free: 0, 0xFF and 'K' all pass, while the three letters must be
    // exactly "LBR" in capitals. Counts run from 1 to a limit that includes its last value, 32768
    // for the game and 30000 for the converter, so 30001 splits the two. A directory offset below
    // 12 would lie inside the header.
    const Case cases[] = {
        {0, "LBR", 1, 12, true, true},        {0xFF, "LBR", 5, 100, true, true},
        {'K', "LBX", 1, 12, false, false},    {'K', "lbr", 1, 12, false, false},
        {'K', "LBR", 0, 12, false, false},    {'K', "LBR", -1, 12, false, false},
        {'K', "LBR", 30000, 12, true, true},  {'K', "LBR", 30001, 12, true, false},
        {'K', "LBR", 32768, 12, true, false}, {'K', "LBR", 32769, 12, false, false},
        {'K', "LBR", 1, 11, false, false},    {'K', "LBR", 1, -12, false, false},
    };
    for (const Case& c : cases) {
        LibHeader h = Lbr_GetHeader(HeaderBytes(c.sig0, c.id, c.count, c.dirOffset).data());
        EXPECT_EQ(Lbr_HeaderValid(h, LBR_GAME_MAX_ITEMS), c.game) << c.sig0 << c.id << " count " << c.count;
        EXPECT_EQ(Lbr_HeaderValid(h, LBR_CONV_MAX_ITEMS), c.converter) << c.id << " count " << c.count;
    }
}

TEST(LbrFormat, NamesAndPaletteFamilies) {
    // Lbr_Name turns letters to capitals, cuts at eight characters and fills the rest with zeros.
    // A name of full length has no zero behind it, so the text must stop at eight by count.
    EXPECT_EQ(Lbr_NameText(Lbr_Name("walk_a12")), "WALK_A12") << "8 characters, no terminator";
    EXPECT_EQ(Lbr_NameText(Lbr_Name("Walk_A12345")), "WALK_A12") << "cut to 8";
    LbrName n = Lbr_Name("s_pics");
    EXPECT_EQ(n, (LbrName{'S', '_', 'P', 'I', 'C', 'S', 0, 0}));
    struct Pair {
        const char *a, *b;
        bool same;
    };
    // The four pairs fit a comparison of the first five characters. BOAT_A0 and BOAT_B7 share
    // "BOAT_", while BOATXA0 differs in the fifth; FXPU has a zero in fifth place where FXPUF has
    // its F.
    for (const Pair& p : {Pair{"BOAT_A0", "BOAT_B7", true}, Pair{"BOAT_A0", "BOATXA0", false},
                          Pair{"FXPUF", "FXPUF3", true}, Pair{"FXPU", "FXPUF", false}}) {
        EXPECT_EQ(Pic_SamePaletteFamily(Lbr_Name(p.a), Lbr_Name(p.b)), p.same) << p.a << " / " << p.b;
    }
}

TEST(LbrFormat, PackUnpackIsPixelIdentical) {
    std::mt19937 rng(7);
    struct Case {
        int32_t w, h;
        bool crop;
    };
    // The sizes reach the format's edges: 255 is the longest run a length byte can hold, and 510
    // rows is the tallest sprite, as 511 is refused in BadSpritesAreRejected.
    for (const Case& c : {Case{1, 1, false}, Case{17, 9, false}, Case{255, 3, false}, Case{40, 60, true},
                          Case{128, 128, true}, Case{3, 510, false}}) {
        Bytes px(size_t(c.w) * size_t(c.h));
        for (size_t i = 0; i < px.size(); i++) {
            // About one pixel in three is transparent, so most rows have gaps inside their run.
            // Those gaps must come back as zeros at the same columns, just like the empty ends of
            // a row.
            px[i] = (rng() % 3 == 0) ? 0 : uint8_t(1 + rng() % 255);
        }
        for (int32_t y = 0; y < c.h; y++) {
            // The value lies in 1 to 200 for any row, so it can't become 0. With an empty first
            // column, cropping would shift the picture to the left and the comparison below would
            // fail for the cases with crop set.
            px[size_t(y) * size_t(c.w)] = uint8_t(1 + y % 200); // a cropped span begins at column 0
        }
        Bytes packed = Packed(px, c.w, c.h, c.crop);
        EXPECT_EQ(Sprite_Check(packed, c.w, c.h), SpriteError::None);
        Bytes back = Unpacked(packed, c.w, c.h);
        for (size_t i = 0; i < px.size(); i++) {
            ASSERT_EQ(back[i], px[i])
                << c.w << "x" << c.h << " pixel (" << i % size_t(c.w) << "," << i / size_t(c.w) << ")";
        }
    }
}

TEST(LbrFormat, EmptyRowsAndTheWidenedRun) {
    // 10 x 3: row 0 holds columns 6..9, row 1 nothing, row 2 columns 2..3.
    Bytes px(10 * 3, 0);
    for (int x = 6; x < 10; x++) {
        px[size_t(x)] = uint8_t(x);
    }
    px[20 + 2] = 7;
    px[20 + 3] = 8;
    Bytes packed = Packed(px, 10, 3, false);
    SpriteRow r0 = Sprite_GetRow(packed.data(), 0), r1 = Sprite_GetRow(packed.data(), 1),
              r2 = Sprite_GetRow(packed.data(), 2);
    // Three row entries of 4 bytes put the first pixel at byte 12. The run begins at column 6, so
    // the stored offset is 12 - 6 = 6. Its four pixels end at byte 16.
    EXPECT_EQ(r0.offset, 12 - 6);
    EXPECT_EQ(r0.left, 6);
    EXPECT_EQ(r0.length, 4);
    EXPECT_EQ(r1.offset, 16) << "an empty row records the end of the data so far";
    EXPECT_EQ(r1.length, 0);
    EXPECT_EQ(r1.left, 0);
    EXPECT_EQ(r2.offset + r2.left, 16) << "the next stored run begins where the empty row points";
    // The table takes 12 bytes, row 0 four and row 2 two. The empty row adds no data, only its
    // entry.
    EXPECT_EQ(packed.size(), 12u + 4 + 2);

    // One row of 10 with pixels at 6..9: the position (4) is below the 6 leading zeros, so the
    // run starts at column 4 with two transparent pixels and offset 0.
    Bytes wide(10, 0);
    for (int x = 6; x < 10; x++) {
        wide[size_t(x)] = uint8_t(x);
    }
    Bytes p1 = Packed(wide, 10, 1, false);
    SpriteRow w0 = Sprite_GetRow(p1.data(), 0);
    // The offset is an unsigned 16-bit field, so 4 - 6 can't be stored. Starting the run at column
    // 4 makes it 4 - 4 = 0, at the price of two stored zeros: 10 bytes in all where 8 would hold
    // the visible pixels.
    EXPECT_EQ(w0.offset, 0);
    EXPECT_EQ(w0.left, 4);
    EXPECT_EQ(w0.length, 6);
    EXPECT_EQ(p1.size(), 4u + 6);
    EXPECT_EQ(Unpacked(p1, 10, 1), wide);
}

TEST(LbrFormat, BadSpritesAreRejected) {
    struct Case {
        const char* what;
        Bytes packed;
        int32_t w, h;
        SpriteError error;
    };
    // Each sprite breaks one rule and keeps the rest. The run past the width has all its data,
    // since bytes 6 to 8 exist in 9, but it ends at column 5 of 4. The run past the data fits the
    // width but needs byte 5 of a 5-byte sprite. In the last case the length is 0, so the wild
    // offset and left are not looked at.
    const Case cases[] = {
        {"row table past the data", Concat({RowEntry(8, 1, 0)}), 4, 2, SpriteError::BadRow},
        {"run past the width", Concat({RowEntry(4, 3, 2), Bytes{1, 2, 3, 4, 5}}), 4, 1, SpriteError::BadRow},
        {"run past the data", Concat({RowEntry(4, 2, 0), Bytes{1}}), 4, 1, SpriteError::BadRow},
        {"offset past the data", Concat({RowEntry(60000, 1, 0), Bytes{1}}), 4, 1, SpriteError::BadRow},
        {"too tall", Bytes(4 * 511), 1, 511, SpriteError::TooTall},
        {"empty row anywhere", Concat({RowEntry(60000, 0, 200)}), 4, 1, SpriteError::None},
    };
    for (const Case& c : cases) {
        // 64 bytes are enough for the small cases but not for 1 x 511. That case must still answer
        // TooTall, so the height has to be tested before the room in the output.
        Bytes out(64, 0);
        EXPECT_EQ(Sprite_Unpack(c.packed, c.w, c.h, out), c.error) << c.what;
    }
    Bytes small(4);
    // The eight zero bytes are a valid table of two empty rows, so the only thing wrong is that 3
    // x 2 = 6 pixels don't fit into 4 bytes.
    EXPECT_EQ(Sprite_Unpack(Bytes(8), 3, 2, small), SpriteError::TooBig);

    Bytes out(1000);
    uint32_t length = 0;
    EXPECT_EQ(Sprite_Pack(Bytes(20, 0), 4, 5, true, out, length), SpriteError::Empty);
    EXPECT_EQ(Sprite_Pack(Bytes(511, 1), 1, 511, false, Buffer(70000), length), SpriteError::CropTooTall);
    Bytes wide(256, 0);
    // Only the first and last columns are used, but the span between them is 256 columns, one more
    // than a length byte can hold. The empty pixels inside the span count.
    wide[0] = wide[255] = 1;
    EXPECT_EQ(Sprite_Pack(wide, 256, 1, true, out, length), SpriteError::CropTooWide);
    // This row packs to 4 + 100 = 104 bytes. A buffer of 50 can't even take the 100 pixels, while
    // 102 could take them but not the row entry as well; the packer tells the two apart.
    EXPECT_EQ(Sprite_Pack(Bytes(100, 1), 100, 1, false, Buffer(50), length), SpriteError::PackedTooBig);
    EXPECT_EQ(Sprite_Pack(Bytes(100, 1), 100, 1, false, Buffer(102), length), SpriteError::NoSpace);
    // The buffer is large enough here, so the format sets the limit: 300 entries take 1200 bytes
    // and the last row would begin at 1200 + 299 * 255 = 77445, beyond the 65535 a row offset can
    // hold.
    EXPECT_EQ(Sprite_Pack(Bytes(255 * 300, 1), 255, 300, false, Buffer(360000), length),
              SpriteError::DataTooBig);
}

TEST(LbrConvSizes, TargetSides) {
    // A side goes down to a power of two as long as it is at most 7/4 of it, and otherwise up to
    // the next one. For 16 the border is 28, so 28 gives 16 and 29 gives 32. Nothing goes above
    // 128, even a side of 5000.
    const std::pair<int32_t, int32_t> cases[] = {
        {1, 1},    {2, 2},     {3, 2},     {4, 4},     {7, 4},     {8, 8},      {14, 8},
        {15, 16},  {20, 16},   {28, 16},   {29, 32},   {56, 32},   {57, 64},    {100, 64},
        {112, 64}, {113, 128}, {120, 128}, {200, 128}, {250, 128}, {5000, 128},
    };
    for (auto [n, side] : cases) {
        EXPECT_EQ(LbrConv_TargetSize(n), side) << "side " << n;
    }
    EXPECT_EQ(Pow2Size(255), 128);
    try {
        // A size of 0 has no power of two below it and must end in a fatal report. Returning at
        // all is the failure, hence the ADD_FAILURE after the call.
        Pow2Size(0);
        ADD_FAILURE() << "Pow2Size(0) returned";
    } catch (const FatalReport& r) {
        EXPECT_EQ(r.text, "Pow2 size error");
    }
}

TEST(LbrConvResample, BoxColoursByClass) {
    struct Case {
        const char* what;
        Bytes box; // 2 x 2 unless noted
        bool translucent;
        uint8_t colour;
    };
    // Zeros don't count in any average. Markers 65 and 66 win outright; then comes upper (224 to
    // 247), then top (248 to 255), then grey (1 to 64). In a translucent picture the order is 96
    // and up, 80 to 95, then the rest. Averages are taken from the class's base and round halves
    // up: 224 and 227 give 224 + (3 + 1) / 2 = 226, and 100 and 110 give 96 + (18 + 1) / 2 = 105.
    const Case cases[] = {
        {"marker in the lower row wins", {10, 20, 30, 65}, false, 65},
        {"green marker", {66, 20, 0, 0}, false, 66},
        {"grey 10 and 11", {10, 11, 0, 0}, false, 11},
        {"grey 10 and 30", {10, 0, 30, 0}, false, 20},
        {"only transparent", {0, 0, 0, 0}, false, 0},
        {"upper beats grey", {240, 10, 0, 0}, false, 240},
        {"upper averages", {224, 227, 0, 0}, false, 226},
        {"top beats grey", {250, 10, 0, 0}, false, 250},
        {"upper beats top", {250, 230, 0, 0}, false, 230},
        {"translucent high", {100, 110, 70, 85}, true, 105},
        {"translucent middle over low", {70, 85, 0, 0}, true, 85},
        {"translucent low", {64, 66, 0, 0}, true, 65},
        {"translucent nothing", {0, 0, 0, 0}, true, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LbrConv_BoxColour(c.box.data(), 2, 2, 2, c.translucent), c.colour) << c.what;
    }
}

TEST(LbrConvResample, SmallPicturesWithKnownAverages) {
    // 3 x 1 -> 2 x 1: boxes of two columns at x 0 and 1.
    Bytes row{10, 20, 40}, out(2);
    // The step is 1.5 columns, cut to whole starts 0 and 1, and the box is ceil(3 / 2) = 2 wide.
    // Column 1 is therefore used twice: 10 and 20 give 15, 20 and 40 give 30.
    ResamplePow2(row.data(), 3, 1, out.data(), 2, 1, false);
    EXPECT_EQ(out, (Bytes{15, 30}));
    // 6 x 6 -> 4 x 4: boxes 2 x 2 at 0, 1, 3, 4 in each direction.
    Bytes px(36);
    for (int y = 0; y < 6; y++) {
        for (int x = 0; x < 6; x++) {
            // The starts jump from 1 to 3, so no box covers columns 2 and 3 together. Grey and
            // upper pixels thus stay apart, and each target column tests the average of one class.
            px[size_t(y * 6 + x)] = uint8_t(x < 3 ? 1 + 10 * y : 224 + x);
        }
    }
    Bytes out4(16);
    ResamplePow2(px.data(), 6, 6, out4.data(), 4, 4, false);
    // Left half grey 1 + 10y (two rows per box: 1 + q(40 y0 + 20, 4)); right half upper 227..229.
    const int starts[4] = {0, 1, 3, 4};
    for (int ty = 0; ty < 4; ty++) {
        const int y0 = starts[ty];
        // On the right the columns 227 and 228 average to 224 + (14 + 2) / 4 = 228, and 228 and
        // 229 to 224 + (18 + 2) / 4 = 229. On the left y0 = 3 mixes rows of 31 and 41 into 36.
        const int expect[4] = {6 + 10 * y0, 6 + 10 * y0, 228, 229};
        for (int tx = 0; tx < 4; tx++) {
            EXPECT_EQ(out4[size_t(ty * 4 + tx)], expect[tx]) << "target pixel (" << tx << "," << ty << ")";
        }
    }
    // 1 x 1 -> 1 x 1 and 15 -> 16 (growing: boxes of 2, the last one cut at the edge).
    Bytes one{33}, o1(1);
    ResamplePow2(one.data(), 1, 1, o1.data(), 1, 1, false);
    EXPECT_EQ(o1[0], 33);
    Bytes ramp(15), o16(16);
    for (int x = 0; x < 15; x++) {
        ramp[size_t(x)] = uint8_t(1 + x);
    }
    // The step is 15/16 of a column, so the last target pixel starts at 15 * 15 / 16 = 14, the
    // last column. Without the cut its box would read past the end of the row.
    ResamplePow2(ramp.data(), 15, 1, o16.data(), 16, 1, false);
    EXPECT_EQ(o16[0], 2) << "columns 0 and 1: 1 + q(1, 2)";
    EXPECT_EQ(o16[15], 15) << "x0 = 14, the box cut to one column";
}

TEST(LbrConvRun, SampleLibrary) {
    ScratchDir dir;
    Bytes source = Mk_PictureLibrary();
    ConvRun run = ConvertLibrary(dir, source);
    ASSERT_EQ(run.report, "");
    EXPECT_EQ(run.exitCode, 0) << "success exits with 0";
    LibHeader sh = Lbr_GetHeader(source.data());
    std::string expect =
        "LbrConv  v1.0  .LBR convertor to GL-required format\n\nUsage:\n"
        "   LbrConv [<source .SFS file>]\nRead kuv.lbr...\nCreate kuvgl.lbr...\nConverting...\n";
    for (int32_t i = 0; i < sh.count; i++) {
        char line[64];
        // Progress is in tenths of a percent, rounded down: item 1 of 3 gives 333 and prints as
        // 33.3%. Since i stays below the count, the last line doesn't reach 100%.
        int pm = i * 1000 / sh.count;
        LibDirEntry e = Lbr_GetDirEntry(source.data() + sh.dirOffset + size_t(i) * 16);
        std::snprintf(line, sizeof line, "%s %5i (%3i.%i%%)\n", Lbr_NameText(e.name).c_str(), i, pm / 10,
                      pm % 10);
        expect += line;
    }
    expect += "Closing...\n\nDone!\n";
    EXPECT_EQ(run.output, expect);

    Output out = ReadOutput(dir);
    EXPECT_EQ(out.header.signature, sh.signature);
    ASSERT_EQ(out.header.count, sh.count);
    // The two markers switch this state, and it decides what is expected of the items after them:
    // converted pictures inside the section, exact copies outside it.
    bool inPics = false;
    uint32_t next = LBR_HEADER_SIZE;
    for (int32_t i = 0; i < sh.count; i++) {
        LibDirEntry se = Lbr_GetDirEntry(source.data() + sh.dirOffset + size_t(i) * 16);
        const LibDirEntry& oe = out.dir[size_t(i)];
        std::string name = Lbr_NameText(se.name);
        EXPECT_EQ(oe.name, se.name) << "entry " << i;
        if (name == "S_PICS" || name == "E_PICS") {
            inPics = name == "S_PICS";
            // A marker's entry is taken over unchanged, offset included, although the items around
            // it have moved. This is why the markers are left out of the running offset in next.
            EXPECT_EQ(oe.offset, se.offset) << name << " keeps its source offset";
            EXPECT_EQ(oe.size, se.size) << name;
            continue;
        }
        EXPECT_EQ(oe.offset, next) << name << ": items back to back";
        next = oe.offset + oe.size;
        Bytes item = out.Item(size_t(i));
        Bytes src(source.begin() + se.offset, source.begin() + se.offset + se.size);
        if (!inPics) {
            EXPECT_EQ(item, src) << name << " copied byte for byte";
            continue;
        }
        PicHeader sp = Pic_GetHeader(src.data()), op = Pic_GetHeader(item.data());
        EXPECT_EQ(op.width, LbrConv_TargetSize(sp.width)) << name;
        EXPECT_EQ(op.height, LbrConv_TargetSize(sp.height)) << name;
        EXPECT_EQ(op.anchorX, sp.anchorX) << name;
        EXPECT_EQ(op.anchorY, sp.anchorY) << name;
        PicGlHeader gh = Pic_GetGlHeader(item.data());
        EXPECT_EQ(gh.unscaledWidth, uint32_t(sp.width)) << name;
        EXPECT_EQ(gh.unscaledHeight, uint32_t(sp.height)) << name;
        EXPECT_EQ(GetU32(item.data() + 24) | GetU32(item.data() + 28), 0u) << name;
        // A converted picture has 32 bytes in front of the packed rows and the palette behind
        // them. PIC_GL_EXTRA takes off both, so the check sees exactly the sprite's data, with its
        // row offsets counted from byte 32 of the item.
        std::span<const uint8_t> packed(item.data() + 32, item.size() - PIC_GL_EXTRA);
        EXPECT_EQ(Sprite_Check(packed, op.width, op.height), SpriteError::None) << name;
    }
    EXPECT_EQ(uint32_t(out.header.dirOffset), next) << "the directory follows the last item";
    // Together with the check on the directory's offset this shows that the file holds the header,
    // the items and 16 bytes per entry, with no gap and nothing after the directory.
    EXPECT_EQ(out.file.size(), next + size_t(sh.count) * 16);
}

TEST(LbrConvRun, SizesAndTranslucency) {
    ScratchDir dir;
    auto filled = [](int w, int h, uint8_t v) { return Bytes(size_t(w) * size_t(h), v); };
    Bytes firePal = Palette768();
    // Entry 1 becomes 201, 101, 1. Falling red, green and blue there are the pattern that makes
    // the converter treat a picture as translucent, though the source's entry 0 carries no mark.
    for (int k = 1; k <= 8; k++) {
        firePal[size_t(k) * 3] = uint8_t(200 + k);
        firePal[size_t(k) * 3 + 1] = uint8_t(100 + k);
        firePal[size_t(k) * 3 + 2] = uint8_t(k);
    }
    Bytes flame(24 * 4);
    for (size_t i = 0; i < flame.size(); i++) {
        flame[i] = uint8_t(1 + i % 8);
    }
    Bytes lib = PicsLibrary({
        {"A100X20", Mk_PlainPicture(100, 20, filled(100, 20, 5), Palette768())},
        {"B120X15", Mk_PlainPicture(120, 15, filled(120, 15, 5), Palette768())},
        {"C200X250", Mk_PlainPicture(200, 250, filled(200, 250, 5), Palette768())},
        {"FIRE", Mk_PlainPicture(24, 4, flame, firePal)},
    });
    ASSERT_EQ(ConvertLibrary(dir, lib).report, "");
    Output out = ReadOutput(dir);
    // Each side is sized on its own: 100 x 20 shrinks to 64 x 16, while 120 x 15 grows on both
    // sides to 128 x 16.
    const std::array<std::pair<int32_t, int32_t>, 3> sizes = {{{64, 16}, {128, 16}, {128, 128}}};
    for (size_t i = 0; i < sizes.size(); i++) {
        PicHeader h = Pic_GetHeader(out.Item(i + 1).data());
        EXPECT_EQ(std::make_pair(h.width, h.height), sizes[i]) << "picture " << i;
    }
    Bytes fire = out.Item(4);
    const uint8_t* pal = fire.data() + fire.size() - PIC_PALETTE_SIZE;
    EXPECT_EQ(pal[0], PIC_TRANSLUCENT_MARK);
    // Bytes 1 and 2 finish entry 0, and bytes 3 to 26 are entries 1 to 8, whose colours have moved
    // away.
    for (int i = 1; i < 27; i++) {
        EXPECT_EQ(pal[i], 0) << "palette byte " << i << " cleared";
    }
    EXPECT_EQ(0, std::memcmp(pal + 96 * 3, firePal.data() + 3, 24)) << "entries 1..8 moved to 96..103";
    PicHeader fh = Pic_GetHeader(fire.data());
    Bytes px = Unpacked(std::span(fire.data() + 32, fire.size() - PIC_GL_EXTRA), fh.width, fh.height);
    // Every source pixel is 1 to 8 and none is transparent, so after the move by 95 each box
    // averages values of 96 to 103 and can't leave that range.
    for (size_t i = 0; i < px.size(); i++) {
        EXPECT_TRUE(px[i] >= 96 && px[i] <= 103) << "fire pixel " << i << " = " << int(px[i]);
    }
}

TEST(LbrConvRun, CropTestDecidesHowTheResultIsPacked) {
    ScratchDir dir;
    // Source A: its first column empty in every row, packed whole: the crop test fails and the
    // result keeps column 0. Source B: columns 0 and 7 used: cropping reproduces it.
    Bytes a(8 * 8, 0), b(8 * 8, 0);
    for (int y = 0; y < 8; y++) {
        // Columns 0 and 1 stay empty. Cropping would count from column 2 and so move the picture,
        // which the round trip below would show.
        for (int x = 2; x < 8; x++) {
            a[size_t(y * 8 + x)] = uint8_t(10 + x);
        }
        b[size_t(y * 8)] = 20;
        b[size_t(y * 8 + 7)] = 30;
    }
    ASSERT_EQ(ConvertLibrary(dir, PicsLibrary({{"A", Mk_PlainPicture(8, 8, a, Palette768())},
                                               {"B", Mk_PlainPicture(8, 8, b, Palette768())}}))
                  .report,
              "");
    Output out = ReadOutput(dir);
    // At 8 x 8 each box is a single pixel, and the average of one pixel is the pixel itself. Any
    // difference from the source must therefore come from the packing and not from the resampling.
    for (auto [index, pixels] : {std::pair<size_t, Bytes*>{1, &a}, {2, &b}}) {
        Bytes item = out.Item(index);
        Bytes got = Unpacked(std::span(item.data() + 32, item.size() - PIC_GL_EXTRA), 8, 8);
        EXPECT_EQ(got, *pixels) << "picture " << index << " unpacks to its source (8 x 8 stays 8 x 8)";
    }
    Bytes itemA = out.Item(1);
    EXPECT_EQ(Sprite_GetRow(itemA.data() + 32, 0).left, 2) << "uncropped: left counts from column 0";
}

TEST(LbrConvRun, ArchivesAndNames) {
    ScratchDir dir;
    Bytes lib = PicsLibrary({{"P", Mk_PlainPicture(2, 2, Bytes{1, 2, 3, 4}, Palette768())}});
    dir.Write("OTHER.SFS", ArchiveOf({SfsFile{"riri.lbr", lib, 0}}));
    ConvRun r = Convert({"OTHER.SFS"});
    EXPECT_EQ(r.report, "");
    EXPECT_NE(r.output.find("Read riri.lbr...\nCreate kuvngl.lbr...\n"), std::string::npos) << r.output;
    // The three entries are the two markers and the picture. The library's name in the archive
    // chooses the output's name: riri.lbr gives kuvngl.lbr and kuv.lbr gives kuvgl.lbr.
    EXPECT_EQ(ReadOutput(dir, "kuvngl.lbr").header.count, 3);

    // This run must come before kuv0.sfs is written, while the folder holds only OTHER.SFS, a name
    // the converter doesn't try by itself.
    EXPECT_EQ(Convert({}).report, "Can't find nor kuv0.sfs nor riri0.sfs");
    dir.Write("kuv0.sfs", ArchiveOf({SfsFile{"kuv.lbr", lib, 0}}));
    ConvRun byDefault = Convert({});
    EXPECT_EQ(byDefault.report, "");
    EXPECT_EQ(byDefault.exitCode, 0);
    EXPECT_EQ(Convert({"NOPE.SFS"}).report, "Can't find NOPE.SFS");
    dir.Write("EMPTY.SFS", ArchiveOf({TextFile("note.txt", "no library here")}));
    EXPECT_EQ(Convert({"EMPTY.SFS"}).report, "Wrong .SFS file specified");
}

// The options that ask for help, in the game's programs' forms and the usual ones, show the banner
// with its usage and end with status 0, the archive in the folder left unread; any other argument is
// an archive's name.
TEST(LbrConvRun, HelpShowsTheUsage) {
    const std::string banner = "LbrConv  v1.0  .LBR convertor to GL-required format\n\nUsage:\n"
                               "   LbrConv [<source .SFS file>]\n";
    const Bytes lib = PicsLibrary({{"P", Mk_PlainPicture(2, 2, Bytes{1, 2, 3, 4}, Palette768())}});
    for (const char* option : {"-h", "-help", "--help", "-HELP", "/?"}) {
        // Each option gets its own folder with an archive that could be converted, so a kuvgl.lbr
        // found afterwards can only come from this run.
        ScratchDir dir;
        dir.Write("kuv0.sfs", ArchiveOf({SfsFile{"kuv.lbr", lib, 0}}));
        ConvRun r = Convert({option});
        EXPECT_EQ(r.report, "") << option;
        EXPECT_EQ(r.exitCode, 0) << option;
        EXPECT_EQ(r.output, banner) << option;
        // symlink_status looks at the name itself, so even a link to nothing would count as
        // something made.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.Path() / "kuvgl.lbr")))
            << option << ": a library was made";
    }
    ScratchDir dir;
    for (const char* name : {"-x", "--output", "-hh"}) {
        EXPECT_EQ(Convert({name}).report, std::string("Can't find ") + name);
    }
}

// The conversion a program makes for itself (mkdata) gives the library's bytes, the very ones the
// program saves, with the program's progress, and makes no file; it takes the archive as that
// program's own file: a symbolic link at its name, to an archive or to nothing, is refused with a
// report that names it, where the program run by a user takes the archive he names through his link.
// So is a link at the library's name beside an archive without one (the archive file system's plain
// file of that name).
TEST(LbrConvRun, TheLibraryKeptInMemoryIsTheProgramsOwn) {
    namespace fs = std::filesystem;
    // DATA is longer than two copy chunks of 32768 bytes, and the picture lies inside the section.
    // The comparison thus covers both the copying and the converting path.
    const Bytes lib = Mk_LbrBuild({{"DATA", MixedBytes(70000, 5)},
                                   {"S_PICS", {}},
                                   {"P", Mk_PlainPicture(3, 2, Bytes{1, 2, 3, 4, 5, 6}, Palette768())},
                                   {"E_PICS", {}}});
    ScratchDir dir;
    dir.Write("other.sfs", ArchiveOf({SfsFile{"kuv.lbr", lib, 0}}));
    ASSERT_EQ(Convert({"other.sfs"}).report, "");
    const Bytes saved = dir.Read("kuvgl.lbr");
    // The outputs of the two program runs are removed after use. Without that, the test for a file
    // made by the conversion in memory would find an old one.
    fs::remove(dir.Path() / "kuvgl.lbr");
    fs::copy_file(dir.Path() / "other.sfs", dir.Path() / "KUV0.SFS");
    const ConvRun program = Convert({"KUV0.SFS"});
    fs::remove(dir.Path() / "kuvgl.lbr");

    Bytes library;
    const ConvRun own = Captured([&] {
        LbrConv_Convert("KUV0.SFS", library);
        return 0;
    });
    EXPECT_EQ(own.report, "");
    EXPECT_EQ(own.output, program.output);
    EXPECT_TRUE(library == saved) << "the library in memory is not the one the program saves";
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.Path() / "kuvgl.lbr"))) << "a file was made";

    for (const char* target : {"other.sfs", "missing.sfs"}) {
        fs::remove(dir.Path() / "KUV0.SFS");
        fs::create_symlink(dir.Path() / target, dir.Path() / "KUV0.SFS");
        // The vector starts with bytes in it, so finding it empty afterwards proves that a refused
        // run clears what the caller passed in, and doesn't just leave it alone.
        Bytes linked{1, 2, 3};
        const ConvRun refused = Captured([&] {
            LbrConv_Convert("KUV0.SFS", linked);
            return 0;
        });
        EXPECT_EQ(refused.report, "KUV0.SFS: a symbolic link in the archive's place, not followed") << target;
        EXPECT_EQ(refused.output.find("Read kuv.lbr"), std::string::npos) << target;
        EXPECT_TRUE(linked.empty()) << target << ": bytes read through the link";
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir.Path() / "kuvgl.lbr"))) << target;
    }
    // The loop ended with KUV0.SFS linked to missing.sfs. The user's program follows the link and
    // finds nothing, so it reports a missing archive and not a refused link.
    EXPECT_EQ(Convert({"KUV0.SFS"}).report, "Can't find KUV0.SFS");
    fs::remove(dir.Path() / "KUV0.SFS");
    fs::create_symlink(dir.Path() / "other.sfs", dir.Path() / "KUV0.SFS");
    EXPECT_EQ(Convert({"KUV0.SFS"}).report, "");
    EXPECT_TRUE(dir.Read("kuvgl.lbr") == saved);
    fs::remove(dir.Path() / "kuvgl.lbr");

    // The link is removed first so that the new archive is a plain file of that name. The
    // conversion then gets past the archive check and reaches the lookup of kuv.lbr, which this
    // archive doesn't hold.
    fs::remove(dir.Path() / "KUV0.SFS");
    dir.Write("KUV0.SFS", ArchiveOf({TextFile("note.txt", "no library here")}));
    dir.Write("other.lbr", lib);
    fs::create_symlink(dir.Path() / "other.lbr", dir.Path() / "kuv.lbr");
    Bytes beside;
    const ConvRun besideRun = Captured([&] {
        LbrConv_Convert("KUV0.SFS", beside);
        return 0;
    });
    EXPECT_EQ(besideRun.report, "kuv.lbr: a symbolic link in the library's place, not followed");
    EXPECT_TRUE(beside.empty()) << "bytes read through the link at kuv.lbr";
}

TEST(LbrConvRun, BadLibrariesEndInTheirMessages) {
    const Bytes pal = Palette768();
    // A sound 1 x 1 sprite: the pixel follows its one row entry at byte 4. Cases that use it are
    // wrong somewhere else, in the sizes or in the library around it.
    const Bytes onePixel = Concat({RowEntry(4, 1, 0), Bytes{9}});
    // Rows 0 and 1 together span columns 0..299.
    Bytes wideRows(310, 3);
    // The table takes 8 bytes. Row 0 reads bytes 8 to 17, and row 1 reads 10 + 250 = 260 up to
    // 309, the last byte. Both rows are valid for a width of 300; only the span they cover
    // together is too wide for cropping.
    std::memcpy(wideRows.data(), Concat({RowEntry(8, 10, 0), RowEntry(10, 50, 250)}).data(), 8);
    Bytes shortItem = PicsLibrary({{"P", Bytes(100, 0)}});
    // S_PICS has no data, so P's item begins right after the 12-byte file header. A valid 1 x 1
    // header is written there so that the run gets as far as the size test.
    Pic_PutHeader(shortItem.data() + 12, PicHeader{1, 1, 0, 0});
    Bytes pastEnd = PicsLibrary({{"P", RawPicture(1, 1, onePixel, pal)}});
    // The number at byte 8 is the directory's offset, and 16 more leads to the second entry, P's.
    // The field at its byte 4 is set to 100000, far beyond this small file.
    PutU32(pastEnd.data() + GetI32(pastEnd.data() + 8) + 16 + 4, 100000);
    Bytes badCount = Mk_PictureLibrary();
    // The game would accept 32768 items, but the converter's limit is 30000.
    PutI32(badCount.data() + 4, 32768);
    Bytes zeroCount = Mk_PictureLibrary();
    PutI32(zeroCount.data() + 4, 0);
    Bytes badId = Mk_PictureLibrary();
    badId[3] = 'X';
    Bytes lowDir = Mk_PictureLibrary();
    PutI32(lowDir.data() + 8, 11);
    struct Case {
        const char* what;
        Bytes library;
        const char* report;
    };
    // Each library is damaged in one place so that its message points at one check. Two sides of
    // -10 give a product of +100, so a test of the pixel count alone would miss them. 1000 x 400
    // has a complete table of 1600 bytes and stays below 511 rows, leaving the 400000 pixels as
    // the reason. The last sprite is valid but has no pixel in any row.
    const Case cases[] = {
        {"count 32768", badCount, "Library reading error"},
        {"count 0", zeroCount, "Library reading error"},
        {"signature", badId, "Library reading error"},
        {"directory offset 11", lowDir, "Library reading error"},
        {"directory past the end", Concat({HeaderBytes('K', "LBR", 2, 12)}), "Error reading file"},
        {"item past the end", pastEnd, "Error reading file"},
        {"zero width", PicsLibrary({{"P", RawPicture(0, 1, onePixel, pal)}}), "Bad header of picture"},
        {"both sides negative", PicsLibrary({{"P", RawPicture(-10, -10, onePixel, pal)}}),
         "Bad header of picture"},
        {"item below 784 bytes", shortItem, "Too big packed picture size"},
        {"511 rows", PicsLibrary({{"P", RawPicture(1, 511, Bytes(4 * 511), pal)}}), "Too tall sprite"},
        {"too many pixels", PicsLibrary({{"P", RawPicture(1000, 400, Bytes(1600), pal)}}),
         "Too big unpacked sprite"},
        {"run past the width",
         PicsLibrary({{"P", RawPicture(1, 1, Concat({RowEntry(4, 2, 0), Bytes{1, 2}}), pal)}}),
         "Err in sprite"},
        {"row table past the data", PicsLibrary({{"P", RawPicture(1, 4, onePixel, pal)}}), "Err in sprite"},
        {"span of 300 columns", PicsLibrary({{"P", RawPicture(300, 2, wideRows, pal)}}),
         "Width of cropped picture can't be more than 255"},
        {"nothing to see",
         PicsLibrary({{"P", RawPicture(3, 2, Concat({RowEntry(8, 0, 0), RowEntry(8, 0, 0)}), pal)}}),
         "Empty picture (cropsides:1)"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        ConvRun r = ConvertLibrary(dir, c.library);
        EXPECT_EQ(r.report, c.report) << c.what;
    }
}

TEST(LbrConvRun, ReportsPrintTheToolsWay) {
    std::FILE* out = std::tmpfile();
    LbrConv_SetOutput(out);
    // An Error report gets the heading line and a line end around its text, while a Plain one is
    // printed just as it stands and must bring its own line ends.
    LbrConv_Report(FatalKind::Error, "Too tall sprite");
    LbrConv_Report(FatalKind::Plain, "\n*ERROR* File: Can't create file kuvgl.lbr\n");
    LbrConv_SetOutput(nullptr);
    std::rewind(out);
    char buf[256] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, out);
    std::fclose(out);
    EXPECT_EQ(std::string(buf, n),
              "\n** ERROR: **\nToo tall sprite\n\n*ERROR* File: Can't create file kuvgl.lbr\n");

    // a folder or a pipe in the library's place is refused as every file the game makes is, with its
    // line, and left as it is
    for (const bool pipe : {false, true}) {
        ScratchDir dir;
        const std::filesystem::path lbr = dir.Path() / "kuvgl.lbr";
        if (pipe) {
            // Opening a pipe for writing waits until a reader comes, and there is none here. The
            // converter has to look at what stands at the name before it opens it, or this test
            // would hang.
            ASSERT_EQ(::mkfifo(lbr.c_str(), 0600), 0);
        } else {
            std::filesystem::create_directory(lbr);
        }
        testing::internal::CaptureStderr();
        ConvRun r = ConvertLibrary(dir, PicsLibrary({{"P", Mk_PlainPicture(1, 1, Bytes{5}, Palette768())}}));
        // The refusal shows up in two places: the line that names the file goes to stderr, and the
        // fatal report carries the converter's own message.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "kuvgl.lbr: not a plain file, not written\n")
            << pipe;
        EXPECT_EQ(r.report, "\n*ERROR* File: Can't create file kuvgl.lbr\n") << pipe;
        EXPECT_EQ(std::filesystem::is_fifo(lbr), pipe);
        EXPECT_EQ(std::filesystem::is_directory(lbr), !pipe);
    }
}

namespace {

// The resampling rules, written out again for the tests: 17.15 steps, boxes of
// ceil(W / TW) (2 when growing) cut at the edges, and the colour classes of both kinds.
int Q(int sum, int n) {
    // Halves round up when the sum isn't negative: Q(3, 2) is 2. Negative sums, which RefBox can
    // pass in, are cut towards zero after n / 2 is added. n must not be 0, so callers test the
    // class's count first.
    return (sum + n / 2) / n;
}

uint8_t RefBox(const Bytes& src, int w, int x0, int y0, int bw, int bh, bool translucent) {
    // The three classes are counted side by side in one pass, and the choice between them is made
    // at the end, because a later pixel can belong to a stronger class.
    int n[3] = {0, 0, 0}, sum[3] = {0, 0, 0}; // ordinary: grey, top, upper; translucent: low, mid, high
    for (int y = y0; y < y0 + bh; y++) {
        for (int x = x0; x < x0 + bw; x++) {
            const int v = src[size_t(y * w + x)];
            if (v == 0) {
                continue;
            }
            if (!translucent) {
                if (v == 65 || v == 66) {
                    // The first marker in row order ends the search, so where 65 and 66 share a
                    // box the one met first is the result.
                    return uint8_t(v);
                }
                const int c = v <= 64 ? 0 : v >= 248 ? 1 : 2;
                n[c]++;
                // Values 67 to 223 also fall into the third class and add a negative amount. A
                // lone 100 adds -124 and comes back as 224 - 124 = 100; 100 and 230 give 224 +
                // (-118 + 1) / 2 = 166, as the division drops the fraction.
                sum[c] += c == 0 ? v : c == 1 ? v - 248 : v - 224;
            } else {
                // All values from 1 to 79 share the low class, so those below 64 add a negative
                // amount here: a lone 4 adds -60 and comes back as 4.
                const int c = v < 80 ? 0 : v < 96 ? 1 : 2;
                n[c]++;
                sum[c] += v - (c == 0 ? 64 : c == 1 ? 80 : 96);
            }
        }
    }
    if (translucent) {
        return uint8_t(n[2]   ? 96 + Q(sum[2], n[2])
                       : n[1] ? 80 + Q(sum[1], n[1])
                       : n[0] ? 64 + Q(sum[0], n[0])
                              : 0);
    }
    // Grey averages count from 1, not 0, so n is taken off the sum before rounding and 1 is added
    // back: 10 and 11 give 1 + (19 + 1) / 2 = 11.
    return uint8_t(n[2]   ? 224 + Q(sum[2], n[2])
                   : n[1] ? 248 + Q(sum[1], n[1])
                   : n[0] ? 1 + Q(sum[0] - n[0], n[0])
                          : 0);
}

Bytes RefResample(const Bytes& src, int w, int h, int tw, int th, bool translucent) {
    // Multiplying by 32768 before dividing keeps the fraction of the step. For 37 to 32 the step
    // is 37888, so target column 31 starts at 31 * 37888 / 32768 = 35, and its box of 2 ends
    // exactly at the edge.
    const int64_t xs = int64_t(w) * 32768 / tw, ys = int64_t(h) * 32768 / th;
    const int bw = w < tw ? 2 : (w + tw - 1) / tw, bh = h < th ? 2 : (h + th - 1) / th;
    Bytes out(size_t(tw) * size_t(th));
    for (int ty = 0; ty < th; ty++) {
        const int y0 = int(ty * ys / 32768);
        for (int tx = 0; tx < tw; tx++) {
            const int x0 = int(tx * xs / 32768);
            out[size_t(ty * tw + tx)] =
                RefBox(src, w, x0, y0, std::min(bw, w - x0), std::min(bh, h - y0), translucent);
        }
    }
    return out;
}

// Pixels of every class in a fixed pseudo-random pattern.
Bytes Varied(int w, int h, uint32_t seed, const std::vector<uint8_t>& values) {
    Bytes px(size_t(w) * size_t(h));
    uint32_t s = seed;
    for (uint8_t& p : px) {
        // The arithmetic wraps at 32 bits, so a seed gives the same picture on each run. The index
        // comes from the upper half, as the low bits of such a generator repeat after a few steps.
        // A value listed twice is drawn twice as often.
        s = s * 1103515245u + 12345u;
        p = values[(s >> 16) % values.size()];
    }
    return px;
}

} // namespace

// Whole runs: each converted picture's pixels are the rules' resampling of its source, for
// ordinary pictures, pictures marked translucent in the source and pictures made translucent
// by their palette (pixels 1..8 moved to 96..103 first).
TEST(LbrConvRun, ConvertedPixelsFollowTheResamplingRules) {
    ScratchDir dir;
    // The values sit on both sides of the class borders: 64, the markers 65 and 66, then 67, and
    // 247 next to 248. The list below does the same around 79 and 80, and 95 and 96.
    std::vector<uint8_t> ordinary = {0, 0, 1, 7, 33, 64, 65, 66, 67, 100, 224, 230, 247, 248, 251, 255};
    std::vector<uint8_t> shades = {0, 1, 4, 8, 64, 70, 79, 80, 88, 95, 96, 99, 103, 110, 140};
    Bytes firePal = Palette768();
    for (int k = 1; k <= 8; k++) {
        firePal[size_t(k) * 3] = uint8_t(200 + k);
        firePal[size_t(k) * 3 + 1] = uint8_t(100 + k);
        firePal[size_t(k) * 3 + 2] = uint8_t(k);
    }
    struct Pic {
        const char* name;
        int w, h;
        Bytes pixels;
        Bytes palette;
        bool translucent;
    };
    // Every picture keeps pixels in its first and last columns so that cropping changes nothing.
    std::vector<Pic> pics = {
        {"WIDE", 100, 20, Varied(100, 20, 1, {1, 7, 33, 64, 65, 66, 67, 100, 230, 248, 255}), Palette768(),
         false},
        {"MIXED", 37, 61, Varied(37, 61, 2, ordinary), Palette768(), false},
        {"GROW", 15, 3, Varied(15, 3, 3, {1, 20, 64, 224, 240, 250}), Palette768(), false},
        {"GLASS", 70, 9, Varied(70, 9, 4, shades), Palette768(PIC_TRANSLUCENT_MARK), true},
        {"FIRE", 24, 30, Varied(24, 30, 5, shades), firePal, true},
    };
    for (Pic& p : pics) {
        for (int y = 0; y < p.h; y++) {
            // Setting the lowest bit makes an edge pixel non-zero but also changes others: 64
            // becomes the marker 65, and 8 becomes 9, which is outside the range moved to 96. The
            // pictures are built after this step, so the source and the expected result see the
            // same values.
            p.pixels[size_t(y * p.w)] |= 1;
            p.pixels[size_t(y * p.w + p.w - 1)] |= 1;
        }
    }
    std::vector<MkLbrItem> items;
    for (const Pic& p : pics) {
        items.push_back({p.name, Mk_PlainPicture(p.w, p.h, p.pixels, p.palette)});
    }
    ASSERT_EQ(ConvertLibrary(dir, PicsLibrary(items)).report, "");
    Output out = ReadOutput(dir);
    for (size_t i = 0; i < pics.size(); i++) {
        const Pic& p = pics[i];
        Bytes source = p.pixels;
        // The same pattern that marks FIRE: entry 1 holds 201, 101 and 1. GLASS has zeros there,
        // so its pixels of 1 to 8 stay where they are and are averaged in the low class.
        if (p.palette[3] > p.palette[4] && p.palette[4] > p.palette[5]) {
            for (uint8_t& v : source) {
                v = (v >= 1 && v <= 8) ? uint8_t(v + 95) : v;
            }
        }
        const int tw = LbrConv_TargetSize(p.w), th = LbrConv_TargetSize(p.h);
        const Bytes want = RefResample(source, p.w, p.h, tw, th, p.translucent);
        Bytes item = out.Item(i + 1);
        PicHeader h = Pic_GetHeader(item.data());
        ASSERT_EQ(std::make_pair(h.width, h.height), std::make_pair(tw, th)) << p.name;
        Bytes got = Unpacked(std::span(item.data() + 32, item.size() - PIC_GL_EXTRA), tw, th);
        int wrong = 0;
        // Five wrong pixels are enough to show a pattern; a fault in the resampling would
        // otherwise print thousands of lines.
        for (size_t k = 0; k < want.size() && wrong < 5; k++) {
            if (got[k] != want[k]) {
                ADD_FAILURE() << p.name << " pixel (" << k % size_t(tw) << "," << k / size_t(tw)
                              << "): " << int(got[k]) << ", the rules give " << int(want[k]);
                wrong++;
            }
        }
        // The first palette byte of the result tells the kind of picture. FIRE must gain the mark
        // though its source has 0 there, and GLASS must keep its own.
        EXPECT_EQ(item[item.size() - PIC_PALETTE_SIZE], p.translucent ? PIC_TRANSLUCENT_MARK : 0) << p.name;
    }
}

// Items outside the picture section are copied in chunks of 32768 bytes: sizes just over one
// and several chunks come out byte for byte, and the items after them sit where they belong.
TEST(LbrConvRun, LargeItemsAreCopiedWhole) {
    ScratchDir dir;
    std::vector<MkLbrItem> items;
    // One chunk exactly, one chunk and a single byte, three chunks and 1000 bytes, and a few
    // bytes: the cases where a copy loop can drop or double its last part.
    for (size_t size : {size_t(32768), size_t(32769), size_t(3 * 32768 + 1000), size_t(5)}) {
        Bytes data(size);
        for (size_t i = 0; i < size; i++) {
            // i * 7 alone repeats every 256 bytes, which would make chunks look alike. The term i
            // / 251 adds 130 by the start of the second chunk, so a chunk copied twice or out of
            // order is noticed, and the size tells the items apart.
            data[i] = uint8_t(i * 7 + i / 251 + size);
        }
        items.push_back({"D" + std::to_string(size), data});
    }
    items.push_back({"S_PICS", {}});
    items.push_back({"P", Mk_PlainPicture(2, 2, Bytes{1, 2, 3, 4}, Palette768())});
    items.push_back({"E_PICS", {}});
    ASSERT_EQ(ConvertLibrary(dir, Mk_LbrBuild(items)).report, "");
    Output out = ReadOutput(dir);
    uint32_t next = LBR_HEADER_SIZE;
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(out.dir[i].offset, next) << items[i].name;
        EXPECT_EQ(out.Item(i), items[i].data) << items[i].name << " copied whole";
        next += uint32_t(items[i].data.size());
    }
    // Entry 4 is the S_PICS marker, which takes no room, so the picture in entry 5 starts where
    // the last data item ended.
    EXPECT_EQ(out.dir[5].offset, next) << "the picture follows them";
}

namespace {

// What stands at the library's name before a run.
enum class AtName { OldLibrary, LinkToFile, LinkToMissing, HardLink };

} // namespace

// The library is saved as every file the game writes: a run that fails (a full disk, here the
// file-size limit, or a damaged picture after the first items were written) keeps the old library
// whole and leaves no temporary, and no run writes through a link at the library's name, nor makes
// the missing file a link names.
TEST(LbrConvRun, TheLibraryIsSavedWholeOrNotAtAll) {
    namespace fs = std::filesystem;
    // These bytes are no library at all. The run isn't expected to read what it replaces, and the
    // test compares them as they are.
    const Bytes old = MixedBytes(3000, 7);
    constexpr uint64_t kLimit = 16384;
    // one item far above the limit, so the run fails while writing it
    const MkLbrItem big{"DATA", MixedBytes(4 * kLimit, 11)};
    const MkLbrItem picture{"P", Mk_PlainPicture(2, 2, Bytes{1, 2, 3, 4}, Palette768())};
    const Bytes good = Mk_LbrBuild({big, {"S_PICS", {}}, picture, {"E_PICS", {}}});
    // DATA comes before the damaged picture, so much of the output has been written by the time
    // the run fails.
    const Bytes tooTall = Mk_LbrBuild(
        {big, {"S_PICS", {}}, {"P", RawPicture(1, 511, Bytes(4 * 511), Palette768())}, {"E_PICS", {}}});
    const std::string writeFailed = "\n*ERROR* File: Error writing file kuvgl.lbr\n";
    const std::string tooLarge = std::string("kuvgl.lbr: not saved: ") + std::strerror(EFBIG) + "\n";
    struct Case {
        const char* what;
        AtName at;
        bool limited;
        const Bytes& library;
        std::string report; // empty: the run ends with the new library
        std::string errors; // the lines on stderr
    };
    const Case cases[] = {
        {"the old library", AtName::OldLibrary, false, good, "", ""},
        {"a link to another file", AtName::LinkToFile, false, good, "", ""},
        {"a link to a missing name", AtName::LinkToMissing, false, good, "", ""},
        {"a hard link", AtName::HardLink, false, good, "", ""},
        {"the old library, the disk full", AtName::OldLibrary, true, good, writeFailed, tooLarge},
        {"a link to another file, the disk full", AtName::LinkToFile, true, good, writeFailed, tooLarge},
        {"a hard link, the disk full", AtName::HardLink, true, good, writeFailed, tooLarge},
        {"the old library, a damaged picture", AtName::OldLibrary, false, tooTall, "Too tall sprite", ""},
        {"a link to another file, a damaged picture", AtName::LinkToFile, false, tooTall, "Too tall sprite",
         ""},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const fs::path lbr = dir.Path() / "kuvgl.lbr";
        const fs::path other = dir.Path() / "other.lbr";
        // The archive is larger than the file-size limit, so it has to be written before the limit
        // is set.
        dir.Write("KUV0.SFS", ArchiveOf({SfsFile{"kuv.lbr", c.library, 0}}));
        switch (c.at) {
        case AtName::OldLibrary:
            dir.Write("kuvgl.lbr", old);
            break;
        case AtName::LinkToFile:
            dir.Write("other.lbr", old);
            fs::create_symlink(other, lbr);
            break;
        case AtName::LinkToMissing:
            fs::create_symlink(other, lbr);
            break;
        case AtName::HardLink:
            dir.Write("other.lbr", old);
            fs::create_hard_link(other, lbr);
            break;
        }
        testing::internal::CaptureStderr();
        ConvRun r;
        if (c.limited) {
            // The limit belongs to this block alone, so that the checks below and the next case's
            // files aren't held back by it.
            FileSizeLimit limit(kLimit);
            r = Convert({"KUV0.SFS"});
        } else {
            r = Convert({"KUV0.SFS"});
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.errors) << c.what;
        EXPECT_EQ(r.report, c.report) << c.what;
        EXPECT_TRUE(SaveTemporaries(dir.Path(), "kuvgl.lbr").empty()) << c.what;
        if (c.at == AtName::LinkToMissing) {
            EXPECT_FALSE(fs::exists(other)) << c.what << ": the missing name a link names was made";
        } else if (c.at != AtName::OldLibrary) {
            // This covers the hard link too: both names share one file, so writing into kuvgl.lbr
            // in place would change other.lbr. The new library has to take over the name as a file
            // of its own.
            EXPECT_EQ(dir.Read("other.lbr"), old) << c.what << ": the file a link names was written";
        }
        if (c.report.empty()) {
            // The name itself must now be a plain file, so a link that stood there has been
            // replaced and not followed.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lbr))) << c.what;
            EXPECT_EQ(ReadOutput(dir).dir.size(), size_t(4)) << c.what;
            EXPECT_EQ(ReadOutput(dir).Item(0), big.data) << c.what;
            continue;
        }
        // After a failure even the link must still stand. No failing case starts with a link to a
        // missing name, so the read below leads to the old bytes in each of them.
        EXPECT_EQ(fs::is_symlink(lbr), c.at == AtName::LinkToFile) << c.what;
        EXPECT_EQ(dir.Read("kuvgl.lbr"), old) << c.what << ": the old library was not kept whole";
    }
}
