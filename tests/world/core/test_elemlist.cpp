// Element lists and the line stream they read through.
#include "tests/world/world_test.h"

#include "base/textread.h"
#include "world/core/elemlist.h"

#include <cstring>

using ElemList = WorldTest;

// Collects the parameters through GetParam up to the element's own count n, so one comparison
// checks both their number and their text. An index of n or more would be fatal.
static std::vector<std::string> ParamsOf(const Elem* e) {
    std::vector<std::string> v;
    for (int i = 0; i < e->n; i++) {
        v.emplace_back(GetParam(e, i));
    }
    return v;
}

TEST_F(ElemList, LinesBecomeElementsOfTheirSections) {
    List list;
    WH_FillList(list, "; comment\n"
                      "[One]\n"
                      "  Bld_A D,+++ 0, 1 NONE,NONE 100, 200,90  \n"
                      "a=b\n"
                      ",,,\n"
                      "/ comment\n"
                      "* comment\n"
                      "\tTabbed\tx\r\n"
                      "[Two]\n"
                      "[Three]\n"
                      "Last 1\n"
                      "Lost 2");
    // Three section headers and four elements: Bld_A, a, Tabbed and Last. Comment lines and the
    // line made only of commas add nothing.
    ASSERT_EQ(list.count, 7);
    EXPECT_STREQ(list.name, "mission.txt");
    Elem* one = FindSection(list, "[one]");
    // A section pointer is the header's own entry and its elements follow it directly, so one[1]
    // is the first element. Section and element names are matched without regard to case.
    ASSERT_EQ(one->liveCount, 3);
    EXPECT_EQ(one->fullCount, 3);
    EXPECT_STREQ(one[1].name, "Bld_A");
    EXPECT_EQ(ParamsOf(&one[1]),
              (std::vector<std::string>{"D", "+++", "0", "1", "NONE", "NONE", "100", "200", "90"}));
    EXPECT_STREQ(one[2].name, "a");
    EXPECT_EQ(ParamsOf(&one[2]), std::vector<std::string>{"b"});
    EXPECT_STREQ(one[3].name, "Tabbed");
    EXPECT_EQ(ParamsOf(&one[3]), std::vector<std::string>{"x"});
    EXPECT_EQ(FindSection(list, "[TWO]")->liveCount, 0);
    Elem* three = FindSection(list, "[Three]");
    ASSERT_EQ(three->liveCount, 1) << "a last line without a line feed is lost";
    EXPECT_EQ(FindElement(list, three, "LAST"), &three[1]);
    // _FindEl returns null for a missing name, where FindElement stops with a fatal error.
    EXPECT_EQ(_FindEl(list, three, "Lost"), nullptr);
    EXPECT_EQ(ParamToInt(GetParam(&three[1], 0)), 1);
}

TEST_F(ElemList, SyntaxErrorsAreFatalWithTheirMessages) {
    std::string twenty = "[S]\nx";
    for (int i = 0; i < 20; i++) {
        twenty += " p";
    }
    std::string longParams = "[S]\nx " + std::string(200, 'a') + " " + std::string(60, 'b') + " c\n";
    // 200 + 53 + 1 = 254 characters of parameters are accepted, while the 261 of longParams are
    // refused.
    std::string justFits = "[S]\nx " + std::string(200, 'a') + " " + std::string(53, 'b') + " c\n";
    std::string hugeSection = "[S]\n";
    // 65536 elements are one more than a 16-bit count can hold. The second case cuts off the last
    // "a" and its line feed, leaving 65535, which still loads.
    for (int i = 0; i < 65536; i++) {
        hugeSection += "a\n";
    }
    struct Case {
        std::string text, want;
    };
    const Case cases[] = {
        // The section counts are 16 bits wide: a larger section is refused, not cut.
        {hugeSection, "ERROR: List: Too many elements in section [S] in mission.txt"},
        {hugeSection.substr(0, hugeSection.size() - 2), "no report"},
        {"; only comments\n\n", "ERROR: List: Empty file mission.txt"},
        {"Item 1\n[S]\n", "ERROR: List: An item out of section in mission.txt"},
        {twenty + "\n", "ERROR: List: Too many params for 'x'"},
        {longParams, "ERROR: List: Too long params for 'x'"},
        {"[S]\n" + std::string(271, 'x') + "\n", "ERROR: StrF: Too long string in file"},
        {"", "ERROR: StrF: Can't read file mission.txt"},
        {justFits, "no report"},
        {"[S]\n" + std::string(270, 'x') + "\n", "no report"},
    };
    for (const Case& c : cases) {
        List list;
        // Only the first 40 characters go into a failure message, since one of the texts is over
        // 130000 bytes long.
        EXPECT_EQ(FatalOf([&] { WH_FillList(list, c.text); }), c.want) << c.text.substr(0, 40);
    }
    List list;
    // Calls Fill directly, because WH_FillList supplies a text and so cannot show a file that does
    // not exist.
    EXPECT_EQ(FatalOf([&] { Fill(list, "missing.txt", "m"); }), "ERROR: StrF: Can't find file missing.txt");
}

TEST_F(ElemList, LookUpsAndParametersReportMisses) {
    List list;
    WH_FillList(list, "[S]\nA 1\nB\n");
    Elem* s = FindSection(list, "[S]");
    EXPECT_EQ(FatalOf([&] { FindSection(list, "[T]"); }),
              "ERROR: List: Can't find section [T] in mission.txt");
    EXPECT_EQ(FatalOf([&] { FindElement(list, s, "C"); }),
              "ERROR: List: Can't find elem C in section [S] in mission.txt");
    // N in the message is the number of parameters the element has and i the index asked for, so i
    // = N is already out of range.
    EXPECT_EQ(FatalOf([&] { GetParam(&s[1], 1); }), "ERROR: Elem: Syntax 'A' (N=1,i=1)");
    EXPECT_EQ(FatalOf([&] { GetParam(&s[2], 0); }), "ERROR: Elem: Syntax 'B' (N=0,i=0)");
}

namespace {
int g_visits;
int IsOdd(Elem* e) {
    return (ParamToInt(GetParam(e, 0)) & 1) != 0;
}
int Always(Elem*) {
    return 1;
}
int Visit(Elem*) {
    // The comma counts the visit first and then returns 0.
    return ++g_visits, 0;
}
} // namespace

TEST_F(ElemList, EraseSearchAndWalk) {
    List list;
    WH_FillList(list, "[A]\nE 1\nE 2\nE 3\nE 4\nE 5\n[B]\nF 7\n[C]\nG 8\n");
    Elem* a = FindSection(list, "[A]");
    // The result counts from the first element, not from the header: 0 means a[1], which is E 1.
    // No match gives -1.
    EXPECT_EQ(SearchForElement(a, IsOdd), 0);
    // Each erased element takes the last live one's place, which is tested again.
    EXPECT_EQ(EraseElements(a, IsOdd), 2);
    // Traced: 1 is replaced by 5, 5 by 4, then 4 and 2 stay and 3 goes as the last one, leaving 4,
    // 2. The order of the survivors is not kept.
    EXPECT_EQ(ParamsOf(&a[1])[0], "4");
    EXPECT_EQ(ParamsOf(&a[2])[0], "2");
    // Erasing lowers liveCount but not fullCount, which still tells how many places the section
    // takes up in the list.
    EXPECT_EQ(a->fullCount, 5);
    EXPECT_EQ(SearchForElement(a, IsOdd), -1);
    Elem* b = FindSection(list, "[B]");
    EXPECT_EQ(EraseElements(b, Always), 0);
    g_visits = 0;
    ForEachElement(b, Visit);
    EXPECT_EQ(g_visits, 0);
    EXPECT_EQ(FindSection(list, "[b]"), b) << "an emptied section is still found";
    EXPECT_STREQ(FindSection(list, "[C]")[1].name, "G") << "and so are the sections after it";
    ForEachElement(a, Visit);
    // The walk over the emptied [B] added nothing, so these two visits are the live elements 4 and
    // 2 of [A].
    EXPECT_EQ(g_visits, 2);
}

TEST_F(ElemList, LineStreamAcrossBufferRefillsAndSeeks) {
    // Lines that straddle the 1024-byte buffer, control bytes dropped, 26 ends the text.
    std::string text;
    // These lines take 2590 bytes, so reading them needs more than two buffers. line239 starts at
    // byte 2041 and runs across the boundary at 2048.
    for (int i = 0; i < 300; i++) {
        text += "line" + std::to_string(i) + "\r\n";
    }
    text += "tab\there\n";
    text += "end";
    text += char(26);
    text += "after\n";
    dir_.Write("s.txt", text);
    StrF s;
    s.Open("s.txt");
    char line[64];
    for (int i = 0; i < 300; i++) {
        // 63 leaves one byte of the 64 for the terminating zero.
        ASSERT_EQ(s.ReadStr(line, 63), 1) << "line " << i;
        ASSERT_EQ(std::string(line), "line" + std::to_string(i)) << "line " << i;
    }
    ASSERT_EQ(s.ReadStr(line, 63), 1);
    EXPECT_STREQ(line, "tab here");
    // The word before byte 26 has no line feed and is dropped like any unfinished last line, and
    // the text after the mark is not reached.
    EXPECT_EQ(s.ReadStr(line, 63), 0) << "byte 26 ends the text";
    // Seeking back must work even after the end was reported, and ReadByte then gives the byte at
    // exactly that offset.
    s.LSeek(2000);
    uint8_t b = 0;
    ASSERT_EQ(s.ReadByte(b), 1);
    EXPECT_EQ(b, uint8_t(text[2000]));
    s.Rewind();
    ASSERT_EQ(s.ReadStr(line, 63), 1);
    EXPECT_STREQ(line, "line0");
    EXPECT_EQ(FatalOf([&] { s.LSeek(-5); }),
              "ERROR: StrF: Can't repos file (" + std::to_string(s.handle) + ", -5)");
    s.Close();
    EXPECT_EQ(s.handle, -1);
    EXPECT_EQ(FatalOf([&] { s.ReadStr(line, 63); }), "INTERNAL ERROR: StrF read: not open");
    EXPECT_EQ(FatalOf([&] { s.Rewind(); }), "INTERNAL ERROR: StrF: not open");

    dir_.Write("ab.txt", std::string("ab\r\ncd"));
    // The same StrF is opened again after Close, so nothing of the earlier file may remain in its
    // buffer.
    s.Open("ab.txt");
    ASSERT_EQ(s.ReadStr(line, 63), 1);
    EXPECT_STREQ(line, "ab");
    EXPECT_EQ(s.ReadStr(line, 63), 0) << "cd has no line feed and is lost";
}
