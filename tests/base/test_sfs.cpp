// The resource archive and its block decoders.
#include "base/sfs.h"
#include "base/sfsdecode.h"
#include "common/bytes.h"
#include "tests/base/sfs_fixture.h"
#include "tools/mkdata/lzss.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// Starts the archive library before each test and ends it afterwards. TearDown runs before the
// fixture's members are destroyed, so the library has ended by the time dir goes away.
class Sfs : public ::testing::Test {
  protected:
    // An ASSERT that fails in SetUp makes GoogleTest skip the test body, so no test runs on a
    // library that did not start; TearDown is still called.
    void SetUp() override { ASSERT_EQ(SFS_Begin(), 0); }
    void TearDown() override { SFS_End(); }

    // Reads a whole file in pieces of chunk bytes until a read returns 0. With chunk 3 the five
    // bytes of "hello" arrive as 3, 2 and then 0. The checks are EXPECT, because ASSERT can't be
    // used in a function that returns a value.
    std::vector<uint8_t> ReadAll(const char* name, uint32_t chunk) {
        SFSFile f = SFS_open(name, 0x200);
        EXPECT_GE(f, 0) << name << " error " << SFS_Error();
        std::vector<uint8_t> out;
        std::vector<uint8_t> buf(chunk);
        for (;;) {
            int32_t n = SFS_read(f, buf.data(), chunk);
            EXPECT_GE(n, 0) << "error " << SFS_Error();
            // A failed read returns a negative count and also leaves the loop; without that an
            // error would repeat forever and make the insert below run backwards.
            if (n <= 0) {
                break;
            }
            out.insert(out.end(), buf.begin(), buf.begin() + n);
        }
        SFS_close(f);
        return out;
    }

    ScratchDir dir;
};

// Where a stored block of an archive lies: [table[i], table[i+1]).
std::pair<uint32_t, uint32_t> BlockRange(const std::vector<uint8_t>& arc, uint32_t i) {
    // The header holds the table's offset, and the table holds 32-bit file offsets. A block ends
    // where the next one starts, so the last block needs one closing entry after its own.
    uint32_t table = GetU32(&arc[SFSH_TABLEOFFSET]);
    return {GetU32(&arc[table + 4 * i]), GetU32(&arc[table + 4 * (i + 1)])};
}

// Makes the checksum match again after a test changed header bytes. Without it the mount would
// stop at the checksum and never reach the check the test is about.
void Reseal(std::vector<uint8_t>& arc) {
    PutU32(&arc[SFSH_CHECKSUM], SFS_HeaderChecksum(arc.data()));
}

} // namespace

TEST(SfsFinger, ShortNamesAreTheirBytes) {
    uint32_t f[2];
    SFSFinger_Str("ABC", f);
    // Up to four bytes are packed with the first byte highest, so 'A', 'B', 'C' give 0x00414243,
    // and both words are equal.
    EXPECT_EQ(f[0], 0x00414243u);
    EXPECT_EQ(f[1], 0x00414243u);
    SFSFinger_Str("ABCD", f);
    EXPECT_EQ(f[0], 0x41424344u);
    // The fifth byte shifts 'A' out through the tables: TA[0x41] and TB[0x41].
    SFSFinger_Str("ABCDE", f);
    // The plain part is now the last four bytes, "BCDE" as 0x42434445. The constants mixed in
    // differ between the two words, so this is the first name here whose two words are not the
    // same.
    EXPECT_EQ(f[0], 0x42434445u ^ 0x23788D5Eu ^ 0x669FB02Eu);
    EXPECT_EQ(f[1], 0x42434445u ^ 0x1434182Eu ^ 0x553865A2u);

    uint32_t g[2];
    // The same five bytes given with a length must hash like the terminated string.
    SFSFinger_Data("ABCDE", 5, g);
    EXPECT_EQ(g[0], f[0]);
    uint32_t h[2];
    SFSFinger_Data("AB", 2, h);
    // Continues from the state left in h. The split after "AB" puts the byte that overflows the
    // four-byte word into the second call, so the carried state is really used.
    SFSFinger_DataInc("CDE", 3, h);
    EXPECT_EQ(h[0], f[0]);
    EXPECT_EQ(h[1], f[1]);
}

TEST_F(Sfs, FileSpanningEveryCodingReadsBackExactly) {
    // 296146 bytes: nine full blocks and a part of a tenth, enough for the cycling codings to meet
    // each other at block borders.
    const std::vector<uint8_t> big = MixedBytes(9 * 32768 + 1234, 7);
    const std::vector<uint8_t> small = MixedBytes(500, 9);
    dir.Write("MIX.SFS", ArchiveOf({TextFile("a.txt", "hello"), SfsFile{"Data\\Big.bin", big, 0},
                                    SfsFile{"small", small, 0}},
                                   SfsCoding::Cycle));
    // Written as MIX.SFS and mounted as mix.sfs, so the archive's own name is found in any case
    // too.
    ASSERT_EQ(SFS_Mount("mix.sfs", 0x200), 0) << SFS_Error();
    // Odd chunk sizes cross block borders in every possible phase; one decoded block cached.
    for (uint32_t chunk : {1u, 777u, 32768u, 40000u, 400000u}) {
        // 1 and 777 stay mostly inside a block, 32768 is a block's size, 40000 spans more than one
        // block, and 400000 asks for more than the whole file holds.
        EXPECT_EQ(ReadAll("data\\big.bin", chunk), big) << "chunk " << chunk;
    }
    // Cache 1 holds decoded blocks, and 262144 bytes are room for eight of them. The file is
    // longer than that, so blocks are also replaced while it is read.
    SFS_SetCacheSize(1, 262144);
    SFS_SetCacheSize(0, 65536);
    EXPECT_EQ(ReadAll("DATA\\BIG.BIN", 5000), big) << "with both caches";
    EXPECT_EQ(ReadAll("small", 100), small);
    EXPECT_EQ(ReadAll("A.TXT", 3), std::vector<uint8_t>({'h', 'e', 'l', 'l', 'o'}));
}

// A last block that no coding shrinks and that three framing bytes would make a whole block
// (32765 to 32767 bytes) is stored raw and padded; one byte shorter it is still framed.
TEST_F(Sfs, UnpackableLastBlocksNearAWholeBlockReadBack) {
    const SfsCoding codings[] = {SfsCoding::Best,     SfsCoding::Raw,      SfsCoding::Lzss,
                                 SfsCoding::Deflate0, SfsCoding::Deflate8, SfsCoding::Cycle};
    for (uint32_t lastSize : {32764u, 32765u, 32766u, 32767u}) {
        // With 0 the unpackable block is the archive's first and last at once; with 1 it follows a
        // full block.
        for (uint32_t fullBlocks : {0u, 1u}) {
            std::vector<uint8_t> data(fullBlocks * 32768 + lastSize);
            // Depends on both sizes, so each combination gets its own noise, while a rerun
            // produces the same bytes again.
            uint32_t s = lastSize * 7 + fullBlocks;
            for (uint8_t& b : data) {
                s = s * 1103515245u + 12345u;
                // Takes bits 23 to 30 of the generator: the low bits of such a generator repeat
                // after short periods and could be packed.
                b = uint8_t(s >> 23); // noise: nothing packs
            }
            for (size_t c = 0; c < std::size(codings); c++) {
                const std::string what = "last block " + std::to_string(lastSize) + " after " +
                                         std::to_string(fullBlocks) + " full, coding " + std::to_string(c);
                std::vector<uint8_t> arc = ArchiveOf({SfsFile{"n", data, 0}}, codings[c]);
                // The full blocks have the indices 0 to fullBlocks - 1, so fullBlocks is the index
                // of the last one.
                auto [lo, hi] = BlockRange(arc, fullBlocks);
                if (lastSize + 3 >= 32768) {
                    EXPECT_EQ(hi - lo, 32768u) << what << ": stored raw, padded";
                } else {
                    EXPECT_EQ(hi - lo, lastSize + 3) << what << ": framed, method 0";
                    EXPECT_EQ(arc[lo], 0) << what;
                }
                dir.Write("LAST.SFS", arc);
                ASSERT_EQ(SFS_Mount("LAST.SFS", 0), 0) << what << " error " << SFS_Error();
                // Comparing the whole content also proves that padding is not handed out: a block
                // of 32765 bytes is stored with three more behind it. With one full block before
                // it, the first read of 40000 bytes crosses into the last block.
                EXPECT_EQ(ReadAll("n", 40000), data) << what;
                // The next round writes the same file name again, so the archive has to be
                // unmounted first.
                ASSERT_EQ(SFS_UnMount("LAST.SFS"), 0) << what;
            }
        }
    }
}

// Reads in turn from block 0 and block 3 without setting up a cache. A reader that lost track of
// which block its buffer holds would return bytes of the other one.
TEST_F(Sfs, OneBufferAlternatingBlocksDecodesAgain) {
    const std::vector<uint8_t> big = MixedBytes(4 * 32768, 3);
    dir.Write("ALT.SFS", ArchiveOf({SfsFile{"big", big, 0}}, SfsCoding::Lzss));
    ASSERT_EQ(SFS_Mount("ALT.SFS", 0), 0);
    SFSFile f = SFS_open("big", 0);
    ASSERT_GE(f, 0);
    uint8_t b[16];
    for (int round = 0; round < 6; round++) {
        // Even rounds read at 50 in block 0, odd rounds at 98404, which is 100 bytes into block 3.
        // The archive holds just this file, so file offsets and stream offsets agree.
        int32_t at = (round % 2) ? 3 * 32768 + 100 : 50;
        ASSERT_EQ(SFS_lseek(f, at, 0), at);
        ASSERT_EQ(SFS_read(f, b, 16), 16);
        EXPECT_EQ(std::vector<uint8_t>(b, b + 16),
                  std::vector<uint8_t>(big.begin() + at, big.begin() + at + 16))
            << "round " << round;
    }
    SFS_close(f);
}

// The decoded-block cache keeps the most recently used blocks: a hit moves its block to the
// front, a miss takes the least recently used buffer. Blocks still cached read correctly after
// the archive file was spoilt on disk; the others are read from the file again and fail.
TEST_F(Sfs, BlockCacheKeepsTheMostRecentlyUsed) {
    const std::vector<uint8_t> data = MixedBytes(4 * 32768, 11);
    std::vector<uint8_t> arc = ArchiveOf({SfsFile{"f", data, 0}}, SfsCoding::Lzss);
    struct Case {
        const char* what;
        std::vector<int> reads; // blocks read before the spoiling, in order
        std::vector<int> kept;  // blocks that must still read correctly afterwards
        std::vector<int> lost;
    };
    // Traced with two buffers, most recent first: reads 0, 1, 0, 2 give [0], [1 0], [0 1], [2 0],
    // so block 1 is lost. In the last case 3, 2, 3, 2, 3 ends at [3 2], and the miss on 0 takes
    // the buffer of 2.
    const Case cases[] = {
        {"the last two", {0, 1, 2}, {1, 2}, {0}},
        {"a hit moves to the front", {0, 1, 0, 2}, {0, 2}, {1}},
        {"a hit at the front stays", {0, 1, 1, 2}, {1, 2}, {0}},
        {"three hits then a miss", {3, 2, 3, 2, 3, 0}, {3, 0}, {2}},
    };
    for (const Case& c : cases) {
        dir.Write("C.SFS", arc);
        ASSERT_EQ(SFS_Mount("C.SFS", 0), 0);
        // Room for exactly two decoded blocks, the number the cases above count on.
        SFS_SetCacheSize(1, 2 * 32768);
        SFSFile f = SFS_open("f", 0);
        std::vector<uint8_t> buf(100);
        // Reads 100 bytes from offset 5 of a block, which stays inside that block, so each call
        // uses one cache entry. A short read, an error and wrong bytes all give false.
        auto read = [&](int block) {
            SFS_lseek(f, block * 32768 + 5, 0);
            int32_t n = SFS_read(f, buf.data(), 100);
            return n == 100 && std::equal(buf.begin(), buf.end(), data.begin() + block * 32768 + 5);
        };
        for (int b : c.reads) {
            ASSERT_TRUE(read(b)) << c.what << ": block " << b;
        }
        std::vector<uint8_t> spoilt = arc;
        for (uint32_t b = 0; b < 4; b++) {
            auto [lo, hi] = BlockRange(arc, b);
            // The block's first byte is left alone so that it is still taken as LZSS. Eight
            // literals need nine stored bytes, so a stored block of at most 32768 bytes can't fill
            // a decoded one.
            std::fill(spoilt.begin() + lo + 1, spoilt.begin() + hi, 0xFF); // literals only: short
        }
        dir.Write("C.SFS", spoilt); // the mounted archive's file, rewritten in place
        // The kept blocks are read before the lost ones: a miss takes over a buffer, so reading a
        // lost block first could push out a block that is still to be checked.
        for (int b : c.kept) {
            EXPECT_TRUE(read(b)) << c.what << ": block " << b << " is cached";
        }
        for (int b : c.lost) {
            EXPECT_FALSE(read(b)) << c.what << ": block " << b << " was not kept";
        }
        SFS_close(f);
        // The cache size is set for the library and not for one archive, so it goes back to 0
        // before the next case.
        SFS_SetCacheSize(1, 0);
        ASSERT_EQ(SFS_UnMount("C.SFS"), 0);
    }
}

TEST_F(Sfs, HeaderChecks) {
    std::vector<uint8_t> good = ArchiveOf({TextFile("x", "1")});
    struct Case {
        const char* what;
        void (*spoil)(std::vector<uint8_t>&);
        int error;
    };
    // Each entry damages one header field. All but the checksum case and the cut file call Reseal,
    // so that the mount gets past the checksum. A wrong version has its own error 101; the other
    // damage gives 100. In the last entry 40000000 bytes would need 1221 blocks, while the archive
    // holds a single byte of data.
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
        // Starts from the intact archive each time, so one case's damage never mixes with the
        // next.
        std::vector<uint8_t> bad = good;
        c.spoil(bad);
        dir.Write("BAD.SFS", bad);
        EXPECT_EQ(SFS_Mount("BAD.SFS", 0), -1) << c.what;
        EXPECT_EQ(SFS_Error(), c.error) << c.what;
    }
    EXPECT_EQ(SFS_Mount("NOSUCH.SFS", 0), -1);
    // A file that can't be found is reported with the system's errno value instead of one of the
    // archive codes.
    EXPECT_EQ(SFS_Error(), ENOENT);
}

TEST_F(Sfs, DamagedTablesAndEntriesAreRefusedAtMount) {
    // 70000 bytes fill two blocks and part of a third, so the block table has four entries, at 0,
    // 4, 8 and 12 from its start.
    std::vector<uint8_t> good = ArchiveOf({SfsFile{"f", MixedBytes(70000, 1), 0}});
    struct Case {
        const char* what;
        void (*spoil)(std::vector<uint8_t>&);
    };
    // These cases change the block table (offset at header byte 20) or the first entry (offset at
    // byte 16) and not the header, so no Reseal is needed. In the last one 0xFFFFFFF0 + 70000
    // wraps to 69984, which is below the stream's 70000 bytes: a check of the plain 32-bit sum
    // would let it pass.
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
        // Makes sure that block 1 was really packed; filling a raw block with 0xFF would only
        // change its data, and the read would succeed. As LZSS, 32768 zeros take 1821 matches of
        // two bytes and 228 flag bytes, about 3870 bytes.
        ASSERT_LT(hi - lo, 4000u);
        // Deflate: garbage after the method word. LZSS: nothing but literals, so the block
        // decodes to fewer than 32768 bytes and must not hand out what the buffer held before.
        for (uint32_t i = lo + 1 + (coding == SfsCoding::Deflate8 ? 2 : 0); i < hi; i++) {
            arc[i] = 0xFF;
        }
        dir.Write("DMG.SFS", arc);
        ASSERT_EQ(SFS_Mount("DMG.SFS", 0), 0) << SFS_Error();
        SFSFile f = SFS_open("f", 0);
        std::vector<uint8_t> buf(32768);
        // This read ends exactly at the border, so the next one starts in the damaged block 1.
        EXPECT_EQ(SFS_read(f, buf.data(), 32768), 32768) << "block 0 is intact";
        EXPECT_EQ(SFS_read(f, buf.data(), 100), -1);
        EXPECT_EQ(SFS_Error(), 21);
        // The seek counts from the start of the file, so the test does not depend on where the
        // failed read left the position.
        ASSERT_EQ(SFS_lseek(f, 2 * 32768, 0), 2 * 32768);
        EXPECT_EQ(SFS_read(f, buf.data(), 32768), 32768) << "the rest still reads";
        EXPECT_EQ(buf, std::vector<uint8_t>(data.begin() + 2 * 32768, data.end()));
        // Has to come before the unmount, which is refused while a file of the archive is open.
        SFS_close(f);
        ASSERT_EQ(SFS_UnMount("DMG.SFS"), 0);
    }
}

TEST_F(Sfs, LaterMountHidesEarlier) {
    dir.Write("ONE.SFS", ArchiveOf({TextFile("same.txt", "one"), TextFile("only1", "1")}));
    dir.Write("TWO.SFS", ArchiveOf({TextFile("same.txt", "two")}));
    ASSERT_EQ(SFS_Mount("ONE.SFS", 0), 0);
    ASSERT_EQ(SFS_Mount("TWO.SFS", 0), 0);
    // Both archives hold same.txt, and the one mounted last is searched first. A name it lacks,
    // such as only1, is still found in the earlier one.
    EXPECT_EQ(ReadAll("same.txt", 10), std::vector<uint8_t>({'t', 'w', 'o'}));
    EXPECT_EQ(ReadAll("only1", 10), std::vector<uint8_t>({'1'}));
    ASSERT_EQ(SFS_UnMount("two.sfs"), 0);
    // Unmounting the later archive uncovers the earlier file again.
    EXPECT_EQ(ReadAll("same.txt", 10), std::vector<uint8_t>({'o', 'n', 'e'}));
}

TEST_F(Sfs, UnmountRules) {
    dir.Write("ONE.SFS", ArchiveOf({TextFile("x", "abc")}));
    ASSERT_EQ(SFS_Mount("ONE.SFS", 0), 0);
    SFSFile f = SFS_open("x", 0);
    ASSERT_GE(f, 0);
    // A refused unmount, error 103, must change nothing: the read below still works through the
    // open handle.
    EXPECT_EQ(SFS_UnMount("ONE.SFS"), -1);
    EXPECT_EQ(SFS_Error(), 103);
    char c;
    EXPECT_EQ(SFS_read(f, &c, 1), 1) << "still mounted";
    EXPECT_EQ(SFS_close(f), 0);
    EXPECT_EQ(SFS_close(f), -1) << "closed twice";
    // A handle that was closed gives the same error 4 as a number that was never a handle.
    EXPECT_EQ(SFS_Error(), 4);
    EXPECT_EQ(SFS_UnMount("ONE.SFS"), 0);
    EXPECT_EQ(SFS_UnMount("ONE.SFS"), -1);
    // Error 102 tells that no mounted archive has this name.
    EXPECT_EQ(SFS_Error(), 102);
}

TEST_F(Sfs, OpenRules) {
    SfsFile locked = TextFile("locked", "no");
    // With this flag the entry exists but can't be opened: error 22, not the ENOENT of a missing
    // name.
    locked.flags = 0x10;
    dir.Write("ONE.SFS", ArchiveOf({TextFile("x", "abc"), locked}));
    dir.Write("Data/Plain.TXT", "plain text");
    ASSERT_EQ(SFS_Mount("ONE.SFS", 0), 0);
    EXPECT_EQ(SFS_open("locked", 0), -1);
    EXPECT_EQ(SFS_Error(), 22);
    EXPECT_EQ(SFS_open("x", 1), -1) << "write mode on a read-only archive";
    EXPECT_EQ(SFS_Error(), 6);
    EXPECT_EQ(SFS_open("missing.txt", 0), -1);
    EXPECT_EQ(SFS_Error(), ENOENT);
    EXPECT_EQ(ReadAll("DATA\\plain.txt", 4).size(), 10u) << "plain-file fallback by any case and backslash";
    // No open returned 12345. The address of locked merely stands in for a buffer, as the call has
    // to fail before it writes there.
    EXPECT_EQ(SFS_read(12345, &locked, 1), -1);
    EXPECT_EQ(SFS_Error(), 4);
}

TEST_F(Sfs, ReadAndSeekAtTheEnd) {
    dir.Write("ONE.SFS", ArchiveOf({SfsFile{"f", MixedBytes(1000, 2), 0}}));
    ASSERT_EQ(SFS_Mount("ONE.SFS", 0), 0);
    SFSFile f = SFS_open("f", 0);
    uint8_t buf[100];
    // Origin 2 counts from the end: 1000 - 10 = 990. The read of 100 bytes is then cut to the 10
    // that remain, and the next one returns 0, which is not an error.
    ASSERT_EQ(SFS_lseek(f, -10, 2), 990);
    EXPECT_EQ(SFS_read(f, buf, 100), 10);
    EXPECT_EQ(SFS_read(f, buf, 100), 0);
    // The position right behind the last byte is allowed; one further is error 9.
    EXPECT_EQ(SFS_lseek(f, 1000, 0), 1000);
    EXPECT_EQ(SFS_lseek(f, 1001, 0), -1);
    EXPECT_EQ(SFS_Error(), 9);
    EXPECT_EQ(SFS_lseek(f, 0, 1), 1000) << "a failed seek leaves the position";
    EXPECT_EQ(SFS_lseek(f, 1, 2), -1);
    // One byte before the start: 1000 - 1001 = -1. The origin 3 below is refused because it is
    // none of 0, 1 and 2.
    EXPECT_EQ(SFS_lseek(f, -1001, 2), -1);
    EXPECT_EQ(SFS_lseek(f, 0, 3), -1);
    // Arrives at 500 only if the position is still 1000, so it also proves that the three failed
    // seeks above moved nothing.
    EXPECT_EQ(SFS_lseek(f, -500, 1), 500);
    SFS_close(f);
}

TEST(SfsDecode, LzssEdgeCases) {
    std::vector<uint8_t> out(32768);
    // Each flag byte governs eight items, lowest bit first: a 1 bit is a literal byte, a 0 bit a
    // match of two bytes. 0xFF therefore announces eight literals.
    const uint8_t literals[] = {0xFF, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(SFSLZSS_Decode(literals, sizeof literals, out.data()), 8);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 8),
              std::vector<uint8_t>({1, 2, 3, 4, 5, 6, 7, 8}));

    // Filled with a value the decoder will not write, so the zeros seen below must come from it
    // and the fourth byte shows where it stopped.
    out.assign(32768, 0xAA);
    // A match on position 0 with length code 0, which means 3 bytes. The window there is cleared,
    // so it yields three zeros. The input ends before the other seven flag bits are used, and that
    // ends the block normally.
    const uint8_t zeroMatch[] = {0x00, 0x00, 0x00};
    EXPECT_EQ(SFSLZSS_Decode(zeroMatch, sizeof zeroMatch, out.data()), 3);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4), std::vector<uint8_t>({0, 0, 0, 0xAA}));

    // One literal then a match of 18 on itself: a run of 19.
    const uint8_t run[] = {0x01, 'z', 0xEE, 0xFF};
    // The bytes EE FF mean position 0xFEE and length 15 + 3 = 18. The literal was written at
    // 0xFEE, so the match reads 'z' and then the bytes it has just written itself.
    EXPECT_EQ(SFSLZSS_Decode(run, sizeof run, out.data()), 19);
    EXPECT_EQ(out[18], 'z');

    // A stream that would produce more than a block is cut at 32768.
    std::vector<uint8_t> endless;
    for (int i = 0; i < 2000; i++) {
        // One flag byte and eight matches of 18 bytes: 144 bytes from 17. The limit is met inside
        // a match, since 32768 is 1820 times 18 plus 8, and out has no room beyond it.
        endless.insert(endless.end(), {0x00, 0x00, 0x0F, 0x00, 0x0F, 0x00, 0x0F, 0x00, 0x0F, 0x00, 0x0F, 0x00,
                                       0x0F, 0x00, 0x0F, 0x00, 0x0F});
    }
    EXPECT_EQ(SFSLZSS_Decode(endless.data(), uint32_t(endless.size()), out.data()), 32768);
}

// Each block starts with window bytes 0..4077 cleared while 4078..4095 keep what the previous
// block left there: a match into them repeats the end of the last block.
TEST(SfsDecode, LzssWindowTailCarriesOverBetweenBlocks) {
    std::vector<uint8_t> out(32768);
    // 20 literals: "ABCDEFGHIJKLMNOPQR" fill window bytes 4078..4095, "ST" wrap to 0 and 1.
    std::vector<uint8_t> first;
    const std::string letters = "ABCDEFGHIJKLMNOPQRST";
    for (size_t i = 0; i < letters.size(); i++) {
        // A flag byte goes before letters 0, 8 and 16. The last one announces eight literals
        // though four follow; the end of the input stops the decoder.
        if (i % 8 == 0) {
            first.push_back(0xFF);
        }
        first.push_back(uint8_t(letters[i]));
    }
    ASSERT_EQ(SFSLZSS_Decode(first.data(), uint32_t(first.size()), out.data()), 20);
    // Two matches: position 4078 (0xFEE) for 4 bytes, then position 0 for 3 bytes.
    const uint8_t second[] = {0x00, 0xEE, 0xF1, 0x00, 0x00};
    // Uses the window the call above left behind, so the order of the three decodes in this test
    // matters.
    ASSERT_EQ(SFSLZSS_Decode(second, sizeof second, out.data()), 7);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 4), "ABCD") << "the tail of the window is kept";
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 4, out.begin() + 7), std::vector<uint8_t>(3, 0))
        << "the head of the window is cleared: \"ST\" is gone";
    // The second block wrote its 7 bytes from 4078: "ABCD" and three zeros up to 4084, while
    // 4085..4095 still hold the first block's "HIJKLMNOPQR".
    const uint8_t third[] = {0x00, 0xF2, 0xF0, 0xF5, 0xF0};
    // F2 F0 is position 0xFF2 = 4082 for 3 bytes, the zeros; F5 F0 is 4085 for 3 bytes, "HIJ". The
    // output of this block goes to 4078..4083 and does not touch 4085 and up.
    ASSERT_EQ(SFSLZSS_Decode(third, sizeof third, out.data()), 6);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 3), std::vector<uint8_t>(3, 0));
    EXPECT_EQ(std::string(out.begin() + 3, out.begin() + 6), "HIJ");
}

TEST(SfsDecode, LzssEncoderRoundTrip) {
    std::vector<uint8_t> out(32768);
    for (uint32_t seed : {1u, 2u, 3u}) {
        std::vector<uint8_t> data = MixedBytes(32768, seed);
        std::vector<uint8_t> coded = Lzss_Encode(data);
        // Shows that the encoder used matches: literals alone would make the data longer by one
        // byte in eight.
        EXPECT_LT(coded.size(), data.size());
        ASSERT_EQ(SFSLZSS_Decode(coded.data(), uint32_t(coded.size()), out.data()), 32768);
        EXPECT_EQ(out, data) << "seed " << seed;
    }
}

TEST(SfsDecode, DeflateFraming) {
    std::vector<uint8_t> out(32768);
    // The first two bytes are the method as a little-endian word. Method 0 is a plain copy, so 12
    // bytes of input give 10.
    const uint8_t stored[] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(SFSZip_Decode(stored, sizeof stored, out.data()), 10);
    EXPECT_EQ(out[9], 10);
    const uint8_t method9[] = {9, 0, 1, 2};
    EXPECT_EQ(SFSZip_Decode(method9, sizeof method9, out.data()), -2);
    // An empty final stored block: BFINAL=1, BTYPE=00, LEN=0, NLEN=FFFF.
    const uint8_t empty[] = {8, 0, 0x01, 0x00, 0x00, 0xFF, 0xFF};
    // An empty result is valid and returns 0, apart from the -2 of a failure.
    EXPECT_EQ(SFSZip_Decode(empty, sizeof empty, out.data()), 0);
    // The second length must be the complement of the first. For LEN 0 that is 0xFFFF, but these
    // bytes give 0xFEFF.
    const uint8_t badLen[] = {8, 0, 0x01, 0x00, 0x00, 0xFF, 0xFE};
    EXPECT_EQ(SFSZip_Decode(badLen, sizeof badLen, out.data()), -2);
    // 0x07 has the final bit set and block type 3, which deflate reserves as an error.
    const uint8_t type3[] = {8, 0, 0x07, 0x00};
    EXPECT_EQ(SFSZip_Decode(type3, sizeof type3, out.data()), -2);
    // One byte is too short even for the method word.
    EXPECT_EQ(SFSZip_Decode(stored, 1, out.data()), -2);

    // A stream that inflates to more than a block, and one cut short.
    std::vector<uint8_t> zeros(40000, 0), packed(1000);
    z_stream z{};
    // Negative window bits make zlib write raw deflate data without its header and checksum, the
    // form that follows the method word.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    z.next_in = zeros.data();
    z.avail_in = uInt(zeros.size());
    // Leaves the first two bytes free for the method word, which is filled in after packing.
    z.next_out = packed.data() + 2;
    z.avail_out = uInt(packed.size() - 2);
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    deflateEnd(&z);
    packed[0] = 8;
    packed[1] = 0;
    // Unlike the LZSS decoder, which cuts at a full block, this one refuses a stream that would
    // give 40000 bytes. The total_out count stays readable after deflateEnd.
    EXPECT_EQ(SFSZip_Decode(packed.data(), uint32_t(z.total_out + 2), out.data()), -2);
    EXPECT_EQ(SFSZip_Decode(packed.data(), uint32_t(z.total_out / 2), out.data()), -2);
}
