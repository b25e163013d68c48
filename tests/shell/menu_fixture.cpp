// The recording 2D back end and the menu test fixture.
#include "tests/shell/menu_fixture.h"

#include "shell/shared/controllers.h"
#include "shell/userlist/userlist.h"

#include <algorithm>

namespace {

// Stands in for the 2D back end by logging each drawing call as a DrawCall, and puts the menus
// into a known state for each test. A RecordingLayer swaps the function table in and out; while it
// lives, drawing lands in g_drawn, in call order. The text functions also run the software
// routines on a scratch picture, so that the pen moves as in real drawing. Tests send keys through
// MenuFrame, then search the one shared record with the helpers below.
std::vector<DrawCall> g_drawn;
// Memory for the software routines to write to; its pixels are not looked at here.
std::vector<uint8_t> g_scratch;

uint8_t* Scratch() {
    // The size is asked for at each call, so the buffer follows a change of screen size. The extra
    // byte keeps it from being empty when the size is 0.
    int w = 0, h = 0;
    _2D_GetScrSize(w, h);
    g_scratch.resize(size_t(w) * size_t(h) + 1);
    return g_scratch.data();
}

void Add(DrawCall c) {
    // Fills in the font in force at the time of the call, which is why the recorders pass 0 as the
    // last field.
    c.font = CurrentFontNumber();
    g_drawn.push_back(std::move(c));
}

void RecLineOp(uint8_t*, int x1, int y1, int x2, int y2, int colour) {
    // For "line" the fields w and h hold the end point, not a size.
    Add({"line", x1, y1, x2, y2, colour, 0, 0, 0, "", 0});
}
void RecLineTr(uint8_t*, int x1, int y1, int x2, int y2, int level, int tint) {
    // Both ends count: x1 = 9 and x2 = 110 give a width of 102. A single point is recorded as
    // "hline" with width 1.
    if (y1 == y2) {
        Add({"hline", x1, y1, x2 - x1 + 1, 1, level, tint, 0, 0, "", 0});
    } else if (x1 == x2) {
        Add({"vline", x1, y1, 1, y2 - y1 + 1, level, tint, 0, 0, "", 0});
    } else {
        Add({"line", x1, y1, x2, y2, level, tint, 0, 0, "", 0});
    }
}
void RecBarOp(uint8_t*, int x, int y, int w, int h, int colour) {
    // A name of its own for opaque bars, so BarsAt, which looks for "bar", does not find them.
    Add({"baro", x, y, w, h, colour, 0, 0, 0, "", 0});
}
void RecBarTr(uint8_t*, int x, int y, int w, int h, int level, int fill, int tl, int br) {
    Add({"bar", x, y, w, h, level, fill, tl, br, "", 0});
}
void RecSoul(uint8_t*) {
    Add({"soul", 0, 0, 0, 0, 0, 0, 0, 0, "", 0});
}
void RecText(uint8_t*, int x, int y, const char* text, int level, int c1, int c2) {
    Add({"text", x, y, 0, 0, level, c1, c2, 0, text, 0});
    // The look is fixed here because only the pen movement matters; the caller's level and colours
    // are already in the record.
    Soft_ShowText(Scratch(), x, y, text, -1, 1, 1);
}
void RecSame(uint8_t*, int x, int y, int code, int n, int level, int c1, int c2) {
    // A negative n is kept in w, while the text is then empty. A count of 3 with 'A' gives "AAA".
    Add({"same", x, y, n, 0, level, c1, c2, 0, std::string(size_t(std::max(n, 0)), char(code)), 0});
    Soft_ShowNSameChars(Scratch(), x, y, code, n, -1, 1, 1);
}
void RecGrid(uint8_t*, int x, int y, const char* text, int level, int c1, int c2) {
    Add({"grid", x, y, 0, 0, level, c1, c2, 0, text, 0});
    Soft_ShowText(Scratch(), x, y, text, -1, 1, 1);
}
void RecSpec(uint8_t*, int x, int y, const char* text, const int32_t*) {
    // Recorded only: no software drawing follows, so the pen does not move.
    Add({"spec", x, y, 0, 0, 0, 0, 0, 0, text, 0});
}

// Designated initialisers must keep the field order of _2D_FuncTable.
constexpr _2D_FuncTable kRecording = {
    .DrawLineOp = RecLineOp,
    .DrawLineTr = RecLineTr,
    .DrawBarOp = RecBarOp,
    .DrawBarTr = RecBarTr,
    .DrawImageOfSoul = RecSoul,
    .ShowText = RecText,
    .ShowNSameChars = RecSame,
    .ShowTextGrid = RecGrid,
    .ShowTextTransluSpec = RecSpec,
};

} // namespace

std::vector<DrawCall>& Drawn() {
    return g_drawn;
}

std::vector<DrawCall> DrawnText(const std::string& text) {
    std::vector<DrawCall> out;
    for (const DrawCall& c : g_drawn) {
        // The whole text must match. Records of lines and bars have an empty text, so asking for
        // "" returns those.
        if (c.text == text) {
            out.push_back(c);
        }
    }
    return out;
}

bool HasBorder(int x, int y, int w, int h, int level, int tintA, int tintB) {
    const std::vector<DrawCall>& d = g_drawn;
    // Written as i + 2 < size because size - 2 would wrap round on a short record.
    for (size_t i = 0; i + 2 < d.size(); i++) {
        const DrawCall& top = d[i];
        const DrawCall& left = d[i + 1];
        const DrawCall& right = d[i + 2];
        // Looks for three of the border's lines in a row. For x 10, y 20, 100 x 50 these are the
        // top at (9, 19) 102 wide, the left at (9, 20) 51 high and the right at (110, 20) 50 high.
        if (top.op == "hline" && top.x == x - 1 && top.y == y - 1 && top.w == w + 2 && top.a == level &&
            top.b == tintA && left.op == "vline" && left.x == x - 1 && left.y == y && left.h == h + 1 &&
            right.op == "vline" && right.x == x + w && right.y == y && right.h == h && right.b == tintB) {
            return true;
        }
    }
    return false;
}

std::vector<DrawCall> BarsAt(int x, int y, int w, int h) {
    std::vector<DrawCall> out;
    for (const DrawCall& c : g_drawn) {
        if (c.op == "bar" && c.x == x && c.y == y && c.w == w && c.h == h) {
            out.push_back(c);
        }
    }
    return out;
}

RecordingLayer::RecordingLayer(int width, int height) {
    // The table must be saved before it is replaced, or the destructor would put the recorder
    // back.
    _2D_GetFuncs(saved_);
    _2D_SetFuncs(kRecording);
    _2D_SetScrSize(width, height);
    g_drawn.clear();
}

RecordingLayer::~RecordingLayer() {
    _2D_SetFuncs(saved_);
}

void PressKeys(std::initializer_list<int> scans) {
    for (int s : scans) {
        // Each key is released before the next goes down, so no two are held together.
        Key_MarkDown(s);
        Key_MarkUp(s);
    }
}

int MenuFrame(std::initializer_list<int> scans) {
    PressKeys(scans);
    const int r = MenuKeyHandler();
    // Without this the same press would act again in the next frame.
    ControlClearAllWas();
    return r;
}

void MenuTest::SetUp() {
    // A static local runs its initialiser once, so the fonts are installed for the first test
    // only.
    static const bool installed = (InstallSampleFonts(), true);
    (void)installed;
    SelectFont(0);
    pTicks = &TickCounter;
    TickCounter.store(0);
    SetKeyboardHandler();
    MenuSounds = {SND_UPDOWN, SND_LEFTRIGHT, SND_ENTER, SND_ESC};
    for (MenuScreen& s : MenuScreens) {
        s.current = 0;
    }
    for (int s = 0; s < USERS_MAX; s++) {
        UserChangeName(s, "");
    }
    NoCurrentUser();
    ControlsMenuDesactivise();
    GameState = GS_MENUS;
    MenuMode = 1;
    CurMenu = MENU_MAIN;
    MenuChosenUser = -1;
    MenuUserEditName[0] = 0;
    // Comes last, so that a test starts with an empty record whatever the steps above drew.
    Drawn().clear();
}

void MenuTest::TearDown() {
    ControlsMenuDesactivise();
    MenuMode = 0;
    CurMenu = MENU_MAIN;
    GameState = GS_INTRO;
}
