// The menu framework (key codes, dispatch, the drawing kit, provider screens, the key-skipping
// delay), the main, player, game-type and quit screens, and the key-binding screen.
#include "menus/kit/menus.h"

#include "common/cp866.h"
#include "shell/core/config.h"
#include "shell/shared/controllers.h"
#include "shell/userlist/userlist.h"
#include "tests/shell/menu_fixture.h"

#include "platform/sys/clock.h"

#include <filesystem>
#include <string>

namespace {

// These tests drive the menu layer by marking scan codes as pressed, then read back a log of draw
// calls. DrawnText and BarsAt pick the matching calls from that log, which grows until
// Drawn().clear(), so a test that draws twice clears it in between when it counts or indexes
// calls. In a text call, b is 15 for a selected row and -10 for an ordinary one.
class MenuFramework : public MenuTest {};

TEST_F(MenuFramework, NavigationKeysGiveTheirCodesAndClicks) {
    struct Case {
        std::vector<int> scans;
        int code;
        int32_t sound;
    };
    // The cases with two keys fix the precedence between keys marked together. Escape beats Enter
    // in either order of pressing, so the order of the checks decides and not the order of the
    // keys. In the same way Up beats Down, Home beats Down and Enter beats End. Scan 16 is no
    // navigation key, so it gives MK_NONE and leaves the sound at -1.
    const Case cases[] = {
        {{SC_ENTER}, MK_ENTER, SND_ENTER},         {{SC_PGUP}, MK_PGUP, SND_UPDOWN},
        {{SC_PGDN}, MK_PGDN, SND_UPDOWN},          {{SC_UP}, MK_UP, SND_UPDOWN},
        {{SC_DOWN}, MK_DOWN, SND_UPDOWN},          {{SC_LEFT}, MK_LEFT, SND_LEFTRIGHT},
        {{SC_RIGHT}, MK_RIGHT, SND_LEFTRIGHT},     {{SC_HOME}, MK_HOME, SND_LEFTRIGHT},
        {{SC_END}, MK_END, SND_LEFTRIGHT},         {{SC_ESC}, MK_ESC, SND_ESC},
        {{SC_ENTER, SC_ESC}, MK_ESC, SND_ESC},     {{SC_ESC, SC_ENTER}, MK_ESC, SND_ESC},
        {{SC_DOWN, SC_UP}, MK_UP, SND_UPDOWN},     {{SC_HOME, SC_DOWN}, MK_HOME, SND_LEFTRIGHT},
        {{SC_ENTER, SC_END}, MK_ENTER, SND_ENTER}, {{16}, MK_NONE, -1},
    };
    for (const Case& c : cases) {
        for (int s : c.scans) {
            PressKeys({s});
        }
        int code = 0;
        int32_t sound = -1;
        AskGeneralMenuKeyCodes(&code, &sound);
        EXPECT_EQ(code, c.code) << "first scan " << c.scans[0];
        EXPECT_EQ(sound, c.sound) << "first scan " << c.scans[0];
        // The keys that lost the precedence must be consumed as well. If Enter stayed marked after
        // Escape won, the next query would act on it.
        for (int s : c.scans) {
            if (s != 16) {
                EXPECT_FALSE(KeyWasPressed(s)) << "scan " << s << " consumed";
            }
        }
        // Scan 16 is left out of the check above, so its mark may still be set here and must not
        // leak into the next case.
        ControlClearAllWas();
    }
}

// The 99s match no code or sound the tests expect, so a handler that was never called cannot pass
// for one that got code 0 or sound -1.
struct Seen {
    MenuScreen* row = nullptr;
    int code = 99;
    int32_t sound = 99;
    int calls = 0;
};
Seen g_seen;
// Stores the sound as it stands on entry, which is the default the dispatcher chose. The call
// count is carried over from the old record, because the whole record is replaced. MR_BATTLE
// differs from the usual MR_STAY, so the test can see that the result is passed back.
int RecordingHandler(MenuScreen* row, int code, int32_t* sound) {
    g_seen = Seen{row, code, *sound, g_seen.calls + 1};
    return MR_BATTLE;
}
// A show function gets no code and no sound, so both are recorded as 0; only the row and the count
// matter after it.
void RecordingShow(MenuScreen* row) {
    g_seen = Seen{row, 0, 0, g_seen.calls + 1};
}

TEST_F(MenuFramework, TheCurrentScreenGetsTheCodeAndItsResultGoesBack) {
    // The screen table is global, so the two entries are copied here and put back at the end. The
    // checks in between are all EXPECT, which does not leave the test early, so the restoring
    // lines are reached even after a failure.
    const MenuScreen savedBattles = MenuScreens[MENU_BATTLES], savedBrief = MenuScreens[MENU_MISBRIEF];
    MenuScreens[MENU_BATTLES].handle = RecordingHandler;
    MenuScreens[MENU_BATTLES].show = RecordingShow;
    MenuScreens[MENU_MISBRIEF].handle = RecordingHandler;
    CurMenu = MENU_BATTLES;
    g_seen = {};
    EXPECT_EQ(MenuFrame({16}), MR_BATTLE);
    EXPECT_EQ(g_seen.row, &MenuScreens[MENU_BATTLES]);
    EXPECT_EQ(g_seen.code, 'q') << "a character key gives its character";
    EXPECT_EQ(g_seen.sound, -1) << "and no sound unless the handler chooses one";
    MenuFrame({SC_DOWN, 16});
    EXPECT_EQ(g_seen.code, MK_DOWN);
    EXPECT_EQ(g_seen.sound, SND_UPDOWN);
    // The briefing gets bit 1 for any key still marked once the navigation keys have been
    // consumed. Escape alone therefore gives plain MK_ESC, while Enter together with scan 16 gives
    // MK_ENTER | 1, since 16 is still marked after Enter is taken.
    CurMenu = MENU_MISBRIEF;
    MenuFrame({16});
    EXPECT_EQ(g_seen.code, 1) << "any key answers the briefing";
    MenuFrame({SC_ESC});
    EXPECT_EQ(g_seen.code, MK_ESC) << "the navigation keys are taken first";
    MenuFrame({SC_ENTER, 16});
    EXPECT_EQ(g_seen.code, MK_ENTER | 1);
    uint8_t frame[4] = {};
    CurMenu = MENU_BATTLES;
    MenuShower(frame);
    EXPECT_EQ(g_seen.row, &MenuScreens[MENU_BATTLES]);
    EXPECT_EQ(MenuFrameBuf, frame);
    ActivizeControlsMenu();
    // With the binding screen open, neither the handler nor the show function of the current
    // screen may run, so the count must stay the same over one frame of keys and one drawing.
    const int calls = g_seen.calls;
    EXPECT_EQ(MenuFrame({SC_DOWN}), MR_STAY) << "the binding screen takes the keys";
    MenuShower(frame);
    EXPECT_EQ(g_seen.calls, calls);
    ControlsMenuDesactivise();
    MenuScreens[MENU_BATTLES] = savedBattles;
    MenuScreens[MENU_MISBRIEF] = savedBrief;
}

// A provider: rows 1 and 3 disabled, rows 2 and 3 after a gap.
int g_changeRow = -1, g_changeDir = 0;
// Turns every row of the provider off for one drawing. It is set back right afterwards because the
// provider is shared with the next test.
bool g_allDisabled = false;
const MenuItemOps kFakeOps = {
    .GetTitle = [] { return "Fake"; },
    .GetNumItems = [] { return 4; },
    .GetItemInfo =
        [](int i) {
            // Bit 0 disables a row and bit 1 puts a gap before it: row 1 has 1 (disabled), row 2
            // has 2 (gap) and row 3 has 3 (both).
            return g_allDisabled ? 1 : std::array<int, 4>{0, 1, 2, 3}[size_t(i)];
        },
    .GetItemName =
        [](int i) {
            return std::array<const char*, 4>{"Alpha", "B", "Gamma", "D"}[size_t(i)];
        },
    .GetItemValue =
        [](int i) {
            // Row 2 has an empty value and row 3 a null one, so drawing the provider has to cope
            // with both.
            return std::array<const char*, 4>{"v0", "v1", "", nullptr}[size_t(i)];
        },
    .ChangeItemValue =
        [](int i, int dir) {
            // Records the row and the direction, so a test can tell which key led to which change.
            g_changeRow = i;
            g_changeDir = dir;
            return 1;
        },
    .Summary = [] { return -1; },
};
const MenuItemProvider kFake = {&kFakeOps};

TEST_F(MenuFramework, ProviderScreensLayTheirRowsOut) {
    MenuScreen row{};
    row.current = 1; // disabled: the cursor moves on before drawing
    // The pulse advances once every two ticks, so tick 6 gives 3.
    SetTicks(6);     // pulse 3
    MenuShow_Base(&row, &kFake);
    EXPECT_EQ(row.current, 2);
    // WidthS measures in the selected font, so font 1 must be chosen before the expected widths
    // are taken.
    SelectFont(1);
    const int widest = WidthS("Gamma");
    ASSERT_EQ(BarsAt(15, 14, 640 - 30, 22).size(), 1u);
    EXPECT_EQ(BarsAt(15, 14, 610, 22)[0].a, 12);
    ASSERT_EQ(DrawnText("Fake").size(), 1u);
    EXPECT_EQ(DrawnText("Fake")[0].x, 24);
    // Rows are 13 pixels apart and a gap adds 5: 65, 65 + 13 = 78, 78 + 18 = 96, 96 + 18 = 114.
    // Row 3 is disabled yet still takes up its place.
    const int ys[] = {65, 78, 96, 114};
    // The bar is as wide as the widest name plus 7 pixels on each side, whichever row is current;
    // that is why it starts at 24 and the names at 31.
    const std::vector<DrawCall> cursor = BarsAt(24, ys[2] - 15, widest + 14, 13);
    ASSERT_EQ(cursor.size(), 1u);
    EXPECT_EQ(cursor[0].a, 3);
    EXPECT_EQ(cursor[0].b, 3) << "the pulse";
    const char* names[] = {"Alpha", "B", "Gamma", "D"};
    for (int i = 0; i < 4; i++) {
        const std::vector<DrawCall> n = DrawnText(names[i]);
        ASSERT_EQ(n.size(), 1u) << names[i];
        EXPECT_EQ(n[0].x, 31);
        EXPECT_EQ(n[0].y, ys[i]) << names[i];
        EXPECT_EQ(n[0].b, i == 2 ? 15 : -10) << names[i] << " selected only when current";
        EXPECT_EQ(n[0].font, 1);
    }
    ASSERT_EQ(DrawnText("v0").size(), 1u);
    EXPECT_EQ(DrawnText("v0")[0].op, "text");
    EXPECT_EQ(DrawnText("v0")[0].x, widest + 45);
    ASSERT_EQ(DrawnText("v1").size(), 1u);
    EXPECT_EQ(DrawnText("v1")[0].op, "grid") << "a disabled value is drawn grey";
    EXPECT_EQ(DrawnText("v1")[0].y, 78);
    g_allDisabled = true;
    MenuShow_Base(&row, &kFake); // every row disabled: the alignment still ends
    g_allDisabled = false;
}

TEST_F(MenuFramework, ProviderScreensStepOverDisabledRowsAndChangeValues) {
    MenuScreen row{};
    int32_t sound = 0;
    struct Case {
        int from, code, to;
    };
    // The cursor passes over the disabled rows 1 and 3 and wraps at both ends. Down from 2 skips 3
    // and lands on 0; Up from 0 wraps to 3, skips it and lands on 2.
    const Case moves[] = {{0, MK_DOWN, 2}, {2, MK_DOWN, 0}, {0, MK_UP, 2}, {2, MK_UP, 0}};
    for (const Case& c : moves) {
        row.current = c.from;
        EXPECT_EQ(MenuHandle_Base(&row, &kFake, c.code, &sound), MR_STAY);
        EXPECT_EQ(row.current, c.to) << "from " << c.from << " code " << c.code;
    }
    row.current = 2;
    sound = SND_ENTER;
    MenuHandle_Base(&row, &kFake, MK_ENTER, &sound);
    EXPECT_EQ(sound, SND_LEFTRIGHT) << "Enter acts as Right with its click";
    EXPECT_EQ(g_changeRow, 2);
    EXPECT_EQ(g_changeDir, 1);
    MenuHandle_Base(&row, &kFake, MK_LEFT, &sound);
    EXPECT_EQ(g_changeDir, -1);
    MenuHandle_Base(&row, &kFake, MK_RIGHT, &sound);
    EXPECT_EQ(g_changeDir, 1);
    // A code the screen does not use has to reset the sound to -1; otherwise the click left by the
    // Right key just before would be played again.
    MenuHandle_Base(&row, &kFake, 'x', &sound);
    EXPECT_EQ(sound, -1);
    // The flags of AlignCurItem run the other way from GetItemInfo: here nonzero means the row can
    // be chosen. With no such row and a start out of range, the search must still end, with the
    // cursor somewhere from 0 to 2.
    const uint8_t none[3] = {0, 0, 0};
    row.current = 5;
    AlignCurItem(&row, 1, none, 3);
    EXPECT_GE(row.current, 0);
    EXPECT_LT(row.current, 3);
    const uint8_t some[3] = {1, 0, 1};
    row.current = -1;
    AlignCurItem(&row, -1, some, 3);
    EXPECT_EQ(row.current, 2) << "below 0 wraps to the last";
    // Row 1 is off, so the search goes on in the given direction, -1, and reaches 0.
    row.current = 1;
    AlignCurItem(&row, -1, some, 3);
    EXPECT_EQ(row.current, 0);
}

TEST_F(MenuFramework, ListsOfItemsAndTheirCursorBars) {
    const char* items[] = {"One", "Second item", "Three"};
    FillMnuShw(items, 3, 1);
    // All three entries share the width of the longest item plus 14, so the cursor bar does not
    // change size as it moves.
    const int width = WidthS("Second item") + 14;
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(MnuShw[size_t(i)].x, 31);
        EXPECT_EQ(MnuShw[size_t(i)].y, 65 + 19 * i);
        EXPECT_EQ(MnuShw[size_t(i)].width, width);
    }
    // Kind 2 makes the entry draw through the grid operation, as the disabled values of provider
    // screens do.
    MnuShw[2].kind = 2;
    SetTicks(40); // a = 20: pulse 11
    ShowMnuShw(1);
    const std::vector<DrawCall> bar = BarsAt(24, 84 - 16, width, 14);
    ASSERT_EQ(bar.size(), 1u) << "the font 1 bar";
    EXPECT_EQ(bar[0].b, 11);
    EXPECT_EQ(DrawnText("Three")[0].op, "grid");
    EXPECT_EQ(DrawnText("Second item")[0].b, 15);
    Drawn().clear();
    const char* two[] = {"A", "B"};
    SelectFont(0);
    MenuStdShower(0, two, 2, 1);
    // A width of 0 lets the bar fit its text, but never below 70 pixels; the 200 passed further
    // down is used as it stands. Font 0 has a taller bar than font 1: 18 pixels, starting 20 above
    // the text's y, against 14 and 16.
    EXPECT_EQ(BarsAt(24, 45 + 19, std::max(70, WidthS("A") + 14), 18).size(), 1u);
    Drawn().clear();
    MenuStdShower(200, two, 2, 0);
    EXPECT_EQ(BarsAt(24, 45, 200, 18).size(), 1u);
    EXPECT_EQ(DrawnText("B")[0].y, 65 + 19);
}

TEST_F(MenuFramework, PulseBlinkSliderAndMessageBox) {
    // The pulse is a triangle wave of 64 ticks. With a = t / 2 modulo 32 it is a up to 15 and 31 -
    // a after that: tick 34 gives a = 17 and so 14, and tick 97 gives a = 16 and so 15. Both peak
    // and bottom last two steps, which is why ticks 30 and 32 both give 15.
    const std::pair<uint32_t, int> pulse[] = {{0, 0},   {2, 1},  {30, 15}, {32, 15},
                                              {34, 14}, {62, 0}, {64, 0},  {97, 15}};
    for (auto [t, want] : pulse) {
        SetTicks(t);
        EXPECT_EQ(TransluOfCursor(), want) << "tick " << t;
    }
    SetTicks(16);
    EXPECT_EQ(LightOfCursor(), 15);
    SetTicks(47);
    EXPECT_EQ(LightOfCursor(), 7);
    char slider[16];
    // With 2 and 4 the result is six characters, one at each end and four between, of which the
    // one at index 2 differs. The terminator is the seventh.
    EXPECT_EQ(std::string(BuildSlider(slider, 2, 4)), "\xF2\xF0\xF0\xF1\xF0\xF3");
    const char* lines[] = {"Line number one", "Two"};
    const char* options[] = {CP866("ПРОДОЛЖИТЬ")};
    MenuShowMsg(lines, 2, options, 1, 0);
    SelectFont(1);
    // The box fits its widest content: text lines count as they are, options with 20 pixels added,
    // and 24 more go around the whole.
    const int w = std::max(WidthS(lines[0]), WidthS(options[0]) + 20) + 24;
    // The box is 70 pixels high, so its top is (480 - 70) / 2 = 205. The lines stand at 225 and
    // 240, and the option at 205 + 30 + 32 = 267, where 30 is the two lines at 15 pixels each.
    const int top = (480 - 70) / 2;
    ASSERT_EQ(BarsAt((640 - w) / 2, top, w, 70).size(), 1u);
    EXPECT_EQ(DrawnText(lines[0])[0].y, top + 20);
    EXPECT_EQ(DrawnText(lines[1])[0].y, top + 35);
    EXPECT_EQ(DrawnText(lines[1])[0].x, -1) << "centred";
    EXPECT_EQ(DrawnText(options[0])[0].y, top + 30 + 32);
    EXPECT_EQ(DrawnText(options[0])[0].b, 15) << "the current option is selected";
}

// A clock whose sleep presses a key once a time has passed.
uint32_t g_ms = 0, g_pressAt = 0;
int g_pressKey = 0;
const ClockSource kPressing = {
    .Milliseconds = [] { return g_ms; },
    .Sleep =
        [](uint32_t ms) {
            // No real time passes: sleeping only moves the counter. The key is marked during the
            // first sleep that reaches g_pressAt and then forgotten, so it is pressed once per
            // wait.
            g_ms += ms;
            if (g_pressKey != 0 && g_ms >= g_pressAt) {
                Key_MarkDown(g_pressKey);
                g_pressKey = 0;
            }
        },
};

TEST_F(MenuFramework, TheDelayEndsByTimeOrByAKey) {
    Sys_SetClock(&kPressing);
    struct Case {
        int ms;
        int key;
        uint32_t pressAt;
        bool escape;
        uint32_t lasted; // ms, to the clock's 10 ms polling
    };
    // 1234 ms: 12 tenths, 43 ticks, 119 hundredths; 40 ms: no tenth, no wait
    const Case cases[] = {
        {1000, 0, 0, false, 1000},   {1234, 0, 0, false, 1190}, {2000, SC_ESC, 500, true, 500},
        {2000, 16, 300, false, 300}, {40, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        g_ms = 5000;
        g_pressKey = c.key;
        // g_pressAt is compared with the absolute counter, so the starting 5000 is added to the
        // case's relative time.
        g_pressAt = 5000 + c.pressAt;
        // Without the clearing at the start of the delay, this mark would end each wait at once
        // and report Escape. The 40 ms case shows that the marks are cleared even when there is no
        // wait at all.
        PressKeys({SC_ESC}); // marks from before the wait do not count
        EXPECT_EQ(delaySkipByKey(c.ms), c.escape) << c.ms << " ms";
        EXPECT_EQ(g_ms - 5000, c.lasted) << c.ms << " ms";
        EXPECT_EQ(KeySomethingWasPressed(), 0) << "the marks are cleared afterwards";
        // Both keys are released, so that neither counts as held down in the next case.
        Key_MarkUp(SC_ESC);
        Key_MarkUp(16);
    }
    // The fake clock moves only when something sleeps on it, so it must not stay installed for
    // later tests.
    Sys_SetClock(nullptr);
}

class Screens : public MenuTest {
  protected:
    // Calls the current screen's handler directly, past the key marks and the dispatcher.
    // Navigation codes are negative and start with the click the dispatcher would give them, while
    // characters start with -1. What the handler leaves in lastSound is what a test checks. The
    // row is taken before the call, since the handler may change CurMenu.
    int Key(int code) {
        int32_t sound = -1;
        MenuScreen& row = MenuScreens[size_t(CurMenu)];
        lastSound = code < 0 ? DefaultSound(code) : -1;
        const int r = row.handle(&row, code, &lastSound);
        (void)sound;
        return r;
    }
    // Repeats the pairing of codes and clicks that the navigation key test expects, so handlers
    // called through Key see the same input as in a real frame. The default covers Up, Down, PgUp
    // and PgDn.
    static int32_t DefaultSound(int code) {
        switch (code) {
        case MK_ENTER:
            return SND_ENTER;
        case MK_ESC:
            return SND_ESC;
        case MK_LEFT:
        case MK_RIGHT:
        case MK_HOME:
        case MK_END:
            return SND_LEFTRIGHT;
        default:
            return SND_UPDOWN;
        }
    }
    // Each character is given twice, as the last key pressed and as the code, because the name
    // editor takes its character from the former. The casts to uint8_t keep CP866 letters above
    // 127 from turning negative and passing for navigation codes.
    void Type(const char* text) {
        for (const char* p = text; *p; p++) {
            SetLastPressedPossiblyNonLatinKey(uint8_t(*p));
            Key(uint8_t(*p));
        }
    }
    int32_t lastSound = -1;
};

TEST_F(Screens, MainMenuLayoutAndChoices) {
    uint8_t frame[1] = {};
    MenuShower(frame);
    ASSERT_EQ(DrawnText(CP866("ГЛАВНОЕ МЕНЮ")).size(), 1u);
    EXPECT_EQ(DrawnText(CP866("ГЛАВНОЕ МЕНЮ"))[0].x, 24);
    SelectFont(0);
    ASSERT_EQ(DrawnText("K.U.V. v1.03").size(), 1u);
    // The version is aligned to the right, ending 24 pixels from the edge. Its width must be
    // measured in font 0, hence the SelectFont above.
    EXPECT_EQ(DrawnText("K.U.V. v1.03")[0].x, 640 - 24 - WidthS("K.U.V. v1.03"));
    const std::pair<const char*, int> items[] = {
        {CP866("ИГРА"), 65}, {CP866("НАСТРОЙКА"), 84}, {CP866("ИНФОРМАЦИЯ"), 103}, {CP866("ВЫХОД"), 129}};
    for (auto [text, y] : items) {
        ASSERT_EQ(DrawnText(text).size(), 1u);
        EXPECT_EQ(DrawnText(text)[0].y, y) << "the exit item is 7 pixels lower";
        EXPECT_EQ(DrawnText(text)[0].font, 0);
    }
    EXPECT_EQ(Key(MK_UP), MR_STAY);
    EXPECT_EQ(MenuScreens[MENU_MAIN].current, 3) << "Up wraps to the last item";
    Key(MK_DOWN);
    EXPECT_EQ(MenuScreens[MENU_MAIN].current, 0);
    struct Choice {
        int item, screen, screenCurrent;
    };
    UserChangeName(2, "Ann");
    SetCurUser(2, 0);
    // The player list opens on the current player, slot 2 here, and the quit screen on 1, which is
    // "no". A screenCurrent of -1 means that the cursor of the opened screen is not checked.
    for (const Choice& c : {Choice{0, MENU_USERLIST, 2}, Choice{1, MENU_OPTIONS, -1},
                            Choice{2, MENU_INFO, -1}, Choice{3, MENU_QUIT, 1}}) {
        CurMenu = MENU_MAIN;
        MenuScreens[MENU_MAIN].current = c.item;
        EXPECT_EQ(Key(MK_ENTER), MR_STAY);
        EXPECT_EQ(CurMenu, c.screen) << "item " << c.item;
        if (c.screenCurrent >= 0) {
            EXPECT_EQ(MenuScreens[size_t(c.screen)].current, c.screenCurrent) << "item " << c.item;
        }
    }
    CurMenu = MENU_MAIN;
    Key(MK_ESC);
    EXPECT_EQ(MenuMode, 1) << "Escape in the menus' own state does nothing";
    EXPECT_EQ(CurMenu, MENU_MAIN);
    GameState = GS_CAMPAIGN;
    Key(MK_ESC);
    EXPECT_EQ(MenuMode, 0) << "during a mission Escape resumes it";
}

TEST_F(Screens, ANewPlayerIsCreatedByTypingHisName) {
    CurMenu = MENU_MAIN;
    Key(MK_ENTER);
    ASSERT_EQ(CurMenu, MENU_USERLIST);
    EXPECT_EQ(MenuScreens[MENU_USERLIST].current, 0) << "no player yet: slot 0";
    uint8_t frame[1] = {};
    MenuShower(frame);
    EXPECT_EQ(DrawnText(CP866("  < новый игрок >")).size(), 8u);
    ASSERT_EQ(DrawnText("1").size(), 1u);
    SelectFont(1);
    // The slot numbers are aligned to the right and end at 320 - 82 = 238, just before the cursor
    // bar at 239.
    EXPECT_EQ(DrawnText("1")[0].x, 320 - 82 - WidthS("1"));
    EXPECT_EQ(BarsAt(320 - 81, 59 - 16, 166, 14).size(), 1u);
    // Scan 4 goes through the whole key handler instead of Key, so the step from scan code to slot
    // is tested too: key "3" selects index 2.
    PressKeys({4}); // the key "3"
    EXPECT_EQ(MenuKeyHandler(), MR_STAY);
    EXPECT_EQ(MenuScreens[MENU_USERLIST].current, 2);
    Key(MK_ENTER);
    ASSERT_EQ(CurMenu, MENU_USERLISTEDIT);
    EXPECT_EQ(lastSound, SND_ENTER);
    Drawn().clear();
    MenuShower(frame);
    EXPECT_EQ(DrawnText(CP866("НОВЫЙ ИГРОК")).size(), 1u);
    EXPECT_EQ(DrawnText(CP866("нового игрока:")).size(), 1u);
    Type("Bob\"by");
    EXPECT_EQ(lastSound, -1) << "typing is silent";
    EXPECT_STREQ(MenuUserEditName, "Bobby") << "the double quote is refused";
    EXPECT_EQ(Key(MK_ENTER), MR_STAY);
    EXPECT_EQ(CurMenu, MENU_GAME);
    EXPECT_EQ(CurUser(), 2);
    EXPECT_STREQ(MenuUserEditName, "");
    // The names in memory are wiped first, so that "Bobby" can only come back from the file.
    for (int s = 0; s < USERS_MAX; s++) {
        UserChangeName(s, "");
    }
    LoadUsersList();
    EXPECT_STREQ(UserName(2), "Bobby") << "users.dat holds the new player";
}

TEST_F(Screens, RenamingAndEmptyNamesSaveOnlyRealChanges) {
    UserChangeName(0, "Bob");
    SaveUsersList();
    SetCurUser(0, 0);
    CurMenu = MENU_USERLIST;
    // The file is removed after the setup, so its mere existence later proves that something was
    // saved.
    std::filesystem::remove(dir.Path() / "users.dat");
    Key('c');
    ASSERT_EQ(CurMenu, MENU_USERLISTEDIT);
    EXPECT_STREQ(MenuUserEditName, "Bob");
    uint8_t frame[1] = {};
    MenuShower(frame);
    EXPECT_EQ(DrawnText(CP866("игрока 'Bob':")).size(), 1u);
    // Blanks are typed at the end and, after Home, at the start, giving " Bob  ". Trimming brings
    // back "Bob", which equals the old name.
    Type("  ");
    Key(MK_HOME);
    Type(" ");
    Key(MK_ENTER);
    EXPECT_EQ(CurMenu, MENU_USERLIST);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "users.dat"))
        << "the same name after trimming saves nothing";
    MenuScreens[MENU_USERLIST].current = 1;
    Key(MK_ENTER);
    Type("   ");
    Key(MK_ENTER);
    EXPECT_EQ(CurMenu, MENU_USERLIST);
    EXPECT_TRUE(UserIsEmpty(1)) << "blanks create nothing";
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "users.dat"));
    // The capital letter works like the small one, and on the empty slot 1 it opens the input for
    // a new name.
    Key('C');
    Type("x");
    Key(MK_ESC);
    EXPECT_EQ(CurMenu, MENU_USERLIST);
    EXPECT_TRUE(UserIsEmpty(1)) << "Escape abandons the input";
    MenuScreens[MENU_USERLIST].current = 0;
    Key('c');
    // The editor opens with the old name and the cursor at its end, so typing "ik" gives "Bobik".
    Type("ik");
    Key(MK_ENTER);
    EXPECT_STREQ(UserName(0), "Bobik");
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "users.dat"));
    EXPECT_EQ(CurMenu, MENU_USERLIST) << "a rename returns to the list";
    Key(MK_ENTER);
    EXPECT_EQ(CurMenu, MENU_GAME) << "Enter on the current player only moves on";
    EXPECT_EQ(CurUser(), 0);
}

TEST_F(Screens, DeletingTheCurrentPlayer) {
    UserChangeName(0, "Ann");
    UserChangeName(1, "Bob");
    SetCurUser(1, 0);
    // The settings file has to exist beforehand; otherwise its absence at the end would prove
    // nothing.
    UserConfig_Save(1);
    ASSERT_TRUE(std::filesystem::exists(dir.Path() / UserConfigFileName(1)));
    CurMenu = MENU_USERLIST;
    MenuScreens[MENU_USERLIST].current = 1;
    Key('d');
    ASSERT_EQ(CurMenu, MENU_USERLISTASKDEL);
    EXPECT_EQ(MenuScreens[MENU_USERLISTASKDEL].current, 1) << "no is preselected";
    Key(MK_ENTER);
    EXPECT_EQ(CurMenu, MENU_USERLIST);
    EXPECT_FALSE(UserIsEmpty(1)) << "no deletes nothing";
    Key('D');
    // There are only two answers, so each of these keys flips between them. Six flips lead from
    // "no" back to "no", and the single Up after the loop then selects "yes".
    for (int code : {MK_PGUP, MK_PGDN, MK_UP, MK_DOWN, MK_LEFT, MK_RIGHT}) {
        const int before = MenuScreens[MENU_USERLISTASKDEL].current;
        Key(code);
        EXPECT_NE(MenuScreens[MENU_USERLISTASKDEL].current, before) << "code " << code;
    }
    Key(MK_UP);
    uint8_t frame[1] = {};
    MenuShower(frame);
    EXPECT_EQ(BarsAt(160 + 125, 112, 70, 14).size(), 1u) << "the bar on yes";
    EXPECT_EQ(DrawnText("'Bob' ?").size(), 1u);
    Key(MK_ENTER);
    EXPECT_TRUE(UserIsEmpty(1));
    EXPECT_EQ(CurUser(), -1) << "no current player any more";
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / UserConfigFileName(1)));
}

TEST_F(Screens, DuringAMissionAnotherPlayerWaitsForTheMenus) {
    UserChangeName(0, "Ann");
    UserChangeName(1, "Bob");
    SetCurUser(0, 0);
    GameState = GS_CAMPAIGN;
    CurMenu = MENU_USERLIST;
    MenuScreens[MENU_USERLIST].current = 1;
    // While a game runs the current player is not replaced. The choice is left in MenuChosenUser
    // and MR_MENUS is returned, so the switch is up to the caller; CurUser() is still 0
    // afterwards.
    EXPECT_EQ(Key(MK_ENTER), MR_MENUS);
    EXPECT_EQ(MenuChosenUser, 1);
    EXPECT_EQ(CurUser(), 0);
    EXPECT_EQ(CurMenu, MENU_GAME);
    GameState = GS_NETGAME;
    CurMenu = MENU_USERLIST;
    MenuScreens[MENU_USERLIST].current = 4;
    Key(MK_ENTER);
    Type("Cy");
    EXPECT_EQ(Key(MK_ENTER), MR_MENUS);
    EXPECT_EQ(MenuChosenUser, 4);
    // Outside a mission the edit buffer is emptied once the player is created. Here it must keep
    // the name, because the creation is not finished yet.
    EXPECT_STREQ(MenuUserEditName, "Cy") << "the new name goes to the player's settings in the menus";
    MenuScreens[MENU_USERLIST].current = 0;
    CurMenu = MENU_USERLIST;
    Key('d');
    Key(MK_UP);
    EXPECT_EQ(Key(MK_ENTER), MR_MENUS) << "deleting the current player";
    // -1 stands for no player, the same value CurUser() has after the current player is deleted
    // outside a mission.
    EXPECT_EQ(MenuChosenUser, -1);
}

TEST_F(Screens, TheKindOfGameAndLeaving) {
    struct Choice {
        int item, screen, result, menuMode;
    };
    // The first three items open a screen and stay in the menus. The last two keep CurMenu as it
    // is, clear MenuMode and hand their result to the caller.
    const Choice choices[] = {{0, MENU_SINGMISSION, MR_STAY, 1},
                              {1, MENU_MULTI, MR_STAY, 1},
                              {2, MENU_BATTLES, MR_STAY, 1},
                              {3, MENU_GAME, MR_DEMO, 0},
                              {4, MENU_GAME, MR_INTRO, 0}};
    for (const Choice& c : choices) {
        CurMenu = MENU_GAME;
        // The last two items clear MenuMode, so it is set again before each choice.
        MenuMode = 1;
        MenuScreens[MENU_GAME].current = c.item;
        EXPECT_EQ(Key(MK_ENTER), c.result) << "item " << c.item;
        EXPECT_EQ(CurMenu, c.screen) << "item " << c.item;
        EXPECT_EQ(MenuMode, c.menuMode) << "item " << c.item;
    }
    CurMenu = MENU_GAME;
    MenuScreens[MENU_GAME].current = 0;
    Key(MK_UP);
    EXPECT_EQ(MenuScreens[MENU_GAME].current, 4);
    uint8_t frame[1] = {};
    MenuShower(frame);
    EXPECT_EQ(DrawnText(CP866("ИГРА ПО СЕТИ"))[0].y, 84);
    EXPECT_EQ(DrawnText(CP866("БИТВЫ"))[0].y, 103 + 9) << "a gap after the first two";
    Key(MK_ESC);
    EXPECT_EQ(CurMenu, MENU_USERLIST);
    CurMenu = MENU_QUIT;
    // The cursor is put on 0, "yes", to show that Escape does not quit and also sets the cursor
    // back to "no" for the next visit.
    MenuScreens[MENU_QUIT].current = 0;
    Key(MK_ESC);
    EXPECT_EQ(CurMenu, MENU_MAIN);
    EXPECT_EQ(MenuScreens[MENU_QUIT].current, 1);
    CurMenu = MENU_QUIT;
    Key(MK_ENTER);
    EXPECT_EQ(CurMenu, MENU_MAIN) << "no";
    CurMenu = MENU_QUIT;
    // Down flips from "no" to "yes"; only then does Enter return MR_QUIT and leave the menus.
    Key(MK_DOWN);
    EXPECT_EQ(Key(MK_ENTER), MR_QUIT);
    EXPECT_EQ(MenuMode, 0);
}

class BindingScreen : public MenuTest {
  protected:
    // Every test starts with default set 0 in the working copy and the binding screen open. The
    // base SetUp has to run first, as the rest builds on the state it prepares.
    void SetUp() override {
        MenuTest::SetUp();
        SetDefaultControls(Controls_BindingCopy(), 0);
        SynchronizeKeysAndActions(Controls_BindingCopy());
        ActivizeControlsMenu();
    }
    // The screen edits this copy; LiveControls() keeps the old bindings until Escape closes the
    // screen.
    ControlStructure& Copy() { return *Controls_BindingCopy(); }
};

TEST_F(BindingScreen, RowsInViewFollowTheScreenHeight) {
    // The row counts follow (height - 87) / 13 rounded down, with a limit of 42. A height of 632
    // gives 545 / 13, so 41; 633 gives exactly 42; 768 would give 52 and is held at 42.
    const std::pair<int, int> heights[] = {{200, 8}, {480, 30}, {600, 39}, {632, 41}, {633, 42}, {768, 42}};
    for (auto [h, rows] : heights) {
        _2D_SetScrSize(640, h);
        ActivizeControlsMenu();
        Drawn().clear();
        ControlsMenuShower();
        EXPECT_TRUE(HasBorder(320 - 155, 41, 310, rows * 13 + 6, 3, 15, 0)) << "height " << h;
        EXPECT_EQ(DrawnText(CP866("D - стандартная настройка"))[0].y, rows * 13 + 85) << "height " << h;
    }
    // The other tests expect positions for 640 by 480, so the size is put back.
    _2D_SetScrSize(640, 480);
}

TEST_F(BindingScreen, ShowsHeadingsActionsAndTheirKeys) {
    // SetKeyForAction takes the key first, then the action and the slot: key 42 goes to action 0,
    // slot 2. GetKeyForAction takes the action and then the slot.
    SetKeyForAction(&Copy(), 42, 0, 2); // a key without a name
    ControlsMenuShower();
    const std::vector<DrawCall> heading = DrawnText(CP866("ПЕРЕМЕЩЕНИЕ"));
    ASSERT_EQ(heading.size(), 1u);
    EXPECT_EQ(heading[0].y, 57);
    EXPECT_EQ(BarsAt(320 - 152, 57 - 12, 304, 11).size(), 1u);
    const std::vector<DrawCall> first = DrawnText(CP866("Вперед"));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].y, 70) << "the first action row is current";
    EXPECT_EQ(first[0].b, 15);
    EXPECT_EQ(BarsAt(320 - 45 - 3, 70 - 12, 50, 11).size(), 1u) << "the cursor on slot 0";
    EXPECT_EQ(DrawnText("UP")[0].x, 320 - 45);
    EXPECT_EQ(DrawnText("???")[0].x, 320 - 45 + 2 * 49);
    EXPECT_EQ(DrawnText(CP866("Назад"))[0].b, -10);
    EXPECT_EQ(DrawnText(CP866("ВЗГЛЯД")).size(), 1u);
    EXPECT_EQ(DrawnText(CP866("СЕТЕВАЯ ИГРА")).size(), 0u) << "below the window";
    EXPECT_GE(DrawnText("---").size(), 3u);
    ControlsMenuDesactivise();
    EXPECT_EQ(ControlsMenuIsActive(), 0);
}

TEST_F(BindingScreen, BindingAKeyTakesItFromItsFormerAction) {
    ASSERT_EQ(GetKeyForAction(&LiveControls(), 27, 0), 17) << "W drives WeaponNext in set 0";
    // Right moves to slot 1, and Enter then puts the screen in state 2, where it waits for the key
    // to bind. State 1 is the list and 0 means closed.
    MenuFrame({SC_RIGHT});
    MenuFrame({SC_ENTER});
    ASSERT_EQ(ControlsMenuIsActive(), 2);
    Drawn().clear();
    ControlsMenuShower();
    EXPECT_EQ(DrawnText(CP866("Вперед"))[0].y, 90) << "the prompt names the action";
    MenuFrame({58}); // a key without a name is passed over
    EXPECT_EQ(ControlsMenuIsActive(), 2);
    MenuFrame({17});
    EXPECT_EQ(ControlsMenuIsActive(), 1);
    EXPECT_EQ(GetKeyForAction(&Copy(), 0, 1), 17);
    EXPECT_EQ(GetKeyForAction(&Copy(), 0, 0), 72) << "slot 0 keeps UP";
    // A key drives one action at a time, so binding W to action 0 has to empty the slot of action
    // 27 that held it.
    EXPECT_EQ(GetKeyForAction(&Copy(), 27, 0), -1) << "WeaponNext lost W";
    EXPECT_EQ(LiveControls().keyAction[17], 27) << "nothing takes effect before Escape";
    MenuFrame({SC_ENTER});
    // Escape means two things: on the prompt it only returns to the list and is not bound as a
    // key, while on the list it applies the copy and closes the screen.
    MenuFrame({SC_ESC});
    EXPECT_EQ(ControlsMenuIsActive(), 1) << "Escape on the prompt cancels";
    EXPECT_EQ(GetKeyForAction(&Copy(), 0, 1), 17);
    MenuFrame({SC_LEFT});
    MenuFrame({SC_SPACE});
    EXPECT_EQ(GetKeyForAction(&Copy(), 0, 0), -1) << "Space clears the slot";
    MenuFrame({SC_ESC});
    EXPECT_EQ(ControlsMenuIsActive(), 0);
    // keyAction looks up the action by key. W now leads to action 0, and key 72 to nothing, since
    // Space cleared its only slot.
    EXPECT_EQ(LiveControls().keyAction[17], 0) << "Escape applies every edit";
    EXPECT_EQ(LiveControls().keyAction[72], NO_BINDING);
}

TEST_F(BindingScreen, MovingOverHeadingsAndTheSlotColumn) {
    for (int i = 0; i < 10; i++) {
        MenuFrame({SC_DOWN});
    }
    MenuFrame({SC_DOWN}); // over the heading of the view group
    Drawn().clear();
    ControlsMenuShower();
    EXPECT_EQ(DrawnText(CP866("Смотреть вверх"))[0].b, 15);
    // There are four slots and Left wraps: from 0 the five steps go 3, 2, 1, 0, 3.
    for (int i = 0; i < 5; i++) {
        MenuFrame({SC_LEFT});
    }
    Drawn().clear();
    ControlsMenuShower();
    EXPECT_EQ(BarsAt(320 - 45 + 49 * 3 - 3, DrawnText(CP866("Смотреть вверх"))[0].y - 12, 50, 11).size(), 1u)
        << "five steps left from slot 0 reach slot 3";
    MenuFrame({SC_HOME});
    MenuFrame({SC_END});
    EXPECT_EQ(ControlsMenuIsActive(), 1);
}

TEST_F(BindingScreen, TheDKeyAlternatesTheDefaultSets) {
    // Only the alternation is fixed: the first and third presses agree and the second differs.
    // Either set may come first, so the loop below accepts 17 or 72 for each press.
    std::vector<int> forward;
    for (int i = 0; i < 3; i++) {
        MenuFrame({SC_D});
        forward.push_back(GetKeyForAction(&Copy(), 0, 0));
    }
    EXPECT_NE(forward[0], forward[1]);
    EXPECT_EQ(forward[0], forward[2]);
    for (int key : forward) {
        EXPECT_TRUE(key == 17 || key == 72) << key;
    }
}

} // namespace
