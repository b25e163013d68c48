// A menu item provider: the seven operations from which a whole settings screen is built.
// The menu framework draws and drives such screens; the renderer and the sound settings
// provide them.
#pragma once
#include <span>

struct MenuItemOps {
    // The screen title.
    const char* (*GetTitle)();
    // The number of rows.
    int (*GetNumItems)();
    // Bit 0: the row is disabled (not selectable, value drawn grey); bit 1: a 5-pixel gap before it.
    int (*GetItemInfo)(int i);
    // The row's label.
    const char* (*GetItemName)(int i);
    // The row's value text; empty or null draws nothing.
    const char* (*GetItemValue)(int i);
    // One step in direction -1 or +1; nonzero when something changed.
    int (*ChangeItemValue)(int i, int dir);
    // Not called by any screen.
    int (*Summary)();
};

struct MenuItemProvider {
    const MenuItemOps* ops;
};

inline constexpr int MENU_ITEM_DISABLED = 1;
inline constexpr int MENU_ITEM_GAP = 2;

// The Summary of every provider: no screen asks for one.
inline int MenuItem_NoSummary() {
    return -1;
}

// The menu framework's slider text into buffer (length + 3 bytes): 242, then length x 240 with
// 241 at the position, then 243.
inline char* BuildSlider(char* buffer, int position, int length) {
    int n = 0;
    buffer[n++] = char(242);
    for (int i = 0; i < length; i++) {
        buffer[n++] = char(i == position ? 241 : 240);
    }
    buffer[n++] = char(243);
    buffer[n] = 0;
    return buffer;
}

// A settings screen whose rows are a list of labels: the last gapRows rows stand apart after a gap;
// the values and steps are the screen's own routines.
struct SettingsScreen {
    const char* title;
    std::span<const char* const> names;
    int gapRows;
    const char* (*GetItemValue)(int i);
    int (*ChangeItemValue)(int i, int dir);
};

// The item operations of such a screen (one set for each screen).
template <const SettingsScreen& screen>
inline constexpr MenuItemOps SettingsScreen_Ops = {
    .GetTitle = [] { return screen.title; },
    .GetNumItems = [] { return int(screen.names.size()); },
    .GetItemInfo = [](int i) { return i >= int(screen.names.size()) - screen.gapRows ? MENU_ITEM_GAP : 0; },
    .GetItemName =
        [](int i) { return i >= 0 && i < int(screen.names.size()) ? screen.names[size_t(i)] : ""; },
    .GetItemValue = screen.GetItemValue,
    .ChangeItemValue = screen.ChangeItemValue,
    .Summary = MenuItem_NoSummary,
};
