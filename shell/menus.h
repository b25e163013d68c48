// The menu framework: the screen table, the key handler and the values the menus choose.
#pragma once

// Menu screens the game loop opens.
enum : int {
    MENU_MAIN = 0,
    MENU_MULTI = 8,
    MENU_MULTISTARTNEW = 18,
    MENU_MULTICONNECT = 20,
    MENU_OPTIONS = 21,
    MENU_INFOHELP = 36,
    MENU_MISBRIEF = 39,
    MENU_MULTISAY = 40,
    MENU_QUIT = 42,
};

// Reads the menu keys and runs the current screen's handler: 0 stay, else a menu result.
int MenuKeyHandler();
// The user chosen in the user list (-1 none) and the name edited there.
extern int MenuChosenUser;
extern char MenuUserEditName[16];
// The skill level chosen for the mission.
extern int SkillLevel;
// The target-prediction switch of the difficulty screen.
int Menu_DifficultyPrediction();
// The campaign list: entries, missions, and the mission number of an entry (-1 heading).
int Campaign_NumEntries();
int Campaign_NumMissions();
int Campaign_MissionNumber(int entry);
// The network screens the network step opens.
void Menu_OpenMultiStartnew(int changeOfGame);
void Menu_OpenMultiConnect(int stage, int fallbackScreen);
void Menu_OpenMulti(int disconnected);
// The command line's "Join" and "Psw".
void JoinViaCmdLine_Params(const char* address, const char* port);
void JoinViaCmdLine_Activate(int flag);
void NetPasswordFromCmdLine(const char* password);
