// List windows and text fields of the menus.
#include "menus/kit/menuslist.h"

#include "base/timerwin.h"
#include "menus/kit/menus.h"
#include "render/2d/fonts.h"
#include "render/2d/layer2d.h"
#include "shell/core/input.h"

#include <algorithm>
#include <cstring>

namespace {

// A list without a callback has no header rows, so each of its rows can be selected.
bool Selectable(const MenuListWindow* w, int row) {
    return w->isSelectable == nullptr || w->isSelectable(row) != 0;
}

int Length(const MenuEditField* f) {
    return int(std::strlen(f->text));
}

// Pixel width of n characters of the field starting at from.
int FieldWidth(const MenuEditField* f, int from, int n) {
    // A masked field repeats one character, so its width depends on n alone and from does not
    // matter.
    return f->mask != 0 ? WidthNSC(f->mask, n) : WidthS(f->text + from, n);
}

bool Contains(const char* set, int c) {
    // The length leaves out the terminator, so a zero never counts as a member. memchr compares
    // bytes as unsigned, so characters above 127 are found too.
    return std::memchr(set, c, std::strlen(set)) != nullptr;
}

// The character a key code inserts, or 0 when the field refuses it.
int Accepted(int code, const char* allowed, const char* forbidden, int layoutKey) {
    // With layoutKey set the character comes from the last key pressed, and code has served the
    // callers only to tell typing from navigation.
    const int c = (layoutKey ? GetLastPressedPossiblyNonLatinKey() : code) & 255;
    if (c == 0) {
        return 0;
    }
    if (allowed != nullptr && allowed[0] != 0 && !Contains(allowed, c)) {
        return 0;
    }
    if (forbidden != nullptr && forbidden[0] != 0 && Contains(forbidden, c)) {
        return 0;
    }
    return c;
}

// Moves the view back when the cursor steps onto the first visible character.
void StepBackView(MenuEditField* f) {
    // Runs before the cursor is decremented, so it compares with the old position: view 10 and
    // cursor 11 move the view to 6, keeping some text visible to the left.
    if (f->firstVisible + 1 >= f->cursor) {
        f->firstVisible = std::max(0, f->firstVisible - 4);
    }
}

} // namespace

// Returns the first selectable row from from to to, both included, or -1. The order is tested
// before clamping: a step down from the last row asks for count..count-1 and must find nothing,
// whereas clamped bounds would return the last row again.
int GetASelectableItemInRanges(const MenuListWindow* w, int from, int to, int dir) {
    if (dir > 0 ? to < from : from < to) {
        return -1;
    }
    const int last = w->count - 1;
    from = std::min(std::max(from, 0), last);
    to = std::min(std::max(to, 0), last);
    // An empty list clamps both ends to -1, so it has to leave before a row is asked about.
    if (last < 0) {
        return -1;
    }
    const int step = dir > 0 ? 1 : -1;
    for (int r = from;; r += step) {
        if (Selectable(w, r)) {
            return r;
        }
        if (r == to) {
            return -1;
        }
    }
}

// Puts row at the top of the view, or as near to it as the end of the list allows. With 20 rows
// and height 5, row 18 gives the view 15..19.
void RePosWindow_KnownTopItem(MenuListWindow* w, int row) {
    if (w->count <= w->height) {
        w->top = 0;
        w->bottom = w->count - 1;
        return;
    }
    w->top = row;
    if (row > 0 && !Selectable(w, row - 1)) {
        w->top = row - 1; // the header above the row stays in view
    }
    w->bottom = w->top + w->height - 1;
    if (w->bottom < w->count) {
        return;
    }
    w->bottom = w->count - 1;
    w->top = w->count - w->height;
    // Pulls a header just above the view into it, unless row is the last one, which the shift
    // would push out at the bottom.
    if (w->top > 0 && !Selectable(w, w->top - 1) && row != w->count - 1) {
        w->top--;
        w->bottom--;
    }
}

// Puts row at the bottom of the view; near the start the first page is shown instead, so with
// height 5 row 2 gives 0..4.
void RePosWindow_KnownBottomItem(MenuListWindow* w, int row) {
    if (w->count <= w->height) {
        w->top = 0;
        w->bottom = w->count - 1;
        return;
    }
    w->bottom = row;
    w->top = row - w->height + 1;
    if (w->top < 0) {
        w->top = 0;
        w->bottom = w->height - 1;
    }
}

// Starts on the first selectable row, or on the last one when fromTop is 0; current becomes -1 if
// there is none.
void InitPos(MenuListWindow* w, int fromTop) {
    if (fromTop) {
        w->current = GetASelectableItemInRanges(w, 0, w->count - 1, 1);
        RePosWindow_KnownTopItem(w, w->current);
    } else {
        w->current = GetASelectableItemInRanges(w, w->count - 1, 0, -1);
        RePosWindow_KnownBottomItem(w, w->current);
    }
}

void AlignPosIfNeed(MenuListWindow* w, int row, int preferTop) {
    w->current = row;
    // Checks the view itself as well as the row, so a changed height or count also forces a new
    // position.
    const bool inView = row >= w->top && row <= w->bottom && w->top >= 0 && w->bottom < w->count &&
                        w->bottom - w->top + 1 == w->height && w->count >= w->height;
    if (inView) {
        return;
    }
    if (preferTop) {
        RePosWindow_KnownTopItem(w, row);
    } else {
        RePosWindow_KnownBottomItem(w, row);
    }
}

// Does not wrap. Each key first looks for a row inside the view, which then stays still, and
// scrolls only when there is none.
void Move(MenuListWindow* w, int code) {
    const int c = w->current;
    int r = -1;
    switch (code) {
    case MK_DOWN:
    case MK_RIGHT:
        if ((r = GetASelectableItemInRanges(w, c + 1, w->bottom, 1)) >= 0) {
            w->current = r;
        } else if ((r = GetASelectableItemInRanges(w, c + 1, w->count - 1, 1)) >= 0) {
            w->current = r;
            RePosWindow_KnownBottomItem(w, r);
        }
        break;
    case MK_PGDN:
        if ((r = GetASelectableItemInRanges(w, w->bottom, c + 1, -1)) >= 0) {
            // The first press goes to the lowest selectable visible row, the next one scrolls.
            // With height 5, view 0..4 and current 1, it gives 4, then 8 with view 4..8, so the
            // former row stays in sight.
            w->current = r;
        } else if ((r = GetASelectableItemInRanges(w, c + w->height - 1, c + 1, -1)) >= 0) {
            w->current = r;
            RePosWindow_KnownBottomItem(w, r);
        }
        break;
    case MK_PGUP:
        if ((r = GetASelectableItemInRanges(w, w->top, c - 1, 1)) >= 0) {
            w->current = r;
        } else if ((r = GetASelectableItemInRanges(w, c - w->height + 1, c - 1, 1)) >= 0) {
            // The mirror of Page Down: the scan starts at the farthest row and comes back towards
            // the current one.
            w->current = r;
            RePosWindow_KnownTopItem(w, r);
        }
        break;
    case MK_UP:
    case MK_LEFT:
        if ((r = GetASelectableItemInRanges(w, c - 1, w->top, -1)) >= 0) {
            w->current = r;
        } else if ((r = GetASelectableItemInRanges(w, c - 1, 0, -1)) >= 0) {
            w->current = r;
            RePosWindow_KnownTopItem(w, r);
        }
        break;
    default:
        break;
    }
}

// Keeps the pointers to the buffer and both character sets, which must outlive the field. The
// cursor starts at 0; Edit_SetPosAtEnd moves it behind the text.
void Edit_SetEditedStr(MenuEditField* f, char* text, int maxLength, int mask, const char* allowed,
                       const char* forbidden, int layoutKey, int width, int font) {
    *f = MenuEditField{text, maxLength, mask, allowed, forbidden, layoutKey, 0, 0, width, font};
}

void Edit_SetPosAtEnd(MenuEditField* f) {
    f->cursor = Length(f);
    // If 12 of 30 characters fit, the view starts at 18; an empty text gives 0.
    f->firstVisible = f->cursor - Edit_CountVisibleChars(-1, f->cursor - 1, f);
}

// Counts the characters that fit in the width, starting at from for a positive dir and ending at
// from otherwise. Leaves the field's font selected. Returns 0 outside the text, but at least 1
// inside it, even if that character is too wide.
int Edit_CountVisibleChars(int dir, int from, const MenuEditField* f) {
    const int n = Length(f);
    if (from < 0 || from >= n) {
        return 0;
    }
    SelectFont(f->font);
    const int available = dir > 0 ? n - from : from + 1;
    auto fits = [&](int k) { return FieldWidth(f, dir > 0 ? from : from - k + 1, k) <= f->width; };
    int lo = 1, hi = available;
    while (lo < hi) {
        // Rounded up so that the search ends: with lo 3 and hi 4, rounding down would test 3
        // forever.
        const int mid = (lo + hi + 1) / 2;
        if (fits(mid)) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return lo;
}

void Menu_SmrtEditStr(int code, MenuEditField* f) {
    const int n = Length(f);
    int& p = f->cursor;
    int& v = f->firstVisible;
    switch (code) {
    case MK_BACKSPACE:
        if (p > 0) {
            StepBackView(f);
            // Moves the tail together with its terminator, hence n - p + 1 bytes.
            std::memmove(f->text + p - 1, f->text + p, size_t(n - p + 1));
            p--;
        }
        return;
    case MK_DELETE:
        if (p < n) {
            std::memmove(f->text + p, f->text + p + 1, size_t(n - p));
        }
        return;
    case MK_HOME:
        p = 0;
        v = 0;
        return;
    case MK_END:
        p = n;
        v = n - Edit_CountVisibleChars(-1, n - 1, f);
        return;
    case MK_LEFT:
        if (p > 0) {
            StepBackView(f);
            p--;
        }
        return;
    case MK_RIGHT:
        if (p < n) {
            int last = v + Edit_CountVisibleChars(1, v, f) - 1;
            // The cursor stands past the last visible character, so the view jumps ahead by up to
            // 5. With 10 fitting from 0 and cursor 10, last goes from 9 to 14 and the view starts
            // at 5.
            if (last < n - 1 && last < p) {
                last = std::min(last + 5, n - 1);
                v = last - Edit_CountVisibleChars(-1, last, f) + 1;
            }
            p++;
        }
        return;
    default:
        break;
    }
    // Turns away the negative navigation codes as well; the length limit leaves room for the
    // terminator in a buffer of maxLength + 1 bytes.
    if (code < 32 || n >= f->maxLength) {
        return;
    }
    const int c = Accepted(code, f->allowed, f->forbidden, f->layoutKey);
    if (c == 0) {
        return;
    }
    std::memmove(f->text + p + 1, f->text + p, size_t(n - p + 1));
    f->text[p] = char(c);
    // Measured after the insertion: if the new character falls outside the view, the view is set
    // to end with it.
    if (v + Edit_CountVisibleChars(1, v, f) < p + 1) {
        v = p + 1 - Edit_CountVisibleChars(-1, p, f);
    }
    p++;
}

void MenuShower_Ed_(int x, int y, int framed, const MenuEditField* f, int selected) {
    SelectFont(f->font);
    if (framed) {
        DrawTranslBorder(MenuFrameBuf, x - 3, y - 13, f->width + 7, 13, selected ? 15 : 5, 15, 0);
    }
    const int shown = Edit_CountVisibleChars(1, f->firstVisible, f);
    if (shown > 0) {
        if (f->mask != 0) {
            const int level = 15, c1 = selected ? 15 : -10, c2 = selected ? 2 : 0;
            ShowNSameChars(MenuFrameBuf, x, y, f->mask, shown, level, c1, c2);
        } else {
            char visible[256];
            // The visible part needs its own terminator, so it is copied, cut to 255 characters to
            // fit the buffer.
            const int n = std::min(shown, int(sizeof visible) - 1);
            std::memcpy(visible, f->text + f->firstVisible, size_t(n));
            visible[n] = 0;
            ShowMenuText(x, y, visible, selected);
        }
    }
    if (selected && (CurrentTick() & 16) != 0) {
        // Placed by the width of the characters between the view's start and the cursor; an empty
        // field still shows it at the left edge.
        const int before = std::max(0, f->cursor - f->firstVisible);
        const int cx = x + (before > 0 ? FieldWidth(f, f->firstVisible, before) : 0) - 1;
        const char cursor[2] = {char(252), 0};
        ShowText(MenuFrameBuf, cx, y, cursor, 15, 15, 0);
    }
}

// Has no cursor position: characters are appended, and Backspace and Delete both drop the last
// one. The buffer needs maxLength + 1 bytes.
void Menu_EditStr(int code, char* text, int maxLength, const char* allowed, int layoutKey) {
    const int n = int(std::strlen(text));
    if (code == MK_BACKSPACE || code == MK_DELETE) {
        if (n > 0) {
            text[n - 1] = 0;
        }
        return;
    }
    if (code < 32 || n >= maxLength) {
        return;
    }
    const int c = Accepted(code, allowed, nullptr, layoutKey);
    if (c != 0) {
        text[n] = char(c);
        text[n + 1] = 0;
    }
}
