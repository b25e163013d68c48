// The chat and quit menus: screen 42 asks whether to leave the program (the two chat screens
// are still kept with the later menu groups).
#include "common/cp866.h"
#include "shell/gameloop.h"
#include "shell/menuscreens.h"

#include <array>

namespace {
enum : int { QUIT_YES = 0, QUIT_NO = 1, QUIT_ITEMS = 2 };
}

void mS_Quit(MenuScreen* row) {
    static const std::array<const char*, QUIT_ITEMS> items = {CP866("ДА"), CP866("НЕТ")};
    MenuStdHeader(CP866("ВЫ ХОТИТЕ ВЫЙТИ ИЗ ИГРЫ?"), 0);
    MenuStdShower(0, items.data(), QUIT_ITEMS, row->current);
}

int mH_Quit(MenuScreen* row, int code, int32_t* sound) {
    switch (code) {
    case MK_ESC:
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
