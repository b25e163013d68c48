// The menu framework's drawing kit that every build shares: headers, texts, cursor bars,
// sliders, message boxes, the table of shown items, item alignment and provider screens.
#include "menus/kit/menus.h"

#include "base/gamestate.h"
#include "base/timerwin.h"
#include "render/2d/fonts.h"
#include "render/2d/layer2d.h"

#include <algorithm>
#include <array>

// Draws the menus into the frame that MenuFrameBuf points to, bars and borders first and texts
// over them. A screen either draws its rows directly, fills the MnuShw table and then shows it, or
// hands over a provider whose items are measured, drawn and changed through its ops. Rows are
// placed by text baseline, counted from the shared MenuFirstRowY in steps of MenuRowStep. Text
// widths depend on the font selected last, so a font has to be selected before anything is
// measured. Provider screens run AlignCurItem before both drawing and key handling, which keeps
// the cursor off disabled rows.
std::array<int32_t, MSND_COUNT> MenuSounds = {-1, -1, -1, -1};
uint8_t* MenuFrameBuf = nullptr;
int MenuRowStep = 19;
int MenuFirstRowY = 65;
int MenuCursorUp = 20;
int MenuCursorHeight = 18;
std::array<MnuShwItem, MNUSHW_MAX> MnuShw{};
int MnuShwCount = 0;

namespace {

// Cursor bar geometry of ShowMnuShw by font: distance above the baseline, height.
constexpr std::array<int, 3> kBarUp = {20, 16, 11};
// Read with kBarUp by font number: a font 1 row with baseline 65 gets a bar from 65 - 16 = 49
// down, 14 pixels high.
constexpr std::array<int, 3> kBarHeight = {18, 14, 10};

// Measures in the font selected at the time of the call, so callers select theirs first; an empty
// list gives 0.
int WidestText(const char* const* texts, int count) {
    int w = 0;
    for (int i = 0; i < count; i++) {
        w = std::max(w, WidthS(texts[i]));
    }
    return w;
}

void HeaderBar(int height, int y) {
    DrawTranslBar(MenuFrameBuf, 15, y, MenuScreenWidth() - 30, height, 12, 2, 6, 0);
}

} // namespace

int MenuScreenWidth() {
    int w = 0, h = 0;
    _2D_GetScrSize(w, h);
    return w;
}

int MenuScreenHeight() {
    int w = 0, h = 0;
    _2D_GetScrSize(w, h);
    return h;
}

// The kit passes -1 as x for centred text, as the message box does.
void ShowMenuText(int x, int y, const char* text, int selected) {
    if (selected) {
        ShowText(MenuFrameBuf, x, y, text, 15, 15, 2);
    } else {
        ShowText(MenuFrameBuf, x, y, text, 15, -10, 0);
    }
}

void ShowMenuTextDisabled(int x, int y, const char* text) {
    ShowTextGrid(MenuFrameBuf, x, y, text, 15, -10, 1);
}

// A null title draws nothing and also leaves the font as it was, so code after the header must
// select its own font.
void MenuStdHeader(const char* title, int centred) {
    if (title == nullptr) {
        return;
    }
    SelectFont(0);
    HeaderBar(22, 14);
    ShowText(MenuFrameBuf, centred ? -1 : 24, 36, title, 15, -15, 0);
}

void MenuStdLRHeader(const char* title, const char* right) {
    SelectFont(0);
    HeaderBar(22, 14);
    ShowText(MenuFrameBuf, 24, 36, title, 15, -15, 0);
    // The width is subtracted so that the text ends 24 pixels before the right edge, mirroring the
    // title's left margin.
    ShowText(MenuFrameBuf, MenuScreenWidth() - 24 - WidthS(right), 36, right, 15, -15, 0);
}

void MenuSlimHeader(const char* title, int centred) {
    SelectFont(1);
    HeaderBar(15, 4);
    ShowText(MenuFrameBuf, centred ? -1 : 19, 20, title, 15, -15, 0);
}

void MenuCursorBar(int x, int y, int width, int height) {
    DrawTranslBar(MenuFrameBuf, x, y, width, height, 3, TransluOfCursor(), 15, 0);
}

void MenuShowColourBoxes(int x, int y, int chosen, int current, uint8_t (*code)(int colour)) {
    for (int i = 0; i < 16; i++) {
        DrawBar(MenuFrameBuf, x + 8 * i, y - 9, 6, 8, code(i));
    }
    // On the row under the cursor the frame shows for 16 ticks and hides for 16; on other rows it
    // is steady.
    if (!current || (CurrentTick() & 16) != 0) {
        DrawTranslBorder(MenuFrameBuf, x + 8 * chosen - 1, y - 10, 8, 10, 15, 15, 15);
    }
}

void MenuStdShower(int width, const char* const* items, int count, int current) {
    SelectFont(0);
    // A width of 0 or less asks for a fitted bar: the bar starts at 24 and the texts at 31, so 14
    // extra pixels leave 7 on each side.
    if (width <= 0) {
        width = std::max(70, WidestText(items, count) + 14);
    }
    // Drawn before the texts so that they stay on top. With the default geometry, item 2 has its
    // baseline at 65 + 38 = 103 and its bar starts at 83.
    MenuCursorBar(24, MenuFirstRowY - MenuCursorUp + current * MenuRowStep, width, MenuCursorHeight);
    for (int i = 0; i < count; i++) {
        ShowMenuText(MENU_ITEM_X, MenuFirstRowY + i * MenuRowStep, items[i], i == current);
    }
}

// A negative y asks for the baseline of the given list row; otherwise row is ignored.
void _MenuShowerRText(int x, int y, const char* text, int row, int selected) {
    if (y < 0) {
        y = MenuFirstRowY + row * MenuRowStep;
    }
    ShowMenuText(x, y, text, selected);
    if (selected) {
        const char cursor[2] = {char(253), 0};
        const int light = LightOfCursor();
        // GetPosX has to be read straight after the text is drawn, because the cursor character
        // goes where that text ended.
        ShowText(MenuFrameBuf, GetPosX(), y, cursor, 15, light, light);
    }
}

void MenuShowerRBoxTiny(int x, int width, int row, int selected) {
    const int y = MenuFirstRowY + row * MenuRowStep;
    DrawTranslBorder(MenuFrameBuf, x - 2, y - 13, width + 4, 13, selected ? 15 : 5, 15, 0);
}

// y must be a real baseline here: the box uses it as it is, without the row fallback of
// _MenuShowerRText.
void MenuShowerTinyTextInBox(int x, int y, int width, const char* text, int selected) {
    SelectFont(2);
    DrawTranslBorder(MenuFrameBuf, x - 2, y - 13, width + 4, 13, selected ? 15 : 5, 15, 0);
    _MenuShowerRText(x, y, text, 0, selected);
}

void MenuShowerDownRightTinyText(const char* text) {
    SelectFont(2);
    ShowText(MenuFrameBuf, MenuScreenWidth() - 4 - WidthS(text), MenuScreenHeight() - 2, text, 15, 15, 0);
}

void MenuShowMsg(const char* const* lines, int nLines, const char* const* options, int nOptions,
                 int current) {
    SelectFont(1);
    const int optionWidth = WidestText(options, nOptions) + 20;
    const int w = std::max(WidestText(lines, nLines), optionWidth) + 24;
    // Two lines and two options give 30 + 32 + 24 = 86 pixels. The last option's baseline then
    // lies at top + 78, 8 pixels above the box's lower edge; changing one of these offsets means
    // changing the others.
    const int h = nLines * 15 + nOptions * 16 + 24;
    const int left = (MenuScreenWidth() - w) / 2;
    const int top = (MenuScreenHeight() - h) / 2;
    DrawTranslBar(MenuFrameBuf, left, top, w, h, 12, 3, 6, 0);
    for (int i = 0; i < nLines; i++) {
        ShowMenuText(-1, top + 20 + 15 * i, lines[i], 1);
    }
    for (int k = 0; k < nOptions; k++) {
        const int y = top + nLines * 15 + 32 + 16 * k;
        if (k == current) {
            MenuCursorBar((MenuScreenWidth() - optionWidth) / 2, y - kBarUp[1], optionWidth, kBarHeight[1]);
        }
        ShowMenuText(-1, y, options[k], k == current);
    }
}

int TransluOfCursor() {
    // A triangle wave over 64 ticks: 0 up to 15, then back to 0. Tick 40 gives 20, which folds to
    // 31 - 20 = 11.
    const int a = int((CurrentTick() / 2) % 32);
    return a < 16 ? a : 31 - a;
}

int LightOfCursor() {
    return (CurrentTick() & 16) ? 15 : 7;
}

// Keeps the string pointers, not copies, so the texts must live until the table has been shown.
// Items beyond MNUSHW_MAX are dropped.
void FillMnuShw(const char* const* texts, int count, int font) {
    count = std::clamp(count, 0, MNUSHW_MAX);
    SelectFont(font);
    const int width = WidestText(texts, count) + 14;
    for (int i = 0; i < count; i++) {
        // Each refill resets kind to 0 and recomputes y, so disabled marks and row shifts must be
        // applied after this call and before ShowMnuShw.
        MnuShw[size_t(i)] =
            MnuShwItem{0, texts[i], MENU_ITEM_X, MenuFirstRowY + i * MenuRowStep, width, font};
    }
    MnuShwCount = count;
}

void ShowMnuShw(int current) {
    // A current outside the table draws no bar, and the rows are still shown.
    if (current >= 0 && current < MnuShwCount) {
        const MnuShwItem& c = MnuShw[size_t(current)];
        const size_t f = size_t(std::clamp(c.font, 0, 2));
        MenuCursorBar(c.x - 7, c.y - kBarUp[f], c.width, kBarHeight[f]);
    }
    for (int i = 0; i < MnuShwCount; i++) {
        const MnuShwItem& m = MnuShw[size_t(i)];
        SelectFont(std::clamp(m.font, 0, 2));
        if (m.kind == 2) {
            ShowMenuTextDisabled(m.x, m.y, m.text);
        } else {
            ShowMenuText(m.x, m.y, m.text, i == current);
        }
    }
}

// Leaves current on an enabled row, searching in the direction of dir (0 counts as forward). With
// flags 1,0,0,1 and current 1, dir +1 ends on 3 and dir -1 on 0. An empty list gives 0.
void AlignCurItem(MenuScreen* row, int dir, const uint8_t* enabled, int n) {
    if (n <= 0) {
        row->current = 0;
        return;
    }
    // Jumps to the opposite end instead of taking a remainder, so a stale cursor of 12 in a list
    // of 5 becomes 0.
    auto wrap = [n](int v) { return v < 0 ? n - 1 : (v >= n ? 0 : v); };
    row->current = wrap(row->current);
    for (int tries = 0; tries < n && enabled[row->current] == 0; tries++) {
        row->current = wrap(row->current + (dir < 0 ? -1 : 1));
    }
}

void AlignCurItem(MenuScreen* row, const MenuItemProvider* provider, int dir) {
    // Clamped to the size of the flag array below; the flags are asked for anew at each call
    // because a provider's items may change state.
    const int n = std::clamp(provider->ops->GetNumItems(), 0, 256);
    std::array<uint8_t, 256> enabled{};
    for (int i = 0; i < n; i++) {
        enabled[size_t(i)] = (provider->ops->GetItemInfo(i) & MENU_ITEM_DISABLED) ? 0 : 1;
    }
    AlignCurItem(row, dir, enabled.data(), n);
}

void MenuShow_Base(MenuScreen* row, const MenuItemProvider* provider) {
    const MenuItemOps& p = *provider->ops;
    AlignCurItem(row, provider, +1);
    MenuStdHeader(p.GetTitle(), 0);
    // Must follow the header, which selects font 0; the names are measured and drawn in font 1.
    SelectFont(1);
    const int n = p.GetNumItems();
    int widest = 0;
    for (int i = 0; i < n; i++) {
        widest = std::max(widest, WidthS(p.GetItemName(i)));
    }
    int y = MenuFirstRowY;
    for (int i = 0; i < n; i++) {
        const int info = p.GetItemInfo(i);
        // The first row ignores its gap flag; each later one adds 13 pixels, or 18 with the gap,
        // so y has to be accumulated rather than computed from i.
        if (i > 0) {
            y += 13 + ((info & MENU_ITEM_GAP) ? 5 : 0);
        }
        if (i == row->current) {
            MenuCursorBar(24, y - 15, widest + 14, 13);
        }
        ShowMenuText(MENU_ITEM_X, y, p.GetItemName(i), i == row->current);
        const char* value = p.GetItemValue(i);
        if (value == nullptr || value[0] == 0) {
            continue;
        }
        // The value is drawn as disabled while the name keeps its normal look. The column starts
        // 14 pixels after the widest name, as 31 + widest + 14.
        if (info & MENU_ITEM_DISABLED) {
            ShowMenuTextDisabled(widest + 45, y, value);
        } else {
            ShowMenuText(widest + 45, y, value, i == row->current);
        }
    }
}

int MenuHandle_Base(MenuScreen* row, const MenuItemProvider* provider, int code, int32_t* sound) {
    const MenuItemOps& p = *provider->ops;
    // Guards against a cursor left on a row that has since been disabled, before a key acts on it.
    AlignCurItem(row, provider, +1);
    switch (code) {
    case MK_DOWN:
        // May run past the end for a moment; aligning in the direction of travel wraps it and
        // skips disabled rows the same way.
        row->current++;
        AlignCurItem(row, provider, +1);
        break;
    case MK_UP:
        row->current--;
        AlignCurItem(row, provider, -1);
        break;
    case MK_ENTER:
        *sound = MenuSounds[MSND_LEFTRIGHT];
        p.ChangeItemValue(row->current, +1);
        break;
    case MK_RIGHT:
        p.ChangeItemValue(row->current, +1);
        break;
    case MK_LEFT:
        p.ChangeItemValue(row->current, -1);
        break;
    default:
        *sound = -1;
        break;
    }
    return MR_STAY;
}

// Knows nothing of disabled rows, and n must be at least 1: with 0, Up would leave current at -1.
void Menu_StepWrap(MenuScreen* row, int code, int n) {
    if (code == MK_DOWN) {
        row->current = row->current + 1 >= n ? 0 : row->current + 1;
    } else if (code == MK_UP) {
        row->current = row->current <= 0 ? n - 1 : row->current - 1;
    }
}
