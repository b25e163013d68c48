// The menu framework (placeholder until the menus land): screens show nothing and keep
// the game where it is.
#include "shell/menus.h"

#include "shell/gameloop.h"

int MenuChosenUser = -1;
char MenuUserEditName[16] = {};
int SkillLevel = 1;

int MenuKeyHandler() {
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
