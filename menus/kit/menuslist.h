// Two menu elements: the list window (a scrolling view of a long list whose header rows
// cannot be selected) and the text field (a one-line editor that scrolls inside a pixel width);
// also the plain append-only editor of short fields.
#pragma once
#include <cstdint>

struct MenuListWindow {
    int32_t count;   // rows in the list
    int32_t current; // the selected row, -1 none
    int32_t height;  // rows the window shows
    int32_t top;     // first shown row
    int32_t bottom;  // last shown row
    // nonzero for rows that can be selected
    int (*isSelectable)(int row);
};

int GetASelectableItemInRanges(const MenuListWindow* w, int from, int to, int dir);
void RePosWindow_KnownTopItem(MenuListWindow* w, int row);
void RePosWindow_KnownBottomItem(MenuListWindow* w, int row);
void InitPos(MenuListWindow* w, int fromTop);
void AlignPosIfNeed(MenuListWindow* w, int row, int preferTop);
// Moves current by a menu key code; only Page Up, Page Down, Up, Down, Left and Right act.
void Move(MenuListWindow* w, int code);

struct MenuEditField {
    char* text;            // the edited buffer (the caller's, max length + 1 bytes)
    int32_t maxLength;     // the most characters the text may hold
    int32_t mask;          // 0 shows the text, else this character once per character
    const char* allowed;   // when not empty, only these characters are accepted
    const char* forbidden; // when not empty, these characters are refused
    int32_t layoutKey;     // nonzero: a typed character is the last key in the current layout
    int32_t cursor;        // 0..length
    int32_t firstVisible;  // first character shown
    int32_t width;         // visible width in pixels
    int32_t font;          // 0..2
};

void Edit_SetEditedStr(MenuEditField* f, char* text, int maxLength, int mask, const char* allowed,
                       const char* forbidden, int layoutKey, int width, int font);
void Edit_SetPosAtEnd(MenuEditField* f);
int Edit_CountVisibleChars(int dir, int from, const MenuEditField* f);
void Menu_SmrtEditStr(int code, MenuEditField* f);
void MenuShower_Ed_(int x, int y, int framed, const MenuEditField* f, int selected);
void Menu_EditStr(int code, char* text, int maxLength, const char* allowed, int layoutKey);
