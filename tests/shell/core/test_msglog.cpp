// The message log: storage limits, scrolling and expiry on a manual clock, repeats, browsing,
// colour escapes and wrapping as drawn through a recording 2D back end.
#include "shell/core/msglog.h"

#include "render/2d/fonts.h"
#include "render/2d/screen.h"
#include "tests/shell/menu_fixture.h"

#include <string>

namespace {

// Drives the message log through its public calls and compares what it stores, shows and draws
// with the expected result. A test adds messages, moves the manual clock and calls Msg_Display,
// which lets expiry take effect. Stored() reads from Msg_Head and gives the history, while Shown()
// reads from Msg_Top and gives the part on view. The log is global state, so SetUp and TearDown
// both empty it, and a test calls Msg_Done itself when it needs a second clean start.
class MsgLog : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        // The view is smaller than the 640 x 480 screen of the recording layer. The browsing test
        // depends on this height for its step and its line count.
        Scr.viewWidth = 320;
        Scr.viewHeight = 200; // 19 rows fit
        // With 1 or 2 here the log neither ages nor draws, so a value left by another test would
        // upset the expiry checks.
        ExitState = 0;
        Msg_Done();
        Msg_Reset(0);
    }
    void TearDown() override {
        Msg_Done();
        MenuTest::TearDown();
    }
    // The stored texts, oldest first.
    static std::vector<std::string> Stored() {
        std::vector<std::string> out;
        for (int i = 0; i < TotalMessages(); i++) {
            out.push_back(Msg_Text(Msg_Head() + i));
        }
        return out;
    }
    static std::vector<std::string> Shown() {
        std::vector<std::string> out;
        for (int i = 0; i < NVisibleMessages(); i++) {
            out.push_back(Msg_Text(Msg_Top() + i));
        }
        return out;
    }
    ManualClock clock{100000};
};

// Display time of a message in milliseconds: ticks to hundredths rounded as the log does.
uint32_t DisplayMs(int ticks) {
    // Adding 18, half of 36, rounds to the nearest hundredth of a second. 97 ticks give 9718 / 36
    // = 269 and so 2690 ms; 200 ticks give 20018 / 36 = 556 and so 5560 ms.
    return uint32_t((ticks * 100 + 18) / 36) * 10;
}

TEST_F(MsgLog, AtMost255MessagesAnd200CharactersEach) {
    // One message more than the limit: m0 has to go, which leaves m1 to m255.
    for (int i = 0; i < 256; i++) {
        ShowMsg("m%i", i);
    }
    EXPECT_EQ(TotalMessages(), 255);
    EXPECT_EQ(Stored().front(), "m1") << "the 256th pushed out the oldest";
    EXPECT_EQ(Stored().back(), "m255");
    Msg_Done();
    const std::string long300(300, 'x');
    ShowMsg("%s", long300.c_str());
    EXPECT_EQ(Stored(), std::vector<std::string>{std::string(200, 'x')});
    Msg_Done();
    AddMsg("", 97, 0);
    EXPECT_EQ(TotalMessages(), 0) << "an empty text is not added";
}

TEST_F(MsgLog, TheTextRingNeverOverwritesAStoredText) {
    // 201 bytes each: 81 fit into the 16384-byte ring
    for (int i = 0; i < 200; i++) {
        // The number written over the first three letters makes each text unique, as the letters
        // alone repeat after 26 messages. 100 + i stays at three digits up to 299, so the length
        // remains 200.
        std::string t(200, char('a' + i % 26));
        t.replace(0, 3, std::to_string(100 + i));
        AddMsg(t.c_str(), 97, 0);
        const std::vector<std::string> s = Stored();
        // 81 * 201 = 16281 bytes fit, while 82 * 201 = 16482 would not.
        ASSERT_LE(s.size(), 81u) << "message " << i;
        for (size_t k = 0; k < s.size(); k++) {
            // Number of the message expected in place k, counting back from the newest. After
            // message 199 with 81 stored, k = 0 gives 119, whose text starts with 219.
            const int n = i - int(s.size()) + 1 + int(k);
            std::string want(200, char('a' + n % 26));
            want.replace(0, 3, std::to_string(100 + n));
            ASSERT_EQ(s[k], want) << "after message " << i << ", stored " << k;
        }
    }
    EXPECT_EQ(TotalMessages(), 81);
}

TEST_F(MsgLog, ASixthMessageScrollsAndATransientOneLeavesForGood) {
    for (int i = 1; i <= 6; i++) {
        ShowMsg("n%i", i);
    }
    EXPECT_EQ(Shown(), (std::vector<std::string>{"n2", "n3", "n4", "n5", "n6"}));
    EXPECT_EQ(TotalMessages(), 6) << "a normal message scrolls out but stays stored";
    Msg_Done();
    for (int i = 1; i <= 6; i++) {
        // Asked for anew before each message, because the parameters hold for one message only.
        EXPECT_EQ(Msg_ParamsForNextMessage(-1, 1), 1);
        ShowMsg("t%i", i);
    }
    EXPECT_EQ(Stored(), (std::vector<std::string>{"t2", "t3", "t4", "t5", "t6"}));
    EXPECT_EQ(Shown(), Stored());
}

TEST_F(MsgLog, MessagesExpireInTurnAfterTheirDisplayTime) {
    ShowMsg("first");
    clock.Advance(500);
    Msg_ParamsForNextMessage(200, 0);
    ShowMsg("second");
    ShowMsg("third"); // the parameters went back to their defaults
    // Brings the clock to 2680 ms after "first" was shown: 500 already passed, 2180 more here.
    clock.Advance(DisplayMs(97) - 500 - 10);
    Msg_Display();
    EXPECT_EQ(NVisibleMessages(), 3) << "10 ms before the first one's time is over";
    clock.Advance(10);
    Msg_Display();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"second", "third"}));
    // "second" came to the top at 2690 ms and has 5560 ms from then on, not from the moment it was
    // added. This step stops 10 ms short of that.
    clock.Advance(DisplayMs(200) - 10);
    Msg_Display();
    EXPECT_EQ(NVisibleMessages(), 2) << "the second one's timer started when it came to the top";
    clock.Advance(10);
    Msg_Display();
    EXPECT_EQ(Shown(), std::vector<std::string>{"third"});
    clock.Advance(DisplayMs(97));
    Msg_Display();
    EXPECT_EQ(NVisibleMessages(), 0);
    EXPECT_EQ(TotalMessages(), 3) << "expired messages stay in the history";
    // a transient message is removed when it expires; the history before it stays
    Msg_ParamsForNextMessage(0, 1);
    ShowMsg("gone");
    clock.Advance(DisplayMs(97));
    Msg_Display();
    EXPECT_EQ(Stored(), (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(MsgLog, NeitherShownNorAgedWhileTheHeroLeaves) {
    ShowMsg("hello");
    // Longer than the display time, so "hello" would expire at the next Msg_Display if the log
    // were aging.
    clock.Advance(DisplayMs(97) + 100);
    ExitState = 1;
    EXPECT_EQ(Msg_Display(), 0);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(NVisibleMessages(), 1);
    ExitState = 2;
    Msg_Display();
    EXPECT_EQ(NVisibleMessages(), 1);
    ExitState = 0;
    // Resetting with 1 freezes the log. It also takes "hello" off the view, as the list checked
    // below holds "frozen" alone.
    Msg_Reset(1);
    ShowMsg("frozen");
    clock.Advance(60000);
    EXPECT_EQ(Msg_Display(), 1);
    EXPECT_EQ(Shown(), std::vector<std::string>{"frozen"}) << "nothing expires while frozen";
}

TEST_F(MsgLog, RepeatsAreAddedOnlyByTheRightRoutine) {
    ShowMsg("same");
    ShowMsg("same");
    EXPECT_EQ(TotalMessages(), 1);
    ShowMsgEvenSame("same");
    EXPECT_EQ(TotalMessages(), 2);
    ShowMsg("other");
    ShowMsgUniq("same");
    EXPECT_EQ(TotalMessages(), 3) << "one of the shown messages already says it";
    // Three messages are on view and each one's timer starts when it reaches the top, so it takes
    // three rounds to clear them, however long a single advance is.
    for (int i = 0; i < 3; i++) {
        clock.Advance(60000);
        Msg_Display();
    }
    ASSERT_EQ(NVisibleMessages(), 0);
    ShowMsg("other");
    EXPECT_EQ(TotalMessages(), 4) << "nothing shown: the newest text does not count";
    // Only "other" is on view now. The older copies of "same" are in the history, which this
    // routine does not search.
    ShowMsgUniq("same");
    EXPECT_EQ(TotalMessages(), 5);
}

TEST_F(MsgLog, BrowsingStepsThroughTheHistoryAndEndsAfter14Seconds) {
    for (int i = 0; i < 30; i++) {
        ShowMsg("h%i", i);
    }
    Msg_SwitchToNormalMode(); // everything hidden
    ASSERT_EQ(NVisibleMessages(), 0);
    Msg_SwitchToBrowseMode(1);
    EXPECT_EQ(NVisibleMessages(), 0) << "newer than the newest: nothing to show";
    Msg_SwitchToBrowseMode(-1);
    // A third of the 19 rows, rounded up: 21 / 3 = 7. The first step up from the end therefore
    // puts h23 on top.
    const int step = (19 + 2) / 3;
    EXPECT_EQ(Msg_Mode(), 1);
    EXPECT_EQ(Msg_Text(Msg_Top()), "h" + std::to_string(30 - step));
    // From h23 the steps lead to h16, h9 and h2; the fourth would pass the start and stops at h0
    // instead.
    Msg_SwitchToBrowseMode(-1);
    Msg_SwitchToBrowseMode(-1);
    Msg_SwitchToBrowseMode(-1);
    Msg_SwitchToBrowseMode(-1);
    EXPECT_EQ(Msg_Top(), Msg_Head()) << "the oldest message stops the way up";
    Msg_SwitchToBrowseMode(1);
    EXPECT_EQ(Msg_Text(Msg_Top()), "h" + std::to_string(step));
    Msg_Display();
    EXPECT_EQ(int(DrawnText("h" + std::to_string(step)).size()), 1);
    // From h7 there are 23 messages left, more than the 19 rows can take.
    EXPECT_EQ(int(Drawn().size()), 19) << "as many lines as fit";
    Msg_ParamsForNextMessage(-1, 1);
    ShowMsg("transient");
    EXPECT_EQ(TotalMessages(), 30) << "no transient message while browsing";
    // 10 ms short of the 14 seconds. The clock has stood still since the last browse step.
    clock.Advance(13990);
    Msg_Display();
    EXPECT_EQ(Msg_Mode(), 1);
    clock.Advance(10);
    Msg_Display();
    EXPECT_EQ(Msg_Mode(), 0);
    EXPECT_EQ(NVisibleMessages(), 0) << "back to normal with the history hidden";
}

TEST_F(MsgLog, ColourEscapesSwitchColoursAndACutEscapeEndsTheText) {
    // Byte 1 takes the next byte as the colour, byte 2 returns to the default 15, and colour 0xFF
    // means the default too. The literal is cut into pieces because a hex escape takes in all hex
    // digits that follow: "\x0Cbc" would be read as one number.
    ShowMsg("a\x01\x0C"
            "bc\x02"
            "d\x01\x09"
            "e\x01\xFF"
            "f");
    // The escape has no colour byte after it, so "xy" must be drawn and nothing read past the end.
    ShowMsg("xy\x01");
    Msg_Display();
    struct Run {
        const char* text;
        int colour, y;
    };
    const Run runs[] = {{"a", 15, 10}, {"bc", 12, 10}, {"d", 15, 10},
                        {"e", 9, 10},  {"f", 15, 10},  {"xy", 15, 20}};
    ASSERT_EQ(Drawn().size(), std::size(runs));
    // Text starts 3 pixels inside the window, and each run starts where the one before it ended.
    int x = 3;
    // WidthS measures in the selected font, so it has to be the font the log draws with.
    SelectFont(2);
    for (size_t i = 0; i < std::size(runs); i++) {
        const DrawCall& c = Drawn()[i];
        EXPECT_EQ(c.text, runs[i].text);
        // For a text record a is the level, b the text colour and c the shadow colour.
        EXPECT_EQ(c.b, runs[i].colour) << runs[i].text;
        EXPECT_EQ(c.c, 14) << "shadow colour";
        EXPECT_EQ(c.a, -1) << "opaque";
        EXPECT_EQ(c.y, runs[i].y) << runs[i].text;
        EXPECT_EQ(c.font, 2);
        // The second message starts a new row, so the pen goes back to the margin.
        if (runs[i].y == 20 && x > 3) {
            x = 3;
        }
        EXPECT_EQ(c.x, x) << runs[i].text;
        x += WidthS(runs[i].text);
    }
}

TEST_F(MsgLog, LongTextsWrapAndRowsPastTheWindowAreNotDrawn) {
    Msg_SetWindow(20, 30, 80, 34, 3); // three rows
    const std::string text = "The quick brown fox jumps over the lazy dog again and again";
    ShowMsg("%s", text.c_str());
    Msg_Display();
    SelectFont(2);
    std::vector<std::string> pieces;
    // Works out the expected rows independently: each takes as many characters as fit into 80
    // pixels less the two margins. Breaks fall between any two characters, not just at spaces, and
    // starting at n = 1 means every round moves on.
    for (size_t from = 0; from < text.size();) {
        size_t n = 1;
        while (from + n < text.size() && WidthS(text.c_str() + from, int(n + 1)) + 6 <= 80) {
            n++;
        }
        pieces.push_back(text.substr(from, n));
        from += n;
    }
    ASSERT_GT(pieces.size(), 3u);
    ASSERT_EQ(Drawn().size(), 3u);
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(Drawn()[i].text, pieces[i]);
        // Window x 20 plus the margin of 3. The rows below lie at y 40, 50 and 60.
        EXPECT_EQ(Drawn()[i].x, 23);
        EXPECT_EQ(Drawn()[i].y, 30 + 10 * int(i + 1));
    }
    // A row that fits the window to the pixel (3 pixels of margin each side) keeps its last
    // character; one pixel less and that character starts the next row.
    for (const int less : {0, 1}) {
        const int exact = WidthS("The quick brown", 15) + 6;
        Msg_Done();
        Msg_SetWindow(20, 30, exact - less, 34, 3);
        ShowMsg("%s", text.c_str());
        // The record keeps everything drawn since SetUp, so without this Drawn()[0] would be a row
        // of the earlier window.
        Drawn().clear();
        Msg_Display();
        // Also sets the font for the WidthS call at the start of the next round.
        SelectFont(2);
        ASSERT_FALSE(Drawn().empty());
        EXPECT_EQ(Drawn()[0].text, less == 0 ? "The quick brown" : "The quick brow")
            << "width " << exact - less;
    }
}

TEST_F(MsgLog, TheConsolePlacesTheWindowInTheConnectionScreen) {
    Cons_Reset();
    Cons_AddMsg("connecting");
    Cons_AddMsg("connecting");
    EXPECT_EQ(TotalMessages(), 1);
    clock.Advance(60000);
    Msg_Display();
    // After 60 seconds an unfrozen log would have dropped the message.
    ASSERT_EQ(Drawn().size(), 1u) << "the console is frozen";
    // Counted from the middle of the 640 pixel wide layer, not from the 320 pixel view: 320 - 147
    // + 3 = 176.
    EXPECT_EQ(Drawn()[0].x, 640 / 2 - 147 + 3);
    EXPECT_EQ(Drawn()[0].y, 90 + 10);
}

TEST_F(MsgLog, BadWindowsAndDirectionsAreInternalErrors) {
    ShowMsg("x");
    try {
        // A height of 33 has room for two rows only, one pixel less than the three-row window of
        // 34 accepted further down.
        Msg_SetWindow(0, 0, 100, 33, 5);
        FAIL() << "two rows accepted";
    } catch (const FatalReport& r) {
        EXPECT_EQ(r.kind, FatalKind::Internal);
        // The report carries the log's state, so the text also checks that mode and indices are
        // still 0 after a single message.
        EXPECT_NE(r.text.find("msg swin (mode:0 hd:0,tl:0,tp:0)"), std::string::npos) << r.text;
    }
    try {
        Msg_SwitchToBrowseMode(0);
        FAIL() << "direction 0 accepted";
    } catch (const FatalReport& r) {
        EXPECT_NE(r.text.find("msg brw"), std::string::npos) << r.text;
    }
    // Asking for more lines than fit is no error as long as three fit; a report thrown here would
    // fail the test.
    Msg_SetWindow(0, 0, 100, 34, 9);
    Msg_SetWindow(0, 0, 100, 34, 0); // 0 lines asks for 5, three fit
}

} // namespace
