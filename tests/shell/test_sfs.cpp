// The resource archive and its block decoders.
#include "common/bytes.h"
#include "shell/base/sfs.h"
#include "shell/base/sfsdecode.h"
#include "tests/shell/sfs_fixture.h"
#include "tools/mkdata/lzss.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// Checks archive access from mounting to reading, and the block decoders below it. The fixture
// starts the archive system before a test and ends it afterwards; a test writes an archive into
// the scratch folder, mounts it and then opens, seeks and reads by name. Archive calls report
// failure as -1 and leave the reason in SFS_Error, so the tests look at both. Damaged archives are
// made by patching the bytes of a good one. The finger and decoder tests need no mount and call
// their routines directly.
class Sfs : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(SFS_Begin(), 0); }
    void TearDown() override { SFS_End(); }

    // Reads a file to its end in pieces of the given size. A failed open is reported but not
    // fatal: the read then fails too and the result is empty.
    std::vector<uint8_t> ReadAll(const char* name, uint32_t chunk) {
        SFSFile f = SFS_open(name, 0x200);
        EXPECT_GE(f, 0) << name << " error " << SFS_Error();
        std::vector<uint8_t> out;
        std::vector<uint8_t> buf(chunk);
        for (;;) {
            int32_t n = SFS_read(f, buf.data(), chunk);
            EXPECT_GE(n, 0) << "error " << SFS_Error();
            // Stops at the end of the file (0) and also on an error (-1), which would otherwise
            // repeat without end.
            if (n <= 0) {
                break;
            }
            out.insert(out.end(), buf.begin(), buf.begin() + n);
        }
        SFS_close(f);
        return out;
    }

    // As a member it is made before SetUp and destroyed after TearDown, so the archives are still
    // on disk when SFS_End runs.
    ScratchDir dir;
};

// Where a stored block of an archive lies: [table[i], table[i+1]).
std::pair<uint32_t, uint32_t> BlockRange(const std::vector<uint8_t>& arc, uint32_t i) {
    uint32_t table = GetU32(&arc[SFSH_TABLEOFFSET]);
    // A block's end is the start of the next, so the table holds one entry more than there are
    // blocks.
    return {GetU32(&arc[table + 4 * i]), GetU32(&arc[table + 4 * (i + 1)])};
}

// Recomputes the header checksum after a field was changed, so that a refusal comes from the
// changed field and not from the checksum.
void Reseal(std::vector<uint8_t>& arc) {
    PutU32(&arc[SFSH_CHECKSUM], SFS_HeaderChecksum(arc.data()));
}

} // namespace

TEST(SfsFinger, ShortNamesAreTheirBytes) {
    uint32_t f[2];
    // Up to four bytes are simply shifted in, the last one lowest: 'A', 'B', 'C' give 0x00414243.
    SFSFinger_Str("ABC", f);
    EXPECT_EQ(f[0], 0x00414243u);
    EXPECT_EQ(f[1], 0x00414243u);
    SFSFinger_Str("ABCD", f);
    EXPECT_EQ(f[0], 0x41424344u);
    // The fifth byte shifts 'A' out through the tables: TA[0x41] and TB[0x41].
    SFSFinger_Str("ABCDE", f);
    EXPECT_EQ(f[0], 0x42434445u ^ 0x23788D5Eu ^ 0x669FB02Eu);
    EXPECT_EQ(f[1], 0x42434445u ^ 0x1434182Eu ^ 0x553865A2u);

    uint32_t g[2];
    SFSFinger_Data("ABCDE", 5, g);
    EXPECT_EQ(g[0], f[0]);
    uint32_t h[2];
    // A finger can be built in pieces: the state left by "AB" carried on with "CDE" must equal
    // that of "ABCDE" in one go.
    SFSFinger_Data("AB", 2, h);
    SFSFinger_DataInc("CDE", 3, h);
    EXPECT_EQ(h[0], f[0]);
    EXPECT_EQ(h[1], f[1]);
}

TEST_F(Sfs, FileSpanningEveryCodingReadsBackExactly) {
    // 9 * 32768 + 1234 = 296146 bytes, so the file covers at least ten blocks.
    const std::vector<uint8_t> big = MixedBytes(9 * 32768 + 1234, 7);
    const std::vector<uint8_t> small = MixedBytes(500, 9);
    dir.Write("MIX.SFS", ArchiveOf({TextFile("a.txt", "hello"), SfsFile{"Data\\Big.bin", big, 0},
                                    SfsFile{"small", small, 0}},
                                   SfsCoding::Cycle));
    ASSERT_EQ(SFS_Mount("mix.sfs", 0x200), 0) << SFS_Error();
    // Odd chunk sizes cross block borders in every possible phase; one decoded block cached.
    for (uint32_t chunk : {1u, 777u, 32768u, 40000u, 400000u}) {
        EXPECT_EQ(ReadAll("data\\big.bin", chunk), big) << "chunk " << chunk;
    }
    SFS_SetCacheSize(1, 262144);
    SFS_SetCacheSize(0, 65536);
    EXPECT_EQ(ReadAll("DATA\\BIG.BIN", 5000), big) << "with both caches";
    EXPECT_EQ(ReadAll("small", 100), small);
    EXPECT_EQ(ReadAll("A.TXT", 3), std::vector<uint8_t>({'h', 'e', 'l', 'l', 'o'}));
}

TEST_F(Sfs, OneBufferAlternatingBlocksDecodesAgain) {
    const std::vector<uint8_t> big = MixedBytes(4 * 32768, 3);
    dir.Write("ALT.SFS", ArchiveOf({SfsFile{"big", big, 0}}, SfsCoding::Lzss));
    ASSERT_EQ(SFS_Mount("ALT.SFS", 0), 0);
    SFSFile f = SFS_open("big", 0);
    ASSERT_GE(f, 0);
    uint8_t b[16];
    for (int round = 0; round < 6; round++) {
        // Even rounds read at 50 in block 0, odd rounds at 98304 + 100 = 98404 in block 3. The
        // single buffer thus holds the wrong block at each change, and a missed reload would
        // return the other block's bytes.
        int32_t at = (round % 2) ? 3 * 32768 + 100 : 50;
        ASSERT_EQ(SFS_lseek(f, at, 0), at);
        ASSERT_EQ(SFS_read(f, b, 16), 16);
        EXPECT_EQ(std::vector<uint8_t>(b, b + 16),
                  std::vector<uint8_t>(big.begin() + at, big.begin() + at + 16))
            << "round " << round;
    }
    SFS_close(f);
}

TEST_F(Sfs, HeaderChecks) {
    std::vector<uint8_t> good = ArchiveOf({TextFile("x", "1")});
    struct Case {
        const char* what;
        void (*spoil)(std::vector<uint8_t>&);
        int error;
    };
    // The cases that patch a field other than the checksum reseal the header. A wrong version has
    // its own error, 101; the other faults share 100.
    const Case cases[] = {
        {"checksum off by one", [](std::vector<uint8_t>& a) { PutU32(&a[8], GetU32(&a[8]) + 1); }, 100},
        {"version 201", [](std::vector<uint8_t>& a) { PutU32(&a[4], 201), Reseal(a); }, 101},
        {"magic", [](std::vector<uint8_t>& a) { a[2] = 'X', Reseal(a); }, 100},
        {"magic without its zero", [](std::vector<uint8_t>& a) { a[3] = 'S', Reseal(a); }, 100},
        {"short header", [](std::vector<uint8_t>& a) { a.resize(200); }, 100},
        {"directory past the end", [](std::vector<uint8_t>& a) { PutU32(&a[12], 100000), Reseal(a); }, 100},
        {"block table past the end",
         [](std::vector<uint8_t>& a) { PutU32(&a[20], uint32_t(a.size())), Reseal(a); }, 100},
        {"stream larger than its blocks",
         [](std::vector<uint8_t>& a) { PutU32(&a[28], 40000000), Reseal(a); }, 100},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        c.spoil(bad);
        dir.Write("BAD.SFS", bad);
        EXPECT_EQ(SFS_Mount("BAD.SFS", 0), -1) << c.what;
        EXPECT_EQ(SFS_Error(), c.error) << c.what;
    }
    EXPECT_EQ(SFS_Mount("NOSUCH.SFS", 0), -1);
    // An archive that is not there reports the system's ENOENT, which tells it from a damaged one.
    EXPECT_EQ(SFS_Error(), ENOENT);
}

TEST_F(Sfs, DamagedTablesAndEntriesAreRefusedAtMount) {
    // 70000 bytes take three blocks (65536 + 4464), so the block table has four entries and the
    // one at +12 is the end of the last block.
    std::vector<uint8_t> good = ArchiveOf({SfsFile{"f", MixedBytes(70000, 1), 0}});
    struct Case {
        const char* what;
        void (*spoil)(std::vector<uint8_t>&);
    };
    // In a directory entry +12 is the offset and +16 the size. Size 70001 is one byte more than
    // the stream holds. Offset 0xFFFFFFF0 plus 70000 wraps to 69984 in 32 bits, which looks in
    // range unless the check allows for the overflow.
    const Case cases[] = {
        {"block offsets going back",
         [](std::vector<uint8_t>& a) { PutU32(&a[GetU32(&a[20]) + 4], GetU32(&a[GetU32(&a[20])]) - 1); }},
        {"block larger than 32 KB",
         [](std::vector<uint8_t>& a) { PutU32(&a[GetU32(&a[20])], GetU32(&a[GetU32(&a[20]) + 4]) - 40000); }},
        {"last block past the file",
         [](std::vector<uint8_t>& a) { PutU32(&a[GetU32(&a[20]) + 12], 0x7FFFFFF0); }},
        {"entry past the stream", [](std::vector<uint8_t>& a) { PutU32(&a[GetU32(&a[16]) + 16], 70001); }},
        {"entry offset wrapping",
         [](std::vector<uint8_t>& a) { PutU32(&a[GetU32(&a[16]) + 12], 0xFFFFFFF0); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        c.spoil(bad);
        dir.Write("BAD.SFS", bad);
        EXPECT_EQ(SFS_Mount("BAD.SFS", 0), -1) << c.what;
        EXPECT_EQ(SFS_Error(), 100) << c.what;
    }
}

TEST_F(Sfs, DamagedBlocksFailTheRead) {
    std::vector<uint8_t> data = MixedBytes(3 * 32768, 5);
    std::fill(data.begin() + 32768, data.begin() + 2 * 32768, 0); // block 1 packs small
    for (SfsCoding coding : {SfsCoding::Deflate8, SfsCoding::Lzss}) {
        std::vector<uint8_t> arc = ArchiveOf({SfsFile{"f", data, 0}}, coding);
        auto [lo, hi] = BlockRange(arc, 1);
        // The LZSS case depends on this bound: eight literals take nine bytes, so under 4000 coded
        // bytes give less than 3600 and cannot fill the block.
        ASSERT_LT(hi - lo, 4000u);
        // Deflate: garbage after the method word. LZSS: nothing but literals, so the block
        // decodes to fewer than 32768 bytes and must not hand out what the buffer held before.
        for (uint32_t i = lo + 1 + (coding == SfsCoding::Deflate8 ? 2 : 0); i < hi; i++) {
            // The block's first byte stays as it was in both codings, and for Deflate the two-byte
            // method word after it as well.
            arc[i] = 0xFF;
        }
        dir.Write("DMG.SFS", arc);
        ASSERT_EQ(SFS_Mount("DMG.SFS", 0), 0) << SFS_Error();
        SFSFile f = SFS_open("f", 0);
        std::vector<uint8_t> buf(32768);
        EXPECT_EQ(SFS_read(f, buf.data(), 32768), 32768) << "block 0 is intact";
        // The first read ended at 32768, so this one starts in the damaged block.
        EXPECT_EQ(SFS_read(f, buf.data(), 100), -1);
        EXPECT_EQ(SFS_Error(), 21);
        // The failed read leaves the handle usable; seeking to 65536 steps over the bad block.
        ASSERT_EQ(SFS_lseek(f, 2 * 32768, 0), 2 * 32768);
        EXPECT_EQ(SFS_read(f, buf.data(), 32768), 32768) << "the rest still reads";
        EXPECT_EQ(buf, std::vector<uint8_t>(data.begin() + 2 * 32768, data.end()));
        SFS_close(f);
        // Needed before the next coding writes and mounts an archive of the same name; it succeeds
        // because f is closed.
        ASSERT_EQ(SFS_UnMount("DMG.SFS"), 0);
    }
}

TEST_F(Sfs, LaterMountHidesEarlier) {
    dir.Write("ONE.SFS", ArchiveOf({TextFile("same.txt", "one"), TextFile("only1", "1")}));
    dir.Write("TWO.SFS", ArchiveOf({TextFile("same.txt", "two")}));
    ASSERT_EQ(SFS_Mount("ONE.SFS", 0), 0);
    ASSERT_EQ(SFS_Mount("TWO.SFS", 0), 0);
    EXPECT_EQ(ReadAll("same.txt", 10), std::vector<uint8_t>({'t', 'w', 'o'}));
    EXPECT_EQ(ReadAll("only1", 10), std::vector<uint8_t>({'1'}));
    // With the later archive gone, the name it hid is found in the earlier one again.
    ASSERT_EQ(SFS_UnMount("two.sfs"), 0);
    EXPECT_EQ(ReadAll("same.txt", 10), std::vector<uint8_t>({'o', 'n', 'e'}));
}

TEST_F(Sfs, UnmountRules) {
    dir.Write("ONE.SFS", ArchiveOf({TextFile("x", "abc")}));
    ASSERT_EQ(SFS_Mount("ONE.SFS", 0), 0);
    SFSFile f = SFS_open("x", 0);
    ASSERT_GE(f, 0);
    // An open file keeps its archive mounted: the call is refused with 103 and changes nothing.
    EXPECT_EQ(SFS_UnMount("ONE.SFS"), -1);
    EXPECT_EQ(SFS_Error(), 103);
    char c;
    EXPECT_EQ(SFS_read(f, &c, 1), 1) << "still mounted";
    EXPECT_EQ(SFS_close(f), 0);
    EXPECT_EQ(SFS_close(f), -1) << "closed twice";
    EXPECT_EQ(SFS_Error(), 4);
    EXPECT_EQ(SFS_UnMount("ONE.SFS"), 0);
    EXPECT_EQ(SFS_UnMount("ONE.SFS"), -1);
    EXPECT_EQ(SFS_Error(), 102);
}

TEST_F(Sfs, OpenRules) {
    SfsFile locked = TextFile("locked", "no");
    locked.flags = 0x10;
    dir.Write("ONE.SFS", ArchiveOf({TextFile("x", "abc"), locked}));
    dir.Write("Data/Plain.TXT", "plain text");
    ASSERT_EQ(SFS_Mount("ONE.SFS", 0), 0);
    // The entry exists, but its flag 0x10 bars opening; error 22 tells this from a missing name.
    EXPECT_EQ(SFS_open("locked", 0), -1);
    EXPECT_EQ(SFS_Error(), 22);
    EXPECT_EQ(SFS_open("x", 1), -1) << "write mode on a read-only archive";
    EXPECT_EQ(SFS_Error(), 6);
    EXPECT_EQ(SFS_open("missing.txt", 0), -1);
    EXPECT_EQ(SFS_Error(), ENOENT);
    EXPECT_EQ(ReadAll("DATA\\plain.txt", 4).size(), 10u) << "plain-file fallback by any case and backslash";
    EXPECT_EQ(SFS_read(12345, &locked, 1), -1);
    EXPECT_EQ(SFS_Error(), 4);
}

TEST_F(Sfs, ReadAndSeekAtTheEnd) {
    dir.Write("ONE.SFS", ArchiveOf({SfsFile{"f", MixedBytes(1000, 2), 0}}));
    ASSERT_EQ(SFS_Mount("ONE.SFS", 0), 0);
    SFSFile f = SFS_open("f", 0);
    uint8_t buf[100];
    // The last argument works as in lseek: 0 from the start, 1 from the position, 2 from the end,
    // here 1000 - 10 = 990.
    ASSERT_EQ(SFS_lseek(f, -10, 2), 990);
    EXPECT_EQ(SFS_read(f, buf, 100), 10);
    EXPECT_EQ(SFS_read(f, buf, 100), 0);
    // The position just behind the last byte is allowed, one further is not.
    EXPECT_EQ(SFS_lseek(f, 1000, 0), 1000);
    EXPECT_EQ(SFS_lseek(f, 1001, 0), -1);
    EXPECT_EQ(SFS_Error(), 9);
    EXPECT_EQ(SFS_lseek(f, 0, 1), 1000) << "a failed seek leaves the position";
    EXPECT_EQ(SFS_lseek(f, 1, 2), -1);
    EXPECT_EQ(SFS_lseek(f, -1001, 2), -1);
    EXPECT_EQ(SFS_lseek(f, 0, 3), -1);
    // Also shows that the three refused seeks before it moved nothing: 1000 - 500 = 500.
    EXPECT_EQ(SFS_lseek(f, -500, 1), 500);
    SFS_close(f);
}

TEST(SfsDecode, LzssEdgeCases) {
    std::vector<uint8_t> out(32768);
    const uint8_t literals[] = {0xFF, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(SFSLZSS_Decode(literals, sizeof literals, out.data()), 8);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 8),
              std::vector<uint8_t>({1, 2, 3, 4, 5, 6, 7, 8}));

    out.assign(32768, 0xAA);
    // A clear flag bit means a two-byte match whose length is the low four bits of the second byte
    // plus 3, here 3. With no output yet, the zeros come from the preset history and not from the
    // 0xAA in the buffer.
    const uint8_t zeroMatch[] = {0x00, 0x00, 0x00};
    EXPECT_EQ(SFSLZSS_Decode(zeroMatch, sizeof zeroMatch, out.data()), 3);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4), std::vector<uint8_t>({0, 0, 0, 0xAA}));

    // One literal then a match of 18 on itself: a run of 19.
    const uint8_t run[] = {0x01, 'z', 0xEE, 0xFF};
    // The length is 15 + 3 = 18, and with the literal 19.
    EXPECT_EQ(SFSLZSS_Decode(run, sizeof run, out.data()), 19);
    EXPECT_EQ(out[18], 'z');

    // A stream that would produce more than a block is cut at 32768.
    std::vector<uint8_t> endless;
    for (int i = 0; i < 2000; i++) {
        // A flag byte of 0 and eight matches of 18 give 144 bytes a round, 288000 in all.
        endless.insert(endless.end(), {0x00, 0x00, 0x0F, 0x00, 0x0F, 0x00, 0x0F, 0x00, 0x0F, 0x00, 0x0F, 0x00,
                                       0x0F, 0x00, 0x0F, 0x00, 0x0F});
    }
    EXPECT_EQ(SFSLZSS_Decode(endless.data(), uint32_t(endless.size()), out.data()), 32768);
}

TEST(SfsDecode, LzssEncoderRoundTrip) {
    std::vector<uint8_t> out(32768);
    for (uint32_t seed : {1u, 2u, 3u}) {
        std::vector<uint8_t> data = MixedBytes(32768, seed);
        std::vector<uint8_t> coded = Lzss_Encode(data);
        EXPECT_LT(coded.size(), data.size());
        ASSERT_EQ(SFSLZSS_Decode(coded.data(), uint32_t(coded.size()), out.data()), 32768);
        EXPECT_EQ(out, data) << "seed " << seed;
    }
}

TEST(SfsDecode, DeflateFraming) {
    std::vector<uint8_t> out(32768);
    // The first two bytes are the method: 0 copies the rest as it is, here 12 - 2 = 10 bytes, and
    // 8 inflates it.
    const uint8_t stored[] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(SFSZip_Decode(stored, sizeof stored, out.data()), 10);
    EXPECT_EQ(out[9], 10);
    const uint8_t method9[] = {9, 0, 1, 2};
    EXPECT_EQ(SFSZip_Decode(method9, sizeof method9, out.data()), -2);
    // An empty final stored block: BFINAL=1, BTYPE=00, LEN=0, NLEN=FFFF.
    const uint8_t empty[] = {8, 0, 0x01, 0x00, 0x00, 0xFF, 0xFF};
    EXPECT_EQ(SFSZip_Decode(empty, sizeof empty, out.data()), 0);
    // NLEN must be the complement of LEN; 0xFE in its last byte breaks that.
    const uint8_t badLen[] = {8, 0, 0x01, 0x00, 0x00, 0xFF, 0xFE};
    EXPECT_EQ(SFSZip_Decode(badLen, sizeof badLen, out.data()), -2);
    // 0x07 sets BFINAL and block type 3, which Deflate reserves.
    const uint8_t type3[] = {8, 0, 0x07, 0x00};
    EXPECT_EQ(SFSZip_Decode(type3, sizeof type3, out.data()), -2);
    EXPECT_EQ(SFSZip_Decode(stored, 1, out.data()), -2);

    // A stream that inflates to more than a block, and one cut short.
    std::vector<uint8_t> zeros(40000, 0), packed(1000);
    z_stream z{};
    // The window size of -15 asks zlib for a raw stream without its header and trailer.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    z.next_in = zeros.data();
    z.avail_in = uInt(zeros.size());
    // Leaves two bytes free for the method word, filled in below.
    z.next_out = packed.data() + 2;
    z.avail_out = uInt(packed.size() - 2);
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    deflateEnd(&z);
    packed[0] = 8;
    packed[1] = 0;
    // Unlike LZSS, which is cut at 32768, a Deflate stream that runs over the block is an error.
    EXPECT_EQ(SFSZip_Decode(packed.data(), uint32_t(z.total_out + 2), out.data()), -2);
    EXPECT_EQ(SFSZip_Decode(packed.data(), uint32_t(z.total_out / 2), out.data()), -2);
}
