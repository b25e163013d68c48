// The first screens of the menu tree: the main menu, the player list with creating, renaming
// and deleting players, and the choice of the kind of game.
#include "common/cp866.h"
#include "common/text.h"
#include "menus/kit/menuslist.h"
#include "menus/shared/campaign.h"
#include "menus/shared/menuscreens.h"
#include "netgame/netgame.h"
#include "render/2d/fonts.h"
#include "render/2d/layer2d.h"
#include "shell/core/config.h"
#include "shell/core/statevars.h"
#include "shell/userlist/users.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

// Runs the first five screens as pairs of functions: one paints the screen from its MenuScreen
// row, the other takes a key code and moves the cursor, assigns CurMenu to go to another screen,
// or returns a result other than MR_STAY when the caller must act. The player list's cursor is
// shared state: the name editor and the delete question act on the slot it stands on. The typed
// name lives in MenuUserEditName, which the editor fills and the Enter handling stores. A change
// of current player takes effect at once from the menus, but is handed over through MenuChosenUser
// when a mission or network game is running.
enum : int { MAIN_GAME = 0, MAIN_OPTIONS = 1, MAIN_INFO = 2, MAIN_EXIT = 3, MAIN_ITEMS = 4 };
enum : int {
    GAME_SINGLE = 0,
    GAME_NETWORK = 1,
    GAME_BATTLES = 2,
    GAME_DEMO = 3,
    GAME_INTRO = 4,
    GAME_ITEMS = 5
};
enum : int { ANSWER_YES = 0, ANSWER_NO = 1 };

// Set up once by OpenNameEditor and then used by both the painter and the handler of the editor
// screen, so it has to outlive a single call.
MenuEditField g_nameField{};
int g_newPlayer = 0; // the editor creates a new player (else it renames one)

int32_t Sound(int kind) {
    return MenuSounds[size_t(kind)];
}

// The editor and the delete question open without touching the list's cursor, so it still names
// the slot they were opened for.
int ChosenSlot() {
    return MenuScreens[MENU_USERLIST].current;
}

// The panel behind the editor and the question of screens 2 and 3.
void PanelBar() {
    // The offset keeps the 280-wide panel centred: at width 320 it spans 20 to 300, at width 640
    // it spans 180 to 460.
    DrawTranslBar(MenuFrameBuf, (MenuScreenWidth() - 320) / 2 + 20, 58, 280, 90, 12, 3, 6, 0);
}

// The editor works on a copy in MenuUserEditName, so leaving it with ESC keeps the stored name.
// The field is bound to the buffer before the cursor is put at the end of the text.
void OpenNameEditor(int newPlayer, const char* name) {
    StrCopyN(MenuUserEditName, name, sizeof MenuUserEditName);
    Edit_SetEditedStr(&g_nameField, MenuUserEditName, 15, 0, "", "\"", 1, 176, 1);
    Edit_SetPosAtEnd(&g_nameField);
    g_newPlayer = newPlayer;
    CurMenu = MENU_USERLISTEDIT;
}

bool DuringMissionOrNetGame() {
    return GameState == GS_CAMPAIGN || GameState == GS_NETGAME;
}

// A chosen player becomes the current one. During a campaign mission or a network game the
// change waits for the menus' game state. Returns the menu result.
int ActivateFromList(int slot) {
    if (DuringMissionOrNetGame()) {
        SetResultRatingTable();
        MenuChosenUser = slot;
        // An empty buffer means that no new name travels with the change of player. The editor's
        // own path to MR_MENUS leaves the name in it on purpose.
        MenuUserEditName[0] = 0;
        return MR_MENUS;
    }
    ResetSngListPosition();
    SetCurUser(slot, 1);
    return MR_STAY;
}

} // namespace

// ---- Screen 0: main menu

void mS_Main(MenuScreen* row) {
    static const std::array<const char*, MAIN_ITEMS> items = {CP866("ИГРА"), CP866("НАСТРОЙКА"),
                                                              CP866("ИНФОРМАЦИЯ"), CP866("ВЫХОД")};
    char version[32];
    // The second number is padded to two digits, so 1 and 3 come out as 1.03.
    std::snprintf(version, sizeof version, "K.U.V. v%i.%02i", 1, 3);
    MenuStdLRHeader(CP866("ГЛАВНОЕ МЕНЮ"), version);
    FillMnuShw(items.data(), MAIN_ITEMS, 0);
    // FillMnuShw lays the rows out, so the extra gap before the last row must be added after it
    // and before ShowMnuShw paints.
    MnuShw[MAIN_EXIT].y += 7;
    ShowMnuShw(row->current);
}

int mH_Main(MenuScreen* row, int code, int32_t* sound) {
    switch (code) {
    case MK_DOWN:
    case MK_UP:
        Menu_StepWrap(row, code, MAIN_ITEMS);
        return MR_STAY;
    case MK_ESC:
        // ESC closes the menus when some other game state lies behind them. In the menus' own
        // state there is nothing to return to, so the key does nothing.
        if (GameState != GS_MENUS) {
            MenuMode = 0;
        } else {
            *sound = -1;
        }
        return MR_STAY;
    case MK_ENTER:
        break;
    default:
        *sound = -1;
        return MR_STAY;
    }
    switch (row->current) {
    case MAIN_GAME:
        CurMenu = MENU_USERLIST;
        // CurUser is negative when no player is current; the list then opens on slot 0, because
        // its cursor is used directly as a slot index.
        MenuScreens[MENU_USERLIST].current = CurUser() >= 0 ? CurUser() : 0;
        break;
    case MAIN_OPTIONS:
        CurMenu = MENU_OPTIONS;
        break;
    case MAIN_INFO:
        CurMenu = MENU_INFO;
        break;
    default:
        CurMenu = MENU_QUIT;
        MenuScreens[MENU_QUIT].current = ANSWER_NO;
        break;
    }
    return MR_STAY;
}

// ---- Screen 1: the player list

void mS_UserList(MenuScreen* row) {
    const int w = MenuScreenWidth();
    MenuStdHeader(CP866("ВЫБЕРИТЕ ИГРОКА"), 1);
    DrawTranslBorder(MenuFrameBuf, w / 2 - 94, 40, 188, 125, 3, 15, 0);
    DrawLineVTr(MenuFrameBuf, w / 2 - 80, 43, 119, 3, 15);
    DrawLineVTr(MenuFrameBuf, w / 2 - 79, 43, 119, 3, 0);
    SelectFont(1);
    for (int i = 0; i < USERS_MAX; i++) {
        // The y of the text rows: row 0 is at 59, row 3 at 104. The cursor bar starts 16 above
        // that value, so at 43 for row 0, level with the vertical lines.
        const int y = 59 + 15 * i;
        const bool current = i == row->current;
        if (current) {
            DrawTranslBar(MenuFrameBuf, w / 2 - 81, y - 16, 166, 14, 2, TransluOfCursor(), 15, 0);
        }
        // A one-character string made from the row number, which works for at most nine rows. Its
        // width is subtracted below so that the digits end at the same column.
        const char digit[2] = {char('1' + i), 0};
        ShowMenuText(w / 2 - 82 - WidthS(digit), y, digit, current);
        const char* name = UserIsEmpty(i) ? CP866("  < новый игрок >") : UserName(i);
        ShowMenuText(w / 2 - 72, y, name, current);
    }
    SelectFont(2);
    ShowMenuText(-1, 183, CP866("Enter - выбрать    C - изменить имя"), 0);
    ShowMenuText(-1, 195, CP866("D - удалить игрока"), 0);
}

int mH_UserList(MenuScreen* row, int code, int32_t* sound) {
    // Digit keys move the cursor without choosing: '1' gives row 0 and '8' gives row 7. The range
    // has to stay in step with USERS_MAX.
    if (code >= '1' && code <= '8') {
        row->current = code - '1';
        *sound = Sound(MSND_UPDOWN);
        return MR_STAY;
    }
    switch (code) {
    case MK_DOWN:
    case MK_UP:
        Menu_StepWrap(row, code, USERS_MAX);
        return MR_STAY;
    case MK_PGUP:
        row->current = 0;
        return MR_STAY;
    case MK_PGDN:
        row->current = USERS_MAX - 1;
        return MR_STAY;
    case MK_ESC:
        CurMenu = MENU_MAIN;
        return MR_STAY;
    default:
        break;
    }
    // The movement keys have returned by now; what follows acts on the slot under the cursor.
    const int slot = row->current;
    const bool change = code == 'C' || code == 'c';
    // On an empty slot both Enter and C create a player, and D has nothing to delete. Returning
    // here means the code below can count on a named player.
    if (UserIsEmpty(slot)) {
        if (change || code == MK_ENTER) {
            OpenNameEditor(1, "");
            *sound = Sound(MSND_ENTER);
            return MR_STAY;
        }
        *sound = -1;
        return MR_STAY;
    }
    if (change) {
        OpenNameEditor(0, UserName(slot));
        *sound = Sound(MSND_ENTER);
        return MR_STAY;
    }
    if (code == 'D' || code == 'd') {
        CurMenu = MENU_USERLISTASKDEL;
        // The question opens on No, so pressing Enter again straight away deletes nothing.
        MenuScreens[MENU_USERLISTASKDEL].current = ANSWER_NO;
        *sound = Sound(MSND_ENTER);
        return MR_STAY;
    }
    if (code == MK_ENTER) {
        *sound = Sound(MSND_ENTER);
        CurMenu = MENU_GAME;
        // Choosing the player who is already current skips the activation, so a running mission or
        // network game is not left for it. CurMenu is set first, so the game menu is the next
        // screen on either path.
        return slot == CurUser() ? MR_STAY : ActivateFromList(slot);
    }
    *sound = -1;
    return MR_STAY;
}

// ---- Screen 2: the player name editor

void mS_UserListEdit(MenuScreen*) {
    const int w = MenuScreenWidth();
    MenuStdHeader(g_newPlayer ? CP866("НОВЫЙ ИГРОК") : CP866("ИЗМЕНЕНИЕ ИМЕНИ"), 1);
    PanelBar();
    SelectFont(1);
    if (g_newPlayer) {
        ShowMenuText(-1, 77, CP866("Введите имя"), 1);
        ShowMenuText(-1, 92, CP866("нового игрока:"), 1);
    } else {
        char line[64];
        std::snprintf(line, sizeof line, CP866("игрока '%s':"), UserName(ChosenSlot()));
        ShowMenuText(-1, 77, CP866("Введите новое имя для"), 1);
        ShowMenuText(-1, 92, line, 1);
    }
    DrawTranslBar(MenuFrameBuf, w / 2 - 91, 96, 182, 14, 13, 2, 0, 11);
    MenuShower_Ed_(w / 2 - 88, 112, 0, &g_nameField, 1);
    SelectFont(2);
    ShowMenuText(-1, 132, CP866("Enter - завершить ввод"), 0);
    ShowMenuText(-1, 144, CP866("ESC - отказаться от ввода"), 0);
}

int mH_UserListEdit(MenuScreen*, int code, int32_t* sound) {
    if (code == MK_ESC) {
        CurMenu = MENU_USERLIST;
        return MR_STAY;
    }
    if (code != MK_ENTER) {
        *sound = -1;
        Menu_SmrtEditStr(code, &g_nameField);
        return MR_STAY;
    }
    // The list is the default way out, set before the checks so that the early returns lead there.
    // A new player alone goes on to the game menu.
    CurMenu = MENU_USERLIST;
    // Trimming comes before the tests, so the empty and unchanged checks see the same text that
    // would be stored.
    AllTrimName(MenuUserEditName);
    const int slot = ChosenSlot();
    // An empty name cancels the edit, and a rename to the same text writes nothing. The comparison
    // is skipped for a new player, whose slot has no earlier name.
    if (MenuUserEditName[0] == 0 || (!g_newPlayer && std::strcmp(MenuUserEditName, UserName(slot)) == 0)) {
        return MR_STAY;
    }
    UserChangeName(slot, MenuUserEditName);
    SaveUsersList();
    if (!g_newPlayer) {
        return MR_STAY;
    }
    CurMenu = MENU_GAME;
    if (DuringMissionOrNetGame()) {
        // the new name reaches the player's settings when the menus' state makes him current
        MenuChosenUser = slot;
        return MR_MENUS;
    }
    SetCurUser(slot, 1);
    // Cleared only after SetCurUser, because the name is needed while the player is being made
    // current.
    MenuUserEditName[0] = 0;
    return MR_STAY;
}

// ---- Screen 3: deleting a player

void mS_UserListAskDel(MenuScreen* row) {
    const int left = (MenuScreenWidth() - 320) / 2;
    MenuStdHeader(CP866("УДАЛЕНИЕ ИГРОКА"), 1);
    PanelBar();
    SelectFont(1);
    char line[64];
    std::snprintf(line, sizeof line, "'%s' ?", UserName(ChosenSlot()));
    ShowMenuText(-1, 77, CP866("Вы действительно хотите"), 1);
    ShowMenuText(-1, 92, CP866("удалить игрока"), 1);
    ShowMenuText(-1, 107, line, 1);
    // The bar sits 16 above the text of the chosen answer: 112 for the text at 128, 128 for the
    // one at 144.
    DrawTranslBar(MenuFrameBuf, left + 125, row->current == ANSWER_YES ? 112 : 128, 70, 14, 9,
                  TransluOfCursor(), 15, 0);
    ShowMenuText(-1, 128, CP866("ДА"), row->current == ANSWER_YES);
    ShowMenuText(-1, 144, CP866("НЕТ"), row->current == ANSWER_NO);
}

int mH_UserListAskDel(MenuScreen* row, int code, int32_t* sound) {
    if (code == MK_ESC) {
        CurMenu = MENU_USERLIST;
        return MR_STAY;
    }
    // With two answers each direction key just flips the choice. The test relies on the direction
    // codes forming one run from MK_RIGHT to MK_PGUP.
    if (code <= MK_PGUP && code >= MK_RIGHT) {
        row->current = row->current == ANSWER_YES ? ANSWER_NO : ANSWER_YES;
        return MR_STAY;
    }
    if (code != MK_ENTER) {
        *sound = -1;
        return MR_STAY;
    }
    CurMenu = MENU_USERLIST;
    if (row->current != ANSWER_YES) {
        return MR_STAY;
    }
    const int slot = ChosenSlot();
    // A slot is freed by giving it an empty name. The list is saved before the player's settings
    // are erased.
    UserChangeName(slot, "");
    SaveUsersList();
    UserConfig_Erase(slot);
    // Deleting somebody else leaves the current player alone; the rest deals with the loss of the
    // current one, at once in the menus or through MR_MENUS during a game.
    if (slot != CurUser()) {
        return MR_STAY;
    }
    if (DuringMissionOrNetGame()) {
        SetResultRatingTable();
        MenuChosenUser = -1;
        return MR_MENUS;
    }
    ResetSngListPosition();
    SetCurUser(-1, 0);
    return MR_STAY;
}

// ---- Screen 4: the kind of game

void mS_Game(MenuScreen* row) {
    static const std::array<const char*, GAME_ITEMS> items = {
        CP866("ОДИН ИГРОК"), CP866("ИГРА ПО СЕТИ"), CP866("БИТВЫ"), CP866("ДЕМО"), CP866("ВВЕДЕНИЕ")};
    MenuStdHeader(CP866("ИГРА"), 0);
    FillMnuShw(items.data(), GAME_ITEMS, 0);
    // The last three rows move down by the same 9, which sets them apart from the first two as a
    // group.
    for (int i = GAME_BATTLES; i < GAME_ITEMS; i++) {
        MnuShw[size_t(i)].y += 9;
    }
    ShowMnuShw(row->current);
}

int mH_Game(MenuScreen* row, int code, int32_t* sound) {
    switch (code) {
    case MK_DOWN:
    case MK_UP:
        Menu_StepWrap(row, code, GAME_ITEMS);
        return MR_STAY;
    case MK_ESC:
        CurMenu = MENU_USERLIST;
        return MR_STAY;
    case MK_ENTER:
        break;
    default:
        *sound = -1;
        return MR_STAY;
    }
    switch (row->current) {
    case GAME_SINGLE:
        CurMenu = MENU_SINGMISSION;
        MenuScreens[MENU_SINGMISSION].current = PrepareListOfMissions();
        return MR_STAY;
    case GAME_NETWORK:
        CurMenu = MENU_MULTI;
        // Cleared so that the network menu opens with its items and not with the message about a
        // lost connection.
        MenuMultiDisconnected = 0;
        return MR_STAY;
    case GAME_BATTLES:
        CurMenu = MENU_BATTLES;
        return MR_STAY;
    case GAME_DEMO:
        // The menus close and the result asks the caller to run the demo. CurMenu is left at this
        // screen; the introduction below goes the same way.
        MenuMode = 0;
        return MR_DEMO;
    default:
        MenuMode = 0;
        return MR_INTRO;
    }
}
