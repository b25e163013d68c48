// List windows (scrolling over header rows) and text fields (editing, limits, scrolling
// inside the pixel width, layout keys), and the plain editor.
#include "menus/kit/menuslist.h"

#include "common/cp866.h"
#include "tests/shell/menu_fixture.h"

#include <set>
#include <string>

namespace {

// The row callback is a plain function pointer with no context argument, so the header rows it
// consults live in this global.
std::set<int> g_headers;
int NotHeader(int row) {
    return g_headers.count(row) == 0;
}

// Installs the header set before building the window, so one set serves all windows at a time:
// after a later call, an earlier window answers for the new headers. Arguments here run count,
// height, headers, current, while the struct is filled as count, current, height.
MenuListWindow Window(int count, int height, std::set<int> headers, int current, int top, int bottom) {
    g_headers = std::move(headers);
    return MenuListWindow{count, current, height, top, bottom, NotHeader};
}

struct Pos {
    int current, top, bottom;
    bool operator==(const Pos&) const = default;
};
// Lets a failed comparison print the three positions instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const Pos& p) {
    return o << "(current " << p.current << ", top " << p.top << ", bottom " << p.bottom << ")";
}
Pos Of(const MenuListWindow& w) {
    return {w.current, w.top, w.bottom};
}

TEST(ListWindow, SelectableRowsInRanges) {
    MenuListWindow w = Window(12, 4, {0, 5, 9}, 1, 0, 3);
    struct Case {
        int from, to, dir, want;
    };
    // The search includes both ends and steps by dir. From 5 to 9 upward it skips header 5 and
    // finds 6; from 3 to 1 upward the range is empty, giving -1. Ends outside the list are cut to
    // it: 20 down to 10 starts at row 11, and -3 to -1 holds no row.
    const Case cases[] = {
        {0, 11, 1, 1},    {11, 0, -1, 11}, {5, 5, 1, -1},  {4, 6, 1, 4},   {6, 4, -1, 6},
        {5, 9, 1, 6},     {9, 5, -1, 8},   {3, 1, 1, -1},  {1, 3, -1, -1}, {-5, 2, 1, 1},
        {20, 10, -1, 11}, {-3, -1, 1, -1}, {9, 9, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetASelectableItemInRanges(&w, c.from, c.to, c.dir), c.want)
            << "from " << c.from << " to " << c.to << " dir " << c.dir;
    }
    // This call also empties the shared header set, so w must not be searched after it.
    MenuListWindow empty = Window(0, 4, {}, -1, 0, -1);
    EXPECT_EQ(GetASelectableItemInRanges(&empty, 0, 5, 1), -1);
}

TEST(ListWindow, MovesScrollTheWindowOnlyWhenTheNextRowIsOutOfView) {
    struct Case {
        const char* what;
        Pos before;
        int code;
        Pos after;
    };
    // twelve rows, headers at 0, 5 and 9, four rows in view
    const Case cases[] = {
        {"down inside the view", {1, 0, 3}, MK_DOWN, {2, 0, 3}},
        {"down past the bottom", {3, 0, 3}, MK_DOWN, {4, 1, 4}},
        {"down over a header", {4, 1, 4}, MK_DOWN, {6, 3, 6}},
        {"right moves as down", {4, 1, 4}, MK_RIGHT, {6, 3, 6}},
        {"down on the last row", {11, 8, 11}, MK_DOWN, {11, 8, 11}},
        {"up inside the view over a header", {6, 3, 6}, MK_UP, {4, 3, 6}},
        {"up past the top", {6, 6, 9}, MK_UP, {4, 4, 7}},
        {"left moves as up", {6, 6, 9}, MK_LEFT, {4, 4, 7}},
        {"up on the first row after a header", {1, 0, 3}, MK_UP, {1, 0, 3}},
        {"page down inside the view", {1, 0, 3}, MK_PGDN, {3, 0, 3}},
        {"page down past the bottom", {3, 0, 3}, MK_PGDN, {6, 3, 6}},
        {"page down at the end", {11, 8, 11}, MK_PGDN, {11, 8, 11}},
        {"page up inside the view", {6, 3, 6}, MK_PGUP, {3, 3, 6}},
        {"page up past the top", {6, 6, 9}, MK_PGUP, {3, 3, 6}},
        {"home does nothing", {6, 3, 6}, MK_HOME, {6, 3, 6}},
        {"enter does nothing", {6, 3, 6}, MK_ENTER, {6, 3, 6}},
    };
    for (const Case& c : cases) {
        // A fresh window per case keeps one move's result from feeding the next. Paging goes to
        // the edge of the view first: from row 1 in 0 to 3 it stops at 3. From the edge, the old
        // edge row becomes the opposite one, so the view turns into 3 to 6 and the current row is
        // 6.
        MenuListWindow w = Window(12, 4, {0, 5, 9}, c.before.current, c.before.top, c.before.bottom);
        Move(&w, c.code);
        EXPECT_EQ(Of(w), c.after) << c.what;
    }
}

TEST(ListWindow, PlacingAWindowKeepsTheHeaderAboveInView) {
    MenuListWindow w = Window(12, 4, {0, 5, 9}, -1, 0, 0);
    InitPos(&w, 1);
    // The inner parentheses are needed because the macro would split the braced list at its
    // commas.
    EXPECT_EQ(Of(w), (Pos{1, 0, 3})) << "the header above the first row shows";
    InitPos(&w, 0);
    EXPECT_EQ(Of(w), (Pos{11, 8, 11}));
    // Row 5 is a header directly above the requested top, so the view starts at 5 and not 6. The
    // current row stays 11 although it is now out of view: these calls place only the window.
    RePosWindow_KnownTopItem(&w, 6);
    EXPECT_EQ(Of(w), (Pos{11, 5, 8}));
    RePosWindow_KnownTopItem(&w, 10);
    EXPECT_EQ(Of(w), (Pos{11, 8, 11})) << "the end of the list stops the window";
    w = Window(12, 4, {0, 5, 7}, 10, 0, 0);
    // Twelve rows with four in view allow a top of at most 8. Header 7 then sits just above, and
    // moving up to 7 to 10 still shows row 10. For row 11 the same shift would push it out, so the
    // view stays at 8 to 11.
    RePosWindow_KnownTopItem(&w, 10);
    EXPECT_EQ(Of(w), (Pos{10, 7, 10})) << "at the end a header just above the window comes into view";
    RePosWindow_KnownTopItem(&w, 11);
    EXPECT_EQ(Of(w), (Pos{10, 8, 11})) << "not when the row is the last one";
    // A bottom of 2 would put the top at -1, so the window stops at 0 to 3.
    RePosWindow_KnownBottomItem(&w, 2);
    EXPECT_EQ(Of(w), (Pos{10, 0, 3}));
    w = Window(12, 4, {0, 5, 9}, 1, 0, 3);
    AlignPosIfNeed(&w, 2, 1);
    EXPECT_EQ(Of(w), (Pos{2, 0, 3})) << "in view: the window stays";
    // Row 7 is out of view and becomes the top; row 6 above it is no header, so nothing shifts.
    // With 0 as the last argument the row is placed at the bottom instead, again stopped by the
    // start of the list.
    AlignPosIfNeed(&w, 7, 1);
    EXPECT_EQ(Of(w), (Pos{7, 7, 10}));
    AlignPosIfNeed(&w, 2, 0);
    EXPECT_EQ(Of(w), (Pos{2, 0, 3}));
}

TEST(ListWindow, AShortListNeverScrolls) {
    // Three rows in a height of five: bottom ends at the last row, 2, and not at 4.
    MenuListWindow w = Window(3, 5, {}, -1, 0, 0);
    InitPos(&w, 0);
    EXPECT_EQ(Of(w), (Pos{2, 0, 2}));
    for (int code : {MK_DOWN, MK_PGDN, MK_UP, MK_UP, MK_UP, MK_PGUP}) {
        Move(&w, code);
        EXPECT_EQ(w.top, 0);
        EXPECT_EQ(w.bottom, 2);
    }
    EXPECT_EQ(w.current, 0);
}

class TextField : public MenuTest {
  protected:
    // A masked field exactly five mask characters wide.
    void Masked(int maxLength) {
        // The font is selected first because WidthC measures in the current font.
        SelectFont(2);
        Edit_SetEditedStr(&field, text, maxLength, '*', "", "", 0, 5 * WidthC('*'), 2);
    }
    // The field edits this buffer in place, so tests read the result here.
    char text[256] = {};
    MenuEditField field{};
};

TEST_F(TextField, EditingScrollsTheViewInsideTheWidth) {
    Masked(10);
    struct Step {
        int code;
        const char* text;
        int cursor, first;
    };
    // The steps build on each other. The sixth letter needs first 1 to keep five characters in
    // view. Moving right from the start, the view holds until cursor 5, then jumps to 2, where the
    // last five show. Moving left it stays at 2 until the backspace brings the cursor to 2 and the
    // view returns to 0.
    const Step steps[] = {
        {'a', "a", 1, 0},
        {'b', "ab", 2, 0},
        {'c', "abc", 3, 0},
        {'d', "abcd", 4, 0},
        {'e', "abcde", 5, 0},
        {'f', "abcdef", 6, 1},
        {'g', "abcdefg", 7, 2},
        {MK_HOME, "abcdefg", 0, 0},
        {MK_RIGHT, "abcdefg", 1, 0},
        {MK_RIGHT, "abcdefg", 2, 0},
        {MK_RIGHT, "abcdefg", 3, 0},
        {MK_RIGHT, "abcdefg", 4, 0},
        {MK_RIGHT, "abcdefg", 5, 0},
        {MK_RIGHT, "abcdefg", 6, 2},
        {MK_RIGHT, "abcdefg", 7, 2},
        {MK_RIGHT, "abcdefg", 7, 2},
        {MK_LEFT, "abcdefg", 6, 2},
        {MK_LEFT, "abcdefg", 5, 2},
        {MK_LEFT, "abcdefg", 4, 2},
        {MK_LEFT, "abcdefg", 3, 2},
        {MK_BACKSPACE, "abdefg", 2, 0},
        {MK_DELETE, "abefg", 2, 0},
        {'X', "abXefg", 3, 0},
        {MK_END, "abXefg", 6, 1},
        {MK_DELETE, "abXefg", 6, 1},
        {MK_BACKSPACE, "abXef", 5, 1},
        {MK_HOME, "abXef", 0, 0},
        {MK_BACKSPACE, "abXef", 0, 0},
        {MK_LEFT, "abXef", 0, 0},
        {MK_UP, "abXef", 0, 0},
        {MK_ENTER, "abXef", 0, 0},
    };
    for (const Step& s : steps) {
        Menu_SmrtEditStr(s.code, &field);
        EXPECT_STREQ(text, s.text) << "code " << s.code;
        EXPECT_EQ(field.cursor, s.cursor) << "code " << s.code << " at " << s.text;
        EXPECT_EQ(field.firstVisible, s.first) << "code " << s.code << " at " << s.text;
    }
}

TEST_F(TextField, LimitsAndRefusedCharacters) {
    Masked(3);
    for (int c : {'1', '2', '3', '4'}) {
        Menu_SmrtEditStr(c, &field);
    }
    EXPECT_STREQ(text, "123") << "a full field takes nothing more";
    EXPECT_EQ(field.cursor, 3);
    char ipx[80] = "";
    // Binding another buffer restarts the cursor: it was 3, and three accepted characters bring it
    // to 3 again.
    Edit_SetEditedStr(&field, ipx, 79, 0, "0123456789abcdefABCDEF:", "", 0, 210, 2);
    for (int c : {'a', 'g', ':', 'Z', '9'}) {
        Menu_SmrtEditStr(c, &field);
    }
    EXPECT_STREQ(ipx, "a:9");
    EXPECT_EQ(field.cursor, 3) << "a refused character moves nothing";
    char host[256] = "";
    Edit_SetEditedStr(&field, host, 255, 0, "", " \"", 0, 210, 2);
    for (int c : {'h', ' ', '"', 'o'}) {
        Menu_SmrtEditStr(c, &field);
    }
    EXPECT_STREQ(host, "ho");
    Edit_SetEditedStr(&field, text, 15, 0, "", "", 0, 176, 1);
    // The buffer still holds 123 when the field takes it and is emptied only afterwards, so the
    // keys below meet a text that changed behind the field.
    text[0] = 0;
    Menu_SmrtEditStr(MK_DELETE, &field);
    Menu_SmrtEditStr(MK_RIGHT, &field);
    Menu_SmrtEditStr(MK_END, &field);
    EXPECT_EQ(field.cursor, 0);
    EXPECT_EQ(field.firstVisible, 0);
}

TEST_F(TextField, TheLayoutKeyTypesCyrillicLetters) {
    char name[16] = "";
    Edit_SetEditedStr(&field, name, 15, 0, "", "\"", 1, 176, 1);
    // The expected letters depend on starting in Latin, so the test stops here otherwise.
    ASSERT_EQ(KeyboardLayoutIsLatin(), 1);
    PressKeys({SC_CTRL}); // Ctrl switches the layout
    EXPECT_EQ(GetAPressedASCIIKey(), 0);
    PressKeys({16}); // the key of q and й
    Menu_SmrtEditStr(GetAPressedASCIIKey(), &field);
    PressKeys({SC_SHIFT});
    // Shift must be marked as held while the letter is read, which gives the capital Ф; it is
    // released before the next key.
    Key_MarkDown(SC_SHIFT);
    PressKeys({30}); // Shift with the key of a and ф
    Menu_SmrtEditStr(GetAPressedASCIIKey(), &field);
    Key_MarkUp(SC_SHIFT);
    PressKeys({SC_CTRL});
    // The result is dropped, but the key has to be read for the second Ctrl to bring Latin back.
    GetAPressedASCIIKey();
    EXPECT_EQ(KeyboardLayoutIsLatin(), 1);
    PressKeys({16});
    Menu_SmrtEditStr(GetAPressedASCIIKey(), &field);
    EXPECT_STREQ(name, CP866("йФq"));
}

TEST_F(TextField, ThePlainEditorAppendsAndRemovesOnly) {
    char number[16] = "12";
    for (int code : {MK_LEFT, MK_RIGHT, MK_HOME, MK_END, MK_ENTER, MK_ESC}) {
        Menu_EditStr(code, number, 4, "0123456789", 0);
    }
    EXPECT_STREQ(number, "12");
    // The x is not in the allowed list, and 5 would exceed the limit of four characters.
    for (int code : {'3', 'x', '4', '5'}) {
        Menu_EditStr(code, number, 4, "0123456789", 0);
    }
    EXPECT_STREQ(number, "1234");
    Menu_EditStr(MK_BACKSPACE, number, 4, "", 0);
    Menu_EditStr(MK_DELETE, number, 4, "", 0);
    EXPECT_STREQ(number, "12") << "both remove the last character";
    number[0] = 0;
    Menu_EditStr(MK_BACKSPACE, number, 4, "", 0);
    EXPECT_STREQ(number, "");
}

TEST_F(TextField, ShownFromTheFirstVisibleCharacterWithABlinkingCursor) {
    Masked(10);
    for (int c : {'a', 'b', 'c', 'd', 'e', 'f', 'g'}) {
        Menu_SmrtEditStr(c, &field);
    }
    Menu_SmrtEditStr(MK_LEFT, &field); // cursor 6, first visible 2
    // 16 has bit 4 set, so the cursor is drawn; 15 has it clear.
    SetTicks(16);
    // Drops earlier draw calls so that the counts below cover this one drawing.
    Drawn().clear();
    MenuShower_Ed_(100, 50, 1, &field, 1);
    EXPECT_TRUE(HasBorder(97, 37, field.width + 7, 13, 15, 15, 0));
    const std::vector<DrawCall> masks = DrawnText("*****");
    ASSERT_EQ(masks.size(), 1u) << "five of the seven characters fit";
    EXPECT_EQ(masks[0].x, 100);
    const std::vector<DrawCall> cursor = DrawnText("\xFC");
    ASSERT_EQ(cursor.size(), 1u);
    // WidthNSC needs the field's font, whatever the drawing left selected. Four masks lie between
    // first visible 2 and cursor 6, so the cursor stands at their width, less one pixel.
    SelectFont(2);
    EXPECT_EQ(cursor[0].x, 100 + WidthNSC('*', 4) - 1);
    EXPECT_EQ(cursor[0].a, 15);
    SetTicks(15);
    Drawn().clear();
    // The third argument is now 0, and the border disappears along with the cursor.
    MenuShower_Ed_(100, 50, 0, &field, 1);
    EXPECT_TRUE(DrawnText("\xFC").empty()) << "the cursor blinks with bit 4 of the tick counter";
    EXPECT_FALSE(HasBorder(97, 37, field.width + 7, 13, 15, 15, 0));
}

} // namespace
