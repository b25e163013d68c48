// The menu framework (placeholder until the menus land): screens show nothing; Escape
// closes a screen shown over a mission.
#include "shell/menus.h"

#include "shell/gameloop.h"
#include "shell/input.h"

int MenuChosenUser = -1;
char MenuUserEditName[16] = {};
int SkillLevel = 1;

int MenuKeyHandler() {
    if (GameState != GS_MENUS && KeyWasPressed(1)) {
        KeyClearWas(1);
        MenuMode = 0;
    }
    return MR_STAY;
}
int Menu_DifficultyPrediction() {
    return 1;
}
int Campaign_NumEntries() {
    return 0;
}
int Campaign_NumMissions() {
    return 0;
}
int Campaign_MissionNumber(int) {
    return -1;
}
void Menu_OpenMultiStartnew(int) {
    CurMenu = MENU_MULTISTARTNEW;
}
void Menu_OpenMultiConnect(int, int) {
    CurMenu = MENU_MULTICONNECT;
}
void Menu_OpenMulti(int) {
    CurMenu = MENU_MULTI;
}
void JoinViaCmdLine_Params(const char*, const char*) {}
void JoinViaCmdLine_Activate(int) {}
void NetPasswordFromCmdLine(const char*) {}
