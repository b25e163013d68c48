// The chat and quit menus: screen 40 picks and edits one of the nine prepared messages, screen 41
// its recipient; screen 42 asks whether to leave the program.
#include "common/cp866.h"
#include "menus/kit/menuslist.h"
#include "menus/shared/menuscreens.h"
#include "netgame/netcli.h"
#include "netgame/netmsg.h"
#include "render/2d/fonts.h"
#include "render/2d/layer2d.h"
#include "shell/core/config.h"
#include "shell/core/input.h"
#include "shell/core/statevars.h"

#include "platform/sys/clock.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace {
// Draws and handles the screens for sending a prepared chat message and for confirming an exit.
// Enter on screen 40 trims the chosen text and moves on to the recipients, unless nothing is left
// of it. Screen 41 finds that text again through the cursor that screen 40 left in the menu table,
// so both must agree on ChosenMessage. The handlers switch screens by setting CurMenu while
// returning MR_STAY; a confirmed exit returns MR_QUIT instead.
enum : int { QUIT_YES = 0, QUIT_NO = 1, QUIT_ITEMS = 2 };
enum : int { ALL_PLAYERS = 16, MAX_OTHERS = 16 };

std::array<MenuEditField, CFG_MESSAGES> g_fields{};
// Cleared when Escape or Enter leaves screen 40, so the next visit sets the fields up from the
// configuration again.
bool g_fieldsReady = false;

// Both the show and the handle routine call this, so either may run first. Without the flag the
// cursor would jump back to the end of the text on every frame.
void SetUpFields() {
    if (g_fieldsReady) {
        return;
    }
    for (int i = 0; i < CFG_MESSAGES; i++) {
        Edit_SetEditedStr(&g_fields[size_t(i)], UserCfg.Message[i], CFG_MESSAGE_LEN, 0, "", "", 1, 254, 2);
        Edit_SetPosAtEnd(&g_fields[size_t(i)]);
    }
    g_fieldsReady = true;
}

// A cursor outside the list counts as message 0, which keeps the index into UserCfg.Message in
// range.
int ChosenMessage() {
    const int m = MenuScreens[MENU_MULTISAY].current;
    return m >= 0 && m < CFG_MESSAGES ? m : 0;
}

void CloseChat() {
    CurMenu = MENU_MAIN;
    MenuMode = 0;
    // The pause comes before the clearing, so keys pressed during these 80 ms are dropped too.
    Sys_Sleep(80);
    ControlClearAllWas();
}

// Parallel arrays: entry i of each describes the same player, and entries from count on are
// unused.
struct Others {
    const char* names[MAX_OTHERS];
    int colours[MAX_OTHERS];
    int numbers[MAX_OTHERS];
    int count;
};

Others AskOthers() {
    Others o{};
    o.count = std::clamp(NetCli_GetListOfOtherPlayers(o.names, o.colours, o.numbers), 0, int(MAX_OTHERS));
    return o;
}

} // namespace

// ---- Screen 40: choose a message

void mS_MultiSay(MenuScreen* row) {
    static const std::array<const char*, CFG_MESSAGES> labels = {
        "1:", "2:", "3:", "4:", "5:", "6:", "7:", "8:", "9:"};
    SetUpFields();
    MenuStdHeader(CP866("ПОСЛАТЬ СООБЩЕНИЕ"), 0);
    // Row position and step are globals shared with other screens, so they are put back once the
    // rows are laid out.
    const int firstRow = MenuFirstRowY, step = MenuRowStep;
    MenuFirstRowY = 54;
    MenuRowStep = 16;
    FillMnuShw(labels.data(), CFG_MESSAGES, 2);
    MenuFirstRowY = firstRow;
    MenuRowStep = step;
    for (int i = 0; i < MnuShwCount; i++) {
        MnuShw[size_t(i)].x -= 9;
    }
    ShowMnuShw(row->current);
    // The fields start at the right edge of their labels, so this must follow the shift above.
    for (int i = 0; i < CFG_MESSAGES; i++) {
        const MnuShwItem& m = MnuShw[size_t(i)];
        MenuShower_Ed_(m.x + m.width, m.y, 1, &g_fields[size_t(i)], i == row->current);
    }
}

int mH_MultiSay(MenuScreen* row, int code, int32_t* sound) {
    SetUpFields();
    switch (code) {
    case MK_ESC:
        g_fieldsReady = false;
        CloseChat();
        return MR_STAY;
    case MK_DOWN:
    case MK_UP:
        Menu_StepWrap(row, code, CFG_MESSAGES);
        return MR_STAY;
    case MK_ENTER: {
        g_fieldsReady = false;
        char* message = UserCfg.Message[ChosenMessage()];
        // Trimming first makes a text of blanks empty, and that closes the chat without sending.
        AllTrim(message);
        if (message[0] == 0) {
            CloseChat();
        } else {
            CurMenu = MENU_MULTISAYSEND;
        }
        return MR_STAY;
    }
    default:
        *sound = -1;
        Menu_SmrtEditStr(code, &g_fields[size_t(ChosenMessage())]);
        return MR_STAY;
    }
}

// ---- Screen 41: choose the recipient

void mS_MultiSaySend(MenuScreen* row) {
    const char* message = UserCfg.Message[ChosenMessage()];
    char title[CFG_MESSAGE_LEN + 32];
    // The quoted part stays within 20 characters: a text of 21 shows its first 17 and three dots.
    if (std::strlen(message) > 20) {
        std::snprintf(title, sizeof title, CP866("ПОСЛАТЬ '%.17s...':"), message);
    } else {
        std::snprintf(title, sizeof title, CP866("ПОСЛАТЬ '%s':"), message);
    }
    MenuSlimHeader(title, 0);
    const Others o = AskOthers();
    std::array<const char*, MAX_OTHERS + 1> rows{};
    int n = 1;
    if (o.count == 0) {
        rows[0] = CP866("НЕТ ДРУГИХ ИГРОКОВ В ИГРЕ");
    } else {
        rows[0] = CP866("ВСЕМ ИГРОКАМ");
        for (int i = 0; i < o.count; i++) {
            rows[size_t(n++)] = o.names[i];
        }
    }
    const int firstRow = MenuFirstRowY, step = MenuRowStep;
    MenuFirstRowY = 35;
    MenuRowStep = 10;
    FillMnuShw(rows.data(), std::min(n, MNUSHW_MAX), 2);
    MenuFirstRowY = firstRow;
    MenuRowStep = step;
    for (int i = 0; i < MnuShwCount; i++) {
        MnuShw[size_t(i)].y += 10;
        if (i > 0) {
            MnuShw[size_t(i)].x += 10;
            // Row 0 is not a player, so row i takes the colour of player i - 1.
            DrawBar(MenuFrameBuf, MnuShw[size_t(i)].x - 9, MnuShw[size_t(i)].y - 6, 5, 5, o.colours[i - 1]);
        }
    }
    ShowMnuShw(row->current);
}

int mH_MultiSaySend(MenuScreen* row, int code, int32_t* sound) {
    const Others o = AskOthers();
    const int rows = o.count + 1;
    // Players may have left since the last frame: a cursor on row 3 with two others remaining
    // returns to row 0, before it is used as an index.
    if (row->current < 0 || row->current > o.count) {
        row->current = 0;
    }
    switch (code) {
    case MK_DOWN:
    case MK_UP:
        Menu_StepWrap(row, code, rows);
        return MR_STAY;
    case MK_ESC:
        CloseChat();
        return MR_STAY;
    case MK_ENTER:
        // With nobody else in the game row 0 is just a notice, and Enter closes the chat without
        // sending.
        if (o.count > 0) {
            const int to = row->current == 0 ? ALL_PLAYERS : o.numbers[row->current - 1];
            SendAMessage(to, UserCfg.Message[ChosenMessage()]);
        }
        CloseChat();
        return MR_STAY;
    default:
        *sound = -1;
        return MR_STAY;
    }
}

// ---- Screen 42: leave the game

void mS_Quit(MenuScreen* row) {
    static const std::array<const char*, QUIT_ITEMS> items = {CP866("ДА"), CP866("НЕТ")};
    MenuStdHeader(CP866("ВЫ ХОТИТЕ ВЫЙТИ ИЗ ИГРЫ?"), 0);
    MenuStdShower(0, items.data(), QUIT_ITEMS, row->current);
}

int mH_Quit(MenuScreen* row, int code, int32_t* sound) {
    switch (code) {
    case MK_ESC:
        // Escape leaves the cursor on "no" for the next time the question is shown.
        row->current = QUIT_NO;
        CurMenu = MENU_MAIN;
        return MR_STAY;
    case MK_DOWN:
    case MK_UP:
        Menu_StepWrap(row, code, QUIT_ITEMS);
        return MR_STAY;
    case MK_ENTER:
        if (row->current == QUIT_YES) {
            MenuMode = 0;
            return MR_QUIT;
        }
        CurMenu = MENU_MAIN;
        return MR_STAY;
    default:
        *sound = -1;
        return MR_STAY;
    }
}
