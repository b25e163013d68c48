// The text readers: line streams, sectioned files and blocked text files.
#include "base/sfs.h"
#include "base/textread.h"
#include "tests/base/sfs_fixture.h"
#include "tests/support/sampleset.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/texts.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Text files inside a mounted archive, each coded differently so reads cross the decoders.
class TextFiles : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(SFS_Begin(), 0); }
    void TearDown() override { SFS_End(); }
    // Packs all of a test's files into one archive under a fixed name, so a test calls it once
    // with everything it needs.
    void Mount(std::vector<SfsFile> files) {
        dir.Write("TEXTS.SFS", ArchiveOf(std::move(files), SfsCoding::Cycle));
        ASSERT_EQ(SFS_Mount("TEXTS.SFS", 0), 0) << SFS_Error();
    }
    ScratchDir dir;
};

// Runs f and turns a fatal error into text. Under test such an error arrives as a FatalReport
// exception, so the test goes on after it and can compare caption and message; "no report" means
// that f returned normally.
std::string TextReportOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const FatalReport& r) {
        return std::string(Error_Caption(r.kind)) + ": " + r.text;
    }
    return "no report";
}

std::vector<std::string> AllLines(StrF& s, int maximum) {
    std::vector<std::string> lines;
    // ReadStr takes the longest line length, and the terminating zero needs one byte more.
    std::vector<char> buf(size_t(maximum) + 1);
    while (s.ReadStr(buf.data(), maximum)) {
        // Copies the line, because the next ReadStr writes into the same buffer.
        lines.emplace_back(buf.data());
    }
    return lines;
}

} // namespace

TEST_F(TextFiles, StrFLinesAndTheirBytes) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    };
    // The text with \x01 is split into two literals because a hex escape takes every hex digit
    // that follows: "\x01b" would be the single byte 0x1B.
    const Case cases[] = {
        {"last line without a line feed is lost", "ab\r\ncd", {"ab"}},
        {"tab becomes blank, control bytes dropped",
         "\ta\x01"
         "b\x7f\r\n\n",
         {" ab\x7f", ""}},
        {"Ctrl-Z ends the file", "one\n\x1atwo\n", {"one"}},
        {"CP866 bytes pass", "\x8f\xe0\xa8\n", {"\x8f\xe0\xa8"}},
    };
    std::vector<SfsFile> files;
    for (size_t i = 0; i < std::size(cases); i++) {
        files.push_back(TextFile("case" + std::to_string(i) + ".txt", cases[i].text));
    }
    Mount(files);
    for (size_t i = 0; i < std::size(cases); i++) {
        StrF s;
        s.Open(("case" + std::to_string(i) + ".txt").c_str());
        // A line ends with its line feed, and the carriage return before it is dropped like other
        // control bytes. 0x7F and the bytes above it are kept.
        EXPECT_EQ(AllLines(s, 20), cases[i].lines) << cases[i].what;
    }
}

TEST_F(TextFiles, StrFAcrossBuffersSeeksAndRewinds) {
    std::string text;
    for (int i = 0; i < 3000; i++) {
        // 28890 bytes in all, so reading the lines needs refills, and lines end up on both sides
        // of them.
        text += "line " + std::to_string(i) + "\n";
    }
    Mount({TextFile("long.txt", text)});
    StrF s;
    s.Open("long.txt");
    std::vector<std::string> lines = AllLines(s, 20);
    ASSERT_EQ(lines.size(), 3000u);
    EXPECT_EQ(lines[2999], "line 2999");
    // The line feed belongs to the search text, so the match is a complete line. It lies at 13890,
    // far behind the end the stream has reached by now.
    size_t at = text.find("line 1500\n");
    s.LSeek(int32_t(at));
    char buf[21];
    ASSERT_EQ(s.ReadStr(buf, 20), 1);
    EXPECT_STREQ(buf, "line 1500");
    // Nine characters and the line feed: the offset counts the lines handed out and not what was
    // read ahead into the buffer.
    EXPECT_EQ(s.offset, int32_t(at + 10)) << "offset after the line";
    s.Rewind();
    ASSERT_EQ(s.ReadStr(buf, 20), 1);
    EXPECT_STREQ(buf, "line 0");
}

TEST_F(TextFiles, StrFErrors) {
    Mount({TextFile("long.txt", std::string(30, 'x') + "\n"), TextFile("empty.txt", "")});
    StrF s;
    EXPECT_EQ(TextReportOf([&] { s.Open("none.txt"); }), "ERROR: StrF: Can't find file none.txt");
    // A file without any bytes is an error at Open and not a stream with no lines.
    EXPECT_EQ(TextReportOf([&] { s.Open("empty.txt"); }), "ERROR: StrF: Can't read file empty.txt");
    char buf[11];
    // Both opens above failed, so the stream still counts as closed. These two checks must come
    // before the Open that succeeds.
    EXPECT_EQ(TextReportOf([&] { s.ReadStr(buf, 10); }), "INTERNAL ERROR: StrF read: not open");
    EXPECT_EQ(TextReportOf([&] { s.LSeek(0); }), "INTERNAL ERROR: StrF: not open");
    s.Open("long.txt");
    // The line has 30 characters and the limit is 10: it is reported and not silently split.
    EXPECT_EQ(TextReportOf([&] { s.ReadStr(buf, 10); }), "ERROR: StrF: Too long string in file");
    EXPECT_EQ(buf[10], 0) << "the buffer of maximum + 1 bytes stays terminated";
    EXPECT_EQ(TextReportOf([&] { s.LSeek(-5); }),
              "ERROR: StrF: Can't repos file (" + std::to_string(s.handle) + ", -5)");
}

namespace {
// The scan callbacks get no context argument, so they leave what they saw here. It is cleared
// before each scan whose calls are compared.
std::vector<std::pair<int, std::string>> g_scanned;
int Collect(char* line, int n) {
    g_scanned.emplace_back(n, line);
    // A nonzero result asks the scan to go on.
    return 1;
}
int StopAtSecond(char* line, int n) {
    g_scanned.emplace_back(n, line);
    return n == 0;
}
} // namespace

TEST_F(TextFiles, SectFileIndexAndScan) {
    Mount({TextFile("mesh.txt", "before\n"
                                "  [Maps]  \n"
                                "; comment\n"
                                "/ comment\n"
                                "a = 1\n"
                                "\n"
                                "\tb = 2 \n"
                                "# c\n"
                                "[Empty]\n"
                                "[Objects]\n"
                                "x\n"
                                "y\n"
                                "z\n"
                                "[" +
                                    std::string(40, 'L') +
                                    "]\n"
                                    "lost without line feed")});
    SectFile f;
    // Open returns the index of the last section and not their number: there are four here, [Maps]
    // to the long one, and a file with one section gives 0.
    ASSERT_EQ(f.Open("mesh.txt"), 3);
    // The text keeps 31 characters, here the opening bracket and 30 letters, so a long name loses
    // its closing bracket.
    EXPECT_STREQ(f.index[3].text, ("[" + std::string(30, 'L')).c_str()) << "section text cut to 31";
    // Letter case does not matter. This lookup answers a miss with -1, while GetSectionIdx below
    // reports it as an error.
    EXPECT_EQ(f._GetSectionIdx("[maps]"), 0);
    EXPECT_EQ(f._GetSectionIdx("Maps"), -1) << "brackets are part of the text";
    EXPECT_EQ(f.GetSectionIdx("[OBJECTS]"), 2);
    EXPECT_EQ(TextReportOf([&] { f.GetSectionIdx("[None]"); }),
              "ERROR: Can't find '[None]' in file mesh.txt");

    g_scanned.clear();
    // Blank lines and lines starting with ';', '/' or '#' are neither passed on nor counted. The
    // others are numbered from 0 within their section and lose the blanks and tabs at both ends.
    EXPECT_EQ(f.ScanSection(0, Collect), 2);
    EXPECT_EQ(g_scanned, (std::vector<std::pair<int, std::string>>{{0, "a = 1"}, {1, "b = 2"}}));
    EXPECT_EQ(f.ScanSection(1, Collect), 0);
    EXPECT_EQ(f.ScanSection(3, Collect), 0) << "the unterminated last line is not counted";
    g_scanned.clear();
    // Two lines reached the callback but the result is 1: the line at which it returned 0 is not
    // counted.
    EXPECT_EQ(f.ScanSection(2, StopAtSecond), 1);
    EXPECT_EQ(g_scanned.size(), 2u);
    // The indices run from 0 to 3, so 4 is the first one outside.
    EXPECT_EQ(TextReportOf([&] { f.ScanSection(4, Collect); }), "INTERNAL ERROR: SectFile scan mesh.txt");
}

TEST_F(TextFiles, SectFileErrors) {
    Mount({TextFile("none.txt", "a\nb\n"), TextFile("short.txt", "[A]\nx\ny\n")});
    SectFile f;
    // A file that has lines but no section header counts as empty.
    EXPECT_EQ(TextReportOf([&] { f.Open("none.txt"); }), "ERROR: Empty file: none.txt");
    ASSERT_EQ(f.Open("short.txt"), 0);
    // The section claims two lines; a tampered count makes the scan meet the next section.
    f.index[0].lines = 5;
    // The file has one section of two lines, so with a count of 5 the scan finds the end of the
    // file when it looks for the third.
    EXPECT_EQ(TextReportOf([&] { f.ScanSection(0, Collect); }), "ERROR: Error scanning file short.txt");
    f.Close();
    EXPECT_EQ(f.stream.handle, -1);
}

TEST_F(TextFiles, BlockedTextKeysStringsAndLookups) {
    // Three blocks: one with two strings, one without a key, and one whose key has exclamation
    // marks.
    std::string text = Mk_BlockedText({{"Level1", {"first", "  second  "}}, {"", {"x"}}, {"!BtlBeg!", {"3"}}},
                                      "comment outside blocks") +
                       "\t{ not a block\r\n";
    Mount({TextFile("list.txt", text)});
    BlockedTextFile f;
    LoadBlockedTextFile(f, "list.txt", 1, 3, 1, 2);
    // The line with a tab before its brace starts no block. If it did, the file would have four
    // blocks and break the maximum of 3 given to the loader.
    ASSERT_EQ(f.nBlocks, 3);
    EXPECT_STREQ(GetIndexOfBlock(f, 0), "Level1");
    EXPECT_EQ(GetNStrInBlock(f, 0), 2);
    EXPECT_STREQ(GetStrFromBlock(f, 0, 0), "first");
    // The blanks around a string are removed on loading.
    EXPECT_STREQ(GetStrFromBlock(f, 0, 1), "second");
    EXPECT_EQ(FindBlockByIndex(f, "level1"), 0);
    EXPECT_EQ(FindBlockByIndex(f, "!btlbeg!"), 2);
    EXPECT_EQ(FindBlockByIndex_AllowMiss(f, ""), -1)
        << "an empty key is never found, even for a keyless block";
    // The whole key has to match; the beginning of "Level1" is not enough.
    EXPECT_EQ(FindBlockByIndex_AllowMiss(f, "Level"), -1);
    // The sign in brackets tells which call got the bad block index: s for GetStrFromBlock, # for
    // GetNStrInBlock, i for GetIndexOfBlock. In the last entry block 1 exists but has a single
    // string, so string 1 is one too many.
    const std::pair<std::function<void()>, std::string> errors[] = {
        {[&] { FindBlockByIndex(f, "none"); }, "ERROR: Can't find text block 'none'"},
        {[&] { GetStrFromBlock(f, 3, 0); }, "ERROR: Bad text block's index 3 (s)"},
        {[&] { GetNStrInBlock(f, -1); }, "ERROR: Bad text block's index -1 (#)"},
        {[&] { GetIndexOfBlock(f, 9); }, "ERROR: Bad text block's index 9 (i)"},
        {[&] { GetStrFromBlock(f, 1, 1); }, "ERROR: Bad # of string in text block (1)"},
    };
    for (const auto& [call, message] : errors) {
        EXPECT_EQ(TextReportOf(call), message);
    }
}

TEST_F(TextFiles, BlockedTextDamagedFiles) {
    struct Case {
        std::string text;
        std::string report;
    };
    // The load below allows 1 to 2 blocks of 1 to 2 strings. So three complete blocks, a block
    // with no string and a block with three are each refused for their number. "{ a" has no line
    // feed and so no complete line, which makes the file empty.
    const Case cases[] = {
        {"", "ERROR: Error in bad.txt"},
        {"{ a", "ERROR: Empty file bad.txt"},
        {"{ a\n{ b\n}\n", "ERROR: Bad text file bad.txt"},
        {"}\n", "ERROR: Bad text file bad.txt"},
        {"{ a\nx\n", "ERROR: Bad text file bad.txt"},
        {"{ a\nx\n}", "ERROR: Bad text file bad.txt"},        // the closing line lacks its line feed
        {"{ a\nx\n}\n{ key", "ERROR: Bad text file bad.txt"}, // a file cut off in a block's key
        {"{ a\nx\n}\n}", "ERROR: Bad text file bad.txt"},     // a stray close on the last line
        {"{ a\nx\n}\n\t{ b", "no report"}, // a tab first: no block; the last line is no line
        {"{ a\nx\n}\n{ b\nx\n}\n{ c\nx\n}\n", "ERROR: Bad # of blocks in file bad.txt"},
        {"{ a\n}\n", "ERROR: Bad # of strings in block (file bad.txt)"},
        {"{ a\n1\n2\n3\n}\n", "ERROR: Bad # of strings in block (file bad.txt)"},
        {std::string(65536, '\n'), "ERROR: Too big file bad.txt"},
    };
    for (const Case& c : cases) {
        // Ends the start made by SetUp or by the round before, so every case begins with a fresh
        // library even when the last load was broken off by its report. TearDown ends the last
        // start.
        SFS_End();
        ASSERT_EQ(SFS_Begin(), 0);
        dir.Write("bad.txt", c.text); // a plain file: the archives' fallback
        BlockedTextFile f;
        EXPECT_EQ(TextReportOf([&] { LoadBlockedTextFile(f, "bad.txt", 1, 2, 1, 2); }), c.report)
            << "text of " << c.text.size() << " bytes: " << c.text.substr(0, 20);
    }
    BlockedTextFile f;
    EXPECT_EQ(TextReportOf([&] { LoadBlockedTextFile(f, "none.txt", 1, 2, 1, 2); }),
              "ERROR: Bl: Can't find none.txt");
    // The length 11 is given because the text contains a zero byte, at which a plain string
    // literal would end.
    dir.Write("ctl.txt", std::string("{ a\n\x01\t\0b\n}\n", 11));
    LoadBlockedTextFile(f, "ctl.txt", 1, 1, 1, 1);
    EXPECT_STREQ(GetStrFromBlock(f, 0, 0), "?  b") << "control bytes become '?', tab and zero blanks";
}

TEST_F(TextFiles, BlockedTextSizeLimit) {
    std::string body = "{ k\nv\n}\n";
    // Fills up with line feeds to exactly the largest size allowed.
    std::string text = body + std::string(BLOCKED_TEXT_MAX - body.size(), '\n');
    dir.Write("max.txt", text);
    BlockedTextFile f;
    LoadBlockedTextFile(f, "max.txt", 1, 1, 1, 1);
    // The body's 8 bytes are 3 lines, and each of the other BLOCKED_TEXT_MAX - 8 bytes is an empty
    // line: together BLOCKED_TEXT_MAX - 5.
    EXPECT_EQ(f.nLines, BLOCKED_TEXT_MAX - 5);
    EXPECT_STREQ(GetStrFromBlock(f, 0, 0), "v");
    // One byte more crosses the limit.
    dir.Write("max.txt", text + "\n");
    EXPECT_EQ(TextReportOf([&] { LoadBlockedTextFile(f, "max.txt", 1, 1, 1, 1); }),
              "ERROR: Too big file max.txt");
}

TEST(SampleTexts, LoadWithTheirReadersLimits) {
    // This test does not use the fixture, so it sets up its own directory and calls SFS_Begin and
    // SFS_End itself.
    ScratchDir dir;
    SampleSet_CopyInto(dir.Path());
    ASSERT_EQ(SFS_Begin(), 0);
    for (const char* archive : {"KUV0.SFS", "KUV1.SFS", "KUV2.SFS", "KUVR.SFS"}) {
        ASSERT_EQ(SFS_Mount(archive, 0), 0) << archive;
    }
    struct Case {
        const char* name;
        int minBlocks, maxBlocks, minStrings, maxStrings;
    };
    // Each file with its limits: blocks at least and at most, then strings per block. Equal
    // limits, such as 2 and 2, demand exactly that many strings in each block.
    const Case cases[] = {
        {"CDtracks.txt", 1, 500, 1, 1}, {"Help_R.txt", 1, 150, 1, 1},    {"Credit_R.txt", 3, 150, 1, 20},
        {"MisSng_R.txt", 2, 80, 2, 2},  {"MisNet_R.txt", 2, 1000, 2, 2}, {"MisBtl_R.txt", 1, 8, 2, 2},
    };
    for (const Case& c : cases) {
        BlockedTextFile f;
        // Turns a report into a failed comparison that shows the message, and the remaining files
        // are still checked.
        EXPECT_EQ(TextReportOf([&] {
                      LoadBlockedTextFile(f, c.name, c.minBlocks, c.maxBlocks, c.minStrings, c.maxStrings);
                  }),
                  "no report")
            << c.name;
    }
    BlockedTextFile tracks;
    LoadBlockedTextFile(tracks, "CDtracks.txt", 1, 500, 1, 1);
    for (const char* key : {"!BtlBeg!", "!BtlEnd!", "!NetBeg!", "!NetEnd!", "!Brief!"}) {
        // The lookup that allows a miss returns -1, so one absent key does not hide the others.
        EXPECT_GE(FindBlockByIndex_AllowMiss(tracks, key), 0) << key;
    }
    SFS_End();
}
