// The name rows of the network player's screen, checked in either build's form: every key a name
// row hands to its editor marks the screen changed, so that leaving the screen cleans the names
// (trimmed, an empty one "No Name"); Up and Down move off the row and mark nothing.
#pragma once
#include "base/cfgcommon.h"
#include "common/text.h"
#include "menus/kit/menus.h"
#include "menus/settings/settingsmenus.h"
#include "menus/shared/menuscreens.h"
#include "shell/core/statevars.h"

#include <gtest/gtest.h>

// handle: the build's handler of the screen; layoutKey: sets the character the build's input
// reports for the last key pressed.
inline void ExpectNameRowKeysMarkTheScreenChanged(MenuHandleFn handle, void (*layoutKey)(int)) {
    constexpr int32_t kSilent = -1, kUntouched = 77;
    struct Case {
        const char* what;
        int code;
        const char* before; // the name on the row
        int changed;
        const char* after; // the name once the screen is left
    };
    const Case cases[] = {
        {"Enter", MK_ENTER, " Pilot ", 1, "Pilot"},
        {"Left", MK_LEFT, " Pilot ", 1, "Pilot"},
        {"Right", MK_RIGHT, "", 1, "No Name"},
        {"a character refused by a full name", 'x', " Pilot678901234", 1, "Pilot678901234"},
        {"an accepted character", 'x', "Pilot ", 1, "Pilot x"},
        {"Down, off the row", MK_DOWN, " Pilot ", 0, " Pilot "},
        {"Up, off the row", MK_UP, "", 0, ""},
    };
    for (const int nameRow : {NP_HOST, NP_NAME}) {
        char* name = nameRow == NP_HOST ? UserCfg.HostName : UserCfg.PlayerName;
        char* other = nameRow == NP_HOST ? UserCfg.PlayerName : UserCfg.HostName;
        for (const Case& c : cases) {
            StrCopyN(name, c.before, CFG_NAME_LEN + 1);
            StrCopyN(other, "Other", CFG_NAME_LEN + 1);
            NetPlayerChanged = 0;
            layoutKey('x');
            MenuScreen row{};
            row.current = nameRow;
            int32_t sound = kUntouched;
            handle(&row, c.code, &sound);
            EXPECT_EQ(NetPlayerChanged, c.changed) << c.what << " on row " << nameRow;
            if (c.changed != 0) {
                EXPECT_EQ(sound, kSilent) << c.what << ": the editor's keys play nothing";
            }
            CurMenu = MENU_MULTISETUP;
            handle(&row, MK_ESC, &sound);
            EXPECT_STREQ(name, c.after) << c.what << " on row " << nameRow;
            EXPECT_STREQ(other, "Other") << c.what;
            EXPECT_EQ(NetPlayerChanged, 0) << "leaving clears the mark";
            EXPECT_EQ(CurMenu, MENU_OPTIONS);
        }
    }
}
