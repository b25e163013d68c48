// The DOS setup screens as the sample fonts draw them: at every screen size each row and its value
// lie inside the screen wherever the cursor is, the cursor stops only on rows that are drawn, its
// bar leaves the values clear, and the network player's colour is a row of boxes with the chosen one
// framed.
#include "tests/dosgame/setup/dossetup_fixture.h"

#include "base/timerwin.h"
#include "common/cp866.h"
#include "dos/sndint.h"
#include "render/2d/fonts.h"

#include <algorithm>
#include <set>
#include <utility>

namespace {

struct SetupScreen {
    const char* name;
    MenuShowFn show;
    MenuHandleFn handle;
    int rows;
    int values; // rows that show a value beside their label, with everything present
};

const std::array<SetupScreen, 10> kScreens = {{
    {"simuleyes", mS_SimulEyes, mH_SimulEyes, 4, 3},
    {"bios3d", mS_BIOS3D, mH_BIOS3D, 4, 3},
    {"vfx1mono", mS_VFX1mono, mH_VFX1mono, 2, 1}, // no head tracker: its row has no value
    {"vfx1stereo", mS_VFX1stereo, mH_VFX1stereo, 6, 4},
    {"iglassesmono", mS_iGlassesmono, mH_iGlassesmono, 5, 5},
    {"iglassesstereo", mS_iGlassesstereo, mH_iGlassesstereo, 9, 8},
    {"eyefx", mS_EyeFx, mH_EyeFx, 5, 4},
    {"sound", mS_Sound1, mH_Sound1, 9, 9},
    {"controls", mS_Controls, mH_Controls, 7, 4},     // no CyberPuck: its row has no value
    {"network", mS_MultiSetup, mH_MultiSetup, 10, 9}, // the colour is boxes, not a text
}};

const std::array<std::pair<int, int>, 5> kSizes = {
    {{320, 200}, {320, 240}, {360, 480}, {640, 480}, {800, 600}}};

// Every setting present and at its longest text: a tracker port, a joystick that is off, six
// output modes, a CD drive with a volume, the voice phone, the longest names.
void EverythingPresent(FakeGame& fake) {
    iGlasses_Port(CFG_STEP_UP);
    fake.joystick = 0;
    for (int i = 0; i < SND_LISTED_MODES; i++) {
        g_sndCore.modes[size_t(i)] = &g_sndModeTable[i];
    }
    g_sndCore.modeCount = SND_LISTED_MODES;
    g_sndCore.recFileExists = true;
    g_sndConfig.caps |= SND_CAP_CD_VOLUME;
    Snd_SetPhoneMode(1);
    Snd_SetPhoneEmitters(4);
    StrCopyN(UserCfg.HostName, "WWWWWWWWWWWWWWW", sizeof UserCfg.HostName);
    StrCopyN(UserCfg.PlayerName, CP866("ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ"), sizeof UserCfg.PlayerName);
    UserCfg.ShowNames = 0;
    UserCfg.ColorNames = 0;
}

void Draw(MenuShowFn show, MenuScreen& row, int w, int h) {
    Fake().texts.clear();
    Fake().bars.clear();
    Screen_Start(w, h);
    show(&row);
}

const DrawnText* Find(const std::string& text, int x, int y) {
    for (const DrawnText& t : Fake().texts) {
        if (t.text == text && t.x == x && t.y == y) {
            return &t;
        }
    }
    return nullptr;
}

bool Drawn(const std::string& text, int selected = -1) {
    for (const DrawnText& t : Fake().texts) {
        if (t.text == text && (selected < 0 || t.selected == selected)) {
            return true;
        }
    }
    return false;
}

// The texts drawn on a row's baseline after its label: its value.
std::vector<const DrawnText*> ValuesOf(const MnuShwItem& m) {
    SelectFont(m.font);
    const int end = m.x + WidthS(m.text);
    std::vector<const DrawnText*> values;
    for (const DrawnText& t : Fake().texts) {
        if (t.y == m.y && t.x >= end) {
            values.push_back(&t);
        }
    }
    return values;
}

// The rows that show something on their baseline after their label.
int RowsWithValues() {
    int n = 0;
    for (int i = 0; i < MnuShwCount; i++) {
        n += ValuesOf(MnuShw[size_t(i)]).empty() ? 0 : 1;
    }
    return n;
}

} // namespace

// The layout tests' own eye: ink on the screen is inside, ink beside, above or below it outside,
// every pixel of it counted.
TEST_F(DosSetup, InkOutsideTheScreenIsCountedPixelByPixel) {
    struct Case {
        std::vector<std::pair<int, int>> ink; // x, y of the screen
        int outside;
    };
    const Case cases[] = {
        {{{0, 0}, {319, 0}, {0, 199}, {319, 199}}, 0},          // the corners
        {{{320, 0}}, 1},                                        // right of the first row
        {{{320, 199}, {330, 199}, {1119, 199}}, 3},             // the last row's spare, to its end
        {{{-1, 100}}, 1},                                       // left of a row: the spare of the one above
        {{{0, -1}, {5, -1}}, 2},                                // the row above the screen
        {{{0, 200}}, 1},                                        // the row below it
        {{{100, -SCREEN_GUARD}, {100, 199 + SCREEN_GUARD}}, 2}, // the picture's first and last rows
        {{{160, 100}, {400, 100}, {160, 300}}, 2},
    };
    const int pitch = 320 + SCREEN_GUARD;
    for (const Case& c : cases) {
        Screen_Start(320, 200);
        for (const auto& [x, y] : c.ink) {
            MenuFrameBuf[ptrdiff_t(y) * pitch + x] = 9;
        }
        EXPECT_EQ(Screen_Outside(), c.outside) << "first ink at " << c.ink[0].first << "," << c.ink[0].second;
    }
}

TEST_F(DosSetup, EveryRowAndItsValueLieInsideTheScreenWhereverTheCursorIs) {
    EverythingPresent(fake);
    for (const auto& [w, h] : kSizes) {
        for (const SetupScreen& s : kScreens) {
            const std::string where =
                std::string(s.name) + " at " + std::to_string(w) + "x" + std::to_string(h);
            MenuScreen row{};
            std::set<int> visited, enabled;
            for (int step = 0; step <= s.rows; step++) {
                Draw(s.show, row, w, h);
                if (step == 0 && w == 320 && h == 200) {
                    Screen_Shot(s.name);
                }
                ASSERT_EQ(MnuShwCount, s.rows) << where;
                for (int i = 0; i < s.rows; i++) {
                    const MnuShwItem& m = MnuShw[size_t(i)];
                    const DrawnText* t = Find(m.text, m.x, m.y);
                    ASSERT_NE(t, nullptr) << where << ": row " << i << " not drawn";
                    EXPECT_EQ(t->selected, i == row.current ? 1 : 0) << where << ": row " << i;
                    if (m.kind != 2) {
                        enabled.insert(i);
                    }
                }
                EXPECT_EQ(RowsWithValues(), s.values) << where;
                EXPECT_EQ(Screen_Outside(), 0) << where << " with the cursor on row " << row.current;
                EXPECT_EQ(Screen_TextsOverlap(), "") << where;
                visited.insert(row.current);
                Key(s.handle, row, MK_DOWN);
            }
            EXPECT_EQ(visited, enabled) << where << ": the cursor goes over every row that can be chosen";
        }
    }
}

namespace {

// The smallest bar whose ink lies under every pixel of the text: the cursor bar under a label (both
// inks are in the picture's order).
const DrawnBar* BarUnder(const DrawnText& text) {
    const DrawnBar* under = nullptr;
    for (const DrawnBar& b : Fake().bars) {
        const bool covers = std::all_of(text.ink.begin(), text.ink.end(), [&](size_t pixel) {
            return std::binary_search(b.ink.begin(), b.ink.end(), pixel);
        });
        if (covers && (under == nullptr || b.ink.size() < under->ink.size())) {
            under = &b;
        }
    }
    return under;
}

} // namespace

// The cursor bar covers its row's label and, on a row with a value, ends before the values' column:
// the first letter of a value and the start of a slider stand clear of it. A row without a value may
// reach into the column, and its bar with it.
TEST_F(DosSetup, TheCursorBarEndsBeforeTheValueColumn) {
    EverythingPresent(fake);
    for (const SetupScreen& s : kScreens) {
        MenuScreen row{};
        for (int step = 0; step < s.rows; step++) {
            Draw(s.show, row, 320, 200);
            const std::string where =
                std::string(s.name) + " with the cursor on row " + std::to_string(row.current);
            int column = 1 << 20;
            for (int i = 0; i < MnuShwCount; i++) {
                for (const DrawnText* v : ValuesOf(MnuShw[size_t(i)])) {
                    column = std::min(column, Screen_InkColumns(v->ink).first);
                }
            }
            const MnuShwItem& m = MnuShw[size_t(row.current)];
            const DrawnText* label = Find(m.text, m.x, m.y);
            ASSERT_NE(label, nullptr) << where;
            const DrawnBar* bar = BarUnder(*label);
            ASSERT_NE(bar, nullptr) << where << ": no bar under the label";
            const auto [barLeft, barRight] = Screen_InkColumns(bar->ink);
            const auto [labelLeft, labelRight] = Screen_InkColumns(label->ink);
            EXPECT_LT(barLeft, labelLeft) << where;
            EXPECT_GT(barRight, labelRight) << where;
            if (!ValuesOf(m).empty()) {
                EXPECT_LT(barRight, column) << where << ": the bar runs into the values";
            }
            Key(s.handle, row, MK_DOWN);
        }
    }
}

TEST_F(DosSetup, TheVideoModeListShowsEveryRowTheCursorReaches) {
    for (const auto& [w, h] : kSizes) {
        const std::string where = std::to_string(w) + "x" + std::to_string(h);
        Screen_Start(w, h);
        MenuScreen row{};
        row.current = PrepareListOfVideoModes(-1);
        std::set<int> visited;
        for (int code : {int(MK_DOWN), int(MK_PGDN), int(MK_UP), int(MK_PGUP)}) {
            for (int step = 0; step < V_GetNVideoModes(); step++) {
                VideoModeHint = step % 2;
                Draw(mS_VideoModes, row, w, h);
                if (step == 0 && code == MK_DOWN && w == 320) {
                    Screen_Shot("videomodes" + std::to_string(h));
                }
                int kind = 0;
                EXPECT_TRUE(Drawn(V_GetVideoModeName(row.current, &kind), 1))
                    << where << ": entry " << row.current;
                EXPECT_TRUE(Drawn(CP866("Enter - установить режим   ESC - отказ"))) << where;
                EXPECT_EQ(Screen_Outside(), 0) << where << " with the cursor on entry " << row.current;
                if (!VideoModeHint) { // the help balloon lies over the list by design
                    EXPECT_EQ(Screen_TextsOverlap(), "") << where;
                }
                visited.insert(row.current);
                Key(mH_VideoModes, row, code);
            }
        }
        std::set<int> rows;
        for (int e = 0; e < V_GetNVideoModes(); e++) {
            int kind = 0;
            V_GetVideoModeName(e, &kind);
            if (kind != VMODE_HEADING) {
                rows.insert(e);
            }
        }
        EXPECT_EQ(visited, rows) << where;
    }
}

TEST_F(DosSetup, TheVideoTestAndTheSoundPagesLieInsideTheScreen) {
    for (const auto& [w, h] : kSizes) {
        const std::string where = std::to_string(w) + "x" + std::to_string(h);
        MenuScreen row{};
        row.current = Mode("VESA2_640x480");
        Key(mH_VideoModes, row, ' ');
        ASSERT_EQ(VmTest.active, 1);
        Draw(mS_VideoModes, row, w, h);
        EXPECT_TRUE(Drawn(CP866("Подождите 7 секунд"))) << where;
        EXPECT_EQ(Screen_Outside(), 0) << where << ": the test";
        AdvanceHundredths(700);
        Key(mH_VideoModes, row, 0);

        MenuScreen sound{};
        SoundScreenState = 1;
        Draw(mS_Sound1, sound, w, h);
        EXPECT_TRUE(Drawn(CP866("НАСТРОЙКА ЗВУКА. ПОДОЖДИТЕ."))) << where;
        EXPECT_EQ(Screen_Outside(), 0) << where << ": the waiting page";
        SoundScreenState = 0;
        for (int status = 1; status <= 3; status++) {
            g_sndConfig.status = status;
            Draw(mS_Sound1, sound, w, h);
            EXPECT_TRUE(Drawn("OK")) << where;
            EXPECT_EQ(Screen_Outside(), 0) << where << ": the error box " << status;
        }
        g_sndConfig.status = 0;
    }
}

namespace {

struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
};

// Where the screen shows colour c (the drawn area's bounds).
Box BoundsOf(uint8_t c, int w, int h) {
    Box b;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            if (Screen_At(x, y) == c) {
                b = Box{std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y)};
            }
        }
    }
    return b;
}

// The box has a one-pixel ring of the frame's glass all around it.
bool Framed(const Box& b) {
    const uint8_t frame = GlassOf(15);
    for (int x = b.left - 1; x <= b.right + 1; x++) {
        if (Screen_At(x, b.top - 1) != frame || Screen_At(x, b.bottom + 1) != frame) {
            return false;
        }
    }
    for (int y = b.top; y <= b.bottom; y++) {
        if (Screen_At(b.left - 1, y) != frame || Screen_At(b.right + 1, y) != frame) {
            return false;
        }
    }
    return true;
}

// The sixteen player colours as boxes in one row, 8 pixels apart, filled whole; the one framed.
int FramedBox(int w, int h, const std::string& where) {
    const Box first = BoundsOf(208, w, h);
    EXPECT_FALSE(first.Empty()) << where << ": no colour boxes";
    if (first.Empty()) {
        return -1;
    }
    int framed = -1;
    for (int i = 0; i < 16; i++) {
        const Box b = BoundsOf(uint8_t(208 + i), w, h);
        EXPECT_EQ(b.left, first.left + 8 * i) << where << ": box " << i;
        EXPECT_EQ(b.top, first.top) << where << ": box " << i;
        EXPECT_EQ(b.right - b.left, first.right - first.left) << where << ": box " << i;
        EXPECT_EQ(b.bottom, first.bottom) << where << ": box " << i;
        int holes = 0;
        for (int y = b.top; y <= b.bottom; y++) {
            for (int x = b.left; x <= b.right; x++) {
                holes += Screen_At(x, y) != 208 + i ? 1 : 0;
            }
        }
        EXPECT_EQ(holes, 0) << where << ": box " << i << " filled whole";
        if (Framed(b)) {
            EXPECT_EQ(framed, -1) << where << ": a second framed box " << i;
            framed = i;
        }
    }
    return framed;
}

} // namespace

TEST_F(DosSetup, TheNetworkPlayerColourIsARowOfBoxesWithTheChosenOneFramed) {
    for (const auto& [w, h] : kSizes) {
        for (int colour : {0, 6, 15}) {
            const std::string where =
                std::to_string(w) + "x" + std::to_string(h) + " colour " + std::to_string(colour);
            UserCfg.PlayerColor = colour;
            MenuScreen net{};
            Draw(mS_MultiSetup, net, w, h);
            EXPECT_FALSE(Drawn("#0" + std::to_string(colour))) << where;
            EXPECT_EQ(FramedBox(w, h, where), colour) << where;
            // The boxes stand on the colour row, after its label.
            const MnuShwItem& row = MnuShw[2];
            SelectFont(row.font);
            const Box first = BoundsOf(208, w, h);
            EXPECT_GE(first.left, row.x + WidthS(row.text)) << where;
            EXPECT_LT(first.bottom, row.y) << where;
            EXPECT_GT(first.bottom, row.y - 16) << where;
            // On the current row the frame blinks with the tick counter.
            net.current = 2;
            TickCounter.store(16);
            Draw(mS_MultiSetup, net, w, h);
            EXPECT_EQ(FramedBox(w, h, where), colour) << where << ": blink on";
            TickCounter.store(32);
            Draw(mS_MultiSetup, net, w, h);
            EXPECT_EQ(FramedBox(w, h, where), -1) << where << ": blink off";
            TickCounter.store(0);
        }
    }
    Screen_Shot("network-colours");
}
